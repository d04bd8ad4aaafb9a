/*
 * Checks that built-in variables, looked up by name, read and write the host's own globals. The
 * fixture binds the variables before each test and forgets the bindings afterwards, putting back
 * the globals it saved. The tests work in both directions: they set a global and read the
 * variable, or assign the variable and look at the state behind it.
 */
#include <climits>
#include <string>

#include <gtest/gtest.h>

#include "runtime/core/value.h"
#include "runtime/data/game_image.h"
#include "runtime/host/error_runtime.h"
#include "runtime/host/room_change.h"
#include "runtime/host/room_table.h"
#include "runtime/host/variable_world.h"
#include "runtime/script/builtin_variable.h"
#include "runtime/script/game_variables.h"
#include "runtime/script/script.h"
#include "runtime/world/event_dispatch.h"
#include "runtime/world/event_variables.h"
#include "runtime/world/room.h"
#include "runtime/world/run_state.h"

namespace {

class VariableWorld : public ::testing::Test {
protected:
    void SetUp() override {
        Variable_BuiltIn_Init();
        VariableWorld_Install();
        EventVariables_Bind();  // the running event's, which the world binds
        // No change asked for yet, whatever the last game of the process
        // ended with: a change while the game ends is refused.
        g_NewRoom = ROOM_CHANGE_NONE;
    }
    void TearDown() override {
        Variable_BuiltIn_ForgetBindings();
        g_pCurrentRoom = savedRoom;
        g_CurrentRoomIndex = savedIndex;
        g_NewRoom = savedNewRoom;
        g_EventType = savedType;
        g_GameHeader.debuggerQuiet = savedQuiet;
        Error_SetOccurred(false);
        Variable_BuiltIn_Clear();
    }

    // A failed lookup is reported with the variable's name but does not stop the test; the caller
    // then compares a result that may never have been filled in.
    RValue Read(const char* name, int index = INT_MIN) {
        RValue result;
        EXPECT_TRUE(Variable_BuiltIn_Get(nullptr, Variable_BuiltIn_Find(name), index, &result)) << name;
        return result;
    }

    // These initialisers run when the fixture is constructed, before SetUp, so savedNewRoom keeps
    // the value that SetUp then overwrites.
    CRoom* savedRoom = g_pCurrentRoom;
    int32_t savedIndex = g_CurrentRoomIndex;
    int savedNewRoom = g_NewRoom;
    int32_t savedType = g_EventType;
    uint32_t savedQuiet = g_GameHeader.debuggerQuiet;
};

TEST_F(VariableWorld, VariablesReadAndWriteTheHostsState) {
    CRoom room;
    room.m_width = 800;
    g_pCurrentRoom = &room;
    g_CurrentRoomIndex = 2;
    g_EventType = 3;
    // Compared through the low 32 bits of the payload rather than as a real; the mask drops
    // whatever the upper half holds.
    EXPECT_EQ(Read("room").v64 & 0xffffffff, 2);
    EXPECT_EQ(Read("room_width").val, 800.0);
    EXPECT_EQ(Read("instance_count").val, 0.0);
    EXPECT_EQ(Read("event_type").val, 3.0);

    // Assigning room asks for a change to a room of the table.
    Room_Init();
    for (int i = 0; i < 5; ++i) Room_Add();
    RValue next(4.0);
    EXPECT_TRUE(Variable_BuiltIn_Set(nullptr, Variable_BuiltIn_Find("room"), INT_MIN, &next));
    EXPECT_EQ(g_NewRoom, 4);
    Room_Free();

    // With no current room the width reads as -1, not as the 800 set above.
    g_pCurrentRoom = nullptr;
    EXPECT_EQ(Read("room_width").val, -1.0);
}

TEST_F(VariableWorld, ErrorStateAndHeaderVariables) {
    // Reals become a flag around one half: 0.5 sets it and reads back as 1, while 0.4 clears it.
    RValue half(0.5);
    EXPECT_TRUE(Variable_BuiltIn_Set(nullptr, Variable_BuiltIn_Find("error_occurred"), INT_MIN, &half));
    EXPECT_TRUE(Error_Occurred());
    EXPECT_EQ(Read("error_occurred").val, 1.0);
    RValue below(0.4);
    EXPECT_TRUE(Variable_BuiltIn_Set(nullptr, Variable_BuiltIn_Find("error_occurred"), INT_MIN, &below));
    EXPECT_EQ(Read("error_occurred").val, 0.0);

    // The variable is the inverse of the header field: 0 reads as 1, and 3 reads as 0.
    g_GameHeader.debuggerQuiet = 0;
    EXPECT_EQ(Read("debug_mode").val, 1.0);
    g_GameHeader.debuggerQuiet = 3;
    EXPECT_EQ(Read("debug_mode").val, 0.0);
    EXPECT_EQ(std::string(Read("game_display_name").CStrOrEmpty()), g_DisplayName);
}

}  // namespace
