/*
 * Checks how variable names turn into ids: names without a builtin get slots numbered from 100000,
 * while builtin names answer their own small index. The table is process-wide state, so the
 * fixture registers two builtins and sizes the table before each test, then empties both
 * afterwards. Tests give out slots through the allocating calls and read them back through the
 * finders and the id-to-name lookup. Since ids go out in order, the expected numbers depend on how
 * many names a test has already added.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "runtime/script/builtin_variable.h"
#include "runtime/script/code_variable.h"

namespace {

class VariableSlots : public ::testing::Test {
protected:
    // Registration order sets the builtin indexes the tests rely on: "x" is 0 and "y" is 1.
    void SetUp() override {
        Variable_BuiltIn_Clear();
        Variable_BuiltIn_Add("x", nullptr, nullptr, false);
        Variable_BuiltIn_Add("y", nullptr, nullptr, false);
        Code_Variable_Init(2, 4, 0);
    }
    void TearDown() override {
        Code_Variable_Free();
        Variable_BuiltIn_Clear();
    }
};

TEST_F(VariableSlots, SlotIdsAreStableAndNamesRoundTrip) {
    int score = Code_Variable_FindAllocSlot("score");
    int lives = Code_Variable_FindAllocSlot("lives");
    EXPECT_EQ(score, 100000);
    EXPECT_EQ(lives, 100001);
    for (int round = 0; round < 3; ++round) {
        EXPECT_EQ(Code_Variable_FindAllocSlot("score"), score);
        // The load path finds the existing slot as well; a second allocation here would answer
        // 100002.
        EXPECT_EQ(Code_Variable_FindAllocForLoad("lives", 1), lives);
        EXPECT_EQ(Code_Variable_FindSlot("score"), score);
        EXPECT_EQ(Code_Variable_FindSlotForObject(nullptr, "lives"), lives);
    }
    EXPECT_STREQ(Code_Variable_GetName(score), "score");
    EXPECT_STREQ(Code_Variable_GetName(lives), "lives");
    EXPECT_STREQ(Code_Variable_GetName(1), "y");
    // 100002 is the first id not yet given out and 250000 lies far past the array; both get the
    // placeholder text, not a null pointer.
    EXPECT_STREQ(Code_Variable_GetName(100002), "<unknown variable>");
    EXPECT_STREQ(Code_Variable_GetName(250000), "<unknown variable>");
    EXPECT_EQ(Code_Variable_FindSlot("absent"), -1);
}

TEST_F(VariableSlots, BuiltinNamesKeepTheirIndexAndTakeNoSlot) {
    EXPECT_EQ(Code_Variable_FindAllocSlot("y"), 1);
    EXPECT_EQ(Code_Variable_FindAllocForLoad("x", -6), 0);
    EXPECT_EQ(Code_Variable_SlotNameCount(), 0);
    // Slot lookup knows mapped names alone, so -1 here does not mean the name is unknown: "x"
    // still has index 0.
    EXPECT_EQ(Code_Variable_FindSlot("x"), -1);
}

// Kinds 0, 1, 2 and 4 consult the name map; 3 and -6 answer -1 even for a mapped name. The builtin
// "x" gets its index under kind 7, which is none of those four.
TEST_F(VariableSlots, FindByKindLooksAtMappedNamesForFourKinds) {
    int score = Code_Variable_FindAllocSlot("score");
    struct Row {
        const char* name;
        int kind;
        int slot;
    } rows[] = {
        {"score", 0, score}, {"score", 1, score}, {"score", 2, score}, {"score", 4, score},
        {"score", 3, -1},    {"score", -6, -1},   {"x", 7, 0},         {"absent", 1, -1},
    };
    for (const Row& row : rows)
        EXPECT_EQ(Code_Variable_FindByKind(row.name, row.kind), row.slot) << row.name << row.kind;
}

TEST_F(VariableSlots, LoadGivesMoreSlotsThanWereSized) {
    // Sized for 4; a file naming 40 variables must not write past the array.
    std::vector<std::string> names;
    for (int i = 0; i < 40; ++i) names.push_back("v" + std::to_string(i));
    for (int i = 0; i < 40; ++i) EXPECT_EQ(Code_Variable_FindAllocForLoad(names[i].c_str(), 1), 100000 + i);
    // Read back after the last insertion, so names stored before the array grew must have survived
    // the growth.
    for (int i = 0; i < 40; ++i) EXPECT_EQ(Code_Variable_GetName(100000 + i), names[i]);
    EXPECT_EQ(Code_Variable_FindAllocSlot("one_more"), 100040);
}

TEST_F(VariableSlots, PresetNameAnswersItsSlotNotItsPosition) {
    EXPECT_EQ(Code_Variable_FindAllocForLoad("score", 1), 100000);
    Code_Variable_AddPresetName("score");
    EXPECT_EQ(Code_Variable_PresetCount(), 1);
    EXPECT_EQ(Code_Variable_FindAllocForLoad("score", 1), 100000);
    // A later preset answers its own position; a repeated one its first.
    Code_Variable_AddPresetName("lives");
    // Were the last position to win, "score" would now answer 100002, from position 2, instead of
    // 100000.
    Code_Variable_AddPresetName("score");
    EXPECT_EQ(Code_Variable_FindAllocForLoad("lives", 1), 100001);
    EXPECT_EQ(Code_Variable_FindAllocForLoad("score", 1), 100000);
    // A new start forgets the presets: the name is a fresh slot's again.
    Code_Variable_Init(0, 0, 0);
    Code_Variable_FindAllocSlot("first");
    // Two slots are taken so that a fresh one for "lives" is 100002, which cannot be confused with
    // its old preset answer 100001.
    Code_Variable_FindAllocSlot("second");
    EXPECT_EQ(Code_Variable_FindAllocForLoad("lives", 1), 100002);
}

TEST_F(VariableSlots, PlacedNamesGrowTheArrayAndJoinTheMap) {
    Code_Variable_PlaceName("far", 100020);
    EXPECT_EQ(Code_Variable_FindSlot("far"), 100020);
    EXPECT_STREQ(Code_Variable_GetName(100020), "far");
    // Id 100020 is position 20, so the array has to hold 21 entries, the 20 before it still empty.
    EXPECT_EQ(Code_Variable_SlotNameCount(), 21);
    // Positions left empty below it are handed out first.
    EXPECT_EQ(Code_Variable_FindAllocSlot("near"), 100000);
}

TEST_F(VariableSlots, InitForgetsEverything) {
    Code_Variable_FindAllocSlot("score");
    Code_Variable_Init(0, 0, 0);
    EXPECT_EQ(Code_Variable_FindSlot("score"), -1);
    // Numbering starts over too: without the second start "lives" would get 100001.
    EXPECT_EQ(Code_Variable_FindAllocSlot("lives"), 100000);
}

}  // namespace
