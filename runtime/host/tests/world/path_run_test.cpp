// Paths in a whole run of a packed game: one instance follows a path of the
// game data, absolutely, turning back at its end; another follows a path its
// own create event built with the path builtins, relative to where it stands,
// and stops at the end; a third plans its way round a wall on a motion-
// planning grid and walks the planned path. Where each stood at every step,
// and which steps raised the end-of-path event, are what a player would see.
#include <algorithm>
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

// ---- the planner: a grid with a wall, a path planned round it and followed ----

struct Planned {
    double grid = -1, found = -1, wallCell = 0, cellAfter = -2;
    std::vector<float> x, y;
    int ends = 0, steps = 0;
} g_planned;

void PlannerCreate(CInstance* self, CInstance*, CCode*, RValue*) {
    RValue grid = Call(self, "mp_grid_create", {RValue(0.0), RValue(0.0), RValue(8.0), RValue(8.0), RValue(16.0),
                                                 RValue(16.0)});
    g_planned.grid = Number(grid);
    // A wall down column 2, rows 0 to 5: the way from (8, 8) to (72, 8) goes below it.
    Call(self, "mp_grid_add_rectangle", {grid, RValue(32.0), RValue(0.0), RValue(47.0), RValue(95.0)});
    g_planned.wallCell = Number(Call(self, "mp_grid_get_cell", {grid, RValue(2.0), RValue(5.0)}));
    RValue path = Call(self, "path_add");
    g_planned.found = Number(Call(self, "mp_grid_path", {grid, path, RValue(self->m_x), RValue(self->m_y),
                                                         RValue(72.0), RValue(8.0), RValue(0.0)}));
    g_planned.cellAfter = Number(Call(self, "mp_grid_get_cell", {grid, RValue(0.0), RValue(1.0)}));
    Call(self, "path_start", {path, RValue(16.0), RValue(0.0), RValue(1.0)});
}

void PlannerStep(CInstance* self, CInstance*, CCode*, RValue*) {
    g_planned.x.push_back(self->m_x);
    g_planned.y.push_back(self->m_y);
    if (++g_planned.steps == 40) g_NewRoom = ROOM_CHANGE_END_GAME;
}

void PlannerEndOfPath(CInstance*, CInstance*, CCode*, RValue*) {
    ++g_planned.ends;
}

const CompiledScriptEntry kEntries[] = {
    {"kxl_Object_obj_walker_Create_0", Code_EventAsEntry(WalkerCreate), nullptr},
    {"kxl_Object_obj_walker_Step_0", Code_EventAsEntry(WalkerStep), nullptr},
    {"kxl_Object_obj_walker_Other_8", Code_EventAsEntry(WalkerEnd), nullptr},
    {"kxl_Object_obj_builder_Create_0", Code_EventAsEntry(BuilderCreate), nullptr},
    {"kxl_Object_obj_builder_Step_0", Code_EventAsEntry(BuilderStep), nullptr},
    {"kxl_Object_obj_builder_Other_8", Code_EventAsEntry(BuilderEnd), nullptr},
    {"kxl_Object_obj_planner_Create_0", Code_EventAsEntry(PlannerCreate), nullptr},
    {"kxl_Object_obj_planner_Step_0", Code_EventAsEntry(PlannerStep), nullptr},
    {"kxl_Object_obj_planner_Other_8", Code_EventAsEntry(PlannerEndOfPath), nullptr},
    {nullptr, nullptr, nullptr},
};
NameIdRecord* kNoRecords[] = {nullptr};
const CompiledCodeInfo kProgram{nullptr, 0, 0, 0, 9, kNoRecords, kNoRecords, kEntries, nullptr};

class PathRunTest : public ProgramRunTest {
protected:
    PathRunTest() : ProgramRunTest("path_run", &kProgram) {}
    void SetUp() override {
        ProgramRunTest::SetUp();
        g_seen = Seen{};
        g_planned = Planned{};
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

namespace {

TEST_F(PathRunTest, AScriptPlansAPathRoundAWallOnAGridAndTheInstanceWalksIt) {
    GameSpec game;
    game.name = "planner";
    game.room = "rm_planner";
    RoomInstanceEntry planner = InstanceOf(0, 100001);
    planner.x = 8;
    planner.y = 8;
    game.instances = {planner};
    game.objects = {{"obj_planner", {{kCreate, 0, 6}, {kStep, 0, 7}, {kOther, kEndOfPath, 8}}}};
    ASSERT_EQ(RunGame(PackOneRoomGame(game)), 0);

    EXPECT_EQ(g_planned.grid, 0);
    EXPECT_EQ(g_planned.wallCell, -1);
    EXPECT_EQ(g_planned.found, 1);
    EXPECT_EQ(g_planned.cellAfter, 0) << "the search leaves no marks";
    ASSERT_EQ(g_planned.x.size(), 40u);
    // Down column 0 to row 6, across below the wall, up column 4 and on to the goal.
    EXPECT_FLOAT_EQ(g_planned.x.back(), 72);
    EXPECT_FLOAT_EQ(g_planned.y.back(), 8);
    EXPECT_EQ(g_planned.ends, 1);
    float lowest = 0;
    for (size_t i = 0; i < g_planned.x.size(); ++i) {
        int h = int(g_planned.x[i]) / 16, v = int(g_planned.y[i]) / 16;
        EXPECT_FALSE(h == 2 && v <= 5) << "step " << i << " stands in the wall at " << g_planned.x[i] << ", "
                                       << g_planned.y[i];
        lowest = std::max(lowest, g_planned.y[i]);
    }
    EXPECT_FLOAT_EQ(lowest, 104) << "the centre of row 6";
}

}  // namespace
