// Reading a folder of the manifest that holds one JSON file per asset, each
// naming its own index (never implied by file order).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "tools/packgame/manifest_json.h"

struct ManifestJsonPut {
    void operator()(json_object* root) const { json_object_put(root); }
};

// The parsed files of the manifest; records read from them point at their
// texts, so the files are put only when this goes (after the chunk is written,
// or on the way out of a failure).
class ManifestFiles {
public:
    // Parses every ".json" file of folder/subfolder in name order (none when
    // there is no such folder) and passes each to read with its place in
    // messages, "subfolder/file".
    void ReadFolder(const std::string& folder, const char* subfolder,
                    const std::function<void(json_object* root, const std::string& where)>& read);

private:
    std::vector<std::unique_ptr<json_object, ManifestJsonPut>> m_roots;
};

// The index and the name that every asset file starts with.
uint32_t Manifest_TakeIndexAndName(ManifestMembers& members, const char*& name);

// Reads the asset files of folder/subfolder with read (which returns the index
// a file names) into records at their indices; an index given twice fails.
template <class Record>
void Manifest_ReadIndexedFolder(ManifestFiles& files, const std::string& folder, const char* subfolder,
                                uint32_t (*read)(json_object*, const std::string&, Record&),
                                std::vector<Record>& records) {
    files.ReadFolder(folder, subfolder, [&](json_object* root, const std::string& where) {
        Record record;
        uint32_t index = read(root, where, record);
        if (index >= records.size()) records.resize(index + 1);
        if (records[index].present) Manifest_Fail(where + ".index", "is given twice");
        records[index] = std::move(record);
    });
}
