// The manifest's objects: one file per object in the folder "objects" beside
// game.json, each naming its index (never implied by file order), its fields
// and its events. An event names its code by compiled entry, so it can only
// name code the program has:
//   {"index": 3, "name": "obj_cursor", "parent": 1, "solid": true,
//    "events": [{"type": "step", "number": 0, "code": "kxl_Object_obj_cursor_Step_0"},
//               {"type": "collision", "number": 1, "code": null}]}
// Event types are given by name (create, destroy, alarm, step, collision,
// keyboard, mouse, other, draw, keypress, keyrelease, cleanup, gesture,
// precreate) or by number.
#pragma once

#include <string>
#include <vector>

struct json_object;
struct ManifestPack;
struct ObjectSource;

// Reads one object file's JSON into source; where names the file in messages.
// Texts stay owned by the JSON value. Returns the object's index.
uint32_t Manifest_ReadObject(json_object* value, const std::string& where, ObjectSource& source);
// Writes the OBJT chunk from the object files of the manifest folder (an
// empty table when there is no "objects" folder).
void Manifest_PackObjects(json_object* value, ManifestPack& pack);
