/*
 * Reads and writes built-in script variables by name and checks what reaches the room behind them.
 * Read and Write look the name up with Variable_BuiltIn_Find and pass the result to the get or set
 * call, so the lookup, the host's bindings and the room's fields are tested together. The fixture
 * makes a room of its own the current one, which lets a test check the fields directly as well.
 * The current room, its index and the pending room change are globals, so TearDown puts the
 * earlier values back.
 */
#include <climits>
#include <string>

#include <gtest/gtest.h>

#include "runtime/core/error_report.h"
#include "runtime/core/instance.h"
#include "runtime/core/tests/raise_capture.h"
#include "runtime/core/value.h"
#include "runtime/data/game_image.h"
#include "runtime/host/room_variables.h"
#include "runtime/host/run_tick.h"
#include "runtime/script/builtin_variable.h"
#include "runtime/script/script.h"
#include "runtime/world/room.h"
#include "runtime/world/run_state.h"

namespace {

// Filled by the output sink, whose lambda captures nothing and so needs a global to write to.
std::string g_debugText;

// The room variables as the host binds them, over a room of the test's own
// made current.
class RoomVariables : public ::testing::Test {
protected:
    void SetUp() override {
        Variable_BuiltIn_Init();
        RoomVariables_Bind();
        g_pCurrentRoom = &room;
        g_CurrentRoomIndex = 3;
        g_NewRoom = -1;
        g_NewGameModel = false;
        savedSink = Debug_SetOutputSink([](const char* text) { g_debugText += text; });
        g_debugText.clear();
    }
    void TearDown() override {
        Debug_SetOutputSink(savedSink);
        g_pCurrentRoom = savedRoom;
        g_CurrentRoomIndex = savedIndex;
        g_NewRoom = savedNewRoom;
        g_NewGameModel = savedModel;
        g_GameClock.SetFPS(0);
        Variable_BuiltIn_ForgetBindings();
        Variable_BuiltIn_Clear();
    }

    // INT_MIN stands for a variable used without an index. What that means differs: view_wport
    // then takes slot 0, while instance_id gives -4.
    RValue Read(const char* name, int index = INT_MIN) {
        RValue result;
        EXPECT_TRUE(Variable_BuiltIn_Get(nullptr, Variable_BuiltIn_Find(name), index, &result)) << name;
        return result;
    }
    bool Write(const char* name, RValue value, int index = INT_MIN) {
        return Variable_BuiltIn_Set(nullptr, Variable_BuiltIn_Find(name), index, &value);
    }

