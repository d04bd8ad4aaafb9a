// Textures and texture page entries drawn as two textured triangles.
// Corners are 1 top-left, 2 top-right, 3 bottom-right, 4 bottom-left of the
// image before rotation; the triangles are (1, 2, 3) and (3, 4, 1), as one
// quad of the batch, unless a member says otherwise. z is always the current
// draw depth.
#include <algorithm>
#include <cmath>
#include <vector>

#include "runtime/gfx/display.h"
#include "runtime/gfx/texture.h"
#include "runtime/gfx/vertex_batch.h"

namespace {

// Turns a texture, or one entry of a texture page, into textured vertices in the graphics batch. A
// draw function first resolves its index or entry to a texture record and returns false if there
// is none. Quad then places the four corners, Rect fills in the matching texture coordinates, and
// WriteQuad or WriteSix copies both into the batch with one colour word per corner. The tiled
// draws work out their own positions and write vertices directly. Positions and coordinates share
// one corner order, so it can't be changed in one helper alone.
struct Point {
    float x, y;
};

// Alpha × 255 truncated, then held to 0..255.
uint32_t AlphaTruncated(double alpha) {
    double a = alpha * 255.0;
    // The range is tested before the conversion, since a double that does not fit uint32_t has no
    // defined result. Alpha 0.5 is 127.5 and gives 127 here, but 128 in AlphaRounded.
    if (a > 255.0) return 255;
    if (a < 0.0) return 0;
    return uint32_t(a);
}

// Alpha × 255 held to 0..255 and rounded.
uint32_t AlphaRounded(double alpha) {
    double a = alpha * 255.0;
    if (a > 255.0) a = 255.0;
    if (a < 0.0) a = 0.0;
    return uint32_t(std::lround(a));
}

// Alpha goes in the top byte, and whatever colour holds in its own top byte is dropped: 0x123456
// with alpha 128 gives 0x80123456. alphaByte must already be 0..255, as higher bits are shifted
// out.
uint32_t Word(int32_t colour, uint32_t alphaByte) { return alphaByte << 24 | (uint32_t(colour) & 0xFFFFFF); }

// The words come from a service rather than from Word, so the four corners may differ.
void Corners(int32_t colour, double alpha, uint32_t out[4]) {
    g_TextureServices.quadCorners(colour, alpha, out);
}

double DrawAlpha() {
    return g_TextureServices.drawAlpha();
}

// (dx, dy) from the pivot, turned counter-clockwise on a y-down screen.
Point Turn(float x, float y, float dx, float dy, float c, float s) { return Point{x + c * dx + s * dy, y - s * dx + c * dy}; }

// left to bottom are offsets from the pivot (x, y), already scaled; the angle is in radians. A
// negative scale makes right less than left, which mirrors the image because texture coordinates
// stay tied to their corners.
void Quad(Point p[4], float x, float y, float left, float top, float right, float bottom, float angle, float threshold) {
    // Upright images use plain sums and so pick up no sine or cosine rounding. Callers pass 0.001
    // or 0.0001: an angle of 0.0005 counts as upright with the first and is turned with the
    // second.
    if (std::fabs(angle) < threshold) {
        p[0] = {x + left, y + top}, p[1] = {x + right, y + top}, p[2] = {x + right, y + bottom}, p[3] = {x + left, y + bottom};
        return;
    }
    float c = std::cos(angle), s = std::sin(angle);
    p[0] = Turn(x, y, left, top, c, s);
    p[1] = Turn(x, y, right, top, c, s);
    p[2] = Turn(x, y, right, bottom, c, s);
    p[3] = Turn(x, y, left, bottom, c, s);
}

void WriteSix(NativeTexture* native, const Point p[4], const float uv[4][2], const uint32_t colours[4],
              const int order[6]) {
    auto* v =
        static_cast<Vertex24*>(Graphics::AllocVerts(PRIM_TRIANGLELIST, native, VertexKind::Textured, 6));
    float z = GR_Draw_Get_Depth();
    for (int i = 0; i < 6; ++i) {
        // One k picks position, coordinate and colour together, so a corner shared by both
        // triangles is written twice with equal values and no gap opens between them.
        int k = order[i];
        v[i] = Vertex24{uv[k][0], uv[k][1], colours[k], p[k].x, p[k].y, z};
    }
}

// The usual order as one quad of the batch: its four corners, which the
// quad list's shared indices make into the same two triangles (1, 2, 3) and
// (3, 4, 1).
void WriteQuad(NativeTexture* native, const Point p[4], const float uv[4][2], const uint32_t colours[4]) {
    auto* v = static_cast<Vertex24*>(Graphics::AllocVerts(PRIM_QUADLIST, native, VertexKind::Textured, 4));
    float z = GR_Draw_Get_Depth();
    for (int k = 0; k < 4; ++k) v[k] = Vertex24{uv[k][0], uv[k][1], colours[k], p[k].x, p[k].y, z};
}

void Rect(float uv[4][2], float u0, float v0, float u1, float v1) {
    uv[0][0] = u0, uv[0][1] = v0;
    uv[1][0] = u1, uv[1][1] = v0;
    uv[2][0] = u1, uv[2][1] = v1;
    uv[3][0] = u0, uv[3][1] = v1;
}

GRTexture* DrawableTPE(const TPE* tpe) { return tpe ? GR_Texture_Get(tpe->texture, false, false, false, true) : nullptr; }

// A page entry's whole region on the quad p, its corners in colour and alpha.
void WriteEntry(const GRTexture* t, const TPE* tpe, const Point p[4], int32_t colour, double alpha) {
    float uv[4][2];
    // The entry's region is in page texels. With x 64, w 32 and a texel width of 1/256, u runs
    // from 0.25 to 0.375. The size on screen comes from p alone, so a region stored smaller than
    // its crop size is stretched.
    Rect(uv, tpe->x * t->texelWidth, tpe->y * t->texelHeight, (tpe->x + tpe->w) * t->texelWidth,
         (tpe->y + tpe->h) * t->texelHeight);
    uint32_t colours[4];
    Corners(colour, alpha, colours);
    WriteQuad(t->native, p, uv, colours);
}

}  // namespace

