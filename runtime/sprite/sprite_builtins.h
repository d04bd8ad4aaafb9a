// The sprite builtins of the resource module, and what they need of the
// instances that show a sprite.
#pragma once

#include <cstdint>

// Puts the sprite section of the resource module in its slot (after what
// the slot held) and lists the service table.
void Sprite_InstallBuiltins();

// Marks the boxes of the current room's instances that show the sprite for
// recomputing, after the sprite's origin, box or masks changed.
void Sprite_RefreshInstanceBBoxes(int32_t index);

struct SpriteServices {
    // The room's instances showing the sprite get their box recomputed
    // (no room: nothing).
    void (*refreshInstanceBoxes)(int32_t sprite) = [](int32_t) {};
};
extern SpriteServices g_SpriteServices;
