// Tilemap and tile drawing through the vertex batch.
#include "runtime/draw/tilemap_draw.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "runtime/core/error_report.h"
#include "runtime/core/value.h"
#include "runtime/draw/draw_state.h"
#include "runtime/gfx/background.h"
#include "runtime/gfx/display.h"
#include "runtime/gfx/texture.h"
#include "runtime/gfx/vertex_batch.h"
#include "runtime/script/arg_getters.h"
#include "runtime/script/builtin_registry.h"
#include "runtime/script/console_log.h"
#include "runtime/world/layer.h"
#include "runtime/world/tilemap.h"
#include "runtime/world/tilemap_elements.h"

namespace {

// The batch takes at most this many tiles per reservation (16384 vertices).
constexpr int32_t kTilesPerChunk = 16384 / 6;

// Where the tiles lie on the texture. The fast form writes texture
// coordinates itself; the general form (a trimmed page entry, whose stored
// pixels do not cover the whole image) goes through the background's
// general draw, in image pixels scaled by rx, ry.
struct TileTexture {
    NativeTexture* native = nullptr;
    // Set by ResolveTexture; Tilemap_Draw and Tile_Draw both branch on it to choose between
    // WriteTile and DrawTileGeneral.
    bool general = false;
    // In texture coordinates: the top-left of cell 0 inside its border, the size of one tile
    // without borders, and the step from one cell to the next.
    float uStart = 0, vStart = 0, uSize = 0, vSize = 0, uStride = 0, vStride = 0;
    // Stored pixels per image pixel. An entry 64 wide for an image 128 wide gives rx 0.5; both
    // stay 1 when there is no page entry.
    float rx = 1, ry = 1;
};

// Fills out and returns true only when the tiles can be drawn. The tests on columns and tile size
// protect later divisions: WriteTile and DrawTileGeneral divide by columns, VisibleRange by the
// tile size. Callers rely on the first test to catch a tileset that was not found.
bool ResolveTexture(const TilesetInfo& tileset, TileTexture& out) {
    if (!tileset || tileset.columns <= 0 || tileset.tileWidth <= 0 || tileset.tileHeight <= 0) return false;
    const float tw = float(tileset.tileWidth), th = float(tileset.tileHeight);
    const float bx = float(tileset.borderX), by = float(tileset.borderY);
    if (const TPE* tpe = tileset.background->GetTPE()) {
        GRTexture* t = GR_Texture_Get(tpe->texture, false, false, false, true);
        if (!t || !t->native || tpe->boundingWidth <= 0 || tpe->boundingHeight <= 0) return false;
        out.native = t->native;
        out.rx = float(tpe->w) / float(tpe->boundingWidth);
        out.ry = float(tpe->h) / float(tpe->boundingHeight);
        // Scaling alone does not make an entry general, because rx and ry are folded into the
        // coordinates below. Only an offset or a crop that differs from the bounding size does.
        out.general = tpe->xOffset != 0 || tpe->yOffset != 0 || tpe->cropWidth != tpe->boundingWidth ||
                      tpe->cropHeight != tpe->boundingHeight;
        // Texture coordinates per image pixel. With a texelWidth of 1/1024 and rx 0.5, one image
        // pixel spans 1/2048 of the page.
        const float tu = t->texelWidth * out.rx, tv = t->texelHeight * out.ry;
        out.uSize = tw * tu;
        out.vSize = th * tv;
        out.uStart = float(tpe->x) * t->texelWidth + bx * tu;
        out.vStart = float(tpe->y) * t->texelHeight + by * tv;
        // The stride is one padded cell; the entry's place on its page is
        // in the start alone.
        out.uStride = (2 * bx + tw) * tu;
        out.vStride = (2 * by + th) * tv;
        return true;
    }
    // Without a page entry the background has a texture of its own, so coordinates are plain
    // fractions of its width and height.
    int32_t index = tileset.background->GetTextureIndex();
    GRTexture* t = index >= 0 ? GR_Texture_Get(index, false, false, false, true) : nullptr;
    if (!t || !t->native) return false;
    float w = GR_Texture_Get_Width(index), h = GR_Texture_Get_Height(index);
    if (w <= 0 || h <= 0) return false;
    out.native = t->native;
    out.uStart = bx / w;
    out.vStart = by / h;
    out.uSize = tw / w;
    out.vSize = th / h;
    // Twice the start works as both borders only because uStart holds nothing but the border here.
    // On a page it also holds the entry's position, so that branch builds its stride from bx.
    out.uStride = 2 * out.uStart + out.uSize;
    out.vStride = 2 * out.vStart + out.vSize;
    return true;
}

// Six vertices of one tile: top-left, top-right, bottom-left twice,
// top-right, bottom-right, with the word's transforms on the coordinates.
void WriteTile(Vertex24* v, const TileTexture& tex, int32_t columns, uint32_t cell, uint32_t word, float left,
               float top, float right, float bottom, uint32_t colour, float z) {
    // Cells are numbered row by row: with 8 columns, cell 11 is column 3, row 1.
    int32_t c = int32_t(cell % uint32_t(columns)), r = int32_t(cell / uint32_t(columns));
    float uL = float(c) * tex.uStride + tex.uStart, uR = uL + tex.uSize;
    float vT = float(r) * tex.vStride + tex.vStart, vB = vT + tex.vSize;
    // Mirror and flip must come before the rotation below, which picks its corners from the
    // already swapped edges.
    if (word & TILE_MIRROR) std::swap(uL, uR);
    if (word & TILE_FLIP) std::swap(vT, vB);
    struct UV {
        float u, v;
    } tl{uL, vT}, tr{uR, vT}, bl{uL, vB}, br{uR, vB};
    // A quarter turn clockwise: the image's top-left corner lands at the top right of the tile,
    // its bottom-left at the top left. Only coordinates move; the rectangle on screen stays the
    // same.
    if (word & TILE_ROTATE) tl = {uL, vB}, tr = {uL, vT}, bl = {uR, vB}, br = {uR, vT};
    v[0] = Vertex24{tl.u, tl.v, colour, left, top, z};
    v[1] = Vertex24{tr.u, tr.v, colour, right, top, z};
    v[2] = Vertex24{bl.u, bl.v, colour, left, bottom, z};
    v[3] = v[2];
    v[4] = v[1];
    v[5] = Vertex24{br.u, br.v, colour, right, bottom, z};
}

// A trimmed entry: the tile through the background's general draw, turned
// and reflected by its scales and angle about the offset corner.
void DrawTileGeneral(const TilesetInfo& tileset, const TileTexture& tex, uint32_t cell, uint32_t word, float x,
                     float y, int32_t colour, double alpha) {
    // Source positions are in stored pixels, hence the factors rx and ry, while the offsets dx and
    // dy are in full-size pixels on the target.
    const float tw = float(tileset.tileWidth), th = float(tileset.tileHeight);
    const float bxs = float(tileset.borderX) * tex.rx, tws = tw * tex.rx;
    const float bys = float(tileset.borderY) * tex.ry, ths = th * tex.ry;
    int32_t c = int32_t(cell % uint32_t(tileset.columns)), r = int32_t(cell / uint32_t(tileset.columns));
    bool mirror = word & TILE_MIRROR, flip = word & TILE_FLIP, rotate = word & TILE_ROTATE;
    // Dividing by rx brings the stored pixels back to full size: a 16 pixel tile stored as 8 at rx
    // 0.5 is drawn at scale 2.
    float xscale = (mirror ? -1.0f : 1.0f) / tex.rx, yscale = (flip ? -1.0f : 1.0f) / tex.ry;
    // A negative scale or the turn makes the tile extend left of or above its origin, so the
    // origin moves to the edge that brings it back over the cell. Mirrored only, it starts at x +
    // tw; rotated only, at x + th.
    float dx = rotate ? (flip ? 0 : th) : (mirror ? tw : 0);
    float dy = rotate ? (mirror ? tw : 0) : (flip ? th : 0);
    auto* background = const_cast<CBackground*>(tileset.background);
    background->DrawGeneral((2 * bxs + tws) * float(c) + bxs, (2 * bys + ths) * float(r) + bys, tws, ths, x + dx,
                            y + dy, xscale, yscale, rotate ? -90.0f : 0.0f, colour, colour, colour, colour, alpha);
}

// Column (or row) range [first, end) of a map at origin covering the
// visible span, in cells of size; safe for any float.
void VisibleRange(float low, float high, float origin, int32_t size, int32_t count, int32_t& first, int32_t& end) {
    double o = std::trunc(double(origin));
    // With origin 0, size 16 and a span of 100 to 420, a is 6 and b is 27, so columns 6 to 26 are
    // drawn; column 26 covers 416 to 432. Adding size makes the end exclusive.
    double a = std::trunc((double(low) - o) / size), b = std::trunc((double(high) - o + size) / size);
    // The clamp happens in double because converting an out-of-range double to an integer is
    // undefined. It would let a NaN through, so that becomes 0 first.
    first = int32_t(std::clamp(std::isnan(a) ? 0.0 : a, 0.0, double(count)));
    end = int32_t(std::clamp(std::isnan(b) ? 0.0 : b, 0.0, double(count)));
}

// The depth the two drawing builtins draw at: the forced layer depth while
// it is forced, else the caller's, clamped.
float BuiltinDrawDepth() {
    // The forced depth is used as it stands; only the caller's goes through the clamp.
    return g_LayerDepthForced ? g_LayerForcedDepth : GR_Clamp_Depth(GR_Draw_Get_Depth());
}

}  // namespace

