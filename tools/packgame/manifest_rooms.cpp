#include "tools/packgame/manifest_rooms.h"

#include <cstring>
#include <vector>

#include "tools/packgame/chunk_writers.h"
#include "tools/packgame/manifest.h"
#include "tools/packgame/manifest_code.h"
#include "tools/packgame/manifest_folder.h"
#include "tools/packgame/manifest_json.h"

uint32_t Manifest_ReadRoom(json_object* value, const std::string& where, RoomRecord& r) {
    ManifestMembers m(value, where);
    uint32_t at = Manifest_TakeIndexAndName(m, r.name);
    r.present = true;
    r.caption = "";
    if (json_object* caption = m.Take("caption")) r.caption = Manifest_Text(caption, m.Where("caption"));
    Manifest_TakeSigned(m, "width", r.width);
    Manifest_TakeSigned(m, "height", r.height);
    Manifest_TakeSigned(m, "speed", r.speed);
    Manifest_TakeFlag(m, "persistent", r.persistent);
    Manifest_TakeUnsigned(m, "colour", r.colour);
    Manifest_TakeFlag(m, "showColour", r.showColour);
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
    std::vector<RoomRecord> rooms;
    ManifestFiles files;  // holds the texts the records point at until the chunk is written
    Manifest_ReadIndexedFolder(files, pack.folder, "rooms", Manifest_ReadRoom, rooms);
    Pack_ROOM(pack.writer, rooms);
}
