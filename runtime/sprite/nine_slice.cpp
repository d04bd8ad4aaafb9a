/*
 * Draws a sprite frame as a three by three grid in which the borders keep their size and the bands
 * between them are stretched, tiled or hidden to fill the drawn size. When all five tile modes are
 * stretch, Draw works the nine quads out on each call and writes them straight to the vertex
 * batch. Otherwise BuildCache stores positions and texture coordinates for one size, frame and
 * sprite, and DrawCached adds place, angle, colour and depth. Both routes split each axis with
 * AxisOf and find the pixels with SourceOf. Sizes are worked out as positive numbers and the signs
 * are put on at the end, so a negative size mirrors the image.
 */
#include "runtime/sprite/nine_slice.h"

#include <algorithm>
#include <cmath>

#include "runtime/gfx/display.h"
#include "runtime/gfx/texture.h"
#include "runtime/gfx/vertex_batch.h"
#include "runtime/sprite/sprite.h"

namespace {

// What a frame draws from: the page texture, where the frame's stored
// rectangle sits inside the untrimmed frame, and how a frame coordinate maps
// to a texture coordinate.
struct FrameSource {
    GRTexture* texture = nullptr;
    float storedX = 0, storedY = 0, storedW = 0, storedH = 0;
    // kx and ky are frame pixels per page pixel. A part 100 wide stored in 50 page pixels has kx =
    // 2, so 10 frame pixels into it is 5 page pixels.
    float pageX = 0, pageY = 0, kx = 1, ky = 1;

    float U(float X) const { return (pageX + (X - storedX) / kx) * texture->texelWidth; }
    float V(float Y) const { return (pageY + (Y - storedY) / ky) * texture->texelHeight; }
};

// On false the result may be partly filled and must not be used. The texture is made ready here,
// so both draw routes call this before they ask for vertices.
bool SourceOf(const CSprite& sprite, int32_t frame, FrameSource& out) {
    const TPE* e = sprite.GetTPE(frame);
    if (!e) return false;
    out.texture = GR_Texture_Get(e->texture, false, false, false, true);
    if (!out.texture || !out.texture->native || !GR_Texture_Ensure_Loaded(e->texture, false, false, false, true))
        return false;
    out.storedX = e->xOffset, out.storedY = e->yOffset;
    // At least 1, so kx and ky, which U and V divide by, cannot be zero.
    out.storedW = std::max<int16_t>(e->cropWidth, 1), out.storedH = std::max<int16_t>(e->cropHeight, 1);
    out.pageX = e->x, out.pageY = e->y;
    out.kx = e->w > 0 ? out.storedW / e->w : 1;
    out.ky = e->h > 0 ? out.storedH / e->h : 1;
    return true;
}

// Column (or row) sizes of one axis: source edges in frame pixels and drawn
// edges before the sign of the drawn size.
struct Axis {
    float source[4];
    float drawn[4];
    float centreScale;
};

// Borders are cropped, not squeezed, when the drawn size is too small. With a frame of 32 and
// borders of 8, a drawn size of 48 gives scale (48 - 16) / 16 = 2 and drawn edges 0, 8, 40, 48. A
// drawn size of 12 leaves 4 for the last band, with source edges 0, 8, 24, 28, so its outer pixels
// are lost. A drawn size of 5 shows 5 pixels of the first band and nothing else.
Axis AxisOf(float frameSize, float drawnSize, float low, float high) {
    Axis a{};
    float first = low, last = high, scale;
    const float centre = frameSize - low - high;
    if (low > drawnSize) {
        first = drawnSize, last = 0, scale = 0;
    } else if (drawnSize < low + high) {
        last = drawnSize - low, scale = 0;
    } else {
        // When the borders fill the frame there is no centre to stretch, and the test avoids a
        // division by zero.
        scale = centre > 0 ? (drawnSize - low - high) / centre : 0;
    }
    a.centreScale = scale;
    a.source[0] = 0, a.source[1] = first, a.source[2] = first + centre, a.source[3] = first + centre + last;
    a.drawn[0] = 0, a.drawn[1] = first, a.drawn[2] = first + centre * scale, a.drawn[3] = a.drawn[2] + last;
    return a;
}

// Alpha goes in the top byte, replacing whatever the colour had there. The product is cut down,
// not rounded: 0.5 gives 127.
uint32_t ColourWord(int32_t colour, float alpha) {
    int32_t a = int32_t(alpha * 255.0f);
    a = std::clamp(a, 0, 255);
    return uint32_t(a) << 24 | (uint32_t(colour) & 0xFFFFFFu);
}

// Appends one quad as two triangles whose winding stays the same when the
// drawn size mirrors the image on one axis.
template <class Put>
void Quad(Put put, float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1, bool sameSign) {
    // Mirroring on one axis reverses the winding, so the corners are listed backwards to cancel
    // it. Mirroring on both is a half turn and needs no change.
    if (sameSign) {
        put(x0, y0, u0, v0), put(x1, y0, u1, v0), put(x0, y1, u0, v1);
        put(x0, y1, u0, v1), put(x1, y0, u1, v0), put(x1, y1, u1, v1);
    } else {
        put(x0, y1, u0, v1), put(x1, y0, u1, v0), put(x0, y0, u0, v0);
        put(x1, y1, u1, v1), put(x1, y0, u1, v0), put(x0, y1, u0, v1);
    }
}

// translate(-offset) x rotate(angle) x translate(x, y); positive angles turn
// counter-clockwise on the screen.
struct Placement {
    // The offset is the pivot in drawn pixels, already scaled and signed by the caller.
    float x, y, ox, oy, c = 1, s = 0;
    bool rotated = false;
    void Apply(float& px, float& py) const {
        // Both differences are taken before px is overwritten, since the new py needs the old x as
        // well.
        const float dx = px - ox, dy = py - oy;
        if (!rotated) {
            px = dx + x, py = dy + y;
            return;
        }
        px = dx * c + dy * s + x;
        py = -dx * s + dy * c + y;
    }
};

Placement PlacementOf(float x, float y, float ox, float oy, float angle) {
    Placement p{x, y, ox, oy};
    if (angle != 0) {
        // Degrees to radians.
        const float a = angle * 0.017453292f;
        p.c = std::cos(a), p.s = std::sin(a), p.rotated = true;
    }
    return p;
}

// The remainder of a negative number is negative in C++: -1 with 4 frames gives -1, then 3. The
// count must not be zero.
int32_t WrapFrame(int32_t frame, int32_t count) {
    int32_t f = frame % count;
    return f < 0 ? f + count : f;
}

}  // namespace

