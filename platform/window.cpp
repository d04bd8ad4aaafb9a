// Windows over SDL: creation, the registry of live windows, their geometry
// and the default procedure.
#include "platform/window.h"

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <thread>

#include "platform/virtual_keys.h"
#include "platform/window_internal.h"

namespace {

std::map<uint64_t, PlatWindowRecord> g_windows;
bool g_videoUp = false;
std::string g_lastError;
// Where the pointer was last put, for drivers without a desktop pointer.
int32_t g_pointerX = 0, g_pointerY = 0;

// The video drivers that show nothing (headless runs) have no desktop pointer
// of their own to move or read.
bool DriverHasDesktopPointer() {
    const char* driver = SDL_GetCurrentVideoDriver();
    return driver && std::strcmp(driver, "offscreen") != 0 && std::strcmp(driver, "dummy") != 0;
}

// What the procedure wants as limits, in whole-window sizes, turned into the
// client sizes that SDL limits.
void ApplySizeLimits(uint64_t window, PlatWindowRecord& record) {
    PlatFrame frame = PlatWindow_GetFrame(window);
    int32_t frameW = frame.left + frame.right, frameH = frame.top + frame.bottom;
    PlatMinMaxInfo info;
    info.minTrackWidth = frameW + 1;
    info.minTrackHeight = frameH + 1;
    info.maxTrackWidth = 16384 + frameW;
    info.maxTrackHeight = 16384 + frameH;
    PlatMinMaxInfo asked = info;
    PlatMsg_Send(window, WM_GETMINMAXINFO, 0, int64_t(reinterpret_cast<intptr_t>(&asked)));
    int32_t minW = asked.minTrackWidth - frameW, minH = asked.minTrackHeight - frameH;
    int32_t maxW = asked.maxTrackWidth - frameW, maxH = asked.maxTrackHeight - frameH;
    SDL_SetWindowMinimumSize(record.sdl, minW < 1 ? 1 : minW, minH < 1 ? 1 : minH);
    SDL_SetWindowMaximumSize(record.sdl, maxW < 1 ? 1 : maxW, maxH < 1 ? 1 : maxH);
}

// The software rasteriser (where the machine has no GPU driver) starts a
// thread per core and makes every one of them take part in each batch of
// draws it runs; the editor's frames are a few rows and a cursor, so on a
// machine of many cores most of its processor time went on waking and
// parking those threads, not on pixels. With four, a key reaches the
// screen as soon as with fifteen, for less processor time. A count the user
// set stands; it is read when the first OpenGL window loads the driver, so
// it is set before video starts.
void CapRasteriserThreads() {
    if (std::getenv("LP_NUM_THREADS")) return;
    const unsigned cores = std::thread::hardware_concurrency();
    const unsigned threads = cores == 0 ? 4 : std::min(cores, 4u);
    setenv("LP_NUM_THREADS", std::to_string(threads).c_str(), 0);
}

}  // namespace

void PlatWindow_SetLastError(const char* text) {
    g_lastError = text ? text : "";
}
const char* PlatVideo_LastError() {
    return g_lastError.c_str();
}

PlatWindowRecord* PlatWindow_Find(uint64_t window) {
    auto it = g_windows.find(window);
    return it == g_windows.end() ? nullptr : &it->second;
}

uint64_t PlatWindow_First() {
    return g_windows.empty() ? 0 : g_windows.begin()->first;
}

bool PlatVideo_Init() {
    if (g_videoUp) return true;
    CapRasteriserThreads();
    // The close of the last window is the host's to handle (WM_CLOSE), never a quit of its own.
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        PlatWindow_SetLastError(SDL_GetError());
        return false;
    }
    g_videoUp = true;
    // The queue reads events one message at a time and stops early; a poll
    // sentinel left behind would end a later read before events pushed after it.
    SDL_EventState(SDL_POLLSENTINEL, SDL_IGNORE);
    PlatMsg_Clear();
    PlatKey_ClearState();
    return true;
}

void PlatVideo_Quit() {
    if (!g_videoUp) return;
    while (!g_windows.empty()) PlatWindow_Destroy(g_windows.begin()->first);
    PlatMsg_Clear();
    PlatCursor_Release();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    g_videoUp = false;
}

