// The game window and its procedure.
#include "runtime/window/game_window.h"

#include <algorithm>
#include <cmath>

#include "platform/cursor.h"
#include "platform/virtual_keys.h"
#include "platform/window.h"
#include "runtime/core/runner_flags.h"
#include "runtime/data/game_image.h"
#include "runtime/data/game_options.h"
#include "runtime/script/console_log.h"
#include "runtime/window/runner_block.h"
#include "runtime/window/window_commands.h"
#include "runtime/window/window_input.h"
#include "runtime/window/window_services.h"

// Handle of the window the module works on. It stays 0 until Win32_CreateGameWindow gets to its
// end, so the first WM_SIZE, sent during creation, reaches the procedure before the handle is set.
// Win32_DestroyGameWindow clears it again if that very window is destroyed.
uint64_t g_hWnd = 0;
GameWindowState g_GameWindow;
WindowSystemMetrics g_WindowMetrics;
// While true, Win32_MouseHook drops the mouse input it is given.
bool g_WindowCovered = false;

namespace {

uint32_t HeaderFlags() {
    return g_GameHeader.windowFlags;
}

// Sends the message to this process's own handler, or to the thread that
// now owns the window's input.
void Forward(uint32_t message, uint64_t wParam, int64_t lParam) {
    // The direct call handles the message before Forward returns; a post takes effect only when
    // the other thread pumps its queue. Code after a Forward must therefore not count on the input
    // layer having seen the message.
    if (g_DirectInput)
        Win32_HandleThreadMessage(message, wParam, lParam);
    else
        PlatMsg_PostThread(g_pRunnerBlock->inputThreadId, message, wParam, lParam);
}

int32_t ModifierMask() {
    return (PlatKey_IsDown(VK_SHIFT) ? 1 : 0) | (PlatKey_IsDown(VK_MENU) ? 2 : 0) |
           (PlatKey_IsDown(VK_CONTROL) ? 4 : 0);
}

// The left or right companion of the generic Alt and Control keys.
int32_t Companion(uint64_t key, int64_t lParam) {
    // Bit 24 of a key message's lParam marks an extended key, which is how the right Alt and
    // Control differ from the left ones. Right Alt arrives as VK_MENU with the bit set and gives
    // VK_RMENU. Keys without a companion give 0, which callers read as no second key to post.
    bool extended = (lParam & (int64_t(1) << 24)) != 0;
    if (key == uint64_t(VK_MENU)) return extended ? VK_RMENU : VK_LMENU;
    if (key == uint64_t(VK_CONTROL)) return extended ? VK_RCONTROL : VK_LCONTROL;
    return 0;
}

// Numbers the buttons 1 left, 2 right, 3 middle, 4 and 5 for the extra ones. The default branch
// takes every other message for an extra button and reads the high word of wParam, so pass button
// messages only.
int32_t ButtonOf(uint32_t message, uint64_t wParam) {
    switch (message) {
        case WM_LBUTTONDOWN:
        case WM_LBUTTONUP:
        case WM_NCLBUTTONUP:
            return 1;
        case WM_RBUTTONDOWN:
        case WM_RBUTTONUP:
        case WM_NCRBUTTONUP:
            return 2;
        case WM_MBUTTONDOWN:
        case WM_MBUTTONUP:
        case WM_NCMBUTTONUP:
            return 3;
        default:
            return Plat_HighWord(wParam) == int32_t(XBUTTON1) ? 4 : 5;
    }
}

// Button positions are signed in both halves: with the mouse captured a
// button can be let go left of or above the client area.
void ButtonDown(uint32_t message, uint64_t wParam, int64_t lParam) {
    // Counts the buttons held, so that capture spans overlapping presses: left down makes 1 and
    // captures, right down makes 2, left up leaves 1 and keeps the capture, right up makes 0 and
    // lets go. In wallpaper mode the test stops early and the count isn't touched.
    if (!g_RunnerFlags.wallpaperMode && ++g_GameWindow.captureCount == 1) PlatWindow_CaptureMouse(true);
    int32_t button = ButtonOf(message, wParam);
    if (g_DirectInput)
        WindowInput_Get().MouseDown(button, Plat_SignedLowWord(uint64_t(lParam)),
                                    Plat_SignedHighWord(uint64_t(lParam)));
    else
        PlatMsg_PostThread(g_pRunnerBlock->inputThreadId, WM_RUNNER_MOUSEDOWN, uint64_t(button), lParam);
}

void ButtonUp(uint32_t message, uint64_t wParam, int64_t lParam) {
    if (!g_RunnerFlags.wallpaperMode && --g_GameWindow.captureCount <= 0) {
        // A release whose press was not counted here takes the count to -1. Without the reset the
        // next press would bring it to 0 instead of 1 and the mouse would not be captured.
        g_GameWindow.captureCount = 0;
        PlatWindow_CaptureMouse(false);
    }
    int32_t button = ButtonOf(message, wParam);
    if (g_DirectInput)
        WindowInput_Get().MouseUp(button, Plat_SignedLowWord(uint64_t(lParam)),
                                  Plat_SignedHighWord(uint64_t(lParam)));
    else
        PlatMsg_PostThread(g_pRunnerBlock->inputThreadId, WM_RUNNER_MOUSEUP, uint64_t(button), lParam);
}

// The first record in use by that pointer id, or null.
PointerRecord* FindPointer(int32_t id, int32_t& index) {
    // The sign of the state tells a record in use (negative) from a free one. The id alone would
    // not do, because a released record keeps id 0 and would match a pointer whose id is 0. On a
    // miss the index ends at kPointerRecords, so use it only with a non-null result.
    for (index = 0; index < kPointerRecords; ++index)
        if (g_RawInputBlock.pointers[index].id == id && g_RawInputBlock.pointers[index].state < 0)
            return &g_RawInputBlock.pointers[index];
    return nullptr;
}

// Follows each touch or pen contact through a fixed table: a press takes the first free record,
// updates and the release find it again by pointer id. The record's index doubles as the device
// number in the input layer, so it has to stay the same for as long as the contact lasts.
void PointerMessage(uint64_t window, uint32_t message, uint64_t wParam, int64_t lParam) {
    int32_t ox = 0, oy = 0;
    PlatWindow_GetClientOrigin(window, ox, oy);
    // Pointer messages carry screen coordinates; taking off the client origin makes them relative
    // to the window. With the client area at x 300, a contact at 340 becomes 40. The halves are
    // signed because a monitor left of or above the primary one has negative coordinates.
    int32_t x = Plat_SignedLowWord(uint64_t(lParam)) - ox, y = Plat_SignedHighWord(uint64_t(lParam)) - oy;
    int32_t id = Plat_LowWord(wParam);
    int32_t index = 0;
    PointerRecord* record = nullptr;
    if (message == WM_POINTERDOWN) {
        for (index = 0; index < kPointerRecords; ++index)
            if (g_RawInputBlock.pointers[index].state >= 0) {
                record = &g_RawInputBlock.pointers[index];
                break;
            }
        // With the table full the new contact is dropped. Its later updates and release find no
        // record and are ignored too, so the input layer never sees half a contact.
        if (!record) return;
        *record = PointerRecord{x, y, id, int32_t(0x80000003u), 0};
    } else {
        record = FindPointer(id, index);
        if (!record) return;
        if (message == WM_POINTERUPDATE) {
            record->x = x;
            record->y = y;
            record->state = int32_t(0x80000002u);
        } else {
            record->x = x;
            record->y = y;
            record->id = 0;
            record->state = 0;
        }
    }
    // The table may hold more contacts than the input layer has devices; those beyond are tracked
    // but not reported. On a release the record is already free, yet the index is still valid, so
    // the last position and the release still go through.
    if (index < WindowInput::kDevices) {
        WindowInput_Get().SetDevicePosition(index, x, y);
        WindowInput_Get().SetDeviceDown(index, message != WM_POINTERUP);
    }
}

void ApplyMinMax(uint64_t window, int64_t lParam) {
    int32_t cw = 0, ch = 0;
    // Leaves the limits as they came when the client size is unknown or zero wide.
    if (!PlatWindow_GetClientSize(window, cw, ch) || cw <= 0) return;
    PlatFrame frame = PlatWindow_GetFrame(window);
    int32_t fw = frame.left + frame.right, fh = frame.top + frame.bottom;
    auto* info = reinterpret_cast<PlatMinMaxInfo*>(intptr_t(lParam));
    const SharedRunnerBlock& b = *g_pRunnerBlock;
    // The block holds limits for the client area, while the message wants outer sizes, so the
    // frame is added: a minimum client width of 640 with borders of 8 on both sides gives 656. A
    // limit of 0 or less means none, and the incoming value stays.
    if (b.minClientWidth > 0) info->minTrackWidth = b.minClientWidth + fw;
    if (b.minClientHeight > 0) info->minTrackHeight = b.minClientHeight + fh;
    if (b.maxClientWidth > 0) info->maxTrackWidth = b.maxClientWidth + fw;
    if (b.maxClientHeight > 0) info->maxTrackHeight = b.maxClientHeight + fh;
}

void BuildMonitorList() {
    g_GameWindow.monitors.clear();
    g_GameWindow.primaryMonitor = 0;
    int32_t count = PlatDisplay_Count();
    for (int32_t i = 0; i < count; ++i) {
        PlatRect r;
        if (!PlatDisplay_Bounds(i, r)) continue;
        // Records the place in the list, not the display number, since displays without bounds are
        // skipped. If display 0 is skipped and display 1 is the primary one, the result is 0. It
        // also stays 0 when the primary display itself is skipped, so check that the list isn't
        // empty before indexing.
        if (i == PlatDisplay_Primary()) g_GameWindow.primaryMonitor = int32_t(g_GameWindow.monitors.size());
        g_GameWindow.monitors.push_back(r);
    }
}

}  // namespace

