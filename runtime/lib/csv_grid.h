// CSV files into data-structure grids: the loader behind load_csv, and the
// builtin itself, which ends the file module's registration.
#pragma once

// Reads the file (from the save area when it is there, else from the
// program's files) into a new grid: one row per line with content, one
// column per field of the first line; every field a string, cells a line
// does not reach keep 0. The grid's index, or -1 when the file is in neither
// place or holds no row.
int CSV_LoadToGrid(const char* name);

// Registers load_csv, the last of the file module's builtins.
void CsvGrid_RegisterBuiltin();
