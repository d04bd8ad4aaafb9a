/*
 * Reads the room files of the manifest folder into records and writes them as the ROOM chunk.
 * Manifest_ReadRoom is the callback that the folder reader runs per file; it hands nested lists to
 * TakeList, which opens each element and passes it to a small Read function for that kind of
 * entry. Missing keys leave the record's initial values, which act as defaults. Once all rooms are
 * read, the packer checks instance ids across the whole game, since no single file can show a
 * clash. The records point at texts owned by the parsed files, so those stay open until the chunk
 * is written.
 */
#include "tools/packgame/manifest_rooms.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <type_traits>
#include <vector>

#include "tools/packgame/chunk_writers.h"
#include "tools/packgame/manifest.h"
#include "tools/packgame/manifest_code.h"
#include "tools/packgame/manifest_folder.h"
#include "tools/packgame/manifest_json.h"
#include "tools/packgame/manifest_tilesets.h"

namespace {

void TakeFloat(ManifestMembers& m, const char* key, float& field) {
    if (json_object* v = m.Take(key)) field = float(Manifest_Number(v, m.Where(key)));
}

// A code member names a compiled entry of the room's own code.
void TakeRoomCode(ManifestMembers& m, const char* key, int32_t& field) {
    json_object* code = m.Take(key);
    if (!code) return;
    const char* entry = Manifest_Text(code, m.Where(key));
    // An explicit null, as in "preCreateCode": null, means no code and leaves the field at its
    // default.
    if (!entry) return;
    // The prefix is checked before the lookup, so an entry that exists but belongs elsewhere, such
    // as kxl_Object_obj_cursor_Step_0, is refused too. The 9 is the length of the prefix.
    if (std::strncmp(entry, "kxl_Room_", 9) != 0) Manifest_Fail(m.Where(key), "must name a kxl_Room_ entry");
    field = int32_t(Manifest_CodeIndexOf(entry, m.Where(key)));
}

// Reads each element of an array member with read; at most limit (0: any).
template <class T, class Read>
void TakeList(ManifestMembers& m, const char* key, std::vector<T>& list, size_t limit, Read read) {
    json_object* array = m.Take(key);
    if (!array) return;
    Manifest_Array(array, m.Where(key));
    size_t count = json_object_array_length(array);
    // The message has eight written out, so a caller with another limit would need another
    // wording.
    if (limit && count > limit) Manifest_Fail(m.Where(key), "holds at most eight entries");
    for (size_t i = 0; i < count; ++i) {
        ManifestMembers item(json_object_array_get_idx(array, i), m.Where(key) + "[" + std::to_string(i) + "]");
        // The entry is added first and filled in place. The reference holds only while the list
        // does not grow, so read must not add to the same list.
        read(item, list.emplace_back());
        item.CheckAllTaken();
    }
}

void ReadBackground(ManifestMembers& m, RoomBackgroundSource& b) {
    Manifest_TakeFlag(m, "visible", b.visible);
    Manifest_TakeFlag(m, "foreground", b.foreground);
    Manifest_TakeSigned(m, "index", b.index);
    Manifest_TakeSigned(m, "x", b.x);
    Manifest_TakeSigned(m, "y", b.y);
    Manifest_TakeFlag(m, "htiled", b.htiled);
    Manifest_TakeFlag(m, "vtiled", b.vtiled);
    Manifest_TakeSigned(m, "hspeed", b.hspeed);
    Manifest_TakeSigned(m, "vspeed", b.vspeed);
    Manifest_TakeFlag(m, "stretch", b.stretch);
}

void ReadView(ManifestMembers& m, RoomViewSource& v) {
    Manifest_TakeFlag(m, "enabled", v.enabled);
    Manifest_TakeSigned(m, "xview", v.xview);
    Manifest_TakeSigned(m, "yview", v.yview);
    Manifest_TakeSigned(m, "wview", v.wview);
    Manifest_TakeSigned(m, "hview", v.hview);
    Manifest_TakeSigned(m, "xport", v.xport);
    Manifest_TakeSigned(m, "yport", v.yport);
    Manifest_TakeSigned(m, "wport", v.wport);
    Manifest_TakeSigned(m, "hport", v.hport);
    Manifest_TakeSigned(m, "hborder", v.hborder);
    Manifest_TakeSigned(m, "vborder", v.vborder);
    Manifest_TakeSigned(m, "hspeed", v.hspeed);
    Manifest_TakeSigned(m, "vspeed", v.vspeed);
    Manifest_TakeSigned(m, "object", v.object);
}

// Unlike most room members, id and object have no default. Both are taken before the test, so one
// message covers either being missing.
void ReadInstance(ManifestMembers& m, RoomInstanceEntry& e) {
    json_object* id = m.Take("id");
    json_object* object = m.Take("object");
    if (!id || !object) Manifest_Fail(m.Where(), "needs an id and an object");
    // The upper limit, 1073741823, is well inside int32_t, so the cast cannot turn an id negative.
    // Zero passes the unsigned read and is refused separately.
    e.id = int32_t(Manifest_Unsigned(id, m.Where("id"), 0x3fffffff));
    if (e.id == 0) Manifest_Fail(m.Where("id"), "must be above 0");
    e.object = Manifest_Signed32(object, m.Where("object"));
    Manifest_TakeSigned(m, "x", e.x);
    Manifest_TakeSigned(m, "y", e.y);
    TakeFloat(m, "xscale", e.xscale);
    TakeFloat(m, "yscale", e.yscale);
    TakeFloat(m, "imageSpeed", e.imageSpeed);
    Manifest_TakeSigned(m, "imageIndex", e.imageIndex);
    Manifest_TakeUnsigned(m, "colour", e.colour);
    TakeFloat(m, "rotation", e.rotation);
    TakeRoomCode(m, "creationCode", e.creationCode);
    TakeRoomCode(m, "preCreateCode", e.preCreateCode);
}

struct LayerKindName {
    const char* name;
    RoomLayerKind kind;
};
// Maps the manifest's words to layer kinds. A new kind needs a row here, a case in ReadLayer and
// its word in the message of LayerKind.
constexpr LayerKindName kLayerKinds[] = {
    {"background", RoomLayerKind::Background}, {"instances", RoomLayerKind::Instances},
    {"assets", RoomLayerKind::Assets},         {"tilemap", RoomLayerKind::Tilemap},
    {"effect", RoomLayerKind::Effect},
};

// A value that gives no text matches no row and ends in the same failure as an unknown word. The
// function has no return after Manifest_Fail, so it relies on that call not coming back.
RoomLayerKind LayerKind(json_object* value, const std::string& where) {
    const char* text = Manifest_Text(value, where);
    for (const LayerKindName& k : kLayerKinds)
        if (text && std::strcmp(k.name, text) == 0) return k.kind;
    Manifest_Fail(where, "must be one of background, instances, assets, tilemap, effect");
}

void ReadLayerBackground(ManifestMembers& m, RoomLayerBackgroundSource& b) {
    Manifest_TakeFlag(m, "visible", b.visible);
    Manifest_TakeFlag(m, "foreground", b.foreground);
    Manifest_TakeSigned(m, "sprite", b.sprite);
    Manifest_TakeFlag(m, "htiled", b.htiled);
    Manifest_TakeFlag(m, "vtiled", b.vtiled);
    Manifest_TakeFlag(m, "stretch", b.stretch);
    Manifest_TakeUnsigned(m, "colour", b.colour);
    TakeFloat(m, "imageIndex", b.imageIndex);
    TakeFloat(m, "imageSpeed", b.imageSpeed);
    Manifest_TakeSigned(m, "speedType", b.speedType);
}

void ReadLayerTile(ManifestMembers& m, RoomLayerTileSource& t) {
    Manifest_TakeSigned(m, "x", t.x);
    Manifest_TakeSigned(m, "y", t.y);
    Manifest_TakeSigned(m, "sprite", t.sprite);
    Manifest_TakeSigned(m, "left", t.left);
    Manifest_TakeSigned(m, "top", t.top);
    Manifest_TakeSigned(m, "width", t.width);
    Manifest_TakeSigned(m, "height", t.height);
    TakeFloat(m, "xscale", t.xscale);
    TakeFloat(m, "yscale", t.yscale);
    Manifest_TakeUnsigned(m, "colour", t.colour);
}

// Serves both the sprites and the sequences of an assets layer, which share one record type; index
// then refers to whichever list is being read.
void ReadLayerSprite(ManifestMembers& m, RoomLayerSpriteSource& s) {
    if (json_object* name = m.Take("name")) s.name = Manifest_Text(name, m.Where("name"));
    Manifest_TakeSigned(m, "index", s.index);
    Manifest_TakeSigned(m, "x", s.x);
    Manifest_TakeSigned(m, "y", s.y);
    TakeFloat(m, "xscale", s.xscale);
    TakeFloat(m, "yscale", s.yscale);
    Manifest_TakeUnsigned(m, "colour", s.colour);
    TakeFloat(m, "imageSpeed", s.imageSpeed);
    Manifest_TakeSigned(m, "speedType", s.speedType);
    TakeFloat(m, "imageIndex", s.imageIndex);
    TakeFloat(m, "angle", s.angle);
}

void ReadLayerParticles(ManifestMembers& m, RoomLayerParticleSource& p) {
    if (json_object* name = m.Take("name")) p.name = Manifest_Text(name, m.Where("name"));
    Manifest_TakeSigned(m, "index", p.index);
    Manifest_TakeSigned(m, "x", p.x);
    Manifest_TakeSigned(m, "y", p.y);
    TakeFloat(m, "xscale", p.xscale);
    TakeFloat(m, "yscale", p.yscale);
    Manifest_TakeUnsigned(m, "colour", p.colour);
    TakeFloat(m, "angle", p.angle);
}

// The value is kept as text whatever the kind number is, so a number has to be quoted in the
// manifest: "value": "0.5".
void ReadEffectProperty(ManifestMembers& m, RoomLayerEffectProperty& p) {
    Manifest_TakeSigned(m, "kind", p.kind);
    if (json_object* name = m.Take("name")) p.name = Manifest_Text(name, m.Where("name"));
    if (json_object* value = m.Take("value")) p.value = Manifest_Text(value, m.Where("value"));
}

// A list of whole numbers.
template <class T>
void TakeNumbers(ManifestMembers& m, const char* key, std::vector<T>& list) {
    json_object* array = m.Take(key);
    if (!array) return;
    Manifest_Array(array, m.Where(key));
    for (size_t i = 0; i < json_object_array_length(array); ++i) {
        std::string at = m.Where(key) + "[" + std::to_string(i) + "]";
        json_object* item = json_object_array_get_idx(array, i);
        // The element type of the list picks the reader. For unsigned types the limit is the
        // type's highest value: ~T(0) is widened to int for narrow types, and the outer cast
        // brings it back, giving 65535 for 16 bits and 4294967295 for 32.
        if constexpr (std::is_signed_v<T>)
            list.push_back(Manifest_Signed32(item, at));
        else
            list.push_back(T(Manifest_Unsigned(item, at, T(~T(0)))));
    }
}

// Reads the members shared by all layers, then those of the layer's kind. Keys of another kind are
// never taken, so a "tileset" on an instances layer is left over for the caller's CheckAllTaken.
void ReadLayer(ManifestMembers& m, RoomLayerSource& l) {
    json_object* name = m.Take("name");
    json_object* kind = m.Take("kind");
    if (!name || !kind) Manifest_Fail(m.Where(), "needs a name and a kind");
    l.name = Manifest_Text(name, m.Where("name"));
    // The enum value is kept for the switch and its number goes into the record, so the numbering
    // of RoomLayerKind is part of what gets written.
    RoomLayerKind k = LayerKind(kind, m.Where("kind"));
    l.kind = int32_t(k);
    Manifest_TakeSigned(m, "id", l.id);
    Manifest_TakeSigned(m, "depth", l.depth);
    TakeFloat(m, "x", l.x);
    TakeFloat(m, "y", l.y);
    TakeFloat(m, "hspeed", l.hspeed);
    TakeFloat(m, "vspeed", l.vspeed);
    Manifest_TakeFlag(m, "visible", l.visible);
    Manifest_TakeFlag(m, "effectEnabled", l.effectEnabled);
    if (json_object* type = m.Take("effectType")) l.effectType = Manifest_Text(type, m.Where("effectType"));
    TakeList(m, "properties", l.properties, 0, ReadEffectProperty);
    switch (k) {
        case RoomLayerKind::Background:
            if (json_object* background = m.Take("background")) {
                // A nested object needs its own ManifestMembers and its own leftover check; the
                // layer's check covers just the layer's keys.
                ManifestMembers b(background, m.Where("background"));
                ReadLayerBackground(b, l.background);
                b.CheckAllTaken();
            }
            break;
        case RoomLayerKind::Instances:
            TakeNumbers(m, "instances", l.instances);
            break;
        case RoomLayerKind::Assets:
            // In an assets layer "tiles" is a list of tile records; in a tilemap layer the same
            // key holds plain tile words.
            TakeList(m, "tiles", l.tiles, 0, ReadLayerTile);
            TakeList(m, "sprites", l.sprites, 0, ReadLayerSprite);
            TakeList(m, "sequences", l.sequences, 0, ReadLayerSprite);
            TakeList(m, "particles", l.particles, 0, ReadLayerParticles);
            break;
        case RoomLayerKind::Tilemap:
            Manifest_TakeSigned(m, "tileset", l.tileset);
            Manifest_TakeSigned(m, "width", l.width);
            Manifest_TakeSigned(m, "height", l.height);
            TakeNumbers(m, "tiles", l.tileWords);
            if (json_object* rows = m.Take("rows")) {
                // Rows supply the tile words themselves, so a list of tiles with anything in it
                // conflicts with them. An empty tiles list counts as none given.
                if (!l.tileWords.empty()) Manifest_Fail(m.Where("rows"), "stands in place of tiles, not beside them");
                Manifest_ReadTileRows(rows, m.Where("rows"), l.width, l.height, l.tileWords);
            }
            // Checked after both forms have been read, so it holds for rows as well as for tiles.
            // A 4 x 3 map needs exactly 12 words. The product is taken in 64 bits: 65536 x 65536
            // would wrap to 0 in 32 bits and let an empty list pass.
            if (l.width < 0 || l.height < 0 ||
                l.tileWords.size() != uint64_t(std::max(l.width, 0)) * uint64_t(std::max(l.height, 0)))
                Manifest_Fail(m.Where("tiles"), "must hold width x height tile words");
            break;
        case RoomLayerKind::Effect:
            break;
    }
}

// Sets or clears one bit, with whenTrue saying which manifest value sets it. A missing key leaves
// the bit as the record starts, and the other bits are never touched.
void SetFlag(ManifestMembers& m, const char* key, uint16_t bit, bool whenTrue, uint16_t& flags) {
    json_object* v = m.Take(key);
    if (!v) return;
    if (Manifest_Boolean(v, m.Where(key)) == whenTrue)
        flags |= bit;
    else
        flags &= uint16_t(~bit);
}

// The room's physics world: whether it has one, its gravity (metres per
// second squared) and its scale (metres per pixel).
void ReadPhysics(ManifestMembers& m, RoomRecord& r) {
    Manifest_TakeFlag(m, "world", r.physics);
    TakeFloat(m, "gravityX", r.gravityX);
    TakeFloat(m, "gravityY", r.gravityY);
    TakeFloat(m, "pixelsToMetres", r.pixelsToMetres);
}

}  // namespace