uint64_t PlatWindow_Create(const PlatWindowDesc& desc) {
    if (!PlatVideo_Init()) return 0;
    uint32_t flags = SDL_WINDOW_ALLOW_HIGHDPI;
    if (desc.opengl) {
        flags |= SDL_WINDOW_OPENGL;
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        // Colour only: every depth and stencil test runs in a texture (the
        // screen's, a surface's), never in the window. A depth-stencil
        // buffer nothing reads would still cost its memory, and the software
        // renderer handles every pass onto a window that has one with more
        // work (the picture's copy of each frame among them).
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
        SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
    }
    if (desc.resizable) flags |= SDL_WINDOW_RESIZABLE;
    if (desc.borderless) flags |= SDL_WINDOW_BORDERLESS;
    if (desc.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    flags |= desc.hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN;
    // An OpenGL window loads the GL driver's client library.
    const PlatLoadedLibraries before = PlatGL_LoadedLibraries();
    SDL_Window* sdl =
        SDL_CreateWindow(desc.title ? desc.title : "", desc.x, desc.y, desc.width < 1 ? 1 : desc.width,
                         desc.height < 1 ? 1 : desc.height, flags);
    if (desc.opengl) PlatGL_PinLibrariesLoadedSince(before);
    if (!sdl) {
        PlatWindow_SetLastError(SDL_GetError());
        return 0;
    }
    uint64_t handle = SDL_GetWindowID(sdl);
    g_windows[handle] = PlatWindowRecord{sdl, nullptr, false, false};
    return handle;
}

void PlatWindow_Destroy(uint64_t window) {
    PlatWindowRecord* record = PlatWindow_Find(window);
    if (!record) return;
    PlatMsg_Send(window, WM_DESTROY, 0, 0);
    record = PlatWindow_Find(window);  // the procedure may have destroyed it itself
    if (!record) return;
    SDL_Window* sdl = record->sdl;
    g_windows.erase(window);
    SDL_DestroyWindow(sdl);
}

bool PlatWindow_Exists(uint64_t window) {
    return PlatWindow_Find(window) != nullptr;
}

void PlatWindow_SetProc(uint64_t window, PlatWindowProc proc) {
    if (PlatWindowRecord* record = PlatWindow_Find(window)) record->proc = proc;
}

int64_t PlatWindow_DefProc(uint64_t window, uint32_t message, uint64_t wParam, int64_t lParam) {
    switch (message) {
        case WM_SYSKEYDOWN:
            if (wParam == uint64_t(VK_F4) && (lParam & KEY_ALT_HELD))
                PlatMsg_Send(window, WM_SYSCOMMAND, SC_CLOSE, 0);
            return 0;
        case WM_SYSCHAR:
            PlatMsg_Send(window, WM_SYSCOMMAND, SC_KEYMENU, int64_t(wParam));
            return 0;
        case WM_SYSCOMMAND:
            if ((wParam & 0xFFF0) == SC_CLOSE) PlatMsg_Send(window, WM_CLOSE, 0, 0);
            return 0;
        case WM_CLOSE:
            PlatWindow_Destroy(window);
            return 0;
        default:
            return 0;
    }
}

// A program may set its caption every frame (the editor does): the title the
// window already has is not sent again, since each send is a round of calls
// to the X server that changes nothing on the screen.
void PlatWindow_SetTitle(uint64_t window, const char* utf8) {
    PlatWindowRecord* record = PlatWindow_Find(window);
    if (!record) return;
    const char* title = utf8 ? utf8 : "";
    const char* shown = SDL_GetWindowTitle(record->sdl);
    if (shown && std::strcmp(shown, title) == 0) return;
    SDL_SetWindowTitle(record->sdl, title);
}

bool PlatWindow_SetIcon(uint64_t window, const uint8_t* rgba, int32_t width, int32_t height) {
    PlatWindowRecord* record = PlatWindow_Find(window);
    if (!record || !rgba || width <= 0 || height <= 0) return false;
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(rgba), width, height, 32,
                                                              width * 4, SDL_PIXELFORMAT_RGBA32);
    if (!surface) return false;
    SDL_SetWindowIcon(record->sdl, surface);  // SDL keeps its own copy
    SDL_FreeSurface(surface);
    return true;
}

bool PlatWindow_GetClientSize(uint64_t window, int32_t& width, int32_t& height) {
    PlatWindowRecord* record = PlatWindow_Find(window);
    if (!record) return false;
    int w = 0, h = 0;
    SDL_GetWindowSize(record->sdl, &w, &h);
    if (record->minimised || (SDL_GetWindowFlags(record->sdl) & SDL_WINDOW_MINIMIZED)) w = h = 0;
    width = w;
    height = h;
    return true;
}

bool PlatWindow_GetClientOrigin(uint64_t window, int32_t& x, int32_t& y) {
    PlatWindowRecord* record = PlatWindow_Find(window);
    if (!record) return false;
    int px = 0, py = 0;
    SDL_GetWindowPosition(record->sdl, &px, &py);
    x = px;
    y = py;
    return true;
}

PlatFrame PlatWindow_GetFrame(uint64_t window) {
    PlatFrame frame;
    PlatWindowRecord* record = PlatWindow_Find(window);
    if (!record) return frame;
    int top = 0, left = 0, bottom = 0, right = 0;
    if (SDL_GetWindowBordersSize(record->sdl, &top, &left, &bottom, &right) == 0)
        frame = PlatFrame{left, top, right, bottom};
    return frame;
}

