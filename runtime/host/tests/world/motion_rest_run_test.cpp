// A room whose instances have nothing to move is not walked by the motion
// pass again until something may give one of them motion. Each way a game
// gives an instance motion, on a room that has rested for frames, must move
// it exactly as the pass that walks every frame does: the same game is run
// with the rest skipped and with every frame walked, and the positions of
// every instance after each frame's motion must be the same bits.
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "runtime/core/chash.h"
#include "runtime/core/instance.h"
#include "runtime/host/motion_pass.h"
#include "runtime/host/room_change.h"
#include "runtime/host/tests/program_run_test_support.h"
#include "runtime/script/script.h"
#include "runtime/world/room.h"

namespace {

enum Object : int32_t { kCtrl, kUnit };
enum : uint32_t { kStep = 3, kEndStep = 2, kCreate = 0 };

constexpr int kFrames = 10;
// The frame on which each route acts: the room has rested for three frames.
constexpr int kActFrame = 4;

int g_frame = 0;
int32_t g_units[3] = {-1, -1, -1};
std::function<void(CInstance* ctrl, CInstance* unit, int frame)> g_route;
// Per frame, the position of every active instance in the room's order
// (the controller first, then the units as made).
using Trace = std::vector<std::vector<std::string>>;
Trace g_trace;

CInstance* Unit(int n) {
    return Instance_FindById(g_units[n]);
}

void Set(CInstance* self, CInstance* unit, const char* name, double value) {
    Call(self, "variable_instance_set", {RValue(double(unit->m_id)), Text(name), RValue(value)});
}

void CtrlCreate(CInstance* self, CInstance*, CCode*, RValue*) {
    for (int n = 0; n < 3; ++n) {
        RValue made = Call(self, "instance_create_depth",
                           {RValue(100.0 + 50 * n), RValue(200.0 - 30 * n), RValue(0.0), RValue(double(kUnit))});
        g_units[n] = int32_t(RValue_ToReal(&made));
    }
}

void CtrlStep(CInstance* self, CInstance*, CCode*, RValue*) {
    ++g_frame;
    if (CInstance* unit = Unit(1)) g_route(self, unit, g_frame);
    // The run ends inside this step: the last frame traced is the one before.
    if (g_frame > kFrames) g_NewRoom = ROOM_CHANGE_END_GAME;
}

// After the motion pass: every instance of the room, in its list's order.
void CtrlEndStep(CInstance*, CInstance*, CCode*, RValue*) {
    char place[64];
    g_trace.resize(size_t(g_frame) + 1);
    std::vector<std::string>& frame = g_trace[size_t(g_frame)];
    frame.clear();
    for (CInstance* instance = g_pCurrentRoom->m_pFirstActive; instance; instance = instance->m_pNext) {
        std::snprintf(place, sizeof place, "(%a,%a)", double(instance->m_x), double(instance->m_y));
        frame.push_back(place);
    }
}

const CompiledScriptEntry kEntries[] = {
    {"kxl_Object_obj_ctrl_Create_0", Code_EventAsEntry(CtrlCreate), nullptr},
    {"kxl_Object_obj_ctrl_Step_0", Code_EventAsEntry(CtrlStep), nullptr},
    {"kxl_Object_obj_ctrl_Step_2", Code_EventAsEntry(CtrlEndStep), nullptr},
    {nullptr, nullptr, nullptr},
};
NameIdRecord* kNoRecords[] = {nullptr};
const CompiledCodeInfo kProgram{nullptr, 0, 0, 0, 3, kNoRecords, kNoRecords, kEntries, nullptr};

struct Route {
    const char* name;
    std::function<void(CInstance* ctrl, CInstance* unit, int frame)> act;
};

const Route kRoutes[] = {
    {"hspeed", [](CInstance* c, CInstance* u, int f) { if (f == kActFrame) Set(c, u, "hspeed", 2.5); }},
    {"vspeed", [](CInstance* c, CInstance* u, int f) { if (f == kActFrame) Set(c, u, "vspeed", -1.25); }},
    {"speed", [](CInstance* c, CInstance* u, int f) { if (f == kActFrame) Set(c, u, "speed", 3); }},
    {"direction, then speed",
     [](CInstance* c, CInstance* u, int f) {
         if (f == kActFrame) Set(c, u, "direction", 135);
         if (f == kActFrame + 2) Set(c, u, "speed", 2);
     }},
    {"gravity", [](CInstance* c, CInstance* u, int f) { if (f == kActFrame) Set(c, u, "gravity", 0.5); }},
    {"friction on a moving unit, until it rests",
     [](CInstance* c, CInstance* u, int f) {
         if (f == 1) Set(c, u, "speed", 1.5);
         if (f == kActFrame) Set(c, u, "friction", 0.5);
     }},
    {"motion_set", [](CInstance*, CInstance* u, int f) {
         if (f == kActFrame) Call(u, "motion_set", {RValue(30.0), RValue(2.0)});
     }},
    {"motion_add", [](CInstance*, CInstance* u, int f) {
         if (f == kActFrame) Call(u, "motion_add", {RValue(250.0), RValue(1.5)});
     }},
    {"move_towards_point", [](CInstance*, CInstance* u, int f) {
         if (f == kActFrame) Call(u, "move_towards_point", {RValue(10.0), RValue(10.0), RValue(4.0)});
     }},
    {"path_start",
     [](CInstance* c, CInstance* u, int f) {
         if (f != kActFrame) return;
         RValue path = Call(c, "path_add");
         Call(c, "path_add_point", {path, RValue(0.0), RValue(0.0), RValue(100.0)});
         Call(c, "path_add_point", {path, RValue(40.0), RValue(30.0), RValue(100.0)});
         Call(u, "path_start", {path, RValue(2.0), RValue(0.0), RValue(0.0)});
     }},
    {"instance_copy of a moving unit, which then stops",
     [](CInstance* c, CInstance* u, int f) {
         if (f == 1) Set(c, u, "hspeed", 1.5);
         if (f != kActFrame) return;
         Call(u, "instance_copy", {RValue(false)});
         Set(c, u, "hspeed", 0);
     }},
    {"a new unit given speed in the step that makes it",
     [](CInstance* c, CInstance*, int f) {
         if (f != kActFrame) return;
         RValue made = Call(c, "instance_create_depth", {RValue(5.0), RValue(6.0), RValue(0.0), RValue(double(kUnit))});
         if (CInstance* fresh = Instance_FindById(int32_t(RValue_ToReal(&made)))) Set(c, fresh, "vspeed", 2);
     }},
    {"deactivated while moving, activated after a rest",
     [](CInstance* c, CInstance* u, int f) {
         if (f == 1) Set(c, u, "hspeed", -2);
         if (f == 2) Call(c, "instance_deactivate_object", {RValue(double(u->m_id))});
         if (f == kActFrame + 2) Call(c, "instance_activate_all");
     }},
    {"saved while moving, loaded after a rest",
     [](CInstance* c, CInstance* u, int f) {
         if (f == 1) {
             Set(c, u, "hspeed", 1.75);
             Call(c, "game_save", {Text("moving.sav")});
         }
         if (f == 2) Set(c, u, "hspeed", 0);
         if (f == kActFrame) Call(c, "game_load", {Text("moving.sav")});
     }},
    {"a position that is not a number",
     [](CInstance* c, CInstance* u, int f) {
         if (f == kActFrame) Set(c, u, "x", std::nan(""));
     }},
};

class MotionRestRunTest : public ProgramRunTest, public ::testing::WithParamInterface<size_t> {
protected:
    MotionRestRunTest() : ProgramRunTest("motion_rest_run", &kProgram) {}
    void TearDown() override {
        Run_SetQuietRoomSkip(true);
        ProgramRunTest::TearDown();
    }

