// The window services over the game window and its block.
#include "runtime/window/window_services.h"

#include <cmath>
#include <limits>

#include "platform/cursor.h"
#include "platform/display.h"
#include "platform/window.h"
#include "runtime/core/runner_flags.h"
#include "runtime/core/service_census.h"
#include "runtime/data/game_options.h"
#include "runtime/script/console_log.h"
#include "runtime/window/game_window.h"
#include "runtime/window/runner_block.h"
#include "runtime/window/view_mapping.h"
#include "runtime/window/window_input.h"

// The client size asked for; 0 or less means none. Window_ApplyPendingSize leaves it set after
// using it, so a later call applies the same size again.
int32_t g_PendingWindowWidth = -1, g_PendingWindowHeight = -1;
// Put back to -1 when a script asks for a different size or the fullscreen request changes.
int32_t g_TakenWindowWidth = -1, g_TakenWindowHeight = -1;
bool g_WindowResized = false;
// Set by the display module while it recreates its swap chain.
bool g_DisplayResizing = false;
// Set to 10 by a mode or border change. Window_SetSize shortens it to 1, but leaves a value above
// 10 alone.
int g_WindowSizeCountdown = 0;

namespace {

std::string g_caption;
// Held with the top byte set; Window_GetColour masks that byte off, so the colour reads 0xffffff
// until one is set.
int32_t g_windowColour = int32_t(0xffffffffu);
// The kind last asked for, kept even while the mouse lock hides the cursor, so that unlocking can
// bring it back.
int32_t g_cursorKind = 0;
int32_t g_cursorIndex = 0;  // the table entry of the current cursor
bool g_mouseLocked = false;

// The cursor table: index to the shape shown (1 and 15: none).
constexpr PlatCursorShape kCursorTable[16] = {
    PlatCursorShape::Arrow,       PlatCursorShape::None,   PlatCursorShape::Cross,    PlatCursorShape::IBeam,
    PlatCursorShape::SizeNESW,    PlatCursorShape::SizeNS, PlatCursorShape::SizeNWSE, PlatCursorShape::SizeWE,
    PlatCursorShape::UpArrow,     PlatCursorShape::Wait,   PlatCursorShape::Hand,     PlatCursorShape::No,
    PlatCursorShape::AppStarting, PlatCursorShape::Help,   PlatCursorShape::SizeAll,  PlatCursorShape::None,
};

bool ClientSize(int32_t& w, int32_t& h) {
    // Zeroed before the query, so callers that ignore the result read 0 by 0 when there is no
    // window.
    w = h = 0;
    if (g_hWnd != 0 && PlatWindow_GetClientSize(g_hWnd, w, h)) return true;
    Log_Debug("GetClientRect failed (%d)\n", 1400);
    return false;
}

// The display the window's size and centring refer to.
PlatRect DisplaySize() {
    PlatRect r{0, 0, 0, 0};
    PlatDisplay_Bounds(PlatDisplay_Primary(), r);
    return r;
}

}  // namespace

// ---- Caption, colour, cursor -------------------------------------------------------------

void Window_SetCaption(const char* text) {
    // Null is stored as an empty caption. The text is kept even without a window, so
    // Window_GetCaption works either way.
    g_caption = text ? text : "";
    if (g_hWnd) PlatWindow_SetTitle(g_hWnd, g_caption.c_str());
}

const std::string& Window_GetCaption() {
    return g_caption;
}

void Window_SetColour(int32_t colour) {
    // The top byte is forced to 0xff: 0x0000ff is stored as 0xff0000ff and read back as 0x0000ff.
    g_windowColour = int32_t(uint32_t(colour) | 0xff000000u);
}
int32_t Window_GetColour() {
    return g_windowColour & 0xffffff;
}

