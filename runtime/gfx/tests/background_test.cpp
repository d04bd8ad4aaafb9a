/*
 * Tests backgrounds from packed game data through to drawn pixels. Pack writes records into an
 * image in memory and reads them back through BGND_Layout, so the table tests cover writer and
 * reader together before BGND_Load fills the global table. One test damages such an image to see
 * it refused. The drawing test starts from a bitmap and checks the screen. The background table is
 * shared by the tests, so those that load it also empty it at the end.
 */
#include <cmath>
#include <cstring>
#include <functional>

#include "runtime/data/chunk_layouts.h"
#include "runtime/gfx/background.h"
#include "runtime/gfx/bitmap32.h"
#include "runtime/gfx/tests/gfx_test_support.h"
#include "runtime/gfx/texture.h"
#include "tools/packgame/chunk_writers.h"

namespace {

// A game-data image holding BGND (and TPAG for the entries it names).
struct PackedBackgrounds {
    std::vector<uint8_t> image;
    std::vector<BackgroundRecord> records;
    bool ok = false;
};

// Writes both chunks, then finds BGND in the finished image and parses it. The ok flag stays false
// if the chunk is not found or its layout is refused.
PackedBackgrounds Pack(std::vector<BackgroundRecord> backgrounds, std::vector<TexturePageEntry> entries,
                       bool newGameModel) {
    FormWriter writer;
    Pack_BGND(writer, backgrounds, newGameModel);
    Pack_TPAG(writer, entries);
    PackedBackgrounds packed;
    packed.image = writer.Finish();
    const std::vector<uint8_t>& image = packed.image;
    // Chunks start after an 8-byte file header, each with a tag word, a length word and its
    // payload. The condition makes sure both words can be read before they are used.
    for (uint32_t at = 8; at + 8 <= image.size(); at += 8 + Image_ReadU32(image.data() + at + 4)) {
        uint32_t tag = Image_ReadU32(image.data() + at);
        if (tag != ChunkTag("BGND")) continue;
        ChunkIn in(image.data(), uint32_t(image.size()), at + 8, Image_ReadU32(image.data() + at + 4), tag);
        BGND_Layout(in, packed.records, newGameModel);
        packed.ok = in.Ok();
    }
    return packed;
}

BackgroundRecord Record(const char* name, bool withEntry) {
    BackgroundRecord r;
    r.present = true;
    r.name = name;
    r.hasEntry = withEntry;
    // Index 0 counts only when hasEntry is set; Pack must then be given at least one entry.
    r.entry = 0;
    r.transparent = true;
    r.preload = false;
    return r;
}

TEST(BackgroundTable, NamesEntriesAndTilesetValuesByGameModel) {
    TexturePageEntry entry;
    entry.sourceWidth = entry.targetWidth = entry.boundingWidth = 24;
    entry.sourceHeight = entry.targetHeight = entry.boundingHeight = 12;
    std::vector<uint32_t> cells = {3, 4, 5, 6};  // two tiles of two frames
    BackgroundRecord tiles = Record("bg_tiles", true);
    tiles.tilesetVersion = 2;
    // Value 5 is the frames per tile and value 6 the tile count; 2 x 2 matches the four cells
    // above.
    const int32_t values[8] = {8, 8, 1, 1, 3, 2, 2, 7};
    std::memcpy(tiles.tileset, values, sizeof values);
    tiles.frameLength = 250000;
    tiles.frames = {reinterpret_cast<const uint8_t*>(cells.data()), uint32_t(cells.size() * 4)};
    // Index 1 is an absent record, index 3 differs from index 0 only in case, and index 4 repeats
    // its name, so a lookup has to choose between duplicates.
    std::vector<BackgroundRecord> written = {Record("bg_sky", false), BackgroundRecord{}, tiles,
                                             Record("BG_SKY", true), Record("bg_sky", true)};

    for (bool newGameModel : {false, true}) {
        SCOPED_TRACE(newGameModel ? "new game model" : "old game model");
        PackedBackgrounds packed = Pack(written, {entry}, newGameModel);
        ASSERT_TRUE(packed.ok);
        // The second pass loads over the first one's table; a count of 5 both times shows that
        // loading replaces the old records.
        BGND_Load(packed.records, packed.image.data(), newGameModel);
        ASSERT_EQ(Background_Count(), 5);
        EXPECT_FALSE(Background_Exists(1));
        EXPECT_FALSE(Background_Exists(-1));
        EXPECT_STREQ(Background_Get_Name(-1), "<undefined>");
        EXPECT_STREQ(Background_Get_Name(1), "<undefined>");
        // Case-sensitive, the lowest index first.
        EXPECT_EQ(Background_Find("bg_sky"), 0);
        EXPECT_EQ(Background_Find("BG_SKY"), 3);
        EXPECT_EQ(Background_Find("bg_none"), -1);

        // Without an entry: 0 x 0, and its texture is its texture index, none yet.
        CBackground* sky = Background_Get(0);
        EXPECT_EQ(sky->GetWidth(), 0);
        EXPECT_EQ(sky->GetTexture(), -1);
        EXPECT_TRUE(sky->m_transparent);
        // With one: the entry's bounding size, and a registered handle.
        CBackground* b = Background_Get(2);
        EXPECT_EQ(b->GetWidth(), 24);
        EXPECT_EQ(b->GetHeight(), 12);
        EXPECT_EQ(GR_TPE_FromHandle(b->GetTexture()), b->GetTPE());
        EXPECT_EQ(b->GetTexture(), Background_Get(3)->GetTexture()) << "one entry, one handle";
        if (newGameModel) {
            EXPECT_EQ(b->m_tileset[4], 3);
            EXPECT_EQ(b->m_tileset[7], 7);
            EXPECT_EQ(b->m_frameLength, 250000);
            ASSERT_NE(b->m_frames, nullptr);
            // Cells are stored tile by tile: tile 1, frame 1 is cell 1 x 2 + 1 = 3, which holds 6.
            EXPECT_EQ(b->m_frames[1 * 2 + 1], 6u);
        } else {
            // The old model carries no tileset data, so the fields keep their defaults, 0 and, for
            // the last one, -1.
            EXPECT_EQ(b->m_tileset[4], 0);
            EXPECT_EQ(b->m_tileset[7], -1);
            EXPECT_EQ(b->m_frames, nullptr);
        }
        // A game-data background keeps its own entry and gets no texture.
        const TPE* own = b->GetTPE();
        b->CreateTexture();
        b->CreateTPE();
        EXPECT_EQ(b->GetTPE(), own);
        EXPECT_EQ(b->GetTextureIndex(), -1);
    }
    Background_Free_All();
    EXPECT_EQ(Background_Count(), 0);
}

TEST(BackgroundTable, DamagedRecordsAreRefused) {
    BackgroundRecord tiles = Record("bg_tiles", false);
    tiles.tilesetVersion = 2;
    tiles.tileset[5] = -1;
    EXPECT_FALSE(Pack({tiles}, {}, true).ok) << "a negative frame count";

    // A frame table that claims more cells than the image holds.
    std::vector<uint32_t> cells(4, 0);
    tiles.tileset[5] = 2, tiles.tileset[6] = 2;
    tiles.frames = {reinterpret_cast<const uint8_t*>(cells.data()), 16};
    PackedBackgrounds packed = Pack({tiles}, {}, true);
    ASSERT_TRUE(packed.ok);
    // Grow the tile count in place past the end of the image.
    uint32_t record = Image_ReadU32(packed.image.data() + 8 + 8 + 4);  // BGND is the first chunk
    // At 2 frames per tile and 4 bytes per cell this claims 0x80000000 bytes, far more than the
    // image has.
    uint32_t huge = 0x10000000;
    // The tileset values begin 24 bytes into the record, and index 6 is the tile count.
    std::memcpy(packed.image.data() + record + 24 + 4 * 6, &huge, 4);
    std::vector<BackgroundRecord> read;
    // A fresh reader is needed to parse the changed bytes. The payload starts at 16, after the two
    // headers, and its length is at 12.
    ChunkIn in(packed.image.data(), uint32_t(packed.image.size()), 16, Image_ReadU32(packed.image.data() + 12),
               ChunkTag("BGND"));
    BGND_Layout(in, read, true);
    EXPECT_FALSE(in.Ok());
}

using BackgroundDrawTest = GfxTest;

TEST_F(BackgroundDrawTest, ABitmapBackgroundOwnsItsTextureAndEntryAndDrawsTurnedInDegrees) {
    std::vector<BackgroundRecord> records = {Record("bg_made", false)};
    BGND_Load(records, nullptr, false);
    CBackground* b = Background_Get(0);
    // Red on the left half, green on the right (words 0xAARRGGBB).
    auto* bitmap = new CBitmap32(8, 4, 0);
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 8; ++x) bitmap->data.pixels[y * 8 + x] = x < 4 ? 0xFFFF0000u : 0xFF00FF00u;
    b->SetBitmap(bitmap);
    // Has to follow SetBitmap: the texture and the entry checked below are made from the bitmap's
    // pixels.
    Background_InitTextures();
    ASSERT_GE(b->GetTextureIndex(), 0);
    const TPE* first = b->GetTPE();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->boundingWidth, 8);
    EXPECT_EQ(b->GetTexture(), GR_TPE_Handle(first));
    int64_t staleHandle = b->GetTexture();
    b->CreateTPE();
    EXPECT_EQ(GR_TPE_FromHandle(staleHandle), nullptr) << "the replaced entry's handle names nothing";
    EXPECT_NE(b->GetTPE(), nullptr);

    Graphics::Clear(0xFF000000u, 1.0f, 0, 7);
    // Upright at (4, 4), twice its size: red then green.
    ASSERT_TRUE(b->DrawGeneral(0, 0, 8, 4, 4, 4, 2, 2, 0, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 1));
    // A quarter turn counter-clockwise about (40, 30): the image's top row
    // runs upwards from the pivot, its left half lowest.
    ASSERT_TRUE(b->DrawGeneral(0, 0, 8, 4, 40, 30, 2, 2, 90, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 1));
    Graphics::Flush();
    // The upright copy covers (4, 4) to (20, 12), changing colour at x = 12. Screen words hold red
    // in the lowest byte, so the bitmap's red 0xFFFF0000 reads back as 0xFF0000FF.
    EXPECT_TRUE(Near(ScreenPixel(6, 6), 0xFF0000FFu));
    EXPECT_TRUE(Near(ScreenPixel(18, 6), 0xFF00FF00u));
    // The turned copy covers x 40 to 48 and y 14 to 30, with red below y = 22 on screen and green
    // above it.
    EXPECT_TRUE(Near(ScreenPixel(42, 26), 0xFF0000FFu));
    EXPECT_TRUE(Near(ScreenPixel(42, 16), 0xFF00FF00u));
    EXPECT_TRUE(Near(ScreenPixel(30, 26), 0xFF000000u)) << "nothing to the left of the pivot";
    Background_Shutdown();
    EXPECT_EQ(Background_Count(), 0);
}

}  // namespace
