/*
 * Each call reads the platform afresh into a local state, and the three outputs are written only
 * after a successful read, so a failed one leaves the caller's values alone.
 */
#include "runtime/input/joysticks.h"

#include "platform/joystick.h"

bool Input_JoystickPresent(int32_t joystick) {
    PlatJoystickState state;
    return PlatJoystick_Read(joystick, state);
}

bool Input_JoystickRead(int32_t joystick, uint32_t* x, uint32_t* y, uint32_t* buttons) {
    PlatJoystickState state;
    if (!PlatJoystick_Read(joystick, state)) return false;
    *x = state.x;
    *y = state.y;
    *buttons = state.buttons;
    return true;
}

void Input_JoysticksClose() {
    PlatJoystick_CloseAll();
}
