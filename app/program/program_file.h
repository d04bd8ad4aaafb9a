// Reading the text of a program that orvena-run is given. A program is a
// regular file of a bounded size: a device, a pipe or a folder named as the
// program would never end (or run as an empty program), and a file far
// larger than any program would take the machine's memory.
#pragma once

#include <cstdint>
#include <string>

// The size a program may have unless the command line says otherwise: far
// above the largest real program.
constexpr uint64_t kProgramSizeLimit = 16u * 1024 * 1024;

// The whole text of the file at `path`; false, with what is wrong with it in
// `problem`, when it is no regular file, is larger than `limit` bytes or
// cannot be read. Opening never waits for a writer.
bool Program_ReadFile(const std::string& path, uint64_t limit, std::string* text, std::string* problem);
