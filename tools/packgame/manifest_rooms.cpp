#include "tools/packgame/manifest_rooms.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "tools/packgame/chunk_writers.h"
#include "tools/packgame/manifest.h"
#include "tools/packgame/manifest_code.h"
#include "tools/packgame/manifest_json.h"

namespace {

void TakeSigned(ManifestMembers& m, const char* key, int32_t& field) {
    if (json_object* v = m.Take(key)) field = Manifest_Signed32(v, m.Where(key));
}

void TakeFlag(ManifestMembers& m, const char* key, bool& field) {
    if (json_object* v = m.Take(key)) field = Manifest_Boolean(v, m.Where(key));
}

}  // namespace

uint32_t Manifest_ReadRoom(json_object* value, const std::string& where, RoomRecord& r) {
    ManifestMembers m(value, where);
    json_object* index = m.Take("index");
    json_object* name = m.Take("name");
    if (!index || !name) Manifest_Fail(where, "needs an index and a name");
    uint32_t at = uint32_t(Manifest_Unsigned(index, m.Where("index"), 99999));
    r.present = true;
    r.name = Manifest_Text(name, m.Where("name"));
    if (!r.name || !*r.name) Manifest_Fail(m.Where("name"), "must not be empty");
    r.caption = "";
    if (json_object* caption = m.Take("caption")) r.caption = Manifest_Text(caption, m.Where("caption"));
    TakeSigned(m, "width", r.width);
    TakeSigned(m, "height", r.height);
    TakeSigned(m, "speed", r.speed);
    TakeFlag(m, "persistent", r.persistent);
    Manifest_TakeUnsigned(m, "colour", r.colour);
    TakeFlag(m, "showColour", r.showColour);
    if (json_object* code = m.Take("creationCode")) {
        if (const char* entry = Manifest_Text(code, m.Where("creationCode"))) {
            if (std::strncmp(entry, "kxl_Room_", 9) != 0)
                Manifest_Fail(m.Where("creationCode"), "must name a kxl_Room_ entry");
            r.creationCode = int32_t(Manifest_CodeIndexOf(entry, m.Where("creationCode")));
        }
    }
    m.CheckAllTaken();
    return at;
}

void Manifest_PackRooms(json_object*, ManifestPack& pack) {
    namespace fs = std::filesystem;
    std::vector<RoomRecord> rooms;
    std::vector<json_object*> files;
    fs::path folder = fs::path(pack.folder) / "rooms";
    std::error_code failed;
    try {
        if (fs::is_directory(folder, failed)) {
            std::vector<fs::path> names;
            for (const fs::directory_entry& entry : fs::directory_iterator(folder))
                if (entry.path().extension() == ".json") names.push_back(entry.path());
            std::sort(names.begin(), names.end());
            for (const fs::path& path : names) {
                std::string where = "rooms/" + path.filename().string();
                std::ifstream file(path, std::ios::binary);
                std::stringstream text;
                text << file.rdbuf();
                json_object* root = json_tokener_parse(text.str().c_str());
                if (!root) Manifest_Fail(where, "is not JSON");
                files.push_back(root);
                RoomRecord room;
                uint32_t index = Manifest_ReadRoom(root, where, room);
                if (index >= rooms.size()) rooms.resize(index + 1);
                if (rooms[index].present) Manifest_Fail(where + ".index", "is given twice");
                rooms[index] = room;
            }
        }
        Pack_ROOM(pack.writer, rooms);
    } catch (...) {
        for (json_object* root : files) json_object_put(root);
        throw;
    }
    // The writer keeps the texts only as indices of its string table.
    for (json_object* root : files) json_object_put(root);
}
