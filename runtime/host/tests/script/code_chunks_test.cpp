/*
 * Game images packed in memory are loaded against a small compiled program, and the tests check
 * what the loader binds, runs and refuses. The fixture installs the program's entry, variable and
 * function tables before each load, and PackScripts builds an image whose scripts and global
 * initialisers refer to those entries by index. Load does the binding and patching, and
 * PrepareGame then runs the global initialisers. The entries append to one shared call log, so the
 * tests can compare both which code ran and in what order.
 */
#include <functional>
#include <string>
#include <vector>

#include "runtime/core/value.h"
#include "runtime/host/tests/host_test_support.h"
#include "runtime/script/builtin_registry.h"
#include "runtime/script/code_variable.h"
#include "runtime/script/compiled_code.h"
#include "runtime/script/script.h"

namespace {

// Shared by all the entries below and cleared in SetUp, so a test sees just its own calls.
std::vector<std::string> g_calls;

RValue& Greet(CInstance*, CInstance*, RValue& result, int argc, RValue**) {
    g_calls.push_back("greet " + std::to_string(argc));
    return result;
}
RValue& Count(CInstance*, CInstance*, RValue& result, int, RValue**) {
    g_calls.push_back("count");
    return result;
}
// The global initialiser runs both scripts, found by name.
RValue& Init(CInstance* self, CInstance* other, RValue& result, int, RValue**) {
    g_calls.push_back("init");
    // Two default values are enough, because Greet logs the argument count and not the arguments:
    // the call shows up as "greet 2".
    RValue args[2];
    Script_Perform(Script_FindIdByName("greet"), self, other, 2, &result, args);
    // Looked up by its full name, while the line before uses the short one; the first test needs
    // both spellings to be found.
    Script_Perform(Script_FindIdByName("kxl_Script_count"), self, other, 0, &result, args);
    return result;
}
RValue& End(CInstance*, CInstance*, RValue& result, int, RValue**) {
    g_calls.push_back("game_end");
    // A pending room change of -100 is what makes the initialisers still waiting in the list be
    // skipped.
    g_NewRoom = -100;
    return result;
}
RValue& Late(CInstance*, CInstance*, RValue& result, int, RValue**) {
    g_calls.push_back("late");
    return result;
}
void Builtin(RValue&, CInstance*, CInstance*, int, RValue*) {}

NameIdRecord g_greetRef{"kxl_Script_greet", 0}, g_countRef{"kxl_Script_count", 0};
// The row order matters, since the packed chunks name entries by index: 0 greet, 1 count, 2 init,
// 3 end, 4 late. Moving a row changes what every PackScripts call below runs.
const CompiledScriptEntry g_entries[] = {
    {"kxl_Script_greet", Greet, &g_greetRef}, {"kxl_Script_count", Count, &g_countRef},
    {"kxl_GlobalScript_init", Init, nullptr}, {"kxl_GlobalScript_end", End, nullptr},
    {"kxl_GlobalScript_late", Late, nullptr},
};
NameIdRecord g_score{"score", 0};
NameIdRecord* g_variables[] = {&g_score, nullptr};
NameIdRecord g_builtinRef{"test_builtin", 0}, g_missingRef{"no_such_builtin", 0};
NameIdRecord* g_functions[] = {&g_builtinRef, nullptr};
// The first name is registered in SetUp and the second is not, so a load with this list gets past
// one name and fails on the next.
NameIdRecord* g_badFunctions[] = {&g_builtinRef, &g_missingRef, nullptr};

class CodeChunksTest : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        g_calls.clear();
        g_NewRoom = -1;
        Code_Function_Free();
        // Registered first so that test_builtin gets id 1. The records start at 0, so an id of 1
        // shows that binding really wrote it.
        Code_Function_Add("other_builtin", Builtin, 0, 0);
        Code_Function_Add("test_builtin", Builtin, 0, 0);
        Install(g_functions);
    }
    void TearDown() override {
        Script_Free();
        Script_Init();
        Code_SetGlobalInitList({});
        Code_Variable_Free();
        Code_FreeCompiledCodeInfo();
        // The installed program is a member of the fixture, so the pointer to it has to be dropped
        // before the fixture is destroyed.
        Code_SetCompiledCode(nullptr);
        Code_Function_Free();
        Code_Function_SetScriptLookup(nullptr);
        g_NewRoom = -1;
        HostTest::TearDown();
    }
    void Install(NameIdRecord** functions) {
        // Kept in a member because its address is handed over and must outlive the load. The 5
        // equals the number of rows in g_entries and has to follow it. A second call in a test
        // replaces the tables SetUp installed.
        m_program = CompiledCodeInfo{nullptr, 0, 1, 1, 5, g_variables, functions, g_entries, nullptr};
        Code_SetCompiledCode(&m_program);
        Code_CreateCompiledCodeInfo();
    }

    // Two scripts (greet at index 0, an empty slot, count at index 2) and the
    // global initialisers given.
    static std::vector<uint8_t> PackScripts(std::vector<uint32_t> globals,
                                            const std::function<void(FormWriter&)>& more = {}) {
        FormWriter writer;
        GameHeader header = SmallHeader();
        Pack_GEN8(writer, header);
        // The last field is the entry index in g_entries. The empty middle slot still takes an
        // index, which is why count ends up at 2 and its script id at 100002.
        std::vector<ScriptSource> scripts{{true, "kxl_Script_greet", 0}, {}, {true, "kxl_Script_count", 1}};
        Pack_SCPT(writer, scripts);
        Pack_GLOB(writer, globals);
        std::vector<uint32_t> gameEnd{4};
        Pack_KXEN(writer, gameEnd);
        // Runs before Finish, so a test can append further chunks, well formed or broken, after
        // the regular ones.
        if (more) more(writer);
        return writer.Finish();
    }

    CompiledCodeInfo m_program{};
};

