/*
 * Packs small game descriptions held in the test and checks how code entries named in them end up
 * in the image. The fixture installs a known list of compiled entries around each test; one test
 * reads the chunks back and compares positions, the other expects a refusal with an exact message.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/data/chunk_layouts.h"
#include "tools/packgame/manifest.h"
#include "tools/packgame/manifest_code.h"

namespace {

// The order matters: the expected code indices below are positions in this list, and SetUp passes
// its length as 4.
const char* const kEntries[] = {"kxl_Script_a", "kxl_GlobalScript_a", "kxl_Script_b",
                                "kxl_Object_o_Create_0"};

// The entry list outlives a single test, so the one found at the start is kept and put back
// afterwards.
class ManifestCodeTest : public ::testing::Test {
protected:
    void SetUp() override { m_previous = Manifest_SetCompiledEntries({kEntries, 4}); }
    void TearDown() override { Manifest_SetCompiledEntries(m_previous); }

    // Puts code in as further members after a fixed header, so it must be valid JSON members
    // without a trailing comma.
    static std::string Game(const std::string& code) {
        return R"({"header": {"version": 15, "name": "demo", "roomOrder": [0]}, )" + code + "}";
    }

    ManifestEntryList m_previous{};
};

TEST_F(ManifestCodeTest, CodeIsWrittenAsPositionsInTheCompiledList) {
    std::vector<uint8_t> image;
    std::string error;
    ASSERT_TRUE(Manifest_PackGameJson(Game(R"("scripts": [{"index": 2, "name": "kxl_Script_b"},
                                                       {"index": 0, "name": "kxl_Script_a", "constructor": true}],
                                           "globalInit": ["kxl_GlobalScript_a", "kxl_Script_b"],
                                           "gameEnd": ["kxl_Object_o_Create_0"])"),
                                      ".", image, error))
        << error;
    std::vector<ScriptSource> scripts;
    std::vector<uint32_t> globals, gameEnd;
    // Chunks start after the first 8 bytes, each with a tag and a length of 4 bytes; the length
    // leaves out those 8, hence the step of 8 plus length.
    for (uint32_t at = 8; at < image.size(); at += 8 + Image_ReadU32(image.data() + at + 4)) {
        uint32_t tag = Image_ReadU32(image.data() + at);
        ChunkIn in(image.data(), uint32_t(image.size()), at + 8, Image_ReadU32(image.data() + at + 4), tag);
        if (tag == ChunkTag("SCPT")) SCPT_Layout(in, scripts);
        if (tag == ChunkTag("GLOB")) CodeList_Layout(in, globals);
        if (tag == ChunkTag("KXEN")) CodeList_Layout(in, gameEnd);
        EXPECT_TRUE(in.Ok()) << in.Error();
    }
    // Scripts are given as 2 then 0, so three slots are expected, with slot 1 not present.
    ASSERT_EQ(scripts.size(), 3u);
    EXPECT_TRUE(scripts[0].present);
    EXPECT_STREQ(scripts[0].name, "kxl_Script_a");
    // The constructor mark is the top bit over position 0; the plain script at position 2 stays 2.
    EXPECT_EQ(scripts[0].codeIndex, 0x80000000u);
    EXPECT_FALSE(scripts[1].present);
    EXPECT_STREQ(scripts[2].name, "kxl_Script_b");
    EXPECT_EQ(scripts[2].codeIndex, 2u);
    EXPECT_EQ(globals, (std::vector<uint32_t>{1, 2}));
    EXPECT_EQ(gameEnd, (std::vector<uint32_t>{3}));
}

TEST_F(ManifestCodeTest, CodeTheProgramDoesNotHaveIsRefused) {
    struct Case {
        const char* code;
        const char* error;
    } cases[] = {
        {R"("scripts": [{"index": 0, "name": "kxl_Script_c"}])",
         "scripts[0].name: names no compiled entry: kxl_Script_c"},
        {R"("scripts": [{"index": 0, "name": "kxl_GlobalScript_a"}])",
         "scripts[0].name: must name a kxl_Script_ entry"},
        {R"("scripts": [{"index": 1, "name": "kxl_Script_a"}, {"index": 1, "name": "kxl_Script_b"}])",
         "scripts[1].index: is given twice"},
        {R"("scripts": [{"name": "kxl_Script_a"}])", "scripts[0]: needs an index and a name"},
        {R"("globalInit": ["kxl_GlobalScript_b"])",
         "globalInit[0]: names no compiled entry: kxl_GlobalScript_b"},
        {R"("gameEnd": [3])", "gameEnd[0]: must be a text"},
    };
    // Whole messages are compared, so the path to the faulty member is checked along with the
    // reason.
    for (const Case& c : cases) {
        std::vector<uint8_t> image;
        std::string error;
        EXPECT_FALSE(Manifest_PackGameJson(Game(c.code), ".", image, error)) << c.code;
        EXPECT_EQ(error, c.error);
    }
}

}  // namespace