void GR_Texture_PlainCorners(int32_t colour, double alpha, uint32_t corners[4]) {
    uint32_t word = Word(colour == -1 ? 0xFFFFFF : colour, AlphaTruncated(alpha));
    corners[0] = corners[1] = corners[2] = corners[3] = word;
}

bool GR_Texture_Draw(int32_t index, float xorig, float yorig, float x, float y, float xscale, float yscale,
                     float angle, int32_t colour, double alpha) {
    if (!GR_Texture_Ensure_Loaded(index, false, false, false, true)) return false;
    uint32_t word = Word(colour, AlphaTruncated(alpha));
    GRTexture* t = GR_Texture_Get(index, false, false, false, true);
    if (!t) return false;
    // A texture without a size is taken as 8 by 8 with a texel of 1/8, so its coordinates run 0..1
    // instead of collapsing to a point. The values stay in the record for later draws.
    if (t->width == 0 || t->height == 0) {
        t->width = t->height = t->nativeWidth = t->nativeHeight = 8;
        t->texelWidth = t->texelHeight = 0.125f;
    }
    // The origin is in image pixels and scales with the image. A 32 wide texture with origin 16,
    // scale 2 and x 100 gets left -32 and right 32, so it spans 68 to 132 and turns about 100.
    float left = -xorig * xscale, top = -yorig * yscale;
    float right = float(t->width) * xscale + left, bottom = float(t->height) * yscale + top;
    Point p[4];
    Quad(p, x, y, left, top, right, bottom, angle, 0.001f);
    float uv[4][2];
    Rect(uv, 0, 0, float(t->width) * t->texelWidth, float(t->height) * t->texelHeight);
    const uint32_t colours[4] = {word, word, word, word};
    WriteQuad(t->native, p, uv, colours);
    return true;
}

bool GR_Texture_Draw_TPE(TPE* tpe, float xorig, float yorig, float x, float y, float xscale, float yscale,
                         float angle, int32_t colour, double alpha) {
    GRTexture* t = DrawableTPE(tpe);
    if (!t) return false;
    // A zero crop size becomes 1 in the caller's entry itself, so later draws see it too; that is
    // why tpe is not const.
    if (tpe->cropWidth == 0) tpe->cropWidth = 1;
    if (tpe->cropHeight == 0) tpe->cropHeight = 1;
    // xOffset is where the stored crop begins in the full image, which lets the origin count from
    // the full image's corner. With xOffset 4, origin 10 and scale 2, left is -12.
    float left = (tpe->xOffset - xorig) * xscale, top = (tpe->yOffset - yorig) * yscale;
    float right = left + tpe->cropWidth * xscale, bottom = top + tpe->cropHeight * yscale;
    Point p[4];
    Quad(p, x, y, left, top, right, bottom, angle, 0.001f);
    WriteEntry(t, tpe, p, colour, alpha);
    return true;
}