TEST_F(CodeChunksTest, PackedScriptsAreBoundAndTheGlobalInitialiserRunsThem) {
    ASSERT_TRUE(Load(PackScripts({2})));
    ASSERT_TRUE(g_capturedErrors.empty()) << g_capturedErrors[0];
    EXPECT_EQ(Script_Count(), 3);
    EXPECT_STREQ(Script_GetName(100002), "count");
    EXPECT_EQ(Script_GetByIndex(1), nullptr);
    EXPECT_EQ(Script_FindByName("kxl_Script_greet"), 0);
    EXPECT_EQ(g_greetRef.id, 100000);  // bound to their script ids
    EXPECT_EQ(g_countRef.id, 100002);
    EXPECT_EQ(g_score.id, 100000);
    EXPECT_EQ(g_builtinRef.id, 1);
    EXPECT_EQ(Code_GameEndCount(), 1);
    EXPECT_EQ(g_GameImage.globCount, 1u);
    // Loading binds the initialisers without running them; the calls appear after PrepareGame.
    EXPECT_TRUE(g_calls.empty());

    ASSERT_TRUE(PrepareGame());
    EXPECT_EQ(g_calls, (std::vector<std::string>{"init", "greet 2", "count"}));
}

TEST_F(CodeChunksTest, GameEndInAGlobalInitialiserStopsTheLaterOnes) {
    // Entry 4 logs "late", entry 3 requests the end of the game, and the second 4 and the 2 must
    // then leave no trace in the log.
    ASSERT_TRUE(Load(PackScripts({4, 3, 4, 2})));
    ASSERT_TRUE(PrepareGame());
    EXPECT_EQ(g_calls, (std::vector<std::string>{"late", "game_end"}));
}

TEST_F(CodeChunksTest, ScriptWithCodeOutsideTheProgramFailsPreparation) {
    FormWriter writer;
    GameHeader header = SmallHeader();
    Pack_GEN8(writer, header);
    // Entry 77 lies beyond the five rows of the program. The load itself accepts it, and the
    // failure comes when the game is prepared.
    std::vector<ScriptSource> scripts{{true, "kxl_Script_lost", 77}};
    Pack_SCPT(writer, scripts);
    ASSERT_TRUE(Load(writer.Finish()));
    EXPECT_FALSE(PrepareGame());
    EXPECT_TRUE(ErrorContains("COMPILATION ERROR in Script: kxl_Script_lost\n"));
    EXPECT_TRUE(Logged(HostConsole::Runner, "Error: Failed to compile the scripts.\n"));
}

TEST_F(CodeChunksTest, AnUnboundFunctionNameStopsTheLoad) {
    Install(g_badFunctions);
    EXPECT_FALSE(Load(PackScripts({2})));
    EXPECT_EQ(g_capturedErrors,
              (std::vector<std::string>{"Error on load\nUnable to find function no_such_builtin\n"}));
}

