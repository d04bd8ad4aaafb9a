// Text layout and drawing: the text state (current font and alignments),
// line breaking at CR/LF and by width, alignment, and one textured quad per
// glyph in the vertex batch (sprite fonts draw their frames instead).
//
// Separation below 0 means the font's line height; width below 0 means no
// wrapping. Colours are BGR words, alpha 0..1, angles degrees.
#pragma once

#include <cstdint>
#include <vector>

class CFontKX;

void GR_Text_Set_Font(int32_t font);
int32_t GR_Text_Get_Font();
void GR_Text_Set_Halign(int32_t align);
void GR_Text_Set_Valign(int32_t align);
int32_t GR_Text_Get_Halign();
int32_t GR_Text_Get_Valign();
// Compiled code's direct entries for the text state.
void Fast_DrawSetFont(int32_t font);
void Fast_DrawSetHalign(int32_t align);
void Fast_DrawSetValign(int32_t align);

void GR_Text_Draw(float x, float y, const char* text, int32_t separation, int32_t width, uint32_t colour, float alpha);
void GR_Text_Draw_Colour(float x, float y, const char* text, int32_t separation, int32_t width, int32_t c1,
                         int32_t c2, int32_t c3, int32_t c4, float alpha);
void GR_Text_Draw_Transformed(float x, float y, const char* text, int32_t separation, int32_t width, float xscale,
                              float yscale, float angle, uint32_t colour, float alpha);
void GR_Text_Draw_Transformed_Colour(float x, float y, const char* text, int32_t separation, int32_t width,
                                     float xscale, float yscale, float angle, int32_t c1, int32_t c2, int32_t c3,
                                     int32_t c4, float alpha);
int32_t GR_Text_Width(const char* text, int32_t width);
int32_t GR_Text_Height(const char* text, int32_t separation, int32_t width);

// Game end: font -1 and both alignments 0.
void GR_Text_Reset();
// Runner shutdown: the default font goes too.
void GR_Text_Shutdown();

// The font a call uses: the current font when it exists, else the built-in
// default font (made on first need; null only when no system font is found).
CFontKX* GR_Text_SelectFont();

// The lines of a text as the draw calls break it: each line's 32-bit chars
// without the zero.
std::vector<std::vector<uint32_t>> GR_Text_BreakLines(CFontKX& font, const char* text, int32_t width);