void Tilemap_Draw(const CullRect& visible, const CTilemap& map, float x, float y, float depth) {
    if (!map.HasCells()) return;
    TilesetInfo tileset = Tileset_Info(map.m_tileset);
    TileTexture tex;
    if (!ResolveTexture(tileset, tex)) return;
    const float tw = float(tileset.tileWidth), th = float(tileset.tileHeight);
    // One frame serves the whole map, with any fraction dropped.
    const int32_t frame = int32_t(map.m_frame);

    if (tex.general) {
        // Few tilesets are trimmed; these draw every cell, unculled.
        for (int32_t row = 0; row < map.m_height; ++row)
            for (int32_t column = 0; column < map.m_width; ++column) {
                uint32_t word = map.Effective(map.At(column, row));
                // Index 0 means an empty cell, whatever transform bits the word has, and a tile
                // that resolves to cell 0 is skipped too.
                uint32_t cell = word & TILE_INDEX_MASK ? tileset.Cell(word & TILE_INDEX_MASK, frame) : 0;
                if (cell)
                    DrawTileGeneral(tileset, tex, cell, word, x + float(column) * tw, y + float(row) * th,
                                    0xFFFFFF, 1.0);
            }
        return;
    }

    int32_t firstColumn, endColumn, firstRow, endRow;
    VisibleRange(visible.left, visible.right, x, tileset.tileWidth, map.m_width, firstColumn, endColumn);
    VisibleRange(visible.top, visible.bottom, y, tileset.tileHeight, map.m_height, firstRow, endRow);
    if (firstColumn >= endColumn || firstRow >= endRow) return;
    // Widened before multiplying, since the cell count of a large map may not fit 32 bits.
    int64_t remaining = int64_t(endColumn - firstColumn) * (endRow - firstRow);
    Vertex24* v = nullptr;
    int32_t room = 0;  // tiles left in the current reservation
    // remaining counts the current cell and those after it. It is lowered in the loop header so
    // that skipped empty cells are counted off too.
    for (int32_t row = firstRow; row < endRow; ++row)
        for (int32_t column = firstColumn; column < endColumn; ++column, --remaining) {
            uint32_t word = map.Effective(map.At(column, row));
            uint32_t cell = word & TILE_INDEX_MASK ? tileset.Cell(word & TILE_INDEX_MASK, frame) : 0;
            if (!cell) continue;
            // Reserving waits for the first cell with something to draw, so an empty view reserves
            // nothing. The size is an upper bound: 3000 visible cells, all filled, take 2730 tiles
            // and then 270.
            if (room == 0) {
                room = int32_t(std::min<int64_t>(remaining, kTilesPerChunk));
                v = static_cast<Vertex24*>(
                    Graphics::AllocVerts(PRIM_TRIANGLELIST, tex.native, VertexKind::Textured, room * 6));
                // Must return rather than break: room is already set for the failed reservation,
                // and the code after the loop would give back vertices that were never received.
                if (!v) return;
            }
            float left = x + float(column) * tw, top = y + float(row) * th;
            WriteTile(v, tex, tileset.columns, cell, word, left, top, left + tw, top + th, 0xFFFFFFFF, depth);
            v += 6;
            --room;
        }
    // Empty cells leave the last reservation partly unused. If 300 cells were reserved and 40 were
    // empty, 240 vertices go back. Earlier reservations are full, as a new one starts only when
    // room reaches 0.
    if (room > 0) Graphics::ReturnVertices(room * 6);
}

