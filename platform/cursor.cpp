// The cursor through SDL's system cursors, made once each on first use.
#include "platform/cursor.h"
#include "platform/window_internal.h"

#include <SDL.h>

#include <array>

namespace {

PlatCursorShape g_current = PlatCursorShape::Arrow;
bool g_shown = false;  // g_current is what the desktop shows
std::array<SDL_Cursor*, 14> g_cursors{};

SDL_SystemCursor SystemCursor(PlatCursorShape shape) {
    switch (shape) {
        case PlatCursorShape::Cross:
            return SDL_SYSTEM_CURSOR_CROSSHAIR;
        case PlatCursorShape::IBeam:
            return SDL_SYSTEM_CURSOR_IBEAM;
        case PlatCursorShape::SizeNESW:
            return SDL_SYSTEM_CURSOR_SIZENESW;
        case PlatCursorShape::SizeNS:
            return SDL_SYSTEM_CURSOR_SIZENS;
        case PlatCursorShape::SizeNWSE:
            return SDL_SYSTEM_CURSOR_SIZENWSE;
        case PlatCursorShape::SizeWE:
            return SDL_SYSTEM_CURSOR_SIZEWE;
        case PlatCursorShape::Wait:
            return SDL_SYSTEM_CURSOR_WAIT;
        case PlatCursorShape::Hand:
            return SDL_SYSTEM_CURSOR_HAND;
        case PlatCursorShape::No:
            return SDL_SYSTEM_CURSOR_NO;
        case PlatCursorShape::AppStarting:
            return SDL_SYSTEM_CURSOR_WAITARROW;
        case PlatCursorShape::SizeAll:
            return SDL_SYSTEM_CURSOR_SIZEALL;
        default:
            return SDL_SYSTEM_CURSOR_ARROW;  // the up arrow and help have no shape of their own here
    }
}

}  // namespace

void PlatCursor_Set(PlatCursorShape shape) {
    // The window sets its cursor on every mouse move: only a change reaches the desktop.
    if (g_shown && shape == g_current) return;
    g_current = shape;
    g_shown = false;
    if (!SDL_WasInit(SDL_INIT_VIDEO)) return;
    g_shown = true;
    if (shape == PlatCursorShape::None) {
        SDL_ShowCursor(SDL_DISABLE);
        return;
    }
    size_t index = size_t(shape);
    if (index >= g_cursors.size()) return;
    if (!g_cursors[index]) g_cursors[index] = SDL_CreateSystemCursor(SystemCursor(shape));
    if (g_cursors[index]) SDL_SetCursor(g_cursors[index]);
    SDL_ShowCursor(SDL_ENABLE);
}

PlatCursorShape PlatCursor_Current() {
    return g_current;
}

void PlatCursor_Release() {
    if (SDL_WasInit(SDL_INIT_VIDEO)) {
        for (SDL_Cursor*& cursor : g_cursors)
            if (cursor) SDL_FreeCursor(cursor);
    }
    // Stopping video frees every cursor anyway: none of these may be used again.
    g_cursors.fill(nullptr);
    g_shown = false;
}