    CRoom room;
    // The member initialisers run when the fixture is constructed, before SetUp overwrites these
    // globals, so they hold the values to restore.
    CRoom* savedRoom = g_pCurrentRoom;
    int32_t savedIndex = g_CurrentRoomIndex;
    int savedNewRoom = g_NewRoom;
    bool savedModel = g_NewGameModel;
    DebugOutputSink savedSink = nullptr;
    RaiseCaptureScope raise;
};

TEST_F(RoomVariables, RoomSettings) {
    RValue current = Read("room");
    EXPECT_EQ(current.kind, (uint32_t)VALUE_REF);
    // The reference keeps its type in the high 32 bits and the room index, 3 from SetUp, in the
    // low ones.
    EXPECT_EQ(current.v64, ((int64_t)REFTYPE_ROOM << 32) | 3);
    // Assigning room is a room change, and room 5 is not in the table.
    EXPECT_EQ(ReportedBy([&] { Write("room", RValue(5.0)); }), "Unexisting room number: 5");

    Write("room_width", RValue(640.5));
    EXPECT_EQ(Read("room_width").val, 640.0);
    Write("room_persistent", RValue(0.6));
    EXPECT_EQ(Read("room_persistent").val, 1.0);

    RValue caption;
    RValue_SetString(&caption, "Level 1");
    Write("room_caption", caption);
    EXPECT_EQ(std::string(Read("room_caption").CStrOrEmpty()), "Level 1");
    Write("room_caption", RValue(2.0));
    EXPECT_EQ(Read("room_caption").kind, (uint32_t)VALUE_STRING);
    EXPECT_EQ(std::string(Read("room_caption").CStrOrEmpty()), "");

    Write("transition_kind", RValue(4.0));
    EXPECT_EQ(Read("transition_kind").val, 0.0);
    EXPECT_EQ(g_debugText,
              "BUG: Room transitions don't function well - setting to 0 - look at Variable_BuiltIn "
              "SV_TransitionKind() .\n");

    // background_colour is another index over the same colour.
    EXPECT_NE(Variable_BuiltIn_Find("background_colour"), Variable_BuiltIn_Find("background_color"));
    Write("background_colour", RValue(255.0));
    EXPECT_EQ(Read("background_color").val, 255.0);
    EXPECT_EQ(room.m_backgroundColour, 255u);
}

TEST_F(RoomVariables, RoomSpeedRefusesValuesThatRoundToZeroOrBelow) {
    for (double speed : {0.0, -3.0, 0.4})
        EXPECT_EQ(ReportedBy([&] { Write("room_speed", RValue(speed)); }),
                  "Trying to set the room speed to a value <= 0.")
            << speed;
    EXPECT_EQ(room.m_speed, 30);
    // The old model keeps a whole number in the room, so 45.7 becomes 45. That is also why 0.4
    // above is refused: it is positive but would be stored as 0.
    Write("room_speed", RValue(45.7));
    EXPECT_EQ(room.m_speed, 45);
    // Under the new model the same variable works on the game clock, which keeps the fraction.
    g_NewGameModel = true;
    Write("room_speed", RValue(45.7));
    EXPECT_EQ(g_GameClock.GetFPS(), 45.7);
    EXPECT_EQ(Read("room_speed").val, 45.7);
}

TEST_F(RoomVariables, SlotsClampTheirIndex) {
    Write("view_wport", RValue(320.0), 0);
    EXPECT_EQ(Read("view_wport").val, 320.0);
    // Index 8 is outside the views and gives the 320 written to slot 0; the write to index -1
    // below ends in slot 0 too.
    EXPECT_EQ(Read("view_wport", 8).val, 320.0);
    Write("view_visible", RValue(0.5), 2);
    // 0.5 itself still counts as false, while the 0.6 written to room_persistent above counted as
    // true.
    EXPECT_EQ(Read("view_visible", 2).val, 0.0);
    Write("view_visible", RValue(1.5), 2);
    EXPECT_EQ(Read("view_visible", 2).val, 1.0);
    Write("view_xview", RValue(12.25), 7);
    EXPECT_EQ(room.m_views[7].xview, 12.25f);
    Write("background_x", RValue(3.5), -1);
    EXPECT_EQ(room.m_backgrounds[0].x, 3.5f);
    Write("background_htiled", RValue(1.0), 4);
    EXPECT_TRUE(room.m_backgrounds[4].htiled);
    EXPECT_EQ(Read("background_width", 4).val, 0.0);  // index -1 names no background

    // Without a room: -1 (view_camera 0), and writes change nothing.
    g_pCurrentRoom = nullptr;
    EXPECT_EQ(Read("view_wport").val, -1.0);
    EXPECT_EQ(Read("view_camera").val, 0.0);
    EXPECT_EQ(Read("room_width").val, -1.0);
    EXPECT_EQ(Read("instance_count").val, -1.0);
    EXPECT_EQ(Read("background_width").val, 0.0);
    EXPECT_TRUE(Write("view_hport", RValue(10.0)));
}

TEST_F(RoomVariables, InstanceIdsInListOrder) {
    CInstance first(0, 0, 100001, 0, false), second(0, 0, 100002, 0, false), third(0, 0, 100003, 0, false);
    first.m_pNext = &second;
    second.m_pNext = &third;
    room.m_pFirstActive = &first;
    // The count is a field of its own, not taken from the list, so both are set by hand.
    room.m_activeCount = 3;
    EXPECT_EQ(Read("instance_count").val, 3.0);
    EXPECT_EQ(Read("instance_id", 0).val, 100001.0);
    EXPECT_EQ(Read("instance_id", 2).val, 100003.0);
    EXPECT_EQ(Read("instance_id", 3).val, -4.0);
    EXPECT_EQ(Read("instance_id").val, -4.0);
    // The instances are locals and die before the room, a fixture member, does; unhooking them
    // keeps the room from holding a pointer to a dead one.
    room.m_pFirstActive = nullptr;
}

}  // namespace
