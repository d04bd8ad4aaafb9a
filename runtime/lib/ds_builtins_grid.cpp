// Grid builtins and the checked and unchecked accessor bodies.
#include <utility>

#include "runtime/lib/ds_builtins.h"
#include "runtime/lib/ds_grid.h"
#include "runtime/script/arg_getters.h"
#include "runtime/script/builtin_modules.h"
#include "runtime/script/builtin_registry.h"
#include "runtime/script/console.h"

namespace {

// Null until DsGrid_SetMpGridImport installs a function. While it is null, ds_grid_to_mp_grid
// reads its arguments and does nothing more.
DsMpGridImport g_mpGridImport = nullptr;

CDS_Grid* GridArg(RValue* args, int pos = 0) { return static_cast<CDS_Grid*>(DsArg_Structure(args, pos, DS_KIND_GRID)); }

BUILTIN_ROUTINE(F_DsGridCreate) {
    int32_t width = QVGetInt32(args, 0), height = QVGetInt32(args, 1);
    Ds_SetReference(&result, DS_KIND_GRID, DsGrid_Create(width, height));
}

BUILTIN_ROUTINE(F_DsGridDestroy) {
    int32_t index = DsArg_Index(args, 0, DS_KIND_GRID);
    if (CDS_Grid* grid = DsGrid_Find(index)) {
        // The slot is emptied before the grid is deleted, so the table does not point at a grid
        // that is being destroyed. An index without a grid is ignored.
        Ds_Table(DS_KIND_GRID).m_items[index] = nullptr;
        delete grid;
    }
}

BUILTIN_ROUTINE(F_DsGridResize) {
    if (CDS_Grid* grid = GridArg(args)) grid->Resize(QVGetInt32(args, 1), QVGetInt32(args, 2));
}

BUILTIN_ROUTINE(F_DsGridWidth) {
    if (CDS_Grid* grid = GridArg(args)) result = (double)grid->m_width;
}

BUILTIN_ROUTINE(F_DsGridHeight) {
    if (CDS_Grid* grid = GridArg(args)) result = (double)grid->m_height;
}

BUILTIN_ROUTINE(F_DsGridClear) {
    if (CDS_Grid* grid = GridArg(args)) grid->Fill(&args[1]);
}

// The grid of argument 0 (null when there is none) and the cell of arguments 1 and 2.
struct GridCellArgs {
    int32_t index;
    CDS_Grid* grid;
    int32_t x, y;
};

GridCellArgs GridCellArg(RValue* args) {
    int32_t index = DsArg_Index(args, 0, DS_KIND_GRID);
    // Braced initialisers are evaluated from left to right, so the arguments are converted in
    // script order. The coordinates are read even when the grid is null, so callers must test grid
    // before using the cell.
    return {index, DsGrid_Find(index), QVGetInt32(args, 1), QVGetInt32(args, 2)};
}

// Whether the cell lies in the grid; outside, the checked builtins say so
// (doing is "reading" or "writing").
template <bool Checked>
bool GridCellInside(const GridCellArgs& cell, const char* doing) {
    // The grid must not be null here; both callers return earlier in that case. The bounds test
    // runs in both forms, and Checked only decides on the message. If cell 10,3 of grid 2, sized
    // 10 by 8, is refused while writing, the line reads "Grid 2, index out of bounds writing
    // [10,3] - size is [10,8]".
    if (cell.grid->Inside(cell.x, cell.y)) return true;
    if (Checked)
        g_pRunnerConsole->Output("Grid %d, index out of bounds %s [%d,%d] - size is [%d,%d]\n", cell.index, doing,
                                 cell.x, cell.y, cell.grid->m_width, cell.grid->m_height);
    return false;
}

// Single-cell writes: 0 set, 1 set returning the value, 2 returning the old cell.
template <int Variant, bool Checked>
BUILTIN_ROUTINE(F_DsGridSetCell) {
    GridCellArgs cell = GridCellArg(args);
    if (!cell.grid) return;
    if (!GridCellInside<Checked>(cell, "writing")) {
        // The variants that promise a value give undefined for a cell outside the grid; the plain
        // set has no value to give.
        if (Variant != 0) result.SetUndefined();
        return;
    }
    // The old cell has to be copied before CellOp overwrites it.
    if (Variant == 2) RValue_Copy(&result, cell.grid->Cell(cell.x, cell.y));
    cell.grid->CellOp(DS_GRID_SET, cell.x, cell.y, &args[3]);
    if (Variant == 1) RValue_Copy(&result, &args[3]);
}

// Returns the cell through RValue_Copy without the masking that the list and map lookups apply. A
// cell outside the grid gives undefined, with a console line only in the checked form.
template <bool Checked>
BUILTIN_ROUTINE(F_DsGridGetCell) {
    GridCellArgs cell = GridCellArg(args);
    if (!cell.grid) return;
    if (!GridCellInside<Checked>(cell, "reading")) {
        result.SetUndefined();
        return;
    }
    RValue_Copy(&result, cell.grid->Cell(cell.x, cell.y));
}

// Makes no bounds test of its own. The cell goes to ApplyAt as it came, together with the grid
// index.
template <int Op>
BUILTIN_ROUTINE(F_DsGridApplyAt) {
    GridCellArgs cell = GridCellArg(args);
    if (cell.grid) cell.grid->ApplyAt(Op, cell.x, cell.y, &args[3], cell.index);
}

// Arguments 1 to 4 are the corners and argument 5 the value. The corners are passed on in the
// order given, without sorting them here.
template <int Op>
BUILTIN_ROUTINE(F_DsGridApplyRegion) {
    CDS_Grid* grid = GridArg(args);
    int32_t x1 = QVGetInt32(args, 1), y1 = QVGetInt32(args, 2), x2 = QVGetInt32(args, 3), y2 = QVGetInt32(args, 4);
    if (grid) grid->ApplyRegion(Op, x1, y1, x2, y2, &args[5]);
}

// Centre and radius are read as reals, so a disk may be centred between cells, for example at 2.5.
template <int Op>
BUILTIN_ROUTINE(F_DsGridApplyDisk) {
    CDS_Grid* grid = GridArg(args);
    double xm = QVGetReal(args, 1), ym = QVGetReal(args, 2), r = QVGetReal(args, 3);
    if (grid) grid->ApplyDisk(Op, xm, ym, r, &args[4]);
}

// Arguments 2 to 5 give the rectangle in the source and 6 and 7 the position in the destination.
// The numbers are converted before the null test, and both grids must exist for anything to
// change.
template <int Op>
BUILTIN_ROUTINE(F_DsGridApplyGridRegion) {
    CDS_Grid* destination = GridArg(args, 0);
    CDS_Grid* source = GridArg(args, 1);
    int32_t x1 = QVGetInt32(args, 2), y1 = QVGetInt32(args, 3), x2 = QVGetInt32(args, 4), y2 = QVGetInt32(args, 5);
    int32_t xpos = QVGetInt32(args, 6), ypos = QVGetInt32(args, 7);
    if (destination && source) destination->ApplyGridRegion(Op, source, x1, y1, x2, y2, xpos, ypos);
}

struct Rect {
    int32_t x1, y1, x2, y2;
};
Rect RectArgs(RValue* args) {
    return {QVGetInt32(args, 1), QVGetInt32(args, 2), QVGetInt32(args, 3), QVGetInt32(args, 4)};
}

// Readings of the rectangle of arguments 1 to 4: a number (sum, mean) or a
// copy of a cell (max, min).
template <double (CDS_Grid::*Read)(int32_t, int32_t, int32_t, int32_t)>
BUILTIN_ROUTINE(F_DsGridRectNumber) {
    CDS_Grid* grid = GridArg(args);
    Rect r = RectArgs(args);
    if (grid) result = (grid->*Read)(r.x1, r.y1, r.x2, r.y2);
}

// Here the method writes straight into result, since the answer is a cell value that need not be a
// number.
template <void (CDS_Grid::*Read)(RValue*, int32_t, int32_t, int32_t, int32_t)>
BUILTIN_ROUTINE(F_DsGridRectValue) {
    CDS_Grid* grid = GridArg(args);
    Rect r = RectArgs(args);
    if (grid) (grid->*Read)(&result, r.x1, r.y1, r.x2, r.y2);
}

struct Disk {
    double xm, ym, r;
};
Disk DiskArgs(RValue* args) { return {QVGetReal(args, 1), QVGetReal(args, 2), QVGetReal(args, 3)}; }

// The same over the disk of arguments 1 to 3.
template <double (CDS_Grid::*Read)(double, double, double)>
BUILTIN_ROUTINE(F_DsGridDiskNumber) {
    CDS_Grid* grid = GridArg(args);
    Disk d = DiskArgs(args);
    if (grid) result = (grid->*Read)(d.xm, d.ym, d.r);
}

template <void (CDS_Grid::*Read)(RValue*, double, double, double)>
BUILTIN_ROUTINE(F_DsGridDiskValue) {
    CDS_Grid* grid = GridArg(args);
    Disk d = DiskArgs(args);
    if (grid) (grid->*Read)(&result, d.xm, d.ym, d.r);
}

// 0 exists, 1 x, 2 y.
template <int What>
void FoundResult(RValue& result, bool found, int32_t x, int32_t y) {
    if (What == 0)
        result = found ? 1.0 : 0.0;
    else
        result = found ? (double)(What == 1 ? x : y) : -1.0;
}

// Each of the three builtins runs the whole search again, so a script that asks for exists, x and
// y searches three times.
template <int What>
BUILTIN_ROUTINE(F_DsGridValue) {
    CDS_Grid* grid = GridArg(args);
    Rect r = RectArgs(args);
    if (!grid) return;
    int32_t x = -1, y = -1;
    bool found = grid->FindValue(&args[5], r.x1, r.y1, r.x2, r.y2, &x, &y);
    FoundResult<What>(result, found, x, y);
}

template <int What>
BUILTIN_ROUTINE(F_DsGridValueDisk) {
    CDS_Grid* grid = GridArg(args);
    Disk d = DiskArgs(args);
    if (!grid) return;
    int32_t x = -1, y = -1;
    bool found = grid->FindValueDisk(&args[4], d.xm, d.ym, d.r, &x, &y);
    FoundResult<What>(result, found, x, y);
}

BUILTIN_ROUTINE(F_DsGridShuffle) {
    if (CDS_Grid* grid = GridArg(args)) grid->Shuffle();
}

BUILTIN_ROUTINE(F_DsGridSort) {
    CDS_Grid* grid = GridArg(args);
    int32_t column = QVGetInt32(args, 1);
    // The script's boolean becomes a sign for SortRows: true gives 1 and false gives -1.
    int direction = QVGetBool(args, 2) ? 1 : -1;
    if (grid) grid->SortRows(column, direction);
}

BUILTIN_ROUTINE(F_DsGridToMpGrid) {
    int32_t grid = QVGetInt32(args, 0);
    int32_t mpGrid = QVGetInt32(args, 1);
    // The method argument is optional, and the import function receives null when it was not
    // passed.
    RValue* function = argc >= 3 ? QVGetMethod(args, 2, self, other) : nullptr;
    if (g_mpGridImport) g_mpGridImport(mpGrid, grid, function);
}

}  // namespace

