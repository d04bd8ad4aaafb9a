/*
 * Turns window events into pending input. The window calls the installed IOWindowInput object,
 * which forwards to the IO_On handlers; these update held states, one-shot edges and an ordered
 * list of starts in the message copy. IO_MergePending later moves all of that into the frame copy
 * that game code reads. Positions of devices above 0 are the exception and go straight into the
 * frame copy, while their down state waits for the merge like the rest.
 */
#include "runtime/input/io_messages.h"

#include "runtime/input/io_state.h"
#include "runtime/input/pause_event.h"
#include "runtime/window/window_input.h"
#include "runtime/world/event_passes.h"

namespace {

// Length at which typed text restarts. Appending at length 1022 fills index 1022 and puts the
// terminator at 1023, the highest index IO_OnChar writes.
constexpr int32_t kTypedRestart = 1023;

// The mapped key, or -1 when the map sends it beyond the table.
int32_t MappedKey(int32_t code) {
    int32_t k = IO_KeyMapGet(code);
    // The unsigned compare rejects negative codes as well: -1 comes back from IO_KeyMapGet
    // unchanged and turns into 0xFFFFFFFF.
    return uint32_t(k) < uint32_t(IO_KEYS) ? k : -1;
}

// Appends to the pending order, which keeps the sequence of keys, characters and presses that the
// separate flag arrays cannot show.
void Order(IOInputKind kind, int32_t value, uint8_t modifiers = 0) {
    g_IOMessageOrder.Add(IOInputEntry{kind, modifiers, value});
}

class IOWindowInput final : public WindowInput {
public:
    void KeyDown(int32_t virtualKey, int32_t, bool repeat) override { IO_OnKeyDown(virtualKey, repeat); }
    void KeyUp(int32_t virtualKey, int32_t) override { IO_OnKeyUp(virtualKey); }
    void MouseDown(int32_t button, int32_t x, int32_t y) override { IO_OnMouseDown(button, x, y); }
    void MouseUp(int32_t button, int32_t x, int32_t y) override { IO_OnMouseUp(button, x, y); }
    void Character(uint32_t code) override { IO_OnChar(code); }
    void WheelUp(int64_t, int32_t) override { IO_OnWheelUp(); }
    void WheelDown(int64_t, int32_t) override { IO_OnWheelDown(); }
    void ClearKeysAndMouse0() override { IO_OnActivateApp(); }
    void RequestPause() override { PauseEvent_Request(); }
    // A joystick plugged in or out: the joystick events look again at which are there.
    void DevicesChanged(bool) override { Joystick_RefreshPresence(); }
    // Counted down by IO_Update while the mouse is locked: with 2, the next two locked frames
    // report zero movement.
    void SetSettleCount(int32_t frames) override { g_IOFrame.lockSkipFrames = frames; }
    // Device 0's position comes from mouse moves (and the first touch
    // contact); it reaches the frame copy at the merge.
    void SetDevicePosition(int32_t device, int32_t x, int32_t y) override {
        if (device == 0) {
            IO_OnMouseMove(x, y);
        } else if (device > 0 && device < IO_DEVICES) {
            g_IOFrame.deviceX[device] = x;
            g_IOFrame.deviceY[device] = y;
        }
    }
    void SetDeviceDown(int32_t device, bool down) override {
        if (device >= 0 && device < IO_DEVICES) g_IOMessage.touchDown[device] = down ? 1 : 0;
    }
    int32_t DeviceX(int32_t device) const override {
        return device >= 0 && device < IO_DEVICES ? g_IOFrame.deviceX[device] : 0;
    }
    int32_t DeviceY(int32_t device) const override {
        return device >= 0 && device < IO_DEVICES ? g_IOFrame.deviceY[device] : 0;
    }
    // Deltas are worked out once per IO_Update, so they stay the same for the whole frame.
    int32_t MouseDeltaX() const override { return g_IOFrame.mouseDeltaX; }
    int32_t MouseDeltaY() const override { return g_IOFrame.mouseDeltaY; }
};

// Has static storage because IO_InstallWindowInput hands out its address.
IOWindowInput g_windowInput;

}  // namespace

void IO_OnKeyDown(int32_t code, bool repeat) {
    int32_t k = MappedKey(code);
    if (k < 0) return;
    InputMessageState& m = g_IOMessage;
    // Remembers the key that was current, so that IO_OnKeyUp can fall back to it.
    m.previousKey = m.currentKey;
    m.currentKey = m.lastKey = k;
    // Both tests are needed. A repeat arriving after the keys were cleared, as on a focus change,
    // marks the key held again but makes no press edge.
    if (!m.keyHeld[k] && !repeat) {
        m.keyPressed[k] = 1;
        Order(IOInputKind::Key, k,
              uint8_t((m.keyHeld[17] ? IO_ORDER_CONTROL : 0) | (m.keyHeld[16] ? IO_ORDER_SHIFT : 0)));
    }
    m.keyHeld[k] = 1;
}