namespace {

// Shared by Draw_Part and Draw_General, which differ in colours and threshold. The part's own
// top-left corner is the pivot, and the part is not clipped to the texture: one that reaches past
// the edge gets coordinates past it.
bool DrawPartOf(int32_t index, float left, float top, float width, float height, float x, float y, float xscale,
                float yscale, float angle, const uint32_t colours[4], float threshold) {
    if (!GR_Texture_Ensure_Loaded(index, false, false, false, true)) return false;
    GRTexture* t = GR_Texture_Get(index, false, false, false, true);
    if (!t) return false;
    Point p[4];
    Quad(p, x, y, 0, 0, width * xscale, height * yscale, angle, threshold);
    float uv[4][2];
    Rect(uv, left * t->texelWidth, top * t->texelHeight, (left + width) * t->texelWidth,
         (top + height) * t->texelHeight);
    WriteQuad(t->native, p, uv, colours);
    return true;
}

// Moves a part's left and top out of the cropped-away border; the pivot
// follows so the stored pixels land where they lie in the full image.
void ClipToStored(const TPE* tpe, float& left, float& top, float& width, float& height, float& x, float& y,
                  float xscale, float yscale, float angle) {
    float c = std::cos(angle), s = std::sin(angle);
    if (left < tpe->xOffset) {
        // The first d columns lie in the border that was not stored. With xOffset 10, left 4 and
        // width 20, d is 6: width becomes 14, left 0, and at angle 0 x moves by 6 * xscale.
        float d = tpe->xOffset - left;
        width -= d;
        left = 0;
        x += d * c * xscale;
        y -= d * s * yscale;
    } else {
        // From here left counts from the stored region, not from the full image, so callers
        // compare it with the crop size.
        left -= tpe->xOffset;
    }
    if (top < tpe->yOffset) {
        float d = tpe->yOffset - top;
        height -= d;
        top = 0;
        x += d * s * xscale;
        y += d * c * yscale;
    } else {
        top -= tpe->yOffset;
    }
}

}  // namespace

bool GR_Texture_Draw_Part(int32_t index, float left, float top, float width, float height, float x, float y,
                          float xscale, float yscale, float angle, int32_t colour, double alpha) {
    uint32_t word = Word(colour, AlphaTruncated(alpha));
    const uint32_t colours[4] = {word, word, word, word};
    return DrawPartOf(index, left, top, width, height, x, y, xscale, yscale, angle, colours, 0.001f);
}

bool GR_Texture_Draw_Part_TPE(const TPE* tpe, float left, float top, float width, float height, float x, float y,
                              float xscale, float yscale, float angle, int32_t colour, double alpha) {
    GRTexture* t = DrawableTPE(tpe);
    if (!t) return false;
    ClipToStored(tpe, left, top, width, height, x, y, xscale, yscale, angle);
    // Cuts the far edge, which needs left as ClipToStored rebased it. With cropWidth 50, left 40
    // and width 20, 10 columns remain; the pivot stays, since the near edge has not moved.
    if (width > tpe->cropWidth - left) width = tpe->cropWidth - left;
    if (height > tpe->cropHeight - top) height = tpe->cropHeight - top;
    // A part wholly inside the cropped-away border, or past the stored pixels, ends up with no
    // width or height here.
    if (width <= 0 || height <= 0) return false;
    Point p[4];
    Quad(p, x, y, 0, 0, width * xscale, height * yscale, angle, 0.001f);
    // Page texels per crop pixel, for entries stored at another size. A crop of 100 kept as w 50
    // gives 0.5, so left 20 starts 10 texels into the region.
    float sx = tpe->cropWidth ? float(tpe->w) / tpe->cropWidth : 1.0f;
    float sy = tpe->cropHeight ? float(tpe->h) / tpe->cropHeight : 1.0f;
    float u0 = (tpe->x + left * sx) * t->texelWidth, u1 = u0 + width * sx * t->texelWidth;
    float v0 = (tpe->y + top * sy) * t->texelHeight, v1 = v0 + height * sy * t->texelHeight;
    float uv[4][2];
    Rect(uv, u0, v0, u1, v1);
    uint32_t colours[4];
    Corners(colour, alpha, colours);
    // Triangles (1, 2, 4) and (2, 3, 4), cut from top-right to bottom-left. Where corner colours
    // differ, the cut decides how they blend, so WriteQuad would not give the same picture.
    const int order[6] = {0, 1, 3, 1, 2, 3};
    WriteSix(t->native, p, uv, colours, order);
    return true;
}

