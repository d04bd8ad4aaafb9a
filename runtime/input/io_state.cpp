/*
 * Holds the input state in two copies and moves it from one to the other once per frame. Window
 * handlers write the message copy at any time; IO_Update clears last frame's edges, then either
 * reads the frame from a playback file or calls IO_MergePending to bring the message copy over.
 * The accessors read the frame copy, so answers stay steady between updates. A setter or clear
 * that must outlast the next merge has to change both copies. IO_Init must run before the first
 * update, because it sets up the key map and the first resync.
 */
#include "runtime/input/io_state.h"

#include <cstring>
#include <initializer_list>

#include "runtime/core/service_census.h"
#include "runtime/input/input_record.h"
#include "runtime/input/gamepad_backend.h"
#include "runtime/input/gesture.h"
#include "runtime/input/joysticks.h"
#include "runtime/input/pause_event.h"
#include "runtime/input/virtual_keys.h"
#include "runtime/window/game_window.h"
#include "runtime/window/window_input.h"

InputFrameState g_IOFrame;
InputMessageState g_IOMessage;
IOInputOrder g_IOMessageOrder, g_IOFrameOrder;
// Length of the message copy's typed text, shared with IO_OnChar. It must change together with
// that text, or the next character lands in the wrong place.
int32_t g_IOTypedLength = 0;
RawInputBlock g_IOTouchSnapshot;
InputServices g_InputServices;
// The comma expression exists for its side effect: the services are registered during static
// initialisation, and the flag just becomes true.
const bool g_inputServicesListed = (ServiceCensus_Add("InputServices", g_InputServices), true);

namespace {

bool KeyIndex(int32_t key) {
    // A negative key turns into a huge unsigned number, so one compare covers both ends.
    return uint32_t(key) < uint32_t(IO_KEYS);
}
bool DeviceIndex(int32_t device) {
    return uint32_t(device) < uint32_t(IO_DEVICES);
}
bool ButtonIndex(int32_t button) {
    return button >= 1 && button <= IO_BUTTONS;
}

// Empties keys, edges and both orders in the two copies; clearing the frame alone would let the
// next merge bring held keys back. Typed text is left as it is.
void ClearKeyboard() {
    InputFrameState& f = g_IOFrame;
    InputMessageState& m = g_IOMessage;
    g_IOFrameOrder.Clear();
    g_IOMessageOrder.Clear();
    f.lastChar = f.lastKey = f.currentKey = 0;
    f.anyKeyPressFlag = f.anyKeyReleaseFlag = f.anyKeyHeldFlag = 0;
    m.lastKey = m.currentKey = m.lastChar = 0;
    std::memset(f.keyHeld, 0, sizeof f.keyHeld);
    std::memset(f.keyPressed, 0, sizeof f.keyPressed);
    std::memset(f.keyReleased, 0, sizeof f.keyReleased);
    std::memset(m.keyHeld, 0, sizeof m.keyHeld);
    std::memset(m.keyPressed, 0, sizeof m.keyPressed);
    std::memset(m.keyReleased, 0, sizeof m.keyReleased);
}

// Appends one code point as UTF-8; surrogate halves are encoded on their own.
char* PutUtf8(char* out, uint32_t c) {
    if (c < 0x80) {
        *out++ = char(c);
    } else if (c < 0x800) {
        *out++ = char(0xC0 | (c >> 6));
        *out++ = char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        *out++ = char(0xE0 | (c >> 12));
        *out++ = char(0x80 | ((c >> 6) & 0x3F));
        *out++ = char(0x80 | (c & 0x3F));
    } else {
        *out++ = char(0xF0 | ((c >> 18) & 0x07));
        *out++ = char(0x80 | ((c >> 12) & 0x3F));
        *out++ = char(0x80 | ((c >> 6) & 0x3F));
        *out++ = char(0x80 | (c & 0x3F));
    }
    // Points just past the last byte written; no terminator is added, so the caller has to write
    // it.
    return out;
}

// One code point from UTF-8; a malformed byte is taken as itself.
uint32_t TakeUtf8(const unsigned char*& p) {
    uint32_t c = *p++;
    int more = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
    if (more == 0) return c;
    // Keeps the payload bits of the lead byte. For 0xE2 0x82 0xAC, two bytes follow, the mask is
    // 0x0F and the value grows 0x2, 0x82, 0x20AC.
    uint32_t value = c & (0x3F >> more);
    for (int i = 0; i < more; ++i) {
        // The terminating zero fails this test too, so a sequence cut short at the end of the text
        // never reads beyond it.
        if ((*p & 0xC0) != 0x80) return c;
        value = value << 6 | (*p++ & 0x3F);
    }
    return value;
}

}  // namespace

