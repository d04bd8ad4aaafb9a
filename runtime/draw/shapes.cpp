// Shapes into the vertex batch. Every shape draws with the white-pixel
// texture, so untextured and textured shapes of one kind share a draw; the z
// of every vertex is the current depth.
#include "runtime/draw/shapes.h"

#include <algorithm>
#include <cmath>

#include "runtime/core/error_report.h"
#include "runtime/draw/draw_state.h"
#include "runtime/draw/rim_trim.h"
#include "runtime/gfx/display.h"
#include "runtime/gfx/matrix.h"
#include "runtime/gfx/native_texture.h"
#include "runtime/gfx/shader.h"
#include "runtime/gfx/state_manager.h"
#include "runtime/gfx/texture.h"
#include "runtime/gfx/vertex_batch.h"

float g_PrimitiveOffsetX = 1.0f, g_PrimitiveOffsetY = 1.0f;

namespace {

// One-pixel-wide primitives (points, lines, outlines) are placed on pixel
// centres, where no rasteriser's tie-break on a pixel edge can move them by a
// pixel. With the primitive offset, a point or line end at x lies on the far
// edge of pixel x: half a pixel back is that pixel's centre. An outline runs
// half a pixel inside the border of the same shape filled, so it lights the
// filled shape's edge pixels and none outside.
constexpr float kHalfPixel = 0.5f;

uint32_t WithDrawAlpha(int32_t colour) {
    return Colour_CombineAlpha(uint32_t(colour), GR_Draw_Get_Colour() >> 24);
}

Vertex16* Untextured(int32_t kind, int32_t count) {
    return static_cast<Vertex16*>(Graphics::AllocVerts(kind, GR_Primitive_Texture(), VertexKind::Untextured, count));
}

Vertex24* Textured(int32_t kind, int32_t count) {
    return static_cast<Vertex24*>(Graphics::AllocVerts(kind, GR_Primitive_Texture(), VertexKind::Textured, count));
}

void LineWidth(float x1, float y1, float x2, float y2, float width, uint32_t c1, uint32_t c2) {
    float len = std::sqrt((x2 - x1) * (x2 - x1) + (y2 - y1) * (y2 - y1));
    if (len == 0.0f) return;
    float X1 = x1 + g_PrimitiveOffsetX, Y1 = y1 + g_PrimitiveOffsetY;
    float X2 = x2 + g_PrimitiveOffsetX, Y2 = y2 + g_PrimitiveOffsetY;
    float h = width * 0.5f;
    float ux = (X2 - X1) * h / len, uy = (Y2 - Y1) * h / len;
    Vertex16* v = Untextured(PRIM_TRIANGLEFAN, 4);
    if (!v) return;
    float z = GR_Draw_Get_Depth();
    v[0] = Vertex16{X1 - uy, Y1 + ux, z, c1};
    v[1] = Vertex16{X2 - uy, Y2 + ux, z, c2};
    v[2] = Vertex16{X2 + uy, Y2 - ux, z, c2};
    v[3] = Vertex16{X1 + uy, Y1 - ux, z, c1};
}

// The box an outline runs along: half a pixel inside the filled box's
// border on each side, never past its middle.
void InsetByHalfPixel(float& left, float& right, float& top, float& bottom) {
    const float midX = (left + right) * 0.5f, midY = (top + bottom) * 0.5f;
    left = std::fmin(left + kHalfPixel, midX);
    right = std::fmax(right - kHalfPixel, midX);
    top = std::fmin(top + kHalfPixel, midY);
    bottom = std::fmax(bottom - kHalfPixel, midY);
}

// The corners of a triangle's outline: each edge moved half a pixel inwards
// and the corners where the moved edges meet. A triangle too thin for that
// (or with no area) keeps its corners, each on the centre of its pixel.
void InsetTriangle(float (&x)[3], float (&y)[3]) {
    const float area = (x[1] - x[0]) * (y[2] - y[0]) - (y[1] - y[0]) * (x[2] - x[0]);
    float nx[3], ny[3];  // the inward unit normal of the edge from corner i to corner i + 1
    bool thin = std::fabs(area) < 1e-6f;
    for (int i = 0; i < 3 && !thin; ++i) {
        const int j = (i + 1) % 3;
        const float dx = x[j] - x[i], dy = y[j] - y[i], len = std::sqrt(dx * dx + dy * dy);
        if (len < 1e-6f)
            thin = true;
        else if (area > 0)
            nx[i] = -dy / len, ny[i] = dx / len;
        else
            nx[i] = dy / len, ny[i] = -dx / len;
    }
    float ix[3], iy[3];
    for (int i = 0; i < 3 && !thin; ++i) {
        const int before = (i + 2) % 3;
        const float sx = nx[before] + nx[i], sy = ny[before] + ny[i];
        const float d = 1.0f + nx[before] * nx[i] + ny[before] * ny[i];
        if (d < 1e-3f)
            thin = true;
        else
            ix[i] = x[i] + kHalfPixel * sx / d, iy[i] = y[i] + kHalfPixel * sy / d;
    }
    // An inset that turned the triangle over is no outline of it.
    if (!thin && ((ix[1] - ix[0]) * (iy[2] - iy[0]) - (iy[1] - iy[0]) * (ix[2] - ix[0])) * area <= 0)
        thin = true;
    for (int i = 0; i < 3; ++i) {
        x[i] = thin ? x[i] - kHalfPixel : ix[i];
        y[i] = thin ? y[i] - kHalfPixel : iy[i];
    }
}

// Where a vertex lands in the target, in pixels: px = a x + b y + c,
// py = d x + e y + f (rows counted either way: a pixel's centre is at a
// half-integer both ways). Only for an affine transform at a fixed depth.
struct PixelMap {
    float a, b, c, d, e, f;
};

// The pixels a fan covers are then known from its rim alone: every pixel
// whose centre it encloses, once, with one colour. Not so with more than
// one sample a pixel, edges drawn as lines, or a shader of the game's own.
bool PixelMapNow(float z, PixelMap& map) {
    if (Display_GetAntialias() != 0 || !StateManager::FillsSolid() || Graphics_UserShaderCurrent() ||
        Shader_Requested())
        return false;
    const float* m = Graphics::CurrentTransform().worldViewProjection.m;
    const float w = z * m[11] + m[15];
    if (m[3] != 0.0f || m[7] != 0.0f || !(w > 0.0f)) return false;
    int32_t vx, vy, vw, vh;
    GR_D3D_GetViewport(vx, vy, vw, vh);
    if (vw <= 0 || vh <= 0) return false;
    const float sx = 0.5f * float(vw) / w, sy = 0.5f * float(vh) / w;
    map = PixelMap{m[0] * sx, m[4] * sx, (z * m[8] + m[12]) * sx + 0.5f * float(vw) + float(vx),
                   m[1] * sy, m[5] * sy, (z * m[9] + m[13]) * sy + 0.5f * float(vh) + float(vy)};
    return true;
}

// The rim points of a fan of one colour that change no pixel are left out
// of it: the software rasteriser, which pays for every vertex and triangle,
// gets about a third of them for a circle of radius 10 at precision 64, and
// the batch takes fans of several sizes. Small shapes only: a large
// rim's slivers hold pixel centres anyway. The last rim asked about is
// remembered by its shape and where it falls within a pixel, so a row of
// equal circles at whole-pixel steps is trimmed once. Answers the points to
// keep, or null to keep them all; kept counts them.
const bool* TrimRim(float z, int32_t count, float cx, float cy, float rx, float ry, int32_t& kept) {
    constexpr float kLargest = 96.0f, kOutside = 64.0f;
    PixelMap map;
    if (count > kRimTrimMaxPoints || !PixelMapNow(z, map)) return nullptr;
    // The ellipse's extent in pixels, from its centre and the map.
    const float ox = map.a * cx + map.b * cy + map.c, oy = map.d * cx + map.e * cy + map.f;
    const float halfWidth = std::sqrt(map.a * rx * map.a * rx + map.b * ry * map.b * ry);
    const float halfHeight = std::sqrt(map.d * rx * map.d * rx + map.e * ry * map.e * ry);
    int32_t vx, vy, vw, vh;
    GR_D3D_GetViewport(vx, vy, vw, vh);
    if (!(halfWidth * 2.0f <= kLargest && halfHeight * 2.0f <= kLargest) || ox - halfWidth < float(vx) - kOutside ||
        oy - halfHeight < float(vy) - kOutside || ox + halfWidth > float(vx + vw) + kOutside ||
        oy + halfHeight > float(vy + vh) + kOutside)
        return nullptr;
    struct Last {
        float shape[8];
        int32_t count = 0, kept = 0;
        bool keep[kRimTrimMaxPoints];
    };
    static Last last;
    const float shape[8] = {map.a, map.b, map.d, map.e, ox - std::floor(ox), oy - std::floor(oy), rx, ry};
    if (last.count != count || !std::equal(shape, shape + 8, last.shape)) {
        const float* cosT = GR_Draw_Cos_Table();
        const float* sinT = GR_Draw_Sin_Table();
        float px[kRimTrimMaxPoints], py[kRimTrimMaxPoints];
        for (int32_t i = 0; i < count; ++i) {
            const float x = cx + rx * cosT[i], y = cy + ry * sinT[i];
            px[i] = map.a * x + map.b * y + map.c;
            py[i] = map.d * x + map.e * y + map.f;
        }
        last.kept = Rim_Trim(px, py, count, last.keep);
        std::copy(shape, shape + 8, last.shape);
        last.count = count;
    }
    kept = last.kept;
    return last.keep;
}

void RoundRect(float x1, float y1, float x2, float y2, float radiusX, float radiusY, uint32_t centre, uint32_t edge,
               bool outline) {
    float left = std::fmin(x1, x2), right = std::fmax(x1, x2);
    float top = std::fmin(y1, y2), bottom = std::fmax(y1, y2);
    if (right == std::floor(right)) right += 0.01f;
    if (bottom == std::floor(bottom)) bottom += 0.01f;
    left += g_PrimitiveOffsetX;
    right += g_PrimitiveOffsetX;
    top += g_PrimitiveOffsetY;
    bottom += g_PrimitiveOffsetY;
    if (outline) InsetByHalfPixel(left, right, top, bottom);
    float w = std::fabs(right - left), h = std::fabs(bottom - top);
    float rx = std::fmin(w, radiusX), ry = std::fmin(h, radiusY);
    float cx = (left + right) * 0.5f, cy = (top + bottom) * 0.5f;
    float a = w / 2.0f - rx / 2.0f, c = h / 2.0f - ry / 2.0f;
    int32_t p = GR_Draw_Get_Circle_Precision();
    const float* cosT = GR_Draw_Cos_Table();
    const float* sinT = GR_Draw_Sin_Table();
    Vertex24* v = Textured(outline ? PRIM_LINESTRIP : PRIM_TRIANGLEFAN, p + 6);
    if (!v) return;
    float z = GR_Draw_Get_Depth();
    int32_t n = 0;
    v[n++] = Vertex24{0, 0, centre, cx, cy, z};
    // Four quarter arcs, each with both of its end points: p + 4 points.
    const float signX[4] = {1, -1, -1, 1}, signY[4] = {1, 1, -1, -1};
    for (int32_t q = 0; q < 4; ++q)
        for (int32_t i = q * p / 4; i <= (q + 1) * p / 4; ++i)
            v[n++] = Vertex24{0, 0, edge, cx + signX[q] * a + rx / 2.0f * cosT[i],
                              cy + signY[q] * c + ry / 2.0f * sinT[i], z};
    v[n] = v[1];
    if (outline) v[0] = v[1];
}

void Triangle(float x1, float y1, float x2, float y2, float x3, float y3, uint32_t c1, uint32_t c2, uint32_t c3,
              bool outline) {
    float ox = g_PrimitiveOffsetX, oy = g_PrimitiveOffsetY;
    float x[3] = {x1 + ox, x2 + ox, x3 + ox}, y[3] = {y1 + oy, y2 + oy, y3 + oy};
    if (outline) InsetTriangle(x, y);
    Vertex24* v = Textured(outline ? PRIM_LINESTRIP : PRIM_TRIANGLELIST, outline ? 4 : 3);
    if (!v) return;
    float z = GR_Draw_Get_Depth();
    v[0] = Vertex24{0, 0, c1, x[0], y[0], z};
    v[1] = Vertex24{0, 0, c2, x[1], y[1], z};
    v[2] = Vertex24{0, 0, c3, x[2], y[2], z};
    if (outline) v[3] = v[0];
}

// A line whose two ends lie beyond the same edge of the viewport is clipped
// away whole: no pixel of any target can show it, and the batch is spared
// it (the run room's border line lies just beyond its surface's right edge).
bool LineOutside(float x1, float y1, float x2, float y2, float z) {
    PixelMap map;
    if (!PixelMapNow(z, map)) return false;
    int32_t vx, vy, vw, vh;
    GR_D3D_GetViewport(vx, vy, vw, vh);
    const float px1 = map.a * x1 + map.b * y1 + map.c, py1 = map.d * x1 + map.e * y1 + map.f;
    const float px2 = map.a * x2 + map.b * y2 + map.c, py2 = map.d * x2 + map.e * y2 + map.f;
    // A quarter of a pixel beyond the edge: rounding cannot bring such an end back inside.
    constexpr float kBeyond = 0.25f;
    const float left = float(vx) - kBeyond, right = float(vx + vw) + kBeyond;
    const float top = float(vy) - kBeyond, bottom = float(vy + vh) + kBeyond;
    return (px1 < left && px2 < left) || (px1 > right && px2 > right) || (py1 < top && py2 < top) ||
           (py1 > bottom && py2 > bottom);
}

void Line(float x1, float y1, float x2, float y2, uint32_t c1, uint32_t c2) {
    float z = GR_Draw_Get_Depth();
    const float ox = g_PrimitiveOffsetX - kHalfPixel, oy = g_PrimitiveOffsetY - kHalfPixel;
    if (LineOutside(x1 + ox, y1 + oy, x2 + ox, y2 + oy, z)) return;
    // On the white pixel like the outlines, so a frame of lines, boxes and
    // text draws with one program.
    Vertex24* v = Textured(PRIM_LINELIST, 2);
    if (!v) return;
    v[0] = Vertex24{0, 0, c1, x1 + ox, y1 + oy, z};
    v[1] = Vertex24{0, 0, c2, x2 + ox, y2 + oy, z};
}

}  // namespace

