// The motion and motion-planning builtins over a loaded game and a room,
// without the frame loop: moving up to and out of contact, bouncing,
// sliding, snapping and wrapping, the planners' steps and paths, and grids
// filled from instances.
#include <cmath>
#include <string>
#include <vector>

#include "runtime/core/array.h"
#include "runtime/core/instance_services.h"
#include "runtime/host/runtime_install.h"
#include "runtime/host/tests/events_test_support.h"
#include "runtime/host/tests/program_run_test_support.h"
#include "runtime/sprite/sprite.h"
#include "runtime/sprite/sprite_table.h"
#include "runtime/world/collision.h"
#include "runtime/world/motion_grid.h"
#include "runtime/world/motion_planning.h"
#include "runtime/world/path.h"
#include "runtime/world/path_table.h"
#include "runtime/world/room_services.h"
#include "runtime/world/run_world.h"

namespace {

// The values double as object indices, so their order must match the list SetUp gives to
// LoadObjects: mover first, then wall.
enum Object : int32_t { kMover, kWall };

// Fixture that calls the builtins by name with a chosen instance as self, then reads the
// instance's fields back. With no frame loop running, a speed set on an instance does not move it;
// a position changes through the builtin called or through SetPosition.
class MotionTest : public events_test::RoomEventsTest {
protected:
    void SetUp() override {
        events_test::RoomEventsTest::SetUp();
        Collision_Install();
        Collision_ResetTree();
        Code_Function_Free();
        InitKXLFunctions(Runtime_BuiltinOrder());
        ASSERT_TRUE(LoadObjects({events_test::Obj("mover", -1, {}), events_test::Obj("wall", -1, {})}));
        // The wrap and random placement tests take their expected positions from this room size.
        m_room.m_width = 640;
        m_room.m_height = 480;
        m_square = Square(16);
        m_big = Square(64);
    }
    // Undoes the state the tests leave in globals: functions, collision tree, grids, planner
    // settings, paths and sprites. Without it one test could change the next, for example the grid
    // test, which expects its first grid to get index 0.
    void TearDown() override {
        Code_Function_Free();
        Collision_ResetTree();
        g_AllObjectsCollide = false;  // set by the first query against every instance
        MPGrid_DestroyAll();
        MP_ResetSettings();
        Path_FreeAll();
        events_test::RoomEventsTest::TearDown();
        g_InstanceServices = {};
        g_RoomServices = {};
        g_RunWorld = {};
        Sprite_Free_All();
    }

    // A sprite whose rectangular mask is its whole size x size frame.
    static int32_t Square(int32_t size) {
        int32_t index = Sprite_AddEmpty();
        CSprite* s = Sprite_Get(index);
        s->m_numFrames = 1;
        s->m_width = s->m_height = size;
        s->m_bboxLeft = s->m_bboxTop = 0;
        // The right and bottom edges are inclusive, hence the minus one: a size of 16 gives 0 to
        // 15, which covers 16 pixels. The expected values in the tests count from an instance's
        // position as its top left corner.
        s->m_bboxRight = s->m_bboxBottom = float(size - 1);
        s->m_collisionKind = 0;
        return index;
    }
    // Makes an instance ready for collision queries. A sprite of -1 gives it no mask, which suits
    // tests that look at steering alone.
    CInstance* Put(int32_t object, float x, float y, int32_t sprite, bool solid = false) {
        CInstance* i = Make(object, x, y);
        // Solid before the sprite: the sprite change files it in the collision tree.
        if (solid) i->MakeSolid();
        i->SetSpriteIndex(sprite);
        return i;
    }
    static double Number(const RValue& value) { return RValue_ToReal(&value); }

