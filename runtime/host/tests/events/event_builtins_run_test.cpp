// A whole run of a packed game whose object, in its first step, sets the game
// speed, sets and reads an alarm, raises its own user event and performs its
// parent's event: what the run records is what the script saw.
#include <cmath>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "runtime/core/error_report.h"
#include "runtime/core/value.h"
#include "runtime/host/room_change.h"
#include "runtime/host/run_tick.h"
#include "runtime/host/runner.h"
#include "runtime/host/tests/program_run_test_support.h"
#include "runtime/script/builtin_registry.h"
#include "runtime/script/compiled_code.h"
#include "runtime/script/script.h"
#include "runtime/world/run_world.h"

namespace fs = std::filesystem;

namespace {

// Each starting value differs from the one the test expects, so a call that never ran or stored
// nothing shows up; realTime starts at -1 because 0 is its expected reading.
struct Seen {
    int steps = 0, userEvents = 0, parentSteps = 0, parentUser = 0;
    double alarm = 0, badAlarm = 0, speedFps = 0, speedMicros = 0, realTime = -1, unchanged = 0;
    std::string backwards;
} g_seen;


void ChildStep(CInstance* self, CInstance*, CCode*, RValue*) {
    // The increment comes after the comparison, so the block runs in the first step alone, and
    // steps already reads 1 inside it.
    if (g_seen.steps++ == 0) {
        Call(self, "game_set_speed", {RValue(40), RValue(0)});
        g_seen.speedFps = Call(self, "game_get_speed", {RValue(0)});
        // Unit 0 is frames per second and unit 1 is microseconds per frame, so a speed of 40 reads
        // back as 1000000 / 40 = 25000.
        g_seen.speedMicros = Call(self, "game_get_speed", {RValue(1)});
        // Unit 2 is neither of those, so the call is expected to leave the speed at 40 rather than
        // take the 60.
        Call(self, "game_set_speed", {RValue(60), RValue(2)});
        g_seen.unchanged = Call(self, "game_get_speed", {RValue(0)});
        // Zero microseconds per frame has no finite rate; the test expects it to read back as 0
        // frames per second.
        Call(self, "game_set_speed", {RValue(0), RValue(1)});
        g_seen.realTime = Call(self, "game_get_speed", {RValue(0)});
        g_seen.backwards = [&] {
            // Throwing from the raise handler carries the error out of the builtin to the catch
            // below. The earlier handler goes back once the call is over, so later errors in the
            // run are reported as before. If no error is raised, the message stays empty and the
            // test fails.
            ErrorRaiseHandler previous =
                Error_SetRaiseHandler([](const char* message) { throw std::runtime_error(message); });
            std::string message;
            try {
                Call(self, "game_set_speed", {RValue(-1), RValue(0)});
            } catch (const std::runtime_error& error) {
                message = error.what();
            }
            Error_SetRaiseHandler(previous);
            return message;
        }();
        Call(self, "game_set_speed", {RValue(30), RValue(0)});
        Call(self, "alarm_set", {RValue(2), RValue(5)});
        g_seen.alarm = Call(self, "alarm_get", {RValue(2)});
        g_seen.badAlarm = Call(self, "alarm_get", {RValue(12)});
        Call(self, "event_user", {RValue(0)});
        // This follows event_user on purpose: it reaches ParentStep only if the nested user event
        // has put the running event back to the step. Otherwise parentUser would count 2 and
        // parentSteps 0.
        Call(self, "event_inherited");
    }
    if (g_seen.steps == 2) g_NewRoom = ROOM_CHANGE_END_GAME;  // as game_end does
}
void ChildUser0(CInstance* self, CInstance*, CCode*, RValue*) {
    ++g_seen.userEvents;
    Call(self, "event_inherited");
}
void ParentStep(CInstance*, CInstance*, CCode*, RValue*) { ++g_seen.parentSteps; }
void ParentUser0(CInstance*, CInstance*, CCode*, RValue*) { ++g_seen.parentUser; }

// An entry's position is the code number that PackGame gives to an object's events: 0 and 1 for
// the child, 2 and 3 for the parent. Reordering rows means changing those numbers too.
const CompiledScriptEntry kEntries[] = {
    {"kxl_Object_obj_child_Step_0", Code_EventAsEntry(ChildStep), nullptr},
    {"kxl_Object_obj_child_Other_10", Code_EventAsEntry(ChildUser0), nullptr},
    {"kxl_Object_obj_parent_Step_0", Code_EventAsEntry(ParentStep), nullptr},
    {"kxl_Object_obj_parent_Other_10", Code_EventAsEntry(ParentUser0), nullptr},
    {nullptr, nullptr, nullptr},
};
NameIdRecord* kNoRecords[] = {nullptr};
const CompiledCodeInfo kProgram{nullptr, 0, 0, 0, 4, kNoRecords, kNoRecords, kEntries, nullptr};

class EventBuiltinsRunTest : public ProgramRunTest {
protected:
    EventBuiltinsRunTest() : ProgramRunTest("event_builtins_run", &kProgram) {}

    void SetUp() override {
        ProgramRunTest::SetUp();
        g_seen = Seen{};
    }

    // A step handler and user event 0 for each object.
    static ObjectSpec Object(const char* name, int32_t parent, uint32_t stepCode, uint32_t userCode) {
        // User event n is number 10 + n of event type 7, so event_user(0) arrives at number 10.
        return {name, {{3, 0, stepCode}, {7, 10, userCode}}, parent};
    }

    std::string PackGame() {
        GameSpec game;
        game.name = "events";
        game.room = "rm_events";
        // A parent is named by its position in this list: the child, at 0, names 1, and -1 means
        // no parent.
        game.objects = {Object("obj_child", 1, 0, 1), Object("obj_parent", -1, 2, 3)};
        return PackOneRoomGame(game);
    }
};

TEST_F(EventBuiltinsRunTest, SpeedAlarmsAndEventsFromAScript) {
    std::string game = PackGame();
    EXPECT_EQ(RunGame(game), 0);

    EXPECT_EQ(g_seen.steps, 2);
    EXPECT_EQ(g_seen.speedFps, 40);
    EXPECT_DOUBLE_EQ(g_seen.speedMicros, 25000);
    EXPECT_EQ(g_seen.unchanged, 40);
    EXPECT_EQ(g_seen.realTime, 0);
    EXPECT_EQ(g_seen.backwards, "game_set_speed() - game time can't run backwards");
    EXPECT_EQ(g_seen.alarm, 5);
    EXPECT_EQ(g_seen.badAlarm, -1);
    EXPECT_EQ(g_seen.userEvents, 1);
    EXPECT_EQ(g_seen.parentUser, 1);   // inherited from the user event
    EXPECT_EQ(g_seen.parentSteps, 1);  // inherited from the first step only
}

}  // namespace
