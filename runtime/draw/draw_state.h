// The process-wide drawing state every shape reads: the draw colour word
// (alpha << 24 | blue << 16 | green << 8 | red) and the draw alpha. It lives
// from start-up to the end of the process; nothing resets it between rooms.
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
