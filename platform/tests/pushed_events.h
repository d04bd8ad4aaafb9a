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

// Typed text, as the system delivers a committed piece of input (UTF-8, at
// most 31 bytes at a time).
inline void PushedEvents_Text(uint64_t window, const char* text) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    e.text.windowID = uint32_t(window);
    SDL_strlcpy(e.text.text, text, sizeof e.text.text);
    SDL_PushEvent(&e);
}

// The mouse moved to (x, y) in the window's client area.
inline void PushedEvents_MouseMove(uint64_t window, int x, int y) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.windowID = uint32_t(window);
    e.motion.x = x;
    e.motion.y = y;
    SDL_PushEvent(&e);
}

// A mouse button (SDL_BUTTON_LEFT ...) pressed or let go at (x, y).
inline void PushedEvents_MouseButton(uint64_t window, uint8_t button, bool down, int x, int y, uint8_t clicks = 1) {
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.windowID = uint32_t(window);
    e.button.button = button;
    e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.button.clicks = clicks;
    e.button.x = x;
    e.button.y = y;
    SDL_PushEvent(&e);
}

// The wheel turned by `steps` notches (up is positive).
inline void PushedEvents_Wheel(uint64_t window, int steps) {
    SDL_Event e{};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.windowID = uint32_t(window);
    e.wheel.y = steps;
    e.wheel.preciseY = float(steps);
    SDL_PushEvent(&e);
}
