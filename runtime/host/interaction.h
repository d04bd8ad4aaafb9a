// The interaction module's registration and what it asks of subsystems
// built apart from input: the sandbox's whitelists, text drawing for the
// high-score table, the debugger's log and the gesture builtins.
#pragma once

#include <cstdint>

// Every entry starts at the neutral behaviour beside it until its owner fills
// it at install.
struct InteractionServices {
    // A path the user picked in an open or a save dialog becomes readable or
    // writable through the file sandbox (not otherwise).
    void (*allowRead)(const char* path) = [](const char*) {};
    void (*allowWrite)(const char* path) = [](const char*) {};
    // Text drawing with the current font, colour and alignment (no text
    // drawn, no width).
    void (*drawText)(float x, float y, const char* text) = [](float, float, const char*) {};
    float (*stringWidth)(const char* text) = [](const char*) { return 0.0f; };
    // The gesture builtins (none).
    void (*registerGestures)() = [] {};
};
extern InteractionServices g_InteractionServices;

// Registers the module's builtins in their fixed order.
void InteractionFunctions_Register();
// The module's install (after input's, whose slot it takes): paths the user
// picks become readable or writable through the sandbox's whitelists, and the
// builtins are registered.
void Interaction_Install();
// The caption every dialog shows: the window's now, or the copy taken at registration.
const char* Interaction_DialogCaption();
// Ten rows (y2 - y1) / 10 apart: names at x1, scores right-aligned at x2.
void Highscore_Draw(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
