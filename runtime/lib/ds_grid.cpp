// Grids: single cells, rectangles, disks, grid-to-grid operations,
// statistics, searches, row sorting and shuffling.
#include "runtime/lib/ds_grid.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "runtime/core/error_report.h"
#include "runtime/core/gc_hooks.h"
#include "runtime/core/memory_manager.h"
#include "runtime/core/random.h"
#include "runtime/script/arg_getters.h"
#include "runtime/script/builtin_modules.h"
#include "runtime/script/console.h"

// Implements a two-dimensional array of script values: its storage, writes, statistics, searches,
// row sorting and shuffling. Writes through the Apply methods end in CellOp, and area scans go
// through ForRegion or ForDisk, which clamp to the grid and hand each cell to a lambda. A null
// m_pCells is the sign of a grid without cells, whatever its width and height say, so it is tested
// before cells are touched. Before a value goes in through Ds_Store, the grid's m_pProxy is
// prepared for it. Sorting passes its settings through file-level variables, so one sort must
// finish before another starts.
bool g_ErrorChecking = true;

bool DsGrid_ErrorChecking() { return g_ErrorChecking && Builtin_IsCheckedMode(); }

namespace {

// Longest text an add of two strings produces, terminator excluded.
constexpr size_t kConcatLimit = 1023;

// Grid cells never carry owned-structure marks (reads strip them).
double NumberOf(const RValue* value) { return value->kind == VALUE_NUMBER ? value->val : RValue_ToReal(value); }

// Callers compute number from the old cell before this runs, so releasing the old content first
// loses nothing.
void SetNumber(RValue* value, double number) {
    value->ReleaseIfHeap();
    value->val = number;
    value->flags = 0;
    value->kind = VALUE_NUMBER;
}

// Visits the clamped rectangle column by column.
template <typename Visit>
void ForRegion(const CDS_Grid& grid, int32_t x1, int32_t y1, int32_t x2, int32_t y2, Visit&& visit) {
    if (!grid.HasCells()) return;
    // Corners may come in either order. With width 10, x1 = 12 and x2 = -3 give columns 0 to 9,
    // while 12 and 15 give xa = 12 and xb = 9, so the loop body never runs.
    int32_t xa = std::max(std::min(x1, x2), 0), xb = std::min(std::max(x1, x2), grid.m_width - 1);
    int32_t ya = std::max(std::min(y1, y2), 0), yb = std::min(std::max(y1, y2), grid.m_height - 1);
    for (int32_t x = xa; x <= xb; ++x)
        for (int32_t y = ya; y <= yb; ++y) visit(x, y);
}

// Walks the clamped square around the disk and keeps cells whose distance from the centre is at
// most r, edge included. For centre (2, 2) and r = 1 the square is 1 to 3 both ways, and five
// cells pass: the centre and its four neighbours. Corner (1, 1) has squared distance 2 and is
// skipped.
template <typename Visit>
void ForDisk(const CDS_Grid& grid, double xm, double ym, double r, Visit&& visit) {
    if (!grid.HasCells()) return;
    int32_t xa = std::max(0, (int32_t)std::floor(xm - r)), xb = std::min(grid.m_width - 1, (int32_t)std::ceil(xm + r));
    int32_t ya = std::max(0, (int32_t)std::floor(ym - r)), yb = std::min(grid.m_height - 1, (int32_t)std::ceil(ym + r));
    for (int32_t x = xa; x <= xb; ++x)
        for (int32_t y = ya; y <= yb; ++y)
            if ((x - xm) * (x - xm) + (y - ym) * (y - ym) <= r * r) visit(x, y);
}

// Cell counts are int32 throughout; a size whose cells could not be counted
// (or allocated in one block) gets no cell array, like a size of 0.
bool CellsFit(int32_t width, int32_t height) {
    // The product is taken in 64 bits so that it cannot wrap before the comparison. Dividing the
    // limit by the record size keeps the byte size within int32 too: with 16-byte records at most
    // 134217727 cells pass.
    return width > 0 && height > 0 && (int64_t)width * height <= INT32_MAX / (int64_t)sizeof(RValue);
}

// qsort gives its comparison no context argument, so SortRows leaves the direction, column and
// grid here just before sorting.
int g_sortDirection = 1;
int32_t g_sortColumn = 0;
const CDS_Grid* g_sortGrid = nullptr;

// The sorted elements are row numbers, not cells; each is looked up in the sort column. A
// direction of -1 flips the sign and so reverses the order. The const_cast is needed only because
// Cell is not a const method.
int CompareRows(const void* a, const void* b) {
    int32_t ra = *static_cast<const int32_t*>(a), rb = *static_cast<const int32_t*>(b);
    CDS_Grid* grid = const_cast<CDS_Grid*>(g_sortGrid);
    return Ds_Compare(grid->Cell(g_sortColumn, ra), grid->Cell(g_sortColumn, rb)) * g_sortDirection;
}

}  // namespace

