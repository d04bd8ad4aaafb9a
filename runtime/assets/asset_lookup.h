// One name space over every asset table: a name turns into an asset kind and
// index, and a kind and index back into a name. The tables themselves belong
// to their areas; this only asks each in a fixed order, so a name that two
// kinds share always finds the same one (objects first of all).
#pragma once

#include <cstdint>

// The numbers are also the low part of an asset reference's type code
// (0x1000000 + kind).
enum AssetKind : int32_t {
    ASSET_NONE = -1,
    ASSET_OBJECT = 0,
    ASSET_SPRITE = 1,
    ASSET_SOUND = 2,
    ASSET_ROOM = 3,
    ASSET_BACKGROUND = 4,
    ASSET_PATH = 5,
    ASSET_SCRIPT = 6,
    ASSET_FONT = 7,
    ASSET_TIMELINE = 8,
    ASSET_TILES = 9,
    ASSET_SHADER = 10,
    ASSET_SEQUENCE = 11,
    ASSET_ANIMCURVE = 12,
    ASSET_PARTICLESYSTEM = 13,
};

// The tables that live above this area (sounds, rooms) answer through this
// table, filled by the composition root. Each find gives an index or -1;
// each name gives null for an asset that does not exist.
struct AssetServices {
    int32_t (*soundFind)(const char* name) = [](const char*) { return -1; };
    const char* (*soundName)(int32_t index) = [](int32_t) -> const char* { return nullptr; };
    int32_t (*roomFind)(const char* name) = [](const char*) { return -1; };
    const char* (*roomName)(int32_t index) = [](int32_t) -> const char* { return nullptr; };
};
extern AssetServices g_AssetServices;

// The index of the first table (in the lookup order) that holds exactly this
// name, with its kind in *kind; -1 with *kind untouched when none does.
// Scripts are found by their function id (100000 + index); backgrounds come
// back as ASSET_TILES under the layer-based game model.
int32_t Asset_FindByName(const char* name, int32_t* kind);
// The asset's own name; null when it does not exist or the kind is unknown.
// Script names come without their compiled-code prefix.
const char* Asset_GetName(int32_t index, int32_t kind);