// Turns a cursor kind (0 or negative) into an index of kCursorTable. Several kinds share an entry:
// -13 to -18 all give 11, and both -12 and -21 give 10, the hand. A result of -1 means the kind
// has no entry, and must be tested before the table is indexed.
int32_t Window_CursorIndexOfKind(int32_t kind) {
    switch (kind) {
        case 0:
            return 0;
        case -1:
            return 1;
        case -2:
            return 0;
        case -3:
            return 2;
        case -4:
            return 3;
        case -5:
            return 1;
        case -6:
            return 4;
        case -7:
            return 5;
        case -8:
            return 6;
        case -9:
            return 7;
        case -10:
            return 8;
        case -11:
            return 9;
        case -12:
            return 10;
        case -13:
        case -14:
        case -15:
        case -16:
        case -17:
        case -18:
            return 11;
        case -19:
            return 12;
        case -21:
            return 10;
        case -22:
            return 14;
        default:
            return -1;  // -20 and every other kind
    }
}

void Window_SetCursor(int32_t kind) {
    // Recorded before any early return, so Window_GetCursor reports the kind asked for even if the
    // shape shown does not change.
    g_cursorKind = kind;
    // A locked mouse uses entry 1, which has no shape, whatever the kind.
    int32_t index = g_mouseLocked ? 1 : Window_CursorIndexOfKind(kind);
    if (index < 0) return;
    // With the option off, the current index stays as it was and the platform cursor is not
    // touched.
    if (g_Options.showCursor) {
        g_cursorIndex = index;
        PlatCursor_Set(kCursorTable[index]);
    }
}

int32_t Window_GetCursor() {
    return g_cursorKind;
}
int32_t Window_CurrentCursorIndex() {
    return g_cursorIndex;
}

// Shows the remembered table entry again without working it out from the kind, so an entry chosen
// under the mouse lock stays hidden.
void Window_ApplyCurrentCursor() {
    PlatCursor_Set(g_Options.showCursor ? kCursorTable[g_cursorIndex] : PlatCursorShape::None);
}

// Kind 0 starts with the arrow and every other kind with no shape. Neither the showCursor option
// nor the mouse lock is consulted here.
void Window_InitCursor(int32_t kind) {
    g_cursorKind = kind;
    g_cursorIndex = kind == 0 ? 0 : 1;
    PlatCursor_Set(kCursorTable[g_cursorIndex]);
}

// ---- Mode, border, geometry --------------------------------------------------------------

void Window_SetFullscreen(bool fullscreen) {
    // Only records the request; the platform window changes mode in Window_ApplyPendingSize, which
    // compares the requested mode with the one in effect.
    SharedRunnerBlock& b = *g_pRunnerBlock;
    if (bool(b.fullscreenRequested) == fullscreen) return;
    if (fullscreen) {
        // The drawing size is saved while still windowed, because Window_ApplyPendingSize restores
        // it on the way back if no other size is pending.
        g_GameWindow.windowedWidth = g_ViewMappingInputs.drawWidth;
        g_GameWindow.windowedHeight = g_ViewMappingInputs.drawHeight;
    }
    b.fullscreenRequested = fullscreen ? 1 : 0;
    g_TakenWindowWidth = g_TakenWindowHeight = -1;
    g_WindowSizeCountdown = 10;
    g_WindowResized = true;
}

bool Window_IsFullscreen() {
    return g_pRunnerBlock->fullscreenRequested != 0;
}

void Window_SetShowBorder(bool show) {
    uint32_t style = show ? g_GameWindow.windowedStyle : WINDOW_STYLE_BORDERLESS;
    if (style == g_GameWindow.currentStyle) return;
    // Stored before the fullscreen test, so Window_GetShowBorder answers with the new style even
    // when the platform window is left alone.
    g_GameWindow.currentStyle = style;
    if (g_pRunnerBlock->fullscreenRequested || g_hWnd == 0) return;
    // The client area stays where it is; only the frame comes or goes around it.
    int32_t x = 0, y = 0;
    // Read before the frame changes, since it is the position written back afterwards.
    PlatWindow_GetClientOrigin(g_hWnd, x, y);
    g_WindowSizeCountdown = 10;
    PlatWindow_SetBordered(g_hWnd, show);
    // A visible border alone does not make the window resizable; its style must also be the
    // sizeable one.
    PlatWindow_SetResizable(g_hWnd, show && style == WINDOW_STYLE_SIZEABLE);
    PlatWindow_SetClientOrigin(g_hWnd, x, y);
}

bool Window_GetShowBorder() {
    return g_GameWindow.currentStyle == g_GameWindow.windowedStyle;
}

