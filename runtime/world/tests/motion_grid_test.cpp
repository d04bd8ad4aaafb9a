// Motion-planning grids: cells, rectangles and the breadth-first path search,
// checked against a small search of the test's own on random grids.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "runtime/world/motion_grid.h"
#include "runtime/world/path.h"

namespace {

// Compares CGrid's path search with Reference, a plain second version of the same search, on
// random grids, and pins edge cases with grids small enough to work out by hand. Both searches get
// the same blocked cells, start and goal, and must return the same points, not just paths of equal
// length, so the order in which neighbours are tried matters. PointsOf reduces a path to its
// positions for these comparisons. The last test covers the table that hands out grid ids.
struct Point {
    float x, y;
    bool operator==(const Point& o) const { return x == o.x && y == o.y; }
};

std::vector<Point> PointsOf(const CPath& path) {
    std::vector<Point> points;
    for (int32_t i = 0; i < path.PointCount(); ++i) points.push_back({path.GetPoint(i).x, path.GetPoint(i).y});
    return points;
}

// The search as the grid describes it, written plainly over a blocked map:
// breadth first from the start, neighbours left, right, up, down, then the
// diagonals down-left, up-left, down-right, up-right, each only past two open
// straight neighbours; the walk back takes the first neighbour one nearer
// (straight first, then diagonals past unblocked cells).
struct Reference {
    int w, h, cw, ch;
    std::vector<std::vector<bool>> blocked;  // [x][y]

