// Reading the driver's kept program files, for tests that check what a start
// keeps, loads and refuses.
#pragma once

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

// A whole file's bytes.
inline std::string KeptFile_Bytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A kept file is what it holds named (a magic line, a key's length and the
// key), then binaries, each its format, its length and its bytes: the part
// before the binaries.
inline std::string KeptFile_Head(const std::string& file) {
    const size_t magic = file.find('\n') + 1;
    uint64_t keyLength = 0;
    if (file.size() >= magic + 8) std::memcpy(&keyLength, file.data() + magic, 8);
    return file.substr(0, magic + 8 + size_t(keyLength));
}
