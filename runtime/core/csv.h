// The CSV reader under load_csv: it splits a file's bytes into rows and
// fields in place. A quote opens a quoted section in which line ends and
// commas do not count and a doubled quote stands for one quote; rows that
// hold nothing (empty lines) are skipped; the first row sets the number of
// columns. The grid the fields go into belongs to the data structures.
#pragma once

#include <cstddef>

struct CsvRows {
    char** starts;  // from the memory manager; CSV_FreeRows frees it
    int count;
    int columns;
};

// Splits bytes[0, size) (or up to an earlier NUL) into rows, writing a NUL at
// each line end outside quotes. False, with nothing to free, when the bytes
// hold no row.
bool CSV_SplitRows(char* bytes, size_t size, CsvRows* rows);
void CSV_FreeRows(CsvRows* rows);

using CsvCellSetter = void (*)(void* user, int column, int row, const char* text);
// Unquotes the fields of one split row in place and hands each to `set`;
// fields past `columns` are dropped.
void CSV_ParseRow(char* row, int rowIndex, int columns, CsvCellSetter set, void* user);
