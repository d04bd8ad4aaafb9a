// The manifest's rooms: one file per room in the folder "rooms" beside
// game.json, each naming its index (never implied by file order), its settings
// and its creation code by compiled entry:
//   {"index": 0, "name": "room_start", "caption": "", "width": 1024, "height": 768,
//    "speed": 60, "persistent": false, "colour": 12632256, "showColour": true,
//    "creationCode": "kxl_Room_room_start_Create"}
// The room order is the header's ("roomOrder" in game.json).
#pragma once

#include <string>

struct json_object;
struct ManifestPack;
struct RoomRecord;

// Reads one room file's JSON into record; where names the file in messages.
// Texts stay owned by the JSON value. Returns the room's index.
uint32_t Manifest_ReadRoom(json_object* value, const std::string& where, RoomRecord& record);
// Writes the ROOM chunk from the room files of the manifest folder (an empty
// table when there is no "rooms" folder).
void Manifest_PackRooms(json_object* value, ManifestPack& pack);
