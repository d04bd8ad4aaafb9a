#include "runtime/world/tilemap_collision.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "runtime/core/instance.h"
#include "runtime/core/instance_services.h"
#include "runtime/data/chunk_layouts.h"
#include "runtime/gfx/background.h"
#include "runtime/sprite/sprite.h"
#include "runtime/sprite/sprite_table.h"
#include "runtime/world/tilemap.h"

namespace {

// Tileset 0 has 8 x 8 tiles 0..2 (one frame each) and a 16 x 16 collision
// sprite: region 1 (top right) is solid in its top-left block of 2 x 4
// pixels, region 2 (bottom left) is solid all over. The map of 4 x 2 cells
// lies at (100, 50).
class TilemapCollisionTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_TilemapGlobalMask = TILE_MASK_DEFAULT;
        Sprite_Free_All();
        int32_t sprite = Sprite_AddEmpty();
        std::vector<uint8_t> rgba(16 * 16 * 4, 0);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) {
                bool solid = (x >= 8 && x < 10 && y < 4) || (x < 8 && y >= 8);
                if (solid) std::fill_n(&rgba[size_t(y * 16 + x) * 4], 4, uint8_t(255));
            }
        m_sprite = Sprite_Get(sprite);
        ASSERT_TRUE(m_sprite->LoadFromPixels(rgba.data(), 16, 16, 1, 1, false, false, 0, 0));
        m_sprite->m_transparent = true;  // masks from the pixels' alpha
        m_sprite->ComputeBoundingBox();
        m_sprite->CreateMasksFromBitmaps();

        BackgroundRecord r;
        r.present = true;
        r.name = "ts";
        r.tilesetVersion = 2;
        const int32_t values[8] = {8, 8, 0, 0, 2, 1, 3, sprite};
        std::copy(values, values + 8, r.tileset);
        r.frames = {reinterpret_cast<const uint8_t*>(m_frames.data()), uint32_t(m_frames.size() * 4)};
        BGND_Load({r}, nullptr, true);
        Tilemap_Init(m_map, 0, 0, 0, 4, 2);
    }
    void TearDown() override {
        Background_Free_All();
        Sprite_Free_All();
        g_TilemapGlobalMask = TILE_MASK_DEFAULT;
    }

    void Put(int32_t cx, int32_t cy, uint32_t word) { m_map.m_cells[size_t(cy * 4 + cx)] = word; }
    bool Point(float x, float y) { return Tilemap_HitPoint(m_map, 100, 50, x, y); }
    bool Rect(float x1, float y1, float x2, float y2) { return Tilemap_HitRect(m_map, 100, 50, x1, y1, x2, y2, true); }

    std::vector<uint32_t> m_frames{0, 1, 2};
    CSprite* m_sprite = nullptr;
    CTilemap m_map;
};

TEST_F(TilemapCollisionTest, ATilesShapeFollowsItsMirrorFlipAndRotation) {
    // One tile 1 per cell of the top row, each turned its own way; the cell's
    // solid pixels, relative to the cell's top-left, are listed.
    struct Case {
        uint32_t word;
        int lx0, ly0, lx1, ly1;  // the solid block, inclusive
        const char* what;
    } cases[] = {
        {1, 0, 0, 1, 3, "plain"},
        {1 | TILE_MIRROR, 6, 0, 7, 3, "mirrored"},
        {1 | TILE_FLIP, 0, 4, 1, 7, "flipped"},
        {1 | TILE_ROTATE, 4, 0, 7, 1, "turned a quarter clockwise"},
    };
    for (int i = 0; i < 4; ++i) Put(i, 0, cases[i].word);
    for (int i = 0; i < 4; ++i) {
        const Case& c = cases[i];
        float cellX = 100 + 8 * float(i), cellY = 50;
        for (int ly = 0; ly < 8; ++ly)
            for (int lx = 0; lx < 8; ++lx) {
                bool solid = lx >= c.lx0 && lx <= c.lx1 && ly >= c.ly0 && ly <= c.ly1;
                EXPECT_EQ(Point(cellX + float(lx) + 0.25f, cellY + float(ly) + 0.75f), solid)
                    << c.what << " at " << lx << "," << ly;
            }
    }
    // The global mask can switch the transforms off: the mirrored tile is plain again.
    g_TilemapGlobalMask = TILE_MASK_DEFAULT & ~TILE_TRANSFORMS;
    EXPECT_TRUE(Point(108, 50));
    EXPECT_FALSE(Point(114, 50));
}