int32_t Window_GetClientWidth() {
    int32_t w = 0, h = 0;
    ClientSize(w, h);
    return w;
}

int32_t Window_GetClientHeight() {
    int32_t w = 0, h = 0;
    if (g_hWnd) PlatWindow_GetClientSize(g_hWnd, w, h);
    return h;
}

int32_t Window_GetX() {
    int32_t x = 0, y = 0;
    if (g_hWnd) PlatWindow_GetClientOrigin(g_hWnd, x, y);
    return x;
}

int32_t Window_GetY() {
    int32_t x = 0, y = 0;
    if (g_hWnd) PlatWindow_GetClientOrigin(g_hWnd, x, y);
    return y;
}

void Window_SetPosition(int32_t x, int32_t y) {
    if (g_pRunnerBlock->fullscreenRequested || g_RunnerFlags.wallpaperMode || g_hWnd == 0) return;
    // The platform places the client area itself, frame or none.
    PlatWindow_SetClientOrigin(g_hWnd, x, y);
}

void Window_SetSize(int32_t w, int32_t h) {
    if (w <= 0 || h <= 0) return;
    // Stored before the comparison with the current size, so asking for the present size still
    // replaces an older pending one.
    g_PendingWindowWidth = w;
    g_PendingWindowHeight = h;
    int32_t cw = 0, ch = 0;
    ClientSize(cw, ch);
    if (cw == w && ch == h) return;
    // Another size asked for outlasts the one a first frame took.
    g_TakenWindowWidth = g_TakenWindowHeight = -1;
    // In fullscreen the pending size just waits; Window_ApplyPendingSize prefers it to the saved
    // windowed size when the window returns.
    if (g_pRunnerBlock->fullscreenRequested) return;
    // A size a script asks for is final: the back buffer and the screen
    // texture take it before the next frame, so no frame is presented
    // stretched from the old size. (The countdown of 10 waits out a user's
    // drag, whose sizes come one after another.)
    if (g_WindowSizeCountdown <= 10) g_WindowSizeCountdown = 1;
    g_WindowResized = true;
    Window_ApplySize();
}

void Window_SetRectangle(int32_t x, int32_t y, int32_t w, int32_t h) {
    Window_SetPosition(x, y);
    Window_SetSize(w, h);
    // Set even when Window_SetSize returned early because the size was unchanged.
    g_WindowResized = true;
}

void Window_Center() {
    if (g_pRunnerBlock->fullscreenRequested || g_RunnerFlags.wallpaperMode || g_hWnd == 0) return;
    PlatRect display = DisplaySize();
    PlatFrame frame = PlatWindow_GetFrame(g_hWnd);
    int32_t cw = 0, ch = 0;
    PlatWindow_GetClientSize(g_hWnd, cw, ch);
    // The whole frame is centred, not just the client area. On a 1920 by 1080 display, a 640 by
    // 480 client with borders of 8 and a top of 31 measures 656 by 519. Its frame goes to (632,
    // 280), and adding the left and top borders puts the client at (640, 311).
    int32_t ww = cw + frame.left + frame.right, wh = ch + frame.top + frame.bottom;
    int32_t fx = (display.right - display.left - ww) / 2, fy = (display.bottom - display.top - wh) / 2;
    PlatWindow_SetClientOrigin(g_hWnd, fx + frame.left, fy + frame.top);
}

void Window_SetMinWidth(int32_t value) {
    g_pRunnerBlock->minClientWidth = value;
}
void Window_SetMaxWidth(int32_t value) {
    g_pRunnerBlock->maxClientWidth = value;
}
void Window_SetMinHeight(int32_t value) {
    g_pRunnerBlock->minClientHeight = value;
}
void Window_SetMaxHeight(int32_t value) {
    g_pRunnerBlock->maxClientHeight = value;
}
int32_t Window_GetBaseWidth() {
    return g_GameWindow.baseWidth;
}
int32_t Window_GetBaseHeight() {
    return g_GameWindow.baseHeight;
}

