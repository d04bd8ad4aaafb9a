// The overlay's command line: a line is split into words (double quotes keep
// white space inside a word), and the first word names a builtin function,
// a script or a builtin variable. A function or script runs with the other
// words as its arguments, a variable prints its value; what it gives is
// printed on the debug console, and so reaches the Log window.
#pragma once

#include <string>
#include <vector>

std::vector<std::string> DebugConsole_SplitLine(const std::string& line);
// Runs one command; answers the text it printed (without its line break).
std::string DebugConsole_Execute(const std::vector<std::string>& words);