// Returns size x size pixels of four bytes each, alpha last, rows top to bottom. A size of 0 or
// less gives an empty vector, and the loops don't run.
std::vector<uint8_t> GameWindow_DrawIcon(int32_t size) {
    // A teal disc with a light ring, soft at its edge.
    std::vector<uint8_t> pixels(size_t(size > 0 ? size : 0) * size_t(size > 0 ? size : 0) * 4, 0);
    float centre = float(size) / 2, radius = float(size) / 2 - 0.5f;
    for (int32_t y = 0; y < size; ++y) {
        for (int32_t x = 0; x < size; ++x) {
            float dx = float(x) + 0.5f - centre, dy = float(y) + 0.5f - centre;
            float d = std::sqrt(dx * dx + dy * dy);
            // Coverage falls from 1 to 0 across one pixel around the radius. For size 32 the
            // radius is 15.5: a pixel centre 15 or less from the middle is opaque, one at 15.5
            // gets 0.5 and so alpha 128, one at 16 or more is transparent.
            float coverage = std::clamp(radius - d + 0.5f, 0.0f, 1.0f);
            bool ring = d > radius * 0.62f && d < radius * 0.82f;
            uint8_t* p = &pixels[(size_t(y) * size_t(size) + size_t(x)) * 4];
            p[0] = ring ? 0xF2 : 0x1B;
            p[1] = ring ? 0xEE : 0x8A;
            p[2] = ring ? 0xE3 : 0x8C;
            p[3] = uint8_t(coverage * 255.0f + 0.5f);
        }
    }
    return pixels;
}

