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
#include "runtime/data/code_references.h"
#include "runtime/script/script.h"

namespace {

std::vector<std::string> g_errors;
void RecordError(const char* message) {
    g_errors.push_back(message);
}
void Routine(RValue&, CInstance*, CInstance*, int, RValue*) {}
RValue& Body(CInstance*, CInstance*, RValue& result, int, RValue**) {
    return result;
}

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
        Code_FreeCompiledCodeInfo();
        Code_SetCompiledCode(nullptr);
        Code_Variable_Free();
        Code_FreeLocals();
        Code_Function_Free();
        Code_Function_SetScriptLookup(nullptr);
        Variable_BuiltIn_Clear();
        Error_SetRaiseHandler(nullptr);
    }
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
    ASSERT_TRUE(Script_Load({{false, nullptr, 0}, {true, "kxl_Script_walk", 1}}));

    ASSERT_TRUE(Code_BindCompiledNames());
    EXPECT_EQ(g_score.id, 100000);
    EXPECT_EQ(g_lives.id, 100001);
    EXPECT_EQ(g_room.id, 1);        // the builtin variable's index
    EXPECT_EQ(g_loose.id, 100002);  // a slot of its own, known to the map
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
    EXPECT_EQ(g_errors,
              (std::vector<std::string>{"Error on load\nUnable to find function no_such_builtin\n"}));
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
    bool Variables(const VariableTable& table) {
        return Code_LoadVariableReferences(table, image.At(0), image.Size());
    }
    bool Functions(const FunctionTable& table) {
        return Code_LoadFunctionReferences(table, image.At(0), image.Size());
    }
};

VariableTable Variables(uint32_t locals, std::vector<VariableReference> references) {
    VariableTable table;
    table.empty = false;
    table.locals = locals;
    table.references = std::move(references);
    return table;
}

TEST_F(Binding, VariableOccurrencesReceiveTheirSlots) {
    CodeImage code;
    // Three uses of "speed": the operands chain forward 16 and 8 bytes; the top
    // five bits of each operand stay.
    uint32_t first = code.Instruction(0xc0000000, 0xa0000000 | 16);
    code.Instruction(0x11111111, 0x2222);
    code.Instruction(0xc0000001, 0x10000000 | 8);  // bit 28 is kept, not a distance
    code.Instruction(0xc0000002, 0xf8000000);
    uint32_t use = code.Instruction(0xc0000003, 0);  // "x", a builtin variable, kind -6
    ASSERT_TRUE(code.Variables(Variables(3, {{"speed", 0, 0, 3, first}, {"x", 7, -6, 1, use}})));
    EXPECT_EQ(code.image.Read(first + 4), 0xa0000000u | 100000);
    EXPECT_EQ(code.image.Read(code.words[1] + 4), 0x2222u);
    EXPECT_EQ(code.image.Read(code.words[2] + 4), 0x10000000u | 100000);
    EXPECT_EQ(code.image.Read(code.words[3] + 4), 0xf8000000u | 100000);
    EXPECT_EQ(code.image.Read(use + 4), 0u);
    EXPECT_EQ(Code_Variable_FindSlot("speed"), 100000);
    EXPECT_EQ(Code_Variable_LocalCount(), 3);
}

TEST_F(Binding, VariableChainsLeavingTheImageAreRefused) {
    struct Row {
        uint32_t firstDelta;  // added to the first occurrence
        uint32_t operand;     // of the first occurrence
    } rows[] = {
        {0x100000, 0},    // the first occurrence itself lies outside
        {0, 0x07fffff0},  // forward past the end
        {0, 0x0ffffff0},  // backward past the start
        {4, 0},           // its operand runs past the end
    };
    for (const Row& row : rows) {
        g_errors.clear();
        CodeImage code;
        uint32_t first = code.Instruction(0xc0000000, row.operand);
        EXPECT_FALSE(code.Variables(Variables(0, {{"speed", 0, 0, 2, first + row.firstDelta}})))
            << row.operand;
        EXPECT_EQ(g_errors.size(), 1u);
    }
}

TEST_F(Binding, FunctionOccurrencesReceiveTheirIds) {
    CodeImage code;
    uint32_t plain = code.Instruction(0xd9000002, 8);    // next is 8 bytes further
    uint32_t flagged = code.Instruction(0xd900fff5, 0);  // the 0xfff5 call form
    uint32_t other = code.Instruction(0xd9000000, 0);
    FunctionTable table;
    table.references = {{"draw_text", 2, plain + 4}, {"show_message", 1, other + 4}};
    table.locals = {{"kxl_Script_walk", {"i", "j"}}};
    ASSERT_TRUE(code.Functions(table));
    EXPECT_EQ(code.image.Read(plain + 4), 1u);
    EXPECT_EQ(code.image.Read(flagged + 4), 1u | 0x6000000u);
    EXPECT_EQ(code.image.Read(other + 4), 0u);
    ASSERT_EQ(Code_LocalsCount(), 1);
    EXPECT_STREQ(Code_GetLocals(0)->name, "kxl_Script_walk");
    ASSERT_EQ(Code_GetLocals(0)->count, 2);
    EXPECT_STREQ(Code_GetLocals(0)->names[1], "j");
}

TEST_F(Binding, FunctionReferenceFaultsStopTheLoad) {
    struct Row {
        const char* name;
        uint32_t occurrenceDelta;  // added to the real occurrence offset
        const char* error;
    } rows[] = {
        {"no_such_builtin", 0, "Error on load\nUnable to find function no_such_builtin\n"},
        {"draw_text", 0x100000, nullptr},
        {"draw_text", uint32_t(-12), nullptr},  // below the start of the image
    };
    for (const Row& row : rows) {
        g_errors.clear();
        CodeImage code;
        uint32_t call = code.Instruction(0xd9000002, 0);
        FunctionTable table;
        table.references = {{row.name, 1, call + 4 + row.occurrenceDelta}};
        EXPECT_FALSE(code.Functions(table)) << row.name;
        EXPECT_EQ(code.image.Read(call + 4), 0u);
        ASSERT_EQ(g_errors.size(), 1u);
        if (row.error) {
            EXPECT_EQ(g_errors[0], row.error);
        }
    }
}

}  // namespace
