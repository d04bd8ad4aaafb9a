/*
 * Reads and writes the script engine's built-in global variables by name and checks both the
 * values that come back and the side effects. Reads and writes made through the fixture's helpers
 * look a name up in the built-in table and then get or set by the id found. The variables live in
 * process-wide state, so the fixture resets that state before and after a test and puts back the
 * services and call arguments it found. Requests to perform an event go to a replaced service
 * hook, which records them for comparison.
 */
#include <climits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "runtime/core/array.h"
#include "runtime/core/tests/raise_capture.h"
#include "runtime/core/value.h"
#include "runtime/script/builtin_variable.h"
#include "runtime/script/game_variables.h"
#include "runtime/script/script_world.h"
#include "runtime/script/vm_interp.h"

namespace {

// The replacement hook captures nothing, so it needs a global to record into. Each pair is the
// event type and number.
std::vector<std::pair<int, int>> g_events;

class GameVariablesTest : public ::testing::Test {
protected:
    void SetUp() override {
        Variable_BuiltIn_Init();
        GameVariables_Reset();
        Variable_BuiltIn_ResetWorkingDirectory();
        // The copy must be taken before the hook below is replaced, or TearDown would put the
        // test's own hook back.
        saved = g_ScriptWorld;
        g_events.clear();
        g_ScriptWorld.performEventAll = [](int32_t type, int32_t number) { g_events.push_back({type, number}); };
    }
    void TearDown() override {
        g_ScriptWorld = saved;
        g_VMArgs = savedArgs;
        g_VMArgCount = savedCount;
        GameVariables_Reset();
        Variable_BuiltIn_ResetWorkingDirectory();
        Variable_BuiltIn_Clear();
    }

    RValue Read(const char* name, int index = INT_MIN) {
        RValue result;
        EXPECT_TRUE(Variable_BuiltIn_Get(nullptr, Variable_BuiltIn_Find(name), index, &result)) << name;
        return result;
    }
    void Write(const char* name, RValue value, int index = INT_MIN) {
        EXPECT_TRUE(Variable_BuiltIn_Set(nullptr, Variable_BuiltIn_Find(name), index, &value)) << name;
    }
    static RValue Text(const char* text) {
        RValue value;
        RValue_SetString(&value, text);
        return value;
    }

