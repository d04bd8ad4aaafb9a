/*
 * Tests the grid builtins by script name, and also the C++ functions for creating, finding and
 * reading a grid. MakeGrid fills a grid and Cells reads one back, both row by row through the
 * builtins, so whole grids can be written as flat lists. Grids are numbered from 0 in each test,
 * which is why messages speak of Grid 0. A cell outside the grid prints a line and lets the script
 * go on, so those checks look at the captured log, while a wrong grid index raises an error.
 */
#include "runtime/lib/ds_grid.h"
#include "runtime/lib/tests/ds_fixture.h"
#include "runtime/script/builtin_modules.h"

namespace {

class DsGrids : public DsTest {
protected:
    RValue MakeGrid(int w, int h, std::initializer_list<double> rowMajor = {}) {
        RValue g = Call("ds_grid_create", {Num(w), Num(h)});
        int i = 0;
        for (double v : rowMajor) {
            // Position i becomes column i % w and row i / w: in a grid three wide, value 4 goes to
            // [1,1]. A width of 0 works only without values, as the loop then does not run.
            Call("ds_grid_set", {g, Num(i % w), Num(i / w), Num(v)});
            ++i;
        }
        return g;
    }
    // Asks the grid for its size each time, so it also shows the effect of a resize or a copy.
    std::vector<double> Cells(const RValue& g) {
        int w = (int)N(Call("ds_grid_width", {g})), h = (int)N(Call("ds_grid_height", {g}));
        std::vector<double> cells;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) cells.push_back(N(Call("ds_grid_get", {g, Num(x), Num(y)})));
        return cells;
    }
};

TEST_F(DsGrids, CellsOutsidePrintAndGiveUndefined) {
    RValue g = MakeGrid(3, 2);
    EXPECT_EQ(N(Call("ds_grid_get", {g, Num(2), Num(1)})), 0);
    EXPECT_TRUE(IsUndefined(Call("ds_grid_get", {g, Num(3), Num(0)})));
    EXPECT_TRUE(Said("Grid 0, index out of bounds reading [3,0] - size is [3,2]\n"));
    Call("ds_grid_set", {g, Num(-1), Num(0), Num(5)});
    EXPECT_TRUE(Said("Grid 0, index out of bounds writing [-1,0] - size is [3,2]\n"));
    // Adding outside the grid is reported as a write, although it would have to read the cell too.
    Call("ds_grid_add", {g, Num(0), Num(9), Num(5)});
    EXPECT_TRUE(Said("Grid 0, index out of bounds writing [0,9] - size is [3,2]\n"));
    EXPECT_TRUE(IsUndefined(Call("ds_grid_set_post", {g, Num(4), Num(4), Num(1)})));
    Call("ds_grid_set", {g, Num(1), Num(1), Num(6)});
    // The post form returns the old content, 6, and the pre form the value just stored, 8.
    EXPECT_EQ(N(Call("ds_grid_set_post", {g, Num(1), Num(1), Num(7)})), 6);
    EXPECT_EQ(N(Call("ds_grid_set_pre", {g, Num(1), Num(1), Num(8)})), 8);
}

TEST_F(DsGrids, ReleaseModeSilencesTheAccessors) {
    RValue g = MakeGrid(2, 2);
    // Without checked mode, accesses outside the grid are still refused, only without a message.
    Builtin_SetCheckedMode(false);
    DsLines().clear();
    Call("ds_grid_set", {g, Num(-1), Num(0), Num(5)});
    EXPECT_TRUE(IsUndefined(Call("ds_grid_get", {g, Num(5), Num(0)})));
    EXPECT_TRUE(DsLines().empty());
    // The refused write to column -1 did not land in some other cell.
    EXPECT_EQ(Cells(g), (std::vector<double>{0, 0, 0, 0}));
    RValue out;
    // The direct reader obeys the same switch as the builtin.
    Fast_DsGridGet(&out, 0, 9, 9);
    EXPECT_TRUE(DsLines().empty());
    // Checked mode goes back on so that the second switch is tested by itself. Either one alone
    // silences the message.
    Builtin_SetCheckedMode(true);
    DsGrid_SetErrorChecking(false);
    Fast_DsGridGet(&out, 0, 9, 9);
    Call("ds_grid_get", {g, Num(5), Num(0)});
    EXPECT_TRUE(DsLines().empty());
    // Both switches are global and the fixture does not reset them, so the test leaves them on.
    DsGrid_SetErrorChecking(true);
    Call("ds_grid_get", {g, Num(5), Num(0)});
    EXPECT_FALSE(DsLines().empty());
}