void GR_Draw_Point(float x, float y) {
    Vertex16* v = Untextured(PRIM_POINTLIST, 1);
    if (v)
        *v = Vertex16{x + g_PrimitiveOffsetX - kHalfPixel, y + g_PrimitiveOffsetY - kHalfPixel,
                      GR_Draw_Get_Depth(), GR_Draw_Get_Colour()};
}

void GR_Draw_Point_Colour(float x, float y, int32_t colour) {
    Vertex16* v = Untextured(PRIM_POINTLIST, 1);
    if (v)
        *v = Vertex16{x + g_PrimitiveOffsetX - kHalfPixel, y + g_PrimitiveOffsetY - kHalfPixel,
                      GR_Draw_Get_Depth(), WithDrawAlpha(colour)};
}

void GR_Draw_Line(float x1, float y1, float x2, float y2) {
    Line(x1, y1, x2, y2, GR_Draw_Get_Colour(), GR_Draw_Get_Colour());
}

void GR_Draw_Line_Colour(float x1, float y1, float x2, float y2, int32_t colour1, int32_t colour2) {
    Line(x1, y1, x2, y2, WithDrawAlpha(colour1), WithDrawAlpha(colour2));
}

void GR_Draw_Line_Width(float x1, float y1, float x2, float y2, float width) {
    LineWidth(x1, y1, x2, y2, width, GR_Draw_Get_Colour(), GR_Draw_Get_Colour());
}

