// Tilemap cells: creation, resizing, cell access and the animation frame.
#include "runtime/world/tilemap.h"

#include <algorithm>
#include <cmath>

#include "runtime/gfx/background.h"

// Every bit but 31 is set, so with the default masks Effective drops only bit 31.
uint32_t g_TilemapGlobalMask = TILE_MASK_DEFAULT;

namespace {

// The signs are tested before the casts, and the 64-bit product of two int32_t sizes cannot wrap.
// The limit is inclusive: 8192 x 8192 is exactly 2^26 cells and still fits.
bool Holdable(int64_t width, int64_t height) {
    return width > 0 && height > 0 && uint64_t(width) * uint64_t(height) <= TILEMAP_MAX_CELLS;
}

}  // namespace

// The table holds framesPerTile entries per tile, one tile after another: with 4 frames per tile,
// tile 5 in frame 2 is entry 22.
uint32_t TilesetInfo::Cell(uint32_t tile, int32_t frame) const {
    if (!frames || framesPerTile <= 0 || frame < 0 || frame >= framesPerTile) return 0;
    // A negative tile count is raised to 0 first, since the cast would turn it into a huge limit.
    if (tile >= uint32_t(std::max(tileCount, 0))) return 0;
    return frames[uint64_t(tile) * uint64_t(framesPerTile) + uint64_t(frame)];
}

TilesetInfo Tileset_Info(int32_t index) {
    TilesetInfo info;
    const CBackground* b = Background_Get(index);
    if (!b) return info;
    info.background = b;
    info.tileWidth = b->m_tileset[0];
    info.tileHeight = b->m_tileset[1];
    info.borderX = b->m_tileset[2];
    info.borderY = b->m_tileset[3];
    info.columns = b->m_tileset[4];
    info.framesPerTile = b->m_tileset[5];
    info.tileCount = b->m_tileset[6];
    info.collisionSprite = b->m_tileset[7];
    info.frameLength = b->m_frameLength;
    // Only the pointer is taken; the table stays with the background, so the result must not
    // outlive it.
    info.frames = b->m_frames;
    return info;
}

void Tilemap_Init(CTilemap& map, int32_t tileset, float x, float y, int32_t width, int32_t height) {
    map = CTilemap{};
    map.m_tileset = tileset;
    map.m_x = x;
    map.m_y = y;
    map.m_width = std::max(width, 0);
    map.m_height = std::max(height, 0);
    // A size too large to hold keeps its width and height but gets no cells, so Inside alone does
    // not allow a call to At.
    if (Holdable(map.m_width, map.m_height)) map.m_cells.assign(size_t(map.m_width) * size_t(map.m_height), 0);
}

void Tilemap_SetCells(CTilemap& map, int32_t width, int32_t height, const uint32_t* words, size_t count) {
    map.m_width = std::max(width, 0);
    map.m_height = std::max(height, 0);
    // Emptied before the size check, so that a refused size does not keep cells laid out for the
    // old one. For the same reason words must not point into this map's own cells.
    map.m_cells.clear();
    if (!Holdable(map.m_width, map.m_height)) return;
    map.m_cells.assign(size_t(map.m_width) * size_t(map.m_height), 0);
    std::copy_n(words, std::min(count, map.m_cells.size()), map.m_cells.begin());
}

bool Tilemap_Resize(CTilemap& map, int32_t width, int32_t height) {
    // Comes before the sizes are raised to 1, so a 0 by 0 map asked for 0 by 0 stays without
    // cells.
    if (width == map.m_width && height == map.m_height) return true;
    width = std::max(width, 1);
    height = std::max(height, 1);
    if (!Holdable(width, height)) return false;
    std::vector<uint32_t> cells(size_t(width) * size_t(height), 0);
    if (map.HasCells()) {
        int32_t keepWidth = std::min(width, map.m_width), keepHeight = std::min(height, map.m_height);
        // Rows are copied singly because the strides differ: from 4 to 6 columns, row 1 moves from
        // offset 4 to offset 6.
        for (int32_t row = 0; row < keepHeight; ++row)
            std::copy_n(&map.m_cells[size_t(row) * size_t(map.m_width)], keepWidth, &cells[size_t(row) * size_t(width)]);
    }
    map.m_cells = std::move(cells);
    map.m_width = width;
    map.m_height = height;
    return true;
}

void Tilemap_Clear(CTilemap& map, uint32_t word) {
    std::fill(map.m_cells.begin(), map.m_cells.end(), word);
}

TileSetResult Tilemap_SetCell(CTilemap& map, uint32_t word, int32_t cx, int32_t cy) {
    if (!map.HasCells()) return TileSetResult::NoCells;
    if (!map.Inside(cx, cy)) return TileSetResult::Outside;
    TilesetInfo tileset = Tileset_Info(map.m_tileset);
    // The check uses the masked index: with 16 tiles, index 16 is refused, unless a mask clears
    // bit 4 and makes it 0. Without a tileset any word is accepted.
    if (tileset && (map.Effective(word) & TILE_INDEX_MASK) >= uint32_t(std::max(tileset.tileCount, 0)))
        return TileSetResult::IndexTooLarge;
    map.m_cells[size_t(cy) * size_t(map.m_width) + size_t(cx)] = word;
    return TileSetResult::Written;
}

bool Tilemap_PixelToCell(const CTilemap& map, const TilesetInfo& tileset, float left, float top, float px, float py,
                         int32_t& cx, int32_t& cy) {
    float dx = px - left, dy = py - top;
    int64_t pixelWidth = int64_t(tileset.tileWidth) * map.m_width;
    int64_t pixelHeight = int64_t(tileset.tileHeight) * map.m_height;
    // Also refuses NaN and a tileset without a cell size.
    if (!(dx >= 0 && dx < float(pixelWidth) && dy >= 0 && dy < float(pixelHeight))) return false;
    // Rounding in the float product can give a cell equal to the map's width just inside the right
    // edge, so clamp before reading a cell.
    cx = int32_t(std::floor(dx * (1.0f / float(tileset.tileWidth))));
    cy = int32_t(std::floor(dy * (1.0f / float(tileset.tileHeight))));
    return true;
}

void Tilemap_AdvanceFrame(CTilemap& map, double gameSpeed) {
    TilesetInfo tileset = Tileset_Info(map.m_tileset);
    if (!tileset || tileset.frameLength <= 0 || gameSpeed <= 0 || tileset.framesPerTile <= 0) return;
    // Tileset frames per second divided by game steps per second: a frame length of 100000 at
    // speed 60 adds 10 / 60, so a tile frame lasts six steps.
    double frame = map.m_frame + 1000000.0 / double(tileset.frameLength) / gameSpeed;
    map.m_frame = float(std::fmod(frame, double(tileset.framesPerTile)));
}

int32_t Tile_SetIndex(uint32_t word, uint32_t index) {
    // An index above 0x7FFFF also changes the higher bits, and a word with bit 31 set comes back
    // negative.
    return int32_t((word & ~TILE_INDEX_MASK) | index);
}

int32_t Tile_SetFlag(uint32_t word, uint32_t bit, double flag) {
    // Exactly 0.5 clears the bit, and so does NaN, because the comparison is false.
    return int32_t(flag > 0.5 ? word | bit : word & ~bit);
}
