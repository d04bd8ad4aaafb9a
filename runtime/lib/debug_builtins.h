// The debug overlay's switches and the debug_event commands of the
// miscellaneous module.
#pragma once

#include <cstdint>

// What debug_event's resource counts read of areas built above this
// library. Each table answers its live entries and sets the highest live
// index (-1 when none) and the slot count; the particle engine fills these
// from its install, and until then there is nothing to count.
struct ResourceCountServices {
    int32_t (*particleSystems)(int32_t* maxIndex, int32_t* slotCount) = [](int32_t* maxIndex, int32_t* slotCount) {
        *maxIndex = -1, *slotCount = 0;
        return 0;
    };
    int32_t (*particleTypes)(int32_t* maxIndex, int32_t* slotCount) = [](int32_t* maxIndex, int32_t* slotCount) {
        *maxIndex = -1, *slotCount = 0;
        return 0;
    };
    // Emitters alive over every system.
    int32_t (*particleEmitters)() = [] { return 0; };
};
extern ResourceCountServices g_ResourceCountServices;

// Registers show_debug_overlay, is_debug_overlay_open, show_debug_log and debug_event.
void DebugBuiltins_Register();
// The overlay's scale (0.5 to 4) and alpha (0 to 1) as scripts last set them.
float DebugOverlay_Scale();
float DebugOverlay_Alpha();