void IO_TakeTouchSnapshot() {
    // IO_Update calls this before the merge, so the pointer position written by that merge first
    // shows in the next snapshot.
    g_IOTouchSnapshot = g_RawInputBlock;
}

// ---- Accessors -----------------------------------------------------------------------------

bool IO_KeyCheck(int32_t key) {
    // The index test must come first; a key outside the table simply reads as not held.
    return KeyIndex(key) && g_IOFrame.keyHeld[key];
}
bool IO_KeyPressedCheck(int32_t key) {
    return KeyIndex(key) && g_IOFrame.keyPressed[key];
}
bool IO_KeyReleasedCheck(int32_t key) {
    return KeyIndex(key) && g_IOFrame.keyReleased[key];
}
bool IO_DeviceButtonCheck(int32_t button, int32_t device) {
    // Buttons count from 1 but the arrays from 0, hence the minus one.
    return ButtonIndex(button) && DeviceIndex(device) && g_IOFrame.mouseHeld[device][button - 1];
}
bool IO_DevicePressedCheck(int32_t button, int32_t device) {
    return ButtonIndex(button) && DeviceIndex(device) && g_IOFrame.mousePressed[device][button - 1];
}
bool IO_DeviceReleasedCheck(int32_t button, int32_t device) {
    return ButtonIndex(button) && DeviceIndex(device) && g_IOFrame.mouseReleased[device][button - 1];
}
bool IO_WheelUp(int32_t device) {
    return DeviceIndex(device) && g_IOFrame.wheelUp[device];
}
bool IO_WheelDown(int32_t device) {
    return DeviceIndex(device) && g_IOFrame.wheelDown[device];
}

int32_t IO_GetLastKey() {
    return g_IOFrame.lastKey;
}
void IO_SetLastKey(int32_t key) {
    g_IOFrame.lastKey = key;
    // Written to the message copy as well, or the next merge would put the old key back. Zeroing
    // the pending current key makes keyboard_key read 0 after that merge unless a new key goes
    // down.
    g_IOMessage.lastKey = key;
    g_IOMessage.currentKey = 0;
}
int32_t IO_GetCurrentKey() {
    return g_IOFrame.currentKey;
}
void IO_SetCurrentKey(int32_t key) {
    // Changes the frame copy alone, so the value lasts until the next merge replaces it.
    if (key < IO_KEYS) g_IOFrame.currentKey = key;
}
int32_t IO_GetLastChar() {
    return g_IOFrame.lastChar;
}
void IO_SetLastChar(int32_t character) {
    // Keeps the low byte only, sign-extended: 0x141 is stored as 65.
    int32_t low = int32_t(int8_t(uint8_t(character & 0xFF)));
    g_IOFrame.lastChar = low;
    g_IOMessage.lastChar = low;
}

const char* IO_GetKeyboardString() {
    // One static buffer serves all calls, so a returned pointer shows the newest text after the
    // next call. Four bytes per character is the longest encoding.
    static char text[IO_TEXT_CAPACITY * 4 + 1];
    char* out = text;
    for (int i = 0; i < IO_TEXT_CAPACITY && g_IOFrame.typedText[i] != 0; ++i)
        out = PutUtf8(out, uint32_t(g_IOFrame.typedText[i]));
    *out = 0;
    return text;
}

void IO_SetKeyboardString(const char* text) {
    int32_t n = 0;
    if (text) {
        const auto* p = reinterpret_cast<const unsigned char*>(text);
        while (*p && n < IO_TEXT_CAPACITY - 1) g_IOFrame.typedText[n++] = int32_t(TakeUtf8(p));
    }
    // The loop stops one short of the capacity, so the terminator always fits; a null text arrives
    // here with n at 0 and empties the string.
    g_IOFrame.typedText[n] = 0;
    g_IOTypedLength = n;
    // The message copy must match the new length, or the next merge would restore the old text.
    std::memcpy(g_IOMessage.typedText, g_IOFrame.typedText, sizeof g_IOMessage.typedText);
}