// The in-class initializers make m_pCells null first, so SetSize finds no old cells to release.
CDS_Grid::CDS_Grid(int32_t width, int32_t height) { SetSize(width, height); }

CDS_Grid::~CDS_Grid() { Free(); }

// Drops the old contents; Resize is the one that keeps them. The release needs the old width and
// height, so it must come before the new ones are assigned.
void CDS_Grid::SetSize(int32_t width, int32_t height) {
    if (m_pCells) Ds_ReleaseValues(m_pCells, m_width * m_height);
    MemoryManager::Free(m_pCells);
    m_pCells = nullptr;
    m_width = width;
    m_height = height;
    // A refused size is still recorded, but the pointer stays null and Inside is false for every
    // position.
    if (!CellsFit(width, height)) return;
    m_pCells = static_cast<RValue*>(
        MemoryManager::Alloc((size_t)width * (size_t)height * sizeof(RValue), __FILE__, __LINE__, true));
}

void CDS_Grid::Free() {
    if (m_pCells) Ds_ReleaseValues(m_pCells, m_width * m_height);
    MemoryManager::Free(m_pCells);
    m_pCells = nullptr;
    m_width = 0;
    // The proxy goes last, once the values stored under it have been released.
    DsProxy_Release(m_pProxy);
}

// Keeps the rectangle common to both sizes. Cells move to new offsets when the width changes:
// going from width 3 to 5, cell (1, 2) moves from offset 7 to 11. That is why a second block is
// filled instead of adjusting the old one.
void CDS_Grid::Resize(int32_t width, int32_t height) {
    RValue* old = m_pCells;
    int32_t oldWidth = m_width, oldHeight = m_height;
    m_pCells = nullptr;
    m_width = width;
    m_height = height;
    if (CellsFit(width, height))
        m_pCells = static_cast<RValue*>(
            MemoryManager::Alloc((size_t)width * (size_t)height * sizeof(RValue), __FILE__, __LINE__, true));
    if (!old) return;
    // A size whose cells could not be allocated keeps none: nothing to carry over.
    for (int32_t x = 0; m_pCells && x < std::min(width, oldWidth); ++x)
        for (int32_t y = 0; y < std::min(height, oldHeight); ++y) {
            // The old block is indexed with oldWidth, while Cell already uses the new m_width.
            RValue* cell = &old[x + y * oldWidth];
            DsProxy_MakeFor(m_pProxy, DS_KIND_GRID, this, cell);
            Ds_Store(m_pProxy, Cell(x, y), cell);
        }
    // The new cells hold their values in their own right by now, so every old cell is released,
    // including those cut off by a smaller size.
    Ds_ReleaseValues(old, oldWidth * oldHeight);
    MemoryManager::Free(old);
}