    ScriptWorldServices saved;
    // These initialisers run when the fixture is constructed, before a test can point the VM at
    // its own arguments.
    RValue* savedArgs = g_VMArgs;
    int32_t savedCount = g_VMArgCount;
    RaiseCaptureScope raise;
};

TEST_F(GameVariablesTest, ArgumentsOfTheRunningCall) {
    RValue args[2];
    args[0] = 10.0;
    RValueArray* array = Array_New();
    args[1].pArray = array;
    args[1].kind = VALUE_ARRAY;
    RValue first(7.0);
    RValue_StoreArrayElement(&args[1], &first, nullptr, 0);
    // Imitates a running script call with two arguments, the second an array holding one element.
    g_VMArgs = args;
    g_VMArgCount = 2;

    EXPECT_EQ(Read("argument0").val, 10.0);
    EXPECT_EQ(Read("argument1", 0).val, 7.0);
    EXPECT_EQ(Read("argument2").kind, (uint32_t)VALUE_UNDEFINED);
    EXPECT_EQ(Read("argument", 1).kind, (uint32_t)VALUE_ARRAY);
    EXPECT_EQ(Read("argument_count").val, 2.0);
    RValue result;
    // The same slot behaves differently by form: argument2 quietly gave undefined, while argument
    // with index 2 reports an error.
    EXPECT_EQ(ReportedBy([&] { Variable_BuiltIn_Get(nullptr, Variable_BuiltIn_Find("argument"), 2, &result); }),
              "illegal access of argument, argument is not provided to script");

    Write("argument0", RValue(3.0));
    Write("argument", RValue(4.0), 99);  // outside 0..15: argument 0
    EXPECT_EQ(args[0].val, 4.0);
    Write("argument5", RValue(1.0));  // the call has no sixth argument: dropped
    Write("argument", RValue(1.0), 5);
    EXPECT_EQ(g_VMArgCount, 2);
    // Argument 1 holds an array, so the index picks an element of it and the array grows to hold
    // element 1.
    Write("argument1", RValue(9.0), 1);
    EXPECT_EQ(Read("argument1", 1).val, 9.0);
}

TEST_F(GameVariablesTest, LivesAndHealthPerformTheirEventsOnTheWayDown) {
    EXPECT_EQ(Read("lives").val, -1.0);
    EXPECT_EQ(Read("health").val, 100.0);
    Write("lives", RValue(3.0));
    Write("lives", RValue(0.0));
    Write("lives", RValue(-1.0));
    // Going from 3 to 0 performs the event once; going on from 0 to -1 adds nothing, because lives
    // was no longer above zero.
    EXPECT_EQ(g_events, (std::vector<std::pair<int, int>>{{7, 6}}));
    Write("health", RValue(1.0));
    // Health keeps its fraction, so 0.5 is still above zero and no event is due.
    Write("health", RValue(0.5));
    EXPECT_EQ(g_events.size(), 1u);
    Write("health", RValue(0.0));
    EXPECT_EQ(g_events.back(), (std::pair<int, int>{7, 9}));
    EXPECT_EQ(Read("health").val, 0.0);
    Write("score", RValue(2.5));
    EXPECT_EQ(Read("score").val, 2.0);
}

TEST_F(GameVariablesTest, SwitchesAndCaptions) {
    EXPECT_EQ(Read("show_score").val, 1.0);
    Write("show_score", RValue(0.5));
    EXPECT_EQ(Read("show_score").val, 0.0);
    // The flag notes that a script wrote the switch, even though the value written turned it off.
    EXPECT_TRUE(g_GameVariables.showScoreSet);
    Write("show_lives", RValue(1.5));
    EXPECT_EQ(Read("show_lives").val, 1.0);

    EXPECT_EQ(std::string(Read("caption_health").CStrOrEmpty()), "Health: ");
    EXPECT_EQ(Read("caption_score").kind, (uint32_t)VALUE_STRING);
    EXPECT_EQ(std::string(Read("caption_score").CStrOrEmpty()), "");
    Write("caption_score", Text("Points: "));
    EXPECT_EQ(std::string(GameVariables_CaptionScore()), "Points: ");
    Write("caption_score", RValue(5.0));  // not a string: kept
    EXPECT_EQ(std::string(Read("caption_score").CStrOrEmpty()), "Points: ");
}

TEST_F(GameVariablesTest, WorkingDirectoryAndDirectoryTexts) {
    EXPECT_EQ(std::string(Read("working_directory").CStrOrEmpty()), "\\");
    // What is kept is the path up to and including its last separator, backslash or slash.
    Variable_BuiltIn_InitWorkingDirectory("C:\\games\\data.win");
    Variable_BuiltIn_InitWorkingDirectory("/other/data.win");  // recorded once
    EXPECT_EQ(std::string(Read("working_directory").CStrOrEmpty()), "C:\\games\\");
    Variable_BuiltIn_ResetWorkingDirectory();
    Variable_BuiltIn_InitWorkingDirectory("/srv/game/data.win");
    EXPECT_EQ(std::string(Read("working_directory").CStrOrEmpty()), "/srv/game/");
    Variable_BuiltIn_ResetWorkingDirectory();
    Variable_BuiltIn_InitWorkingDirectory("data.win");
    EXPECT_EQ(std::string(Read("working_directory").CStrOrEmpty()), "\\");
}

TEST_F(GameVariablesTest, ConstantsHandlesAndClocks) {
    EXPECT_EQ(Read("webgl_enabled").val, 1.0);
    EXPECT_EQ(Read("event_action").val, 0.0);
    RValue async = Read("async_load");
    EXPECT_EQ(async.kind, (uint32_t)VALUE_REF);
    // A reference packs its type into the upper 32 bits and its index into the lower 32;
    // 0xffffffff is index -1, no map.
    EXPECT_EQ(async.v64, ((int64_t)REFTYPE_DS_MAP << 32) | 0xffffffffu);
    Write("font_texture_page_size", RValue(2048.0));
    EXPECT_EQ(Read("font_texture_page_size").kind, (uint32_t)VALUE_INT64);
    EXPECT_EQ(Read("font_texture_page_size").v64, 2048);
}

}  // namespace
