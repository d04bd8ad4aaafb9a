// The overlay's command line: a line is split into words (double quotes keep
// white space inside a word), and the first word names a builtin function,
// a script or a builtin variable. A function or script runs with the other
// words as its arguments, a variable prints its value; what it gives is
// printed on the debug console, and so reaches the Log window. A word being
// typed completes to the names that hold it.
#pragma once

#include <string>
#include <vector>

std::vector<std::string> DebugConsole_SplitLine(const std::string& line);
// Runs one command; answers the text it printed (without its line break).
std::string DebugConsole_Execute(const std::vector<std::string>& words);

// The names that hold the word: builtin functions (not the runtime's own
// "@" names), builtin variables, objects, then the game's texts that could
// be names (no blank, line break or "@"; each once), ordered by
// DebugConsole_CompareCompletions. They point into the runtime's tables.
std::vector<const char*> DebugConsole_FindCompletions(const std::string& word);
// Names that begin with the word first, then the shorter, then byte by byte.
int DebugConsole_CompareCompletions(const char* a, const char* b, const std::string& word);
