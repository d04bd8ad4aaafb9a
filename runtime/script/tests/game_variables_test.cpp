#include <climits>
#include <ctime>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "runtime/core/array.h"
#include "runtime/core/tests/raise_capture.h"
#include "runtime/core/value.h"
#include "runtime/script/builtin_variable.h"
#include "runtime/script/game_variables.h"
#include "runtime/script/vm_interp.h"

namespace {

std::vector<std::pair<int, int>> g_events;
int32_t g_key = 0;
int32_t g_button = 0;
int32_t g_lastChar = 0;
std::string g_typed;

class GameVariablesTest : public ::testing::Test {
protected:
    void SetUp() override {
        Variable_BuiltIn_Init();
        GameVariables_Reset();
        Variable_BuiltIn_ResetWorkingDirectory();
        saved = g_GameVariableWorld;
        g_GameVariableWorld = {};
        g_events.clear();
        g_GameVariableWorld.performEventAll = [](int32_t type, int32_t number) { g_events.push_back({type, number}); };
        g_GameVariableWorld.setCurrentKey = [](int32_t key) { g_key = key; };
        g_GameVariableWorld.setMouseButton = [](int32_t button) { g_button = button; };
        g_GameVariableWorld.setLastChar = [](int32_t character) { g_lastChar = character; };
        g_GameVariableWorld.setKeyboardString = [](const char* text) { g_typed = text ? text : ""; };
        g_GameVariableWorld.lastChar = [] { return (int32_t)0xE9; };
        g_key = g_button = g_lastChar = 0;
    }
    void TearDown() override {
        g_GameVariableWorld = saved;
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

    GameVariableWorld saved;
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
    g_VMArgs = args;
    g_VMArgCount = 2;

    EXPECT_EQ(Read("argument0").val, 10.0);
    EXPECT_EQ(Read("argument1", 0).val, 7.0);
    EXPECT_EQ(Read("argument2").kind, (uint32_t)VALUE_UNDEFINED);
    EXPECT_EQ(Read("argument", 1).kind, (uint32_t)VALUE_ARRAY);
    EXPECT_EQ(Read("argument_count").val, 2.0);
    RValue result;
    EXPECT_EQ(ReportedBy([&] { Variable_BuiltIn_Get(nullptr, Variable_BuiltIn_Find("argument"), 2, &result); }),
              "illegal access of argument, argument is not provided to script");

    Write("argument0", RValue(3.0));
    Write("argument", RValue(4.0), 99);  // outside 0..15: argument 0
    EXPECT_EQ(args[0].val, 4.0);
    Write("argument5", RValue(1.0));  // the call has no sixth argument: dropped
    Write("argument", RValue(1.0), 5);
    EXPECT_EQ(g_VMArgCount, 2);
    Write("argument1", RValue(9.0), 1);
    EXPECT_EQ(Read("argument1", 1).val, 9.0);
}

TEST_F(GameVariablesTest, LivesAndHealthPerformTheirEventsOnTheWayDown) {
    EXPECT_EQ(Read("lives").val, -1.0);
    EXPECT_EQ(Read("health").val, 100.0);
    Write("lives", RValue(3.0));
    Write("lives", RValue(0.0));
    Write("lives", RValue(-1.0));
    EXPECT_EQ(g_events, (std::vector<std::pair<int, int>>{{7, 6}}));
    Write("health", RValue(1.0));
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

    Write("error_occurred", RValue(0.5));
    EXPECT_EQ(Read("error_occurred").val, 1.0);
    Write("error_occurred", RValue(0.4));
    EXPECT_EQ(Read("error_occurred").val, 0.0);
}

TEST_F(GameVariablesTest, InputWritesKeepTheirRanges) {
    struct Row {
        const char* name;
        double value;
        int32_t* target;
        int32_t expected;
    } rows[] = {
        {"keyboard_key", 300, &g_key, 0},  {"keyboard_key", -1, &g_key, 0}, {"keyboard_key", 65, &g_key, 65},
        {"mouse_button", 6, &g_button, 0}, {"mouse_button", 0, &g_button, 0}, {"mouse_button", 2.4, &g_button, 2},
    };
    for (const Row& row : rows) {
        Write(row.name, RValue(row.value));
        EXPECT_EQ(*row.target, row.expected) << row.name << " " << row.value;
    }
    Write("keyboard_lastchar", Text("\xC3\xA9t\xC3\xA9"));
    EXPECT_EQ(g_lastChar, -61);
    EXPECT_EQ(std::string(Read("keyboard_lastchar").CStrOrEmpty()), "\xC3\xA9");
    Write("keyboard_string", Text("abc"));
    EXPECT_EQ(g_typed, "abc");
    Write("keyboard_string", RValue(1.0));
    EXPECT_EQ(g_typed, "");
}

TEST_F(GameVariablesTest, WorkingDirectoryAndDirectoryTexts) {
    EXPECT_EQ(std::string(Read("working_directory").CStrOrEmpty()), "\\");
    Variable_BuiltIn_InitWorkingDirectory("C:\\games\\data.win");
    Variable_BuiltIn_InitWorkingDirectory("/other/data.win");  // recorded once
    EXPECT_EQ(std::string(Read("working_directory").CStrOrEmpty()), "C:\\games\\");
    Variable_BuiltIn_ResetWorkingDirectory();
    Variable_BuiltIn_InitWorkingDirectory("/srv/game/data.win");
    EXPECT_EQ(std::string(Read("working_directory").CStrOrEmpty()), "/srv/game/");
    Variable_BuiltIn_ResetWorkingDirectory();
    Variable_BuiltIn_InitWorkingDirectory("data.win");
    EXPECT_EQ(std::string(Read("working_directory").CStrOrEmpty()), "\\");

    g_GameVariableWorld.saveDirectory = [] { return "/home/u/.local/share/game"; };
    EXPECT_EQ(std::string(Read("game_save_id").CStrOrEmpty()), "/home/u/.local/share/game\\");
    EXPECT_EQ(std::string(Read("game_display_name").CStrOrEmpty()), "Made with Tessaron");
}

TEST_F(GameVariablesTest, ConstantsHandlesAndClocks) {
    EXPECT_EQ(Read("webgl_enabled").val, 1.0);
    EXPECT_EQ(Read("event_action").val, 0.0);
    EXPECT_EQ(Read("debug_mode").val, 1.0);
    g_GameVariableWorld.debuggerQuiet = [] { return 3u; };
    EXPECT_EQ(Read("debug_mode").val, 0.0);
    RValue async = Read("async_load");
    EXPECT_EQ(async.kind, (uint32_t)VALUE_REF);
    EXPECT_EQ(async.v64, ((int64_t)REFTYPE_DS_MAP << 32) | 0xffffffffu);
    Write("font_texture_page_size", RValue(2048.0));
    EXPECT_EQ(Read("font_texture_page_size").kind, (uint32_t)VALUE_INT64);
    EXPECT_EQ(Read("font_texture_page_size").v64, 2048);
    EXPECT_EQ(Read("audio_bus_main").kind, (uint32_t)VALUE_UNDEFINED);

    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    EXPECT_EQ(Read("current_year").val, local.tm_year + 1900);
    EXPECT_EQ(Read("current_month").val, local.tm_mon + 1);
    EXPECT_GE(Read("current_weekday").val, 0.0);
    EXPECT_LE(Read("current_weekday").val, 6.0);
}

}  // namespace