    // Indices of the 16 and 64 pixel squares, made afresh by SetUp. TearDown frees the sprites, so
    // an index must not be kept past one test.
    int32_t m_square = -1, m_big = -1;
};

TEST_F(MotionTest, ContactMovesUpToASolidAndOutsideMovesOutOfOne) {
    CInstance* mover = Put(kMover, 0, 100, m_square);
    Call(mover, "move_contact_solid", {RValue(0.0), RValue(-1.0)});
    EXPECT_FLOAT_EQ(mover->m_x, 1000) << "nothing in the way: 1000 steps";

    // The wall covers y 90 to 106 and the mover, at y 100, reaches 116, so they meet on the way
    // right. The mover is 16 wide and the wall starts at 100, which leaves 100 - 16 = 84 as the
    // last free x.
    Put(kWall, 100, 90, m_square, true);
    mover->SetPosition(0, 100);
    Call(mover, "move_contact_solid", {RValue(0.0), RValue(-1.0)});
    EXPECT_FLOAT_EQ(mover->m_x, 84) << "just before the wall";
    // Already in contact, so the 50 pixels allowed here are not used.
    Call(mover, "move_contact_all", {RValue(0.0), RValue(50.0)});
    EXPECT_FLOAT_EQ(mover->m_x, 84);

    mover->SetPosition(90, 100);  // inside the wall
    Call(mover, "move_contact_solid", {RValue(0.0), RValue(10.0)});
    EXPECT_FLOAT_EQ(mover->m_x, 90) << "stuck inside: no move";

    // Direction 180 is left. From 90 the mover's right edge is at 106, six pixels into the wall,
    // so it stops after 6 of the 100 pixels it may go.
    Call(mover, "move_outside_solid", {RValue(180.0), RValue(100.0)});
    EXPECT_FLOAT_EQ(mover->m_x, 84) << "out to the left, to the first free place";

    CInstance* free = Put(kMover, 300, 300, m_square);
    Call(free, "move_outside_all", {RValue(90.0), RValue(10.0)});
    EXPECT_FLOAT_EQ(free->m_y, 300) << "already outside";
    // This wall is not solid, which the "all" variant must still count. It covers y 200 to 264, so
    // from y 240 the instance would have to rise 56 pixels to 184 to be clear. The limit of 10
    // ends the move at 230, still inside.
    Put(kWall, 280, 200, m_big);
    free->SetPosition(300, 240);
    Call(free, "move_outside_all", {RValue(90.0), RValue(10.0)});
    EXPECT_FLOAT_EQ(free->m_y, 230) << "inside a large one: at most 10 up";
    EXPECT_FLOAT_EQ(free->m_x, 300);
}

TEST_F(MotionTest, BouncesReverseTheSpeedsTheObstacleBlocks) {
    CInstance* mover = Put(kMover, 100, 100, m_square);
    mover->SetHSpeed(4);
    mover->SetVSpeed(3);
    Call(mover, "move_bounce_solid", {RValue(0.0)});
    EXPECT_FLOAT_EQ(mover->m_hspeed, 4) << "nothing around: nothing changes";
    Call(mover, "move_bounce_solid", {RValue(1.0)});
    // Angles grow counter-clockwise while y grows downward, so the sign is turned: speeds of 4 and
    // 3 give -36.87 degrees, which is 323.13 once brought into 0 to 360.
    EXPECT_NEAR(mover->m_direction, std::atan2(3.0, 4.0) * -180 / M_PI + 360, 1e-3) << "advanced, free: unchanged";

    CInstance* wall = Put(kWall, 118, 0, m_big, true);  // a vertical wall 2 pixels to the right
    // Scaled to 512 pixels tall, the wall spans the mover's height before and after a vertical
    // step. Moving 4 right takes the mover's edge from 116 to 120, past 118, while moving 3 down
    // alone stays free.
    wall->SetImageYScale(8);
    Call(mover, "move_bounce_solid", {RValue(0.0)});
    EXPECT_FLOAT_EQ(mover->m_hspeed, -4);
    EXPECT_FLOAT_EQ(mover->m_vspeed, 3) << "a vertical wall reverses hspeed only";

    // A corner met only diagonally reverses both.
    CInstance* diagonal = Put(kMover, 300, 300, m_square);
    // The moving square ends at 316 on both axes and the wall starts at 318 on both. A step of 3
    // along one axis still misses it, because the other axis does not reach; a step along both
    // overlaps the corner.
    Put(kWall, 318, 318, m_square, true);
    diagonal->SetHSpeed(3);
    diagonal->SetVSpeed(3);
    Call(diagonal, "move_bounce_all", {RValue(0.0)});
    EXPECT_FLOAT_EQ(diagonal->m_hspeed, -3);
    EXPECT_FLOAT_EQ(diagonal->m_vspeed, -3);

    // Not an instance: the error.
    g_capturedErrors.clear();
    // The list is emptied first, so the count of one shows that a call without an instance reports
    // a single error.
    Call(nullptr, "move_bounce_solid", {RValue(0.0)});
    ASSERT_EQ(g_capturedErrors.size(), 1u);
    EXPECT_EQ(g_capturedErrors[0], "current self is not an instance");
}

TEST_F(MotionTest, SteeringSnappingAndWrapping) {
    CInstance* mover = Put(kMover, 10, 10, -1);
    // The target is straight above, so the direction is 90 and the speed of 5 becomes a negative
    // vspeed, as y grows downward.
    Call(mover, "move_towards_point", {RValue(10.0), RValue(0.0), RValue(5.0)});
    EXPECT_FLOAT_EQ(mover->m_direction, 90);
    EXPECT_FLOAT_EQ(mover->m_vspeed, -5);
    Call(mover, "motion_set", {RValue(180.0), RValue(2.0)});
    EXPECT_FLOAT_EQ(mover->m_hspeed, -2);
    // Adds a vector of 2 to the right to the 2 to the left set before; the two cancel.
    Call(mover, "motion_add", {RValue(0.0), RValue(2.0)});
    EXPECT_FLOAT_EQ(mover->m_speed, 0);

    // The first two rows are ties and go to the even multiple: 24 / 16 = 1.5 becomes 2, and 40 /
    // 16 = 2.5 becomes 2 as well, so both give 32. The last shows that negative positions go to
    // the nearest multiple too: -9 / 16 = -0.56 becomes -1.
    struct Row {
        float x, snapped;
    } rows[] = {{24, 32}, {40, 32}, {7, 0}, {-9, -16}};
    for (const Row& row : rows) {
        mover->SetPosition(row.x, 13);
        Call(mover, "move_snap", {RValue(16.0), RValue(0.0)});
        EXPECT_FLOAT_EQ(mover->m_x, row.snapped) << row.x;
        EXPECT_FLOAT_EQ(mover->m_y, 13) << "a snap of 0 leaves y";
    }

    mover->SetPosition(-1, 50);
    Call(mover, "move_wrap", {RValue(1.0), RValue(0.0), RValue(0.0)});
    EXPECT_FLOAT_EQ(mover->m_x, 639);
    // The margin widens the wrap on both sides. 700 lies past 640 + 10, so 640 + 20 is taken off
    // and 40 is left; 500 lies past 480 + 10, so 480 + 20 is taken off and 0 is left.
    mover->SetPosition(700, 500);
    Call(mover, "move_wrap", {RValue(1.0), RValue(1.0), RValue(10.0)});
    EXPECT_FLOAT_EQ(mover->m_x, 40);
    EXPECT_FLOAT_EQ(mover->m_y, 0);
}

TEST_F(MotionTest, MoveRandomFindsAFreePlaceInsideTheRoom) {
    CInstance* mover = Put(kMover, 0, 0, m_square);
    // The places are random, so the test repeats the call and checks rules that hold for whichever
    // place is drawn: inside the room across its 16 pixel width, and on the 8 pixel grid.
    for (int i = 0; i < 20; ++i) {
        Call(mover, "move_random", {RValue(8.0), RValue(8.0)});
        EXPECT_GE(mover->m_x, 0);
        EXPECT_LE(mover->m_x + 16, 640);
        EXPECT_EQ(std::fmod(mover->m_x, 8.0f), 0.0f);
        EXPECT_EQ(std::fmod(mover->m_y, 8.0f), 0.0f);
    }
}

TEST_F(MotionTest, MoveAndCollideSlidesAlongAWallAndListsItOnce) {
    CInstance* mover = Put(kMover, 100, 100, m_square);
    // The wall starts at x 120 and is 512 tall, so the mover can reach x 104 at most but has
    // nothing to stop it downward.
    CInstance* wall = Put(kWall, 120, 0, m_big);
    wall->SetImageYScale(8);
    RValue hits = Call(mover, "move_and_collide", {RValue(20.0), RValue(20.0), RValue(double(kWall))});
    ASSERT_EQ(hits.kind & KIND_MASK, uint32_t(VALUE_ARRAY));
    ASSERT_EQ(Array_Length(hits.pArray), 1) << mover->m_x << "," << mover->m_y;
    EXPECT_EQ(Array_ElementAt(hits.pArray, 0)->v32, wall->m_id);
    EXPECT_LE(mover->m_x, 104.0f) << "held back by the wall";
    EXPECT_GT(mover->m_y, 110.0f) << "but slid down along it";

    float x = mover->m_x;
    RValue none = Call(mover, "move_and_collide", {RValue(0.0), RValue(0.0), RValue(double(kWall))});
    EXPECT_EQ(Array_Length(none.pArray), 0);
    RValue noone = Call(mover, "move_and_collide", {RValue(5.0), RValue(0.0), RValue(-4.0)});
    EXPECT_EQ(Array_Length(noone.pArray), 0);
    EXPECT_FLOAT_EQ(mover->m_x, x);
    // At 130 the mover lies within the wall's 120 to 184. An instance that starts in overlap stays
    // put and gets an empty array, so an empty result does not mean that the way was clear.
    mover->SetPosition(130, 10);  // overlapping the wall already
    RValue inside = Call(mover, "move_and_collide", {RValue(5.0), RValue(0.0), RValue(double(kWall))});
    EXPECT_EQ(Array_Length(inside.pArray), 0);
    EXPECT_FLOAT_EQ(mover->m_x, 130);
}

TEST_F(MotionTest, LinearStepsAndPathsStopAtObstacles) {
    CInstance* mover = Put(kMover, 0, 0, m_square);
    Put(kWall, 30, -8, m_square, true);
    // Within one step of a goal that stands in the wall: 1, and no move.
    mover->SetPosition(20, 0);
    EXPECT_EQ(Number(Call(mover, "mp_linear_step", {RValue(32.0), RValue(0.0), RValue(20.0), RValue(0.0)})), 1);
    EXPECT_FLOAT_EQ(mover->m_x, 20);
    mover->SetPosition(0, 100);
    // The goal is 100 away and the step is 10, so the result is 0 for not there yet, and the mover
    // turns to face the goal.
    EXPECT_EQ(Number(Call(mover, "mp_linear_step", {RValue(100.0), RValue(100.0), RValue(10.0), RValue(0.0)})), 0);
    EXPECT_FLOAT_EQ(mover->m_x, 10);
    EXPECT_FLOAT_EQ(mover->m_direction, 0);

    RValue path = Call(nullptr, "path_add");
    mover->SetPosition(0, 0);
    mover->SetDirection(45);
    EXPECT_EQ(Number(Call(mover, "mp_linear_path", {path, RValue(100.0), RValue(0.0), RValue(5.0), RValue(0.0)})),
              0)
        << "the wall is in the way";
    EXPECT_FLOAT_EQ(mover->m_x, 0) << "planning leaves the instance where it was";
    EXPECT_FLOAT_EQ(mover->m_direction, 45);
    // 60 is not a multiple of the step of 7: eight steps reach 56, and the last is cut to 4 so
    // that the path ends exactly on the goal.
    EXPECT_EQ(Number(Call(mover, "mp_linear_path", {path, RValue(0.0), RValue(60.0), RValue(7.0), RValue(0.0)})),
              1);
    CPath* planned = Path_GetByIndex(int32_t(Number(path)));
    EXPECT_FLOAT_EQ(planned->GetPoint(0).y, 0);
    EXPECT_FLOAT_EQ(planned->GetPoint(planned->PointCount() - 1).y, 60);
    EXPECT_FLOAT_EQ(planned->Length(), 60);

    g_capturedErrors.clear();
    Call(mover, "mp_linear_path", {RValue(99.0), RValue(0.0), RValue(60.0), RValue(7.0), RValue(0.0)});
    ASSERT_FALSE(g_capturedErrors.empty());
    EXPECT_EQ(g_capturedErrors.back(), "Trying to assign to a non-existing path.");
}

TEST_F(MotionTest, PotentialStepsTurnAroundObstaclesWithinTheirLimits) {
    CInstance* mover = Put(kMover, 0, 100, m_square);
    CInstance* wall = Put(kWall, 60, 40, m_square, true);
    wall->SetImageYScale(3);  // x 60..76, y 40..88: in the way of a look ahead only if straight at y 100? no
    RValue path = Call(nullptr, "path_add");
    // Factor 1: any detour is longer than the straight line.
    Put(kWall, 60, 92, m_square, true);
    EXPECT_EQ(Number(Call(mover, "mp_potential_path",
                          {path, RValue(200.0), RValue(100.0), RValue(4.0), RValue(1.0), RValue(0.0)})),
              0);
    EXPECT_FLOAT_EQ(mover->m_x, 0);
    // A generous factor finds a way round.
    EXPECT_EQ(Number(Call(mover, "mp_potential_path",
                          {path, RValue(200.0), RValue(100.0), RValue(4.0), RValue(4.0), RValue(0.0)})),
              1);
    CPath* planned = Path_GetByIndex(int32_t(Number(path)));
    EXPECT_FLOAT_EQ(planned->GetPoint(planned->PointCount() - 1).x, 200);
    EXPECT_GT(planned->Length(), 200);

    // Settings below 1 are held at 1: with the goal behind, the only
    // direction within a turn of 1 degree is tried last, one degree a time.
    Call(nullptr, "mp_potential_settings", {RValue(0.0), RValue(-5.0), RValue(0.0), RValue(0.0)});
    // Far below both walls, so the turn comes from the settings alone. One step of 4 at 181
    // degrees moves x by 4 times cos(1 degree), about 3.9994.
    mover->SetPosition(300, 300);
    mover->SetDirection(180);
    EXPECT_EQ(Number(Call(mover, "mp_potential_step", {RValue(500.0), RValue(300.0), RValue(4.0), RValue(0.0)})), 0);
    EXPECT_FLOAT_EQ(mover->m_direction, 181);
    EXPECT_NEAR(mover->m_x, 296, 1e-2);
}

TEST_F(MotionTest, GridsTakeTheCellsUnderInstancesAndPlanAroundThem) {
    double grid = Number(Call(nullptr, "mp_grid_create",
                              {RValue(0.0), RValue(0.0), RValue(10.0), RValue(10.0), RValue(16.0), RValue(16.0)}));
    ASSERT_EQ(grid, 0);
    CInstance* block = Put(kWall, 32, 0, m_square);
    block->SetImageYScale(5);  // column 2, rows 0..4
    // Placed over cell 8, 8, which is read further down. The flag is set directly on the instance.
    Put(kWall, 128, 128, m_square)->m_instanceFlags |= INSTANCE_DEACTIVATED;
    Call(nullptr, "mp_grid_add_instances", {RValue(grid), RValue(double(kWall)), RValue(0.0)});
    for (int v = 0; v < 10; ++v)
        EXPECT_EQ(Number(Call(nullptr, "mp_grid_get_cell", {RValue(grid), RValue(2.0), RValue(double(v))})),
                  v < 5 ? -1 : 0)
            << v;
    EXPECT_EQ(Number(Call(nullptr, "mp_grid_get_cell", {RValue(grid), RValue(8.0), RValue(8.0)})), 0)
        << "the deactivated one is left out";
    // A column outside the grid reads as blocked.
    EXPECT_EQ(Number(Call(nullptr, "mp_grid_get_cell", {RValue(grid), RValue(99.0), RValue(0.0)})), -1);

    RValue path = Call(nullptr, "path_add");
    // Goes from cell 0, 0 to cell 4, 0, with diagonal moves allowed. The block fills column 2 from
    // the top row to row 4, so the way round passes row 5, which starts at y 80. The largest y is
    // the lowest point on screen.
    EXPECT_EQ(Number(Call(nullptr, "mp_grid_path", {RValue(grid), path, RValue(8.0), RValue(8.0), RValue(72.0),
                                                    RValue(8.0), RValue(1.0)})),
              1);
    CPath* planned = Path_GetByIndex(int32_t(Number(path)));
    float lowest = 0;
    for (int32_t i = 0; i < planned->PointCount(); ++i) lowest = std::fmax(lowest, planned->GetPoint(i).y);
    EXPECT_GE(lowest, 80) << "round the bottom of the block";

    // The expected 1 is the index of this second grid. The path below then runs to 3, 3, which is
    // the last cell of a 4 by 4 grid if cells are 1 wide.
    EXPECT_EQ(Number(Call(nullptr, "mp_grid_create",
                          {RValue(0.0), RValue(0.0), RValue(4.0), RValue(4.0), RValue(0.0), RValue(0.0)})),
              1)
        << "cell sizes of 0 are taken as 1";
    EXPECT_EQ(Number(Call(nullptr, "mp_grid_path", {RValue(1.0), path, RValue(0.0), RValue(0.0), RValue(3.0),
                                                    RValue(3.0), RValue(0.0)})),
              1);
}

TEST_F(MotionTest, GridsGoToAndComeFromDsGrids) {
    RValue grid = Call(nullptr, "mp_grid_create", {RValue(0.0), RValue(0.0), RValue(3.0), RValue(2.0), RValue(8.0),
                                                   RValue(8.0)});
    Call(nullptr, "mp_grid_add_cell", {grid, RValue(1.0), RValue(0.0)});
    RValue ds = Call(nullptr, "ds_grid_create", {RValue(3.0), RValue(2.0)});
    Call(nullptr, "mp_grid_to_ds_grid", {grid, ds});
    EXPECT_EQ(Number(Call(nullptr, "ds_grid_get", {ds, RValue(1.0), RValue(0.0)})), -1);
    EXPECT_EQ(Number(Call(nullptr, "ds_grid_get", {ds, RValue(2.0), RValue(1.0)})), 0);

    // The cell was blocked before, so reading 0 later shows that the copy back also frees cells.
    // Other values, NaN and 5 here, block theirs.
    Call(nullptr, "ds_grid_set", {ds, RValue(1.0), RValue(0.0), RValue(0.0)});
    Call(nullptr, "ds_grid_set", {ds, RValue(0.0), RValue(1.0), RValue(std::nan(""))});
    Call(nullptr, "ds_grid_set", {ds, RValue(2.0), RValue(1.0), RValue(5.0)});
    Call(nullptr, "ds_grid_to_mp_grid", {ds, grid});
    EXPECT_EQ(Number(Call(nullptr, "mp_grid_get_cell", {grid, RValue(1.0), RValue(0.0)})), 0);
    EXPECT_EQ(Number(Call(nullptr, "mp_grid_get_cell", {grid, RValue(0.0), RValue(1.0)})), -1) << "NaN is not 0";
    EXPECT_EQ(Number(Call(nullptr, "mp_grid_get_cell", {grid, RValue(2.0), RValue(1.0)})), -1);

    // Two columns against the grid's three: both copy directions must refuse it.
    RValue small = Call(nullptr, "ds_grid_create", {RValue(2.0), RValue(2.0)});
    g_capturedErrors.clear();
    Call(nullptr, "ds_grid_to_mp_grid", {small, grid});
    Call(nullptr, "mp_grid_to_ds_grid", {grid, small});
    Call(nullptr, "mp_grid_to_ds_grid", {RValue(9.0), small});
    // Comparing the whole list fixes the wording, the order and one error per call; the trailing
    // space in the second message is part of it.
    EXPECT_EQ(g_capturedErrors, (std::vector<std::string>{"ds_grid_to_mp_grid :: Error, grid sizes do not match",
                                                          "Error, grid sizes do not match (mp_grid_to_ds_grid) ",
                                                          "Invalid source or destination grid"}));
}

}  // namespace
