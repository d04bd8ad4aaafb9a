// Debug information of interpreted code: a code object's line table maps
// bytecode offsets to character positions in its source text, and a line
// map of the text turns a position into a line number (with the name a
// "#line" directive gives it) and the text of that line.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct LineTableEntry {
    uint32_t offset;    // bytecode offset
    uint32_t position;  // characters (code points) from the start of the source text
};

struct LineMapEntry {
    uint32_t position;  // characters
    int32_t line;
    std::string name;   // the "#line" name in force; empty for none
};

// Entry 0 is {0, 1}; then one entry per newline, at the newline's position,
// holding the line the newline begins; last {characters of the text, last line}.
struct LineMap {
    int32_t lineCount = 0;  // newlines + 1
    std::vector<LineMapEntry> entries;
    uint32_t characters = 0;
};

LineMap DebugInfo_BuildLineMap(const char* text);
// The last entry whose offset is not above the code offset; null for no
// table, an empty one, or a first entry above the offset.
const LineTableEntry* DebugInfo_FindLineEntry(const LineTableEntry* table, int32_t count, uint32_t offset);
// The line of the entry's position in the text, or -1 for a null entry or a
// position outside the text; name (when asked for) gets the "#line" name.
int32_t DebugInfo_GetLineNumber(const LineTableEntry* entry, const char* text, std::string* name);
// The source line of the entry (at most 255 bytes, never a split character),
// or "<unknown source line>" for a null entry.
std::string DebugInfo_GetLineText(const LineTableEntry* entry, const char* text);
