// Mouse input as the system delivers it: SDL events pushed for the game
// window, which the run's next frame reads through the platform layer.
#pragma once

#include <cstdint>

#include <SDL.h>

#include "runtime/window/game_window.h"

inline void PushMouse(uint32_t type, int x, int y) {
    SDL_Event e{};
    e.type = type;
    if (type == SDL_MOUSEMOTION) {
        e.motion.windowID = uint32_t(g_hWnd);
        e.motion.x = x;
        e.motion.y = y;
        e.motion.state = SDL_BUTTON_LMASK;
    } else {
        e.button.windowID = uint32_t(g_hWnd);
        e.button.button = SDL_BUTTON_LEFT;
        e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.button.x = x;
        e.button.y = y;
    }
    SDL_PushEvent(&e);
}
