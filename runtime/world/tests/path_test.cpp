// Paths: their geometry, the table's slots and path following step by step.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "runtime/core/instance.h"
#include "runtime/world/path.h"
#include "runtime/world/path_table.h"
#include "runtime/world/tests/world_test_support.h"

namespace {

CPath MakePath(std::vector<PathPoint> points, PathKind kind, bool closed, int32_t precision = 4) {
    CPath path;
    path.Load(int32_t(kind), closed, precision, std::move(points));
    return path;
}

// The triangle's sides are 100, 100 and 141.42, the last one being the closing segment. Half of
// the 341.42 is 170.71, which leaves 70.71 on the second side and so lands at (100, 70.71).
// Position 1 is the first point again, because a closed path runs back to where it began.
TEST(PathGeometry, StraightPathsMeasureAndLookUpAlongTheirSegments) {
    CPath closed = MakePath({{0, 0, 100}, {100, 0, 100}, {100, 100, 100}}, PathKind::Straight, true);
    EXPECT_NEAR(closed.Length(), 200 + std::sqrt(2.0) * 100, 1e-3);
    PathPoint half = closed.GetPosition(0.5f);
    EXPECT_NEAR(half.x, 100, 1e-3);
    EXPECT_NEAR(half.y, 70.7107, 1e-2);
    PathPoint end = closed.GetPosition(1.0f);
    EXPECT_FLOAT_EQ(end.x, 0);
    EXPECT_FLOAT_EQ(end.y, 0);

    // Positions outside 0..1 are held to the ends; speeds interpolate too.
    CPath open = MakePath({{0, 0, 100}, {10, 0, 50}}, PathKind::Straight, false);
    EXPECT_FLOAT_EQ(open.GetPosition(-3).x, 0);
    EXPECT_FLOAT_EQ(open.GetPosition(7).x, 10);
    // Halfway between the point speeds 100 and 50 gives 75.
    EXPECT_FLOAT_EQ(open.GetPosition(0.5f).speed, 75);
    // NaN passes no ordered comparison, so a plain clamp to 0..1 could let it through; it has to
    // land on the start like a negative position.
    EXPECT_FLOAT_EQ(open.GetPosition(NAN).x, 0);
}

// With a total length of 0, turning a distance into a fraction of the path would be 0 / 0. Each
// row must give the same point at the start, in between and at the end, with finite coordinates
// and the right speed.
TEST(PathGeometry, DegeneratePathsAnswerAPointWithoutDividing) {
    struct Row {
        const char* what;
        std::vector<PathPoint> points;
        PathKind kind;
        bool closed;
        int32_t precision;
        // Size expected of the computed list, which can differ from the number of points given:
        // closing a single point adds a copy of it, so 1 becomes 2, while a smooth closed path at
        // precision 0 computes none and then answers (0, 0) at speed 100, just like a path without
        // points.
        size_t computed;
        PathPoint everywhere;
    } rows[] = {
        {"no points", {}, PathKind::Straight, true, 4, 0, {0, 0, 100}},
        {"one straight point", {{5, 6, 70}}, PathKind::Straight, false, 4, 1, {5, 6, 70}},
        {"one point, closed", {{5, 6, 70}}, PathKind::Straight, true, 4, 2, {5, 6, 70}},
        {"repeated points", {{3, 3, 100}, {3, 3, 100}, {3, 3, 100}}, PathKind::Straight, false, 4, 3, {3, 3, 100}},
        {"smooth repeated, open", {{3, 3, 100}, {3, 3, 100}, {3, 3, 100}}, PathKind::Smooth, false, 8, 3, {3, 3, 100}},
        {"smooth repeated, closed", {{3, 3, 100}, {3, 3, 100}}, PathKind::Smooth, true, 8, 3, {3, 3, 100}},
        {"smooth closed, precision 0", {{0, 0, 100}, {50, 0, 100}, {50, 50, 100}}, PathKind::Smooth, true, 0, 0,
         {0, 0, 100}},
    };
    for (const Row& row : rows) {
        CPath path = MakePath(row.points, row.kind, row.closed, row.precision);
        EXPECT_EQ(path.Computed().size(), row.computed) << row.what;
        EXPECT_FLOAT_EQ(path.Length(), 0) << row.what;
        for (float t : {0.0f, 0.3f, 1.0f}) {
            PathPoint at = path.GetPosition(t);
            EXPECT_FLOAT_EQ(at.x, row.everywhere.x) << row.what << " at " << t;
            EXPECT_FLOAT_EQ(at.y, row.everywhere.y) << row.what << " at " << t;
            EXPECT_FLOAT_EQ(at.speed, row.everywhere.speed) << row.what << " at " << t;
        }
    }
}

// Smoothing replaces each corner by a quadratic curve whose handle is the corner point and whose
// ends are the midpoints of the neighbouring segments. An open path keeps its first and last
// point; a closed one has no ends and is curved all round.
TEST(PathGeometry, SmoothPathsCurveBetweenMidpointsAndKeepTheirEnds) {
    // Two points: nothing to smooth.
    CPath two = MakePath({{0, 0, 100}, {40, 0, 100}}, PathKind::Smooth, false);
    ASSERT_EQ(two.Computed().size(), 2u);
    EXPECT_FLOAT_EQ(two.Length(), 40);

    // Precision 0 keeps only the open path's ends.
    CPath flat = MakePath({{0, 0, 100}, {50, 50, 100}, {100, 0, 100}}, PathKind::Smooth, false, 0);
    ASSERT_EQ(flat.Computed().size(), 2u);
    EXPECT_FLOAT_EQ(flat.Computed()[1].x, 100);

    // A corner is cut: the curve between the midpoints (25, 25) and (75, 25)
    // stays below its handle and passes the quadratic's midpoint
    // (start + 2 handle + end) / 4.
    CPath corner = MakePath({{0, 0, 100}, {50, 50, 100}, {100, 0, 100}}, PathKind::Smooth, false, 4);
    const auto& points = corner.Computed();
    ASSERT_GT(points.size(), 3u);
    EXPECT_FLOAT_EQ(points.front().x, 0);
    EXPECT_FLOAT_EQ(points.back().x, 100);
    bool passesMiddle = false;
    for (const PathComputedPoint& p : points) {
        EXPECT_LT(p.y, 50.0f);
        // The middle of the curve is ((25 + 100 + 75) / 4, (25 + 100 + 25) / 4) = (50, 37.5).
        // These values are exact in binary floats, so == is fine here, but the point must really
        // be among the computed ones, not just near the curve.
        if (p.x == 50.0f && p.y == 37.5f) passesMiddle = true;
    }
    EXPECT_TRUE(passesMiddle);
    // Distances along the path may repeat but must not fall, since each computed point is measured
    // from the start.
    for (size_t i = 1; i < points.size(); ++i) EXPECT_GE(points[i].distance, points[i - 1].distance);
    // Cutting the corner must make the way shorter than the two straight sides, 141.42 together.
    EXPECT_LT(corner.Length(), 2 * std::sqrt(2.0f) * 50);

    // Closed: ends where it began.
    CPath ring = MakePath({{0, 0, 100}, {100, 0, 100}, {100, 100, 100}, {0, 100, 100}}, PathKind::Smooth, true);
    EXPECT_FLOAT_EQ(ring.Computed().front().x, ring.Computed().back().x);
    EXPECT_FLOAT_EQ(ring.Computed().front().y, ring.Computed().back().y);
    // The square's outline is 400 and the straight lines between its side midpoints add up to
    // 282.8; a curve that rounds the corners lies between the two.
    EXPECT_GT(ring.Length(), 300);
    EXPECT_LT(ring.Length(), 400);
}

TEST(PathGeometry, SettersHoldTheirRangesAndEditsRecompute) {
    CPath path;
    // An unknown kind falls back to 0 and is not held to the nearest valid one, unlike the
    // precision, which is clamped to 0..8.
    path.SetKind(5);
    EXPECT_EQ(path.Kind(), 0);
    path.SetPrecision(12);
    EXPECT_EQ(path.Precision(), 8);
    path.SetPrecision(-3);
    EXPECT_EQ(path.Precision(), 0);
    // Damaged game data is bounded the same way.
    path.Load(1, false, 1 << 30, {{0, 0, 100}, {1e6f, 1e6f, 100}, {2e6f, 0, 100}});
    EXPECT_EQ(path.Precision(), 8);
    // The number of computed points grows steeply with the precision, so 1 << 30 taken as given
    // would never finish or fit in memory.
    EXPECT_LT(path.Computed().size(), 1000u);

    // One path is edited from here to the end of the test, so each expected value builds on the
    // edits before it; moving or adding a step changes the numbers below. It is open, so no
    // closing segment counts towards the lengths.
    CPath edit;
    edit.SetClosed(false);
    EXPECT_EQ(edit.AddPoint(0, 0, 100), 0);
    edit.AddPoint(10, 0, 100);
    edit.InsertPoint(1, 5, 5, 100);
    edit.InsertPoint(9, 1, 1, 1);  // out of range: nothing
    EXPECT_EQ(edit.PointCount(), 3);
    // No recompute is asked for: reading the length after an edit must already show it. The points
    // (0, 0), (5, 5), (10, 0) give 2 * 7.07; flattening the middle one to (5, 0) gives 10.
    EXPECT_FLOAT_EQ(edit.Length(), 2 * std::sqrt(50.0f));
    edit.ChangePoint(1, 5, 0, 100);
    EXPECT_FLOAT_EQ(edit.Length(), 10);
    edit.Shift(2, 3);
    EXPECT_FLOAT_EQ(edit.GetPoint(0).x, 2);
    EXPECT_FLOAT_EQ(edit.GetPoint(0).y, 3);
    edit.Mirror();
    // The points now lie at x 2, 7 and 12, and mirroring about the centre x = 7 swaps the outer
    // two.
    EXPECT_FLOAT_EQ(edit.GetPoint(0).x, 12);
    edit.Rotate(90);  // about the centre (7, 3): (12, 3) -> (7, -2)
    EXPECT_NEAR(edit.GetPoint(0).x, 7, 1e-4);
    EXPECT_NEAR(edit.GetPoint(0).y, -2, 1e-4);
    edit.Scale(2, 2);
    // Scaling also works about the centre (7, 3): the first point is 5 above it, doubled to 10, so
    // y = 3 - 10 = -7.
    EXPECT_NEAR(edit.GetPoint(0).y, -7, 1e-4);
    // Appending a path to itself reads the list that is growing; the count must double from 3 to 6
    // and not run on.
    edit.Append(&edit);
    EXPECT_EQ(edit.PointCount(), 6);
    edit.Reverse();
    // The first of six points becomes the last, index 5.
    EXPECT_NEAR(edit.GetPoint(5).y, -7, 1e-4);
    edit.DeletePoint(7);
    EXPECT_EQ(edit.PointCount(), 6);
    // Reading past the end gives a stand-by point of speed 1 and is no error.
    EXPECT_FLOAT_EQ(edit.GetPoint(99).speed, 1);
    edit.Clear();
    EXPECT_EQ(edit.PointCount(), 0);
    EXPECT_FLOAT_EQ(edit.Length(), 0);
}

// The path table is global, so it is emptied both before and after each test; indices can then be
// counted from 0. The base class is set up first and torn down last.
class PathTable : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        Path_FreeAll();
    }
    void TearDown() override {
        Path_FreeAll();
        WorldTest::TearDown();
    }
};

