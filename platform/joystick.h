// Joysticks and game controllers, read the way the runtime's joystick events
// expect them: the first stick's two axes from 0 to 65535 (centre 32768, left
// and up small) and the buttons as bits (bit b: button b + 1). A device SDL
// knows as a game controller gives its left stick and the buttons A, B, X, Y,
// left and right shoulder, back and start as buttons 1-8; any other joystick
// its first two axes and its buttons in its own order.
//
// The joystick layer starts on the first read; without one (no system
// support) every read answers false. Main thread only.
#pragma once

#include <cstdint>

struct PlatJoystickState {
    uint32_t x = 32768, y = 32768;
    uint32_t buttons = 0;
};

// The joystick at index (0 the first one attached); false when there is none
// or it cannot be read.
bool PlatJoystick_Read(int32_t index, PlatJoystickState& state);
// Closes every device opened by the reads and stops the joystick layer.
void PlatJoystick_CloseAll();
