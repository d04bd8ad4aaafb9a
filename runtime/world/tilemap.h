// Tilemaps: a grid of 32-bit tile words over a rectangle of a layer, each
// word naming a tile of a tileset (a background asset) and how to turn it.
//
// Tile word: bits 0-18 the tile index (0 is the empty tile), bit 28 mirror,
// bit 29 flip, bit 30 rotate; bits 19-27 and 31 are stored unchanged and
// read by nobody. What drawing, collisions and the setters' index check see
// is the effective word: cell AND the map's mask AND the global tile mask.
// The stored cell itself is never masked, so a mask hides tiles or switches
// transforms off without losing anything.
//
// A map has no cell array when its width or height is 0 (or it is too large
// to hold); every cell operation then fails as its caller decides.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class CBackground;

constexpr uint32_t TILE_INDEX_MASK = 0x7FFFF;
constexpr uint32_t TILE_MIRROR = 0x10000000;
constexpr uint32_t TILE_FLIP = 0x20000000;
constexpr uint32_t TILE_ROTATE = 0x40000000;
constexpr uint32_t TILE_TRANSFORMS = TILE_MIRROR | TILE_FLIP | TILE_ROTATE;
constexpr uint32_t TILE_MASK_DEFAULT = 0x7FFFFFFF;
// The most cells one map holds; a larger map has no cell array.
constexpr uint64_t TILEMAP_MAX_CELLS = uint64_t(1) << 26;

// Only tilemap_set_global_mask changes it after start-up; it outlives rooms.
extern uint32_t g_TilemapGlobalMask;

// What a tilemap reads of its tileset; a missing tileset reads as null.
struct TilesetInfo {
    const CBackground* background = nullptr;
    int32_t tileWidth = 0, tileHeight = 0;
    int32_t borderX = 0, borderY = 0;  // the padding around each tile on the image
    int32_t columns = 0;
    int32_t framesPerTile = 0;
    int32_t tileCount = 0;
    int32_t collisionSprite = -1;
    int64_t frameLength = 0;  // microseconds
    const uint32_t* frames = nullptr;

    explicit operator bool() const { return background != nullptr; }
    // The image cell of tile index t in frame f; 0 (nothing) for anything
    // the frame table does not cover.
    uint32_t Cell(uint32_t tile, int32_t frame) const;
};
TilesetInfo Tileset_Info(int32_t index);

// The tile data of a tilemap element (its element header is the layers').
struct CTilemap {
    int32_t m_tileset = -1;
    float m_x = 0, m_y = 0;  // relative to the layer origin
    int32_t m_width = 0, m_height = 0;
    float m_frame = 0;
    std::vector<uint32_t> m_cells;  // row by row; empty: no cell array
    uint32_t m_mask = TILE_MASK_DEFAULT;

    bool HasCells() const { return !m_cells.empty(); }
    uint32_t Effective(uint32_t word) const { return word & m_mask & g_TilemapGlobalMask; }
    bool Inside(int32_t cx, int32_t cy) const { return cx >= 0 && cy >= 0 && cx < m_width && cy < m_height; }
    uint32_t At(int32_t cx, int32_t cy) const { return m_cells[size_t(cy) * size_t(m_width) + size_t(cx)]; }
};

// A new map: sizes below 0 count as 0; all cells empty.
void Tilemap_Init(CTilemap& map, int32_t tileset, float x, float y, int32_t width, int32_t height);
// Takes width x height words (a room's data); fewer words leave the rest empty.
void Tilemap_SetCells(CTilemap& map, int32_t width, int32_t height, const uint32_t* words, size_t count);
// Keeps the words at their cell coordinates; sizes below 1 become 1. A size
// too large to hold changes nothing (false).
bool Tilemap_Resize(CTilemap& map, int32_t width, int32_t height);
void Tilemap_Clear(CTilemap& map, uint32_t word);

enum class TileSetResult { Written, Outside, IndexTooLarge, NoCells };
// Stores the word unmasked; a tileset that exists refuses an effective
// index at or past its tile count.
TileSetResult Tilemap_SetCell(CTilemap& map, uint32_t word, int32_t cx, int32_t cy);

// The cell under a room point for a map whose left-top is (left, top);
// false when the point is outside the map. cx, cy are unclamped.
bool Tilemap_PixelToCell(const CTilemap& map, const TilesetInfo& tileset, float left, float top, float px, float py,
                         int32_t& cx, int32_t& cy);

// One step of the map's animation at the game's speed.
void Tilemap_AdvanceFrame(CTilemap& map, double gameSpeed);

// The tile-word builtins' arithmetic: bits 0-18 cleared or replaced (the
// new index ORed in unmasked), a flag bit set when flag > 0.5.
int32_t Tile_SetIndex(uint32_t word, uint32_t index);
int32_t Tile_SetFlag(uint32_t word, uint32_t bit, double flag);
