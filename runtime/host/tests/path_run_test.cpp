// Paths in a whole run of a packed game: one instance follows a path of the
// game data, absolutely, turning back at its end; another follows a path its
// own create event built with the path builtins, relative to where it stands,
// and stops at the end. Where each stood at every step, and which steps
// raised the end-of-path event, are what a player would see.
#include <string>
#include <vector>

#include "runtime/core/instance.h"
#include "runtime/core/value.h"
#include "runtime/host/room_change.h"
#include "runtime/host/tests/program_run_test_support.h"
#include "runtime/script/compiled_code.h"
#include "runtime/script/script.h"

namespace {

enum Object : int32_t { kWalker, kBuilder };
enum : uint32_t { kCreate = 0, kStep = 3, kOther = 7, kEndOfPath = 8 };

struct Seen {
    int steps = 0;
    std::vector<float> walkerX, walkerY, builderX, builderY;
    std::vector<int> walkerEnds, builderEnds;  // the steps whose motion raised the event
    double packedLength = -1, builtLength = -1, builtPath = -1, pathName = -1;
    std::string packedName;
    double builderIndexAfter = 0;
};
Seen g_seen;

double Number(const RValue& value) {
    return RValue_ToReal(&value);
}

void WalkerCreate(CInstance* self, CInstance*, CCode*, RValue*) {
    g_seen.packedLength = Number(Call(self, "path_get_length", {RValue(0.0)}));
    g_seen.packedName = Call(self, "path_get_name", {RValue(0.0)}).CStrOrEmpty();
    // Absolute, 25 units a step, end action 3: back and forth.
    Call(self, "path_start", {RValue(0.0), RValue(25.0), RValue(3.0), RValue(1.0)});
}

void WalkerStep(CInstance* self, CInstance*, CCode*, RValue*) {
    ++g_seen.steps;
    g_seen.walkerX.push_back(self->m_x);
    g_seen.walkerY.push_back(self->m_y);
}

void WalkerEnd(CInstance*, CInstance*, CCode*, RValue*) {
    g_seen.walkerEnds.push_back(g_seen.steps);
}

void BuilderCreate(CInstance* self, CInstance*, CCode*, RValue*) {
    RValue path = Call(self, "path_add");
    g_seen.builtPath = Number(path);
    Call(self, "path_set_closed", {path, RValue(0.0)});
    Call(self, "path_add_point", {path, RValue(0.0), RValue(0.0), RValue(100.0)});
    Call(self, "path_add_point", {path, RValue(0.0), RValue(30.0), RValue(100.0)});
    g_seen.builtLength = Number(Call(self, "path_get_length", {path}));
    // Relative, 10 units a step, end action 0: down 30 units from (200, 100), then stop.
    Call(self, "path_start", {path, RValue(10.0), RValue(0.0), RValue(0.0)});
}

void BuilderStep(CInstance* self, CInstance*, CCode*, RValue*) {
    g_seen.builderX.push_back(self->m_x);
    g_seen.builderY.push_back(self->m_y);
    g_seen.builderIndexAfter = self->m_pPathTimeline ? self->m_pPathTimeline->path_index : -99;
    // The builder steps after the walker: both have seen eight steps.
    if (g_seen.builderY.size() == 8) g_NewRoom = ROOM_CHANGE_END_GAME;
}

void BuilderEnd(CInstance*, CInstance*, CCode*, RValue*) {
    g_seen.builderEnds.push_back(g_seen.steps);
}

const CompiledScriptEntry kEntries[] = {
    {"kxl_Object_obj_walker_Create_0", Code_EventAsEntry(WalkerCreate), nullptr},
    {"kxl_Object_obj_walker_Step_0", Code_EventAsEntry(WalkerStep), nullptr},
    {"kxl_Object_obj_walker_Other_8", Code_EventAsEntry(WalkerEnd), nullptr},
    {"kxl_Object_obj_builder_Create_0", Code_EventAsEntry(BuilderCreate), nullptr},
    {"kxl_Object_obj_builder_Step_0", Code_EventAsEntry(BuilderStep), nullptr},
    {"kxl_Object_obj_builder_Other_8", Code_EventAsEntry(BuilderEnd), nullptr},
    {nullptr, nullptr, nullptr},
};
NameIdRecord* kNoRecords[] = {nullptr};
const CompiledCodeInfo kProgram{nullptr, 0, 0, 0, 6, kNoRecords, kNoRecords, kEntries, nullptr};

class PathRunTest : public ProgramRunTest {
protected:
    PathRunTest() : ProgramRunTest("path_run", &kProgram) {}
    void SetUp() override {
        ProgramRunTest::SetUp();
        g_seen = Seen{};
    }
};

TEST_F(PathRunTest, InstancesFollowAPackedPathAndABuiltOneStepByStep) {
    GameSpec game;
    game.name = "paths";
    game.room = "rm_paths";
    RoomInstanceEntry walker = InstanceOf(kWalker, 100001);
    RoomInstanceEntry builder = InstanceOf(kBuilder, 100002);
    builder.x = 200;
    builder.y = 100;
    game.instances = {walker, builder};
    game.objects = {
        {"obj_walker", {{kCreate, 0, 0}, {kStep, 0, 1}, {kOther, kEndOfPath, 2}}},
        {"obj_builder", {{kCreate, 0, 3}, {kStep, 0, 4}, {kOther, kEndOfPath, 5}}},
    };
    game.extraChunks = [](FormWriter& writer) {
        std::vector<PathRecord> paths(1);
        paths[0] = {true, "pth_line", 0, false, 4, {{10, 20, 100}, {110, 20, 100}}};
        Pack_PATH(writer, paths);
    };
    ASSERT_EQ(RunGame(PackOneRoomGame(game)), 0);

    EXPECT_EQ(g_seen.packedName, "pth_line");
    EXPECT_DOUBLE_EQ(g_seen.packedLength, 100);
    EXPECT_DOUBLE_EQ(g_seen.builtPath, 1);  // after the game data's one path
    EXPECT_DOUBLE_EQ(g_seen.builtLength, 30);

    // Each step event sees where the previous frames' motion put it: on the
    // path's first point at once, to its end in four steps, then back.
    EXPECT_EQ(g_seen.walkerX, (std::vector<float>{10, 35, 60, 85, 110, 85, 60, 35}));
    EXPECT_EQ(g_seen.walkerY, std::vector<float>(8, 20));
    EXPECT_EQ(g_seen.walkerEnds, (std::vector<int>{4}));

    EXPECT_EQ(g_seen.builderX, std::vector<float>(8, 200));
    EXPECT_EQ(g_seen.builderY, (std::vector<float>{100, 110, 120, 130, 130, 130, 130, 130}));
    EXPECT_EQ(g_seen.builderEnds, (std::vector<int>{3}));
    EXPECT_EQ(g_seen.builderIndexAfter, -1);
}

}  // namespace