// Copies the settings and leaves the cached vertices behind, so the copy builds its own.
CNineSliceData::CNineSliceData(const CNineSliceData& other)
    : m_left(other.m_left), m_top(other.m_top), m_right(other.m_right), m_bottom(other.m_bottom),
      m_enabled(other.m_enabled) {
    std::copy(other.m_tileModes, other.m_tileModes + 5, m_tileModes);
}

void CNineSliceData::FreeCache() {
    m_positions.clear();
    m_positions.shrink_to_fit();
    m_uvs.clear();
    m_uvs.shrink_to_fit();
    // Without this, a draw with the same size, frame and sprite would find its keys unchanged and
    // draw from the emptied lists.
    m_changed = true;
}

void CNineSliceData::Draw(float x, float y, float width, float height, float angle, int32_t colour, float alpha,
                          int32_t frame, const CSprite* sprite, bool ignoreOrigin) {
    // The frame count is tested before WrapFrame divides by it.
    if (!sprite || sprite->m_kind != 0 || sprite->m_numFrames < 1) return;
    frame = WrapFrame(frame, sprite->m_numFrames);
    bool allStretch = std::all_of(m_tileModes, m_tileModes + 5, [](int32_t m) { return m == NINESLICE_STRETCH; });
    if (!allStretch) {
        // One result is kept, so drawing two sizes in turn rebuilds each time. Width and height
        // are compared with their signs because mirroring is part of the stored positions. Place,
        // angle, colour and ignoreOrigin are applied later and cause no rebuild.
        if (m_changed || m_cacheWidth != width || m_cacheHeight != height || m_cacheFrame != frame ||
            m_cacheSprite != sprite->m_index)
            BuildCache(width, height, frame, sprite);
        DrawCached(x, y, angle, colour, alpha, sprite, ignoreOrigin);
        return;
    }

    FrameSource src;
    if (!SourceOf(*sprite, frame, src)) return;
    const float W = float(sprite->m_width), H = float(sprite->m_height);
    const float w = std::fabs(width), h = std::fabs(height);
    const float sx = width < 0 ? -1.0f : 1.0f, sy = height < 0 ? -1.0f : 1.0f;
    Axis ax = AxisOf(W, w, float(m_left), float(m_right));
    Axis ay = AxisOf(H, h, float(m_top), float(m_bottom));
    // Clamp the source edges to the stored rectangle, then lay the drawn edges out from them.
    float X[4], Y[4], DX[4], DY[4], U[4], V[4];
    for (int i = 0; i < 4; ++i) {
        X[i] = std::clamp(ax.source[i], src.storedX, src.storedX + src.storedW);
        Y[i] = std::clamp(ay.source[i], src.storedY, src.storedY + src.storedH);
    }
    // The borders keep their source width and just the centre is scaled, starting from the trimmed
    // edge. With pixels stored from 4 to 28, source edges 0, 8, 24, 32 become 4, 8, 24, 28, and a
    // scale of 2 draws them at 4, 8, 40, 44.
    DX[0] = X[0], DX[1] = X[1], DX[2] = X[1] + (X[2] - X[1]) * ax.centreScale, DX[3] = DX[2] + (X[3] - X[2]);
    DY[0] = Y[0], DY[1] = Y[1], DY[2] = Y[1] + (Y[2] - Y[1]) * ay.centreScale, DY[3] = DY[2] + (Y[3] - Y[2]);
    for (int i = 0; i < 4; ++i) {
        U[i] = src.U(X[i]), V[i] = src.V(Y[i]);
        DX[i] *= sx, DY[i] *= sy;
    }
    // The origin grows with the image: 16 in a sprite 32 wide becomes 24 when drawn 48 wide, or
    // -24 when mirrored.
    const float ox = ignoreOrigin ? 0 : w / W * float(sprite->m_xOrigin) * sx;
    const float oy = ignoreOrigin ? 0 : h / H * float(sprite->m_yOrigin) * sy;
    const Placement place = PlacementOf(x, y, ox, oy, angle);
    const uint32_t word = ColourWord(colour, alpha);
    const float z = GR_Draw_Get_Depth();
    // Nine cells of two triangles are 54 vertices. Empty cells are written too, so the reserved
    // space is filled exactly.
    auto* v = static_cast<Vertex24*>(
        Graphics::AllocVerts(PRIM_TRIANGLELIST, src.texture->native, VertexKind::Textured, 54));
    if (!v) return;
    // Quad takes this by value, but the write pointer is captured by reference, so each copy
    // advances the same one.
    auto put = [&](float px, float py, float u, float vv) {
        place.Apply(px, py);
        *v++ = Vertex24{u, vv, word, px, py, z};
    };
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            Quad(put, DX[column], DY[row], DX[column + 1], DY[row + 1], U[column], V[row], U[column + 1], V[row + 1],
                 sx == sy);
}

