// What the window and message-queue files of the platform layer share.
#pragma once

#include <cstdint>
#include <set>
#include <string>

#include "platform/window_messages.h"

struct SDL_Window;

struct PlatWindowRecord {
    SDL_Window* sdl = nullptr;
    PlatWindowProc proc = nullptr;
    // An outside resize began (WM_SIZING sent); the next size change ends it.
    bool sizing = false;
    // Minimised as the last window event said (some video drivers keep no flag for it).
    bool minimised = false;
};

// The record of a live window, or null.
PlatWindowRecord* PlatWindow_Find(uint64_t window);
// The oldest live window, 0 for none.
uint64_t PlatWindow_First();
// Frees the cursors made so far; the video layer frees its own when it stops.
void PlatCursor_Release();
void PlatWindow_SetLastError(const char* text);
// The shared libraries loaded now, by name; around a video call that may load
// part of the GL driver, the second pins what the call loaded until the
// process ends.
using PlatLoadedLibraries = std::set<std::string>;
PlatLoadedLibraries PlatGL_LoadedLibraries();
void PlatGL_PinLibrariesLoadedSince(const PlatLoadedLibraries& before);