void Tile_Draw(int32_t tilesetIndex, uint32_t word, int32_t frame, float x, float y, float depth) {
    TilesetInfo tileset = Tileset_Info(tilesetIndex);
    TileTexture tex;
    if (!ResolveTexture(tileset, tex) || tileset.framesPerTile <= 0) return;
    // The remainder keeps the sign of frame, so negatives are shifted up: with 4 frames, 9 gives 1
    // and -1 gives 3. A frame count of zero was refused above.
    int32_t f = frame % tileset.framesPerTile;
    if (f < 0) f += tileset.framesPerTile;
    uint32_t cell = word & TILE_INDEX_MASK ? tileset.Cell(word & TILE_INDEX_MASK, f) : 0;
    if (!cell) return;
    if (tex.general) {
        // The general draw takes colour and alpha separately, so the top byte is masked off.
        // Unlike tiles of a map, which are drawn in plain white, a single tile takes the current
        // draw colour and alpha.
        DrawTileGeneral(tileset, tex, cell, word, x, y, int32_t(GR_Draw_Get_Colour() & 0xFFFFFF),
                        double(GR_Draw_Get_Alpha()));
        return;
    }
    auto* v = static_cast<Vertex24*>(Graphics::AllocVerts(PRIM_TRIANGLELIST, tex.native, VertexKind::Textured, 6));
    if (!v) return;
    WriteTile(v, tex, tileset.columns, cell, word, x, y, x + float(tileset.tileWidth), y + float(tileset.tileHeight),
              GR_Draw_Get_Colour(), depth);
}