    // Start and goal must lie inside the grid and be unblocked; the caller checks this. The output
    // is written only when a path is found.
    bool Find(int sx, int sy, int gx, int gy, bool diagonal, std::vector<Point>& out) const {
        // 0 means not reached yet, which is why the start counts as 1.
        std::vector<std::vector<int>> dist(size_t(w), std::vector<int>(size_t(h), 0));
        auto open = [&](int x, int y) { return x >= 0 && x < w && y >= 0 && y < h && !blocked[x][y] && !dist[x][y]; };
        std::vector<std::pair<int, int>> queue{{sx, sy}};
        dist[sx][sy] = 1;
        bool found = false;
        for (size_t i = 0; i < queue.size() && !found; ++i) {
            // A copy, not a reference: the queue grows inside this loop and may move its elements.
            auto [x, y] = queue[i];
            if (x == gx && y == gy) {
                found = true;
                break;
            }
            // These four are read before any neighbour is marked. Marking the straight ones first
            // would make them count as no longer open, and no diagonal could pass between them.
            bool l = open(x - 1, y), r = open(x + 1, y), u = open(x, y - 1), d = open(x, y + 1);
            std::vector<std::pair<int, int>> next;
            if (l) next.push_back({x - 1, y});
            if (r) next.push_back({x + 1, y});
            if (u) next.push_back({x, y - 1});
            if (d) next.push_back({x, y + 1});
            if (diagonal) {
                if (d && l && open(x - 1, y + 1)) next.push_back({x - 1, y + 1});
                if (u && l && open(x - 1, y - 1)) next.push_back({x - 1, y - 1});
                if (d && r && open(x + 1, y + 1)) next.push_back({x + 1, y + 1});
                if (u && r && open(x + 1, y - 1)) next.push_back({x + 1, y - 1});
            }
            for (auto [nx, ny] : next) {
                dist[nx][ny] = dist[x][y] + 1;
                queue.push_back({nx, ny});
            }
        }
        if (!found) return false;
        // Unlike open, this ignores distances: on the walk back the cells beside a diagonal have
        // usually been reached already.
        auto isFree = [&](int x, int y) { return x >= 0 && x < w && y >= 0 && y < h && !blocked[x][y]; };
        auto holds = [&](int x, int y, int n) { return x >= 0 && x < w && y >= 0 && y < h && dist[x][y] == n; };
        std::vector<Point> back{{float(gx * cw + cw / 2), float(gy * ch + ch / 2)}};
        int x = gx, y = gy;
        while (x != sx || y != sy) {
            // Cells other than the start hold at least 2, so this is at least 1 and cannot match
            // blocked or unreached cells, which hold 0.
            int n = dist[x][y] - 1;
            // The third number says whether the move is allowed. The order settles ties, and its
            // diagonals run down-left, down-right, up-left, up-right, not in the order of the
            // outward search.
            int moves[8][3] = {{-1, 0, 1}, {1, 0, 1}, {0, -1, 1}, {0, 1, 1},
                               {-1, 1, diagonal && isFree(x, y + 1) && isFree(x - 1, y)},
                               {1, 1, diagonal && isFree(x, y + 1) && isFree(x + 1, y)},
                               {-1, -1, diagonal && isFree(x, y - 1) && isFree(x - 1, y)},
                               {1, -1, diagonal && isFree(x, y - 1) && isFree(x + 1, y)}};
            for (auto& m : moves)
                if (m[2] && holds(x + m[0], y + m[1], n)) {
                    x += m[0], y += m[1];
                    break;
                }
            back.push_back({float(x * cw) + cw * 0.5f, float(y * ch) + ch * 0.5f});
        }
        // The walk ran from goal to start, so it is reversed.
        out.assign(back.rbegin(), back.rend());
        return true;
    }
};

TEST(MotionGrid, FindsTheReferencePathsOnRandomGridsAndEveryPathIsWalkable) {
    std::mt19937 random(20261217);
    int found = 0;
    for (int round = 0; round < 300; ++round) {
        // Grids have 1 to 12 cells each way, and cells are 8 by 6 so that mixing up the axes
        // changes the points.
        Reference ref{int(random() % 12) + 1, int(random() % 12) + 1, 8, 6, {}};
        CGrid grid(0, 0, ref.w, ref.h, ref.cw, ref.ch);
        ref.blocked.assign(size_t(ref.w), std::vector<bool>(size_t(ref.h), false));
        for (int x = 0; x < ref.w; ++x)
            for (int y = 0; y < ref.h; ++y)
                if (random() % 100 < 30) {
                    ref.blocked[x][y] = true;
                    grid.SetCell(x, y, -1);
                }
        int sx = int(random() % ref.w), sy = int(random() % ref.h), gx = int(random() % ref.w), gy = int(random() % ref.h);
        bool diagonal = random() % 2;
        // Start and goal stand at cell centres, so the reference's end points match.
        CPath path;
        bool ok = grid.FindPath(&path, sx * ref.cw + ref.cw / 2, sy * ref.ch + ref.ch / 2, gx * ref.cw + ref.cw / 2,
                                gy * ref.ch + ref.ch / 2, diagonal);
        std::vector<Point> expected;
        // The ends are tested first because Find does not check them itself.
        bool refOk = !ref.blocked[sx][sy] && !ref.blocked[gx][gy] && ref.Find(sx, sy, gx, gy, diagonal, expected);
        ASSERT_EQ(ok, refOk) << "round " << round;
        // Checked after failed searches as well: each cell must be back to 0 or -1, with no search
        // mark left.
        for (int x = 0; x < ref.w; ++x)
            for (int y = 0; y < ref.h; ++y) ASSERT_EQ(grid.GetCell(x, y), ref.blocked[x][y] ? -1 : 0) << "marks cleared";
        if (!ok) {
            EXPECT_EQ(path.PointCount(), 0) << "a failed search leaves the path as it was";
            continue;
        }
        ++found;
        std::vector<Point> points = PointsOf(path);
        // With start and goal in one cell the reference gives a single point, while the grid gives
        // both ends.
        if (sx == gx && sy == gy) expected = {expected.front(), expected.front()};
        ASSERT_EQ(points, expected) << "round " << round;
        EXPECT_FALSE(path.Closed());
        // Walkable: neighbouring free cells, no corner cut past a blocked one.
        for (size_t i = 1; i < points.size(); ++i) {
            // Turns a point back into its cell: x = 12 is the centre of column 1, and 12 / 8 = 1.
            int ax = int(points[i - 1].x) / ref.cw, ay = int(points[i - 1].y) / ref.ch;
            int bx = int(points[i].x) / ref.cw, by = int(points[i].y) / ref.ch;
            ASSERT_LE(std::abs(ax - bx), 1);
            ASSERT_LE(std::abs(ay - by), 1);
            ASSERT_FALSE(ref.blocked[bx][by]);
            if (ax != bx && ay != by) {
                ASSERT_TRUE(diagonal);
                // For a diagonal step these are the two cells that share the crossed corner; both
                // must be free.
                ASSERT_FALSE(ref.blocked[ax][by] || ref.blocked[bx][ay]) << "a corner cut at round " << round;
            }
        }
    }
    EXPECT_GT(found, 100) << "the rounds must mostly find paths to be worth anything";
}

TEST(MotionGrid, StartAndGoalKeepTheirExactPositions) {
    CGrid grid(100, 50, 4, 1, 10, 10);
    CPath path;
    ASSERT_TRUE(grid.FindPath(&path, 101, 52, 138, 57, false));
    // The ends keep their given positions and only the cells between use centres: column 1 has its
    // centre at 100 + 10 + 5 = 115.
    EXPECT_EQ(PointsOf(path), (std::vector<Point>{{101, 52}, {115, 55}, {125, 55}, {138, 57}}));
    ASSERT_TRUE(grid.FindPath(&path, 101, 52, 109, 59, true));
    // The path still held four points from the search above, so a successful search replaces the
    // points and does not append.
    EXPECT_EQ(PointsOf(path), (std::vector<Point>{{101, 52}, {109, 59}})) << "one cell: two points";
}

TEST(MotionGrid, SearchesThatCannotStartLeaveThePathAlone) {
    CGrid grid(0, 0, 3, 3, 10, 10);
    grid.SetCell(2, 2, -1);
    CPath path;
    // One point put in beforehand, so that a path cleared or extended by a failed search would
    // show in the count.
    path.AddPoint(7, 7, 100);
    struct Row {
        const char* what;
        // The grid spans 0 to 30. The starts at -15 and -11 are more than a cell outside, because
        // a division that truncates would put -5 into cell 0.
        int32_t xs, ys, xg, yg;
    } rows[] = {
        {"goal blocked", 5, 5, 25, 25},  {"start blocked", 25, 25, 5, 5}, {"goal outside", 5, 5, 35, 5},
        {"start left of the grid", -15, 5, 5, 5}, {"start above", 5, -11, 5, 5},
    };
    for (const Row& row : rows) {
        EXPECT_FALSE(grid.FindPath(&path, row.xs, row.ys, row.xg, row.yg, true)) << row.what;
        EXPECT_EQ(path.PointCount(), 1) << row.what;
    }
    EXPECT_FALSE(grid.FindPath(nullptr, 5, 5, 15, 5, true));
    // A wall: no way through.
    grid.SetRectangle(10, 0, 19, 29, -1);
    // The rectangle blocks column 1 in rows 0 to 2, so the search starts, spreads through column 0
    // and runs out of cells.
    EXPECT_FALSE(grid.FindPath(&path, 5, 5, 25, 5, true));
    for (int h = 0; h < 3; ++h)
        for (int v = 0; v < 3; ++v) EXPECT_LE(grid.GetCell(h, v), 0);
}

TEST(MotionGrid, CellSizesOfZeroOrBelowNeverDivide) {
    CGrid flat(0, 0, 3, 2, 0, -4);
    EXPECT_EQ(flat.CellWidth(), 1);
    EXPECT_EQ(flat.CellHeight(), 1);
    CPath path;
    // With cells of size 1 the coordinates are the cell numbers, so this goes from cell (0, 0) to
    // (2, 1).
    EXPECT_TRUE(flat.FindPath(&path, 0, 0, 2, 1, false));
    flat.SetRectangle(0, 0, 1, 0, -1);
    EXPECT_EQ(flat.GetCell(1, 0), -1);

    CGrid empty(0, 0, -3, 5, 8, 8);
    // A negative cell count becomes 0, unlike a cell size, which becomes 1.
    EXPECT_EQ(empty.HCells(), 0);
    EXPECT_FALSE(empty.FindPath(&path, 0, 0, 0, 0, false));
    empty.SetRectangle(0, 0, 100, 100, -1);  // nothing to set
    // A cell outside the grid reads as -1, the same as a blocked one, and here every cell is
    // outside.
    EXPECT_EQ(empty.GetCell(0, 0), -1);
}

TEST(MotionGrid, RectanglesTruncateTowardsZeroAndStayInside) {
    CGrid grid(0, 0, 4, 4, 10, 10);
    grid.SetRectangle(-9, 12, -1, 15, -1);  // less than a cell left: column 0
    // -9 / 10 and -1 / 10 both truncate to 0, and 12 / 10 and 15 / 10 to 1, so only cell (0, 1) is
    // set.
    EXPECT_EQ(grid.GetCell(0, 1), -1);
    EXPECT_EQ(grid.GetCell(1, 1), 0);
    grid.SetRectangle(35, 35, 1000, 1000000, -1);
    EXPECT_EQ(grid.GetCell(3, 3), -1);
    // The extreme corners are cut to the grid, so this clears the cells set above.
    grid.SetRectangle(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX, 0);
    for (int h = 0; h < 4; ++h)
        for (int v = 0; v < 4; ++v) EXPECT_EQ(grid.GetCell(h, v), 0);
    EXPECT_EQ(grid.GetCell(4, 0), -1) << "outside";
    grid.SetCell(-1, 0, 5);  // outside: nothing
}

TEST(MotionGrid, TheTableReusesEmptySlotsAndRefusesHugeGrids) {
    // The table is global, so it is emptied first; otherwise the ids 0 and 1 could not be
    // expected.
    MPGrid_DestroyAll();
    EXPECT_EQ(MPGrid_Create(0, 0, 2, 2, 8, 8), 0);
    EXPECT_EQ(MPGrid_Create(0, 0, 2, 2, 8, 8), 1);
    MPGrid_Destroy(0);
    EXPECT_EQ(MPGrid_Get(0), nullptr);
    EXPECT_EQ(MPGrid_CountLive(), 1);
    EXPECT_EQ(MPGrid_Create(0, 0, 2, 2, 8, 8), 0);
    // 2^20 by 2^20 is 2^40 cells, too many for a 32-bit count; the answer is -1 and no grid.
    EXPECT_EQ(MPGrid_Create(0, 0, 1 << 20, 1 << 20, 1, 1), -1);
    MPGrid_Destroy(99);
    MPGrid_DestroyAll();
    EXPECT_EQ(MPGrid_CountLive(), 0);
}

}  // namespace