// Record 1 stays default and becomes an empty slot that still counts. Deleting likewise leaves a
// gap, so the index of a path stays valid whatever happens to the others.
TEST_F(PathTable, SlotsStayPutAndNamesFollowTheirIndex) {
    std::vector<PathRecord> records(3);
    records[0] = {true, "pth_a", 0, false, 4, {{0, 0, 100}, {10, 0, 100}}};
    records[2] = {true, "pth_b", 1, true, 2, {{0, 0, 100}}};
    PATH_Load(records);
    EXPECT_EQ(Path_Count(), 3);
    EXPECT_FALSE(Path_Exists(1));
    EXPECT_EQ(Path_FindByName("pth_b"), 2);
    // Names must match as a whole; a shared beginning is not enough.
    EXPECT_EQ(Path_FindByName("pth_"), -1);
    EXPECT_STREQ(Path_GetName(1), "<undefined>");

    // New paths go to the end even though slot 1 is free, and their default name is built from the
    // index.
    EXPECT_EQ(Path_Add(), 3);
    EXPECT_STREQ(Path_GetName(3), "__newpath3");
    EXPECT_EQ(Path_Duplicate(0), 4);
    EXPECT_STREQ(Path_GetName(4), "__newpath4");
    EXPECT_FLOAT_EQ(Path_GetByIndex(4)->Length(), 10);
    EXPECT_EQ(Path_Duplicate(1), -1);

    EXPECT_TRUE(Path_Assign(1, 0));  // fills the empty slot
    EXPECT_FLOAT_EQ(Path_GetByIndex(1)->Length(), 10);
    EXPECT_FALSE(Path_Assign(9, 0));
    EXPECT_FALSE(Path_Assign(0, 9));
    EXPECT_FALSE(Path_Assign(2, 2));
    // Comparing the whole list shows that only the self-assignment reports an error; the two calls
    // with index 9 fail silently.
    EXPECT_EQ(g_capturedErrors, std::vector<std::string>{"ERROR: Can not assign a path to itself!"});

    EXPECT_TRUE(Path_Delete(0));
    EXPECT_FALSE(Path_Delete(0));
    EXPECT_EQ(Path_Count(), 5);
    // Slots 1 to 4 are in use and slot 0 is empty. Slot 1 got its points from "pth_a" but not the
    // name, which is why the search below finds nothing.
    EXPECT_EQ(Path_CountUsed(), 4);
    EXPECT_EQ(Path_FindByName("pth_a"), -1);
}

