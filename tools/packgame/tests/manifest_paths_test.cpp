/*
 * Packs small game JSON texts into an image in memory, finds the PATH chunk in it and reads the
 * paths back through PATH_Layout. One test follows good paths there and back, one damages the
 * point count in a good image, and one feeds in wrong JSON and checks the place named in the
 * error. PathChunk returns the offset of the chunk's data, and ReadPaths relies on the size word
 * standing right before it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/data/chunk_layouts.h"
#include "tools/packgame/manifest.h"

namespace {

std::string Game(const std::string& paths) {
    return R"({"header": {"version": 15, "name": "g"}, "paths": )" + paths + "}";
}

// The PATH chunk's data offset in the image, 0 when there is none.
uint32_t PathChunk(const std::vector<uint8_t>& image) {
    // A chunk is a tag word, a size word and then its data, and the first one starts at byte 8. A
    // chunk at 8 with 20 bytes of data puts the next at 8 + 8 + 20 = 36. The at + 8 test keeps
    // both header words inside the image.
    for (uint32_t at = 8; at + 8 <= image.size(); at += 8 + Image_ReadU32(image.data() + at + 4))
        if (Image_ReadU32(image.data() + at) == ChunkTag("PATH")) return at + 8;
    return 0;
}

bool ReadPaths(const std::vector<uint8_t>& image, std::vector<PathRecord>& paths, std::string& error) {
    uint32_t at = PathChunk(image);
    EXPECT_NE(at, 0u);
    ChunkIn in(image.data(), uint32_t(image.size()), at, Image_ReadU32(image.data() + at - 4), ChunkTag("PATH"));
    PATH_Layout(in, paths);
    error = in.Ok() ? "" : in.Error();
    return in.Ok();
}

TEST(ManifestPaths, PathsReadBackAtTheirIndices) {
    std::vector<uint8_t> image;
    std::string error;
    ASSERT_TRUE(Manifest_PackGameJson(Game(R"([{"name": "pth_a", "kind": "smooth", "closed": false,
                                                "precision": 6, "points": [[1, 2], [3.5, -4, 50]]},
                                               null,
                                               {"name": "pth_b"}])"),
                                      ".", image, error))
        << error;
    std::vector<PathRecord> paths;
    ASSERT_TRUE(ReadPaths(image, paths, error)) << error;
    ASSERT_EQ(paths.size(), 3u);
    EXPECT_STREQ(paths[0].name, "pth_a");
    EXPECT_EQ(paths[0].kind, 1);
    EXPECT_FALSE(paths[0].closed);
    EXPECT_EQ(paths[0].precision, 6);
    ASSERT_EQ(paths[0].points.size(), 2u);
    // A point without a third number gets speed 100.
    EXPECT_FLOAT_EQ(paths[0].points[0].speed, 100);
    EXPECT_FLOAT_EQ(paths[0].points[1].x, 3.5f);
    EXPECT_FLOAT_EQ(paths[0].points[1].y, -4);
    EXPECT_FLOAT_EQ(paths[0].points[1].speed, 50);
    // The null entry still takes index 1, so pth_b stays at index 2.
    EXPECT_FALSE(paths[1].present);
    EXPECT_TRUE(paths[2].present);
    // pth_b gives nothing but a name, which shows the defaults: kind 0, closed, no points.
    EXPECT_EQ(paths[2].kind, 0);
    EXPECT_TRUE(paths[2].closed);
    EXPECT_TRUE(paths[2].points.empty());
}

TEST(ManifestPaths, APointCountPastTheDataIsRefused) {
    std::vector<uint8_t> image;
    std::string error;
    ASSERT_TRUE(Manifest_PackGameJson(Game(R"([{"name": "p", "points": [[0, 0], [1, 1]]}])"), ".", image, error));
    uint32_t at = PathChunk(image);
    // The second word of the chunk's data is the image offset of the first path's record, and the
    // point count stands 16 bytes into that record.
    uint32_t record = Image_ReadU32(image.data() + at + 4);
    // The last count, 16777216, is positive even as a signed number, so a sign test alone would
    // not refuse it; the count has to be held against the data left.
    for (uint32_t count : {0x80000000u, 0xFFFFFFFFu, 0x1000000u}) {
        std::vector<uint8_t> damaged = image;
        for (int b = 0; b < 4; ++b) damaged[record + 16 + b] = uint8_t(count >> (8 * b));
        std::vector<PathRecord> paths;
        EXPECT_FALSE(ReadPaths(damaged, paths, error)) << count;
    }
}

TEST(ManifestPaths, MistakesNameWhereTheyStand) {
    struct Case {
        const char* paths;
        const char* error;
    } cases[] = {
        {R"([{"points": []}])", "paths[0]: has no name"},
        {R"([{"name": "p", "kind": "curved"}])", "paths[0].kind"},
        {R"([{"name": "p", "precision": 9}])", "paths[0].precision"},
        {R"([{"name": "p", "points": [[1]]}])", "paths[0].points[0]"},
        {R"([{"name": "p", "points": [[1, 2, 3, 4]]}])", "paths[0].points[0]"},
        {R"([{"name": "p", "speed": 3}])", "unknown key \"speed\""},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> image;
        std::string error;
        EXPECT_FALSE(Manifest_PackGameJson(Game(c.paths), ".", image, error)) << c.paths;
        EXPECT_NE(error.find(c.error), std::string::npos) << c.paths << " gave " << error;
    }
}

}  // namespace
