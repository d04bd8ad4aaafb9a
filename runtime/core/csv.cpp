#include "runtime/core/csv.h"

#include "runtime/core/memory_manager.h"

namespace {

// Walks the bytes once; with `split` it also ends rows with NULs and records
// their starts (up to `limit`). Returns the number of rows with content.
int WalkRows(char* bytes, size_t size, bool split, char** starts, int limit) {
    int rows = 0;
    bool quoted = false, content = false;
    char* rowStart = bytes;
    auto endRow = [&](char* next) {
        if (content) {
            if (split && rows < limit) starts[rows] = rowStart;
            ++rows;
        }
        content = false;
        rowStart = next;
    };
    size_t i = 0;
    for (; i < size && bytes[i]; ++i) {
        char c = bytes[i];
        if (c == '"') {
            content = true;
            if (quoted && i + 1 < size && bytes[i + 1] == '"')
                ++i;
            else
                quoted = !quoted;
        } else if (quoted) {
            continue;
        } else if (c == '\r' || c == '\n') {
            size_t end = i;
            if (c == '\r' && i + 1 < size && bytes[i + 1] == '\n') ++i;
            if (split) bytes[end] = 0;
            endRow(bytes + i + 1);
        } else {
            content = true;
        }
    }
    endRow(bytes + i);
    return rows;
}

}  // namespace

bool CSV_SplitRows(char* bytes, size_t size, CsvRows* rows) {
    rows->starts = nullptr;
    rows->count = rows->columns = 0;
    int count = WalkRows(bytes, size, false, nullptr, 0);
    if (count == 0) return false;
    rows->starts = static_cast<char**>(MemoryManager::Alloc(sizeof(char*) * (size_t)count, __FILE__, __LINE__, true));
    rows->count = WalkRows(bytes, size, true, rows->starts, count);
    // A NUL written by the split may end the bytes early; never more rows than counted.
    if (rows->count > count) rows->count = count;
    int columns = 1;
    bool quoted = false;
    for (const char* p = rows->starts[0]; *p; ++p) {
        if (*p == '"')
            quoted = !quoted;  // a doubled quote toggles twice
        else if (*p == ',' && !quoted)
            ++columns;
    }
    rows->columns = columns;
    return true;
}

void CSV_FreeRows(CsvRows* rows) {
    MemoryManager::Free(rows->starts);
    rows->starts = nullptr;
    rows->count = 0;
}

void CSV_ParseRow(char* row, int rowIndex, int columns, CsvCellSetter set, void* user) {
    int column = 0;
    char* read = row;
    char* write = row;
    char* field = row;
    bool quoted = false;
    for (;;) {
        char c = *read;
        if (c == 0 || (c == ',' && !quoted)) {
            *write = 0;
            if (column < columns) set(user, column, rowIndex, field);
            ++column;
            if (c == 0) return;
            ++read;
            // The field's text may have been written over this comma; the next
            // one starts where the reading goes on.
            field = write = read;
            continue;
        }
        if (c == '"') {
            if (quoted && read[1] == '"') {
                *write++ = '"';
                read += 2;
            } else {
                quoted = !quoted;
                ++read;
            }
            continue;
        }
        *write++ = c;
        ++read;
    }
}
