/*
 * Exercises the tag tables and the language table through their public calls, with small inputs
 * whose results can be worked out by hand. The tag tests share static tables, so their fixture
 * empties these around each test. Expected lists are compared in order, which pins down where a
 * removal puts the last tag and how found assets are sorted.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/assets/language.h"
#include "runtime/assets/tags.h"
#include "runtime/data/chunk_layouts.h"

namespace {

// These go into the top byte of an asset's key, so sprites sort before paths.
constexpr int32_t kSprite = 1, kPath = 5;

// Copies the tags into strings so that they compare by content. A missing list and an empty one
// look the same here; tests that need the difference ask GetAssetTags.
std::vector<std::string> TagsOf(int32_t index, int32_t kind) {
    std::vector<std::string> texts;
    if (const std::vector<const char*>* tags = TagManager::GetAssetTags(index, kind))
        for (const char* tag : *tags) texts.emplace_back(tag);
    return texts;
}

class TagsTest : public ::testing::Test {
protected:
    // The tables are static and would otherwise carry tags from one test into the next.
    void SetUp() override { TagManager::Reset(); }
    void TearDown() override { TagManager::Reset(); }
};

TEST_F(TagsTest, AddingKeepsOneCopyOfEachTagAndRemovingMovesTheLastIntoTheHole) {
    // The second "a" and the empty text are dropped, yet the call answers true because at least
    // one tag was new.
    EXPECT_TRUE(TagManager::AddTags(3, kSprite, {"a", "b", "a", "", "c"}));
    EXPECT_EQ(TagsOf(3, kSprite), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_FALSE(TagManager::AddTags(3, kSprite, {"c"}));
    EXPECT_FALSE(TagManager::AddTags(-1, kSprite, {"d"}));

    // Taking "a" out of {a, b, c} moves "c" to the front, giving {c, b}. The unknown name is
    // skipped and does not spoil the true answer.
    EXPECT_TRUE(TagManager::RemoveTags(3, kSprite, {"a", "never made"}));
    EXPECT_EQ(TagsOf(3, kSprite), (std::vector<std::string>{"c", "b"}));
    EXPECT_FALSE(TagManager::RemoveTags(3, kSprite, {"a"}));
    EXPECT_FALSE(TagManager::RemoveTags(4, kSprite, {"b"})) << "an asset without a list";
    // The same index of another kind is another asset.
    EXPECT_EQ(TagManager::GetAssetTags(3, kPath), nullptr);
}

TEST_F(TagsTest, HasAnswersForEveryAndForAnyTag) {
    TagManager::AddTags(0, kPath, {"t"});
    TagManager::AddTags(1, kPath, {"u"});  // u exists, but not on path 0
    struct Case {
        std::vector<const char*> names;
        bool all, expected;
    };
    // Covers both modes with names that are carried, known but not carried, and never interned.
    // "never" fails the all mode at the count check, before any list is searched.
    const Case kCases[] = {
        {{"t"}, true, true},
        {{"t", "u"}, true, false},
        {{"t", "never"}, true, false},
        {{"t", "never"}, false, true},
        {{"never"}, false, false},
        {{}, true, true},  // the builtins never pass an empty list
        {{}, false, false},
    };
    for (const Case& c : kCases) EXPECT_EQ(TagManager::HasTags(0, kPath, c.names, c.all), c.expected);
    EXPECT_FALSE(TagManager::HasTags(2, kPath, {"t"}, false)) << "no list";
}

TEST_F(TagsTest, ClearingEmptiesTheListButKeepsIt) {
    EXPECT_FALSE(TagManager::ClearTags(0, kSprite));
    TagManager::AddTags(0, kSprite, {"x", "y"});
    EXPECT_TRUE(TagManager::ClearTags(0, kSprite));
    EXPECT_TRUE(TagsOf(0, kSprite).empty());
    // Tells an emptied list from one that never existed, which TagsOf cannot do.
    EXPECT_NE(TagManager::GetAssetTags(0, kSprite), nullptr);
    EXPECT_FALSE(TagManager::HasTags(0, kSprite, {"x"}, false));
    EXPECT_TRUE(TagManager::ClearTags(0, kSprite)) << "the list is still there";
}

TEST_F(TagsTest, AssetIdsFollowTheKindFilter) {
    TagManager::AddTags(7, kPath, {"t"});
    TagManager::AddTags(2, kSprite, {"t", "u"});
    TagManager::AddTags(9, kSprite, {"u"});
    std::vector<int32_t> kinds;
    // Sprite 2 comes before path 7 although it was tagged later: key order puts kind 1 ahead of
    // kind 5.
    EXPECT_EQ(TagManager::GetAssetIds({"t"}, -1, &kinds), (std::vector<int32_t>{2, 7}));
    EXPECT_EQ(kinds, (std::vector<int32_t>{kSprite, kPath}));
    // Sprite 2 carries both tags but is listed once.
    EXPECT_EQ(TagManager::GetAssetIds({"t", "u"}, kSprite), (std::vector<int32_t>{2, 9}));
    EXPECT_TRUE(TagManager::GetAssetIds({"never"}, -1).empty());
}

TEST_F(TagsTest, LoadingInternsByTextAndAnUnknownVersionLeavesNoTags) {
    // Two copies of one text, as a careless writer would store them.
    std::string first = "enemy", second = "enemy";
    TagsChunk chunk;
    chunk.names = {first.c_str()};
    // Sprite 4 uses the second copy of the text and path 1 the first; the null tag has to be
    // skipped.
    chunk.assets = {{kSprite << 24 | 4, {second.c_str(), nullptr}}, {kPath << 24 | 1, {first.c_str()}}};
    ASSERT_TRUE(TagManager::Load(chunk));
    EXPECT_EQ(TagsOf(4, kSprite), (std::vector<std::string>{"enemy"}));
    EXPECT_TRUE(TagManager::RemoveTags(4, kSprite, {"enemy"})) << "both copies are one tag";
    // Sprite 4 now has an empty list, so only path 1 is left.
    EXPECT_EQ(TagManager::GetAssetIds({"enemy"}, -1), (std::vector<int32_t>{1}));

    // The rest of the chunk is unchanged, so the version alone causes the refusal, and the tags of
    // the first load must be gone too.
    chunk.version = 2;
    EXPECT_FALSE(TagManager::Load(chunk));
    EXPECT_EQ(TagManager::GetAssetTags(1, kPath), nullptr);
    EXPECT_FALSE(TagManager::HasTags(1, kPath, {"enemy"}, false));
}

TEST(LanguageTest, TablesKeepEveryLanguagesTextsAndAnEmptyChunkLeavesNone) {
    LanguageChunk chunk;
    chunk.keys = {"k0", "k1", "k2"};
    chunk.languages = {{"english", "en", {"a", "b", "c"}}, {"italiano", "it", {"x", "y", "z"}}};
    Language_Manager::Load(chunk);
    EXPECT_EQ(Language_Manager::State(), 0);
    EXPECT_EQ(Language_Manager::LanguageCount(), 2);
    EXPECT_EQ(Language_Manager::EntryCount(), 3);
    EXPECT_STREQ(Language_Manager::Text(1, 2), "z");
    EXPECT_STREQ(Language_Manager::LanguageName(1), "italiano");
    // Languages 0 and 1 exist, so 2 is the first index outside.
    EXPECT_EQ(Language_Manager::Text(2, 0), nullptr);

    // The keys are still there: a lack of languages alone is enough to leave the whole table
    // empty, entries of the earlier load included.
    chunk.languages.clear();
    Language_Manager::Load(chunk);
    EXPECT_EQ(Language_Manager::State(), -1);
    EXPECT_EQ(Language_Manager::EntryCount(), 0);
}

}  // namespace
