#include "runtime/draw/shapes.h"

#include <cmath>

#include "runtime/draw/draw_state.h"
#include "runtime/gfx/display.h"
#include "runtime/gfx/vertex_batch.h"

float g_PrimitiveOffsetX = 1.0f, g_PrimitiveOffsetY = 1.0f;

namespace {

uint32_t WithDrawAlpha(int32_t colour) {
    return (GR_Draw_Get_Colour() & 0xFF000000u) | (uint32_t(colour) & 0xFFFFFFu);
}

}  // namespace

void GR_Draw_Rectangle_Colours(float x1, float y1, float x2, float y2, int32_t c1, int32_t c2, int32_t c3,
                               int32_t c4, bool outline) {
    // Only the second corner takes the offset, before the corners are ordered.
    x2 += g_PrimitiveOffsetX;
    y2 += g_PrimitiveOffsetY;
    float left = std::fmin(x1, x2), right = std::fmax(x1, x2);
    float top = std::fmin(y1, y2), bottom = std::fmax(y1, y2);
    // A whole-number far edge would leave its last pixel row unlit.
    if (right == std::floor(right)) right += 0.01f;
    if (bottom == std::floor(bottom)) bottom += 0.01f;
    const uint32_t colours[4] = {WithDrawAlpha(c1), WithDrawAlpha(c2), WithDrawAlpha(c3), WithDrawAlpha(c4)};
    const float xs[4] = {left, right, right, left}, ys[4] = {top, top, bottom, bottom};
    float depth = GR_Draw_Get_Depth();
    auto* v = static_cast<Vertex24*>(Graphics::AllocVerts(outline ? PRIM_LINESTRIP : PRIM_TRIANGLEFAN,
                                                          GR_Primitive_Texture(), VertexKind::Textured, 5));
    if (!v) return;
    for (int i = 0; i < 5; ++i) v[i] = Vertex24{0, 0, colours[i % 4], xs[i % 4], ys[i % 4], depth};
    if (!outline) return;
    // The corner pixels of an outline, lit on their own.
    auto* p = static_cast<Vertex24*>(
        Graphics::AllocVerts(PRIM_POINTLIST, GR_Primitive_Texture(), VertexKind::Textured, 4));
    if (!p) return;
    for (int i = 0; i < 4; ++i) p[i] = Vertex24{0, 0, colours[i], xs[i], ys[i], depth};
}

void GR_Draw_Rectangle(float x1, float y1, float x2, float y2, bool outline) {
    int32_t colour = int32_t(GR_Draw_Get_Colour() & 0xFFFFFFu);
    GR_Draw_Rectangle_Colours(x1, y1, x2, y2, colour, colour, colour, colour, outline);
}

void GR_Draw_Clear(uint32_t colourWord) {
    Graphics::Clear(colourWord, 1.0f, 0, 7);
}
