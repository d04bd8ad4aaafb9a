/*
 * Reads the object files into ObjectSource records and writes them as the OBJT chunk.
 * Manifest_PackObjects lets the folder reader call Manifest_ReadObject for each file, which passes
 * the nested "physics" and "events" values to their own readers. All of them fill the same record
 * and refuse unknown keys. The names in the records point into the parsed files, so those are kept
 * until Pack_OBJT has run.
 */
#include "tools/packgame/manifest_objects.h"

#include <cstring>

#include "tools/packgame/chunk_writers.h"
#include "tools/packgame/manifest.h"
#include "tools/packgame/manifest_code.h"
#include "tools/packgame/manifest_folder.h"
#include "tools/packgame/manifest_json.h"

namespace {

struct EventTypeName {
    const char* name;
    uint32_t type;
};

// Type 11 has no name here, though EventType accepts it as a number.
constexpr EventTypeName kEventTypes[] = {
    {"create", 0},      {"destroy", 1},  {"alarm", 2},    {"step", 3},       {"collision", 4},
    {"keyboard", 5},    {"mouse", 6},    {"other", 7},    {"draw", 8},       {"keypress", 9},
    {"keyrelease", 10}, {"cleanup", 12}, {"gesture", 13}, {"precreate", 14},
};

// Takes a name from the table, matched with its case, or a number up to 14: "step" and 3 mean the
// same.
uint32_t EventType(json_object* value, const std::string& where) {
    if (json_object_is_type(value, json_type_string)) {
        const char* text = json_object_get_string(value);
        for (const EventTypeName& t : kEventTypes)
            if (std::strcmp(t.name, text) == 0) return t.type;
        Manifest_Fail(where, std::string("names no event type: ") + text);
    }
    return uint32_t(Manifest_Unsigned(value, where, 14));
}

// An absent key leaves the field at its default.
void TakeFloat(ManifestMembers& m, const char* key, float& field) {
    if (json_object* v = m.Take(key)) field = float(Manifest_Number(v, m.Where(key)));
}

void ReadPhysics(json_object* value, const std::string& where, ObjectSource& o) {
    ManifestMembers m(value, where);
    Manifest_TakeFlag(m, "uses", o.usesPhysics);
    Manifest_TakeFlag(m, "sensor", o.sensor);
    Manifest_TakeSigned(m, "shape", o.shape);
    TakeFloat(m, "density", o.density);
    TakeFloat(m, "restitution", o.restitution);
    Manifest_TakeSigned(m, "group", o.group);
    TakeFloat(m, "linearDamping", o.linearDamping);
    TakeFloat(m, "angularDamping", o.angularDamping);
    TakeFloat(m, "friction", o.friction);
    Manifest_TakeFlag(m, "awake", o.awake);
    Manifest_TakeFlag(m, "kinematic", o.kinematic);
    if (json_object* points = m.Take("points")) {
        Manifest_Array(points, m.Where("points"));
        for (size_t i = 0; i < json_object_array_length(points); ++i) {
            std::string at = m.Where("points") + "[" + std::to_string(i) + "]";
            // Each point must itself be an array: [[0, 0], [16, 0]] gives two points, while a flat
            // [0, 0] fails at "points[0]". A null entry fails here as well.
            json_object* point = Manifest_Array(json_object_array_get_idx(points, i), at);
            if (json_object_array_length(point) != 2) Manifest_Fail(at, "must hold x and y");
            o.points.push_back({float(Manifest_Number(json_object_array_get_idx(point, 0), at)),
                                float(Manifest_Number(json_object_array_get_idx(point, 1), at))});
        }
    }
    m.CheckAllTaken();
}

// Sorts the events into one list per type, in file order within each list.
void ReadEvents(json_object* value, const std::string& where, ObjectSource& o) {
    Manifest_Array(value, where);
    for (size_t i = 0; i < json_object_array_length(value); ++i) {
        std::string at = where + "[" + std::to_string(i) + "]";
        ManifestMembers m(json_object_array_get_idx(value, i), at);
        json_object* type = m.Take("type");
        if (!type) Manifest_Fail(at, "needs a type");
        uint32_t t = EventType(type, m.Where("type"));
        EventSource event;
        // Without a number the event keeps the default of EventSource, and that value takes part
        // in the duplicate check below.
        if (json_object* number = m.Take("number"))
            event.number = uint32_t(Manifest_Unsigned(number, m.Where("number"), 0x7fffffff));
        if (json_object* code = m.Take("code")) {
            // With code absent or null, the event is still recorded, but without hasCode.
            if (const char* name = Manifest_Text(code, m.Where("code"))) {
                // 11 is the length of "kxl_Object_", so only the start of the name is compared
                // here; Manifest_CodeIndexOf then looks up the whole name.
                if (std::strncmp(name, "kxl_Object_", 11) != 0)
                    Manifest_Fail(m.Where("code"), "must name a kxl_Object_ entry");
                event.hasCode = true;
                event.codeIndex = Manifest_CodeIndexOf(name, m.Where("code"));
            }
        }
        m.CheckAllTaken();
        // The type is the position in the outer list: type 3 on an empty record makes four lists,
        // the first three empty. EventType's limit keeps this to 15.
        if (t >= o.events.size()) o.events.resize(t + 1);
        // A number may appear once per type, so alarm 0 and step 0 can stand together, but a
        // second alarm 0 fails.
        for (const EventSource& e : o.events[t])
            if (e.number == event.number) Manifest_Fail(at, "is given twice");
        o.events[t].push_back(event);
    }
}

}  // namespace

// Fills one record and returns the index at which Manifest_ReadIndexedFolder stores it. Setting
// present early does no harm, since a later failure throws and the record is never stored.
uint32_t Manifest_ReadObject(json_object* value, const std::string& where, ObjectSource& o) {
    ManifestMembers m(value, where);
    uint32_t at = Manifest_TakeIndexAndName(m, o.name);
    o.present = true;
    // An absent sprite stays -1 and is stored in the unsigned spriteWord as 0xFFFFFFFF.
    int32_t sprite = -1;
    Manifest_TakeSigned(m, "sprite", sprite);
    o.spriteWord = uint32_t(sprite);
    Manifest_TakeFlag(m, "visible", o.visible);
    Manifest_TakeFlag(m, "solid", o.solid);
    Manifest_TakeFlag(m, "persistent", o.persistent);
    Manifest_TakeFlag(m, "managed", o.managed);
    Manifest_TakeSigned(m, "depth", o.depth);
    Manifest_TakeSigned(m, "parent", o.parent);
    Manifest_TakeSigned(m, "mask", o.mask);
    if (json_object* physics = m.Take("physics")) ReadPhysics(physics, m.Where("physics"), o);
    if (json_object* events = m.Take("events")) ReadEvents(events, m.Where("events"), o);
    m.CheckAllTaken();
    return at;
}

void Manifest_PackObjects(json_object*, ManifestPack& pack) {
    std::vector<ObjectSource> objects;
    ManifestFiles files;  // holds the texts the records point at until the chunk is written
    Manifest_ReadIndexedFolder(files, pack.folder, "objects", Manifest_ReadObject, objects);
    // Runs even when the folder gave no objects, so the chunk is written with an empty list.
    // Indices that no file names are passed on as records without present.
    Pack_OBJT(pack.writer, objects, pack.header.version);
}
