#include "runtime/draw/draw_state.h"

namespace {

uint32_t g_colourWord = 0xFF000000u;
int32_t g_alpha = 255;

}  // namespace

int32_t Alpha_ToByte(float alpha) {
    if (!(alpha > 0.0f)) return 0;
    if (alpha > 1.0f) alpha = 1.0f;
    return int32_t(alpha * 255.0f);
}

uint32_t GR_Draw_Set_Colour(int32_t colour) {
    g_colourWord = uint32_t(g_alpha) << 24 | (uint32_t(colour) & 0xFFFFFFu);
    return g_colourWord;
}

uint32_t GR_Draw_Set_Alpha(float alpha) {
    g_alpha = Alpha_ToByte(alpha);
    g_colourWord = (g_colourWord & 0xFFFFFFu) | uint32_t(g_alpha) << 24;
    return g_colourWord;
}

uint32_t GR_Draw_Get_Colour() {
    return g_colourWord;
}

float GR_Draw_Get_Alpha() {
    return float(g_alpha) / 255.0f;
}

void DrawState_Reset(bool newGameModel) {
    g_alpha = 255;
    g_colourWord = newGameModel ? 0xFFFFFFFFu : 0xFF000000u;
}
