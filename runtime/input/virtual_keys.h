// Virtual keys: rectangles of the GUI layer that act as a keyboard key or a
// mouse button of device 0 while a touch contact (or the mouse, contact 0)
// lies inside them. The table has 128 slots; a handle is slot + 1.
#pragma once

#include <cstdint>

class IBuffer;

constexpr int IO_VIRTUAL_KEY_SLOTS = 128;
constexpr int32_t IO_VIRTUAL_KEY_SAVE_TAG = 852;

struct VirtualKey {
    int16_t flags;  // bit 0 active (slot in use), bit 1 shown; 0 free
    int16_t slot;
    int32_t left, top;
    int32_t right, bottom;  // exclusive edges
    int32_t width, height;
    int32_t reserved1, reserved2;
    int32_t key;     // key code pressed; 0: a mouse button instead
    int32_t button;  // device 0's button when key is 0
};

void IO_VirtualKeysCreate();
void IO_VirtualKeysFree();
// The slot, or null outside the table or before it exists.
VirtualKey* IO_VirtualKeyAt(int32_t slot);
// The first free slot, or -1.
int32_t IO_VirtualKeyFindFree();
// The handle (slot + 1) of a new key, or -1 when no slot is free.
int32_t IO_VirtualKeyAdd(int32_t x, int32_t y, int32_t width, int32_t height, int32_t key);
void IO_VirtualKeyDelete(int32_t slot);
// Every slot freed: virtual keys never outlive their room.
void IO_VirtualKeysClear();
// Once per frame after the merge: touches of the snapshot into key and button edges.
void IO_VirtualKeysUpdate();
// Which slots were under a touch in the previous frame (bit i: slot i).
uint32_t IO_VirtualKeysHitMask();
// The shown keys' quads (two triangles each, six vertices of x, y) scaled from
// the GUI size onto the application surface's rectangle; the count of keys.
int32_t IO_VirtualKeysQuads(float* xy, int32_t capacity, float guiWidth, float guiHeight, float surfaceX,
                            float surfaceY, float surfaceWidth, float surfaceHeight);
// Draws the shown keys as opaque white quads, once per main-loop tick.
void IO_VirtualKeysDraw();
bool IO_VirtualKeysSave(IBuffer* buffer);
// False, changing nothing, when the tag is not 852; at most 128 slots are read.
bool IO_VirtualKeysLoad(IBuffer* buffer);