// Adds one instance that walks the paths. The fixture owns it and deletes it before the table and
// the world are torn down.
class PathFollowing : public PathTable {
protected:
    void SetUp() override {
        PathTable::SetUp();
        instance = new CInstance(0, 0, 100001, -1, false);
    }
    void TearDown() override {
        delete instance;
        PathTable::TearDown();
    }

    int32_t AddPath(std::vector<PathPoint> points, bool closed = false) {
        int32_t index = Path_Add();
        CPath* path = Path_GetByIndex(index);
        path->SetClosed(closed);
        for (const PathPoint& p : points) path->AddPoint(p.x, p.y, p.speed);
        return index;
    }
    // Dereferences without a check, so use it only after Path_StartInstance has been called for
    // the instance.
    CInstancePathTimeline& Record() { return *instance->m_pPathTimeline; }

    CInstance* instance = nullptr;
};

TEST_F(PathFollowing, AbsoluteBackwardsStartsAtTheEndAndStopsAtTheStart) {
    int32_t path = AddPath({{10, 10, 100}, {14, 10, 100}});
    Path_StartInstance(instance, path, -2, 1, 0, false, 0);
    EXPECT_FLOAT_EQ(instance->m_x, 14);
    EXPECT_FLOAT_EQ(Record().path_position, 1);
    // The path is 4 long, so a speed of -2 moves the position from 1 to 0.5. The result is true
    // only on the step that reaches an end, here the next one.
    EXPECT_FALSE(Path_AdvanceInstance(instance));
    EXPECT_FLOAT_EQ(instance->m_x, 12);
    // Moving left along the path: direction follows, speeds stay 0.
    EXPECT_FLOAT_EQ(instance->m_direction, 180);
    EXPECT_FLOAT_EQ(instance->m_speed, 0);
    EXPECT_FLOAT_EQ(instance->m_hspeed, 0);
    EXPECT_TRUE(Path_AdvanceInstance(instance));
    EXPECT_FLOAT_EQ(instance->m_x, 10);
    EXPECT_EQ(Record().path_index, -1);
    EXPECT_FLOAT_EQ(Record().path_position, 0);
}