WindowDisplayServices g_WindowDisplayServices;
// The comma expression runs the registration during static initialisation and yields true. It must
// stay below the table's definition, because objects in one source file are initialised in order.
const bool g_windowDisplayServicesListed =
    (ServiceCensus_Add("WindowDisplayServices", g_WindowDisplayServices), true);

// Goes through the service table's entry, so Window_SetSize runs whatever is installed there
// before it returns.
void Window_ApplySize() { g_WindowDisplayServices.applySize(); }

// Brings the platform window in line with the requests: first the mode, then the client size. The
// mode comes first because leaving fullscreen may itself supply the pending size used below.
void Window_ApplyPendingSize() {
    if (g_hWnd == 0) return;
    SharedRunnerBlock& b = *g_pRunnerBlock;
    if (bool(b.fullscreenInEffect) != bool(b.fullscreenRequested)) {
        PlatWindow_SetFullscreen(g_hWnd, b.fullscreenRequested != 0);
        b.fullscreenInEffect = b.fullscreenRequested;
        // Back in a window: the size it had before, unless another was asked for meanwhile.
        if (!b.fullscreenRequested && g_PendingWindowWidth <= 0 && g_GameWindow.windowedWidth > 0) {
            g_PendingWindowWidth = g_GameWindow.windowedWidth;
            g_PendingWindowHeight = g_GameWindow.windowedHeight;
        }
    }
    // While fullscreen is requested the client size is not touched, and the pending size is kept.
    if (b.fullscreenRequested || g_PendingWindowWidth <= 0 || g_PendingWindowHeight <= 0) return;
    PlatWindow_SetClientSize(g_hWnd, g_PendingWindowWidth, g_PendingWindowHeight);
    int32_t cw = 0, ch = 0;
    // The block gets the size read back from the window, not the one asked for, in case the two
    // differ. If the query fails or gives an empty size, the block keeps its old values.
    if (PlatWindow_GetClientSize(g_hWnd, cw, ch) && cw > 0 && ch > 0) {
        PlatFrame frame = PlatWindow_GetFrame(g_hWnd);
        b.clientWidth = cw;
        b.clientHeight = ch;
        b.windowWidth = cw + frame.left + frame.right;
        b.windowHeight = ch + frame.top + frame.bottom;
    }
}

// ---- Mouse --------------------------------------------------------------------------------

int32_t Display_GetMouseX() {
    int32_t x = 0, y = 0;
    return PlatMouse_GetDesktopPosition(x, y) ? x : 0;
}
int32_t Display_GetMouseY() {
    int32_t x = 0, y = 0;
    return PlatMouse_GetDesktopPosition(x, y) ? y : 0;
}

void Display_SetMousePosition(int32_t x, int32_t y) {
    // The pointer is moved only while the game has focus, so a script cannot pull it away from
    // another program.
    if (!g_pRunnerBlock->hasFocus || g_hWnd == 0) return;
    PlatWindow_WarpMouse(x, y);
}

void Window_SetMousePosition(int32_t x, int32_t y) {
    if (!g_pRunnerBlock->hasFocus || g_hWnd == 0) return;
    int32_t ox = 0, oy = 0;
    PlatWindow_GetClientOrigin(g_hWnd, ox, oy);
    // The warp takes desktop coordinates: with the client origin at (300, 200), window point (10,
    // 20) becomes (310, 220).
    PlatWindow_WarpMouse(ox + x, oy + y);
}

int32_t Window_GetMouseX() {
    return WindowInput_Get().DeviceX(0);
}
int32_t Window_GetMouseY() {
    return WindowInput_Get().DeviceY(0);
}
int32_t Window_GetMouseDeltaX() {
    return WindowInput_Get().MouseDeltaX();
}
int32_t Window_GetMouseDeltaY() {
    return WindowInput_Get().MouseDeltaY();
}

void Window_SetMouseLocked(bool locked) {
    // Asking for the present state returns here, so the settle count is not started again.
    if (locked == g_mouseLocked) return;
    WindowInput_Get().SetSettleCount(10);
    g_mouseLocked = locked;
    // Must follow the assignment above, since Window_SetCursor reads the lock: it hides the cursor
    // when locked and restores the remembered kind when unlocked.
    Window_SetCursor(g_cursorKind);
}

