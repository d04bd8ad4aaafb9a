/*
 * Calls the room, game-end, transition, sleep and timer builtins by name and checks what they
 * leave in the run-state globals, the captured errors and the console lines. No frame loop runs
 * here, so a room change stays in g_NewRoom as a request that the test can read. The fixture
 * installs a one-entry program and a small room table before each test and takes them down after
 * it, because this state is global and would carry over.
 */
#include <string>
#include <vector>

#include "runtime/core/timing.h"
#include "runtime/host/game_builtins.h"
#include "runtime/host/room_change.h"
#include "runtime/host/room_table.h"
#include "runtime/host/run_tick.h"
#include "runtime/host/runner.h"
#include "runtime/host/runtime_install.h"
#include "runtime/host/tests/program_run_test_support.h"
#include "runtime/script/game_variables.h"
#include "runtime/script/script.h"
#include "runtime/world/run_state.h"

namespace {

std::vector<std::string> g_ran;

// The game-end code: it asks for the game's end again, which only keeps the
// exit code while the list runs.
RValue& EndCode(CInstance*, CInstance*, RValue& result, int, RValue**) {
    g_ran.push_back("end code");
    // Differs from the 1 and 2 the tests pass to game_end, so the exit code shows which call set
    // it last.
    RValue code(9.0);
    F_GameEnd_Direct(1, &code);
    return result;
}
const CompiledScriptEntry kEntries[] = {{"kxl_GlobalScript_end", EndCode, nullptr}};
NameIdRecord* kNone[] = {nullptr};
// The 1 is the number of entries, so index 0 in a game-end list means EndCode.
const CompiledCodeInfo kProgram{nullptr, 0, 0, 0, 1, kNone, kNone, kEntries, nullptr};

// Four rooms, of which three are in the order 2, 0, 1; the game is in room 0.
class GameBuiltinsTest : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        Code_SetCompiledCode(&kProgram);
        Code_CreateCompiledCodeInfo();
        Code_Function_Free();
        InitKXLFunctions(Runtime_BuiltinOrder());
        Room_Init();
        for (int i = 0; i < 4; ++i) Room_Add();
        // Room 3 exists but is left out, which gives the tests a valid room with no neighbours.
        // Starting at 2 keeps the order apart from the index order: the room after 2 is 0.
        Room_LoadOrder({2, 0, 1});
        g_CurrentRoomIndex = 0;
        g_NewRoom = ROOM_CHANGE_NONE;
        // A nonzero mark, so that a room change setting the kind to 0 can be seen.
        g_TransitionKind = 5;
        g_ExitCode = 0;
        g_ran.clear();
    }
    void TearDown() override {
        Code_SetGameEndList({});
        Room_Free();
        Code_Function_Free();
        Code_FreeCompiledCodeInfo();
        Code_SetCompiledCode(nullptr);
        g_NewRoom = ROOM_CHANGE_NONE;
        g_ExitCode = 0;
        // Gives back a timer resolution that a test still holds; otherwise it would outlast the
        // test.
        if (Run_SchedulerResolution() > 0) Win32_SetSchedulerResolution(0);
        HostTest::TearDown();
    }
    static double Number(const char* name, std::vector<RValue> args = {}) {
        RValue result = Call(nullptr, name, std::move(args));
        return RValue_ToReal(&result);
    }
};

TEST_F(GameBuiltinsTest, NextAndPreviousRoomsFollowTheOrderAndStopAtItsEnds) {
    struct Case {
        const char* builtin;
        double room;
        double expected;
    };
    const Case cases[] = {
        {"room_next", 2, 0},      {"room_next", 0, 1},      {"room_next", 1, -1},  // the last
        {"room_previous", 1, 0},  {"room_previous", 0, 2},  {"room_previous", 2, -1},  // the first
        {"room_next", 3, -1},     {"room_previous", 3, -1},  // a room outside the order
    };
    for (const Case& c : cases) EXPECT_EQ(Number(c.builtin, {RValue(c.room)}), c.expected) << c.builtin << " " << c.room;
    // Running off the order, or asking about room 3, answers -1 without an error.
    EXPECT_TRUE(g_capturedErrors.empty());

    // The four rooms have indices 0 to 3, so 4 is the first that names no room, and this one is
    // reported.
    Number("room_next", {RValue(4.0)});
    EXPECT_EQ(g_capturedErrors, (std::vector<std::string>{"room_next argument 1 invalid reference to (room)"}));
}