TEST_F(PathFollowing, EndActionsAtTheEndOfTheWay) {
    // A path of length 100 from (0, 0) to (100, 0), walked 25 per step from (200, 50).
    struct Row {
        const char* what;
        int32_t action;
        float x, y;  // after the fourth step
        float position, speed;
        // Only a marker: each row adds its own path, so the real index differs from row to row and
        // is compared through `path` below.
        int32_t index;  // 0: still on the path
    } rows[] = {
        {"stop", 0, 300, 50, 1, 25, -1},
        {"restart", 1, 200, 50, 0, 25, 0},
        {"continue", 2, 300, 50, 0, 25, 0},
        {"reverse", 3, 300, 50, 1, -25, 0},
        {"any other", 7, 300, 50, 1, 25, -1},
    };
    for (const Row& row : rows) {
        int32_t path = AddPath({{0, 0, 100}, {100, 0, 100}});
        // Each row starts from the same place again, as the walk is relative to where the instance
        // stands.
        instance->SetPosition(200, 50);
        Path_StartInstance(instance, path, 25, 1, 0, true, row.action);
        for (int step = 1; step <= 3; ++step) EXPECT_FALSE(Path_AdvanceInstance(instance)) << row.what;
        EXPECT_FLOAT_EQ(instance->m_x, 275) << row.what;
        EXPECT_TRUE(Path_AdvanceInstance(instance)) << row.what;
        EXPECT_FLOAT_EQ(instance->m_x, row.x) << row.what;
        EXPECT_FLOAT_EQ(instance->m_y, row.y) << row.what;
        EXPECT_FLOAT_EQ(Record().path_position, row.position) << row.what;
        EXPECT_FLOAT_EQ(Record().path_speed, row.speed) << row.what;
        EXPECT_EQ(Record().path_index, row.index == 0 ? path : -1) << row.what;
    }
}