bool Window_GetMouseLocked() {
    return g_mouseLocked;
}

int32_t Window_ViewMouseGetX(int32_t view) {
    const WindowInput& in = WindowInput_Get();
    // Starts as the raw window position because View_WindowToRoom writes nothing for an unusable
    // slot; the caller then gets the window coordinate unchanged.
    int32_t rx = in.DeviceX(0), ry = in.DeviceY(0);
    View_WindowToRoom(view, in.DeviceX(0), in.DeviceY(0), rx, ry);
    return rx;
}

int32_t Window_ViewMouseGetY(int32_t view) {
    const WindowInput& in = WindowInput_Get();
    int32_t rx = in.DeviceX(0), ry = in.DeviceY(0);
    View_WindowToRoom(view, in.DeviceX(0), in.DeviceY(0), rx, ry);
    return ry;
}

int32_t Window_ViewsMouseGetX(int32_t device) {
    if (device < 0 || device >= WindowInput::kDevices) return 0;
    const WindowInput& in = WindowInput_Get();
    // Without a room there is nothing to map through, so the device's raw window position is
    // returned.
    if (!g_ViewMappingInputs.hasRoom) return in.DeviceX(device);
    int32_t rx = 0, ry = 0;
    View_MouseToRoom(in.DeviceX(device), in.DeviceY(device), rx, ry);
    return rx;
}

int32_t Window_ViewsMouseGetY(int32_t device) {
    if (device < 0 || device >= WindowInput::kDevices) return 0;
    const WindowInput& in = WindowInput_Get();
    if (!g_ViewMappingInputs.hasRoom) return in.DeviceY(device);
    int32_t rx = 0, ry = 0;
    View_MouseToRoom(in.DeviceX(device), in.DeviceY(device), rx, ry);
    return ry;
}

// ---- Application surface and monitors -----------------------------------------------------

void Window_GetAppSurfaceRect(int32_t& x1, int32_t& y1, int32_t& x2, int32_t& y2) {
    const ViewMappingInputs& in = g_ViewMappingInputs;
    int32_t dw = in.drawWidth, dh = in.drawHeight;
    // Without a kept aspect the surface fills the whole drawing area. Testing the surface size
    // here also keeps the divisions below from dividing by zero.
    if (!in.keepAspect || !in.appSurfaceInUse || in.appSurfaceWidth <= 0 || in.appSurfaceHeight <= 0) {
        x1 = y1 = 0;
        x2 = dw;
        y2 = dh;
        return;
    }
    float sw = float(in.appSurfaceWidth), sh = float(in.appSurfaceHeight);
    float ww = float(dw), wh = float(dh);
    float a = sw / sh;
    // Compares the drawing height with the height the surface needs at full width. A 400 by 200
    // surface has a ratio of 2: in a 1000 by 800 window it needs 500, so the bars lie above and
    // below and y runs from 150 to 650. In a 1000 by 400 window the bars lie at the sides and x
    // runs from 100 to 900.
    if (wh > ww / a) {
        float e = sh / sw * ww;
        int32_t g = int32_t((wh - e) / 2);
        x1 = 0;
        y1 = g;
        x2 = dw;
        y2 = int32_t(e + float(g));
    } else {
        int32_t g = int32_t((ww - a * wh) / 2);
        x1 = g;
        y1 = 0;
        x2 = int32_t(a * wh + float(g));
        y2 = dh;
    }
}

int32_t Window_GetMonitorRects(int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                               std::vector<WindowMonitorRecord>& records) {
    records.clear();
    int32_t count = PlatDisplay_Count();
    for (int32_t i = 0; i < count; ++i) {
        PlatRect m;
        // A display whose bounds cannot be read gets no record, so a record's index need not equal
        // the display's index.
        if (!PlatDisplay_Bounds(i, m)) continue;
        WindowMonitorRecord r;
        r.v[4] = m.left;
        r.v[5] = m.top;
        r.v[6] = m.right;
        r.v[7] = m.bottom;
        // Values 4-7 hold the display's bounds and 0-3 its overlap with the rectangle. The
        // comparisons are strict, so a rectangle that merely touches an edge leaves 0-3 at their
        // initial values.
        if (x2 > m.left && x1 < m.right && y2 > m.top && y1 < m.bottom) {
            r.v[0] = std::max(x1, m.left);
            r.v[1] = std::max(y1, m.top);
            r.v[2] = std::min(x2, m.right);
            r.v[3] = std::min(y2, m.bottom);
        }
        records.push_back(r);
    }
    return int32_t(records.size());
}