TEST_F(TilemapCollisionTest, RectanglesMeetFlippedTilesAtTheirBorders) {
    Put(1, 1, 1 | TILE_FLIP);  // solid at room x 108..109, y 62..65
    EXPECT_FALSE(Rect(90, 55, 107.9f, 70)) << "ends left of the cell";
    EXPECT_TRUE(Rect(90, 62, 108, 62)) << "its right edge on the cell's first column";
    EXPECT_FALSE(Rect(108, 50, 115, 61.5f)) << "above the flipped block";
    EXPECT_TRUE(Rect(109, 61, 120, 62));
    EXPECT_FALSE(Rect(110, 58, 116, 66)) << "right of the block, in the same cell";
    EXPECT_FALSE(Rect(100, 66, 140, 80)) << "below the map";
    // Given the other way round, the same rectangle.
    EXPECT_TRUE(Rect(108, 62, 90, 62));
    // Without precision the whole cell counts.
    EXPECT_TRUE(Tilemap_HitRect(m_map, 100, 50, 112, 58, 115, 60, false));
}

TEST_F(TilemapCollisionTest, EmptyTilesNeverHitAndOutsidePointsTestTheNearestEdgeCell) {
    Put(0, 0, 2);
    Put(1, 0, 3);  // past the frame table: no frame, no shape
    m_frames[2] = 0;  // tile 2's frame entry is 0 from now on
    EXPECT_FALSE(Point(101, 51));
    m_frames[2] = 2;
    EXPECT_TRUE(Point(101, 51));
    EXPECT_FALSE(Point(109, 51));
    // Left of and above the map: the first column and row.
    EXPECT_TRUE(Point(99, 51));
    EXPECT_TRUE(Point(101, 49.5f));
    EXPECT_TRUE(Point(-1e30f, -1e30f));
    EXPECT_FALSE(Point(-1e30f, 59)) << "the first column's second cell is empty";
    EXPECT_FALSE(Point(std::nanf(""), 51));
    // Right of and below it: the last column and row.
    EXPECT_FALSE(Point(140, 70));
    Put(3, 1, 2);
    EXPECT_TRUE(Point(140, 70));
    EXPECT_TRUE(Point(1e30f, 66));
    EXPECT_FALSE(Point(140, 51)) << "the last column's first cell is empty";
    // Tile 1's shape is its top-left 2 x 4 block: off the map's top edge the
    // point is tried at the edge cell's top row.
    Put(2, 0, 1);
    EXPECT_TRUE(Point(117, 40));
    EXPECT_FALSE(Point(118, 40)) << "beside the block";
    // With a bounding-box collision sprite a counting edge cell is a hit.
    m_sprite->m_collisionKind = 0;
    EXPECT_TRUE(Point(118, 40));
    m_map.m_mask = ~TILE_INDEX_MASK;
    EXPECT_FALSE(Point(101, 51)) << "the map's mask hides the index";
}