TEST_F(PathFollowing, ContinueAndReverseCarryOnPastTheEnd) {
    int32_t path = AddPath({{0, 0, 100}, {100, 0, 100}});
    Path_StartInstance(instance, path, 50, 1, 0, true, 2);
    for (int step = 0; step < 3; ++step) Path_AdvanceInstance(instance);
    // The second step reaches x = 100 and moves the path's start there; the third adds 50.
    EXPECT_FLOAT_EQ(instance->m_x, 150);  // the path moved on by its own span
    EXPECT_FLOAT_EQ(Record().path_xstart, 100);

    // Reverse walks back, then forward again from the start.
    Path_StartInstance(instance, path, 50, 1, 0, false, 3);
    std::vector<float> xs;
    bool ended = false;
    for (int step = 0; step < 5; ++step) {
        ended = Path_AdvanceInstance(instance) || ended;
        xs.push_back(instance->m_x);
    }
    EXPECT_EQ(xs, (std::vector<float>{50, 100, 50, 0, 50}));
    EXPECT_TRUE(ended);
    // Two reversals, at x = 100 and at x = 0, bring the speed back to its first sign.
    EXPECT_FLOAT_EQ(Record().path_speed, 50);
}

TEST_F(PathFollowing, OrientationAndScaleTurnTheWalk) {
    int32_t path = AddPath({{0, 0, 100}, {100, 0, 100}});
    Path_StartInstance(instance, path, 20, 1, 0, true, 0);
    instance->SetPathOrientation(90);
    instance->SetPathScale(2);
    Path_AdvanceInstance(instance);  // 20 / 2 units of the path, doubled and turned up
    EXPECT_NEAR(instance->m_x, 0, 1e-4);
    // Room y grows downwards, so a quarter turn to direction 90 leads to negative y.
    EXPECT_NEAR(instance->m_y, -20, 1e-4);
    EXPECT_FLOAT_EQ(instance->m_direction, 90);
}

TEST_F(PathFollowing, StartsThatDoNotFollowAndStepsThatCannotMove) {
    int32_t path = AddPath({{0, 0, 100}, {100, 0, 100}});
    int32_t empty = AddPath({{5, 5, 100}});

    Path_StartInstance(instance, path, 3, -1, 0, true, 0);
    EXPECT_EQ(Record().path_index, -1);
    // A refused start still records the speed and resets the position; only the index says that no
    // path is followed.
    EXPECT_FLOAT_EQ(Record().path_speed, 3);
    EXPECT_FLOAT_EQ(Record().path_position, 0);

    // A single point has length 0, so there is nothing to walk.
    Path_StartInstance(instance, empty, 3, 1, 0, true, 0);
    EXPECT_EQ(Record().path_index, -1);

    // A scale written to 0 later would divide the step by nothing: it stays.
    Path_StartInstance(instance, path, 3, 1, 0, true, 0);
    instance->SetPathScale(0);
    EXPECT_FALSE(Path_AdvanceInstance(instance));
    EXPECT_FLOAT_EQ(Record().path_position, 0);
    EXPECT_FLOAT_EQ(instance->m_x, 0);

    // A deleted path leaves the instance standing, its index kept.
    instance->SetPathScale(1);
    Path_Delete(path);
    EXPECT_FALSE(Path_AdvanceInstance(instance));
    EXPECT_EQ(Record().path_index, path);
}

// The speed of a step is scaled by the speed at the current position, 100 being full speed. At 0
// the instance cannot move away from the point that holds it. Each step reports an end, yet the
// stop action does not take the path off.
TEST_F(PathFollowing, AFirstPointOfSpeedZeroNeverLeavesTheStart) {
    int32_t path = AddPath({{0, 0, 0}, {100, 0, 100}});
    Path_StartInstance(instance, path, 3, 1, 0, true, 0);
    for (int step = 0; step < 3; ++step) EXPECT_TRUE(Path_AdvanceInstance(instance));
    EXPECT_FLOAT_EQ(Record().path_position, 0);
    EXPECT_EQ(Record().path_index, path);
}

}  // namespace
