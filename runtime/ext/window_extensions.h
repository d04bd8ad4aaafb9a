// The window-command and window-close extensions, served by the runtime
// itself: a game declares them in its extension packages under the file
// names below and calls them as it would call a native library.
#pragma once

constexpr const char* kWindowCommandLibrary = "window_command";
constexpr const char* kWindowCloseLibrary = "window_close";

// Offers both libraries to definitions and starts with nothing hooked.
void WindowExtensions_Install();
