/*
 * Checks the table of builtin functions: how it grows, how a name resolves to an id, how the
 * running builtin is tracked and how the start-up order fills it. Small marker routines are
 * registered and then recognised by address or result, while fake lookups take the place of script
 * and extension tables. Ids follow registration order, so many expectations depend on the exact
 * sequence of adds. The table, lookups and log sink are process-wide, and the fixtures clear them
 * between tests.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "runtime/core/value.h"
#include "runtime/data/code_references.h"
#include "runtime/script/builtin_modules.h"
#include "runtime/script/builtin_registry.h"
#include "runtime/script/script.h"

namespace {

// The tests tell entries apart by these addresses. Setting different results keeps the two bodies
// from being identical, so that a linker which folds equal functions cannot merge them.
void RoutineA(RValue& result, CInstance*, CInstance*, int, RValue*) { result = 1.0; }
void RoutineB(RValue& result, CInstance*, CInstance*, int, RValue*) { result = 2.0; }
// Looks at the running name from within the call; the test expects it to be empty again once the
// call returns.
void RecordRunning(RValue& result, CInstance*, CInstance*, int argc, RValue*) {
    result = (double)argc;
    EXPECT_STREQ(Builtin_RunningName(), "recorder");
}

// Fake script and extension tables.
int FindScript(const char* name) { return std::string(name) == "shared" ? 7 : -1; }
// The name shared is known to both fakes and ext_only just to this one, so the result tells which
// was asked first. Code_Function_Find adds an offset to the index returned: script 7 comes out as
// 100007, extension 3 as 500003.
int FindExtension(const char* name) {
    std::string text(name);
    return text == "shared" || text == "ext_only" ? 3 : -1;
}

class Registry : public ::testing::Test {
protected:
    void SetUp() override { Code_Function_Free(); }
    void TearDown() override {
        Code_Function_Free();
        // Without this, later tests would still resolve shared and ext_only through the fakes.
        Code_Function_SetScriptLookup(nullptr);
        Code_Function_SetExtensionLookup(nullptr);
    }
};

TEST_F(Registry, GrowsByFiveHundredKeepingEntries) {
    // The table stores the pointers it is given, so the texts are static and outlive the test
    // body.
    static std::vector<std::string> names;
    names.clear();
    // All names are built before the first add. Growing the vector moves its strings, and a short
    // text stored inside the string object moves with them, which would leave the table pointing
    // at freed memory.
    for (int i = 0; i < 501; ++i) names.push_back("f" + std::to_string(i));
    // Argument counts cycle through -1, 0 and 1 (entry 4 gets 4 % 3 - 1 = 0), so entries shifted
    // by one while the table grows would show.
    for (int i = 0; i < 500; ++i) Code_Function_Add(names[i].c_str(), RoutineA, i % 3 - 1, 0);
    EXPECT_EQ(Code_Function_Capacity(), 500);
    // The 501st entry forces the growth, from 500 to 1000, and the loop below checks that the
    // first 500 came through it.
    Code_Function_Add(names[500].c_str(), RoutineB, 2, 1);
    EXPECT_EQ(Code_Function_Capacity(), 1000);
    ASSERT_EQ(Code_Function_Count(), 501);
    for (int i = 0; i < 501; ++i) {
        const char* name = nullptr;
        TRoutine routine = nullptr;
        int32_t argc = 99;
        Code_Function_GetEntry(i, &name, &routine, &argc);
        // On const char pointers ASSERT_EQ compares addresses, not texts, which is exactly what
        // shows that nothing was copied.
        ASSERT_EQ(name, names[i].c_str()) << "names are kept, not copied";
        EXPECT_EQ(routine, i < 500 ? RoutineA : RoutineB);
        EXPECT_EQ(argc, i < 500 ? i % 3 - 1 : 2);
    }
}

TEST_F(Registry, GetEntryOutsideLeavesOutputs) {
    Code_Function_Add("only", RoutineA, 1, 0);
    // With one entry, 1 is the first index past the end.
    for (int index : {-1, 1, 100000}) {
        // Filled beforehand, so that an output left alone differs from one overwritten with a
        // default.
        const char* name = "kept";
        TRoutine routine = RoutineB;
        int32_t argc = 42;
        Code_Function_GetEntry(index, &name, &routine, &argc);
        EXPECT_STREQ(name, "kept");
        EXPECT_EQ(routine, RoutineB);
        EXPECT_EQ(argc, 42);
        EXPECT_EQ(Code_Function_Entry(index), nullptr);
    }
}

TEST_F(Registry, FindOrderScriptsExtensionsBuiltins) {
    // Takes id 0, which a caller must not mistake for a failed lookup; the returned bool tells the
    // two apart.
    Code_Function_Add("zero", RoutineA, 0, 0);
    Code_Function_Add("shared", RoutineA, 0, 0);
    Code_Function_Add("ext_only", RoutineA, 0, 0);
    Code_Function_Add("dup", RoutineA, 0, 0);
    Code_Function_Add("dup", RoutineB, 0, 0);
    Code_Function_SetScriptLookup(FindScript);
    Code_Function_SetExtensionLookup(FindExtension);
    struct Row {
        const char* name;
        bool found;
        int32_t id;
    } rows[] = {
        {"shared", true, 100007},   // a script hides the extension and the builtin
        {"ext_only", true, 500003}, // an extension hides the builtin
        {"zero", true, 0},
        {"dup", true, 3},           // the first entry of a repeated name
        {"Zero", false, -1},        // names match exactly
        {"missing", false, -1},
        {"", false, -1},
        {nullptr, false, -1},
    };
    for (const Row& row : rows) {
        // A value no row expects: on failure the lookup itself has to write -1.
        int32_t id = 12345;
        EXPECT_EQ(Code_Function_Find(row.name, &id), row.found) << (row.name ? row.name : "null");
        EXPECT_EQ(id, row.id) << (row.name ? row.name : "null");
    }
    // With the script lookup gone the name falls through to the extension, which still comes
    // before the builtin at id 1.
    Code_Function_SetScriptLookup(nullptr);
    int32_t id = 0;
    EXPECT_TRUE(Code_Function_Find("shared", &id));
    EXPECT_EQ(id, 500003);
}

TEST_F(Registry, LoadedScriptHidesBuiltinOfTheSameName) {
    Code_Function_Add("random", RoutineA, 1, 0);
    Code_Function_Add("choose", RoutineA, -1, 0);
    // Slot 1 stays as default construction leaves it. It still counts towards the ids, so the
    // script in slot 2 becomes 100002.
    std::vector<ScriptSource> scripts(3);
    scripts[0] = {true, "random", 0};
    scripts[2] = {true, "random", 1};
    ASSERT_TRUE(Script_Load(scripts));
    int32_t id = 0;
    EXPECT_TRUE(Code_Function_Find("random", &id));
    EXPECT_EQ(id, 100002) << "the last script of that name";
    EXPECT_TRUE(Code_Function_Find("choose", &id));
    EXPECT_EQ(id, 1);
    // The fixture does not touch loaded scripts, so the test has to drop them itself, or random
    // would keep resolving to a script in later tests.
    Script_Free();
    Script_Init();
}

TEST_F(Registry, ReplaceFirstMatchKeepingCount) {
    Code_Function_Add("dup", RoutineA, 2, 0);
    Code_Function_Add("dup", RoutineA, 3, 0);
    // Swaps just the routine of the first match; its argument count stays 2 and the second dup
    // keeps RoutineA.
    Code_Function_Replace("dup", RoutineB);
    EXPECT_EQ(Code_Function_Entry(0)->m_routine, RoutineB);
    EXPECT_EQ(Code_Function_Entry(0)->m_argc, 2);
    EXPECT_EQ(Code_Function_Entry(1)->m_routine, RoutineA);
    // An unknown or null name changes nothing and, unlike an add, creates no entry.
    Code_Function_Replace("absent", RoutineB);
    Code_Function_Replace(nullptr, RoutineB);
    EXPECT_EQ(Code_Function_Count(), 2);
    EXPECT_EQ(Code_Function_Entry(1)->m_routine, RoutineA);
}

// The name index follows the table: a name added after a lookup is found,
// a repeated one still finds its first entry, and a freed table finds none.
TEST_F(Registry, LookupsFollowAddsAndFree) {
    int32_t id = 0;
    // Asked before the name exists, so a name index built by this lookup is already out of date
    // when late is added.
    EXPECT_FALSE(Code_Function_Find("late", &id));
    Code_Function_Add("early", RoutineA, 0, 0);
    EXPECT_TRUE(Code_Function_Find("early", &id));
    Code_Function_Add("late", RoutineA, 0, 0);
    Code_Function_Add("early", RoutineB, 0, 0);
    EXPECT_TRUE(Code_Function_Find("late", &id));
    EXPECT_EQ(id, 1);
    EXPECT_TRUE(Code_Function_Find("early", &id));
    EXPECT_EQ(id, 0);
    EXPECT_EQ(Code_Function_FindBuiltin("early"), 0);
    Code_Function_Free();
    EXPECT_FALSE(Code_Function_Find("early", &id));
    EXPECT_EQ(Code_Function_FindBuiltin("late"), -1);
    // Ids start again at 0 after the free, so late moves from 1 to 0 and a remembered id would be
    // wrong.
    Code_Function_Add("late", RoutineB, 0, 0);
    EXPECT_TRUE(Code_Function_Find("late", &id));
    EXPECT_EQ(id, 0);
}

TEST_F(Registry, CallSetsAndRestoresRunningBuiltin) {
    Code_Function_Add("recorder", RecordRunning, -1, 0);
    RValue result;
    // The routine returns its argument count, so 4.0 shows that argc was passed on. It does not
    // read the arguments, which is why a null array will do here.
    EXPECT_TRUE(Builtin_Call(0, result, nullptr, nullptr, 4, nullptr));
    EXPECT_EQ(result.val, 4.0);
    EXPECT_STREQ(Builtin_RunningName(), "");
    // Index 1 is just past the single entry; the call reports false and runs nothing.
    EXPECT_FALSE(Builtin_Call(1, result, nullptr, nullptr, 0, nullptr));
}

// InitKXLFunctions: the order's steps, log lines, repeated names, checked mode.
std::vector<std::string> g_log;
void Capture(const char* text) { g_log.push_back(text); }
void RegisterGame() { Code_Function_Add("instance_create", RoutineA, 3, 0); }
void RegisterCamera() { Code_Function_Add("camera_create", RoutineA, 0, 0); }
void RegisterMath() { Code_Function_Add("random", RoutineA, 1, 0); }
void RegisterInput() {
    Code_Function_Add("keyboard_check", RoutineA, 1, 0);
    Code_Function_Add("random", RoutineB, 1, 0);  // a slip: the name exists already
    Code_Function_Add("gesture_drag_time", RoutineA, 1, 0);
}
// Variants can be attached only to a name already in the table, so ds_grid_create, which is not
// registered, is refused. The first routine serves checked mode and the second unchecked mode.
void RegisterDs() {
    Code_Function_Add("ds_grid_set", RoutineA, 4, 0);
    EXPECT_TRUE(Builtin_AddCheckedVariants("ds_grid_set", RoutineA, RoutineB));
    EXPECT_FALSE(Builtin_AddCheckedVariants("ds_grid_create", RoutineA, RoutineB));
}

class Modules : public Registry {
protected:
    void SetUp() override {
        Registry::SetUp();
        g_log.clear();
        Builtin_SetLogSink(Capture);
    }
    void TearDown() override {
        // Otherwise lines logged by later tests would still be collected in g_log.
        Builtin_SetLogSink(nullptr);
        Registry::TearDown();
    }
};

TEST_F(Modules, RegisterInTheOrderGivenWithLogLines) {
    // Steps with nothing to register still write their line; within a step
    // the functions run as listed, not by name or by address.
    const BuiltinOrder order = {
        {"Empty..", {}},
        {"Game..", {RegisterCamera, RegisterGame}},
        {"Math..", {RegisterMath}},
        {"Interaction..", {RegisterInput}},
        {"DS..", {RegisterDs}},
    };
    Code_Function_Add("layer_get_id", RoutineA, 1, 0);  // early initialisation comes first
    InitKXLFunctions(order);

    std::vector<std::string> names;
    for (int i = 0; i < Code_Function_Count(); ++i) names.push_back(Code_Function_Entry(i)->m_name);
    // Both entries named random stay in the table, which puts ds_grid_set at index 7 for the
    // checks below.
    EXPECT_EQ(names, (std::vector<std::string>{"layer_get_id", "camera_create", "instance_create", "random",
                                               "keyboard_check", "random", "gesture_drag_time", "ds_grid_set"}));
    // The repeated name is reported after the Fini line, so names are checked once all steps have
    // run.
    std::vector<std::string> expected = {
        "Empty..", "Game..", "Math..", "Interaction..", "DS..", "Fini\n",
        "Builtin random is registered more than once\n",
    };
    EXPECT_EQ(g_log, expected);
    EXPECT_TRUE(Builtin_IsCheckedMode());

    // Leaving checked mode rewrites the routine in the existing entry; its place and its argument
    // count do not change.
    Builtin_SetCheckedMode(false);
    EXPECT_FALSE(Builtin_IsCheckedMode());
    EXPECT_EQ(Code_Function_Entry(7)->m_routine, RoutineB);
    EXPECT_EQ(Code_Function_Entry(7)->m_argc, 4);
    Builtin_SetCheckedMode(true);
    EXPECT_EQ(Code_Function_Entry(7)->m_routine, RoutineA);

    // A second pass starts again in checking mode, with the variants it registers.
    Builtin_SetCheckedMode(false);
    // This also drops layer_get_id, which is not added again, so ds_grid_set is at index 6 in the
    // second pass.
    Code_Function_Free();
    InitKXLFunctions(order);
    EXPECT_TRUE(Builtin_IsCheckedMode());
    EXPECT_EQ(Code_Function_Entry(6)->m_routine, RoutineA);
}

TEST_F(Modules, CheckNamesCountsEachRepeatedNameOnce) {
    // Here a occurs three times, b twice and c once, so two names are repeated; each is reported
    // once, a before b.
    for (const char* name : {"a", "b", "a", "a", "c", "b"}) Code_Function_Add(name, RoutineA, 0, 0);
    g_log.clear();
    EXPECT_EQ(Code_Function_CheckNames(Capture), 2);
    EXPECT_EQ(g_log, (std::vector<std::string>{"a", "b"}));
}

}  // namespace