int32_t IO_GetMouseButton(int32_t device) {
    return DeviceIndex(device) ? g_IOFrame.mouseButton[device] : 0;
}
void IO_SetMouseButton(int32_t button, int32_t device) {
    if (DeviceIndex(device) && ButtonIndex(button)) g_IOFrame.mouseButton[device] = button;
}
int32_t IO_GetMouseLastButton(int32_t device) {
    return DeviceIndex(device) ? g_IOFrame.mouseLastButton[device] : 0;
}
void IO_SetMouseLastButton(int32_t button, int32_t device) {
    if (DeviceIndex(device) && ButtonIndex(button)) g_IOFrame.mouseLastButton[device] = button;
}

int32_t IO_KeyMapGet(int32_t key) {
    // Codes outside the table come back unchanged, leaving it to the caller to reject them.
    return KeyIndex(key) ? g_IOFrame.keyMap[key] : key;
}
void IO_KeyMapSet(int32_t key, int32_t value) {
    // The value may lie outside the table: the key handlers drop such keys, so mapping a key to -1
    // silences it.
    if (KeyIndex(key)) g_IOFrame.keyMap[key] = value;
}
void IO_KeyMapReset() {
    for (int32_t k = 0; k < IO_KEYS; ++k) g_IOFrame.keyMap[k] = k;
}

// ---- Clears --------------------------------------------------------------------------------

void IO_Clear() {
    std::memset(g_IOFrame.typedText, 0, sizeof g_IOFrame.typedText);
    std::memset(g_IOMessage.typedText, 0, sizeof g_IOMessage.typedText);
    g_IOTypedLength = 0;
    ClearKeyboard();
    IO_ClearDevice(0);
}

void IO_ClearKeys() {
    // Unlike IO_Clear, this keeps the typed text and the mouse.
    ClearKeyboard();
}

void IO_ClearKey(int32_t key) {
    if (!KeyIndex(key)) return;
    g_IOFrame.keyHeld[key] = g_IOFrame.keyPressed[key] = g_IOFrame.keyReleased[key] = 0;
    g_IOMessage.keyHeld[key] = g_IOMessage.keyPressed[key] = g_IOMessage.keyReleased[key] = 0;
}

void IO_ClearDevice(int32_t device) {
    if (!DeviceIndex(device)) return;
    InputFrameState& f = g_IOFrame;
    f.mouseLastButton[device] = f.mouseButton[device] = 0;
    std::memset(f.mouseHeld[device], 0, IO_BUTTONS);
    std::memset(f.mousePressed[device], 0, IO_BUTTONS);
    std::memset(f.mouseReleased[device], 0, IO_BUTTONS);
    f.wheelUp[device] = f.wheelDown[device] = 0;
    // Only device 0 has button arrays in the message copy. For the others the merge rebuilds the
    // held state from touchDown, so a contact that stays down reads as held again next frame,
    // without a new press edge.
    if (device != 0) return;
    InputMessageState& m = g_IOMessage;
    m.mouseLastButton = m.mouseButton = 0;
    std::memset(m.mouseHeld, 0, IO_BUTTONS);
    std::memset(m.mousePressed, 0, IO_BUTTONS);
    std::memset(m.mouseReleased, 0, IO_BUTTONS);
    m.wheelUp = m.wheelDown = 0;
    m.pressPending = 0;
}

void IO_ClearMouseButton(int32_t button, int32_t device) {
    if (!ButtonIndex(button) || !DeviceIndex(device)) return;
    int32_t b = button - 1;
    g_IOFrame.mouseHeld[device][b] = g_IOFrame.mousePressed[device][b] = g_IOFrame.mouseReleased[device][b] =
        0;
    // Without this, a pending press or held state of device 0 would return at the next merge.
    if (device == 0)
        g_IOMessage.mouseHeld[b] = g_IOMessage.mousePressed[b] = g_IOMessage.mouseReleased[b] = 0;
}

void IO_DropPendingInput() {
    g_InputServices.dropQueuedInput();
    // Held states and release edges are kept on purpose of what follows: a key already down still
    // reads as held, and its release still arrives.
    InputMessageState& m = g_IOMessage;
    // The order holds only starts (keys, characters, presses).
    g_IOMessageOrder.Clear();
    std::memset(m.keyPressed, 0, sizeof m.keyPressed);
    std::memset(m.mousePressed, 0, sizeof m.mousePressed);
    m.wheelUp = m.wheelDown = 0;
    m.pressPending = 0;
    IO_SetKeyboardString(nullptr);
}

// ---- Life cycle ----------------------------------------------------------------------------

