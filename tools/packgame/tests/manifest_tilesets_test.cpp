/*
 * Checks how a tileset description turns a source image into a padded tile sheet with a frame
 * table, and how rows of tile cells become 32-bit words. Source paints pixels that tell where they
 * came from, and Read passes them through Manifest_ReadTileset, which fills the record and
 * replaces the image in place, so a new image is built for each call. Read turns a ManifestError
 * into its text, and an empty string means success. The test of tile rows calls its reader
 * directly.
 */
#include "tools/packgame/manifest_tilesets.h"

#include <gtest/gtest.h>

#include <json-c/json.h>

#include <cstring>
#include <string>
#include <vector>

#include "runtime/data/chunk_layouts.h"
#include "tools/packgame/manifest.h"
#include "tools/packgame/manifest_json.h"
#include "tools/packgame/png_pixels.h"

namespace {

// A source image of 3 x 2 tiles of 2 x 2 pixels after a 1-pixel offset,
// 1 pixel apart; each pixel's red is its tile number, green its x, blue its y.
PngPixels Source() {
    PngPixels image;
    // Tiles start every 3 pixels from 1, at x = 1, 4 and 7, and no gap follows the last one: the
    // width is 9 and, in the same way, the height is 6.
    image.width = 1 + 3 * 3 - 1;
    image.height = 1 + 2 * 3 - 1;
    // The offset and the gaps keep 0xEE, which is no tile number or coordinate here, so a pixel
    // copied from between the tiles shows up.
    image.rgba.assign(size_t(image.width) * image.height * 4, 0xEE);
    for (int t = 0; t < 6; ++t)
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 2; ++x) {
                // Tile 4 is in row 1, column 1, so its first pixel is at (4, 4), byte (4 * 9 + 4)
                // * 4 = 160.
                uint8_t* p = &image.rgba[(size_t(1 + (t / 3) * 3 + y) * image.width + size_t(1 + (t % 3) * 3 + x)) * 4];
                p[0] = uint8_t(t), p[1] = uint8_t(x), p[2] = uint8_t(y), p[3] = 0xFF;
            }
    return image;
}

std::string Read(const char* json, BackgroundRecord& r, PngPixels& image, ManifestPack& pack) {
    json_object* value = json_tokener_parse(json);
    std::string error;
    try {
        Manifest_ReadTileset(value, "backgrounds[0].tileset", pack, r, image);
    } catch (const ManifestError& e) {
        error = e.what();
    }
    // Released after the try block, so the parsed tree is freed whether or not the reader threw.
    json_object_put(value);
    return error;
}

TEST(ManifestTilesets, TilesAreLaidOutWithBordersAndAFrameTable) {
    ManifestPack pack;
    BackgroundRecord r;
    PngPixels image = Source();
    ASSERT_EQ(Read(R"({"tileWidth": 2, "tileHeight": 2, "offsetX": 1, "offsetY": 1, "separationX": 1,
                       "separationY": 1, "border": 1, "columns": 4, "collisionSprite": 3, "frameLengthMs": 250,
                       "animations": {"2": [2, 5], "4": [4]}})",
                   r, image, pack),
              "");
    // Six tiles in rows of four padded 4 x 4 cells.
    ASSERT_EQ(image.width, 16u);
    ASSERT_EQ(image.height, 8u);
    auto at = [&](int x, int y) { return &image.rgba[(size_t(y) * image.width + size_t(x)) * 4]; };
    for (int t = 0; t < 6; ++t) {
        int left = (t % 4) * 4, top = (t / 4) * 4;
        EXPECT_EQ(at(left + 1, top + 1)[0], t);
        EXPECT_EQ(at(left + 2, top + 2)[1], 1) << "the tile's own pixel (1, 1)";
        EXPECT_EQ(at(left + 2, top + 2)[2], 1);
        // These two pixels are corners of the border, bottom left and top right, so they show that
        // the edge is repeated diagonally too.
        EXPECT_EQ(at(left + 0, top + 3)[0], t) << "the border repeats the tile's edge";
        EXPECT_EQ(at(left + 3, top + 0)[1], 1);
    }
    EXPECT_EQ(r.tilesetVersion, 2u);
    const int32_t expected[8] = {2, 2, 1, 1, 4, 2, 6, 3};
    EXPECT_EQ(std::vector<int32_t>(r.tileset, r.tileset + 8), std::vector<int32_t>(expected, expected + 8));
    // The manifest gives milliseconds and the record holds microseconds.
    EXPECT_EQ(r.frameLength, 250000);
    ASSERT_EQ(r.frames.size, 6u * 2 * 4);
    std::vector<uint32_t> frames(12);
    std::memcpy(frames.data(), r.frames.data, r.frames.size);
    // Every tile gets as many entries as the longest animation, here two. Tile 2 plays 2 and 5,
    // tile 4 has its single frame repeated, and a tile without an animation repeats its own
    // number.
    EXPECT_EQ(frames, (std::vector<uint32_t>{0, 0, 1, 1, 2, 5, 3, 3, 4, 4, 5, 5}));
}

