// The asset lookup and tag builtins as the registry holds them: every name
// with its declared argument count, and the errors and notices of calls that
// give them wrong arguments. Also the tag and language chunks read from a
// packed game.
#include <string>
#include <vector>

#include "runtime/assets/language.h"
#include "runtime/assets/tags.h"
#include "runtime/core/array.h"
#include "runtime/host/runtime_install.h"
#include "runtime/host/tests/program_run_test_support.h"

namespace {

double Number(const RValue& value) {
    return RValue_ToReal(&value);
}

// The function table and the tags are global, so each test starts by emptying both and registering
// the builtins in the runtime's own order, and empties them again before the base class tears
// down. Without that, one test's tags or a second registration would show up in the next.
class AssetBuiltinsTest : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        Code_Function_Free();
        InitKXLFunctions(Runtime_BuiltinOrder());
        TagManager::Reset();
    }
    void TearDown() override {
        TagManager::Reset();
        Code_Function_Free();
        HostTest::TearDown();
    }
};

TEST_F(AssetBuiltinsTest, EveryNameIsRegisteredWithItsArgumentCount) {
    const std::pair<const char*, int32_t> kNames[] = {
        {"asset_get_index", 1}, {"asset_get_type", 1},     {"tag_get_asset_ids", 2}, {"tag_get_assets", 1},
        {"asset_get_tags", 1},  {"asset_add_tags", 2},     {"asset_remove_tags", 2}, {"asset_has_tags", 2},
        {"asset_has_any_tag", 2}, {"asset_clear_tags", 1},
    };
    for (const auto& [name, argc] : kNames) {
        // The index is asserted before it is used, since a name that isn't found must not reach
        // Code_Function_Entry.
        int index = Code_Function_FindBuiltin(name);
        ASSERT_GE(index, 0) << name;
        EXPECT_EQ(Code_Function_Entry(index)->m_argc, argc) << name;
    }
    // Each once: a second registration would hide nothing but shift every index after it.
    for (const auto& [name, argc] : kNames) {
        int count = 0;
        // A lookup by name gives a single index and can't show a duplicate, so the whole table is
        // walked and equal names are counted.
        for (int i = 0; i < Code_Function_Count(); ++i)
            if (const RFunction* entry = Code_Function_Entry(i); entry && std::string(entry->m_name) == name) ++count;
        EXPECT_EQ(count, 1) << name;
    }
}

TEST_F(AssetBuiltinsTest, WrongArgumentsRaiseTheBuiltinsOwnTexts) {
    struct Case {
        const char* name;
        std::vector<RValue> args;
        const char* error;
    };
    // The first six cases name the asset by index without saying its kind, which an index alone
    // leaves open. The others pass too few or too many arguments. The texts are compared exactly:
    // asset_has_tags reports itself as "asset_has_tag()".
    const Case kCases[] = {
        {"asset_add_tags", {RValue(5.0), Text("t")}, "asset_add_tags() - asset type argument is required"},
        {"asset_remove_tags", {RValue(5.0), Text("t")}, "asset_remove_tags() - asset type argument is required"},
        {"asset_has_tags", {RValue(5.0), Text("t")}, "asset_has_tag() - asset type argument is required"},
        {"asset_has_any_tag", {RValue(5.0), Text("t")}, "asset_has_any_tag() - asset type argument is required"},
        {"asset_get_tags", {RValue(5.0)}, "asset_get_tags() - asset type argument is required"},
        {"asset_clear_tags", {RValue(5.0)}, "asset_clear_tags() - asset type argument is required"},
        {"asset_add_tags", {Text("a")}, "asset_add_tags() - wrong number of arguments"},
        {"asset_has_tags", {Text("a"), Text("t"), RValue(1.0), RValue(1.0)}, "asset_has_tag() - wrong number of arguments"},
        {"asset_get_tags", {}, "asset_get_tags() - wrong number of arguments"},
        {"asset_clear_tags", {Text("a"), RValue(1.0), RValue(1.0)}, "asset_clear_tags() - wrong number of arguments"},
        {"tag_get_assets", {Text("t"), RValue(1.0)}, "tag_get_assets() - wrong number of arguments"},
        {"tag_get_asset_ids", {Text("t")}, "tag_get_asset_ids() - wrong number of arguments"},
    };
    for (const Case& c : kCases) {
        // Emptied for each case, because the comparison below wants exactly one error, that of
        // this call.
        g_capturedErrors.clear();
        RValue result = Call(nullptr, c.name, c.args);
        EXPECT_EQ(g_capturedErrors, std::vector<std::string>{c.error}) << c.name;
        // The default stays in place when errors are suppressed.
        bool arrayResult = std::string(c.name) == "asset_get_tags" || std::string(c.name).rfind("tag_", 0) == 0;
        // rfind from position 0 can match only at the start, so it tests for the prefix "tag_".
        // asset_get_tags also gives an array but begins with "asset_", hence its own comparison.
        EXPECT_EQ(result.Kind(), arrayResult ? uint32_t(VALUE_ARRAY) : uint32_t(VALUE_NUMBER)) << c.name;
    }
    // With the kind given, an index is enough, existing or not.
    g_capturedErrors.clear();
    // The third argument is the kind. It is accepted although the registry declares two arguments
    // for this name.
    EXPECT_EQ(Number(Call(nullptr, "asset_add_tags", {RValue(5.0), Text("t"), RValue(1.0)})), 1.0);
    EXPECT_TRUE(g_capturedErrors.empty());
}

