// System commands of the game window that scripts take over, and the
// capture of its close request.
//
// A close of the main window (its close button, Alt+F4, the desktop's close)
// reaches the window procedure as WM_CLOSE. While the close command (SC_CLOSE)
// is hooked, or the close capture is on, the procedure hands it here instead
// of ending the program, and scripts poll for it: each close is reported by
// one poll only, and closes that arrive before the poll count as one. A hook
// takes a close before the capture does. Quit signals and the session's end
// never come this way: they always end the program.
#pragma once

#include <cstdint>

void WindowCommand_Hook(int32_t command);
void WindowCommand_Unhook(int32_t command);
bool WindowCommand_IsHooked(int32_t command);
// True once for a hooked command issued since the last check.
bool WindowCommand_Check(int32_t command);

void WindowClose_SetCapture(bool capture);
// True once for a close taken while the capture was on.
bool WindowClose_TakeEvent();

// The window procedure's question on a close request: true when a hook or
// the capture took it, so the window stays and the program goes on.
bool WindowCommand_TakeClose();

// Forgets hooks, pending commands and the capture (the end of a run, and tests).
void WindowCommand_Reset();
