// Keyboard and window events put into the event queue as the system would
// deliver them to a window, for tests that drive the message pump headless.
#pragma once

#include <SDL.h>

#include <cstdint>

inline void PushedEvents_Key(uint64_t window, SDL_Scancode code, bool down, bool repeat = false) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.windowID = uint32_t(window);
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.repeat = repeat;
    e.key.keysym.scancode = code;
    SDL_PushEvent(&e);
}

inline void PushedEvents_Window(uint64_t window, uint8_t kind) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.windowID = uint32_t(window);
    e.window.event = kind;
    SDL_PushEvent(&e);
}