TEST_F(AssetBuiltinsTest, TagsOfAWrongKindAreANoticeNotAnError) {
    // The number 7 stands where the tags belong. The call adds nothing and returns 0, and the
    // notice counts parameters from 1. In tag_get_asset_ids the tags come first, so its notice
    // names parameter 1.
    RValue added = Call(nullptr, "asset_add_tags", {RValue(2.0), RValue(7.0), RValue(1.0)});
    EXPECT_EQ(RValue_ToReal(&added), 0.0);
    EXPECT_TRUE(Logged(HostConsole::Debug, "asset_add_tags: parameter 2 should be string or array of strings\n"));
    RValue ids = Call(nullptr, "tag_get_asset_ids", {RValue(3.0), RValue(1.0)});
    EXPECT_EQ(Array_Length(ids.pArray), 0);
    EXPECT_TRUE(Logged(HostConsole::Debug, "tag_get_asset_ids: parameter 1 should be string or array of strings\n"));
    // An empty array is no list at all, and no notice.
    g_capturedLines.clear();
    // The two notices above had to be cleared first, or the check for no lines would fail. The
    // errors are not cleared, so the last check covers the wrong-kind calls as well.
    EXPECT_EQ(Number(Call(nullptr, "asset_has_tags", {RValue(2.0), Values({}), RValue(1.0)})), 0.0);
    EXPECT_EQ(Number(Call(nullptr, "asset_add_tags", {RValue(2.0), Values({}), RValue(1.0)})), 0.0);
    EXPECT_TRUE(g_capturedLines.empty());
    EXPECT_TRUE(g_capturedErrors.empty());
}

TEST_F(AssetBuiltinsTest, ATagTableOfAnotherVersionIsLoggedAndTheGameRunsUntagged) {
    TagsChunk tags;
    tags.version = 2;
    tags.names = {"t"};
    // The asset's id holds the kind above bit 24 and the index below it: 1 << 24 | 0 is kind 1,
    // index 0, the pair (0, 1) asked for below.
    tags.assets = {{1 << 24 | 0, {"t"}}};
    ASSERT_TRUE(Load(GameWith([&](FormWriter& writer) { Pack_TAGS(writer, tags); })));
    EXPECT_TRUE(Logged(HostConsole::Runner, "unknown TAGS_VERSION:2 expected:1\n"));
    // The load itself succeeds; only the tags are left out, so the asset has no list at all.
    EXPECT_EQ(TagManager::GetAssetTags(0, 1), nullptr);

    // The lambda takes tags by reference, so the second game differs only in its version. That its
    // tag is found shows the version alone kept the first table out.
    tags.version = 1;
    ASSERT_TRUE(Load(GameWith([&](FormWriter& writer) { Pack_TAGS(writer, tags); })));
    EXPECT_TRUE(TagManager::HasTags(0, 1, {"t"}, true));
}

TEST_F(AssetBuiltinsTest, TheLanguageTableIsReadFromItsChunk) {
    LanguageChunk languages;
    languages.header = 1;
    languages.keys = {"hello", "bye", "again"};
    // Each language lists its texts in the order of the keys. Text(1, 2) is therefore the second
    // language's third text, "ancora", which belongs to the key "again".
    languages.languages = {{"en", "English", {"hello", "bye", "again"}}, {"it", "Italiano", {"ciao", "addio", "ancora"}}};
    ASSERT_TRUE(Load(GameWith([&](FormWriter& writer) { Pack_LANG(writer, languages); })));
    EXPECT_EQ(Language_Manager::State(), 0);
    EXPECT_STREQ(Language_Manager::Text(1, 2), "ancora");
    EXPECT_STREQ(Language_Manager::Key(1), "bye");

    // The keys stay in the chunk, but with no language to read them in the state becomes -1
    // instead of 0, and the game still loads.
    languages.languages.clear();
    ASSERT_TRUE(Load(GameWith([&](FormWriter& writer) { Pack_LANG(writer, languages); })));
    EXPECT_EQ(Language_Manager::State(), -1);
}

}  // namespace