void GR_Draw_Line_Width_Colour(float x1, float y1, float x2, float y2, float width, int32_t colour1,
                               int32_t colour2) {
    LineWidth(x1, y1, x2, y2, width, WithDrawAlpha(colour1), WithDrawAlpha(colour2));
}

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
    if (outline) InsetByHalfPixel(left, right, top, bottom);
    const uint32_t colours[4] = {WithDrawAlpha(c1), WithDrawAlpha(c2), WithDrawAlpha(c3), WithDrawAlpha(c4)};
    const float xs[4] = {left, right, right, left}, ys[4] = {top, top, bottom, bottom};
    float depth = GR_Draw_Get_Depth();
    Vertex24* v = Textured(outline ? PRIM_LINESTRIP : PRIM_TRIANGLEFAN, 5);
    if (!v) return;
    for (int i = 0; i < 5; ++i) v[i] = Vertex24{0, 0, colours[i % 4], xs[i % 4], ys[i % 4], depth};
    if (!outline) return;
    // The corner pixels of an outline, lit on their own.
    Vertex24* p = Textured(PRIM_POINTLIST, 4);
    if (!p) return;
    for (int i = 0; i < 4; ++i) p[i] = Vertex24{0, 0, colours[i], xs[i], ys[i], depth};
}

void GR_Draw_Rectangle(float x1, float y1, float x2, float y2, bool outline) {
    int32_t colour = int32_t(GR_Draw_Get_Colour() & 0xFFFFFFu);
    GR_Draw_Rectangle_Colours(x1, y1, x2, y2, colour, colour, colour, colour, outline);
}