// Settles the size first, then publishes it in the shared block, then makes or takes over the
// window, and only at the end sets g_hWnd, caption, icon and cursor and starts the gamepads. A
// failed creation returns before that last part, with the sizes in the block already written.
void Win32_CreateGameWindow(int32_t w, int32_t h) {
    WindowInput_Get().CreateGamepadSlots(8);
    bool videoUp = PlatVideo_Init();
    uint32_t flags = HeaderFlags();
    bool wallpaper = g_RunnerFlags.wallpaperMode;

    // Stands in for the screen when the video system did not start, so the fitting below still has
    // bounds to work with. No window is created in that case.
    PlatRect primary{0, 0, w, h};
    if (videoUp) PlatDisplay_Bounds(PlatDisplay_Primary(), primary);
    int32_t screenW = primary.right - primary.left, screenH = primary.bottom - primary.top;
    g_GameWindow.originX = g_GameWindow.originY = 0;

    if (wallpaper) {
        // No desktop on this platform offers a layer behind its icons: the
        // wallpaper window stays without a parent, placed on the chosen monitor.
        BuildMonitorList();
        const std::vector<PlatRect>& m = g_GameWindow.monitors;
        PlatRect chosen = primary;
        if (!m.empty()) {
            chosen = m[size_t(g_GameWindow.primaryMonitor)];
            if (g_RunnerFlags.monitorMode == 2) {
                // Mode 2 spans all monitors: the rectangle grows to the smallest one holding them
                // all. Monitors at 0..1920 and -1280..0 across give -1280..1920, a width of 3200
                // with the origin at -1280.
                chosen = m[0];
                for (const PlatRect& r : m) {
                    if (r.left < chosen.left) chosen.left = r.left;
                    if (r.top < chosen.top) chosen.top = r.top;
                    if (r.right > chosen.right) chosen.right = r.right;
                    if (r.bottom > chosen.bottom) chosen.bottom = r.bottom;
                }
            } else if (g_RunnerFlags.monitorMode == 1 && g_RunnerFlags.monitorNumber >= 0 &&
                       g_RunnerFlags.monitorNumber < int32_t(m.size())) {
                // A monitor number outside the list is passed over by the test above, leaving the
                // primary monitor chosen.
                chosen = m[size_t(g_RunnerFlags.monitorNumber)];
            }
        }
        g_GameWindow.originX = chosen.left;
        g_GameWindow.originY = chosen.top;
        // A wallpaper takes the whole chosen area, whatever size was asked for. The header is
        // overwritten as well, because the windowed and base sizes below are read from it.
        w = screenW = chosen.right - chosen.left;
        h = screenH = chosen.bottom - chosen.top;
        g_GameHeader.windowWidth = uint32_t(w);
        g_GameHeader.windowHeight = uint32_t(h);
    } else if (screenW < w) {
        // The height must be scaled before w is replaced, since the ratio needs the old width. On
        // a screen 800 wide, a 1600 x 900 request becomes 800 x 450.
        if (flags & WINDOW_FLAG_KEEP_ASPECT) h = int32_t(float(screenW) / float(w) * float(h));
        w = screenW;
    }
    // Height to keep free for the title bar and the top and bottom borders; windows without a
    // frame need none. Borders of 8 and a caption of 23 take 39, so on a screen 1080 high the
    // client area may be 1041 at most.
    int32_t allowance = (flags & WINDOW_FLAG_BORDERLESS) || wallpaper
                            ? 0
                            : 2 * g_WindowMetrics.frameHeight + g_WindowMetrics.captionHeight;
    if (screenH - allowance < h) {
        // Same order as for the width: w is scaled while h still holds the old height. With 1041
        // rows available, 1920 x 1080 becomes 1850 x 1041, the fraction cut off.
        if (flags & WINDOW_FLAG_KEEP_ASPECT) w = int32_t(float(screenH - allowance) / float(h) * float(w));
        h = screenH - allowance;
    }

    SharedRunnerBlock& block = *g_pRunnerBlock;
    block.clientWidth = block.windowWidth = w;
    block.clientHeight = block.windowHeight = h;
    // Three styles are kept apart: the windowed style, the style in effect, and the one used only
    // for creating the window. A fullscreen start creates a popup but leaves currentStyle as it
    // would be without fullscreen.
    g_GameWindow.windowedStyle = (flags & WINDOW_FLAG_SIZEABLE) ? WINDOW_STYLE_SIZEABLE : WINDOW_STYLE_FIXED;
    g_GameWindow.currentStyle =
        (flags & WINDOW_FLAG_BORDERLESS) || wallpaper ? WINDOW_STYLE_BORDERLESS : g_GameWindow.windowedStyle;
    uint32_t creationStyle = g_GameWindow.currentStyle;
    if ((flags & WINDOW_FLAG_FULLSCREEN) || wallpaper) {
        creationStyle = WINDOW_STYLE_POPUP;
        g_GameWindow.windowedWidth = int32_t(g_GameHeader.windowWidth);
        g_GameWindow.windowedHeight = int32_t(g_GameHeader.windowHeight);
    }
    // Taken from the header rather than from w and h, so the base size stays the requested one
    // even when the window had to shrink to fit the screen.
    g_GameWindow.baseWidth = int32_t(g_GameHeader.windowWidth);
    g_GameWindow.baseHeight = int32_t(g_GameHeader.windowHeight);

    uint64_t window = 0;
    // A process a game change started draws in the window its chain's first
    // process made only where that window can be reached from here; the
    // platform's windows belong to the process that made them, so the child
    // makes its own.
    if (g_OwnsWindow || !PlatWindow_Exists(block.window)) {
        Log_Verbose("AdjustWindowRectEx\n");
        Log_Verbose("RegisterClassEx\n");
        Log_Verbose("CreateWindowEx\n");
        PlatWindowDesc desc;
        desc.title = "";
        // Centres the client area on the chosen screen: 1280 on a screen 1920 wide starts 320 from
        // its left edge. A wallpaper fills its area, so it lands exactly on the origin that
        // Win32_MouseHook subtracts.
        desc.x = g_GameWindow.originX + (screenW - w) / 2;
        desc.y = g_GameWindow.originY + (screenH - h) / 2;
        desc.width = w;
        desc.height = h;
        desc.borderless = (creationStyle & WINDOW_STYLE_POPUP) != 0;
        desc.resizable = creationStyle == WINDOW_STYLE_SIZEABLE;
        window = videoUp ? PlatWindow_Create(desc) : 0;
        if (window == 0) {
            Log_Runner("Failed to create mainwindow\n");
            return;
        }
        PlatWindow_SetProc(window, Win32_WindowProc);
        // Stored before the first WM_SIZE is sent. The outer size can be worked out only now, as
        // the frame is read from the finished window.
        block.window = window;
        PlatFrame frame = PlatWindow_GetFrame(window);
        block.windowWidth = w + frame.left + frame.right;
        block.windowHeight = h + frame.top + frame.bottom;
        // A new window reports its first size at once, as a created window does.
        PlatMsg_Send(window, WM_SIZE, SIZE_RESTORED, Plat_PackPoint(w, h));
    } else {
        window = block.window;
    }

    g_hWnd = window;
    Window_SetCaption(g_DisplayName.c_str());
    std::vector<uint8_t> icon = GameWindow_DrawIcon(32);
    if (!PlatWindow_SetIcon(window, icon.data(), 32, 32)) Log_Runner("Unable to load icon\n");
    // The cursor is visible only when both the game's header and the options ask for it.
    Window_InitCursor((flags & WINDOW_FLAG_SHOW_CURSOR) && g_Options.showCursor ? 0 : -1);
    WindowInput_Get().StartGamepads();
}

