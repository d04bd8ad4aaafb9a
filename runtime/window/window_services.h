// The window services: reading and changing the game window (caption, colour,
// cursor, fullscreen, border, size, position, limits), the mouse in the
// window, the monitors, and the three small colour operations. The window
// builtins are thin wrappers over these. Main thread only; every operation
// works on the game window (g_hWnd) and its SharedRunnerBlock.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// ---- State the main loop and the display module read -------------------------------------

// The size the display module applies next (-1, -1 for the window's own).
extern int32_t g_PendingWindowWidth, g_PendingWindowHeight;
// The size a frame took at once, before the window was first shown (the
// room renderer): the window's notice of it, read with a later frame's
// messages, changes nothing. -1 when there is none.
extern int32_t g_TakenWindowWidth, g_TakenWindowHeight;
// Set when the window's size or mode changed; the display module clears it.
extern bool g_WindowResized;
// The window-size countdown: 10 after a size change, 1 after display_reset;
// the main loop's tick counts it down and applies the size at its end.
extern int g_WindowSizeCountdown;
// The display module is recreating its swap chain (size messages wait meanwhile).
extern bool g_DisplayResizing;

// ---- Caption, colour, cursor -------------------------------------------------------------

void Window_SetCaption(const char* text);
const std::string& Window_GetCaption();
void Window_SetColour(int32_t colour);
int32_t Window_GetColour();

// Cursor kinds are window_set_cursor's values (0 arrow, -1 none, -2 to -22
// the system shapes); a kind outside the table is stored but changes nothing.
void Window_SetCursor(int32_t kind);
int32_t Window_GetCursor();
// The cursor table's entry for a kind; -1 when the kind changes nothing.
int32_t Window_CursorIndexOfKind(int32_t kind);
// The cursor shown over the client area when the show-cursor option is on.
int32_t Window_CurrentCursorIndex();
// The cursor of the client area as the window procedure sets it.
void Window_ApplyCurrentCursor();
// Loads the cursor table and makes the kind current (window creation).
void Window_InitCursor(int32_t kind);

// ---- Mode, border, geometry --------------------------------------------------------------

void Window_SetFullscreen(bool fullscreen);
bool Window_IsFullscreen();
void Window_SetShowBorder(bool show);
bool Window_GetShowBorder();
int32_t Window_GetClientWidth();
int32_t Window_GetClientHeight();
int32_t Window_GetX();
int32_t Window_GetY();
void Window_SetPosition(int32_t x, int32_t y);
void Window_SetSize(int32_t width, int32_t height);
void Window_SetRectangle(int32_t x, int32_t y, int32_t width, int32_t height);
void Window_Center();
void Window_SetMinWidth(int32_t value);
void Window_SetMaxWidth(int32_t value);
void Window_SetMinHeight(int32_t value);
void Window_SetMaxHeight(int32_t value);
int32_t Window_GetBaseWidth();
int32_t Window_GetBaseHeight();
// The least form of the display module's step: gives the window the pending
// size now (and the mode the block requests). Nothing without a window or a
// pending size.
void Window_ApplyPendingSize();
// What the window asks of the display above it: what applies the pending
// size (Window_ApplyPendingSize until the display fills it at install). The
// window services and the main loop's tick go through Window_ApplySize.
struct WindowDisplayServices {
    void (*applySize)() = Window_ApplyPendingSize;
};
extern WindowDisplayServices g_WindowDisplayServices;
void Window_ApplySize();

// ---- Mouse --------------------------------------------------------------------------------

// The cursor on the desktop (screen coordinates); 0 before video starts.
int32_t Display_GetMouseX();
int32_t Display_GetMouseY();
// Moves the cursor to a desktop point, only while the window has the focus.
void Display_SetMousePosition(int32_t x, int32_t y);
void Window_SetMousePosition(int32_t x, int32_t y);
int32_t Window_GetMouseX();
int32_t Window_GetMouseY();
int32_t Window_GetMouseDeltaX();
int32_t Window_GetMouseDeltaY();
void Window_SetMouseLocked(bool locked);
bool Window_GetMouseLocked();
// Device 0 through one view; the window point itself when that view maps nothing.
int32_t Window_ViewMouseGetX(int32_t view);
int32_t Window_ViewMouseGetY(int32_t view);
// A mouse device (0-9, else 0) in the room.
int32_t Window_ViewsMouseGetX(int32_t device);
int32_t Window_ViewsMouseGetY(int32_t device);

// ---- Application surface and monitors -----------------------------------------------------

// Where the application surface lands in the window: left, top, right, bottom.
void Window_GetAppSurfaceRect(int32_t& x1, int32_t& y1, int32_t& x2, int32_t& y2);

// One monitor against a rectangle: 0-3 the overlap (all 0 without one), 4-7
// the monitor's left, top, right and bottom.
struct WindowMonitorRecord {
    double v[8] = {};
};
// Every monitor attached to the desktop, in device order; returns the count.
int32_t Window_GetMonitorRects(int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                               std::vector<WindowMonitorRecord>& records);
// After a display change: a client area on no monitor moves onto the nearest one.
void Window_EnsureOnScreen();
int32_t Display_GetFrequency();

// ---- Colours (blue x 65536 + green x 256 + red) --------------------------------------------

int32_t Colour_Multiply(int32_t a, int32_t b);
// Stores the three bytes in the order blue, green, red.
void Colour_Bytes(int32_t red, int32_t green, int32_t blue, uint8_t bytes[3]);
int32_t Colour_FromBytes(const uint8_t bytes[3]);

// Every service value back to its start (a new run; tests).
void WindowServices_Reset();
