/*
 * CSV text is split into rows, each row is parsed through a callback into a grid of strings, and
 * the grid is compared with the expected one. The first row sets the width: shorter rows keep "-"
 * in the missing cells, and fields beyond it are dropped.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "runtime/core/csv.h"

namespace {

using Grid = std::vector<std::vector<std::string>>;

// Rows split and parsed into a grid of the first row's width; cells without a
// field stay "-".
Grid Load(std::string text, int* columnsOut = nullptr) {
    CsvRows rows;
    if (!CSV_SplitRows(text.data(), text.size(), &rows)) return {};
    Grid grid(rows.count, std::vector<std::string>(rows.columns, "-"));
    // The grid travels through the user pointer, and each field is copied into a std::string, so
    // the grid stays valid after the rows are freed.
    for (int r = 0; r < rows.count; ++r)
        CSV_ParseRow(
            rows.starts[r], r, rows.columns,
            [](void* user, int column, int row, const char* field) { (*static_cast<Grid*>(user))[row][column] = field; },
            &grid);
    if (columnsOut) *columnsOut = rows.columns;
    CSV_FreeRows(&rows);
    return grid;
}

TEST(Csv, RowsAndFields) {
    struct Case {
        const char* text;
        Grid grid;
    };
    const Case cases[] = {
        {"a,b\nc,d\n", {{"a", "b"}, {"c", "d"}}},
        {"a,b\r\nc,d", {{"a", "b"}, {"c", "d"}}},
        {"a\r\rb\n\n\nc", {{"a"}, {"b"}, {"c"}}},
        {"\"one\"\n\"two\"\n\"three\"\n", {{"one"}, {"two"}, {"three"}}},
        {"\"a\"\"b\"", {{"a\"b"}}},
        {"\"x,y\",z", {{"x,y", "z"}}},
        {"\"line\nbreak\",2\n3", {{"line\nbreak", "2"}, {"3", "-"}}},
        {"a,b\nc,d,e,f\ng", {{"a", "b"}, {"c", "d"}, {"g", "-"}}},
        {"a,,c", {{"a", "", "c"}}},
        {"\"\"\n", {{""}}},
    };
    for (const Case& c : cases) EXPECT_EQ(Load(c.text), c.grid) << c.text;
}

TEST(Csv, NoRows) {
    for (const char* text : {"", "\n", "\r\n\r\n"}) EXPECT_TRUE(Load(text).empty()) << text;
    // The length is given because a plain literal would end at the leading NUL and leave an empty
    // string.
    std::string withNul("\0a,b", 4);
    EXPECT_TRUE(Load(withNul).empty()) << "the bytes end at a NUL";
}

}  // namespace