void GR_Draw_RoundRect(float x1, float y1, float x2, float y2, float rx, float ry, bool outline) {
    RoundRect(x1, y1, x2, y2, rx, ry, GR_Draw_Get_Colour(), GR_Draw_Get_Colour(), outline);
}

void GR_Draw_RoundRect_Colour(float x1, float y1, float x2, float y2, float rx, float ry, int32_t centre,
                              int32_t edge, bool outline) {
    RoundRect(x1, y1, x2, y2, rx, ry, WithDrawAlpha(centre), WithDrawAlpha(edge), outline);
}

void GR_Draw_Triangle(float x1, float y1, float x2, float y2, float x3, float y3, bool outline) {
    uint32_t c = GR_Draw_Get_Colour();
    Triangle(x1, y1, x2, y2, x3, y3, c, c, c, outline);
}

void GR_Draw_Triangle_Colour(float x1, float y1, float x2, float y2, float x3, float y3, int32_t c1, int32_t c2,
                             int32_t c3, bool outline) {
    Triangle(x1, y1, x2, y2, x3, y3, WithDrawAlpha(c1), WithDrawAlpha(c2), WithDrawAlpha(c3), outline);
}

void GR_Draw_Ellipse_Colours(float x1, float y1, float x2, float y2, uint32_t centre, uint32_t edge, bool outline) {
    float rx = std::fabs(x1 - x2) / 2.0f, ry = std::fabs(y1 - y2) / 2.0f;
    float cx = (x1 + x2) / 2.0f + g_PrimitiveOffsetX, cy = (y1 + y2) / 2.0f + g_PrimitiveOffsetY;
    int32_t p = GR_Draw_Get_Circle_Precision();
    const float* cosT = GR_Draw_Cos_Table();
    const float* sinT = GR_Draw_Sin_Table();
    float z = GR_Draw_Get_Depth();
    if (outline) {
        const float ox = std::fmax(rx - kHalfPixel, 0.0f), oy = std::fmax(ry - kHalfPixel, 0.0f);
        Vertex16* v = Untextured(PRIM_LINESTRIP, p + 1);
        if (!v) return;
        for (int32_t i = 0; i <= p; ++i) v[i] = Vertex16{cx + ox * cosT[i], cy + oy * sinT[i], z, edge};
        return;
    }
    // The centre and the p + 1 rim points once each (the last closes the
    // rim with the table's own last entry), less those a fan of one colour
    // does without: the triangles (centre, i, i + 1) come from shared
    // indices, about a third of the vertices of a list.
    int32_t kept = p + 1;
    const bool* keep = centre == edge ? TrimRim(z, p + 1, cx, cy, rx, ry, kept) : nullptr;
    if (!keep) kept = p + 1;
    auto* v = static_cast<Vertex16*>(Graphics::AllocFans(GR_Primitive_Texture(), VertexKind::Untextured, kept + 1));
    if (!v) return;
    v[0] = Vertex16{cx, cy, z, centre};
    for (int32_t i = 0, n = 1; i <= p; ++i)
        if (!keep || keep[i]) v[n++] = Vertex16{cx + rx * cosT[i], cy + ry * sinT[i], z, edge};
}