bool GR_Texture_Draw_General(int32_t index, float left, float top, float width, float height, float x, float y,
                             float xscale, float yscale, float angle, int32_t c1, int32_t c2, int32_t c3,
                             int32_t c4, double alpha) {
    uint32_t a = AlphaTruncated(alpha);
    const uint32_t colours[4] = {Word(c1, a), Word(c2, a), Word(c3, a), Word(c4, a)};
    return DrawPartOf(index, left, top, width, height, x, y, xscale, yscale, angle, colours, 0.0001f);
}

bool GR_Texture_Draw_General_TPE(const TPE* tpe, float left, float top, float width, float height, float x, float y,
                                 float xscale, float yscale, float angle, int32_t c1, int32_t c2, int32_t c3,
                                 int32_t c4, double alpha) {
    GRTexture* t = DrawableTPE(tpe);
    if (!t) return false;
    ClipToStored(tpe, left, top, width, height, x, y, xscale, yscale, angle);
    if (width > tpe->cropWidth) width = tpe->cropWidth;
    if (height > tpe->cropHeight) height = tpe->cropHeight;
    uint32_t a = AlphaRounded(alpha);
    uint32_t colours[4] = {Word(c1, a), Word(c2, a), Word(c3, a), Word(c4, a)};
    // On request, bits 0 and 16 of the colour words number the corners: neither at top-left, bit 0
    // at top-right, bit 16 at bottom-right, both at bottom-left. Opaque white at top-right becomes
    // 0xFFFEFFFF. Two colour channels change by at most one level, and alpha is untouched.
    if (g_TextureServices.cornerIds()) {
        colours[0] &= ~0x10001u;
        colours[1] = (colours[1] | 0x1u) & ~0x10000u;
        colours[2] = (colours[2] & ~0x1u) | 0x10000u;
        colours[3] |= 0x10001u;
    }
    Point p[4];
    Quad(p, x, y, 0, 0, width * xscale, height * yscale, angle, 0.0001f);
    GR_Texture_Write_Quad(t->native, p[0].x, p[0].y, p[1].x, p[1].y, p[2].x, p[2].y, p[3].x, p[3].y,
                          (tpe->x + left) * t->texelWidth, (tpe->y + top) * t->texelHeight,
                          (tpe->x + left + width) * t->texelWidth, (tpe->y + top + height) * t->texelHeight,
                          colours[0], colours[1], colours[2], colours[3]);
    return true;
}

bool GR_Texture_Draw_Pos_TPE(const TPE* tpe, float x1, float y1, float x2, float y2, float x3, float y3, float x4,
                             float y4, int32_t colour, double alpha) {
    GRTexture* t = DrawableTPE(tpe);
    if (!t) return false;
    // The entry's offset and crop size play no part: its whole stored region is stretched over the
    // caller's corners, which must come in the usual order or the image is mirrored or folded.
    const Point p[4] = {{x1, y1}, {x2, y2}, {x3, y3}, {x4, y4}};
    WriteEntry(t, tpe, p, colour, alpha);
    return true;
}

bool GR_Texture_Draw_Simple(int32_t index, float x, float y) {
    if (!GR_Texture_Ensure_Loaded(index, false, false, false, true)) return false;
    GRTexture* t = GR_Texture_Get(index, false, false, false, true);
    if (!t) return false;
    const Point p[4] = {{x, y}, {x + t->width, y}, {x + t->width, y + t->height}, {x, y + t->height}};
    float uv[4][2];
    Rect(uv, 0, 0, t->width * t->texelWidth, t->height * t->texelHeight);
    uint32_t colours[4];
    Corners(-1, DrawAlpha(), colours);
    WriteQuad(t->native, p, uv, colours);
    return true;
}