TEST_F(GameBuiltinsTest, RoomChangesAskForTheirRoomOrQuitWhenThereIsNone) {
    struct Case {
        int current;
        const char* builtin;
        std::vector<RValue> args;
        int newRoom;
        const char* error;
    };
    const Case cases[] = {
        {0, "room_goto", {RValue(3.0)}, 3, nullptr},
        {0, "room_goto_next", {}, 1, nullptr},
        {0, "room_goto_previous", {}, 2, nullptr},
        {1, "room_goto_next", {}, ROOM_CHANGE_QUIT, "Moving to next room after the last room."},
        {2, "room_goto_previous", {}, ROOM_CHANGE_QUIT, "Moving to previous room before the first room."},
        // A room change to itself, not a restart of the game.
        {1, "room_restart", {}, 1, nullptr},
        {0, "game_restart", {}, ROOM_CHANGE_RESTART, nullptr},
    };
    // Every case starts from fresh globals, since a request or error left by the one before would
    // hide its result.
    for (const Case& c : cases) {
        g_CurrentRoomIndex = c.current;
        g_NewRoom = ROOM_CHANGE_NONE;
        g_TransitionKind = 5;
        g_capturedErrors.clear();
        Call(nullptr, c.builtin, c.args);
        EXPECT_EQ(g_NewRoom, c.newRoom) << c.builtin << " in " << c.current;
        EXPECT_EQ(g_capturedErrors, c.error ? std::vector<std::string>{c.error} : std::vector<std::string>{})
            << c.builtin;
        // Only requests for an actual room are checked for clearing the transition kind from 5 to
        // 0.
        if (c.newRoom >= 0) {
            EXPECT_EQ(g_TransitionKind, 0) << c.builtin;
        }
    }

    // A slot of the table without a room (a rooms chunk may leave one empty).
    g_NewRoom = ROOM_CHANGE_NONE;
    g_capturedErrors.clear();
    Command_RoomGoto(7, 0);
    EXPECT_EQ(g_capturedErrors, (std::vector<std::string>{"Unexisting room number: 7"}));
    EXPECT_EQ(g_NewRoom, ROOM_CHANGE_QUIT);
}

TEST_F(GameBuiltinsTest, GameEndRunsTheEndCodeOnceAndNoRoomChangeReplacesIt) {
    Code_SetGameEndList({0});
    // Passes 1, but the end code runs inside this call and stores 9 over it.
    Call(nullptr, "game_end", {RValue(1.0)});
    EXPECT_EQ(g_ran, (std::vector<std::string>{"end code"}));
    EXPECT_EQ(g_NewRoom, ROOM_CHANGE_END_GAME);
    // The end code's own game_end only kept its exit code; then the line
    // names the code that holds at the end.
    EXPECT_EQ(g_ExitCode, 9);
    EXPECT_TRUE(Logged(HostConsole::Runner, "###game_end###9\n"));

    Call(nullptr, "room_goto", {RValue(1.0)});
    EXPECT_EQ(g_NewRoom, ROOM_CHANGE_END_GAME);
    EXPECT_TRUE(Logged(HostConsole::Debug, "Unable to change room when exiting the game\n"));

    // A later game_end still replaces the exit code, 9 becoming 2, without running the end list
    // again.
    Call(nullptr, "game_end", {RValue(2.0)});
    EXPECT_EQ(g_ran.size(), 1u) << "the end code runs once";
    EXPECT_EQ(g_ExitCode, 2);
    EXPECT_TRUE(Logged(HostConsole::Runner, "###game_end###2\n"));
    EXPECT_FALSE(g_GameEnding);

    // game_restart always writes its code.
    Call(nullptr, "game_restart");
    // Unlike room_goto above, this replaces a pending game end.
    EXPECT_EQ(g_NewRoom, ROOM_CHANGE_RESTART);
}

TEST_F(GameBuiltinsTest, TimerPeriodSleepAndTransitions) {
    EXPECT_EQ(Number("transition_exists", {RValue(0.0)}), -1);
    EXPECT_EQ(Number("transition_define", {RValue(0.0), RValue(0.0)}), -1);

    Call(nullptr, "scheduler_resolution_set", {RValue(1.0)});
    EXPECT_EQ(Number("scheduler_resolution_get"), 1);
    // Setting 0 releases the resolution, after which the getter answers -1 and not 0.
    Call(nullptr, "scheduler_resolution_set", {RValue(0.0)});
    EXPECT_EQ(Number("scheduler_resolution_get"), -1);

    // Static because the clock's lambda captures nothing and could not reach a local; it therefore
    // has to be emptied before use.
    static std::vector<int64_t> waits;
    waits.clear();
    static const TimingClock clock{[] { return int64_t(0); }, [](int64_t us) { waits.push_back(us); }};
    Timing_Init();  // the fake clock waits for the thread that started the clock
    Timing_SetClock(&clock);
    Call(nullptr, "sleep", {RValue(25.0)});
    Call(nullptr, "sleep", {RValue(10000.0)});
    Call(nullptr, "sleep", {RValue(-5.0)});
    Timing_SetClock(nullptr);
    // Milliseconds become microseconds: 25 gives 25000, 10000 is cut to 3000 and gives 3000000,
    // and -5 does not wait, so three calls leave two entries.
    EXPECT_EQ(waits, (std::vector<int64_t>{25000, 3000000}));
}

TEST_F(GameBuiltinsTest, TheModuleRegistersItsRowsInItsOrder) {
    const char* names[] = {"room_goto", "room_goto_previous", "room_goto_next", "room_previous", "room_next",
                           "room_restart", "game_end", "game_restart", "game_load", "game_save",
                           "game_save_buffer", "game_load_buffer", "game_change", "transition_define",
                           "transition_exists", "sleep", "scheduler_resolution_set", "scheduler_resolution_get"};
    // Rows are compared with the place of the first name and not with 0, so rows registered ahead
    // of this module do not matter.
    int previous = Code_Function_FindBuiltin("room_goto") - 1;
    for (const char* name : names) {
        int index = Code_Function_FindBuiltin(name);
        EXPECT_EQ(index, previous + 1) << name;
        // Continues from the index found, so one misplaced row does not fail every name after it.
        previous = index;
    }
    // game_end is called both with an exit code and with no argument, so its row has -1 in place
    // of a fixed count.
    EXPECT_EQ(Code_Function_Entry(Code_Function_FindBuiltin("game_end"))->m_argc, -1);
}

}  // namespace