void CDS_Grid::CopyFrom(CDS_Grid* source) {
    // SetSize would release the very cells about to be copied.
    if (source == this) return;
    SetSize(source->m_width, source->m_height);
    // The source's proxy stands for all its values, so one check here replaces a check for each
    // cell.
    if (source->m_pProxy) DsProxy_Make(m_pProxy, DS_KIND_GRID, this);
    if (!m_pCells) return;
    // Both grids now have the same width, so one flat index names the same cell in each.
    for (int32_t i = 0; i < m_width * m_height; ++i) Ds_Store(m_pProxy, &m_pCells[i], &source->m_pCells[i]);
}

void CDS_Grid::Fill(const RValue* value) {
    if (!m_pCells) return;
    // Once is enough, since every cell receives the same value.
    DsProxy_MakeFor(m_pProxy, DS_KIND_GRID, this, value);
    for (int32_t i = 0; i < m_width * m_height; ++i) Ds_Store(m_pProxy, &m_pCells[i], value);
}

// Does no bounds check: callers must pass a position inside the grid. An unknown op changes
// nothing.
void CDS_Grid::CellOp(int op, int32_t x, int32_t y, const RValue* value) {
    RValue* cell = Cell(x, y);
    switch (op) {
        case DS_GRID_SET:
            DsProxy_MakeFor(m_pProxy, DS_KIND_GRID, this, value);
            Ds_Store(m_pProxy, cell, value);
            return;
        case DS_GRID_ADD: {
            if (cell->kind == VALUE_STRING && value->kind == VALUE_STRING) {
                std::string text = cell->CStrOrEmpty();
                text += value->CStrOrEmpty();
                // The limit counts bytes: adding 100 bytes to a text of 1000 leaves the first
                // 1023.
                if (text.size() > kConcatLimit) text.resize(kConcatLimit);
                RValue_SetString(cell, text.c_str());
                return;
            }
            uint32_t ck = cell->kind & KIND_MASK, vk = value->kind & KIND_MASK;
            // When only one side is text, or either is a struct, adding replaces the cell. A cell
            // of 5 plus "a" becomes "a", and "a" plus 5 becomes 5.
            if (ck == VALUE_STRING || vk == VALUE_STRING || ck == VALUE_STRUCT || vk == VALUE_STRUCT) {
                CellOp(DS_GRID_SET, x, y, value);
                return;
            }
            // The result is always a double, whatever numeric kinds went in, so a large int64 can
            // lose its low digits.
            SetNumber(cell, NumberOf(cell) + NumberOf(value));
            return;
        }
        case DS_GRID_MULTIPLY:
            // Text on either side leaves the cell as it was.
            if (cell->kind == VALUE_STRING || value->kind == VALUE_STRING) return;
            SetNumber(cell, NumberOf(cell) * NumberOf(value));
            return;
        default: return;
    }
}

// index serves only the message; the grid has already been found.
void CDS_Grid::ApplyAt(int op, int32_t x, int32_t y, const RValue* value, int32_t index) {
    if (!Inside(x, y)) {
        g_pRunnerConsole->Output("Grid %d, index out of bounds writing [%d,%d] - size is [%d,%d]\n", index, x, y,
                                     m_width, m_height);
        return;
    }
    CellOp(op, x, y, value);
}

void CDS_Grid::ApplyRegion(int op, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const RValue* value) {
    // The clamping in ForRegion is what meets CellOp's need for a position inside the grid.
    ForRegion(*this, x1, y1, x2, y2, [&](int32_t x, int32_t y) { CellOp(op, x, y, value); });
}

void CDS_Grid::ApplyDisk(int op, double xm, double ym, double r, const RValue* value) {
    ForDisk(*this, xm, ym, r, [&](int32_t x, int32_t y) { CellOp(op, x, y, value); });
}