bool GR_Texture_Draw_Simple_TPE(TPE* tpe, float x, float y) {
    GRTexture* t = DrawableTPE(tpe);
    if (!t) return false;
    if (tpe->cropWidth == 0) tpe->cropWidth = 1;
    if (tpe->cropHeight == 0) tpe->cropHeight = 1;
    // The offset makes (x, y) the corner of the full image: with xOffset 5 and x 100 the stored
    // pixels start at 105.
    float left = x + tpe->xOffset, top = y + tpe->yOffset;
    const Point p[4] = {{left, top}, {left + tpe->cropWidth, top}, {left + tpe->cropWidth, top + tpe->cropHeight},
                        {left, top + tpe->cropHeight}};
    WriteEntry(t, tpe, p, -1, DrawAlpha());
    return true;
}

bool GR_Texture_Draw_Tiled(int32_t index, float xorig, float yorig, float x, float y, float xscale, float yscale,
                           bool horizontal, bool vertical, float left, float top, float width, float height,
                           int32_t colour, double alpha) {
    if (!GR_Texture_Ensure_Loaded(index, false, false, false, true)) return false;
    GRTexture* t = GR_Texture_Get(index, false, false, false, true);
    if (!t) return false;
    // The step between tiles is cut to whole pixels while the tile keeps its exact size. A 10 wide
    // texture at scale 1.25 is drawn 12.5 wide every 12 pixels, so neighbours overlap a little
    // instead of leaving a seam.
    int32_t sx = int32_t(t->width * xscale), sy = int32_t(t->height * yscale);
    // A zero step would break the remainder below and a negative one would never end the loop, so
    // negative scales and tiles under one pixel draw nothing.
    if (sx <= 0 || sy <= 0) return false;
    uint32_t word = Word(colour, AlphaRounded(alpha));
    auto starts = [](float at, int32_t step, bool tiled, float low, float span, std::vector<int64_t>& out) {
        int64_t first = std::lround(at);
        if (!tiled) {
            out.push_back(first);
            return;
        }
        // Brings the start to 0 or less than one step before it. Position 70 with step 32, low 0
        // and span 100 leaves 6, then -26, and the starts are -26, 6, 38 and 70.
        first %= step;
        if (first > 0) first -= step;
        while (first + step < low) first += step;
        for (int64_t s = first; s < low + span; s += step) out.push_back(s);
    };
    std::vector<int64_t> columns, rows;
    starts(x, sx, horizontal, left, width, columns);
    starts(y, sy, vertical, top, height, rows);
    float u1 = t->width * t->texelWidth, v1 = t->height * t->texelHeight;
    float w = t->width * xscale, h = t->height * yscale;
    float z = GR_Draw_Get_Depth();
    for (int64_t row : rows)
        for (int64_t column : columns) {
            float x0 = float(column) - xorig * xscale, y0 = float(row) - yorig * yscale;
            auto* v = static_cast<Vertex24*>(
                Graphics::AllocVerts(PRIM_TRIANGLEFAN, t->native, VertexKind::Textured, 4));
            v[0] = Vertex24{0, 0, word, x0, y0, z};
            v[1] = Vertex24{u1, 0, word, x0 + w, y0, z};
            v[2] = Vertex24{u1, v1, word, x0 + w, y0 + h, z};
            v[3] = Vertex24{0, v1, word, x0, y0 + h, z};
        }
    return true;
}

