// What the file layer asks of the program around it: the program and save
// folders the sandbox maps names into, the game options' choice to turn the
// sandbox off, and the command line that parameter_count and
// parameter_string read. Every entry starts at the answer of a program that
// knows none of them (no folder resolves, the sandbox stays on, no
// arguments); the host fills the table at install, and tests put their own
// table in and the saved one back.
#pragma once

#include <string>

// The empty folder ("not known yet").
const std::string& FileServices_NoFolder();

struct FileServices {
    // Both end in "/" (a save folder may leave it out); empty while not known.
    const std::string& (*programFolder)() = FileServices_NoFolder;
    const std::string& (*saveFolder)() = FileServices_NoFolder;
    bool (*sandboxOff)() = [] { return false; };
    // The command-line arguments as the host recorded them (null out of range).
    int (*parameterCount)() = [] { return 0; };
    const char* (*parameter)(int index) = [](int) -> const char* { return nullptr; };
};
extern FileServices g_FileServices;
