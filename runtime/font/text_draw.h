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

// One laid-out line of a framed text: its chars (no zero), its place inside
// the frame, its width, how many words it holds, whether it ends its
// paragraph, and the extra advance each of its spaces gets when justified.
struct TextLine {
    std::vector<uint32_t> text;
    float x = 0, y = 0;
    float width = 0;
    int32_t words = 0;
    bool lastOfParagraph = false;
    float gap = 0;
};
struct TextLines {
    std::vector<TextLine> lines;
};

// Lays a text out in a frame for sequence text. The alignment word's low
// byte is horizontal (0 left, 1 centre, 2 right, 3 justify), its second byte
// vertical (0 top, 1 middle, 2 bottom; only with wrapping). Without wrapping
// (or with a negative frame width) each paragraph is one line. The widest
// line's width and the text's total height come back through the pointers.
TextLines GR_Text_LayoutFrame(CFontKX& font, const char* text, float frameWidth, float frameHeight,
                              int32_t alignment, bool wrap, float charSpacing, float lineSpacing,
                              float paragraphSpacing, float* widest, float* height);
// Draws laid-out lines at (x, y) with the current font, draw colour and alpha.
void GR_Text_Draw_Lines(float x, float y, const TextLines& lines, float charSpacing);