void PlatWindow_SetClientOrigin(uint64_t window, int32_t x, int32_t y) {
    if (PlatWindowRecord* record = PlatWindow_Find(window)) SDL_SetWindowPosition(record->sdl, x, y);
}

void PlatWindow_UpdateSizeLimits(uint64_t window) {
    if (PlatWindowRecord* record = PlatWindow_Find(window)) ApplySizeLimits(window, *record);
}

void PlatWindow_SetClientSize(uint64_t window, int32_t width, int32_t height) {
    PlatWindowRecord* record = PlatWindow_Find(window);
    if (!record) return;
    ApplySizeLimits(window, *record);
    SDL_SetWindowSize(record->sdl, width < 1 ? 1 : width, height < 1 ? 1 : height);
}

void PlatWindow_SetBordered(uint64_t window, bool bordered) {
    if (PlatWindowRecord* record = PlatWindow_Find(window))
        SDL_SetWindowBordered(record->sdl, bordered ? SDL_TRUE : SDL_FALSE);
}

void PlatWindow_SetResizable(uint64_t window, bool resizable) {
    if (PlatWindowRecord* record = PlatWindow_Find(window))
        SDL_SetWindowResizable(record->sdl, resizable ? SDL_TRUE : SDL_FALSE);
}

void PlatWindow_SetFullscreen(uint64_t window, bool fullscreen) {
    if (PlatWindowRecord* record = PlatWindow_Find(window))
        SDL_SetWindowFullscreen(record->sdl, fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
}

void PlatWindow_Show(uint64_t window) {
    if (PlatWindowRecord* record = PlatWindow_Find(window)) SDL_ShowWindow(record->sdl);
}

void PlatWindow_Hide(uint64_t window) {
    if (PlatWindowRecord* record = PlatWindow_Find(window)) SDL_HideWindow(record->sdl);
}

void PlatWindow_SetTopmost(uint64_t window, bool topmost) {
    if (PlatWindowRecord* record = PlatWindow_Find(window)) SDL_SetWindowAlwaysOnTop(record->sdl, topmost ? SDL_TRUE : SDL_FALSE);
}

bool PlatWindow_IsTopmost(uint64_t window) {
    PlatWindowRecord* record = PlatWindow_Find(window);
    return record && (SDL_GetWindowFlags(record->sdl) & SDL_WINDOW_ALWAYS_ON_TOP) != 0;
}

void PlatWindow_Minimise(uint64_t window) {
    if (PlatWindowRecord* record = PlatWindow_Find(window)) SDL_MinimizeWindow(record->sdl);
}

void PlatWindow_Restore(uint64_t window) {
    if (PlatWindowRecord* record = PlatWindow_Find(window)) {
        record->minimised = false;
        SDL_RestoreWindow(record->sdl);
    }
}

void PlatWindow_Raise(uint64_t window) {
    if (PlatWindowRecord* record = PlatWindow_Find(window)) SDL_RaiseWindow(record->sdl);
}

bool PlatWindow_HasFocus(uint64_t window) {
    PlatWindowRecord* record = PlatWindow_Find(window);
    return record && (SDL_GetWindowFlags(record->sdl) & SDL_WINDOW_INPUT_FOCUS) != 0;
}

void PlatWindow_CaptureMouse(bool capture) {
    if (g_videoUp) SDL_CaptureMouse(capture ? SDL_TRUE : SDL_FALSE);
}

void PlatWindow_WarpMouse(int32_t x, int32_t y) {
    if (!g_videoUp) return;
    g_pointerX = x;
    g_pointerY = y;
    if (DriverHasDesktopPointer() && SDL_WarpMouseGlobal(x, y) == 0) return;
    // Without a desktop pointer the point lands in the window that holds it,
    // as motion that window receives.
    for (auto& [handle, record] : g_windows) {
        int wx = 0, wy = 0, w = 0, h = 0;
        SDL_GetWindowPosition(record.sdl, &wx, &wy);
        SDL_GetWindowSize(record.sdl, &w, &h);
        if (x < wx || y < wy || x >= wx + w || y >= wy + h) continue;
        SDL_WarpMouseInWindow(record.sdl, x - wx, y - wy);
        return;
    }
}

bool PlatMouse_GetDesktopPosition(int32_t& x, int32_t& y) {
    if (!g_videoUp) return false;
    int px = 0, py = 0;
    if (DriverHasDesktopPointer()) {
        SDL_GetGlobalMouseState(&px, &py);
    } else if (SDL_Window* focus = SDL_GetMouseFocus()) {
        int wx = 0, wy = 0;
        SDL_GetWindowPosition(focus, &wx, &wy);
        SDL_GetMouseState(&px, &py);
        px += wx;
        py += wy;
    } else {
        px = g_pointerX;
        py = g_pointerY;
    }
    x = px;
    y = py;
    return true;
}

void* PlatWindow_Native(uint64_t window) {
    PlatWindowRecord* record = PlatWindow_Find(window);
    return record ? record->sdl : nullptr;
}