void CNineSliceData::BuildCache(float width, float height, int32_t frame, const CSprite* sprite) {
    ++m_cacheBuilds;
    m_cacheWidth = width, m_cacheHeight = height;
    m_cacheSprite = sprite->m_index, m_cacheFrame = frame;
    m_positions.clear();
    m_uvs.clear();
    m_changed = false;
    const float W = float(sprite->m_width), H = float(sprite->m_height);
    const float w = std::fabs(width), h = std::fabs(height);
    const float sx = width < 0 ? -1.0f : 1.0f, sy = height < 0 ? -1.0f : 1.0f;
    m_originX = w / W * float(sprite->m_xOrigin) * sx;
    m_originY = h / H * float(sprite->m_yOrigin) * sy;
    FrameSource src;
    if (!SourceOf(*sprite, frame, src)) return;
    const Axis ax = AxisOf(W, w, float(m_left), float(m_right));
    const Axis ay = AxisOf(H, h, float(m_top), float(m_bottom));
    const bool sameSign = sx == sy;
    // The signs go on here, so the comparisons in the loop below can assume edges that increase.
    auto put = [&](float px, float py, float u, float v) {
        m_positions.push_back(px * sx), m_positions.push_back(py * sy);
        m_uvs.push_back(u), m_uvs.push_back(v);
    };
    const float stored[4] = {src.storedX, src.storedY, src.storedX + src.storedW, src.storedY + src.storedH};
    // Corner cells have no mode of their own; AxisOf gives them equal source and drawn sizes.
    const int32_t modes[3][3] = {{0, m_tileModes[NINESLICE_TOP], 0},
                                 {m_tileModes[NINESLICE_LEFT], m_tileModes[NINESLICE_CENTRE], m_tileModes[NINESLICE_RIGHT]},
                                 {0, m_tileModes[NINESLICE_BOTTOM], 0}};
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column) {
            int32_t mode = modes[row][column];
            const float s0 = ax.source[column], s1 = ax.source[column + 1];
            const float t0 = ay.source[row], t1 = ay.source[row + 1];
            const float d0 = ax.drawn[column], d1 = ax.drawn[column + 1];
            const float e0 = ay.drawn[row], e1 = ay.drawn[row + 1];
            // Besides skipping hidden cells, this keeps zero sizes away from the divisions below.
            if (mode == NINESLICE_HIDE || s1 <= s0 || t1 <= t0 || d1 <= d0 || e1 <= e0) continue;
            // The cell lies wholly in the trimmed margin and has no pixels to show.
            if (s1 <= stored[0] || t1 <= stored[1] || s0 >= stored[2] || t0 >= stored[3]) continue;
            // The part of the source cell that holds stored pixels.
            const float a0 = std::max(s0, stored[0]), a1 = std::min(s1, stored[2]);
            const float b0 = std::max(t0, stored[1]), b1 = std::min(t1, stored[3]);
            if (mode == NINESLICE_STRETCH) {
                const float kx = (d1 - d0) / (s1 - s0), ky = (e1 - e0) / (t1 - t0);
                Quad(put, d0 + (a0 - s0) * kx, e0 + (b0 - t0) * ky, d0 + (a1 - s0) * kx, e0 + (b1 - t0) * ky,
                     src.U(a0), src.V(b0), src.U(a1), src.V(b1), sameSign);
                continue;
            }
            // Any other value is handled as one unscaled tile at the cell's start, with the rest
            // of the cell left empty.
            if (mode != NINESLICE_REPEAT && mode != NINESLICE_MIRROR) mode = NINESLICE_BLANK_REPEAT;
            const float cw = s1 - s0, ch = t1 - t0;
            // Rounded up so the last tile reaches the edge: 40 drawn pixels over a tile of 16 is
            // 2.5, so 3 tiles.
            const int32_t columns = mode == NINESLICE_BLANK_REPEAT ? 1 : int32_t(std::ceil((d1 - d0) / cw));
            const int32_t rows = mode == NINESLICE_BLANK_REPEAT ? 1 : int32_t(std::ceil((e1 - e0) / ch));
            for (int32_t r = 0; r < rows; ++r)
                for (int32_t c = 0; c < columns; ++c) {
                    const bool flipX = mode == NINESLICE_MIRROR && (c & 1);
                    const bool flipY = mode == NINESLICE_MIRROR && (r & 1);
                    const float tileX = d0 + float(c) * cw, tileY = e0 + float(r) * ch;
                    // The stored part inside the tile, mirrored inside it on odd tiles.
                    float px0 = tileX + (flipX ? s1 - a1 : a0 - s0), px1 = tileX + (flipX ? s1 - a0 : a1 - s0);
                    float py0 = tileY + (flipY ? t1 - b1 : b0 - t0), py1 = tileY + (flipY ? t1 - b0 : b1 - t0);
                    // On a flipped tile the texture ends change places, to match the mirrored
                    // margins above.
                    float u0 = src.U(flipX ? a1 : a0), u1 = src.U(flipX ? a0 : a1);
                    float v0 = src.V(flipY ? b1 : b0), v1 = src.V(flipY ? b0 : b1);
                    // A tile past the drawn rectangle is cut there, its texture in proportion.
                    if (px0 >= d1 || py0 >= e1) continue;
                    if (px1 > d1) {
                        // This must come before px1 changes, as it uses the uncut width. A tile
                        // from 40 to 56 cut at 48 keeps half its texture span. px0 is below d1
                        // here, so the width is above zero.
                        u1 = u0 + (u1 - u0) * (d1 - px0) / (px1 - px0);
                        px1 = d1;
                    }
                    if (py1 > e1) {
                        v1 = v0 + (v1 - v0) * (e1 - py0) / (py1 - py0);
                        py1 = e1;
                    }
                    Quad(put, px0, py0, px1, py1, u0, v0, u1, v1, sameSign);
                }
        }
}

