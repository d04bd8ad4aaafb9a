// The joystick pass's reader: joysticks 0 and 1 (the first two attached) as
// the platform reads them. Without a joystick layer, or with fewer devices,
// a joystick is simply not present.
#pragma once

#include <cstdint>

bool Input_JoystickPresent(int32_t joystick);
// Position 0 ... 65535 on each axis (centre 32768) and buttons (bit b:
// button b + 1); false when the joystick cannot be read.
bool Input_JoystickRead(int32_t joystick, uint32_t* x, uint32_t* y, uint32_t* buttons);
// Every device the reads opened is closed (the end of a run).
void Input_JoysticksClose();