// A CODE chunk of instruction words whose variable and function uses are
// listed by VARI and FUNC; both patch the image as it is loaded.
TEST_F(CodeChunksTest, CodeReferencesArePatchedThroughTheFile) {
    uint32_t codeChunk = 0;
    std::vector<uint8_t> image = PackScripts({}, [&](FormWriter& w) {
        ChunkOut code = w.AddChunk(ChunkTag("CODE"));
        // The chunk's position is kept because the VARI and FUNC references packed below are given
        // relative to it.
        codeChunk = code.Chunk();
        // Each operand holds the distance to the next use. The variable's first use is the word at
        // byte 0, and the 8 in its operand leads to the use at byte 8. The function's chain starts
        // at the operand at byte 20, and its 8 leads to byte 28.
        const uint32_t words[] = {0xc0000000, 0x20000000 | 8, 0xc0000001, 0x0, 0xd900fff5, 8, 0xd9000000, 0};
        code.Bytes(0, words, sizeof words);
        VariableTable variables;
        variables.references = {{"speed", 0, 0, 2, 0}};
        Pack_VARI(w, variables, {{codeChunk, 0}});
        FunctionTable functions;
        functions.references = {{"test_builtin", 2, 0}};
        functions.locals = {{"kxl_Script_greet", {"i"}}};
        Pack_FUNC(w, functions, {{codeChunk, 20}});
    });
    ASSERT_TRUE(Load(image));
    ASSERT_TRUE(g_capturedErrors.empty()) << g_capturedErrors[0];
    // Skips the 8-byte header at the front, then steps over each chunk by its 8-byte tag and
    // length plus its contents until CODE is found. The words are read from the loaded image,
    // since that is the copy the loader patched.
    size_t code = 8;
    while (Image_ReadU32(g_pGameData + code) != ChunkTag("CODE"))
        code += 8 + Image_ReadU32(g_pGameData + code + 4);
    const uint8_t* words = g_pGameData + code + 8;
    // The distance in the low bits is replaced by the variable id, while the high bits of the
    // operand are kept.
    EXPECT_EQ(Image_ReadU32(words + 4), 0x20000000u | 100000);
    EXPECT_EQ(Image_ReadU32(words + 12), 100000u);
    EXPECT_EQ(Image_ReadU32(words + 20), 1u | 0x6000000u);
    EXPECT_EQ(Image_ReadU32(words + 28), 1u);
}

TEST_F(CodeChunksTest, ReferenceTablesOfOlderFormatsAreRefused) {
    FormWriter writer;
    GameHeader header = SmallHeader();
    // Has to be set before Pack_GEN8 writes the header into the image.
    header.version = 14;
    Pack_GEN8(writer, header);
    FunctionTable functions;
    Pack_FUNC(writer, functions);
    EXPECT_FALSE(Load(writer.Finish()));
    EXPECT_TRUE(ErrorContains("the FUNC chunk of format version 14 is not supported"));
}

TEST_F(CodeChunksTest, MalformedCodeChunksEndWithAClearError) {
    // One broken chunk per case: add appends it to an otherwise regular image, and message is a
    // part of the error that must come out.
    struct Case {
        const char* name;
        std::function<void(FormWriter&)> add;
        const char* message;
    };
    const Case cases[] = {
        {"script count beyond the chunk",
         [](FormWriter& w) { w.AddChunk(ChunkTag("SCPT")).U32(0, 0x10000000); }, "SCPT chunk: a table"},
        {"script record outside the image",
         [](FormWriter& w) {
             ChunkOut out = w.AddChunk(ChunkTag("SCPT"));
             out.U32(0, 1);
             // The one-entry table fits its chunk, but the record address it holds is near the top
             // of the 32-bit range, where adding 16 already wraps to 0.
             out.U32(4, 0xfffffff0);
         },
         "SCPT chunk: a record"},
        {"global list beyond the chunk", [](FormWriter& w) { w.AddChunk(ChunkTag("GLOB")).U32(0, 3); },
         "GLOB chunk: a table"},
        {"variable name outside the image",
         [](FormWriter& w) {
             ChunkOut out = w.AddChunk(ChunkTag("VARI"));
             out.U32(12, 0xfffffff0);
             out.U32(28, 0);
         },
         "VARI chunk: a text"},
        {"variable use outside the image",
         [](FormWriter& w) {
             VariableTable variables;
             variables.references = {{"speed", 0, 0, 1, 0xffffff00}};
             variables.empty = false;
             Pack_VARI(w, variables);
         },
         "An occurrence of variable speed"},
        {"a local count no script of the chunk can have",
         [](FormWriter& w) {
             VariableTable variables;
             variables.references = {{"speed", 0, 0, 0, 0}};
             // A huge local count against a single variable record.
             variables.locals = 0x7ffffff0;
             variables.empty = false;
             Pack_VARI(w, variables);
         },
         "VARI chunk: a largest local count beyond its variable records"},
        {"code locals running past the chunk",
         [](FormWriter& w) {
             ChunkOut out = w.AddChunk(ChunkTag("FUNC"));
             out.U32(0, 0);
             out.U32(4, 1);
             // The entry claims 1000 locals in a chunk that ends after 16 bytes.
             out.U32(8, 1000);
             out.U32(12, 0);
         },
         "FUNC chunk: a code locals entry"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Errors accumulate, so without this a message from an earlier case could satisfy the
        // check of a later one.
        g_capturedErrors.clear();
        EXPECT_FALSE(Load(PackScripts({}, c.add)));
        ASSERT_FALSE(g_capturedErrors.empty());
        EXPECT_TRUE(ErrorContains(c.message)) << g_capturedErrors[0];
    }
}

}  // namespace
