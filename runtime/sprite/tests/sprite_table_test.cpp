/*
 * Packs a small set of sprites and texture entries into an image in memory, reads the sprite chunk
 * back and fills the global sprite table from it. Each test calls Load first and then checks
 * lookups by index and name, the wrapping of frame numbers, or the collision masks. The loaded
 * sprites point into the fixture's image rather than holding copies of their entries, so the image
 * has to stay in place while the table is in use.
 */
#include <gtest/gtest.h>

#include "runtime/data/chunk_layouts.h"
#include "runtime/gfx/texture.h"
#include "runtime/sprite/sprite.h"
#include "runtime/sprite/sprite_table.h"
#include "tools/packgame/chunk_writers.h"

namespace {

// A table of [empty, spr_a (3 frames), spr_b (1 frame)] read from a packed
// image; masks of 9 x 2 frames, rows of 2 bytes.
class SpriteTableTest : public ::testing::Test {
protected:
    std::vector<uint8_t> image;
    std::vector<SpriteRecord> records;
    // A row of 9 pixels takes 2 bytes, so each mask is 4 bytes. The highest bit is the leftmost
    // pixel: 0x80, 0x40 and 0x20 set pixels 0, 1 and 2.
    const uint8_t masks[12] = {0x80, 0x00, 0x00, 0x80, 0x40, 0, 0, 0, 0x20, 0, 0, 0};

    void Load(uint32_t maskCountOfA) {
        std::vector<TexturePageEntry> entries(4);
        // The entries get sourceX 0, 10, 20 and 30, so a frame can be recognised by it: frames {1,
        // 2, 3} read as 10, 20 and 30.
        for (size_t i = 0; i < entries.size(); ++i) entries[i].sourceX = int16_t(10 * i);
        SpriteRecord a;
        a.present = true;
        a.name = "spr_a";
        a.width = 9;
        a.height = 2;
        a.frames = {1, 2, 3};
        a.maskCount = maskCountOfA;
        a.masks = {masks, 4 * maskCountOfA};
        SpriteRecord b = a;
        b.name = "spr_b";
        b.frames = {0};
        b.maskCount = 0;
        b.masks = {};
        std::vector<SpriteRecord> sprites{SpriteRecord{}, a, b};
        FormWriter writer;
        Pack_TPAG(writer, entries);
        Pack_SPRT(writer, sprites, true);
        image = writer.Finish();
        ASSERT_EQ(writer.Error(), "");
        // The walk starts behind the image's own 8-byte header. A chunk is a tag, a size and that
        // many bytes, so the next one lies 8 + size further on.
        for (uint32_t at = 8; at + 8 <= image.size(); at += 8 + Image_ReadU32(image.data() + at + 4)) {
            if (Image_ReadU32(image.data() + at) != ChunkTag("SPRT")) continue;
            ChunkIn in(image.data(), uint32_t(image.size()), at + 8, Image_ReadU32(image.data() + at + 4),
                       ChunkTag("SPRT"));
            SPRT_Layout(in, records, true);
            ASSERT_TRUE(in.Ok()) << in.Error();
        }
        Sprite_Free_All();
        SPRT_Load(records, image.data());
    }
    // The table outlives the fixture, so it is emptied while the image its sprites point into
    // still exists.
    void TearDown() override { Sprite_Free_All(); }
};

TEST_F(SpriteTableTest, IndicesNamesAndEmptySlots) {
    Load(3);
    EXPECT_EQ(Sprite_Get(-1), nullptr);
    EXPECT_EQ(Sprite_Get(3), nullptr);
    EXPECT_FALSE(Sprite_Exists(0));
    EXPECT_TRUE(Sprite_Exists(1));
    // The empty slot at index 0 is not counted, although it does take up an index.
    EXPECT_EQ(Sprite_Count(), 2);
    EXPECT_EQ(Sprite_Find("spr_b"), 2);
    EXPECT_EQ(Sprite_Find("spr_c"), -1);
    EXPECT_STREQ(Sprite_Get_Name(1), "spr_a");
    EXPECT_STREQ(Sprite_Get_Name(0), "<undefined>");
    EXPECT_STREQ(Sprite_Get_Name(7), "<undefined>");
    CSprite* a = Sprite_Get(1);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->m_index, 1);
    EXPECT_STREQ(a->m_pName, "spr_a");
    EXPECT_TRUE(a->m_fromGameData);
    EXPECT_FALSE(a->m_ownsFrameEntries);
    EXPECT_EQ(a->m_maxRadius, 10);  // ceil(hypot(9, 2))
    Sprite_Free_All();
    EXPECT_EQ(Sprite_Count(), 0);
    EXPECT_EQ(Sprite_Find("spr_a"), -1);
}

TEST_F(SpriteTableTest, FramesWrapOntoTheirEntries) {
    Load(3);
    const CSprite* a = Sprite_Get(1);
    ASSERT_NE(a, nullptr);
    ASSERT_EQ(a->m_numFrames, 3);
    const struct {
        int32_t frame;
        int16_t sourceX;
    } cases[] = {{0, 10}, {2, 30}, {3, 10}, {-1, 30}, {-4, 30}, {7, 20}};
    for (const auto& c : cases) {
        const TPE* e = a->GetTPE(c.frame);
        ASSERT_NE(e, nullptr) << c.frame;
        EXPECT_EQ(e->x, c.sourceX) << c.frame;
        // The entry is the image's own, not a copy.
        EXPECT_GE(reinterpret_cast<const uint8_t*>(e), image.data());
        EXPECT_LT(reinterpret_cast<const uint8_t*>(e), image.data() + image.size());
    }
}

TEST_F(SpriteTableTest, OneStoredMaskServesEveryFrameAndThreeGiveEachItsOwn) {
    for (uint32_t count : {1u, 3u}) {
        SCOPED_TRACE(count);
        Load(count);
        const CSprite* a = Sprite_Get(1);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->m_perFrameMasks, count == 3);
        // Pixel (0, 0) is set only in mask 0, (1, 0) only in mask 1, (2, 0) only in mask 2.
        for (int32_t frame = 0; frame < 3; ++frame) {
            const uint8_t* bits = a->GetMask(frame);
            ASSERT_NE(bits, nullptr);
            // With one stored mask all three frames must show mask 0, so pixel 0 is the one set.
            int32_t mask = count == 3 ? frame : 0;
            for (int32_t x = 0; x < 3; ++x) EXPECT_EQ(a->MaskBitSet(x, 0, bits), x == mask) << frame << " " << x;
        }
        EXPECT_TRUE(a->MaskBitSet(8, 1, a->GetMask(0)));  // the second row's second byte, bit 7
        EXPECT_FALSE(a->MaskBitSet(9, 1, a->GetMask(0)));  // outside the frame
        EXPECT_EQ(Sprite_Get(2)->GetMask(0), nullptr);
        // A null mask counts as fully set, so a sprite without masks is solid within its frame.
        EXPECT_TRUE(Sprite_Get(2)->MaskBitSet(3, 1, nullptr));
    }
}

}  // namespace
