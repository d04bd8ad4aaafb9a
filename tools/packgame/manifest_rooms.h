// The manifest's rooms: one file per room in the folder "rooms" beside
// game.json, each naming its index (never implied by file order), its settings
// and its creation code by compiled entry:
//   {"index": 0, "name": "room_start", "caption": "", "width": 1024, "height": 768,
//    "speed": 60, "persistent": false, "colour": 12632256, "showColour": true,
//    "creationCode": "kxl_Room_room_start_Create",
//    "enableViews": false, "clearViewBackground": false, "clearDisplay": true,
//    "backgrounds": [{"visible": true, "index": 0, "x": 0, "y": 0, "htiled": true, "vtiled": true,
//                     "hspeed": 0, "vspeed": 0, "stretch": false}],            (at most eight)
//    "views": [{"enabled": true, "xview": 0, "yview": 0, "wview": 640, "hview": 480,
//               "xport": 0, "yport": 0, "wport": 640, "hport": 480,
//               "hborder": 32, "vborder": 32, "hspeed": -1, "vspeed": -1, "object": -1}],  (at most eight)
//    "instances": [{"id": 100001, "object": 0, "x": 0, "y": 0, "xscale": 1, "yscale": 1,
//                   "imageSpeed": 1, "imageIndex": 0, "colour": 4294967295, "rotation": 0,
//                   "creationCode": "kxl_Room_room_start_Instance_0", "preCreateCode": null}],
//    "layers": [{"name": "Instances", "kind": "instances", "id": 1, "depth": 0, "x": 0, "y": 0,
//                "hspeed": 0, "vspeed": 0, "visible": true, "effectEnabled": false,
//                "effectType": null, "properties": [{"kind": 0, "name": "p", "value": "0.5"}],
//                "instances": [100001]}]}
// A layer's kind data by kind: "background": {"visible", "foreground", "sprite", "htiled",
// "vtiled", "stretch", "colour", "imageIndex", "imageSpeed", "speedType"}; "instances": ids;
// "assets": "tiles", "sprites", "sequences", "particles" (lists of records); "tilemap":
// "tileset", "width", "height" and "tiles" (width x height tile words), or "rows" in
// place of the three sizes and words (manifest_tilesets.h); "effect": none.
// Every instance names its id, unique in the whole game, and its object by index.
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