// Clips the source rectangle to the source, then to what fits in this grid, and applies op cell by
// cell. xpos and ypos name where the first clamped source cell goes: with x1 = -2 and xpos = 4,
// source column 0 lands on column 4.
void CDS_Grid::ApplyGridRegion(int op, CDS_Grid* source, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                               int32_t xpos, int32_t ypos) {
    if (!source->HasCells() || !HasCells()) return;
    int32_t sx0 = std::max(0, std::min(x1, x2)), sx1 = std::min(source->m_width - 1, std::max(x1, x2));
    int32_t sy0 = std::max(0, std::min(y1, y2)), sy1 = std::min(source->m_height - 1, std::max(y1, y2));
    int32_t dx0 = xpos, dy0 = ypos;
    // Columns that would land left of the grid are skipped in the source. For columns 1 to 5 and
    // xpos = -2, sx0 becomes 3 and that column lands on 0.
    if (xpos < 0) {
        sx0 -= xpos;
        dx0 = 0;
    }
    if (ypos < 0) {
        sy0 -= ypos;
        dy0 = 0;
    }
    // Cuts the far edge to the room left: with width 10, dx0 = 7 and sx0 = 3, the last source
    // column is at most 5, landing on 9.
    sx1 = std::min(sx1, sx0 + (m_width - 1 - dx0));
    sy1 = std::min(sy1, sy0 + (m_height - 1 - dy0));
    if (sx0 > sx1 || sy0 > sy1) return;
    int32_t shiftX = dx0 - sx0, shiftY = dy0 - sy0;
    // Source and destination may be the same grid and overlap. Moving columns 0 to 2 one to the
    // right must start with 2, or column 0 would overwrite 1 before it is read. When the columns
    // do not shift, the row direction protects overlapping rows in the same way.
    bool downX = sx0 < dx0, downY = sy0 < dy0;
    for (int32_t i = 0; i <= sx1 - sx0; ++i) {
        int32_t sx = downX ? sx1 - i : sx0 + i;
        for (int32_t j = 0; j <= sy1 - sy0; ++j) {
            int32_t sy = downY ? sy1 - j : sy0 + j;
            int32_t dx = sx + shiftX, dy = sy + shiftY;
            if (!source->Inside(sx, sy) || !Inside(dx, dy)) continue;
            // Through a copy: the source cell may be the destination cell itself.
            RValue from = *source->Cell(sx, sy);
            CellOp(op, dx, dy, &from);
        }
    }
}

// One scan serves all four extremes: sign is 1 for the greatest and -1 for the least. With -1, a
// best of 4 against a cell of 2 compares positive, turns negative and is replaced. Equal cells
// keep the one visited first.
void CDS_Grid::Extreme(RValue* out, bool disk, int32_t x1, int32_t y1, int32_t x2, int32_t y2, double xm, double ym,
                       double r, int sign, const char* warning) {
    RValue* best = nullptr;
    bool mixed = false;
    auto visit = [&](int32_t x, int32_t y) {
        RValue* cell = Cell(x, y);
        if (!best) {
            best = cell;
            return;
        }
        // Comparing with best alone finds any mix: until the first cell of the other sort turns
        // up, best is of the same sort as everything before it.
        if ((best->kind == VALUE_STRING) != (cell->kind == VALUE_STRING)) mixed = true;
        if (Ds_Compare(best, cell) * sign < 0) best = cell;
    };
    if (disk)
        ForDisk(*this, xm, ym, r, visit);
    else
        ForRegion(*this, x1, y1, x2, y2, visit);
    if (mixed && DsGrid_ErrorChecking()) g_pRunnerConsole->Output("%s", warning);
    if (best) {
        RValue_Copy(out, best);
    } else {
        out->SetUndefined();
    }
}

