// The handlers that the window's messages reach: they write the message copy
// of the input state (io_state.h), which nothing reads before the next merge.
#pragma once

#include <cstdint>

// repeat: the key was already down (auto-repeat); it never makes a new edge.
void IO_OnKeyDown(int32_t code, bool repeat);
void IO_OnKeyUp(int32_t code);
// One UTF-16 unit of typed text.
void IO_OnChar(uint32_t character);
// Buttons 1 left, 2 right, 3 middle, 4 and 5 the extra ones; client position.
void IO_OnMouseDown(int32_t button, int32_t x, int32_t y);
void IO_OnMouseUp(int32_t button, int32_t x, int32_t y);
void IO_OnWheelUp();
void IO_OnWheelDown();
void IO_OnMouseMove(int32_t x, int32_t y);
// A touch contact's position and whether it is down (devices 0..9).
void IO_OnPointer(int32_t device, int32_t x, int32_t y, bool down);
// Application focus changed: every key and device 0's buttons read as up.
void IO_OnActivateApp();

// Routes the game window's input to the handlers above (WindowInput_Set).
void IO_InstallWindowInput();
