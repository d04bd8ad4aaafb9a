// What the game window hands to the input layer, and the raw input block
// that its procedure fills.
//
// The input layer installs its own WindowInput (WindowInput_Set); until then
// the window's own keeps the raw positions and down flags of the ten mouse
// devices, which is all the window services read back, and drops the rest.
// Tests install a recorder.
#pragma once

#include <cstdint>

class WindowInput {
public:
    static constexpr int kDevices = 10;

    virtual ~WindowInput() = default;

    virtual void KeyDown(int32_t virtualKey, int32_t modifierMask, bool repeat);
    virtual void KeyUp(int32_t virtualKey, int32_t modifierMask);
    // Buttons 1 left, 2 right, 3 middle, 4 and 5 the extra ones.
    virtual void MouseDown(int32_t button, int32_t x, int32_t y);
    virtual void MouseUp(int32_t button, int32_t x, int32_t y);
    virtual void Character(uint32_t code);
    // packedPosition: the wheel's point as the message carried it; mask: 1 Shift,
    // 2 Alt, 4 Control, 8 left, 16 right, 32 middle button.
    virtual void WheelUp(int64_t packedPosition, int32_t modifierMask);
    virtual void WheelDown(int64_t packedPosition, int32_t modifierMask);
    // Every key state, and the buttons of mouse device 0.
    virtual void ClearKeysAndMouse0();
    // Joysticks and gamepads looked for again (with the direct-input devices unless turned off).
    virtual void DevicesChanged(bool directInputDevices);
    virtual void CreateGamepadSlots(int32_t count);
    virtual void StartGamepads();
    // The pause event (the window lost activation to another program).
    virtual void RequestPause();
    // Frames for which mouse movement is not yet taken as a locked mouse's delta.
    virtual void SetSettleCount(int32_t frames);

    // Raw window positions and down flags of mouse devices 0-9 (device 0 the
    // mouse, the others touch pointers); other devices are ignored.
    virtual void SetDevicePosition(int32_t device, int32_t x, int32_t y);
    virtual void SetDeviceDown(int32_t device, bool down);
    virtual int32_t DeviceX(int32_t device) const;
    virtual int32_t DeviceY(int32_t device) const;
    // Movement of the locked mouse.
    virtual int32_t MouseDeltaX() const;
    virtual int32_t MouseDeltaY() const;

private:
    int32_t m_x[kDevices] = {};
    int32_t m_y[kDevices] = {};
    bool m_down[kDevices] = {};
};

// The installed input; the window's own when none is.
WindowInput& WindowInput_Get();
// Installs one (not owned); null puts the window's own back.
void WindowInput_Set(WindowInput* input);

// One touch pointer as the procedure records it. A record whose state is
// negative is in use (0x80000003 just pressed, 0x80000002 moved); 0 is free.
struct PointerRecord {
    int32_t x = 0, y = 0;  // client position
    int32_t id = 0;        // the pointer's id
    int32_t state = 0;
    int32_t reserved = 0;
};
constexpr int kPointerRecords = 128;
struct RawInputBlock {
    PointerRecord pointers[kPointerRecords];
};
static_assert(sizeof(RawInputBlock) == 2560);

// Written only by the window procedure; the main loop copies it once per tick.
extern RawInputBlock g_RawInputBlock;
void RawInputBlock_Clear();