void GR_Draw_Ellipse(float x1, float y1, float x2, float y2, bool outline) {
    GR_Draw_Ellipse_Colours(x1, y1, x2, y2, GR_Draw_Get_Colour(), GR_Draw_Get_Colour(), outline);
}

void GR_Draw_Ellipse_Colour(float x1, float y1, float x2, float y2, int32_t centre, int32_t edge, bool outline) {
    GR_Draw_Ellipse_Colours(x1, y1, x2, y2, WithDrawAlpha(centre), WithDrawAlpha(edge), outline);
}

void GR_Draw_Circle(float x, float y, float r, bool outline) {
    GR_Draw_Ellipse_Colours(x - r, y - r, x + r, y + r, GR_Draw_Get_Colour(), GR_Draw_Get_Colour(), outline);
}

void GR_Draw_Circle_Colour(float x, float y, float r, int32_t centre, int32_t edge, bool outline) {
    GR_Draw_Ellipse_Colours(x - r, y - r, x + r, y + r, WithDrawAlpha(centre), WithDrawAlpha(edge), outline);
}

void GR_Draw_Arrow(float x1, float y1, float x2, float y2, float size) {
    float dx = x2 - x1, dy = y2 - y1;
    float len = std::sqrt(dx * dx + dy * dy);
    if (len == 0.0f) return;
    float s = std::fmin(len, size);
    float hx = dx * s / len, hy = dy * s / len;
    uint32_t c = GR_Draw_Get_Colour();
    Line(x1, y1, x2, y2, c, c);
    Vertex24* v = Textured(PRIM_TRIANGLELIST, 3);
    if (!v) return;
    float ox = g_PrimitiveOffsetX, oy = g_PrimitiveOffsetY, z = GR_Draw_Get_Depth();
    v[0] = Vertex24{0, 0, c, x2 - hx - hy / 3.0f + ox, y2 - hy + hx / 3.0f + oy, z};
    v[1] = Vertex24{0, 0, c, x2 + ox, y2 + oy, z};
    v[2] = Vertex24{0, 0, c, x2 - hx + hy / 3.0f + ox, y2 - hy - hx / 3.0f + oy, z};
}

