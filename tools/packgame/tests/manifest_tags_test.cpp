// The manifest forms of asset tags, the language table and the filter and
// effect definitions: what the packer writes reads back through the chunk
// layouts, and mistakes name where they stand.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>
#include <unistd.h>

#include "runtime/data/chunk_layouts.h"
#include "tools/packgame/manifest.h"

namespace {

// The members are pasted in as raw JSON after a version 15 header and its comma, so they must be
// at least one whole member with no trailing comma.
std::string Game(const std::string& members) {
    return R"({"header": {"version": 15, "name": "g"}, )" + members + "}";
}

// The chunk's data offset and size in the image (offset 0: none).
std::pair<uint32_t, uint32_t> Chunk(const std::vector<uint8_t>& image, uint32_t tag) {
    // A chunk is a tag word, a size word and then its data, so each step is 8 plus the size. The
    // walk begins at 8, past the file's own header, and two whole words must remain before either
    // is read.
    for (uint32_t at = 8; at + 8 <= image.size(); at += 8 + Image_ReadU32(image.data() + at + 4))
        if (Image_ReadU32(image.data() + at) == tag) return {at + 8, Image_ReadU32(image.data() + at + 4)};
    return {0, 0};
}

// The array type takes a four-letter literal with its terminator. A missing chunk is reported with
// EXPECT and a plain return, since ASSERT cannot be used in a function that returns a value;
// callers wrap the call in ASSERT_TRUE to stop before they use an unfilled result.
template <class T, class Layout>
bool Read(const std::vector<uint8_t>& image, const char (&tag)[5], T& out, Layout layout) {
    auto [at, size] = Chunk(image, ChunkTag(tag));
    EXPECT_NE(at, 0u) << tag;
    if (!at) return false;
    ChunkIn in(image.data(), uint32_t(image.size()), at, size, ChunkTag(tag));
    layout(in, out);
    return in.Ok();
}

TEST(ManifestTags, TagsLanguagesAndEffectsReadBackAsWritten) {
    // Its own folder a process: two runs of the binary (two builds or checkouts) may run at once.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("manifest_tags_test_" + std::to_string(getpid()));
    std::filesystem::create_directories(folder / "effects");
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the packer opens it.
    std::ofstream(folder / "effects" / "glow.json") << R"({"name": "_filter_glow", "type": "filter"})";
    std::vector<uint8_t> image;
    std::string error;
    ASSERT_TRUE(Manifest_PackGameJson(
        Game(R"("tags": [{"kind": "sprite", "index": 2, "tags": ["a", "b"]}, {"kind": "room", "index": 0, "tags": ["b"]}],
                "languages": {"keys": ["k1", "k2"], "languages": [{"name": "en", "second": "English", "texts": ["x", null]}]},
                "effects": [{"name": "_filter_glow", "file": "effects/glow.json"}])"),
        folder.string(), image, error))
        << error;

    TagsChunk tags;
    ASSERT_TRUE(Read(image, "TAGS", tags, TAGS_Layout<ChunkIn>));
    // The two assets carry three tags between them (a, b and b), but the table holds each distinct
    // name once.
    ASSERT_EQ(tags.names.size(), 2u);
    EXPECT_STREQ(tags.names[1], "b");
    ASSERT_EQ(tags.assets.size(), 2u);
    // The key holds the kind from bit 24 up and the index below it: sprite 2 gives 0x01000002 and
    // room 0 gives 0x03000000.
    EXPECT_EQ(tags.assets[0].key, 1 << 24 | 2);
    EXPECT_EQ(tags.assets[1].key, 3 << 24);
    ASSERT_EQ(tags.assets[1].tags.size(), 1u);
    EXPECT_STREQ(tags.assets[1].tags[0], "b");

    LanguageChunk languages;
    ASSERT_TRUE(Read(image, "LANG", languages, LANG_Layout<ChunkIn>));
    ASSERT_EQ(languages.languages.size(), 1u);
    EXPECT_STREQ(languages.keys[1], "k2");
    EXPECT_STREQ(languages.languages[0].second, "English");
    EXPECT_STREQ(languages.languages[0].texts[0], "x");
    // A null in the manifest comes back as a null pointer and keeps its place, so texts[1] still
    // belongs to keys[1].
    EXPECT_EQ(languages.languages[0].texts[1], nullptr);

    std::vector<EffectDefinitionSource> effects;
    ASSERT_TRUE(Read(image, "FEDS", effects, FEDS_Layout<ChunkIn>));
    ASSERT_EQ(effects.size(), 1u);
    EXPECT_STREQ(effects[0].name, "_filter_glow");
    EXPECT_NE(std::string(effects[0].text).find("\"filter\""), std::string::npos);
    std::filesystem::remove_all(folder);
}

// Each message is looked for as a part of the error, so the packer may put more context around it.
// Positions count from zero.
TEST(ManifestTags, MistakesNameWhereTheyStand) {
    struct Case {
        const char* members;
        const char* error;
    } cases[] = {
        {R"("tags": [{"kind": "spirte", "index": 0, "tags": ["a"]}])", "tags[0].kind: is no asset kind"},
        {R"("tags": [{"kind": "sprite", "tags": ["a"]}])", "tags[0]: needs kind, index and tags"},
        {R"("tags": [{"kind": "sprite", "index": 0, "tags": [""]}])", "tags[0].tags: holds an empty tag"},
        {R"("languages": {"keys": ["a", "b"], "languages": [{"name": "en", "texts": ["x"]}]})",
         "languages.languages[0].texts: must hold one text for each of the 2 keys"},
        {R"("languages": {"keys": [], "tongues": []})", "unknown key \"tongues\""},
        {R"("effects": [{"file": "x.json"}])", "effects[0]: has no name"},
        {R"("effects": [{"name": "e", "file": "no_such_file.json"}])", "no_such_file.json: cannot be read"},
    };
    for (const Case& c : cases) {
        // A new error string for each case keeps one case's message from satisfying the next.
        std::vector<uint8_t> image;
        std::string error;
        EXPECT_FALSE(Manifest_PackGameJson(Game(c.members), ".", image, error)) << c.members;
        EXPECT_NE(error.find(c.error), std::string::npos) << c.members << " gave " << error;
    }
}

}  // namespace
