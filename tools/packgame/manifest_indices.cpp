/*
 * Collects a row of kind, name and index for each asset, then prints the rows as a C++ header.
 * Manifest_AssetIndices goes through the indexed folders first and the lists of game.json after
 * them, and turns any ManifestError into its error text. Manifest_AssetIndexHeader takes those
 * rows and relies on each kind standing together, since it opens a namespace when the kind
 * changes.
 */
#include "tools/packgame/manifest_indices.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <sstream>

#include "tools/packgame/manifest.h"
#include "tools/packgame/manifest_folder.h"
#include "tools/packgame/manifest_json.h"

namespace {

// The folders whose files name their own index, read as the packer reads them.
struct IndexedFolder {
    // Goes into the rows as a bare pointer, which stays valid because it is a string literal. It
    // also ends the namespace name, as in game_object.
    const char* kind;
    const char* folder;
};
constexpr IndexedFolder kIndexedFolders[] = {
    {"object", "objects"}, {"room", "rooms"}, {"font", "fonts"}, {"sound", "sounds"}};

// The lists of game.json whose place is the index.
struct PlacedList {
    const char* kind;
    const char* key;
};
constexpr PlacedList kPlacedLists[] = {{"sprite", "sprites"}, {"shader", "shaders"}};

// The map puts the rows in index order, whereas the files arrive in name order. Names are copied
// into strings, so the trees may go when files does. CheckAllTaken is not called, so the other
// members of an asset file are left alone here.
void ReadFolder(const std::string& folder, const IndexedFolder& kind,
                std::vector<ManifestAssetIndex>& indices) {
    ManifestFiles files;
    std::map<uint32_t, std::string> named;
    files.ReadFolder(folder, kind.folder, [&](json_object* root, const std::string& where) {
        ManifestMembers members(root, where);
        const char* name = nullptr;
        const uint32_t index = Manifest_TakeIndexAndName(members, name);
        // emplace inserts nothing when the index is already there, and its second value is then
        // false.
        if (!named.emplace(index, name).second) Manifest_Fail(where + ".index", "is given twice");
    });
    for (const auto& [index, name] : named) indices.push_back({kind.kind, name, index});
}

void ReadList(json_object* game, const PlacedList& list, std::vector<ManifestAssetIndex>& indices) {
    json_object* items = nullptr;
    // A list that game.json lacks adds no rows and is no error.
    if (!json_object_object_get_ex(game, list.key, &items)) return;
    Manifest_Array(items, list.key);
    for (size_t i = 0; i < json_object_array_length(items); ++i) {
        json_object* item = json_object_array_get_idx(items, i);
        // The place still counts: a list of a, null, b gives a index 0 and b index 2.
        if (!item) continue;  // an empty place
        const std::string where = std::string(list.key) + "[" + std::to_string(i) + "]";
        json_object* name = nullptr;
        if (!json_object_object_get_ex(item, "name", &name)) Manifest_Fail(where, "has no name");
        const char* text = Manifest_Text(name, where + ".name");
        if (!text || !*text) Manifest_Fail(where + ".name", "must not be empty");
        indices.push_back({list.kind, text, uint32_t(i)});
    }
}

// Decides which names can become constants: "fnt_text" and "_main" pass, while "2d", "a__b",
// "_Main" and "a-b" do not. The casts to unsigned char are needed because the cctype functions are
// undefined for negative values.
bool IsOwnIdentifier(const std::string& name) {
    if (name.empty() || std::isdigit(static_cast<unsigned char>(name[0]))) return false;
    if (name.find("__") != std::string::npos) return false;
    if (name.size() > 1 && name[0] == '_' && std::isupper(static_cast<unsigned char>(name[1]))) return false;
    return std::all_of(name.begin(), name.end(),
                       [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; });
}

}  // namespace

// After a false return, indices may still hold the rows read before the failure, so a caller must
// look at the result first.
bool Manifest_AssetIndices(const std::string& folder, std::vector<ManifestAssetIndex>& indices,
                           std::string& error) {
    indices.clear();
    std::string text;
    if (!Manifest_ReadGameJson(folder, text, error)) return false;
    json_object* game = json_tokener_parse(text.c_str());
    if (!game) {
        error = "game.json: is not JSON";
        return false;
    }
    bool read = true;
    try {
        for (const IndexedFolder& kind : kIndexedFolders) ReadFolder(folder, kind, indices);
        for (const PlacedList& list : kPlacedLists) ReadList(game, list, indices);
    } catch (const ManifestError& e) {
        error = e.what();
        read = false;
    }
    // Reached on success and after a ManifestError alike. The rows hold copies of the names, so
    // nothing points into the tree any more.
    json_object_put(game);
    return read;
}

std::string Manifest_AssetIndexHeader(const std::vector<ManifestAssetIndex>& indices) {
    std::ostringstream out;
    out << "// Made by packgame from the game data's manifests: the index each asset is\n"
           "// packed at, under its own name. Change the manifest, not this file.\n"
           "#pragma once\n";
    // The kind whose namespace is open, null before the first. It is compared as text, so rows
    // need not share the same pointer.
    const char* open = nullptr;
    for (const ManifestAssetIndex& row : indices) {
        // Skipped before the namespace is touched, so a kind with no usable name leaves no empty
        // namespace behind.
        if (!IsOwnIdentifier(row.name)) continue;
        if (!open || std::string(open) != row.kind) {
            if (open) out << "}  // namespace game_" << open << "\n";
            open = row.kind;
            out << "\nnamespace game_" << open << " {\n";
        }
        out << "inline constexpr int " << row.name << " = " << row.index << ";\n";
    }
    if (open) out << "}  // namespace game_" << open << "\n";
    out << "\n// Every asset the manifests name, for the check that the packed data\n"
           "// carries each name at its index.\n"
           "struct GameAssetIndex {\n"
           "    const char* kind;\n"
           "    const char* name;\n"
           "    int index;\n"
           "};\n"
           "inline constexpr GameAssetIndex kGameAssetIndices[] = {\n";
    // Goes over all rows again, with those that got no constant.
    for (const ManifestAssetIndex& row : indices)
        out << "    {\"" << row.kind << "\", \"" << row.name << "\", " << row.index << "},\n";
    out << "};\n";
    return out.str();
}
