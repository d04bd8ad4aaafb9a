// Asset lookup across the tables. The order of the search is part of the
// language: a name that an object and a sprite share is the object, and one
// that a room and a script share is the script.
#include "runtime/assets/asset_lookup.h"

#include <cstring>

#include "runtime/assets/timeline_table.h"
#include "runtime/core/service_census.h"
#include "runtime/data/game_image.h"
#include "runtime/font/font_table.h"
#include "runtime/gfx/background.h"
#include "runtime/gfx/shader.h"
#include "runtime/script/script.h"
#include "runtime/sequence/sequence_model.h"
#include "runtime/sprite/sprite_table.h"
#include "runtime/world/game_object.h"
#include "runtime/world/path_table.h"

AssetServices g_AssetServices;
const bool g_assetServicesListed = (ServiceCensus_Add("AssetServices", g_AssetServices), true);

namespace {

int32_t BackgroundKind() {
    return g_NewGameModel ? ASSET_TILES : ASSET_BACKGROUND;
}

struct KindFind {
    int32_t (*kind)();
    int32_t (*find)(const char* name);
};

template <int32_t K>
int32_t Fixed() {
    return K;
}

// The tables in the order a name is looked for.
const KindFind kSearch[] = {
    {Fixed<ASSET_OBJECT>, Object_FindByName},
    {Fixed<ASSET_SPRITE>, Sprite_Find},
    {Fixed<ASSET_SOUND>, [](const char* name) { return g_AssetServices.soundFind(name); }},
    {BackgroundKind, Background_Find},
    {Fixed<ASSET_PATH>, Path_FindByName},
    {Fixed<ASSET_FONT>, Font_Find},
    {Fixed<ASSET_TIMELINE>, TimeLine_Find},
    {Fixed<ASSET_SCRIPT>, [](const char* name) { return int32_t(Script_FindIdByName(name)); }},
    {Fixed<ASSET_ROOM>, [](const char* name) { return g_AssetServices.roomFind(name); }},
    {Fixed<ASSET_SHADER>, Shader_Find},
    {Fixed<ASSET_SEQUENCE>, Sequence_Find},
    {Fixed<ASSET_ANIMCURVE>, AnimCurve_Find},
};

}  // namespace

int32_t Asset_FindByName(const char* name, int32_t* kind) {
    if (!name) return -1;
    for (const KindFind& table : kSearch) {
        int32_t index = table.find(name);
        if (index < 0) continue;
        if (kind) *kind = table.kind();
        return index;
    }
    return -1;
}

const char* Asset_GetName(int32_t index, int32_t kind) {
    switch (kind) {
    case ASSET_OBJECT:
        return Object_Exists(index) ? Object_GetName(index) : nullptr;
    case ASSET_SPRITE:
        return Sprite_Exists(index) ? Sprite_Get_Name(index) : nullptr;
    case ASSET_SOUND:
        return g_AssetServices.soundName(index);
    case ASSET_ROOM:
        return g_AssetServices.roomName(index);
    case ASSET_BACKGROUND:
    case ASSET_TILES:
        return Background_Exists(index) ? Background_Get_Name(index) : nullptr;
    case ASSET_PATH:
        return Path_Exists(index) ? Path_GetName(index) : nullptr;
    case ASSET_SCRIPT:
        // A script is named by its id or its bare index alike.
        return Script_Exists(index) ? Script_GetName(index) : nullptr;
    case ASSET_FONT:
        return Font_Exists(index) ? Font_Get_Name(index) : nullptr;
    case ASSET_TIMELINE:
        return TimeLine_Exists(index) ? TimeLine_GetName(index) : nullptr;
    case ASSET_SHADER:
        return Shader_Exists(index) ? Shader_Get_Name(index) : nullptr;
    case ASSET_SEQUENCE:
        return Sequence_GetName(index);
    case ASSET_ANIMCURVE:
        return AnimCurve_GetName(index);
    default:
        return nullptr;
    }
}
