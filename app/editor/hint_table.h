// The usage template of the built-in function whose phrase a stretch of code
// holds, or null when it names none (hint_table.cpp).
#pragma once

#include <string_view>
#include <vector>

enum class HintTable {
    Current,
    Older,  // the arrow check's: without the rows added after it
};

const char* Hint_Template(std::string_view text, HintTable table = HintTable::Current);
struct HintRow {
    const char* phrase;
    const char* usage;
};
// Every row of the table in its order, for the tests that walk them.
std::vector<HintRow> Hint_Rows();
