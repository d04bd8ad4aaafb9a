// The game window: its creation from the header's size and flags, its window
// procedure (platform input turned into the input layer's calls, focus,
// fullscreen, sizing, close), the thread-message handler, key forwarding, and
// the message pump the main loop drains.
//
// When this process has handed its window to a game-change child (the
// direct-input flag is clear), every input message is posted to the child's
// thread instead of reaching this process's input layer.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/display.h"

// The window's styles, compared to tell bordered from borderless.
constexpr uint32_t WINDOW_STYLE_SIZEABLE = 0xCF0000;  // overlapped, sizeable frame
constexpr uint32_t WINDOW_STYLE_FIXED = 0xCA0000;     // caption, system menu, minimise box
constexpr uint32_t WINDOW_STYLE_POPUP = 0x80000000;
constexpr uint32_t WINDOW_STYLE_BORDERLESS = 0x80080000;

// Header window flags read here.
constexpr uint32_t WINDOW_FLAG_FULLSCREEN = 0x1;
constexpr uint32_t WINDOW_FLAG_KEEP_ASPECT = 0x10;
constexpr uint32_t WINDOW_FLAG_SHOW_CURSOR = 0x20;
constexpr uint32_t WINDOW_FLAG_SIZEABLE = 0x40;
constexpr uint32_t WINDOW_FLAG_BORDERLESS = 0x4000;

// Messages of the thread-message handler beside the system's own.
constexpr uint32_t WM_RUNNER_KEYDOWN = 0x400;
constexpr uint32_t WM_RUNNER_KEYUP = 0x401;
constexpr uint32_t WM_RUNNER_MOUSEDOWN = 0x402;
constexpr uint32_t WM_RUNNER_MOUSEUP = 0x403;
constexpr uint32_t WM_RUNNER_RESIZED = 0x404;
constexpr uint32_t WM_RUNNER_SIZING_ENDED = 0x405;

extern uint64_t g_hWnd;  // 0 without a window

struct GameWindowState {
    uint32_t windowedStyle = WINDOW_STYLE_FIXED;
    uint32_t currentStyle = WINDOW_STYLE_FIXED;
    int32_t windowedWidth = 0, windowedHeight = 0;  // remembered when fullscreen begins
    int32_t baseWidth = 0, baseHeight = 0;          // the header's window size
    int32_t captureCount = 0;
    bool inSizing = false;
    bool ignoreFirstSize = true;
    std::vector<PlatRect> monitors;
    int32_t primaryMonitor = 0;
    int32_t originX = 0, originY = 0;  // the chosen monitor's corner in wallpaper mode
};
extern GameWindowState g_GameWindow;

// The frame's sizes the window's first size is fitted with: the caption
// allowance is 2 x frame + caption for a window with a border.
struct WindowSystemMetrics {
    int32_t frameHeight = 4;
    int32_t captionHeight = 32;
};
extern WindowSystemMetrics g_WindowMetrics;

// Wallpaper mode covers the game window with other windows: no frame runs
// while it is covered (the main loop keeps it; never set on this desktop).
extern bool g_WindowCovered;

// Creates (or, in a process that inherited the block, adopts) the window for
// the header's size. A window that cannot be made is logged and left out:
// start-up goes on and later window calls see no window.
void Win32_CreateGameWindow(int32_t width, int32_t height);
int64_t Win32_WindowProc(uint64_t window, uint32_t message, uint64_t wParam, int64_t lParam);
void Win32_HandleThreadMessage(uint32_t message, uint64_t wParam, int64_t lParam);
void Win32_PostKeyDown(int32_t virtualKey, bool repeat);
void Win32_PostKeyUp(int32_t virtualKey);
// A mouse event of wallpaper mode seen on the desktop (screen point).
void Win32_MouseHook(uint32_t message, int32_t screenX, int32_t screenY);
void Win32_DestroyGameWindow(uint64_t window);
void Win32_BringWindowToFront();

// Drains the queue: thread messages to Win32_HandleThreadMessage, window
// messages to their procedure. True when WM_QUIT was among them (the drain
// stops there).
//
// A frame acts on its input after it has all been gathered, the mouse pass
// before the step that reads the keys, and keeps one flag a button: so the
// drain stops before a button's press that follows keys or characters the
// frame took, and before a second press or release of one button, leaving
// that message and everything behind it queued, in order, for the next frame.
// The first input message after a frame begins is always taken, so nothing
// waits more than the frames it needs. The input layer tells the pump when a
// frame takes what was gathered (Window_BeginInputFrame), as do the tick and
// the debugger's wait while the debugger holds the program and no frame
// runs; until a frame first begins, nothing is held back.
bool Window_PumpMessages();
void Window_BeginInputFrame();

// The window's icon, drawn here: size x size pixels of red, green, blue, alpha.
std::vector<uint8_t> GameWindow_DrawIcon(int32_t size);

// Module state back to the start (a new run; tests).
void GameWindow_Reset();