// Runs on the thread that owns the window and splits the work: window state goes into the shared
// block here, input goes on to the input layer directly or by a post. Cases that return keep the
// message from the platform's default handling; those that break still get it.
int64_t Win32_WindowProc(uint64_t window, uint32_t message, uint64_t wParam, int64_t lParam) {
    SharedRunnerBlock& block = *g_pRunnerBlock;
    switch (message) {
        case WM_DESTROY:
            PlatMsg_Post(window, WM_QUIT, 0, 0);
            break;
        case WM_SIZE: {
            // Swallows the report of one size message only; the block below is updated all the
            // same. During a drag of the border nothing is reported either, as WM_EXITSIZEMOVE
            // sends a single report at its end.
            if (g_GameWindow.ignoreFirstSize) {
                g_GameWindow.ignoreFirstSize = false;
            } else if (!g_GameWindow.inSizing) {
                Forward(WM_RUNNER_RESIZED, 0, 0);
            }
            // The mapping of mouse to room reads the client size from the block.
            int32_t cw = Plat_LowWord(uint64_t(lParam)), ch = Plat_HighWord(uint64_t(lParam));
            // Minimising reports no usable size. Skipping it keeps the last real one in the block.
            if (cw > 0 && ch > 0 && wParam != SIZE_MINIMIZED) {
                PlatFrame frame = PlatWindow_GetFrame(window);
                block.clientWidth = cw;
                block.clientHeight = ch;
                block.windowWidth = cw + frame.left + frame.right;
                block.windowHeight = ch + frame.top + frame.bottom;
            }
            break;
        }
        case WM_ACTIVATE:
            Forward(message, wParam, lParam);
            // A fullscreen window gets out of the way when it loses activation and comes back when
            // it regains it.
            if (block.fullscreenRequested) {
                if (Plat_LowWord(wParam) != 0)
                    PlatWindow_Restore(window);
                else
                    PlatWindow_Minimise(window);
            }
            break;
        case WM_SETFOCUS:
            block.hasFocus = 1;
            break;
        case WM_KILLFOCUS:
            block.hasFocus = 0;
            break;
        case WM_CLOSE:
            // A close that scripts took over leaves the window and the program as they are.
            if (WindowCommand_TakeClose()) return 0;
            if (g_DirectInput) {
                Log_Runner("###game_end###254\n");
                PlatMsg_Post(0, WM_QUIT, 0, 0);
            } else {
                // The close is only passed on; the window stays up until the thread that owns the
                // input decides. Returning 0 also keeps the default handling from destroying it.
                PlatMsg_PostThread(block.inputThreadId, WM_CLOSE, 0, 0);
            }
            return 0;
        case WM_ACTIVATEAPP:
            Forward(message, wParam, lParam);
            block.hasFocus = wParam != 0 ? 1 : 0;
            break;
        case WM_SETCURSOR:
            // Over borders and caption the default handling has to choose the cursor, or the
            // resize arrows would be lost.
            if (Plat_LowWord(uint64_t(lParam)) != HTCLIENT) break;
            Window_ApplyCurrentCursor();
            return 1;
        case WM_ERASEBKGND:
            // Reports the background as erased, so that nothing is painted over the picture
            // between frames.
            return 1;
        case WM_GETMINMAXINFO:
            ApplyMinMax(window, lParam);
            break;
        case WM_NCACTIVATE:
            if (block.hasFocus == 0 && wParam == 1) {
                block.hasFocus = 1;
                PlatWindow_Raise(window);
            }
            if (block.fullscreenRequested && !block.fullscreenInEffect) {
                Log_Debug("Trying to reset display as we're not in fullscreen\n");
                g_WindowSizeCountdown = 10;
            }
            break;
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN: {
            // Left to the default handling, which turns Alt+F4 into a close request.
            if (message == WM_SYSKEYDOWN && wParam == uint64_t(VK_F4)) break;
            bool repeat = (lParam & KEY_PREVIOUSLY_DOWN) != 0;
            Win32_PostKeyDown(int32_t(wParam), repeat);
            // Alt and Control are reported twice, once as the generic key and once as the left or
            // right one, so scripts can test for either. The release below has to mirror this or
            // the sided key would stay down.
            if (int32_t side = Companion(wParam, lParam)) Win32_PostKeyDown(side, repeat);
            return 0;
        }
        case WM_KEYUP:
        case WM_SYSKEYUP:
            Win32_PostKeyUp(int32_t(wParam));
            if (int32_t side = Companion(wParam, lParam)) Win32_PostKeyUp(side);
            return 0;
        case WM_CHAR:
            Forward(message, wParam, lParam);
            return 0;
        case WM_SYSCOMMAND:
            // The low four bits of the command are used by the system and must be masked off. An
            // lParam of 13 is the Enter key, so this is Alt+Enter; it is swallowed even when the
            // option is off.
            if ((wParam & 0xFFF0) != SC_KEYMENU || lParam != 13) break;
            if (g_Options.altEnterToggles) Window_SetFullscreen(!Window_IsFullscreen());
            return 0;
        case WM_MOUSEMOVE:
            Forward(message, wParam, lParam);
            break;
        case WM_LBUTTONDOWN:
        case WM_RBUTTONDOWN:
        case WM_MBUTTONDOWN:
        case WM_XBUTTONDOWN:
            ButtonDown(message, wParam, lParam);
            break;
        case WM_LBUTTONUP:
        case WM_RBUTTONUP:
        case WM_MBUTTONUP:
        case WM_XBUTTONUP:
        // Releases over the frame count too. Without them a button pressed inside and let go over
        // the caption would stay down and keep the capture count up.
        case WM_NCLBUTTONUP:
        case WM_NCRBUTTONUP:
        case WM_NCMBUTTONUP:
        case WM_NCXBUTTONUP:
            ButtonUp(message, wParam, lParam);
            break;
        case WM_MOUSEWHEEL:
            if (Plat_SignedHighWord(wParam) == 0) return 1;
            Forward(message, wParam, lParam);
            return 0;
        case WM_SIZING:
            g_GameWindow.inSizing = true;
            return 0;
        case WM_EXITSIZEMOVE:
            // Ending a plain move also brings this message. With no WM_SIZING before it the flag
            // is false and no resize is reported.
            if (g_GameWindow.inSizing) {
                g_GameWindow.inSizing = false;
                Forward(WM_RUNNER_SIZING_ENDED, 0, 0);
            }
            return 0;
        case WM_DEVICECHANGE:
            Forward(message, wParam, lParam);
            break;
        case WM_POINTERDOWN:
        case WM_POINTERUPDATE:
        case WM_POINTERUP:
            PointerMessage(window, message, wParam, lParam);
            break;
        case WM_IME_NOTIFY:
            if (wParam == IMN_OPENCANDIDATE) Window_SetFullscreen(false);
            break;
        default:
            break;
    }
    return PlatWindow_DefProc(window, message, wParam, lParam);
}