void GR_Draw_Healthbar(float x1, float y1, float x2, float y2, float amount, int32_t back, int32_t minColour,
                       int32_t midColour, int32_t maxColour, int32_t direction, bool showBack, bool showBorder) {
    if (showBack) {
        GR_Draw_Rectangle_Colours(x1, y1, x2, y2, back, back, back, back, false);
        if (showBorder) GR_Draw_Rectangle_Colours(x1, y1, x2, y2, 0, 0, 0, 0, true);
    }
    if (!(amount >= 0.0f)) amount = 0.0f;
    if (amount > 100.0f) amount = 100.0f;
    if (amount == 0.0f) return;
    float f = amount / 100.0f;
    switch (direction) {
    case 1: x1 = x2 - (x2 - x1) * f; break;
    case 2: y2 = y1 + (y2 - y1) * f; break;
    case 3: y1 = y2 - (y2 - y1) * f; break;
    default: x2 = x1 + (x2 - x1) * f; break;
    }
    int32_t colour = amount > 50.0f ? Colour_Merge(midColour, maxColour, (amount - 50.0f) / 50.0f)
                                    : Colour_Merge(minColour, midColour, amount / 50.0f);
    GR_Draw_Rectangle_Colours(x1, y1, x2, y2, colour, colour, colour, colour, false);
    if (showBorder) GR_Draw_Rectangle_Colours(x1, y1, x2, y2, 0, 0, 0, 0, true);
}

void GR_Draw_Button(float x1, float y1, float x2, float y2, bool up) {
    const int32_t light = 0xFFFFFF, dark = 0x808080;
    int32_t first = up ? light : dark, second = up ? dark : light;
    GR_Draw_Triangle_Colour(x1, y1, x2, y1, x1, y2, first, first, first, false);
    GR_Draw_Triangle_Colour(x1, y2, x2, y1, x2, y2, second, second, second, false);
    int32_t c = int32_t(GR_Draw_Get_Colour() & 0xFFFFFFu);
    GR_Draw_Rectangle_Colours(x1 + 2.0f, y1 + 2.0f, x2 - 2.0f, y2 - 2.0f, c, c, c, c, false);
}

void GR_Draw_Clear(uint32_t colourWord) {
    Graphics::Flush();
    Graphics::Clear(colourWord, 1.0f, 0, 7);
}

void GR_Draw_Clear_Alpha(int32_t colour, float alpha) {
    GR_Draw_Clear((uint32_t(colour) & 0xFFFFFFu) | uint32_t(Alpha_ToByte(alpha)) << 24);
}
