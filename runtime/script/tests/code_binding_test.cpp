#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "image_builder.h"
#include "runtime/core/error_report.h"
#include "runtime/core/value.h"
#include "runtime/script/builtin_registry.h"
#include "runtime/script/builtin_variable.h"
#include "runtime/script/code_binding.h"
#include "runtime/script/code_variable.h"
#include "runtime/script/compiled_code.h"
#include "runtime/script/image_view.h"
#include "runtime/script/script.h"

namespace {

std::vector<std::string> g_errors;
void RecordError(const char* message) { g_errors.push_back(message); }
void Routine(RValue&, CInstance*, CInstance*, int, RValue*) {}
RValue& Body(CInstance*, CInstance*, RValue& result, int, RValue**) { return result; }

class Binding : public ::testing::Test {
protected:
    void SetUp() override {
        g_errors.clear();
        Error_SetRaiseHandler(RecordError);
        Variable_BuiltIn_Clear();
        Variable_BuiltIn_Add("x", nullptr, nullptr, false);
        Variable_BuiltIn_Add("room", nullptr, nullptr, false);
        Code_Function_Free();
        Code_Function_Add("show_message", Routine, 1, 0);
        Code_Function_Add("draw_text", Routine, 3, 0);
        Script_Init();
    }
    void TearDown() override {
        Script_Free();
        Code_SetLoadImage(nullptr, 0);
        Code_FreeCompiledCodeInfo();
        Code_SetCompiledCode(nullptr);
        Code_Variable_Free();
        Code_FreeLocals();
        Code_Function_Free();
        Code_Function_SetScriptLookup(nullptr);
        Variable_BuiltIn_Clear();
        Error_SetRaiseHandler(nullptr);
    }
    void Use(ImageBuilder& image) { Code_SetLoadImage(image.At(0), image.Size()); }
};

// Compiled code: game variables score and lives, then the builtin variable
// room and a name that is neither; two functions; three entries.
NameIdRecord g_score{"score", 0}, g_lives{"lives", 0}, g_room{"room", 0}, g_loose{"loose", 0};
NameIdRecord* g_variables[] = {&g_score, &g_lives, &g_room, &g_loose, nullptr};
NameIdRecord g_draw{"draw_text", 0}, g_message{"show_message", 0}, g_missing{"no_such_builtin", 0};
NameIdRecord* g_functions[] = {&g_draw, &g_message, nullptr};
NameIdRecord* g_badFunctions[] = {&g_draw, &g_missing, nullptr};
NameIdRecord g_scriptRecord{"kxl_Script_walk", 0}, g_binderRecord{"kxl_GlobalScript_walk", 0};
const CompiledScriptEntry g_entries[] = {
    {"kxl_GlobalScript_walk", Body, &g_binderRecord},
    {"kxl_Script_walk", Body, &g_scriptRecord},
    {"kxl_GlobalScript_0", Body, nullptr},
};

TEST_F(Binding, CompiledNamesBindAfterTheWalk) {
    CompiledCodeInfo program{nullptr, 0, 2, 2, 3, g_variables, g_functions, g_entries, nullptr};
    Code_SetCompiledCode(&program);
    Code_CreateCompiledCodeInfo();
    EXPECT_EQ(g_binderRecord.id, 100000);
    EXPECT_EQ(g_scriptRecord.id, 100001);
    EXPECT_EQ(g_room.id, -1);
    EXPECT_EQ(g_draw.id, 0);

    Code_PresetVariableSlots();
    EXPECT_EQ(g_score.id, 100000);
    EXPECT_EQ(g_lives.id, 100001);
    EXPECT_EQ(g_room.id, -1);  // past the game's variables: not preset

    // The walk: one script, stored at index 1 behind an empty slot.
    ImageBuilder image;
    uint32_t name = image.Text("kxl_Script_walk");
    uint32_t record = image.U32(name);
    image.U32(1);
    uint32_t chunk = image.U32(2);
    image.U32(0);
    image.U32(record);
    Use(image);
    ASSERT_TRUE(Script_Load(image.At(chunk), 12, image.At(0)));

    ASSERT_TRUE(Code_BindCompiledNames());
    EXPECT_EQ(g_score.id, 100000);
    EXPECT_EQ(g_lives.id, 100001);
    EXPECT_EQ(g_room.id, 1);          // the builtin variable's index
    EXPECT_EQ(g_loose.id, 100002);    // a slot of its own, known to the map
    EXPECT_EQ(Code_Variable_FindSlot("loose"), 100002);
    EXPECT_EQ(Code_Variable_FindAllocSlot("score"), 100000);
    EXPECT_EQ(Code_Variable_FindAllocSlot("newcomer"), 100003);
    EXPECT_EQ(g_draw.id, 1);
    EXPECT_EQ(g_message.id, 0);
    EXPECT_EQ(g_scriptRecord.id, 100001);  // script 1
    EXPECT_EQ(g_binderRecord.id, 100000);  // not a script: keeps its position
    EXPECT_TRUE(g_errors.empty());
}

TEST_F(Binding, AnUnknownFunctionNameStopsTheLoad) {
    CompiledCodeInfo program{nullptr, 0, 2, 2, 3, g_variables, g_badFunctions, g_entries, nullptr};
    Code_SetCompiledCode(&program);
    Code_CreateCompiledCodeInfo();
    Code_PresetVariableSlots();
    EXPECT_FALSE(Code_BindCompiledNames());
    EXPECT_EQ(g_errors, (std::vector<std::string>{"Error on load\nUnable to find function no_such_builtin\n"}));
}

// Code with instruction words at known places, for the occurrence chains.
struct CodeImage {
    ImageBuilder image;
    std::vector<uint32_t> words;  // offsets of the instruction words
    uint32_t Instruction(uint32_t word, uint32_t operand) {
        uint32_t at = image.U32(word);
        image.U32(operand);
        words.push_back(at);
        return at;
    }
};

TEST_F(Binding, VariableOccurrencesReceiveTheirSlots) {
    CodeImage code;
    // Three uses of "speed": the operands chain forward 16 and 8 bytes; the top
    // five bits of each operand stay.
    uint32_t first = code.Instruction(0xc0000000, 0xa0000000 | 16);
    code.Instruction(0x11111111, 0x2222);
    code.Instruction(0xc0000001, 0x10000000 | 8);  // bit 28 is kept, not a distance
    code.Instruction(0xc0000002, 0xf8000000);
    uint32_t use = code.Instruction(0xc0000003, 0);  // "x", a builtin variable, kind -6
    uint32_t speed = code.image.Text("speed");
    uint32_t x = code.image.Text("x");
    uint32_t chunk = code.image.U32(0);
    code.image.U32(0);
    code.image.U32(3);
    for (uint32_t w : {speed, 0u, 0u, 3u, first}) code.image.U32(w);
    for (uint32_t w : {x, 7u, (uint32_t)-6, 1u, use}) code.image.U32(w);
    for (uint32_t w : {0u, 0u, 0u, 0u, 0u}) code.image.U32(w);
    Use(code.image);
    ASSERT_TRUE(VARI_Load(code.image.At(chunk), code.image.Size() - chunk, code.image.At(0)));
    EXPECT_EQ(code.image.Read(first + 4), 0xa0000000u | 100000);
    EXPECT_EQ(code.image.Read(code.words[1] + 4), 0x2222u);
    EXPECT_EQ(code.image.Read(code.words[2] + 4), 0x10000000u | 100000);
    EXPECT_EQ(code.image.Read(code.words[3] + 4), 0xf8000000u | 100000);
    EXPECT_EQ(code.image.Read(use + 4), 0u);
    EXPECT_EQ(Code_Variable_FindSlot("speed"), 100000);
    EXPECT_EQ(Code_Variable_LocalCount(), 3);
}

TEST_F(Binding, VariableChainsLeavingTheImageAreRefused) {
    for (uint32_t distance : {0x07fffff0u, 0x0ffffff0u /* backwards past the start */}) {
        CodeImage code;
        uint32_t first = code.Instruction(0xc0000000, distance);
        uint32_t speed = code.image.Text("speed");
        uint32_t chunk = code.image.U32(0);
        code.image.U32(0);
        code.image.U32(0);
        for (uint32_t w : {speed, 0u, 0u, 2u, first}) code.image.U32(w);
        for (uint32_t w : {0u, 0u, 0u, 0u, 0u}) code.image.U32(w);
        Use(code.image);
        EXPECT_FALSE(VARI_Load(code.image.At(chunk), code.image.Size() - chunk, code.image.At(0))) << distance;
    }
}

TEST_F(Binding, FunctionOccurrencesReceiveTheirIds) {
    CodeImage code;
    uint32_t plain = code.Instruction(0xd9000002, 8);     // next is 8 bytes further
    uint32_t flagged = code.Instruction(0xd900fff5, 0);  // the 0xfff5 call form
    uint32_t other = code.Instruction(0xd9000000, 0);
    uint32_t draw = code.image.Text("draw_text");
    uint32_t message = code.image.Text("show_message");
    uint32_t local = code.image.Text("i");
    uint32_t entry = code.image.Text("kxl_Script_walk");
    uint32_t chunk = code.image.U32(2);
    for (uint32_t w : {draw, 2u, plain + 4}) code.image.U32(w);
    for (uint32_t w : {message, 1u, other + 4}) code.image.U32(w);
    for (uint32_t w : {1u, 1u, entry, 99u, local}) code.image.U32(w);
    Use(code.image);
    ASSERT_TRUE(FUNC_Load(code.image.At(chunk), code.image.Size() - chunk, code.image.At(0)));
    EXPECT_EQ(code.image.Read(plain + 4), 1u);
    EXPECT_EQ(code.image.Read(flagged + 4), 1u | 0x6000000u);
    EXPECT_EQ(code.image.Read(other + 4), 0u);
    ASSERT_EQ(Code_LocalsCount(), 1);
    EXPECT_STREQ(Code_GetLocals(0)->name, "kxl_Script_walk");
    ASSERT_EQ(Code_GetLocals(0)->count, 1);
    EXPECT_STREQ(Code_GetLocals(0)->names[0], "i");
}

TEST_F(Binding, FunctionChunkFaultsStopTheLoad) {
    struct Row {
        const char* name;
        uint32_t occurrenceDelta;  // added to the real occurrence offset
        uint32_t count;            // of records claimed
        const char* error;
    } rows[] = {
        {"no_such_builtin", 0, 1, "Error on load\nUnable to find function no_such_builtin\n"},
        {"draw_text", 0x100000, 1, nullptr},
        {"draw_text", 0, 50, nullptr},
    };
    for (const Row& row : rows) {
        g_errors.clear();
        CodeImage code;
        uint32_t call = code.Instruction(0xd9000002, 0);
        uint32_t name = code.image.Text(row.name);
        uint32_t chunk = code.image.U32(row.count);
        for (uint32_t w : {name, 1u, call + 4 + row.occurrenceDelta}) code.image.U32(w);
        Use(code.image);
        EXPECT_FALSE(FUNC_Load(code.image.At(chunk), code.image.Size() - chunk, code.image.At(0))) << row.name;
        EXPECT_EQ(code.image.Read(call + 4), 0u);
        if (row.error) EXPECT_EQ(g_errors, (std::vector<std::string>{row.error}));
        else EXPECT_TRUE(g_errors.empty());
    }
}

}  // namespace