bool GR_Texture_Draw_Tiled_TPE(TPE* tpe, float xorig, float yorig, float x, float y, float xscale, float yscale,
                               bool horizontal, bool vertical, float, float, float, float, int32_t colour,
                               double alpha) {
    if (std::fabs(xscale) < 0.0001f || std::fabs(yscale) < 0.0001f) return false;
    GRTexture* t = DrawableTPE(tpe);
    if (!t) return false;
    if ((!horizontal && !vertical) || !g_GraphicsServices.plainView())
        return GR_Texture_Draw_TPE(tpe, xorig, yorig, x, y, xscale, yscale, 0, colour, alpha);
    CullRect view = GR_Get_View_Cull();
    float ax = std::fabs(xscale), ay = std::fabs(yscale);
    // The step is the full image's size, so the empty border round the stored pixels repeats with
    // them. The absolute scale keeps it positive, as span requires.
    float stepX = tpe->boundingWidth * ax, stepY = tpe->boundingHeight * ay;
    // Columns (or rows) that cover the view, one more on each side; one at
    // the position when that axis is not tiled.
    auto span = [](bool tiled, float at, float low, float high, float step, float& first, int64_t& count) {
        first = at;
        count = 1;
        if (!tiled) return true;
        if (!(step > 0.0f)) return false;
        // For a view of 0 to 320 and step 64, 383 / 64 floors to 5, and 2 more make 7. The first
        // tile can start almost two steps before the view, so fewer might not reach 320.
        double n = std::floor((double(high) - low + step - 1) / step) + 2;
        // Written as !(n >= 1) to refuse NaN as well, and tested before the conversion, which is
        // undefined for a double too large for int64_t.
        if (!(n >= 1) || n > double(GR_TILED_MAX_TILES)) return false;
        count = int64_t(n);
        // fmod keeps the sign of its first operand, so a further step back is needed to start
        // before the view's edge. With low 0 and step 64, position 100 gives -28 and position -100
        // gives -100.
        first = std::fmod(at - low, step) + low - step;
        return true;
    };
    float firstX, firstY;
    int64_t columns, rows;
    // Both axes and their product are checked before vertices are allocated, so a refused grid
    // draws nothing rather than a part of itself.
    if (!span(horizontal, x, view.left, view.right, stepX, firstX, columns) ||
        !span(vertical, y, view.top, view.bottom, stepY, firstY, rows) || columns * rows > GR_TILED_MAX_TILES)
        return false;
    float u0 = tpe->x * t->texelWidth, v0 = tpe->y * t->texelHeight;
    float u1 = (tpe->x + tpe->w) * t->texelWidth, v1 = (tpe->y + tpe->h) * t->texelHeight;
    float left = tpe->xOffset * ax, top = tpe->yOffset * ay;
    float w = tpe->cropWidth * xscale, h = tpe->cropHeight * yscale;
    uint32_t corners[4];
    Corners(colour, alpha, corners);  // bottom-left, top-left, top-right, bottom-right
    float z = GR_Draw_Get_Depth();
    int64_t remaining = columns * rows * 6, tile = 0;
    while (remaining > 0) {
        int64_t chunk = std::min<int64_t>(remaining, 16384);
        // 16384 is not a multiple of 6, so a full chunk drops to 16380 and no tile is split
        // between allocations. 3000 tiles need 18000 vertices, written as 16380 and 1620.
        if (chunk > 6) chunk -= chunk % 6;
        auto* v = static_cast<Vertex24*>(
            Graphics::AllocVerts(PRIM_TRIANGLELIST, t->native, VertexKind::Textured, int32_t(chunk)));
        // tile runs on across chunks and counts row by row: with 7 columns, tile 9 is column 2 of
        // row 1.
        for (int64_t i = 0; i < chunk; i += 6, ++tile) {
            float x0 = firstX + float(tile % columns) * stepX + left, y0 = firstY + float(tile / columns) * stepY + top;
            const Vertex24 bl{u0, v1, corners[0], x0, y0 + h, z}, tl{u0, v0, corners[1], x0, y0, z},
                tr{u1, v0, corners[2], x0 + w, y0, z}, br{u1, v1, corners[3], x0 + w, y0 + h, z};
            Vertex24* six = v + i;
            six[0] = bl, six[1] = tl, six[2] = tr, six[3] = tr, six[4] = br, six[5] = bl;
        }
        remaining -= chunk;
    }
    return true;
}

void GR_Texture_Write_Quad(NativeTexture* native, float x1, float y1, float x2, float y2, float x3, float y3,
                           float x4, float y4, float u0, float v0, float u1, float v1, uint32_t c1, uint32_t c2,
                           uint32_t c3, uint32_t c4) {
    // Takes finished coordinates and colour words. The coordinates form an upright rectangle even
    // if the corners do not: u0, v0 goes with corner 1 and u1, v1 with corner 3.
    const Point p[4] = {{x1, y1}, {x2, y2}, {x3, y3}, {x4, y4}};
    float uv[4][2];
    Rect(uv, u0, v0, u1, v1);
    const uint32_t colours[4] = {c1, c2, c3, c4};
    WriteQuad(native, p, uv, colours);
}
