// What this process has mapped, for tests that check a library is loaded at
// its first use and not at start.
#pragma once

#include <fstream>
#include <string>

// Whether a library whose file name starts with the name is mapped into this process.
inline bool MappedLibrary(const std::string& name) {
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line))
        if (line.find("/" + name) != std::string::npos) return true;
    return false;
}
