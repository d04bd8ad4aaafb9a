// Entry points that compiled scripts call directly, many times a frame, with
// plain numbers instead of script values: each does what the builtin of the
// same name does, without the registry and without argument checks.
#pragma once

#include <cstdint>

int32_t Fast_ColourGetRed(int32_t colour);
int32_t Fast_ColourGetGreen(int32_t colour);
int32_t Fast_ColourGetBlue(int32_t colour);
// blue << 16 + green * 256 + red, unmasked: parts spill into their neighbours.
int32_t Fast_MakeColourRGB(int32_t red, int32_t green, int32_t blue);
bool Fast_SurfaceSetTarget(int32_t surface);
int32_t Fast_WindowSetCaption(const char* text);