void IO_OnKeyUp(int32_t code) {
    int32_t k = MappedKey(code);
    if (k < 0) return;
    InputMessageState& m = g_IOMessage;
    if (k == m.currentKey) {
        // Hold 65, then press 66: releasing 66 makes 65 current again if it is still held,
        // otherwise 0. The bounds test comes first because previousKey is used as an index.
        bool previousHeld = uint32_t(m.previousKey) < uint32_t(IO_KEYS) && m.keyHeld[m.previousKey];
        m.currentKey = previousHeld && m.previousKey != k ? m.previousKey : 0;
    }
    m.keyHeld[k] = 0;
    m.keyReleased[k] = 1;
}

void IO_OnChar(uint32_t character) {
    g_InputServices.overlayCharacter(character);
    InputMessageState& m = g_IOMessage;
    m.lastChar = int32_t(character);
    int32_t* text = m.typedText;
    // Must run before the append below, which relies on room for one more character and its
    // terminator.
    if (g_IOTypedLength >= kTypedRestart) {
        // The text starts again from its last character.
        int32_t last = g_IOTypedLength > 0 ? text[g_IOTypedLength - 1] : 0;
        text[0] = last;
        g_IOTypedLength = last != 0 ? 1 : 0;
    }
    if (character == 8) {
        // Backspace shortens the text by one; the shared terminator write at the end cuts the
        // character off. Other codes below 32 reach lastChar and the order but not the text.
        if (text[0] != 0 && g_IOTypedLength > 0) --g_IOTypedLength;
    } else if (character >= 32) {
        text[g_IOTypedLength++] = int32_t(character);
    }
    Order(IOInputKind::Character, int32_t(character));
    text[g_IOTypedLength] = 0;
}

void IO_OnMouseDown(int32_t button, int32_t x, int32_t y) {
    if (button < 1 || button > IO_BUTTONS) return;
    InputMessageState& m = g_IOMessage;
    m.mouseLastButton = m.mouseButton = button;
    if (!m.mouseHeld[button - 1]) m.mousePressed[button - 1] = 1;
    m.mouseHeld[button - 1] = 1;
    // Only the first press since the last merge sets the position; later ones in the same frame
    // still make their edges.
    if (!m.pressPending) {
        m.pressPending = 1;
        m.pressX = x;
        m.pressY = y;
    }
    Order(IOInputKind::MousePress, button);
    if (button == 1) g_RawInputBlock.pointers[0] = PointerRecord{x, y, 0, int32_t(0x80000003u), 0};
}

void IO_OnMouseUp(int32_t button, int32_t x, int32_t y) {
    InputMessageState& m = g_IOMessage;
    // Cleared before the range check, so a release of an unknown button also ends the current
    // button.
    m.mouseButton = 0;
    if (button < 1 || button > IO_BUTTONS) return;
    // A press not yet merged stays: a click within one frame is pressed
    // and released in the next, as a key is.
    m.mouseHeld[button - 1] = 0;
    m.mouseReleased[button - 1] = 1;
    if (button == 1) g_RawInputBlock.pointers[0] = PointerRecord{x, y, 0, 0, 0};
}

void IO_OnWheelUp() {
    g_IOMessage.wheelUp = 1;
}
void IO_OnWheelDown() {
    g_IOMessage.wheelDown = 1;
}

void IO_OnMouseMove(int32_t x, int32_t y) {
    g_IOMessage.windowX = x;
    g_IOMessage.windowY = y;
}

void IO_OnPointer(int32_t device, int32_t x, int32_t y, bool down) {
    if (device < 0 || device >= IO_DEVICES) return;
    if (device == 0) {
        IO_OnMouseMove(x, y);
    } else {
        // These devices have no pending position, so the new one is visible at once; only device 0
        // goes through the merge.
        g_IOFrame.deviceX[device] = x;
        g_IOFrame.deviceY[device] = y;
    }
    g_IOMessage.touchDown[device] = down ? 1 : 0;
}

void IO_OnActivateApp() {
    // Held keys must be cleared here, since a key released while another application has focus may
    // never send its key-up.
    IO_ClearKeys();
    IO_ClearDevice(0);
}

void IO_InstallWindowInput() {
    WindowInput_Set(&g_windowInput);
}
