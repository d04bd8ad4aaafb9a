// The input event passes: keyboard (event type 5), key press (9), key release
// (10) and mouse (6), raised from the frame's input state on the instances of
// the objects that have each event. Instances created during a pass, and
// destroyed or deactivated ones, are skipped.
#pragma once

#include <cstdint>

void Events_Keyboard(int32_t key);
void Events_KeyPress(int32_t key);
void Events_KeyRelease(int32_t key);
void Events_MouseGlobal(int32_t number);
// Only the instances whose mask holds device 0's room position.
void Events_MouseAtPoint(int32_t number);
// Mouse enter (10) and leave (11) from each instance's over state.
void Events_MouseEnterLeave();

void IO_KeyboardEvents();
void IO_MouseEvents();
// The room position of device 0 that the mouse pass last took.
void IO_PassMousePosition(int32_t* x, int32_t* y);
