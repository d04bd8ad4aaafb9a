#include "runtime/io/load_save.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <system_error>
#include <filesystem>

namespace {
LoadSaveFolderSource g_folderSource = nullptr;
}

LoadSaveFolderSource LoadSave_SetSaveFolderSource(LoadSaveFolderSource source) {
    LoadSaveFolderSource previous = g_folderSource;
    g_folderSource = source;
    return previous;
}

void LoadSave_ResolveSavePath(char* out, size_t size, const char* name) {
    if (!out || size == 0) return;
    std::string path = g_folderSource ? g_folderSource() : "";
    if (!path.empty() && path.back() != '/') path += '/';
    std::string file = name ? name : "";
    for (char& c : file)
        if (c == '\\') c = '/';
    // A name that is already a full path stays as it is.
    path = (!file.empty() && file[0] == '/') ? file : path + file;
    std::snprintf(out, size, "%s", path.c_str());
}

bool LoadSave_WriteSaveFile(const char* name, const void* bytes, size_t length) {
    char path[1024];
    LoadSave_ResolveSavePath(path, sizeof path, name);
    std::error_code ignored;
    std::filesystem::path parent = std::filesystem::path(path).parent_path();
    if (!parent.empty()) std::filesystem::create_directories(parent, ignored);
    FILE* file = std::fopen(path, "wb");
    if (!file) return false;
    bool written = length == 0 || std::fwrite(bytes, 1, length, file) == length;
    return std::fclose(file) == 0 && written;
}
