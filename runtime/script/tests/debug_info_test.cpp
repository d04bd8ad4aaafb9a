// Line maps and the lookups through a code object's line table.
#include "runtime/script/debug_info.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Builds a table entry with code offset 0, as only the text position matters to this lookup.
int32_t LineAt(const char* text, uint32_t position, std::string* name = nullptr) {
    const LineTableEntry entry{0, position};
    return DebugInfo_GetLineNumber(&entry, text, name);
}

TEST(DebugInfo, ALineMapCountsANewlineWithTheLineItBegins) {
    const char* text = "a\nb\nc";
    const LineMap map = DebugInfo_BuildLineMap(text);
    EXPECT_EQ(map.lineCount, 3);
    ASSERT_EQ(map.entries.size(), 4u);
    const uint32_t positions[] = {0, 1, 3, 5};
    const int32_t lines[] = {1, 2, 3, 3};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(map.entries[i].position, positions[i]) << i;
        EXPECT_EQ(map.entries[i].line, lines[i]) << i;
    }
    struct Case {
        uint32_t position;
        int32_t line;
    };
    // Position 5 is the end of the text, so it has no line number although the map holds an entry
    // there.
    for (const Case& c : {Case{0, 1}, Case{1, 2}, Case{2, 2}, Case{4, 3}, Case{5, -1}})
        EXPECT_EQ(LineAt(text, c.position), c.line) << c.position;
    const LineTableEntry second{0, 2};
    EXPECT_EQ(DebugInfo_GetLineText(&second, text), "b");
    EXPECT_EQ(DebugInfo_GetLineNumber(nullptr, text, nullptr), -1);
    EXPECT_EQ(DebugInfo_GetLineText(nullptr, text), "<unknown source line>");
}

TEST(DebugInfo, PositionsCountCharactersNotBytes) {
    // "é" is two bytes and one character: the newline is character 2 and "b" character 3.
    const char* text = "\xC3\xA9\xC3\xA9\nb";
    EXPECT_EQ(LineAt(text, 1), 1);
    EXPECT_EQ(LineAt(text, 3), 2);
    EXPECT_EQ(LineAt(text, 4), -1);
}

TEST(DebugInfo, ALineDirectiveRenumbersAndNamesTheLinesAfterIt) {
    const char* text = "x = 1\n #line lib 10\ny = 2";
    std::string name;
    EXPECT_EQ(LineAt(text, 0, &name), 1);
    EXPECT_EQ(name, "");
    // The directive's own line already takes the number 10, so the line after it is 11.
    EXPECT_EQ(LineAt(text, 7, &name), 10);
    EXPECT_EQ(name, "lib");
    EXPECT_EQ(LineAt(text, 21, &name), 11);
    EXPECT_EQ(name, "lib");
    // On the first line of a text it is no directive.
    const char* first = " #line lib 10\ny";
    EXPECT_EQ(LineAt(first, 0, &name), 1);
    EXPECT_EQ(name, "");
    EXPECT_EQ(LineAt(first, 14, &name), 2);
}

TEST(DebugInfo, TextsAtOneAddressInTurnGetMapsOfTheirOwn) {
    char text[32] = "a\nb\nc";
    EXPECT_EQ(LineAt(text, 4), 3);
    std::strcpy(text, "abcd");
    EXPECT_EQ(LineAt(text, 3), 1) << "the old text's map is not reused";
}

TEST(DebugInfo, ALongLineGivesAtMost255BytesOfWholeCharacters) {
    std::string text(254, 'a');
    for (int i = 0; i < 10; ++i) text += "\xC3\xA9";
    const LineTableEntry entry{0, 3};
    const std::string line = DebugInfo_GetLineText(&entry, text.c_str());
    EXPECT_EQ(line, std::string(254, 'a')) << "a two-byte character at 254 would pass 255";
    // Unlike the line number, which is -1 past the end, the line text falls back to the last line.
    const LineTableEntry past{0, 9999};
    EXPECT_EQ(DebugInfo_GetLineText(&past, "one\ntwo"), "two") << "past the text: its last line";
}

// Offsets in the table ascend. Offset 39 still belongs to the entry at 20, because the next begins
// at 40; an offset below the first entry, an empty table and a null table give null.
TEST(DebugInfo, TheLineEntryIsTheLastNotAboveTheOffset) {
    const LineTableEntry table[] = {{8, 0}, {20, 5}, {40, 9}};
    EXPECT_EQ(DebugInfo_FindLineEntry(table, 3, 4), nullptr);
    EXPECT_EQ(DebugInfo_FindLineEntry(table, 3, 8), &table[0]);
    EXPECT_EQ(DebugInfo_FindLineEntry(table, 3, 39), &table[1]);
    EXPECT_EQ(DebugInfo_FindLineEntry(table, 3, 400), &table[2]);
    EXPECT_EQ(DebugInfo_FindLineEntry(table, 0, 400), nullptr);
    EXPECT_EQ(DebugInfo_FindLineEntry(nullptr, 3, 400), nullptr);
}

}  // namespace
