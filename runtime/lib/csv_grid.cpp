/*
 * Loads a CSV file into a new grid and exposes that to scripts as load_csv. The file's bytes are
 * split into rows first, because the grid is created from the row and column counts. Each row is
 * then parsed, with Grid_SetCellString as the callback that writes the fields.
 */
#include "runtime/lib/csv_grid.h"

#include "runtime/core/csv.h"
#include "runtime/core/error_report.h"
#include "runtime/core/memory_manager.h"
#include "runtime/core/value.h"
#include "runtime/io/load_save.h"
#include "runtime/lib/ds_grid.h"
#include "runtime/script/builtin_registry.h"

namespace {

// Cells outside the grid, and a grid too large to have cells, take nothing.
void Grid_SetCellString(void* user, int column, int row, const char* text) {
    auto* grid = static_cast<CDS_Grid*>(user);
    if (!grid || !text || !grid->Inside(column, row)) return;
    RValue_SetString(grid->Cell(column, row), text);
}

BUILTIN_ROUTINE(F_LoadCsv) {
    if (argc < 1 || args[0].Kind() != VALUE_STRING) {
        // The same -1 as a failed load, but here an error is reported too.
        result = -1.0;
        Error_Report("load_csv - parameter should be a filename");
        return;
    }
    result = double(CSV_LoadToGrid(args[0].CStrOrEmpty()));
}

}  // namespace

int CSV_LoadToGrid(const char* name) {
    int64_t size = 0;
    char* bytes = LoadSave_SaveFileExists(name) ? LoadSave_ReadSaveFile(name, &size) : nullptr;
    // Also reached when the save file exists but its read gives null.
    if (!bytes) bytes = LoadSave_ReadBundleFile(name, &size);
    if (!bytes) return -1;
    CsvRows rows;
    // Stays -1 when splitting fails, and bytes is still freed below.
    int index = -1;
    if (CSV_SplitRows(bytes, size_t(size), &rows)) {
        index = DsGrid_Create(rows.columns, rows.count);
        CDS_Grid* grid = DsGrid_Find(index);
        for (int row = 0; row < rows.count; ++row)
            CSV_ParseRow(rows.starts[row], row, rows.columns, Grid_SetCellString, grid);
        CSV_FreeRows(&rows);
    }
    MemoryManager::Free(bytes);
    return index;
}

void CsvGrid_RegisterBuiltin() {
    Code_Function_Add("load_csv", F_LoadCsv, 1, 0);
}
