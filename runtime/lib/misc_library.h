// The library's share of the miscellaneous module: the collector's controls,
// the debug-message builtins, the call stack and the date builtins.
#pragma once

#include <string>

struct RValue;

// Registers the library's names of the miscellaneous module.
void MiscLibrary_Register();
// Writes one message to the runner log: up to 1024 characters as one line,
// longer texts in pieces of 1023 characters, the line break after the last.
void Debug_WriteMessage(const std::string& text);