TEST_F(DsGrids, AddAndMultiplyFollowTheKinds) {
    RValue g = MakeGrid(4, 1);
    // Adding joins two strings and sums two numbers; when the kinds differ, the new value replaces
    // the cell. Multiplying does nothing if either side is a string. A boolean counts as a number,
    // so true plus 1 is 2.
    struct Case {
        RValue cell;
        const char* op;
        RValue value;
        std::string expected;  // text of a string cell, else the number
    } cases[] = {
        {Str("ab"), "ds_grid_add", Num(5), "5"},
        {Str("ab"), "ds_grid_add", Str("cd"), "abcd"},
        {Num(2), "ds_grid_add", Str("cd"), "cd"},
        {Num(2), "ds_grid_add", Num(3), "5"},
        {Num(2), "ds_grid_multiply", Num(3), "6"},
        {Str("ab"), "ds_grid_multiply", Num(3), "ab"},
        {Num(2), "ds_grid_multiply", Str("x"), "2"},
        {RValue(true), "ds_grid_add", Num(1), "2"},
    };
    for (Case& c : cases) {
        // Sets the cell anew, so no case depends on the one before it.
        Call("ds_grid_set", {g, Num(0), Num(0), c.cell});
        Call(c.op, {g, Num(0), Num(0), c.value});
        RValue cell = Call("ds_grid_get", {g, Num(0), Num(0)});
        std::string got = cell.kind == VALUE_STRING ? Text(cell) : std::to_string((int)N(cell));
        EXPECT_EQ(got, c.expected) << c.op << " " << c.expected;
    }
}

TEST_F(DsGrids, RegionDiskAndStatistics) {
    RValue g = MakeGrid(3, 3);
    // Corners may come in either order and are cut to the grid: rows 2 to -4 become 0 to 2.
    Call("ds_grid_set_region", {g, Num(2), Num(2), Num(1), Num(-4), Num(1)});  // x 1..2, y 0..2
    EXPECT_EQ(Cells(g), (std::vector<double>{0, 1, 1, 0, 1, 1, 0, 1, 1}));
    Call("ds_grid_add_disk", {g, Num(1), Num(1), Num(1), Num(10)});  // the centre and its 4 neighbours
    EXPECT_EQ(Cells(g), (std::vector<double>{0, 11, 1, 10, 11, 11, 0, 11, 1}));
    EXPECT_EQ(N(Call("ds_grid_get_sum", {g, Num(0), Num(0), Num(2), Num(2)})), 56);
    EXPECT_EQ(N(Call("ds_grid_get_max", {g, Num(0), Num(0), Num(2), Num(2)})), 11);
    EXPECT_EQ(N(Call("ds_grid_get_min", {g, Num(0), Num(0), Num(2), Num(0)})), 0);
    EXPECT_EQ(N(Call("ds_grid_get_disk_sum", {g, Num(1), Num(1), Num(1)})), 54);
    // The disk of radius 1 covers five cells, 11 + 10 + 11 + 11 + 11 = 54, so the mean is 10.8.
    EXPECT_EQ(N(Call("ds_grid_get_disk_mean", {g, Num(1), Num(1), Num(1)})), 54.0 / 5);
    // The region lies wholly outside, and with no cell to look at there is no maximum.
    EXPECT_TRUE(IsUndefined(Call("ds_grid_get_max", {g, Num(5), Num(5), Num(9), Num(9)})));
    // Smallest x first, then the smallest y.
    EXPECT_EQ(N(Call("ds_grid_value_x", {g, Num(0), Num(0), Num(2), Num(2), Num(11)})), 1);
    EXPECT_EQ(N(Call("ds_grid_value_y", {g, Num(0), Num(0), Num(2), Num(2), Num(11)})), 0);
    EXPECT_EQ(N(Call("ds_grid_value_exists", {g, Num(0), Num(0), Num(2), Num(2), Num(99)})), 0);
    EXPECT_EQ(N(Call("ds_grid_value_disk_x", {g, Num(1), Num(1), Num(1), Num(99)})), -1);
    // The 10 is at [0,1], at distance 1 from the centre and so inside the radius of 1.5.
    EXPECT_EQ(N(Call("ds_grid_value_disk_y", {g, Num(0), Num(0), Num(1.5), Num(10)})), 1);
}

