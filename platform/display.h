// The displays attached to the desktop. Tests may put a made-up set of
// displays in place of the real ones, so monitor layouts can be checked
// without a second screen.
#pragma once

#include <cstdint>

struct PlatRect {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
};

int32_t PlatDisplay_Count();
// False for an index outside the displays.
bool PlatDisplay_Bounds(int32_t index, PlatRect& bounds);
int32_t PlatDisplay_Primary();
// The current mode's refresh rate in Hz, 0 when unknown.
int32_t PlatDisplay_RefreshRate(int32_t index);
// The display's horizontal and vertical dots per inch (either out may be
// null); false when the desktop does not say (as with no display at all).
bool PlatDisplay_Dpi(int32_t index, float* horizontal, float* vertical);

// Replaces the real displays by these (count < 0: the real ones again).
void PlatDisplay_SetOverride(const PlatRect* bounds, int32_t count, int32_t primary, int32_t refreshRate);
