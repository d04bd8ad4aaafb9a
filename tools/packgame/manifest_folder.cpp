/*
 * Turns the JSON files of a folder into trees that the object owns and hands each one to a
 * callback before the next file is parsed.
 */
#include "tools/packgame/manifest_folder.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

void ManifestFiles::ReadFolder(const std::string& folder, const char* subfolder,
                               const std::function<void(json_object* root, const std::string& where)>& read) {
    namespace fs = std::filesystem;
    fs::path path = fs::path(folder) / subfolder;
    std::error_code failed;
    if (!fs::is_directory(path, failed)) return;
    std::vector<fs::path> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(path))
        if (entry.path().extension() == ".json") names.push_back(entry.path());
    // A directory is listed in no set order; sorting makes the calls, and the first failure
    // reported, the same on every run.
    std::sort(names.begin(), names.end());
    for (const fs::path& name : names) {
        std::string where = std::string(subfolder) + "/" + name.filename().string();
        std::ifstream file(name, std::ios::binary);
        std::stringstream text;
        text << file.rdbuf();
        json_object* root = json_tokener_parse(text.str().c_str());
        if (!root) Manifest_Fail(where, "is not JSON");
        // The tree is owned before read runs, so a callback that throws does not leak it.
        m_roots.emplace_back(root);
        read(root, where);
    }
}

uint32_t Manifest_TakeIndexAndName(ManifestMembers& m, const char*& name) {
    json_object* index = m.Take("index");
    json_object* nameValue = m.Take("name");
    if (!index || !nameValue) Manifest_Fail(m.Where(), "needs an index and a name");
    // The limit also bounds Manifest_ReadIndexedFolder, which resizes its records to index + 1: at
    // most 100000.
    uint32_t at = uint32_t(Manifest_Unsigned(index, m.Where("index"), 99999));
    name = Manifest_Text(nameValue, m.Where("name"));
    if (!name || !*name) Manifest_Fail(m.Where("name"), "must not be empty");
    return at;
}
