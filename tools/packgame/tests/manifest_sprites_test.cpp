/*
 * Checks how frames are placed on texture pages and how sprites travel from PNG files and
 * game.json into an image and back. The ShelfPacker tests call the packers directly with sizes.
 * The SpriteFolder tests write a temporary folder, run Manifest_Pack on it and read back the
 * packed chunks, down to the single pixels of a page. Frame builds small images whose colours
 * depend on position, so a pixel that lands in the wrong place is seen.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "runtime/core/memory_manager.h"
#include "runtime/data/chunk_layouts.h"
#include "runtime/gfx/qoif.h"
#include "tools/packgame/manifest.h"
#include "tools/packgame/png_pixels.h"
#include "tools/packgame/shelf_packer.h"

namespace {

namespace fs = std::filesystem;

TEST(ShelfPacker, PlacesDoNotOverlapAndStayOnTheirPage) {
    struct Case {
        std::vector<ShelfSize> sizes;
        // pages is the exact number expected, so a packer that wastes room fails as well. In the
        // second case the cells 2, 3 and 3 wide make a row 8 high, and the 8x2 cell fits below it:
        // 8 + 2 = 10, one page.
        uint32_t pageSize, gap, pages;
    } cases[] = {
        {{{4, 4}, {4, 4}, {4, 4}}, 10, 1, 3},  // a 6x6 cell with its gap leaves no room for another
        {{{2, 8}, {3, 1}, {3, 1}, {8, 2}}, 10, 0, 1},
        {{{10, 10}, {1, 1}}, 10, 0, 2},
        {{{1, 1}, {1, 1}, {1, 1}, {1, 1}}, 4, 1, 4},
    };
    for (const Case& c : cases) {
        std::vector<ShelfPlace> places;
        uint32_t pages = 0;
        ASSERT_TRUE(Shelf_Pack(c.sizes, c.pageSize, c.gap, places, pages));
        EXPECT_EQ(pages, c.pages);
        for (size_t i = 0; i < places.size(); ++i) {
            const ShelfPlace& a = places[i];
            EXPECT_LT(a.page, pages);
            // The gap is kept at the page edge too. With x and y at least the gap, the unsigned
            // subtraction in the overlap test below does not wrap past zero.
            EXPECT_GE(a.x, c.gap);
            EXPECT_GE(a.y, c.gap);
            EXPECT_LE(a.x + c.sizes[i].width + c.gap, c.pageSize);
            EXPECT_LE(a.y + c.sizes[i].height + c.gap, c.pageSize);
            for (size_t j = 0; j < i; ++j) {
                const ShelfPlace& b = places[j];
                if (a.page != b.page) continue;
                // Cells with their gaps are disjoint.
                bool apart = a.x + c.sizes[i].width + c.gap <= b.x - c.gap ||
                             b.x + c.sizes[j].width + c.gap <= a.x - c.gap ||
                             a.y + c.sizes[i].height + c.gap <= b.y - c.gap ||
                             b.y + c.sizes[j].height + c.gap <= a.y - c.gap;
                EXPECT_TRUE(apart) << i << " and " << j;
            }
        }
    }
    std::vector<ShelfPlace> places;
    uint32_t pages = 0;
    // Width 9 and a gap of 1 on both sides make 11, more than the page's 10, so the pack is
    // refused.
    EXPECT_FALSE(Shelf_Pack({{9, 1}}, 10, 1, places, pages));
}

// Frames above the limit each get a page of their own, of power-of-two
// sides that hold the frame and its gap, after the shared pages; the rest
// share the smallest page that holds them.
TEST(ShelfPacker, LargeFramesGetPagesOfTheirOwnAfterTheSharedOnes) {
    struct Case {
        const char* name;
        std::vector<ShelfSize> sizes;
        std::vector<ShelfPage> pages;
        std::vector<ShelfPlace> alone;  // the places of the frames above the limit, in order
    } cases[] = {
        {"small frames only", {{4, 4}, {8, 8}}, {{16, 16}}, {}},
        {"a frame at the limit still shares", {{16, 16}}, {{32, 32}}, {}},
        {"wide and tall frames alone", {{4, 4}, {30, 2}, {3, 17}}, {{8, 8}, {32, 4}, {8, 32}}, {{1, 1, 1}, {2, 1, 1}}},
        {"a frame whose gap reaches the next power", {{31, 31}}, {{64, 64}}, {{0, 1, 1}}},
        {"no shared frame", {{40, 20}}, {{64, 32}}, {{0, 1, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<ShelfPlace> places;
        std::vector<ShelfPage> pages;
        // 16 is the side limit for sharing, 64 the largest page side and 1 the gap. The 30x2 frame
        // with its gaps is 32x4, powers of two already, so that is its page. The 31x31 frame comes
        // to 33, which goes up to 64.
        ASSERT_TRUE(Shelf_PackApart(c.sizes, 16, 8, 64, 1, places, pages));
        ASSERT_EQ(pages.size(), c.pages.size());
        for (size_t i = 0; i < pages.size(); ++i) {
            EXPECT_EQ(pages[i].width, c.pages[i].width) << i;
            EXPECT_EQ(pages[i].height, c.pages[i].height) << i;
        }
        // Counts the frames above the limit as they come, to pair them with c.alone, which lists
        // them in the same order.
        size_t k = 0;
        for (size_t i = 0; i < c.sizes.size(); ++i) {
            const ShelfPlace& at = places[i];
            ASSERT_LT(at.page, pages.size());
            EXPECT_LE(at.x + c.sizes[i].width + 1, pages[at.page].width) << i;
            EXPECT_LE(at.y + c.sizes[i].height + 1, pages[at.page].height) << i;
            if (c.sizes[i].width <= 16 && c.sizes[i].height <= 16) continue;
            ASSERT_LT(k, c.alone.size());
            EXPECT_EQ(at.page, c.alone[k].page) << i;
            EXPECT_EQ(at.x, c.alone[k].x) << i;
            EXPECT_EQ(at.y, c.alone[k].y) << i;
            ++k;
        }
        EXPECT_EQ(k, c.alone.size());
    }
    std::vector<ShelfPlace> places;
    std::vector<ShelfPage> pages;
    // 63 plus a gap on both sides is 65, past the largest side of 64.
    EXPECT_FALSE(Shelf_PackApart({{4, 4}, {63, 2}}, 16, 8, 64, 1, places, pages));
}

// A folder of game.json and PNG frames, removed when the test ends.
class SpriteFolder : public ::testing::Test {
protected:
    // The process id keeps test programs that run at the same time out of each other's folder.
    // Tests in one process use the same path, so TearDown must clear it.
    fs::path path = fs::temp_directory_path() / ("sprite-folder-" + std::to_string(getpid()));
    void SetUp() override { fs::create_directories(path); }
    void TearDown() override { fs::remove_all(path); }
    // The stream is a temporary, closed at the end of the statement, so the file is complete
    // before Pack reads it. Binary mode keeps the bytes as they are on platforms that change line
    // ends.
    void Write(const std::string& name, const std::vector<uint8_t>& bytes) {
        std::ofstream(path / name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    }
    void WriteText(const std::string& name, const std::string& text) { std::ofstream(path / name) << text; }
    // Returns an empty string on success. A failure that sets no text of its own gives "failed",
    // so it cannot pass for a success.
    std::string Pack(std::vector<uint8_t>& image) {
        std::string error;
        if (!Manifest_Pack(path.string(), image, error) && error.empty()) error = "failed";
        return error;
    }
};

// A 9x3 frame: transparent except the pixels listed, each of its own colour.
PngPixels Frame(std::initializer_list<std::pair<uint32_t, uint32_t>> opaque) {
    PngPixels p;
    p.width = 9;
    p.height = 3;
    p.rgba.assign(9 * 3 * 4, 0);
    for (auto [x, y] : opaque) {
        // Four bytes a pixel, row by row: x 8, y 1 starts at (1 * 9 + 8) * 4 = 68 and gets the
        // colour 18, 21, 200, 255.
        uint8_t* px = &p.rgba[(y * 9 + x) * 4];
        px[0] = uint8_t(10 + x), px[1] = uint8_t(20 + y), px[2] = 200, px[3] = 255;
    }
    return p;
}

// Runs read on the chunks with the given tag and checks that reading went well. With no such
// chunk, read is not called and nothing fails here, so callers must check what they got.
template <class Read>
void ForChunk(const std::vector<uint8_t>& image, const char (&name)[5], Read read) {
    for (uint32_t at = 8; at + 8 <= image.size(); at += 8 + Image_ReadU32(image.data() + at + 4)) {
        uint32_t tag = Image_ReadU32(image.data() + at);
        if (tag != ChunkTag(name)) continue;
        ChunkIn in(image.data(), uint32_t(image.size()), at + 8, Image_ReadU32(image.data() + at + 4), tag);
        read(in);
        EXPECT_TRUE(in.Ok()) << in.Error();
    }
}

TEST_F(SpriteFolder, FramesGoOntoAPageWithTheirBoxAndMasks) {
    PngPixels a = Frame({{1, 0}, {8, 1}}), b = Frame({{2, 2}});
    Write("a.png", Png_Encode(a));
    Write("b.png", Png_Encode(b));
    WriteText("game.json", R"({"header": {"version": 15, "gameModel": 2},
        "sprites": [null, {"name": "spr_two", "frames": ["a.png", "b.png"], "origin": [4, 1]},
                    {"name": "spr_full", "frames": ["b.png"], "boundingBox": "full", "mask": "rectangle"}]})");
    std::vector<uint8_t> image;
    ASSERT_EQ(Pack(image), "");

    std::vector<SpriteRecord> sprites;
    ForChunk(image, "SPRT", [&](ChunkIn& in) { SPRT_Layout(in, sprites, true); });
    std::vector<TexturePage> pages;
    ForChunk(image, "TXTR", [&](ChunkIn& in) { TXTR_Layout(in, pages); });
    ASSERT_EQ(sprites.size(), 3u);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_FALSE(sprites[0].present);
    const SpriteRecord& two = sprites[1];
    EXPECT_STREQ(two.name, "spr_two");
    EXPECT_EQ(two.width, 9);
    EXPECT_EQ(two.height, 3);
    EXPECT_EQ(two.xOrigin, 4);
    EXPECT_EQ(two.yOrigin, 1);
    // Automatic: the opaque pixels of both frames.
    EXPECT_EQ((std::vector<int32_t>{two.left, two.top, two.right, two.bottom}), (std::vector<int32_t>{1, 0, 8, 2}));
    // Precise by default: a mask per frame, rows of 2 bytes, bit 7 leftmost.
    ASSERT_EQ(two.maskCount, 2u);
    // Nine bits need 2 bytes a row: 2 frames * 3 rows * 2 bytes = 12.
    ASSERT_EQ(two.masks.size, 12u);
    // Pixel (1,0) is 0x80 >> 1 = 0x40 in byte 0. Pixel (8,1) is the first bit of the second byte
    // in row 1, byte 3. The second frame starts at byte 6, and (2,2) is 0x80 >> 2 = 0x20 in byte
    // 10.
    const uint8_t expected[12] = {0x40, 0, 0, 0x80, 0, 0, 0, 0, 0, 0, 0x20, 0};
    EXPECT_EQ(std::vector<uint8_t>(two.masks.data, two.masks.data + 12), std::vector<uint8_t>(expected, expected + 12));
    const SpriteRecord& full = sprites[2];
    EXPECT_EQ((std::vector<int32_t>{full.left, full.top, full.right, full.bottom}), (std::vector<int32_t>{0, 0, 8, 2}));
    EXPECT_EQ(full.collisionKind, 0);
    EXPECT_EQ(full.maskCount, 0u);

    // Each frame's entry cuts its own pixels out of the page.
    PngPixels page;
    int32_t pageWidth = 0, pageHeight = 0;
    uint8_t* decoded = QOIF_Decode(pages[0].data.data, int32_t(pages[0].data.size), &pageWidth, &pageHeight);
    ASSERT_NE(decoded, nullptr);
    page.width = uint32_t(pageWidth);
    page.height = uint32_t(pageHeight);
    // Copies the pixels before the decoder's buffer goes back to MemoryManager. The size_t cast
    // comes first so the product is worked out in that type, not in int.
    page.rgba.assign(decoded, decoded + size_t(pageWidth) * pageHeight * 4);
    MemoryManager::Free(decoded);
    const PngPixels* sources[] = {&a, &b};
    for (size_t f = 0; f < 2; ++f) {
        TexturePageEntry e;
        // two.frames holds image offsets of page entries, so the reader is opened right on one
        // entry, with the entry size as its bound.
        ChunkIn in(image.data(), uint32_t(image.size()), two.frames[f], TEXTURE_PAGE_ENTRY_SIZE, ChunkTag("TPAG"));
        TexturePageEntry_Layout(in, e);
        EXPECT_EQ(e.texture, 0);
        // The whole 9x3 frame is kept, transparent border and all. These checks must stop the
        // test, because the loop below indexes 9x3 pixels from the entry's corner.
        ASSERT_EQ(e.sourceWidth, 9);
        ASSERT_EQ(e.sourceHeight, 3);
        EXPECT_EQ(e.boundingWidth, 9);
        for (uint32_t y = 0; y < 3; ++y)
            for (uint32_t x = 0; x < 9; ++x)
                for (uint32_t c = 0; c < 4; ++c)
                    ASSERT_EQ(page.rgba[((e.sourceY + y) * page.width + e.sourceX + x) * 4 + c],
                              sources[f]->rgba[(y * 9 + x) * 4 + c])
                        << "frame " << f << " pixel " << x << "," << y;
    }
}

TEST_F(SpriteFolder, MaskShapesSharedMasksAndNineSliceReachTheRecord) {
    // A 9 x 3 frame opaque everywhere but in its corners.
    PngPixels frame = Frame({});
    for (uint32_t y = 0; y < 3; ++y)
        for (uint32_t x = 0; x < 9; ++x)
            if ((x != 0 && x != 8) || y == 1) frame.rgba[(y * 9 + x) * 4 + 3] = 255;
    Write("f.png", Png_Encode(frame));
    // This frame's one opaque pixel, (4,1), is also opaque in f.png, so a shared mask with more
    // bits than that proves the second frame was merged in.
    Write("g.png", Png_Encode(Frame({{4, 1}})));
    WriteText("game.json", R"({"header": {"version": 15, "gameModel": 2}, "sprites": [
        {"name": "spr_diamond", "frames": ["f.png"], "mask": "diamond", "boundingBox": "full"},
        {"name": "spr_shared", "frames": ["g.png", "f.png"], "separateMasks": false},
        {"name": "spr_nine", "frames": ["f.png"],
         "nineSlice": {"left": 2, "top": 1, "right": 3, "bottom": 0, "tileModes": ["repeat", "mirror", "blank", "hide", "stretch"]}}]})");
    std::vector<uint8_t> image;
    ASSERT_EQ(Pack(image), "");
    std::vector<SpriteRecord> sprites;
    ForChunk(image, "SPRT", [&](ChunkIn& in) { SPRT_Layout(in, sprites, true); });
    ASSERT_EQ(sprites.size(), 3u);
    // The diamond inscribed in the full 9 x 3 box: the middle row across, the three centre columns elsewhere.
    const SpriteRecord& diamond = sprites[0];
    EXPECT_EQ(diamond.collisionKind, 1);
    ASSERT_EQ(diamond.maskCount, 1u);
    // 0x1C is 00011100, x 3 to 5. 0xFF and 0x80 together are x 0 to 8.
    const uint8_t diamondBits[6] = {0x1C, 0x00, 0xFF, 0x80, 0x1C, 0x00};
    EXPECT_EQ(std::vector<uint8_t>(diamond.masks.data, diamond.masks.data + 6), std::vector<uint8_t>(diamondBits, diamondBits + 6));
    // One mask for two frames holds both frames' pixels.
    const SpriteRecord& shared = sprites[1];
    ASSERT_EQ(shared.maskCount, 1u);
    // Byte 2 starts row 1, opaque from x 0 to 7 in its first byte; byte 0 starts row 0, where x 0
    // is a clear corner, so 0x7F.
    EXPECT_EQ(shared.masks.data[2], 0xFF);
    EXPECT_EQ(shared.masks.data[0], 0x7F);
    EXPECT_FALSE(shared.nineSlice.present);
    const SpriteRecord& nine = sprites[2];
    ASSERT_TRUE(nine.nineSlice.present);
    EXPECT_TRUE(nine.extended);
    EXPECT_EQ((std::vector<int32_t>{nine.nineSlice.left, nine.nineSlice.top, nine.nineSlice.right,
                                    nine.nineSlice.bottom, nine.nineSlice.enabled}),
              (std::vector<int32_t>{2, 1, 3, 0, 1}));
    // The modes are stored as numbers in the order given: repeat 1, mirror 2, blank 3, hide 4,
    // stretch 0.
    EXPECT_EQ((std::vector<int32_t>(nine.nineSlice.tileModes, nine.nineSlice.tileModes + 5)),
              (std::vector<int32_t>{1, 2, 3, 4, 0}));
    EXPECT_EQ(nine.frames.size(), 1u) << "the frames still follow the versioned record";
    EXPECT_EQ(nine.maskCount, 1u);
}

// A sprite's own sequence goes into the record and reads back; a message
// count that runs past the data fails the read instead of reaching past it.
TEST_F(SpriteFolder, ASpritesSequenceReadsBackAndABadCountFailsTheRead) {
    Write("f.png", Png_Encode(Frame({{4, 1}})));
    WriteText("game.json", R"({"header": {"version": 15, "gameModel": 2}, "sprites": [
        {"name": "spr_seq", "frames": ["f.png"],
         "sequence": {"name": "spr_seq", "playbackSpeed": 8, "playbackSpeedType": 1, "xorigin": 2,
                      "messages": [{"frame": 1, "events": ["a", "b"]}],
                      "tracks": [{"kind": "SpriteFramesTrack", "keyframes": [{"frame": 0, "length": 1, "value": 0}]}]}}]})");
    std::vector<uint8_t> image;
    ASSERT_EQ(Pack(image), "");
    std::vector<SpriteRecord> sprites;
    ForChunk(image, "SPRT", [&](ChunkIn& in) { SPRT_Layout(in, sprites, true); });
    ASSERT_EQ(sprites.size(), 1u);
    const SequenceSource& seq = sprites[0].sequence;
    ASSERT_TRUE(seq.present);
    EXPECT_EQ(seq.playbackSpeed, 8);
    EXPECT_EQ(seq.playbackSpeedType, 1);
    EXPECT_EQ(seq.xorigin, 2);
    ASSERT_EQ(seq.messageEvents.size(), 1u);
    ASSERT_EQ(seq.messageEvents[0].channels.size(), 1u);
    EXPECT_EQ(seq.messageEvents[0].channels[0].texts.size(), 2u);
    ASSERT_EQ(seq.tracks.size(), 1u);
    EXPECT_EQ(seq.tracks[0].keyframes.size(), 1u);

    // The message key count of the sequence record (after its leading word and fixed fields).
    for (uint32_t at = 8; at + 8 <= image.size(); at += 8 + Image_ReadU32(image.data() + at + 4)) {
        if (Image_ReadU32(image.data() + at) != ChunkTag("SPRT")) continue;
        // The chunk's data starts 8 bytes after its header does. The second word of the data is
        // the offset of the first sprite's record, and the word 76 bytes into that record is the
        // offset of its sequence.
        const uint32_t record = Image_ReadU32(image.data() + at + 12);
        const uint32_t sequenceAt = Image_ReadU32(image.data() + record + 76);
        ASSERT_GT(sequenceAt, 0u);
        // The test packed one message key, so finding 1 here supports the offset before the word
        // is overwritten. A layout change that moves the count is likely to stop the test here
        // instead of damaging another field.
        ASSERT_EQ(Image_ReadU32(image.data() + sequenceAt + 4 + 32), 1u);
        // The count becomes 0x7F7F7F7F, about two billion and positive as a signed number. The
        // four bytes are equal, so byte order plays no part.
        for (int i = 0; i < 4; ++i) image[sequenceAt + 4 + 32 + i] = 0x7f;
        std::vector<SpriteRecord> bad;
        ChunkIn in(image.data(), uint32_t(image.size()), at + 8, Image_ReadU32(image.data() + at + 4),
                   ChunkTag("SPRT"));
        SPRT_Layout(in, bad, true);
        EXPECT_FALSE(in.Ok());
    }
}

TEST_F(SpriteFolder, SpriteMistakesNameWhereTheyStand) {
    Write("a.png", Png_Encode(Frame({{0, 0}})));
    PngPixels small;
    small.width = small.height = 2;
    small.rgba.assign(16, 255);
    Write("small.png", Png_Encode(small));
    WriteText("not.png", "plain text");
    struct Case {
        const char* sprite;
        const char* error;
    } cases[] = {
        {R"({"frames": ["a.png"]})", "sprites[0]: has no name"},
        {R"({"name": "s"})", "sprites[0]: has no frames"},
        {R"({"name": "s", "frames": []})", "sprites[0].frames"},
        {R"({"name": "s", "frames": ["gone.png"]})", "gone.png: cannot be read"},
        {R"({"name": "s", "frames": ["not.png"]})", "not.png: is not a PNG image"},
        {R"({"name": "s", "frames": ["a.png", "small.png"]})", "small.png: is not the size"},
        {R"({"name": "s", "frames": ["a.png"], "mask": "round"})", "sprites[0].mask"},
        {R"({"name": "s", "frames": ["a.png"], "boundingBox": [0, 0, 9, 2]})", "sprites[0].boundingBox"},
        {R"({"name": "s", "frames": ["a.png"], "boundingBox": "some"})", "sprites[0].boundingBox"},
        {R"({"name": "s", "frames": ["a.png"], "origin": [1]})", "sprites[0].origin"},
        {R"({"name": "s", "frames": ["a.png"], "colour": 1})", "unknown key \"colour\""},
        {R"({"name": "s", "frames": ["a.png"], "nineSlice": {"left": -1}})", "margins must not be negative"},
        {R"({"name": "s", "frames": ["a.png"], "nineSlice": {"tileModes": ["stretch"]}})", "sprites[0].nineSlice.tileModes"},
        {R"({"name": "s", "frames": ["a.png"], "nineSlice": {"tileModes": ["a", "b", "c", "d", "e"]}})",
         "sprites[0].nineSlice.tileModes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sprite);
        // Opening the file again empties it, so each case sees its own sprite alone. a.png is 9x3,
        // so the box with right edge 9 is out of range: the last column is 8.
        WriteText("game.json", std::string(R"({"header": {"version": 15}, "sprites": [)") + c.sprite + "]}");
        std::vector<uint8_t> image;
        std::string error = Pack(image);
        // If the pack succeeds, error is empty and the search fails, so an accepted mistake is
        // caught too.
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
}

}  // namespace
