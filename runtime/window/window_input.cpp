/*
 * Receives input calls when no other receiver is installed, and defines the global pointer block.
 * All access goes through one pointer that starts at the window's own object, so a caller gets a
 * usable reference from the beginning. That object drops key, wheel and gamepad events and keeps
 * position and down state per device, with each index checked before the arrays are touched.
 */
#include "runtime/window/window_input.h"

namespace {
WindowInput g_windowOwn;
WindowInput* g_input = &g_windowOwn;
}  // namespace

RawInputBlock g_RawInputBlock;

void WindowInput::KeyDown(int32_t, int32_t, bool) {}
void WindowInput::KeyUp(int32_t, int32_t) {}
void WindowInput::MouseDown(int32_t, int32_t, int32_t) {}
void WindowInput::MouseUp(int32_t, int32_t, int32_t) {}
void WindowInput::Character(uint32_t) {}
void WindowInput::WheelUp(int64_t, int32_t) {}
void WindowInput::WheelDown(int64_t, int32_t) {}
// No key state is kept here, so only device 0's flag is cleared; devices 1-9 keep theirs.
void WindowInput::ClearKeysAndMouse0() {
    m_down[0] = false;
}
void WindowInput::DevicesChanged(bool) {}
void WindowInput::CreateGamepadSlots(int32_t) {}
void WindowInput::StartGamepads() {}
void WindowInput::RequestPause() {}
void WindowInput::SetSettleCount(int32_t) {}

void WindowInput::SetDevicePosition(int32_t device, int32_t x, int32_t y) {
    if (device < 0 || device >= kDevices) return;
    m_x[device] = x;
    m_y[device] = y;
}
void WindowInput::SetDeviceDown(int32_t device, bool down) {
    if (device >= 0 && device < kDevices) m_down[device] = down;
}
int32_t WindowInput::DeviceX(int32_t device) const {
    return device >= 0 && device < kDevices ? m_x[device] : 0;
}
int32_t WindowInput::DeviceY(int32_t device) const {
    return device >= 0 && device < kDevices ? m_y[device] : 0;
}
int32_t WindowInput::MouseDeltaX() const {
    return 0;
}
int32_t WindowInput::MouseDeltaY() const {
    return 0;
}

WindowInput& WindowInput_Get() {
    return *g_input;
}
void WindowInput_Set(WindowInput* input) {
    // Null selects the own object, which keeps g_input non-null for WindowInput_Get.
    g_input = input ? input : &g_windowOwn;
}

void RawInputBlock_Clear() {
    g_RawInputBlock = RawInputBlock{};
}
