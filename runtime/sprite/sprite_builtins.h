// The sprite builtins of the resource module, and what they need of the
// instances that show a sprite.
#pragma once

#include <cstdint>

// The sprite section of the resource module.
void SpriteBuiltins_Register();

// Marks the boxes of the current room's instances that show the sprite for
// recomputing, after the sprite's origin, box or masks changed.
void Sprite_RefreshInstanceBBoxes(int32_t index);

struct SpriteServices {
    // The room's instances showing the sprite get their box recomputed
    // (no room: nothing).
    void (*refreshInstanceBoxes)(int32_t sprite) = [](int32_t) {};
    // Surfaces: whether one exists, and a rectangle of it as rgba8 rows in
    // memory-manager memory the caller frees, zero outside the surface (no
    // surfaces: none exists, nothing is read).
    bool (*surfaceExists)(int32_t surface) = [](int32_t) { return false; };
    uint8_t* (*readSurface)(int32_t surface, int32_t x, int32_t y, int32_t width, int32_t height) =
        [](int32_t, int32_t, int32_t, int32_t, int32_t) -> uint8_t* { return nullptr; };
};
extern SpriteServices g_SpriteServices;
