/*
 * Drives script loading, lookup, preparation and execution against a small native program built
 * from stub functions. The stubs append to g_calls and raised errors go to g_errors, so a test can
 * compare exactly what ran, in what order, and what was reported. Scripts and the global list both
 * name their code by its position in g_entries. A test therefore loads scripts, sets the global
 * list if it needs one, and only then calls Script_Prepare, which ties scripts to their functions
 * and runs the listed global code.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "runtime/core/error_report.h"
#include "runtime/core/value.h"
#include "runtime/script/builtin_registry.h"
#include "runtime/script/code.h"
#include "runtime/script/code_binding.h"
#include "runtime/script/compiled_code.h"
#include "runtime/data/code_references.h"
#include "runtime/script/script.h"

namespace {

std::vector<std::string> g_calls;
std::vector<std::string> g_errors;

void RecordError(const char* message) {
    g_errors.push_back(message);
}

// Leaves two traces: the sum shows that the argument values arrived, the logged count that argc
// did.
RValue& Alpha(CInstance*, CInstance*, RValue& result, int argc, RValue** args) {
    double sum = 0;
    for (int i = 0; i < argc; ++i) sum += args[i]->val;
    g_calls.push_back("alpha " + std::to_string(argc));
    result = sum;
    return result;
}
RValue& Beta(CInstance*, CInstance*, RValue& result, int, RValue**) {
    g_calls.push_back("beta");
    return result;
}
RValue& GlobalAlpha(CInstance*, CInstance*, RValue& result, int argc, RValue**) {
    g_calls.push_back("global alpha " + std::to_string(argc));
    return result;
}
// Leaving -100 in g_NewRoom is what stops the run of global code after this entry.
RValue& GlobalEnd(CInstance*, CInstance*, RValue& result, int, RValue**) {
    g_calls.push_back("game_end");
    g_NewRoom = -100;
    return result;
}
RValue& GlobalBeta(CInstance*, CInstance*, RValue& result, int, RValue**) {
    g_calls.push_back("global beta");
    return result;
}
// An event handler has no result or argument list, so Code_EventAsEntry adapts it to the table's
// signature. Logging the code object's name shows which entry the adapter passed on.
void CreateEvent(CInstance*, CInstance*, CCode* code, RValue*) {
    g_calls.push_back(std::string("event ") + code->m_name);
}
// Kept out of g_entries so that a lookup by function has something to miss.
RValue& Stray(CInstance*, CInstance*, RValue& result, int, RValue**) {
    return result;
}

NameIdRecord g_alphaRecord{"kxl_Script_alpha", 0};
NameIdRecord g_betaRecord{"kxl_Script_beta", 0};
NameIdRecord g_globalAlphaRecord{"kxl_GlobalScript_alpha", 0};

// Position is the code index the tests use: 0 and 1 are scripts, 2 to 4 global code, 5 an event.
// Reordering rows changes what every index below means.
const CompiledScriptEntry g_entries[] = {
    {"kxl_Script_alpha", Alpha, &g_alphaRecord},
    {"kxl_Script_beta", Beta, &g_betaRecord},
    {"kxl_GlobalScript_alpha", GlobalAlpha, &g_globalAlphaRecord},
    {"kxl_GlobalScript_end", GlobalEnd, nullptr},
    {"kxl_GlobalScript_beta", GlobalBeta, nullptr},
    {"kxl_Object_o_Create_0", Code_EventAsEntry(CreateEvent), nullptr},
};
// The 6 is the number of rows in g_entries and must change with them. Index 6 is then the first
// one outside the program.
const CompiledCodeInfo g_program{nullptr, 0, 0, 0, 6, nullptr, nullptr, g_entries, nullptr};

// SCPT with scripts {0 alpha, 1 none, 2 beta, 3 alpha again} and a GLOB list.
class Scripts : public ::testing::Test {
protected:
    void SetUp() override {
        g_calls.clear();
        g_errors.clear();
        g_NewRoom = -1;
        Error_SetRaiseHandler(RecordError);
        Code_SetCompiledCode(&g_program);
        Code_CreateCompiledCodeInfo();
        Script_Init();
    }
    // The compiled code info is released while its program is still set. Resetting g_NewRoom keeps
    // a game end raised by GlobalEnd from reaching later tests.
    void TearDown() override {
        Script_Free();
        Script_Init();
        Code_SetGlobalInitList({});
        Code_FreeCompiledCodeInfo();
        Code_SetCompiledCode(nullptr);
        Error_SetRaiseHandler(nullptr);
        Code_Function_SetScriptLookup(nullptr);
        g_NewRoom = -1;
    }

    // scripts: (name, code index); an empty name leaves the slot empty.
    void LoadScripts(const std::vector<std::pair<std::string, uint32_t>>& scripts) {
        // All names are stored before any c_str() is taken: a push_back that reallocates could
        // move the strings and leave earlier pointers dangling.
        names.clear();
        for (const auto& script : scripts) names.push_back(script.first);
        std::vector<ScriptSource> records(scripts.size());
        // A skipped record still occupies its position, so later scripts keep their indices.
        for (size_t i = 0; i < scripts.size(); ++i)
            if (!names[i].empty()) records[i] = ScriptSource{true, names[i].c_str(), scripts[i].second};
        ASSERT_TRUE(Script_Load(records));
    }
    void LoadGlobalList(const std::vector<uint32_t>& codes) { Code_SetGlobalInitList(codes); }

    // A member rather than a local, because the records carry bare pointers into these strings.
    std::vector<std::string> names;  // the image's texts
};

// Script_FindByName wants the exact stored text, prefix and case included, and gives an index.
// Script_FindIdByName also takes the name without its prefix and gives 100000 plus the index, so
// the duplicate at 3 yields 100003.
TEST_F(Scripts, NameLookupsPreferTheHighestIndex) {
    LoadScripts({{"kxl_Script_alpha", 0}, {"", 0}, {"kxl_Script_beta", 1}, {"kxl_Script_alpha", 0}});
    EXPECT_EQ(Script_Count(), 4);
    EXPECT_EQ(Script_FindByName("kxl_Script_alpha"), 3);
    EXPECT_EQ(Script_FindByName("kxl_Script_beta"), 2);
    EXPECT_EQ(Script_FindByName("alpha"), -1);
    EXPECT_EQ(Script_FindByName("kxl_script_alpha"), -1);
    EXPECT_EQ(Script_FindIdByName("alpha"), 100003);
    EXPECT_EQ(Script_FindIdByName("kxl_Script_alpha"), 100003);
    EXPECT_EQ(Script_FindIdByName("gamma"), -1);
    int32_t id = -1;
    EXPECT_TRUE(Code_Function_Find("kxl_Script_alpha", &id));
    EXPECT_EQ(id, 100003);
}

// Names lose the kxl_Script_ prefix if they have it, so "plain" comes back whole. Empty slot 1,
// index 6 just past the end and -1 all read as "<undefined>".
TEST_F(Scripts, IdsWithAndWithoutTheOffsetAgree) {
    LoadScripts({{"kxl_Script_alpha", 0},
                 {"", 0},
                 {"kxl_Script_beta", 1},
                 {"plain", 1},
                 {"x", 0},
                 {"kxl_Script_e", 1}});
    EXPECT_STREQ(Script_GetName(100005), "e");
    EXPECT_STREQ(Script_GetName(5), "e");
    EXPECT_STREQ(Script_GetName(3), "plain");
    struct Row {
        int id;
        bool exists;
        const char* name;
    } rows[] = {{0, true, "alpha"},        {100000, true, "alpha"},
                {1, false, "<undefined>"}, {100001, false, "<undefined>"},
                {6, false, "<undefined>"}, {-1, false, "<undefined>"}};
    for (const Row& row : rows) {
        EXPECT_EQ(Script_Exists(row.id), row.exists) << row.id;
        EXPECT_STREQ(Script_GetName(row.id), row.name) << row.id;
    }
    EXPECT_EQ(Script_GetByIndex(1), nullptr);
    EXPECT_EQ(Script_GetByIndex(6), nullptr);
}

TEST_F(Scripts, PreparedScriptsAreFoundByFunctionAndCodeIndexAndRun) {
    LoadScripts({{"kxl_Script_alpha", 0}, {"kxl_Script_beta", 1}});
    ASSERT_TRUE(Script_Prepare());
    EXPECT_EQ(Script_FindByFunction(Alpha), Script_GetByIndex(0));
    EXPECT_EQ(Script_FindByCodeIndex(1), Script_GetByIndex(1));
    EXPECT_EQ(Script_FindByFunction(Stray), nullptr);
    EXPECT_EQ(Script_FindByFunction(Stray), nullptr);  // answered by the cache
    // Entry 5 exists in the program, but no loaded script uses it.
    EXPECT_EQ(Script_FindByCodeIndex(5), nullptr);

    // Script_Perform takes a flat array of values, while an entry receives an array of pointers.
    // With values 1 to 20, three arguments sum to 6 and all twenty to 210. Id 7 has no script, so
    // the call returns false and logs nothing.
    RValue args[20];
    for (int i = 0; i < 20; ++i) args[i] = (double)(i + 1);
    RValue result;
    EXPECT_TRUE(Script_Perform(100000, nullptr, nullptr, 3, &result, args));
    EXPECT_EQ(result.val, 6.0);
    EXPECT_TRUE(Script_Perform(0, nullptr, nullptr, 20, &result, args));
    EXPECT_EQ(result.val, 210.0);
    EXPECT_FALSE(Script_Perform(7, nullptr, nullptr, 0, &result, args));
    EXPECT_EQ(g_calls, (std::vector<std::string>{"alpha 3", "alpha 20"}));
}

// The list's order counts, not the table's: 2, 4 and 5 run, then 3 ends the game and the trailing
// 2 and 4 are dropped. Preparation still succeeds.
TEST_F(Scripts, GlobalCodeRunsInOrderUntilTheGameEnds) {
    LoadScripts({{"kxl_Script_alpha", 0}});
    LoadGlobalList({2, 4, 5, 3, 2, 4});
    ASSERT_TRUE(Script_Prepare());
    EXPECT_EQ(g_calls, (std::vector<std::string>{"global alpha 0", "global beta",
                                                 "event kxl_Object_o_Create_0", "game_end"}));
}

// Index 99 is passed over without failing preparation, and entry 2 after it still runs.
TEST_F(Scripts, GlobalCodeWithAnIndexOutsideTheProgramRunsNothing) {
    LoadScripts({{"kxl_Script_alpha", 0}});
    LoadGlobalList({99, 2});
    ASSERT_TRUE(Script_Prepare());
    EXPECT_EQ(g_calls, (std::vector<std::string>{"global alpha 0"}));
}

// Unlike a bad index in the global list, a script's bad index makes preparation fail, with one
// error giving the full stored name.
TEST_F(Scripts, ScriptWhoseCodeIsNotInTheProgramFailsPreparation) {
    LoadScripts({{"kxl_Script_alpha", 0}, {"kxl_Script_lost", 6}});
    EXPECT_FALSE(Script_Prepare());
    ASSERT_EQ(g_errors.size(), 1u);
    EXPECT_EQ(g_errors[0],
              "COMPILATION ERROR in Script: kxl_Script_lost\ncode index 6 is not in the program");
}

// Calls Script_Load directly, since LoadScripts turns an empty name into an empty slot. The absent
// record at 1 is acceptable; the present one at 2 with a null name is what gets refused, and the
// message counts from zero.
TEST_F(Scripts, RecordWithoutANameIsRefused) {
    std::vector<ScriptSource> records{{true, "kxl_Script_alpha", 0}, {false, nullptr, 0}, {true, nullptr, 1}};
    EXPECT_FALSE(Script_Load(records));
    EXPECT_EQ(g_errors, (std::vector<std::string>{"Error on load\nScript 2 has no name\n"}));
}

}  // namespace
