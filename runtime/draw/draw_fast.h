// Entry points that compiled scripts call directly, many times a frame, with
// plain numbers instead of script values: each does what the builtin of the
// same name does, without the registry and without argument checks.
#pragma once

#include <cstdint>

class CInstance;

int32_t Fast_ColourGetRed(int32_t colour);
int32_t Fast_ColourGetGreen(int32_t colour);
int32_t Fast_ColourGetBlue(int32_t colour);
// blue << 16 + green * 256 + red, unmasked: parts spill into their neighbours.
int32_t Fast_MakeColourRGB(int32_t red, int32_t green, int32_t blue);
bool Fast_SurfaceSetTarget(int32_t surface);
int32_t Fast_WindowSetCaption(const char* text);

// Sprites drawn by the calling instance. A frame below 0 is the frame the
// instance shows, rounded toward zero; only the low 24 bits of the colour
// blend, so an alpha byte in it has no effect. A sprite that does not exist
// raises the builtins' error instead of drawing nothing.
void Fast_DrawSelf(CInstance* self);
void Fast_DrawSprite(CInstance* self, int32_t sprite, float frame, float x, float y);
void Fast_DrawSpriteExt(CInstance* self, int32_t sprite, float frame, float x, float y, float xscale, float yscale,
                        float angle, int32_t colour, float alpha);