// Turns messages into calls on the input layer. They come from Forward in the same process, or
// from the queue as messages without a window, which is how another process's window thread hands
// over its input.
void Win32_HandleThreadMessage(uint32_t message, uint64_t wParam, int64_t lParam) {
    if (!g_DirectInput) {
        // Passed on to the thread that took the input over; never back into
        // this thread's own queue, which would hand it here again forever.
        if (g_pRunnerBlock->inputThreadId != PlatThread_QueueThreadId())
            PlatMsg_PostThread(g_pRunnerBlock->inputThreadId, message, wParam, lParam);
        return;
    }
    WindowInput& input = WindowInput_Get();
    switch (message) {
        case WM_ACTIVATE:
            // An lParam of 0 means that no window was named as the one taking over.
            if (Plat_LowWord(wParam) == int32_t(WA_INACTIVE) && lParam == 0) input.RequestPause();
            break;
        case WM_CLOSE:
            Log_Runner("###game_end###254\n");
            PlatMsg_Post(0, WM_QUIT, 0, 0);
            break;
        case WM_ACTIVATEAPP:
            // Runs both on leaving and on coming back. A key let go while another program is in
            // front sends no release here and would otherwise stay down.
            input.ClearKeysAndMouse0();
            break;
        case WM_CHAR:
            input.Character(uint32_t(wParam));
            break;
        case WM_MOUSEMOVE:
            input.SetDevicePosition(0, Plat_SignedLowWord(uint64_t(lParam)),
                                    Plat_SignedHighWord(uint64_t(lParam)));
            break;
        case WM_MOUSEWHEEL: {
            // Shift, Alt and Control use the same bits as ModifierMask, with the mouse buttons
            // above them: Control with the left button held gives 4 + 8 = 12. Alt is asked for
            // separately because a wheel message's flags don't include it.
            int32_t mask = ((wParam & MK_SHIFT) ? 1 : 0) | (PlatKey_IsDown(VK_MENU) ? 2 : 0) |
                           ((wParam & MK_CONTROL) ? 4 : 0) | ((wParam & MK_LBUTTON) ? 8 : 0) |
                           ((wParam & MK_RBUTTON) ? 16 : 0) | ((wParam & MK_MBUTTON) ? 32 : 0);
            int32_t delta = Plat_SignedHighWord(wParam);
            if (delta > 0) input.WheelUp(lParam, mask);
            if (delta < 0) input.WheelDown(lParam, mask);
            break;
        }
        case WM_DEVICECHANGE:
            input.DevicesChanged(!g_RunnerFlags.noDirectInput);
            break;
        case WM_RUNNER_KEYDOWN:
            // Only the repeat flag crosses between threads, in bit 0, so the modifiers are given
            // as 0. A release does carry its mask in lParam.
            input.KeyDown(int32_t(wParam), 0, (lParam & 1) != 0);
            break;
        case WM_RUNNER_KEYUP:
            input.KeyUp(int32_t(wParam), int32_t(lParam));
            break;
        case WM_RUNNER_MOUSEDOWN:
            input.MouseDown(int32_t(wParam), Plat_SignedLowWord(uint64_t(lParam)),
                            Plat_SignedHighWord(uint64_t(lParam)));
            break;
        case WM_RUNNER_MOUSEUP:
            input.MouseUp(int32_t(wParam), Plat_SignedLowWord(uint64_t(lParam)),
                          Plat_SignedHighWord(uint64_t(lParam)));
            break;
        case WM_RUNNER_RESIZED: {
            // Size changes are ignored in fullscreen, while the display is being changed, and
            // while an earlier one is still counting down.
            if (g_pRunnerBlock->fullscreenRequested || (wParam != 0 && wParam != 2) ||
                g_WindowSizeCountdown > 0 || g_DisplayResizing)
                break;
            int32_t cw = 0, ch = 0;
            PlatWindow_GetClientSize(g_hWnd, cw, ch);
            // A size the program has already taken is no news. Any other size clears the
            // remembered one, so a later return to it is reported again.
            if (cw == g_TakenWindowWidth && ch == g_TakenWindowHeight) break;
            g_TakenWindowWidth = g_TakenWindowHeight = -1;
            g_WindowResized = true;
            if (cw != 0 && ch != 0) {
                g_PendingWindowWidth = cw;
                g_PendingWindowHeight = ch;
            } else {
                g_PendingWindowWidth = g_PendingWindowHeight = -1;
            }
            g_WindowSizeCountdown = 10;
            break;
        }
        case WM_RUNNER_SIZING_ENDED: {
            g_WindowResized = true;
            int32_t cw = 0, ch = 0;
            PlatWindow_GetClientSize(g_hWnd, cw, ch);
            // Each side is raised to at least 1 on its own: 0 x 300 becomes 1 x 300.
            // WM_RUNNER_RESIZED instead marks both sides -1 when either is 0.
            g_PendingWindowWidth = cw < 1 ? 1 : cw;
            g_PendingWindowHeight = ch < 1 ? 1 : ch;
            g_WindowSizeCountdown = 10;
            break;
        }
        default:
            break;
    }
}

