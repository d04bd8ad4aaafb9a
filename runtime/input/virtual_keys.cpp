#include "runtime/input/virtual_keys.h"

#include <initializer_list>

#include "runtime/core/ibuffer.h"
#include "runtime/core/value.h"
#include "runtime/input/io_state.h"
#include "runtime/window/window_input.h"

namespace {

VirtualKey* g_keys = nullptr;
uint32_t g_hitMask = 0;

bool Active(const VirtualKey& k) {
    return (k.flags & 1) != 0;
}

// The 32-bit mask: slots 32 and above never register a hit.
uint32_t SlotBit(int32_t slot) {
    return slot < 32 ? uint32_t(1) << slot : 0;
}

void SetEdge(bool hit, bool changed, uint8_t* held, uint8_t* pressed, uint8_t* released) {
    if (hit && changed)
        *pressed = 1;
    else if (hit)
        *held = 1;
    else if (changed)
        *released = 1;
}

int32_t ReadInt(IBuffer* buffer, int type) {
    RValue v;
    if (buffer->Read(type, &v) < 0) return 0;
    return RValue_ToInt32(&v);
}
void WriteInt(IBuffer* buffer, int type, int32_t value) {
    RValue v(value);
    buffer->Write(type, &v);
}

}  // namespace

void IO_VirtualKeysCreate() {
    IO_VirtualKeysFree();
    g_keys = new VirtualKey[IO_VIRTUAL_KEY_SLOTS]();
    for (int32_t i = 0; i < IO_VIRTUAL_KEY_SLOTS; ++i) g_keys[i].slot = int16_t(i);
}

void IO_VirtualKeysFree() {
    delete[] g_keys;
    g_keys = nullptr;
    g_hitMask = 0;
}

VirtualKey* IO_VirtualKeyAt(int32_t slot) {
    return g_keys && slot >= 0 && slot < IO_VIRTUAL_KEY_SLOTS ? &g_keys[slot] : nullptr;
}

int32_t IO_VirtualKeyFindFree() {
    if (!g_keys) return -1;
    for (int32_t i = 0; i < IO_VIRTUAL_KEY_SLOTS; ++i)
        if (g_keys[i].flags == 0) return i;
    return -1;
}

int32_t IO_VirtualKeyAdd(int32_t x, int32_t y, int32_t width, int32_t height, int32_t key) {
    int32_t slot = IO_VirtualKeyFindFree();
    if (slot < 0) return -1;
    VirtualKey& k = g_keys[slot];
    k.left = x;
    k.top = y;
    k.width = width;
    k.height = height;
    k.right = x + width;
    k.bottom = y + height;
    k.key = key;
    k.flags = 1;
    k.reserved1 = k.reserved2 = k.button = 0;
    return k.slot + 1;
}

void IO_VirtualKeyDelete(int32_t slot) {
    if (VirtualKey* k = IO_VirtualKeyAt(slot)) k->flags = 0;
}

void IO_VirtualKeysClear() {
    if (!g_keys) return;
    for (int32_t i = 0; i < IO_VIRTUAL_KEY_SLOTS; ++i) g_keys[i].flags = 0;
}

uint32_t IO_VirtualKeysHitMask() {
    return g_hitMask;
}

