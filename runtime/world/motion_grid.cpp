/*
 * Keeps a table of cell grids and finds paths through them by breadth-first search. FindPath turns
 * room positions into cells, lets Search spread distance marks out from the start, has BuildPath
 * follow those marks back from the goal, then wipes them. The marks live in the same array as the
 * blocked cells, so these steps must run in that order and a grid serves one search at a time. All
 * grids share one search queue.
 */
#include "runtime/world/motion_grid.h"

#include <algorithm>
#include <memory>

#include "runtime/world/path.h"

namespace {

// Cells a grid may hold: beyond this its cell array alone would take more
// than a gigabyte, which no room needs and a mistyped size must not cost.
constexpr int64_t kMaxCells = int64_t(1) << 28;

// Owns the grids; a null entry is a destroyed grid. Growing the table moves only the pointers, so
// a CGrid* stays valid until its grid is destroyed.
std::vector<std::unique_ptr<CGrid>> g_grids;

// The search queue, kept between searches so that repeated searches do not
// allocate once it is large enough.
std::vector<int32_t> g_queue;

}  // namespace

// Members are initialised in the order of their declaration, so m_cells must stay declared after
// the two counts that size it.
CGrid::CGrid(int32_t left, int32_t top, int32_t hcells, int32_t vcells, int32_t cellWidth, int32_t cellHeight)
    : m_left(left),
      m_top(top),
      m_cellWidth(std::max(cellWidth, 1)),
      m_cellHeight(std::max(cellHeight, 1)),
      m_hcells(std::max(hcells, 0)),
      m_vcells(std::max(vcells, 0)),
      m_cells(size_t(m_hcells) * size_t(m_vcells), 0) {}

void CGrid::ClearAll() {
    std::fill(m_cells.begin(), m_cells.end(), 0);
}

// Corners may come in either order and both end cells are included: with left 0 and cells 32 wide,
// x from 100 to 40 gives columns 1 to 3.
void CGrid::SetRectangle(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t value) {
    // In 64 bits: the differences of two far-apart 32-bit coordinates overflow.
    int64_t hmin = (int64_t(std::min(x1, x2)) - m_left) / m_cellWidth;
    int64_t hmax = (int64_t(std::max(x1, x2)) - m_left) / m_cellWidth;
    int64_t vmin = (int64_t(std::min(y1, y2)) - m_top) / m_cellHeight;
    int64_t vmax = (int64_t(std::max(y1, y2)) - m_top) / m_cellHeight;
    hmin = std::max<int64_t>(hmin, 0);
    vmin = std::max<int64_t>(vmin, 0);
    // A rectangle wholly past the grid, or a grid without cells, leaves the maximum below the
    // minimum, and the loops do nothing.
    hmax = std::min<int64_t>(hmax, m_hcells - 1);
    vmax = std::min<int64_t>(vmax, m_vcells - 1);
    for (int64_t h = hmin; h <= hmax; ++h)
        for (int64_t v = vmin; v <= vmax; ++v) m_cells[Index(int32_t(h), int32_t(v))] = value;
}

bool CGrid::FindPath(CPath* path, int32_t xs, int32_t ys, int32_t xg, int32_t yg, bool diagonal) {
    if (!path) return false;
    int64_t hs = (int64_t(xs) - m_left) / m_cellWidth, vs = (int64_t(ys) - m_top) / m_cellHeight;
    int64_t hg = (int64_t(xg) - m_left) / m_cellWidth, vg = (int64_t(yg) - m_top) / m_cellHeight;
    // Tested in 64 bits before narrowing, since a far position over a small cell could wrap into a
    // valid index. Division truncates towards zero, so a position less than a cell left of or
    // above the grid counts as column or row 0.
    auto inside = [this](int64_t h, int64_t v) { return h >= 0 && h < m_hcells && v >= 0 && v < m_vcells; };
    if (!inside(hs, vs) || !inside(hg, vg)) return false;
    if (GetCell(int32_t(hs), int32_t(vs)) < 0 || GetCell(int32_t(hg), int32_t(vg)) < 0) return false;

    bool found = Search(int32_t(Index(int32_t(hs), int32_t(vs))), int32_t(Index(int32_t(hg), int32_t(vg))), diagonal);
    // BuildPath reads the marks, so it must run before they are wiped.
    if (found)
        BuildPath(path, int32_t(hs), int32_t(vs), int32_t(hg), int32_t(vg), xs, ys, xg, yg, diagonal);
    // Only positive marks are cleared; blocked cells keep their -1. A failed search leaves marks
    // too, so this runs either way.
    for (int32_t& cell : m_cells)
        if (cell > 0) cell = 0;
    return found;
}

