// Grids: width x height values, cell (x, y) at x + y * width. A grid whose
// width or height is <= 0 keeps them as given but has no cells.
#pragma once

#include <cstdint>

#include "runtime/lib/ds.h"

enum : int { DS_GRID_SET = 1, DS_GRID_ADD = 2, DS_GRID_MULTIPLY = 3 };

// Checked bodies of the grid accessors, and mixed-kind warnings; cleared by
// release mode.
extern bool g_ErrorChecking;
// Checking is on while neither this module's flag nor the registry's checked
// mode (which swaps the accessor bodies) says otherwise.
bool DsGrid_ErrorChecking();

class CDS_Grid {
public:
    CDS_Grid(int32_t width, int32_t height);
    ~CDS_Grid();
    CDS_Grid(const CDS_Grid&) = delete;
    CDS_Grid& operator=(const CDS_Grid&) = delete;

    bool HasCells() const { return m_pCells != nullptr; }
    bool Inside(int32_t x, int32_t y) const {
        return m_pCells && (uint32_t)x < (uint32_t)m_width && (uint32_t)y < (uint32_t)m_height;
    }
    RValue* Cell(int32_t x, int32_t y) { return &m_pCells[x + y * m_width]; }

    void SetSize(int32_t width, int32_t height);
    void Free();
    void Resize(int32_t width, int32_t height);
    void CopyFrom(CDS_Grid* source);
    void Fill(const RValue* value);
    void CellOp(int op, int32_t x, int32_t y, const RValue* value);
    // Prints the "writing" message for a cell outside (when checking) and does nothing.
    void ApplyAt(int op, int32_t x, int32_t y, const RValue* value, int32_t index);
    void ApplyRegion(int op, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const RValue* value);
    void ApplyDisk(int op, double xm, double ym, double r, const RValue* value);
    void ApplyGridRegion(int op, CDS_Grid* source, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t xpos,
                         int32_t ypos);
    // Results are written to out (undefined when nothing was visited). name
    // selects the mixed-kind warning.
    void GetMax(RValue* out, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
    void GetMin(RValue* out, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
    double GetMean(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
    double GetSum(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
    void GetDiskMax(RValue* out, double xm, double ym, double r);
    void GetDiskMin(RValue* out, double xm, double ym, double r);
    double GetDiskMean(double xm, double ym, double r);
    double GetDiskSum(double xm, double ym, double r);
    // Position of the first equal cell in visiting order; false when none.
    bool FindValue(const RValue* value, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t* x, int32_t* y);
    bool FindValueDisk(const RValue* value, double xm, double ym, double r, int32_t* x, int32_t* y);
    void SortRows(int32_t column, int direction);
    void Shuffle();
    void MarkValues();

    // The text form; the caller frees it with MemoryManager::Free.
    char* WriteText();
    bool ReadText(const char* text, bool legacy);

    RValue* m_pCells = nullptr;
    int32_t m_width = 0;
    int32_t m_height = 0;
    DS_GCProxy* m_pProxy = nullptr;

private:
    void Extreme(RValue* out, bool disk, int32_t x1, int32_t y1, int32_t x2, int32_t y2, double xm, double ym,
                 double r, int sign, const char* warning);
};

// A new grid's plain index, as ds_grid_create makes it.
int32_t DsGrid_Create(int32_t width, int32_t height);
CDS_Grid* DsGrid_Find(int32_t index);
// The compiled code's cell read.
void Fast_DsGridGet(RValue* result, int32_t index, int32_t x, int32_t y);
// Puts the checked or unchecked bodies of ds_grid_set and ds_grid_get in place.
void DsGrid_SetErrorChecking(bool on);

// ds_grid_to_mp_grid hands its grids to the motion-planning grids, which
// install their import here (mp grid index, grid index, optional callable).
using DsMpGridImport = void (*)(int32_t mpGrid, int32_t grid, RValue* function);
DsMpGridImport DsGrid_SetMpGridImport(DsMpGridImport import);