TEST(ManifestTilesets, MistakesAreNamed) {
    struct Case {
        const char* json;
        const char* error;
    } cases[] = {
        {R"({"tileWidth": 0, "tileHeight": 2})", "tileWidth: must be at least 1"},
        {R"({"tileWidth": 20, "tileHeight": 2})", "holds no whole tile"},
        {R"({"tileWidth": 2, "tileHeight": 2, "animations": {"12": [1]}})", "must name a tile of the set"},
        {R"({"tileWidth": 2, "tileHeight": 2, "animations": {"1": [12]}})", "animations.1"},
        {R"({"tileWidth": 2, "tileHeight": 2, "animations": {"1": []}})", "needs at least one frame"},
        {R"({"tileWidth": 2, "tileHeight": 2, "columns": 0})", "columns: must be at least 1"},
        {R"({"tileWidth": 2, "tileHeight": 2, "colums": 3})", "colums"},
        {R"({"tileWidth": 1, "tileHeight": 1, "border": 400})", "lays out larger than a page"},
    };
    for (const Case& c : cases) {
        ManifestPack pack;
        BackgroundRecord r;
        PngPixels image = Source();
        EXPECT_NE(Read(c.json, r, image, pack).find(c.error), std::string::npos) << c.json;
    }
    ManifestPack oldModel;
    // The same description that is valid with a default pack must be refused once the header names
    // the old game model.
    oldModel.header.gameModel = 1;
    BackgroundRecord r;
    PngPixels image = Source();
    EXPECT_NE(Read(R"({"tileWidth": 2, "tileHeight": 2})", r, image, oldModel).find("layer game model"),
              std::string::npos);
}

TEST(ManifestTilesets, RowsGiveIndicesWithTheirFlags) {
    json_object* value = json_tokener_parse(R"([[1, "2m", "3f"], ["4r", "5mfr", 2684354561]])");
    int32_t width = 0, height = 0;
    std::vector<uint32_t> words;
    Manifest_ReadTileRows(value, "layers[0].rows", width, height, words);
    json_object_put(value);
    EXPECT_EQ(width, 3);
    EXPECT_EQ(height, 2);
    // The letters set bits above the index: m is 0x10000000, f is 0x20000000 and r is 0x40000000,
    // so "5mfr" gives 0x70000005. A bare number is taken as the whole word: 2684354561 is
    // 0xA0000001.
    EXPECT_EQ(words, (std::vector<uint32_t>{1, 0x10000002, 0x20000003, 0x40000004, 0x70000005, 0xA0000001}));

    // In turn: rows of unequal length, a text without a number, an unknown letter, an index too
    // large for the text form, and an empty row. The text 600000 is refused although a larger bare
    // number passes above.
    for (const char* bad : {R"([[1, 2], [3]])", R"([["x"]])", R"([["5q"]])", R"([["600000"]])", R"([[]])"}) {
        json_object* rows = json_tokener_parse(bad);
        EXPECT_THROW(Manifest_ReadTileRows(rows, "rows", width, height, words), ManifestError) << bad;
        json_object_put(rows);
    }
}

}  // namespace