// Moves the window to the nearest display only when it touches none; a window that is partly
// visible stays where it is. Its position is asked of the platform, while its size comes from the
// runner block.
void Window_EnsureOnScreen() {
    const SharedRunnerBlock& b = *g_pRunnerBlock;
    int32_t left = Window_GetX(), top = Window_GetY();
    int32_t width = b.clientWidth, height = b.clientHeight;
    int32_t right = left + width, bottom = top + height;
    std::vector<WindowMonitorRecord> monitors;
    Window_GetMonitorRects(left, top, right, bottom, monitors);
    if (monitors.empty()) return;
    double best = std::numeric_limits<double>::infinity();
    size_t nearest = 0;
    for (size_t i = 0; i < monitors.size(); ++i) {
        const double* m = monitors[i].v;
        // Touching edges count as overlapping.
        bool apart = right < m[4] || left > m[6] || bottom < m[5] || top > m[7];
        if (!apart) return;
        // The gap is 0 on an axis where the window and display overlap, so the distance is a
        // straight one to the side or a diagonal one to a corner.
        double gapX = right < m[4] ? m[4] - right : left > m[6] ? left - m[6] : 0;
        double gapY = bottom < m[5] ? m[5] - bottom : top > m[7] ? top - m[7] : 0;
        double distance = std::sqrt(gapX * gapX + gapY * gapY);
        // Strictly less, so of two equally distant displays the earlier one is kept.
        if (distance < best) {
            best = distance;
            nearest = i;
        }
    }
    const double* m = monitors[nearest].v;
    int32_t x = left, y = top;
    // Each axis moves only if it lies outside, and just far enough to fit against the near edge.
    // With a display spanning 0 to 1920, a window 640 wide at x 2000 goes to 1280, while a y
    // already within range is unchanged.
    if (right < m[4])
        x = int32_t(m[4]);
    else if (left > m[6])
        x = int32_t(m[6]) - width;
    if (bottom < m[5])
        y = int32_t(m[5]);
    else if (top > m[7])
        y = int32_t(m[7]) - height;
    Window_SetPosition(x, y);
    Window_SetSize(width, height);
    g_WindowResized = true;
}

int32_t Display_GetFrequency() {
    return PlatDisplay_RefreshRate(PlatDisplay_Primary());
}

// ---- Colours ------------------------------------------------------------------------------

int32_t Colour_Multiply(int32_t a, int32_t b) {
    int32_t result = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        // Integer division rounds down: 128 times 128 gives 64, while 255 leaves the other channel
        // unchanged. A channel never exceeds 255, so it cannot spill into the next, and the top
        // byte of the result is 0.
        int32_t channel = (((a >> shift) & 0xff) * ((b >> shift) & 0xff)) / 255;
        result |= channel << shift;
    }
    return result;
}

void Colour_Bytes(int32_t red, int32_t green, int32_t blue, uint8_t bytes[3]) {
    // Blue goes first. Colour_FromBytes takes the first byte as the highest, so red 1, green 2,
    // blue 3 comes back as 0x030201, with red in the low byte.
    bytes[0] = uint8_t(blue);
    bytes[1] = uint8_t(green);
    bytes[2] = uint8_t(red);
}

int32_t Colour_FromBytes(const uint8_t bytes[3]) {
    return int32_t(bytes[0]) * 65536 + int32_t(bytes[1]) * 256 + int32_t(bytes[2]);
}

// Resets stored state only; the platform's title and cursor stay as they are until a later call
// sets them.
void WindowServices_Reset() {
    g_caption.clear();
    g_windowColour = int32_t(0xffffffffu);
    g_cursorKind = 0;
    g_cursorIndex = 0;
    g_mouseLocked = false;
    g_PendingWindowWidth = g_PendingWindowHeight = -1;
    g_WindowResized = false;
}