    // The trace of one run of the game with the route acting.
    Trace Run(const Route& route, bool skipRest, int32_t* exitCode) {
        g_frame = 0;
        g_trace.clear();
        g_route = route.act;
        Run_SetQuietRoomSkip(skipRest);
        GameSpec game;
        game.name = std::string("rest") + (skipRest ? "_skipped" : "_walked");
        game.room = "rm_rest";
        game.instances = {InstanceOf(kCtrl, 100001)};
        game.objects = {{"obj_ctrl", {{kCreate, 0, 0}, {kStep, 0, 1}, {kStep, kEndStep, 2}}}, {"obj_unit", {}}};
        *exitCode = RunGame(PackOneRoomGame(game));
        return g_trace;
    }
};

TEST_P(MotionRestRunTest, EachWayOfGivingMotionMovesTheRoomAsTheWalkOfEveryFrameDoes) {
    const Route& route = kRoutes[GetParam()];
    int32_t walkedCode = -1, skippedCode = -1;
    const Trace walked = Run(route, false, &walkedCode);
    const Trace skipped = Run(route, true, &skippedCode);
    ASSERT_EQ(walkedCode, 0);
    ASSERT_EQ(skippedCode, 0);
    ASSERT_EQ(walked.size(), size_t(kFrames) + 1);
    EXPECT_NE(walked[kActFrame - 1], walked[kFrames]) << route.name << ": the route moves something";
    EXPECT_EQ(skipped, walked) << route.name;
}

INSTANTIATE_TEST_SUITE_P(Routes, MotionRestRunTest, ::testing::Range(size_t(0), std::size(kRoutes)));

// The rest is really skipped: a speed written straight into the field, past
// every setter, is seen by the walk of every frame but not by a resting room,
// until something notes motion.
TEST_F(MotionRestRunTest, ARestingRoomIsNotWalkedUntilMotionIsNoted) {
    Route straight{"straight into the field", [](CInstance* c, CInstance* u, int f) {
                       if (f == kActFrame) u->m_hspeed = 3;
                       if (f == kActFrame + 3) Set(c, Unit(0), "vspeed", 0.5);
                   }};
    int32_t code = -1;
    const Trace walked = Run(straight, false, &code);
    const Trace skipped = Run(straight, true, &code);
    ASSERT_EQ(walked.size(), size_t(kFrames) + 1);
    ASSERT_EQ(skipped.size(), size_t(kFrames) + 1);
    // The second unit, after the controller and the first unit.
    auto unit = [](const Trace& trace, int frame) { return trace[size_t(frame)].at(2); };
    EXPECT_NE(unit(walked, kActFrame), unit(walked, kActFrame - 1));
    EXPECT_EQ(unit(skipped, kActFrame + 2), unit(skipped, kActFrame - 1));
    EXPECT_NE(unit(skipped, kActFrame + 3), unit(skipped, kActFrame + 2));
}

}  // namespace