void Win32_PostKeyDown(int32_t virtualKey, bool repeat) {
    if (g_DirectInput)
        WindowInput_Get().KeyDown(virtualKey, ModifierMask(), repeat);
    else
        // The repeat flag alone: a mask here would read as a repeat on the other side.
        PlatMsg_PostThread(g_pRunnerBlock->inputThreadId, WM_RUNNER_KEYDOWN, uint64_t(virtualKey),
                           repeat ? 1 : 0);
}

void Win32_PostKeyUp(int32_t virtualKey) {
    if (g_DirectInput)
        WindowInput_Get().KeyUp(virtualKey, ModifierMask());
    else
        PlatMsg_PostThread(g_pRunnerBlock->inputThreadId, WM_RUNNER_KEYUP, uint64_t(virtualKey),
                           ModifierMask());
}

// Feeds screen-wide mouse input straight into the procedure, past the queue and so past the frame
// gathering below. Positions become relative to the wallpaper's origin: x 2000 on a monitor
// starting at 1920 gives 80.
void Win32_MouseHook(uint32_t message, int32_t screenX, int32_t screenY) {
    if (g_hWnd == 0 || g_WindowCovered || !PlatWindow_Exists(g_hWnd)) return;
    Win32_WindowProc(g_hWnd, message, 0,
                     Plat_PackPoint(screenX - g_GameWindow.originX, screenY - g_GameWindow.originY));
}