bool CGrid::Search(int32_t start, int32_t goal, bool diagonal) {
    // The start is marked 1 rather than 0, because 0 means free and not yet reached.
    m_cells[size_t(start)] = 1;
    g_queue.clear();
    g_queue.push_back(start);
    // The queue only grows within a search: a cell is pushed once at most.
    for (size_t read = 0; read < g_queue.size(); ++read) {
        int32_t at = g_queue[read];
        if (at == goal) return true;
        // Undoes Index: with 10 rows, cell 37 is column 3, row 7.
        int32_t h = at / m_vcells, v = at % m_vcells;
        int32_t next = m_cells[size_t(at)] + 1;
        auto open = [this](int32_t ch, int32_t cv) { return Inside(ch, cv) && m_cells[Index(ch, cv)] == 0; };
        bool left = open(h - 1, v), right = open(h + 1, v), up = open(h, v - 1), down = open(h, v + 1);
        // A diagonal needs both cells beside it open as well, so a path does not cut the corner of
        // a blocked cell.
        bool downLeft = diagonal && down && left && open(h - 1, v + 1);
        bool upLeft = diagonal && up && left && open(h - 1, v - 1);
        bool downRight = diagonal && down && right && open(h + 1, v + 1);
        bool upRight = diagonal && up && right && open(h + 1, v - 1);
        const struct {
            bool usable;
            int32_t h, v;
        } neighbours[] = {
            {left, h - 1, v},          {right, h + 1, v},       {up, h, v - 1},           {down, h, v + 1},
            {downLeft, h - 1, v + 1}, {upLeft, h - 1, v - 1}, {downRight, h + 1, v + 1}, {upRight, h + 1, v - 1},
        };
        for (const auto& n : neighbours) {
            if (!n.usable) continue;
            size_t index = Index(n.h, n.v);
            m_cells[index] = next;
            g_queue.push_back(int32_t(index));
        }
    }
    return false;
}

void CGrid::BuildPath(CPath* path, int32_t hs, int32_t vs, int32_t hg, int32_t vg, int32_t xs, int32_t ys,
                      int32_t xg, int32_t yg, bool diagonal) {
    path->Clear();
    path->SetKind(0);
    path->SetClosed(false);
    path->AddPoint(float(xg), float(yg), 100.0f);
    auto free = [this](int32_t ch, int32_t cv) { return GetCell(ch, cv) >= 0; };
    int32_t h = hg, v = vg;
    while (h != hs || v != vs) {
        // Each step goes to a cell marked one lower, down to the start's 1. Straight steps are
        // listed first and win when a diagonal would serve equally.
        int32_t want = m_cells[Index(h, v)] - 1;
        auto holds = [&](int32_t ch, int32_t cv) { return Inside(ch, cv) && m_cells[Index(ch, cv)] == want; };
        const struct {
            bool allowed;
            int32_t h, v;
        } steps[] = {
            {true, h - 1, v},
            {true, h + 1, v},
            {true, h, v - 1},
            {true, h, v + 1},
            {diagonal && free(h, v + 1) && free(h - 1, v), h - 1, v + 1},
            {diagonal && free(h, v + 1) && free(h + 1, v), h + 1, v + 1},
            {diagonal && free(h, v - 1) && free(h - 1, v), h - 1, v - 1},
            {diagonal && free(h, v - 1) && free(h + 1, v), h + 1, v - 1},
        };
        bool moved = false;
        for (const auto& s : steps) {
            if (!s.allowed || !holds(s.h, s.v)) continue;
            h = s.h, v = s.v;
            moved = true;
            break;
        }
        // Every reached cell but the start has a neighbour one nearer; the
        // guard only keeps a broken grid from looping.
        if (!moved) break;
        // The start cell's centre is left out because the exact start position follows the loop.
        // With start and goal in one cell the path is just those two positions.
        if (h != hs || v != vs)
            path->AddPoint(float(m_left) + float(m_cellWidth) * float(h) + float(m_cellWidth) * 0.5f,
                           float(m_top) + float(m_cellHeight) * float(v) + float(m_cellHeight) * 0.5f, 100.0f);
    }
    path->AddPoint(float(xs), float(ys), 100.0f);
    path->Reverse();
}

int32_t MPGrid_Create(int32_t left, int32_t top, int32_t hcells, int32_t vcells, int32_t cellWidth,
                      int32_t cellHeight) {
    // Multiplied in 64 bits and checked before anything is allocated: 100000 by 100000 cells would
    // wrap in 32 bits.
    if (int64_t(std::max(hcells, 0)) * int64_t(std::max(vcells, 0)) > kMaxCells) return -1;
    auto grid = std::make_unique<CGrid>(left, top, hcells, vcells, cellWidth, cellHeight);
    // The lowest empty slot is reused, so after grid 1 of 0, 1 and 2 is destroyed the next grid
    // gets id 1.
    for (size_t i = 0; i < g_grids.size(); ++i) {
        if (!g_grids[i]) {
            g_grids[i] = std::move(grid);
            return int32_t(i);
        }
    }
    g_grids.push_back(std::move(grid));
    return int32_t(g_grids.size()) - 1;
}

void MPGrid_Destroy(int32_t id) {
    if (MPGrid_Get(id)) g_grids[size_t(id)].reset();
}

CGrid* MPGrid_Get(int32_t id) {
    return id >= 0 && size_t(id) < g_grids.size() ? g_grids[size_t(id)].get() : nullptr;
}

int32_t MPGrid_CountLive() {
    return int32_t(std::count_if(g_grids.begin(), g_grids.end(), [](const auto& grid) { return grid != nullptr; }));
}

// Drops the slots as well, so ids start again at 0.
void MPGrid_DestroyAll() {
    g_grids.clear();
    g_grids.shrink_to_fit();
}
