// The process-wide drawing state every shape, sprite, surface and text
// drawing reads: the draw colour word (alpha << 24 | blue << 16 | green << 8 |
// red) and the draw alpha, the circle precision with its cosine and sine
// tables, and the colour arithmetic of the runtime. It lives from start-up to
// the end of the process; nothing resets it between rooms. Main thread only.
#pragma once

#include <cstdint>

// A colour word from a BGR colour and the current draw alpha; returns the word.
uint32_t GR_Draw_Set_Colour(int32_t colour);
uint32_t GR_Draw_Set_Alpha(float alpha);
uint32_t GR_Draw_Get_Colour();
float GR_Draw_Get_Alpha();
// Clamped to 0..1, times 255, truncated (NaN gives 0).
int32_t Alpha_ToByte(float alpha);
// Back to the start values: black, or white in the layer model, opaque.
void DrawState_Reset(bool newGameModel);

// Circles, ellipses and round rectangles are polygons of this many sides:
// always a multiple of 4 in 4..64. The tables hold precision + 1 entries,
// the last repeating the first.
void GR_Draw_Set_Circle_Precision(int32_t n);
int32_t GR_Draw_Get_Circle_Precision();
void GR_Draw_Init_Circle_Precision();
const float* GR_Draw_Cos_Table();
const float* GR_Draw_Sin_Table();

int32_t GR_Make_Colour_RGB(int32_t red, int32_t green, int32_t blue);
int32_t Colour_Merge(int32_t a, int32_t b, float amount);

struct ColourHSV {
    float hue, saturation, value;  // each 0..255
};
ColourHSV Colour_RGBToHSV(int32_t colour);
ColourHSV Colour_MakeHSV(float hue, float saturation, float value);
int32_t Colour_HSVToRGB(const ColourHSV& hsv);

// The four corner colours of a textured quad in the colour and alpha; with
// corner ids on, each corner's number is marked in the low bits of red and
// blue for shaders. The storage is shared and valid until the next call.
const uint32_t* GR_Colour_Quad_Corners(int32_t colour, float alpha);
void GR_Set_Corner_Ids(bool on);
bool GR_Get_Corner_Ids();
