/*
 * Checks tilemaps against one small tileset held in a global table: how a map gets, resizes and
 * writes its cells, how a pixel finds its cell, and how animation frames advance and look up
 * tiles. A cell is a 32-bit word with the tile index in its low bits and transform flags in the
 * top ones. The fixture loads the tileset before each test and frees it afterwards, and it also
 * resets the global mask, which tests change and which takes part in each index check.
 */
#include "runtime/world/tilemap.h"

#include <gtest/gtest.h>

#include <vector>

#include "runtime/data/chunk_layouts.h"
#include "runtime/gfx/background.h"

namespace {

// Tileset 0: 16 x 8 tiles, 4 tiles of 2 frames each (tile 2 animates 2, 3).
class TilemapTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_TilemapGlobalMask = TILE_MASK_DEFAULT;
        BackgroundRecord r;
        r.present = true;
        r.name = "ts";
        r.tilesetVersion = 2;
        // In order: tile width and height, two zeros, tiles per row, frames per tile, tile count,
        // and the collision sprite, -1 for none.
        const int32_t values[8] = {16, 8, 0, 0, 4, 2, 4, -1};
        std::copy(values, values + 8, r.tileset);
        r.frameLength = 500000;
        r.frames = {reinterpret_cast<const uint8_t*>(m_frames.data()), uint32_t(m_frames.size() * 4)};
        BGND_Load({r}, nullptr, true);
    }
    void TearDown() override {
        Background_Free_All();
        g_TilemapGlobalMask = TILE_MASK_DEFAULT;
    }

    // Two entries per tile, so frame f of tile t is entry t * 2 + f. Tile 2 is the only one whose
    // entries differ.
    std::vector<uint32_t> m_frames{0, 0, 1, 1, 2, 3, 3, 3};
};

TEST_F(TilemapTest, ANewMapIsEmptyAndAnswersOnlyInside) {
    CTilemap map;
    Tilemap_Init(map, 0, 0, 0, 3, 2);
    ASSERT_TRUE(map.HasCells());
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) EXPECT_EQ(map.At(x, y), 0u);
    for (auto [x, y] : {std::pair{3, 0}, {0, 2}, {-1, 0}, {0, -1}}) EXPECT_FALSE(map.Inside(x, y));
    // Column 3 is one past the last of a map 3 wide; the write is refused with its own result,
    // apart from a map that has no cells at all.
    EXPECT_EQ(Tilemap_SetCell(map, 1, 3, 0), TileSetResult::Outside);

    CTilemap none;
    Tilemap_Init(none, 0, 0, 0, 0, 5);
    EXPECT_FALSE(none.HasCells());
    EXPECT_EQ(Tilemap_SetCell(none, 1, 0, 0), TileSetResult::NoCells);
    Tilemap_Init(none, 0, 0, 0, -4, 5);
    EXPECT_EQ(none.m_width, 0);
    // Far too many cells to hold: no cell array rather than a failed allocation.
    Tilemap_Init(none, 0, 0, 0, 1 << 20, 1 << 20);
    EXPECT_FALSE(none.HasCells());
}

TEST_F(TilemapTest, ResizeKeepsWordsAtTheirCells) {
    CTilemap map;
    Tilemap_Init(map, 0, 0, 0, 3, 2);
    for (int i = 0; i < 6; ++i) map.m_cells[size_t(i)] = uint32_t(i + 1);
    ASSERT_TRUE(Tilemap_Resize(map, 5, 2));
    // Cells are stored row by row, so a new width moves each later row: the second one now begins
    // at entry 5 instead of 3. Added cells are 0.
    EXPECT_EQ(map.m_cells, (std::vector<uint32_t>{1, 2, 3, 0, 0, 4, 5, 6, 0, 0}));
    ASSERT_TRUE(Tilemap_Resize(map, 0, 2));  // below 1 becomes 1
    EXPECT_EQ(map.m_width, 1);
    EXPECT_EQ(map.m_cells, (std::vector<uint32_t>{1, 4}));
    ASSERT_TRUE(Tilemap_Resize(map, 1, 3));
    EXPECT_EQ(map.m_cells, (std::vector<uint32_t>{1, 4, 0}));
    EXPECT_FALSE(Tilemap_Resize(map, 1 << 20, 1 << 20));
    // A refused resize leaves the old cells in place.
    EXPECT_EQ(map.m_cells.size(), 3u);

    CTilemap empty;
    Tilemap_Init(empty, 0, 0, 0, 0, 0);
    ASSERT_TRUE(Tilemap_Resize(empty, 2, 0));
    EXPECT_EQ(empty.m_cells, (std::vector<uint32_t>{0, 0}));
}