void IO_Init() {
    g_IOFrame = InputFrameState{};
    g_IOMessage = InputMessageState{};
    // Makes the first merge copy the frame state over the message copy, so keys and buttons
    // gathered before it are replaced by the cleared state.
    g_IOMessage.resyncPending = 1;
    IO_Clear();
    g_IOTouchSnapshot = RawInputBlock{};
    // Has to follow the replacement of g_IOFrame above, which takes the key map with it.
    IO_KeyMapReset();
    IO_RecordFileOpen();
    IO_VirtualKeysCreate();
}

// Brings pending input into the frame copy, then clears the pending edges. Held states stay in the
// message copy, since they describe what is down now, not what happened since the last merge.
void IO_MergePending() {
    InputFrameState& f = g_IOFrame;
    InputMessageState& m = g_IOMessage;
    if (m.resyncPending) {
        m.resyncPending = 0;
        m.lastChar = f.lastChar;
        std::memcpy(m.typedText, f.typedText, sizeof m.typedText);
        m.lastKey = f.lastKey;
        m.currentKey = f.currentKey;
        std::memcpy(m.keyHeld, f.keyHeld, sizeof m.keyHeld);
        std::memcpy(m.keyPressed, f.keyPressed, sizeof m.keyPressed);
        std::memcpy(m.keyReleased, f.keyReleased, sizeof m.keyReleased);
        m.mouseLastButton = f.mouseLastButton[0];
        m.mouseButton = f.mouseButton[0];
        std::memcpy(m.mouseHeld, f.mouseHeld[0], IO_BUTTONS);
        std::memcpy(m.mousePressed, f.mousePressed[0], IO_BUTTONS);
        std::memcpy(m.mouseReleased, f.mouseReleased[0], IO_BUTTONS);
        m.wheelUp = f.wheelUp[0];
        m.wheelDown = f.wheelDown[0];
    }

    f.cursorScreen[0] = m.windowX;
    f.cursorScreen[1] = m.windowY;
    // The window position is stored first and stands if the service leaves the two values alone.
    g_InputServices.cursorScreen(&f.cursorScreen[0], &f.cursorScreen[1]);
    f.deviceX[0] = f.mouseX = g_RawInputBlock.pointers[0].x = m.windowX;
    f.deviceY[0] = f.mouseY = g_RawInputBlock.pointers[0].y = m.windowY;
    // In the frame of a press the pointer reads where the button went down.
    if (m.pressPending) {
        // Press at 10,20 and move to 50,60 before the merge: this frame reads 10,20, so the click
        // hits what was under it, and the next reads 50,60.
        f.deviceX[0] = f.mouseX = m.pressX;
        f.deviceY[0] = f.mouseY = m.pressY;
        m.pressPending = 0;
    }
    g_IOFrameOrder.TakeFrom(g_IOMessageOrder);

    // The window reports the generic Shift only; each side is read from the
    // keyboard itself.
    for (int32_t k : {160, 161}) {
        bool down = g_InputServices.keyDown(k);
        if (down && m.keyHeld[16]) {
            // f.keyHeld still holds the previous frame here, so this loop must stay ahead of the
            // copy of keyHeld below. A side already held gives no second press.
            m.keyPressed[k] = f.keyHeld[k] ? 0 : 1;
            m.keyHeld[k] = 1;
            m.keyReleased[k] = 0;
        } else {
            // A side that was held last frame and is now up gives a release; one that was up in
            // both gives none.
            m.keyReleased[k] = (down ? 1 : 0) != f.keyHeld[k] ? 1 : 0;
            m.keyHeld[k] = m.keyPressed[k] = 0;
        }
    }

    f.lastChar = m.lastChar;
    std::memcpy(f.typedText, m.typedText, sizeof f.typedText);
    f.lastKey = m.lastKey;
    f.currentKey = m.currentKey;
    std::memcpy(f.keyHeld, m.keyHeld, sizeof f.keyHeld);
    for (int32_t k = 0; k < IO_KEYS; ++k) {
        // Edges are only ever added here; IO_Update has cleared the old ones beforehand.
        if (m.keyPressed[k]) f.keyPressed[k] = 1;
        if (m.keyReleased[k]) f.keyReleased[k] = 1;
    }

    f.mouseLastButton[0] = m.mouseLastButton;
    f.mouseButton[0] = m.mouseButton;
    std::memcpy(f.mouseHeld[0], m.mouseHeld, IO_BUTTONS);
    f.wheelUp[0] = m.wheelUp;
    f.wheelDown[0] = m.wheelDown;
    for (int32_t b = 0; b < IO_BUTTONS; ++b) {
        if (m.mousePressed[b]) f.mousePressed[0][b] = 1;
        if (m.mouseReleased[b]) f.mouseReleased[0][b] = 1;
    }

    for (int32_t d = 1; d < IO_DEVICES; ++d) {
        // XOR leaves the bits that changed. Going from 0 to 1 gives x = 1 and a press of the first
        // button; staying at 1 gives x = 0 and no edge; going back to 0 gives a release.
        int32_t c = m.touchDown[d], x = c ^ m.touchDownPrevious[d];
        for (int32_t bit = 0; bit < 2; ++bit) {
            f.mouseHeld[d][bit] = (c >> bit) & 1;
            if ((x >> bit) & 1) {
                if ((c >> bit) & 1)
                    f.mousePressed[d][bit] = 1;
                else
                    f.mouseReleased[d][bit] = 1;
            }
        }
        m.touchDownPrevious[d] = c;
    }

    // Each edge must reach one frame only, so the pending ones are dropped once merged.
    std::memset(m.keyPressed, 0, sizeof m.keyPressed);
    std::memset(m.keyReleased, 0, sizeof m.keyReleased);
    std::memset(m.mousePressed, 0, IO_BUTTONS);
    std::memset(m.mouseReleased, 0, IO_BUTTONS);
    m.wheelUp = m.wheelDown = 0;
}