void Win32_DestroyGameWindow(uint64_t window) {
    PlatWindow_Destroy(window);
    if (window == g_hWnd) g_hWnd = 0;
}

void Win32_BringWindowToFront() {
    if (g_hWnd == 0) return;
    PlatWindow_Show(g_hWnd);
    PlatWindow_Raise(g_hWnd);
}

namespace {

// What the frame now gathering has taken of the input its order hangs on.
struct FrameGathering {
    bool byFrames = false;  // the input layer takes input a frame at a time
    bool typed = false;     // a key went down or a character came
    uint8_t pressed = 0;    // bit b - 1: button b went down
    uint8_t released = 0;   // bit b - 1: button b came up

    static bool IsPress(uint32_t message) {
        return message == WM_LBUTTONDOWN || message == WM_RBUTTONDOWN || message == WM_MBUTTONDOWN ||
               message == WM_XBUTTONDOWN;
    }
    static bool IsRelease(uint32_t message) {
        return message == WM_LBUTTONUP || message == WM_RBUTTONUP || message == WM_MBUTTONUP ||
               message == WM_XBUTTONUP || message == WM_NCLBUTTONUP || message == WM_NCRBUTTONUP ||
               message == WM_NCMBUTTONUP || message == WM_NCXBUTTONUP;
    }
    static bool Types(const PlatMessage& m) {
        if (m.message == WM_CHAR || m.message == WM_SYSCHAR) return true;
        // A held key's repeat is no new key: widgets repeat held keys themselves.
        return (m.message == WM_KEYDOWN || m.message == WM_SYSKEYDOWN) && !(m.lParam & KEY_PREVIOUSLY_DOWN);
    }
    // Button 1 gives 1, button 4 gives 8 and button 5 gives 16, so the five buttons fit the byte.
    static uint8_t Bit(const PlatMessage& m) { return uint8_t(1u << (ButtonOf(m.message, m.wParam) - 1)); }