void CDS_Grid::GetMax(RValue* out, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    // The zeros fill the disk parameters, which Extreme ignores when disk is false.
    Extreme(out, false, x1, y1, x2, y2, 0, 0, 0, 1,
            "Warning:: ds_grid_get_max called on grid with mix of strings and numerical values\n");
}
void CDS_Grid::GetMin(RValue* out, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    Extreme(out, false, x1, y1, x2, y2, 0, 0, 0, -1,
            "Warning:: ds_grid_get_min called on grid with mix of strings and numerical values\n");
}
void CDS_Grid::GetDiskMax(RValue* out, double xm, double ym, double r) {
    Extreme(out, true, 0, 0, 0, 0, xm, ym, r, 1,
            "Warning:: ds_grid_get_max called on grid with mix of strings and numerical values\n");
}
void CDS_Grid::GetDiskMin(RValue* out, double xm, double ym, double r) {
    Extreme(out, true, 0, 0, 0, 0, xm, ym, r, -1,
            "Warning:: ds_grid_get_disk_min called on grid with mix of strings and numerical values\n");
}

// Cells that are not plain numbers count in neither the sum nor the divisor: 2, "a" and 4 average
// to 3. An area without numbers gives 0 instead of a division by zero.
double CDS_Grid::GetMean(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    double sum = 0;
    int count = 0;
    ForRegion(*this, x1, y1, x2, y2, [&](int32_t x, int32_t y) {
        if (Cell(x, y)->kind == VALUE_NUMBER) sum += Cell(x, y)->val, ++count;
    });
    return count ? sum / count : 0;
}

double CDS_Grid::GetDiskMean(double xm, double ym, double r) {
    double sum = 0;
    int count = 0;
    // Follows GetMean's rule for which cells count.
    ForDisk(*this, xm, ym, r, [&](int32_t x, int32_t y) {
        if (Cell(x, y)->kind == VALUE_NUMBER) sum += Cell(x, y)->val, ++count;
    });
    return count ? sum / count : 0;
}

double CDS_Grid::GetDiskSum(double xm, double ym, double r) {
    double sum = 0;
    ForDisk(*this, xm, ym, r, [&](int32_t x, int32_t y) {
        if (Cell(x, y)->kind == VALUE_NUMBER) sum += Cell(x, y)->val;
    });
    return sum;
}

double CDS_Grid::GetSum(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    double sum = 0;
    // Asks QVGetReal for every cell, unlike GetDiskSum, which passes over all but plain numbers.
    ForRegion(*this, x1, y1, x2, y2, [&](int32_t x, int32_t y) { sum += QVGetReal(Cell(x, y), 0); });
    return sum;
}

bool CDS_Grid::FindValue(const RValue* value, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t* fx,
                         int32_t* fy) {
    bool found = false;
    ForRegion(*this, x1, y1, x2, y2, [&](int32_t x, int32_t y) {
        // The scan runs on after a match, so found keeps later matches from replacing the first.
        // Columns are visited in turn, so a match at (0, 5) wins over one at (1, 0). Without a
        // match fx and fy are left unwritten.
        if (!found && Ds_Compare(Cell(x, y), value) == 0) found = true, *fx = x, *fy = y;
    });
    return found;
}

bool CDS_Grid::FindValueDisk(const RValue* value, double xm, double ym, double r, int32_t* fx, int32_t* fy) {
    bool found = false;
    ForDisk(*this, xm, ym, r, [&](int32_t x, int32_t y) {
        if (!found && Ds_Compare(Cell(x, y), value) == 0) found = true, *fx = x, *fy = y;
    });
    return found;
}

