// Motion-planning grids: a room area cut into equal cells, each free (0) or
// blocked (-1), searched breadth first for a cell path that is written into
// a path. A grid's id is its slot in the table; a destroyed grid leaves its
// slot empty and ids never shift.
//
// Invariant: outside a search every cell holds 0 or -1. A search marks the
// cells it reaches with their distance from the start plus one and sets every
// mark back to 0 before it returns, on every way out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class CPath;

class CGrid {
public:
    // Cell sizes below 1 are taken as 1 and negative counts as 0: every
    // position is divided by the cell size, so a grid never has a cell of 0.
    CGrid(int32_t left, int32_t top, int32_t hcells, int32_t vcells, int32_t cellWidth, int32_t cellHeight);

    int32_t Left() const { return m_left; }
    int32_t Top() const { return m_top; }
    int32_t CellWidth() const { return m_cellWidth; }
    int32_t CellHeight() const { return m_cellHeight; }
    int32_t HCells() const { return m_hcells; }
    int32_t VCells() const { return m_vcells; }

    bool Inside(int32_t h, int32_t v) const { return h >= 0 && h < m_hcells && v >= 0 && v < m_vcells; }
    // -1 outside the grid.
    int32_t GetCell(int32_t h, int32_t v) const { return Inside(h, v) ? m_cells[Index(h, v)] : -1; }
    // Outside the grid: nothing.
    void SetCell(int32_t h, int32_t v, int32_t value) {
        if (Inside(h, v)) m_cells[Index(h, v)] = value;
    }
    void ClearAll();
    // Every cell the rectangle touches (a corner less than a cell outside
    // the grid still reaches its first column or row) takes the value.
    void SetRectangle(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t value);
    // The cells under a room box, shrunk by e on each side (whole-number
    // boxes include their edges: e is 0 there); visit(h, v) for each, h outer.
    template <class Visit>
    void ForEachCellUnder(float left, float top, float right, float bottom, float e, Visit visit) const;
    // The breadth-first search from the start position's cell to the goal's;
    // on success the path holds the start, the centres of the cells between
    // and the goal. A null path, a start or goal outside the grid or blocked,
    // or no way between them: false, the path untouched.
    bool FindPath(CPath* path, int32_t xs, int32_t ys, int32_t xg, int32_t yg, bool diagonal);

private:
    size_t Index(int32_t h, int32_t v) const { return size_t(h) * size_t(m_vcells) + size_t(v); }
    bool Search(int32_t start, int32_t goal, bool diagonal);
    void BuildPath(CPath* path, int32_t hs, int32_t vs, int32_t hg, int32_t vg, int32_t xs, int32_t ys, int32_t xg,
                   int32_t yg, bool diagonal);

    int32_t m_left, m_top, m_cellWidth, m_cellHeight, m_hcells, m_vcells;
    std::vector<int32_t> m_cells;  // column by column: (h, v) at h * vcells + v
};

template <class Visit>
void CGrid::ForEachCellUnder(float left, float top, float right, float bottom, float e, Visit visit) const {
    int32_t hmin = int32_t((e + left - float(m_left)) / float(m_cellWidth));
    int32_t hmax = int32_t((right - e - float(m_left)) / float(m_cellWidth));
    int32_t vmin = int32_t((e + top - float(m_top)) / float(m_cellHeight));
    int32_t vmax = int32_t((bottom - e - float(m_top)) / float(m_cellHeight));
    if (hmin < 0) hmin = 0;
    if (vmin < 0) vmin = 0;
    if (hmax > m_hcells - 1) hmax = m_hcells - 1;
    if (vmax > m_vcells - 1) vmax = m_vcells - 1;
    for (int32_t h = hmin; h <= hmax; ++h)
        for (int32_t v = vmin; v <= vmax; ++v) visit(h, v);
}

// The grid table. Ids outside it or of destroyed grids name no grid.
// A grid too large to hold (its cells would not fit in memory's reach) is
// refused: -1.
int32_t MPGrid_Create(int32_t left, int32_t top, int32_t hcells, int32_t vcells, int32_t cellWidth,
                      int32_t cellHeight);
void MPGrid_Destroy(int32_t id);
CGrid* MPGrid_Get(int32_t id);
int32_t MPGrid_CountLive();
void MPGrid_DestroyAll();