void IO_VirtualKeysUpdate() {
    if (!g_keys) return;
    float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    if (!g_InputServices.windowToGui(m)) {
        for (int i = 0; i < 16; ++i) m[i] = (i % 5 == 0) ? 1.0f : 0.0f;
    }
    uint32_t mask = 0;
    for (PointerRecord& p : g_IOTouchSnapshot.pointers) {
        if (p.state >= 0) continue;
        float x = float(p.x), y = float(p.y);
        int32_t gx = int32_t(x * m[0] + y * m[4] + m[12]);
        int32_t gy = int32_t(x * m[1] + y * m[5] + m[13]);
        for (int32_t i = 0; i < IO_VIRTUAL_KEY_SLOTS; ++i) {
            const VirtualKey& k = g_keys[i];
            if (Active(k) && gx >= k.left && gx < k.right && gy >= k.top && gy < k.bottom) mask |= SlotBit(i);
        }
        p.state = 0;
    }
    InputFrameState& f = g_IOFrame;
    for (int32_t i = 0; i < IO_VIRTUAL_KEY_SLOTS; ++i) {
        const VirtualKey& k = g_keys[i];
        if (!Active(k)) continue;
        uint32_t bit = SlotBit(i);
        bool hit = (mask & bit) != 0, changed = hit != ((g_hitMask & bit) != 0);
        if (k.key != 0) {
            if (uint32_t(k.key) >= uint32_t(IO_KEYS)) continue;
            SetEdge(hit, changed, &f.keyHeld[k.key], &f.keyPressed[k.key], &f.keyReleased[k.key]);
        } else if (k.button >= 1 && k.button <= IO_BUTTONS) {
            int32_t b = k.button - 1;
            SetEdge(hit, changed, &f.mouseHeld[0][b], &f.mousePressed[0][b], &f.mouseReleased[0][b]);
        }
    }
    g_hitMask = mask;
}

int32_t IO_VirtualKeysQuads(float* xy, int32_t capacity, float guiWidth, float guiHeight, float surfaceX,
                            float surfaceY, float surfaceWidth, float surfaceHeight) {
    if (!g_keys || guiWidth <= 0 || guiHeight <= 0) return 0;
    int32_t count = 0;
    for (int32_t i = 0; i < IO_VIRTUAL_KEY_SLOTS && count < capacity; ++i) {
        const VirtualKey& k = g_keys[i];
        if (!(k.flags & 2)) continue;
        float l = float(k.left) / guiWidth * surfaceWidth + surfaceX;
        float r = float(k.right) / guiWidth * surfaceWidth + surfaceX;
        float t = float(k.top) / guiHeight * surfaceHeight + surfaceY;
        float b = float(k.bottom) / guiHeight * surfaceHeight + surfaceY;
        const float quad[12] = {l, t, r, t, r, b, r, b, l, b, l, t};
        for (int j = 0; j < 12; ++j) xy[count * 12 + j] = quad[j];
        ++count;
    }
    return count;
}

bool IO_VirtualKeysSave(IBuffer* buffer) {
    if (!g_keys || !buffer) return false;
    WriteInt(buffer, BUFFER_S32, IO_VIRTUAL_KEY_SAVE_TAG);
    WriteInt(buffer, BUFFER_S32, IO_VIRTUAL_KEY_SLOTS);
    for (int32_t i = 0; i < IO_VIRTUAL_KEY_SLOTS; ++i) {
        const VirtualKey& k = g_keys[i];
        WriteInt(buffer, BUFFER_S16, k.flags);
        WriteInt(buffer, BUFFER_S16, k.slot);
        for (int32_t v :
             {k.left, k.top, k.right, k.bottom, k.width, k.height, k.reserved1, k.reserved2, k.key, k.button})
            WriteInt(buffer, BUFFER_S32, v);
    }
    return true;
}

bool IO_VirtualKeysLoad(IBuffer* buffer) {
    if (!g_keys || !buffer) return false;
    if (ReadInt(buffer, BUFFER_S32) != IO_VIRTUAL_KEY_SAVE_TAG) return false;
    int32_t count = ReadInt(buffer, BUFFER_S32);
    // A count beyond the table stops after its last slot.
    if (count > IO_VIRTUAL_KEY_SLOTS) count = IO_VIRTUAL_KEY_SLOTS;
    for (int32_t i = 0; i < count; ++i) {
        VirtualKey& k = g_keys[i];
        k.flags = int16_t(ReadInt(buffer, BUFFER_S16));
        ReadInt(buffer, BUFFER_S16);  // the slot number, which is the position itself
        k.slot = int16_t(i);
        for (int32_t* field : {&k.left, &k.top, &k.right, &k.bottom, &k.width, &k.height, &k.reserved1,
                               &k.reserved2, &k.key, &k.button})
            *field = ReadInt(buffer, BUFFER_S32);
    }
    return true;
}