// Returns the function that was installed before, so a caller can put it back later. Passing null
// turns the import off.
DsMpGridImport DsGrid_SetMpGridImport(DsMpGridImport import) {
    return std::exchange(g_mpGridImport, import);
}

// Swaps the routines behind two names at run time, so both names must match the ones registered
// below. The set_pre and set_post builtins are not swapped and keep the checked form.
void DsGrid_SetErrorChecking(bool on) {
    g_ErrorChecking = on;
    Code_Function_Replace("ds_grid_set", on ? F_DsGridSetCell<0, true> : F_DsGridSetCell<0, false>);
    Code_Function_Replace("ds_grid_get", on ? F_DsGridGetCell<true> : F_DsGridGetCell<false>);
}

void DsBuiltins_RegisterGrids() {
    Code_Function_Add("ds_grid_create", F_DsGridCreate, 2, 1);
    Code_Function_Add("ds_grid_destroy", F_DsGridDestroy, 1, 1);
    Code_Function_Add("ds_grid_copy", DsBuiltin_Copy<CDS_Grid, DS_KIND_GRID>, 2, 1);
    Code_Function_Add("ds_grid_resize", F_DsGridResize, 3, 1);
    Code_Function_Add("ds_grid_width", F_DsGridWidth, 1, 1);
    Code_Function_Add("ds_grid_height", F_DsGridHeight, 1, 1);
    Code_Function_Add("ds_grid_clear", F_DsGridClear, 2, 1);
    Code_Function_Add("ds_grid_set", F_DsGridSetCell<0, true>, 4, 1);
    // Records both forms under the name registered just above, so the two calls must use the same
    // name.
    Builtin_AddCheckedVariants("ds_grid_set", F_DsGridSetCell<0, true>, F_DsGridSetCell<0, false>);
    // The pre form returns the new value (variant 1) and the post form the old one (variant 2), in
    // the way of ++x and x++.
    Code_Function_Add("ds_grid_set_pre", F_DsGridSetCell<1, true>, 4, 1);
    Code_Function_Add("ds_grid_set_post", F_DsGridSetCell<2, true>, 4, 1);
    Code_Function_Add("ds_grid_add", F_DsGridApplyAt<DS_GRID_ADD>, 4, 1);
    Code_Function_Add("ds_grid_multiply", F_DsGridApplyAt<DS_GRID_MULTIPLY>, 4, 1);
    Code_Function_Add("ds_grid_set_region", F_DsGridApplyRegion<DS_GRID_SET>, 6, 1);
    Code_Function_Add("ds_grid_add_region", F_DsGridApplyRegion<DS_GRID_ADD>, 6, 1);
    Code_Function_Add("ds_grid_multiply_region", F_DsGridApplyRegion<DS_GRID_MULTIPLY>, 6, 1);
    Code_Function_Add("ds_grid_set_disk", F_DsGridApplyDisk<DS_GRID_SET>, 5, 1);
    Code_Function_Add("ds_grid_add_disk", F_DsGridApplyDisk<DS_GRID_ADD>, 5, 1);
    Code_Function_Add("ds_grid_multiply_disk", F_DsGridApplyDisk<DS_GRID_MULTIPLY>, 5, 1);
    Code_Function_Add("ds_grid_set_grid_region", F_DsGridApplyGridRegion<DS_GRID_SET>, 8, 1);
    Code_Function_Add("ds_grid_add_grid_region", F_DsGridApplyGridRegion<DS_GRID_ADD>, 8, 1);
    Code_Function_Add("ds_grid_multiply_grid_region", F_DsGridApplyGridRegion<DS_GRID_MULTIPLY>, 8, 1);
    Code_Function_Add("ds_grid_get", F_DsGridGetCell<true>, 3, 1);
    Builtin_AddCheckedVariants("ds_grid_get", F_DsGridGetCell<true>, F_DsGridGetCell<false>);
    Code_Function_Add("ds_grid_get_sum", F_DsGridRectNumber<&CDS_Grid::GetSum>, 5, 1);
    Code_Function_Add("ds_grid_get_max", F_DsGridRectValue<&CDS_Grid::GetMax>, 5, 1);
    Code_Function_Add("ds_grid_get_min", F_DsGridRectValue<&CDS_Grid::GetMin>, 5, 1);
    Code_Function_Add("ds_grid_get_mean", F_DsGridRectNumber<&CDS_Grid::GetMean>, 5, 1);
    Code_Function_Add("ds_grid_get_disk_sum", F_DsGridDiskNumber<&CDS_Grid::GetDiskSum>, 4, 1);
    Code_Function_Add("ds_grid_get_disk_max", F_DsGridDiskValue<&CDS_Grid::GetDiskMax>, 4, 1);
    Code_Function_Add("ds_grid_get_disk_min", F_DsGridDiskValue<&CDS_Grid::GetDiskMin>, 4, 1);
    Code_Function_Add("ds_grid_get_disk_mean", F_DsGridDiskNumber<&CDS_Grid::GetDiskMean>, 4, 1);
    // The template number selects the answer of FoundResult: 0 for exists, 1 for x and 2 for y.
    // The disk versions below use the same numbers.
    Code_Function_Add("ds_grid_value_exists", F_DsGridValue<0>, 6, 1);
    Code_Function_Add("ds_grid_value_x", F_DsGridValue<1>, 6, 1);
    Code_Function_Add("ds_grid_value_y", F_DsGridValue<2>, 6, 1);
    Code_Function_Add("ds_grid_value_disk_exists", F_DsGridValueDisk<0>, 5, 1);
    Code_Function_Add("ds_grid_value_disk_x", F_DsGridValueDisk<1>, 5, 1);
    Code_Function_Add("ds_grid_value_disk_y", F_DsGridValueDisk<2>, 5, 1);
    Code_Function_Add("ds_grid_shuffle", F_DsGridShuffle, 1, 1);
    Code_Function_Add("ds_grid_write", DsBuiltin_Write<CDS_Grid, DS_KIND_GRID>, 1, 1);
    Code_Function_Add("ds_grid_read", DsBuiltin_Read<CDS_Grid, DS_KIND_GRID>, 2, 1);
    Code_Function_Add("ds_grid_sort", F_DsGridSort, 3, 1);
    // Registered with -1 because the third argument may be left out; the routine checks argc for
    // it.
    Code_Function_Add("ds_grid_to_mp_grid", F_DsGridToMpGrid, -1, 1);
}