TEST_F(DsGrids, MeansAndSumsTreatStringsDifferently) {
    RValue g = MakeGrid(3, 1);
    Call("ds_grid_set", {g, Num(0), Num(0), Num(1)});
    Call("ds_grid_set", {g, Num(1), Num(0), Num(2)});
    Call("ds_grid_set", {g, Num(2), Num(0), Str("x")});
    // The string cell is left out of the sum and of the count: (1 + 2) / 2, not 3 / 3.
    EXPECT_EQ(N(Call("ds_grid_get_mean", {g, Num(0), Num(0), Num(2), Num(0)})), 1.5);
    EXPECT_EQ(N(Call("ds_grid_get_disk_sum", {g, Num(1), Num(0), Num(1)})), 3);
    // Unlike the mean and the disk sum, the region sum does not skip strings but raises an error.
    EXPECT_EQ(Raises("ds_grid_get_sum", {g, Num(0), Num(0), Num(2), Num(0)}),
              "ds_grid_get_sum argument 1 incorrect type (string) expecting a Number (QVGR)");
    Call("ds_grid_get_max", {g, Num(0), Num(0), Num(2), Num(0)});
    EXPECT_TRUE(Said("Warning:: ds_grid_get_max called on grid with mix of strings and numerical values\n"));
    Call("ds_grid_get_disk_min", {g, Num(1), Num(0), Num(1)});
    EXPECT_TRUE(Said("Warning:: ds_grid_get_disk_min called on grid with mix of strings and numerical values\n"));
}

TEST_F(DsGrids, GridRegionCopiesBetweenOverlappingRanges) {
    // The six numbers are the source corners, then the target position. In the first case 1, 2, 3
    // move one column right over themselves; copying left to right would smear the 1 across the
    // row. With target -2, the 1 and 2 fall off the left edge and 3, 4 land in columns 0 and 1.
    struct Case {
        std::initializer_list<double> x1y1x2y2xy;
        std::vector<double> expected;
    } cases[] = {
        {{0, 0, 2, 0, 1, 0}, {1, 1, 2, 3}},
        {{1, 0, 3, 0, 0, 0}, {2, 3, 4, 4}},
        {{0, 0, 3, 0, -2, 0}, {3, 4, 3, 4}},
        {{0, 0, 3, 0, 3, 0}, {1, 2, 3, 1}},
    };
    for (Case& c : cases) {
        RValue g = MakeGrid(4, 1, {1, 2, 3, 4});
        // The same grid is both target and source, which is what makes the ranges overlap.
        std::vector<RValue> args = {g, g};
        for (double v : c.x1y1x2y2xy) args.push_back(Num(v));
        Call("ds_grid_set_grid_region", args);
        EXPECT_EQ(Cells(g), c.expected);
        Call("ds_grid_destroy", {g});
    }
    RValue a = MakeGrid(2, 2, {1, 2, 3, 4}), b = MakeGrid(2, 2, {10, 10, 10, 10});
    // The target comes first, then the source: each cell of b gains the matching cell of a.
    Call("ds_grid_add_grid_region", {b, a, Num(0), Num(0), Num(1), Num(1), Num(0), Num(0)});
    EXPECT_EQ(Cells(b), (std::vector<double>{11, 12, 13, 14}));
}

