// Shapes as vertices in the graphics back end's batch, in the draw colour
// and alpha. Coordinates are room (or view) units; the batch draws when the
// back end flushes it.
#pragma once

#include <cstdint>

// The primitive offset added to the second corner of rectangles (1, 1).
extern float g_PrimitiveOffsetX, g_PrimitiveOffsetY;

// Corner colours (BGR) for the top-left, top-right, bottom-right and
// bottom-left corners, each with the draw alpha.
void GR_Draw_Rectangle_Colours(float x1, float y1, float x2, float y2, int32_t c1, int32_t c2, int32_t c3,
                               int32_t c4, bool outline);
void GR_Draw_Rectangle(float x1, float y1, float x2, float y2, bool outline);
// The whole target in the colour word: colour, depth 1 and stencil 0.
void GR_Draw_Clear(uint32_t colourWord);