TEST_F(TilemapCollisionTest, EllipsesAndLinesFollowTheSolidPixels) {
    Put(0, 1, 2);  // a solid cell over (100, 58)-(107, 65)
    EXPECT_TRUE(Tilemap_HitEllipse(m_map, 100, 50, 96, 54, 104, 62, true));
    // The box corner of this ellipse is in the cell, its curve is not.
    EXPECT_FALSE(Tilemap_HitEllipse(m_map, 100, 50, 90, 48, 101, 59, true));
    EXPECT_FALSE(Tilemap_HitEllipse(m_map, 100, 50, 90, 48, 101, 59, false));
    EXPECT_TRUE(Tilemap_HitLine(m_map, 100, 50, 90, 50, 110, 70, true));
    EXPECT_FALSE(Tilemap_HitLine(m_map, 100, 50, 100, 50, 120, 57, true)) << "passes above the solid cell";
    EXPECT_TRUE(Tilemap_HitLine(m_map, 100, 50, 104, 40, 104, 60, false)) << "a vertical line";
}

TEST_F(TilemapCollisionTest, AnInstancesMaskIsTriedAtThePlaceAndPutBack) {
    g_InstanceServices.computeBoundingBox = [](CInstance* instance) {
        float box[4];
        Sprite_InstanceBoundingBox(*Sprite_Get(instance->m_spriteIndex), instance->m_x, instance->m_y, 1, 1, 0,
                                   box);
        instance->m_bboxLeft = box[0], instance->m_bboxTop = box[1];
        instance->m_bboxRight = box[2], instance->m_bboxBottom = box[3];
    };
    // A 4 x 4 solid sprite as the instance's own.
    int32_t own = Sprite_AddEmpty();
    std::vector<uint8_t> rgba(4 * 4 * 4, 255);
    ASSERT_TRUE(Sprite_Get(own)->LoadFromPixels(rgba.data(), 4, 4, 1, 1, false, false, 0, 0));
    Sprite_Get(own)->m_transparent = true;
    Sprite_Get(own)->ComputeBoundingBox();
    Sprite_Get(own)->CreateMasksFromBitmaps();
    CInstance instance(3, 4, 100001, 0, false);
    instance.m_spriteIndex = own;
    Put(1, 0, 1 | TILE_MIRROR);  // solid at room x 114..115, y 50..53

    EXPECT_TRUE(Tilemap_HitInstance(m_map, 100, 50, &instance, 112, 48, true));
    EXPECT_FALSE(Tilemap_HitInstance(m_map, 100, 50, &instance, 110, 48, true)) << "ends a pixel short";
    EXPECT_TRUE(Tilemap_HitInstance(m_map, 100, 50, &instance, 110, 48, false)) << "boxes overlap";
    EXPECT_FALSE(Tilemap_HitInstance(m_map, 100, 50, &instance, 112, 54, true)) << "below the block";
    EXPECT_EQ(instance.m_x, 3);
    EXPECT_EQ(instance.m_y, 4);
    g_InstanceServices = CInstanceServices{};
}

TEST(TileCornersTest, TheTopBitsTurnTheCornerList) {
    // Frame 3 of 2 per row: the region at (8, 8)-(16, 16) of 8 x 8 tiles.
    struct Case {
        uint32_t word;
        TileCorner expected[4];
    } cases[] = {
        {0, {{8, 8}, {16, 8}, {16, 16}, {8, 16}}},
        {TILE_MIRROR, {{16, 8}, {8, 8}, {8, 16}, {16, 16}}},
        {TILE_FLIP, {{8, 16}, {16, 16}, {16, 8}, {8, 8}}},
        {TILE_ROTATE, {{8, 16}, {8, 8}, {16, 8}, {16, 16}}},
        {0x80000000u | TILE_MIRROR, {{8, 16}, {16, 16}, {16, 8}, {8, 8}}},  // mirrored, then half a turn
        {0x80000000u, {{8, 8}, {16, 8}, {16, 16}, {8, 16}}},  // no transform bit: no turn
    };
    for (const Case& c : cases) {
        TileCorner out[4];
        Tile_GetMaskCorners(3, 2, 8, 8, c.word, out);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(out[i].x, c.expected[i].x) << std::hex << c.word << " corner " << i;
            EXPECT_EQ(out[i].y, c.expected[i].y) << std::hex << c.word << " corner " << i;
        }
    }
}

}  // namespace