// ---- Builtins ----------------------------------------------------------------------------

namespace {

BUILTIN_ROUTINE(F_DrawTile) {
    // Nothing below changes this, so the script gets -1 whether or not a tile was drawn.
    result = -1.0;
    if (argc != 5) {
        Error_Report("draw_tile() - wrong number of arguments");
        return;
    }
    int32_t tilesetIndex = QVGetInt32(args, 0);
    TilesetInfo tileset = Tileset_Info(tilesetIndex);
    if (!tileset) {
        Log_Debug("draw_tile() - couldn't find specified tilemap\n");
        return;
    }
    uint32_t word = uint32_t(QVGetInt32(args, 1));
    // Only the index bits are compared, so transform bits cannot put a tile out of range. The max
    // keeps a negative count from turning into a huge unsigned limit. Tile_Draw does not test
    // tileCount itself.
    if ((word & TILE_INDEX_MASK) >= uint32_t(std::max(tileset.tileCount, 0))) {
        Log_Debug("draw_tile() - tile index outside tile set count\n");
        return;
    }
    Tile_Draw(tilesetIndex, word, QVGetInt32(args, 2), QVGetFloat(args, 3), QVGetFloat(args, 4), BuiltinDrawDepth());
}

BUILTIN_ROUTINE(F_DrawTilemap) {
    result = -1.0;
    if (argc != 3) {
        Error_Report("draw_tilemap() - wrong number of arguments");
        return;
    }
    TilemapElementRef ref = TilemapElement_Find(QVGetInt32(args, 0));
    if (!ref) {
        Log_Debug("draw_tilemap() - couldn't find specified tilemap\n");
        return;
    }
    // Tilemap_Draw would return silently for a map without cells; testing here turns that into a
    // reported error.
    if (!ref.map->HasCells()) {
        Error_Report("draw_tilemap() - tilemap element corrupted");
        return;
    }
    // The script's x and y are the whole position: the map's own m_x and m_y are not added, as
    // they are in Tilemap_DrawOnLayer.
    Tilemap_Draw(GR_Get_View_Cull(), *ref.map, QVGetFloat(args, 1), QVGetFloat(args, 2), BuiltinDrawDepth());
}

}  // namespace

void Tilemap_DrawOnLayer(const CTilemap& map, float layerX, float layerY) {
    // Passes the current draw depth directly, without the forced depth or clamp that
    // BuiltinDrawDepth applies.
    Tilemap_Draw(GR_Get_View_Cull(), map, map.m_x + layerX, map.m_y + layerY, GR_Draw_Get_Depth());
}

void TilemapDraw_RegisterBuiltins() {
    // The counts 3 and 5 match the argc tests in the routines, so change them together.
    Code_Function_Add("draw_tilemap", F_DrawTilemap, 3, 1);
    Code_Function_Add("draw_tile", F_DrawTile, 5, 1);
}