    // Input handed on to a game-change child is no frame's of this process.
    bool Takes(const PlatMessage& m) const {
        // Everything is taken until the first Window_BeginInputFrame, and messages without a
        // window are always taken.
        if (!byFrames || !g_DirectInput || m.window == 0) return true;
        // A press waits for the next frame if something was typed or the same button already went
        // down in this one. Left down, up, down in one frame takes the first two and holds the
        // third, so a fast double click is not merged into one.
        if (IsPress(m.message)) return !typed && !(pressed & Bit(m));
        if (IsRelease(m.message)) return !(released & Bit(m));
        return true;
    }
    void Note(const PlatMessage& m) {
        if (m.window == 0) return;
        if (Types(m)) typed = true;
        if (IsPress(m.message)) pressed |= Bit(m);
        if (IsRelease(m.message)) released |= Bit(m);
    }
};

FrameGathering g_gathering;

}  // namespace

// Call before the pumping of each new frame. Without it the bits of the last frame stay set, and a
// press held back by them would block the queue for good.
void Window_BeginInputFrame() {
    g_gathering = FrameGathering{};
    g_gathering.byFrames = true;
}

// Returns true once WM_QUIT is taken. It stops at the first message the frame can't take and
// leaves it and all behind it queued, so input is delayed but never reordered; false therefore
// doesn't mean that the queue is empty.
bool Window_PumpMessages() {
    PlatMessage m;
    // The message is judged where it stands and noted once taken: another
    // thread's post can come before it between the two.
    while (PlatMsg_Look(m) && g_gathering.Takes(m)) {
        PlatMsg_Peek(m);
        g_gathering.Note(m);
        if (m.message == WM_QUIT) return true;
        if (m.window == 0)
            Win32_HandleThreadMessage(m.message, m.wParam, m.lParam);
        else
            PlatMsg_Dispatch(m);
    }
    return false;
}

// Forgets the window without destroying it; Win32_DestroyGameWindow does that. The fresh gathering
// also switches off taking input by frames until Window_BeginInputFrame runs again.
void GameWindow_Reset() {
    g_hWnd = 0;
    g_GameWindow = GameWindowState{};
    g_gathering = FrameGathering{};
    RawInputBlock_Clear();
}