// Sorts a list of row numbers by one column, then rebuilds the cells in that order, so whole rows
// stay together. A column outside the grid leaves everything as it is.
void CDS_Grid::SortRows(int32_t column, int direction) {
    if (!m_pCells || column < 0 || column >= m_width) return;
    int32_t* rows = static_cast<int32_t*>(
        MemoryManager::Alloc((size_t)m_height * sizeof(int32_t), __FILE__, __LINE__, false));
    for (int32_t y = 0; y < m_height; ++y) rows[y] = y;
    g_sortGrid = this;
    g_sortColumn = column;
    g_sortDirection = direction;
    // qsort promises no order among equal elements, so rows with equal keys may change places.
    std::qsort(rows, (size_t)m_height, sizeof(int32_t), CompareRows);
    // Raw moves: every record lands in exactly one place, nothing is counted twice.
    RValue* rebuilt = static_cast<RValue*>(
        MemoryManager::Alloc((size_t)m_width * (size_t)m_height * sizeof(RValue), __FILE__, __LINE__, false));
    // rows[y] is the old row that moves to y. Keys 30, 10, 20 in ascending order give rows 1, 2,
    // 0, so new row 0 is filled from old row 1.
    for (int32_t y = 0; y < m_height; ++y)
        for (int32_t x = 0; x < m_width; ++x)
            std::memcpy(static_cast<void*>(&rebuilt[x + y * m_width]), Cell(x, rows[y]), sizeof(RValue));
    // Only the block is freed. Releasing its values too would take them away from the rebuilt
    // cells, which now hold the same records.
    MemoryManager::Free(m_pCells);
    MemoryManager::Free(rows);
    m_pCells = rebuilt;
}

// Swaps random pairs of cells, drawing eight pairs per cell: a 3 by 4 grid gets 96 draws. Cells
// move across the whole grid, not just within a row or column.
void CDS_Grid::Shuffle() {
    if (!m_pCells) return;
    for (int64_t i = 1; i <= 8LL * m_width * m_height; ++i) {
        int32_t xa = (int32_t)Random_IntBelow(m_width), xb = (int32_t)Random_IntBelow(m_width);
        int32_t ya = (int32_t)Random_IntBelow(m_height), yb = (int32_t)Random_IntBelow(m_height);
        if (xa == xb && ya == yb) continue;
        RValue swap;
        std::memcpy(static_cast<void*>(&swap), Cell(xa, ya), sizeof(RValue));
        std::memcpy(static_cast<void*>(Cell(xa, ya)), Cell(xb, yb), sizeof(RValue));
        std::memcpy(static_cast<void*>(Cell(xb, yb)), &swap, sizeof(RValue));
        swap.kind = VALUE_NUMBER;  // moved out, nothing to release
    }
}

// Hands every cell to the garbage collector, so objects held only by this grid are found during
// marking.
void CDS_Grid::MarkValues() {
    if (!m_pCells) return;
    for (int32_t i = 0; i < m_width * m_height; ++i) RValue_PushGrey(&m_pCells[i]);
}

// ---- slots and the compiled code's accessor ----

CDS_Grid* DsGrid_Find(int32_t index) { return static_cast<CDS_Grid*>(DsTable_Get(Ds_Table(DS_KIND_GRID), index)); }

// Any size gets an index; one that is not positive yields a grid without cells.
int32_t DsGrid_Create(int32_t width, int32_t height) {
    DsTable& table = Ds_Table(DS_KIND_GRID);
    int32_t index = DsTable_AllocIndex(table);
    table.m_items[index] = new CDS_Grid(width, height);
    return index;
}

// The result is written on every path, with the cell's value or undefined. Error checking decides
// only whether a failed read is also reported.
void Fast_DsGridGet(RValue* result, int32_t index, int32_t x, int32_t y) {
    CDS_Grid* grid = DsGrid_Find(index);
    if (!grid) {
        // Without checking the grid must exist; a missing one is still never dereferenced.
        if (DsGrid_ErrorChecking()) Error_Report("Data structure with index does not exist.");
        RValue undefined;
        undefined.kind = VALUE_UNDEFINED;
        RValue_Copy(result, &undefined);
        return;
    }
    // Also true for a grid without cells, so Cell is not reached with a null block.
    if (!grid->Inside(x, y)) {
        if (DsGrid_ErrorChecking())
            g_pRunnerConsole->Output("Grid %d, index out of bounds reading [%d,%d] - size is [%d,%d]\n", index, x, y,
                                     grid->m_width, grid->m_height);
        RValue undefined;
        undefined.kind = VALUE_UNDEFINED;
        RValue_Copy(result, &undefined);
        return;
    }
    RValue_Copy(result, grid->Cell(x, y));
}