void IO_Update() {
    InputFrameState& f = g_IOFrame;
    ++f.ioFrameCount;
    // What the window gathers from here on is the next frame's.
    Window_BeginInputFrame();
    IO_TakeTouchSnapshot();
    // Edges last a single frame, so they are cleared before either source fills them. Held states
    // are not cleared, as both sources overwrite them.
    std::memset(f.keyPressed, 0, sizeof f.keyPressed);
    std::memset(f.keyReleased, 0, sizeof f.keyReleased);
    g_IOFrameOrder.Clear();
    std::memset(f.mousePressed, 0, sizeof f.mousePressed);
    std::memset(f.mouseReleased, 0, sizeof f.mouseReleased);
    std::memset(f.wheelUp, 0, sizeof f.wheelUp);
    std::memset(f.wheelDown, 0, sizeof f.wheelDown);

    // A playback file stands in for all live input, including gamepads and virtual keys. At its
    // end the call still returns true, so live input stays out.
    if (!IO_PlaybackFileFrame()) {
        IO_MergePending();

        f.mouseLocked = g_InputServices.relativeMouse() ? 1 : 0;
        if (f.mouseLocked) {
            int32_t w = 0, h = 0;
            g_InputServices.clientSize(&w, &h);
            int32_t cx = w / 2, cy = h / 2;
            // Frames still settling report no movement, so the jump to the centre is not taken for
            // a mouse move.
            if (f.lockSkipFrames > 0) {
                --f.lockSkipFrames;
                f.mouseDeltaX = f.mouseDeltaY = 0;
            } else {
                // In a 640 by 480 client area the centre is 320,240, so a mouse at 330,236 gives
                // 10,-4. Moving it back to the centre afterwards lets the next frame measure from
                // there.
                f.mouseDeltaX = f.mouseX - cx;
                f.mouseDeltaY = f.mouseY - cy;
            }
            g_InputServices.setMousePosition(cx, cy);
        } else {
            f.mouseDeltaX = f.mouseX - f.previousX;
            f.mouseDeltaY = f.mouseY - f.previousY;
        }
        // Stored in locked frames too, so the first unlocked frame measures from the latest
        // position.
        f.previousX = f.mouseX;
        f.previousY = f.mouseY;

        g_InputServices.gamepadUpdate();
        IO_VirtualKeysUpdate();
        // Comes last in this branch, so no other step here writes over a frame it plays back.
        InputPlayback_Step();
    }
    // Runs after the state is complete, so the record includes frames supplied by the
    // script-driven player; it does nothing while a playback file is open.
    IO_RecordFileFrame();
    PauseEvent_FrameUpdate();
}

void IO_Shutdown() {
    // Closing the file also ends playback mode, so a later IO_Init starts from a clean choice of
    // file.
    IO_RecordFileClose();
    IO_VirtualKeysFree();
    Input_JoysticksClose();
    Gamepad_Shutdown();
    Gesture_Shutdown();
}