TEST_F(DsGrids, ResizeCopySortAndShuffle) {
    RValue g = MakeGrid(2, 2, {7, 2, 3, 4});
    Call("ds_grid_resize", {g, Num(1), Num(1)});
    // Growing back does not revive the cells lost in shrinking; they start again at 0.
    Call("ds_grid_resize", {g, Num(2), Num(2)});
    EXPECT_EQ(Cells(g), (std::vector<double>{7, 0, 0, 0}));
    RValue s = MakeGrid(2, 3, {3, 30, 1, 10, 2, 20});
    // Whole rows move with the key in column 0, so each 30 stays beside its 3. The last argument
    // chooses ascending order.
    Call("ds_grid_sort", {s, Num(0), Num(1)});
    EXPECT_EQ(Cells(s), (std::vector<double>{1, 10, 2, 20, 3, 30}));
    Call("ds_grid_sort", {s, Num(1), Num(0)});
    EXPECT_EQ(Cells(s), (std::vector<double>{3, 30, 2, 20, 1, 10}));
    Call("ds_grid_sort", {s, Num(2), Num(1)});  // no such column
    EXPECT_EQ(Cells(s), (std::vector<double>{3, 30, 2, 20, 1, 10}));
    Call("ds_grid_copy", {g, s});
    // A copy takes over the size too: g had two rows and now has three.
    EXPECT_EQ(N(Call("ds_grid_height", {g})), 3);
    Call("ds_grid_shuffle", {g});
    std::vector<double> cells = Cells(g);
    std::sort(cells.begin(), cells.end());
    EXPECT_EQ(cells, (std::vector<double>{1, 2, 3, 10, 20, 30}));
    Call("ds_grid_clear", {g, Num(5)});
    EXPECT_EQ(Cells(g), (std::vector<double>(6, 5)));
}

TEST_F(DsGrids, EmptyGridsHaveNoCellsButKeepTheirSize) {
    // A width of 0 leaves no cells, yet the height of 5 is still reported. Shuffling and filling
    // must cope with that.
    RValue g = MakeGrid(0, 5);
    EXPECT_EQ(N(Call("ds_grid_width", {g})), 0);
    EXPECT_EQ(N(Call("ds_grid_height", {g})), 5);
    Call("ds_grid_shuffle", {g});
    Call("ds_grid_set_region", {g, Num(0), Num(0), Num(3), Num(3), Num(1)});
    EXPECT_TRUE(IsUndefined(Call("ds_grid_get_max", {g, Num(0), Num(0), Num(3), Num(3)})));
    // With no cells the mean is 0, whereas the maximum above is undefined.
    EXPECT_EQ(N(Call("ds_grid_get_mean", {g, Num(0), Num(0), Num(3), Num(3)})), 0);
}

TEST_F(DsGrids, CompiledCodesAccessorAndTheCreateEntryPoint) {
    int32_t index = DsGrid_Create(2, 1);
    // Writes straight into the cell, so the read that follows does not depend on the setting
    // builtins.
    DsGrid_Find(index)->Cell(1, 0)->val = 4;
    RValue result;
    Fast_DsGridGet(&result, index, 1, 0);
    EXPECT_EQ(N(result), 4);
    Fast_DsGridGet(&result, index, -1, 0);
    EXPECT_TRUE(IsUndefined(result));
    EXPECT_TRUE(Said("Grid 0, index out of bounds reading [-1,0] - size is [2,1]\n"));
    // A missing grid raises an error, while a missing cell only prints a line.
    EXPECT_THROW(Fast_DsGridGet(&result, index + 1, 0, 0), DsRaised);
}

}  // namespace

namespace {

TEST_F(DsGrids, SizesWhoseCellsCannotBeCountedHaveNoCells) {
    // 100000 * 100000 is 10,000,000,000 cells, more than a 32-bit count can hold. The grid keeps
    // its stated size but has no cells.
    RValue g = Call("ds_grid_create", {Num(100000), Num(100000)});
    EXPECT_EQ(N(Call("ds_grid_width", {g})), 100000);
    // Within the stated width and height, yet reported as out of bounds because no cell is there.
    Call("ds_grid_set", {g, Num(99999), Num(99999), Num(1)});
    EXPECT_TRUE(Said("index out of bounds writing [99999,99999]"));
    Call("ds_grid_clear", {g, Num(2)});
    Call("ds_grid_resize", {g, Num(2), Num(2)});
    // The clear to 2 had no cells to write to, so the resized grid starts with zeros.
    EXPECT_EQ(N(Call("ds_grid_get", {g, Num(1), Num(1)})), 0);
    // A grid with cells resized to such a size keeps none of them.
    Call("ds_grid_set", {g, Num(1), Num(1), Str("kept?")});
    // Two columns of 2147483647 rows make 4294967294 cells, again past the 32-bit signed limit.
    Call("ds_grid_resize", {g, Num(2), Num(2147483647)});
    EXPECT_EQ(N(Call("ds_grid_height", {g})), 2147483647);
    Call("ds_grid_resize", {g, Num(2), Num(2)});
    EXPECT_EQ(N(Call("ds_grid_get", {g, Num(1), Num(1)})), 0);
}

}  // namespace