// The index is checked after the word is masked by both the map's and the global mask, but the
// word is stored as given. With either mask hiding the index bits it counts as 0, so even index 4
// of a 4-tile set is accepted and kept.
TEST_F(TilemapTest, TheSettersIndexCheckUsesTheEffectiveWordAndStoresItUnmasked) {
    CTilemap map;
    Tilemap_Init(map, 0, 0, 0, 2, 2);
    EXPECT_EQ(Tilemap_SetCell(map, 4, 0, 0), TileSetResult::IndexTooLarge);  // index == tile count
    EXPECT_EQ(map.At(0, 0), 0u);
    EXPECT_EQ(Tilemap_SetCell(map, 3 | TILE_MIRROR | 0x80000000u, 0, 0), TileSetResult::Written);
    EXPECT_EQ(map.At(0, 0), 3 | TILE_MIRROR | 0x80000000u);
    map.m_mask = 0;
    EXPECT_EQ(Tilemap_SetCell(map, 4, 1, 0), TileSetResult::Written);
    EXPECT_EQ(map.At(1, 0), 4u);
    map.m_mask = TILE_MASK_DEFAULT;
    g_TilemapGlobalMask = ~TILE_INDEX_MASK;
    EXPECT_EQ(Tilemap_SetCell(map, 0x7FFFF, 1, 1), TileSetResult::Written);
    // A map whose tileset is gone stores any word.
    map.m_tileset = 9;
    g_TilemapGlobalMask = TILE_MASK_DEFAULT;
    EXPECT_EQ(Tilemap_SetCell(map, 0x7FFFF, 0, 1), TileSetResult::Written);
}

// With its corner at (10, 20) the map of 3 x 2 tiles covers x from 10 up to but not including 58,
// and y from 20 up to 36. Pixel (26, 28) is exactly one tile in both ways, so it belongs to cell
// (1, 1), not (0, 0).
TEST_F(TilemapTest, PixelToCellTakesTheRightEdgeAsOutside) {
    CTilemap map;
    Tilemap_Init(map, 0, 0, 0, 3, 2);
    TilesetInfo tileset = Tileset_Info(0);
    struct Case {
        float px, py;
        bool inside;
        int32_t cx, cy;
    } cases[] = {
        {10, 20, true, 0, 0},      {10 + 47.99f, 20 + 15.9f, true, 2, 1}, {10 + 48, 20, false, 0, 0},
        {10, 20 + 16, false, 0, 0}, {9.99f, 20, false, 0, 0},             {26, 28, true, 1, 1},
    };
    for (const Case& c : cases) {
        int32_t cx = -1, cy = -1;
        ASSERT_EQ(Tilemap_PixelToCell(map, tileset, 10, 20, c.px, c.py, cx, cy), c.inside) << c.px << "," << c.py;
        if (c.inside) {
            EXPECT_EQ(std::pair(cx, cy), std::pair(c.cx, c.cy)) << c.px << "," << c.py;
        }
    }
}

TEST_F(TilemapTest, FramesAdvanceByTheTilesetsFrameLengthAndWrap) {
    CTilemap map;
    Tilemap_Init(map, 0, 0, 0, 1, 1);
    // 0.5 s frames at 4 steps a second: half a frame per step, wrapping at 2.
    for (float expected : {0.5f, 1.0f, 1.5f, 0.0f}) {
        Tilemap_AdvanceFrame(map, 4);
        EXPECT_FLOAT_EQ(map.m_frame, expected);
    }
    TilesetInfo tileset = Tileset_Info(0);
    EXPECT_EQ(tileset.Cell(2, 0), 2u);
    EXPECT_EQ(tileset.Cell(2, 1), 3u);
    EXPECT_EQ(tileset.Cell(4, 0), 0u) << "past the tile count";
    // Without its own check on the frame, tile 1 frame 2 would read entry 4, which is tile 2's
    // first frame.
    EXPECT_EQ(tileset.Cell(1, 2), 0u) << "past the frames";
    EXPECT_EQ(tileset.Cell(1, -1), 0u);
}

TEST(TileWordTest, SettersCombineAsScriptsSeeThem) {
    EXPECT_EQ(Tile_SetIndex(5 | TILE_MIRROR, 7), int32_t(7 | TILE_MIRROR));
    // Index 0 leaves just the two flags, 0x10000000 + 0x20000000.
    EXPECT_EQ(Tile_SetIndex(5 | TILE_MIRROR | TILE_FLIP, 0), 805306368);
    // An index past 19 bits is ORed in as given and reaches the flag bits.
    EXPECT_EQ(Tile_SetIndex(0, 0x10000001), int32_t(0x10000001));
    EXPECT_EQ(Tile_SetFlag(1, TILE_ROTATE, 0.6), int32_t(1 | TILE_ROTATE));
    // The value must be above 0.5 to set the flag; exactly 0.5 clears it.
    EXPECT_EQ(Tile_SetFlag(1 | TILE_ROTATE, TILE_ROTATE, 0.5), 1);
    // The top bit is kept when another flag is set, so the signed result is negative.
    EXPECT_EQ(Tile_SetFlag(0x80000000u, TILE_FLIP, 1), int32_t(0xA0000000u));
}

}  // namespace