// Fills r from one file and returns the index the file names, by which the folder reader places
// the record. Lists are added to, not replaced, so r should be a new record.
uint32_t Manifest_ReadRoom(json_object* value, const std::string& where, RoomRecord& r) {
    ManifestMembers m(value, where);
    uint32_t at = Manifest_TakeIndexAndName(m, r.name);
    r.present = true;
    // Gives a room without a caption an empty text instead of a null pointer.
    r.caption = "";
    if (json_object* caption = m.Take("caption")) r.caption = Manifest_Text(caption, m.Where("caption"));
    Manifest_TakeSigned(m, "width", r.width);
    Manifest_TakeSigned(m, "height", r.height);
    Manifest_TakeSigned(m, "speed", r.speed);
    Manifest_TakeFlag(m, "persistent", r.persistent);
    Manifest_TakeUnsigned(m, "colour", r.colour);
    Manifest_TakeFlag(m, "showColour", r.showColour);
    TakeRoomCode(m, "creationCode", r.creationCode);
    SetFlag(m, "enableViews", ROOM_FLAG_VIEWS_ENABLED, true, r.flags);
    SetFlag(m, "clearViewBackground", ROOM_FLAG_CLEAR_VIEW_BACKGROUND, true, r.flags);
    // The manifest's key and the record's bit have opposite senses: "clearDisplay": true clears
    // the keep bit and false sets it, which is why whenTrue is false here.
    SetFlag(m, "clearDisplay", ROOM_FLAG_KEEP_DISPLAY, false, r.flags);
    TakeList(m, "backgrounds", r.backgrounds, ROOM_SLOT_COUNT, ReadBackground);
    TakeList(m, "views", r.views, ROOM_SLOT_COUNT, ReadView);
    TakeList(m, "instances", r.instances, 0, ReadInstance);
    TakeList(m, "layers", r.layers, 0, ReadLayer);
    // The sequences the room places on a layer of their own: a record version above 2.
    TakeNumbers(m, "sequences", r.sequences);
    // Raises the version to at least 3 and keeps a higher one. Rooms without sequences, or with an
    // empty list, keep the version they started with.
    if (!r.sequences.empty()) r.version = std::max<int16_t>(r.version, 3);
    if (json_object* physics = m.Take("physics")) {
        ManifestMembers p(physics, m.Where("physics"));
        ReadPhysics(p, r);
        p.CheckAllTaken();
    }
    m.CheckAllTaken();
    return at;
}

// The first parameter is not used, as rooms come from pack.folder and not from a value in
// game.json.
void Manifest_PackRooms(json_object*, ManifestPack& pack) {
    std::vector<RoomRecord> rooms;
    ManifestFiles files;  // holds the texts the records point at until the chunk is written
    Manifest_ReadIndexedFolder(files, pack.folder, "rooms", Manifest_ReadRoom, rooms);
    // An instance id names one instance of the whole game.
    std::set<int32_t> ids;
    for (const RoomRecord& room : rooms)
        for (const RoomInstanceEntry& instance : room.instances)
            if (!ids.insert(instance.id).second)
                Manifest_Fail(std::string("rooms/") + (room.name ? room.name : "?"),
                              "instance id " + std::to_string(instance.id) + " is given twice");
    Pack_ROOM(pack.writer, rooms);
}