void CNineSliceData::DrawCached(float x, float y, float angle, int32_t colour, float alpha, const CSprite* sprite,
                                bool ignoreOrigin) {
    FrameSource src;
    if (!sprite || !SourceOf(*sprite, m_cacheFrame, src)) return;
    const uint32_t word = ColourWord(colour, alpha);
    // The stored origin is left out here when asked, which lets one cache serve both kinds of
    // call.
    const Placement place =
        PlacementOf(x, y, ignoreOrigin ? 0 : m_originX, ignoreOrigin ? 0 : m_originY, angle);
    const float z = GR_Draw_Get_Depth();
    const size_t count = m_positions.size() / 2;
    // A multiple of three, so no triangle is split between two reservations.
    constexpr size_t kChunk = 16383;  // 5461 triangles per reservation
    for (size_t first = 0; first < count; first += kChunk) {
        const size_t n = std::min(kChunk, count - first);
        auto* v = static_cast<Vertex24*>(
            Graphics::AllocVerts(PRIM_TRIANGLELIST, src.texture->native, VertexKind::Textured, int32_t(n)));
        // Parts already written in earlier rounds stay in the batch.
        if (!v) return;
        for (size_t i = first; i < first + n; ++i) {
            float px = m_positions[2 * i], py = m_positions[2 * i + 1];
            place.Apply(px, py);
            *v++ = Vertex24{m_uvs[2 * i], m_uvs[2 * i + 1], word, px, py, z};
        }
    }
}
