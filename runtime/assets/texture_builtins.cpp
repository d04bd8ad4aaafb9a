// Textures and texture groups as scripts steer them: whether they are ready,
// making them resident ahead of use, releasing their GPU objects, and the
// loader's mode. A text argument names a group; any other value a texture.
// A texture showing a placeholder (a borrowed one) is never made or released
// here: it is not its own.
#include "runtime/assets/texture_builtins.h"

#include <string>
#include <vector>

#include "runtime/core/array.h"
#include "runtime/core/error_report.h"
#include "runtime/core/js_object.h"
#include "runtime/core/object.h"
#include "runtime/core/value.h"
#include "runtime/data/chunk_in.h"
#include "runtime/gfx/background.h"
#include "runtime/gfx/native_texture.h"
#include "runtime/gfx/texture.h"
#include "runtime/gfx/texture_group.h"
#include "runtime/gfx/texture_loader.h"
#include "runtime/script/arg_getters.h"
#include "runtime/script/builtin_registry.h"
#include "runtime/script/console_log.h"
#include "runtime/sprite/sprite_table.h"

namespace {

// Chooses the group or the single-texture path in the builtins below. The test is on the kind
// alone, so the text "12" is looked up as a group name and never read as texture number 12.
bool IsText(const RValue& value) {
    return value.Kind() == VALUE_STRING;
}

// Null after the builtin's notice when no group has the name.
TextureGroup* GroupNamed(const char* name, const char* builtin, int32_t* index) {
    // TextureGroup_Find fills index as well as returning the group. The flush and prefetch
    // builtins need that number for calls that take a group by index.
    TextureGroup* group = TextureGroup_Find(name, index);
    if (!group) Log_Debug("%s(): Texture group %s not found\n", builtin, name);
    return group;
}

// Ready means that the record is in use, shows its own image and has a native texture whose
// resources exist. The tests run left to right, so each pointer is checked before it is followed.
// An index with no record counts as not ready.
bool TextureReady(int32_t index) {
    const GRTexture* record = GR_Texture_Find(index);
    return record && record->inUse && !record->borrowed && record->native && record->native->resources;
}

// Goes through GR_Texture_Get, where TextureReady and FlushTexture use GR_Texture_Find. The result
// can still be null, borrowed or without a native texture, and such a texture is passed over
// silently.
void PrefetchTexture(int32_t index) {
    GRTexture* record = GR_Texture_Get(index, false, true, true, true);
    if (record && !record->borrowed && record->native) Graphics::PrefetchTexture(record->native);
}

// Looks the record up without asking for a load, since there is nothing to release for a texture
// that is not in use. A missing, unused or borrowed record leaves the call without effect.
void FlushTexture(int32_t index) {
    const GRTexture* record = GR_Texture_Find(index);
    if (record && record->inUse && !record->borrowed && record->native) Graphics::FlushTexture(record->native);
}

// Builds the array in a local value and assigns it to result once it is filled. An empty vector
// gives an empty array, which GroupListCall uses as its default answer.
void SetArrayOfNumbers(RValue& result, const std::vector<double>& numbers) {
    RValue array;
    array.pArray = Array_New();
    array.flags = 0;
    array.kind = VALUE_ARRAY;
    // Stores from the last index down, so three numbers go in at 2, 1 and 0 and the first store is
    // at the highest index. The signed counter matters: for an empty vector it starts at -1 and
    // the loop does not run.
    for (int32_t i = int32_t(numbers.size()) - 1; i >= 0; --i) {
        RValue element(numbers[size_t(i)]);
        RValue_StoreArrayElement(&array, &element, nullptr, i);
    }
    result = array;
}

BUILTIN_ROUTINE(F_TextureIsReady) {
    // Set before the lookups, so that an unknown group or the first texture found not ready can
    // simply return and read as not ready.
    result = 0.0;
    if (IsText(args[0])) {
        int32_t index = -1;
        const TextureGroup* group = GroupNamed(args[0].CStrOrEmpty(), "texture_is_ready", &index);
        if (!group) return;
        for (int32_t i = 0; i < group->textureCount; ++i)
            if (!TextureReady(group->textures[i])) return;
        // Reached when no texture failed the test, so a group with no textures also counts as
        // ready.
        result = 1.0;
        return;
    }
    result = TextureReady(QVGetInt32(args, 0)) ? 1.0 : 0.0;
}

BUILTIN_ROUTINE(F_TexturePrefetch) {
    // The script gets -1 on every path, whether or not anything was prefetched; it cannot learn
    // the outcome from the result.
    result = -1.0;
    if (IsText(args[0])) {
        int32_t index = -1;
        const TextureGroup* group = GroupNamed(args[0].CStrOrEmpty(), "texture_prefetch", &index);
        if (!group) return;
        for (int32_t i = 0; i < group->textureCount; ++i) PrefetchTexture(group->textures[i]);
        // The group's status is refreshed once, after its last texture has been handled, so that
        // it reflects the whole group and not a half-finished pass.
        TextureGroup_Update_Status(index);
        return;
    }
    int32_t texture = QVGetInt32(args, 0);
    PrefetchTexture(texture);
    // Takes the texture's number, not a group's, unlike TextureGroup_Update_Status in the branch
    // above.
    GR_Texture_UpdateGroupStatus(texture);
}

BUILTIN_ROUTINE(F_TextureFlush) {
    result = -1.0;
    if (IsText(args[0])) {
        int32_t index = -1;
        const TextureGroup* group = GroupNamed(args[0].CStrOrEmpty(), "texture_flush", &index);
        if (!group) return;
        // Requests are cancelled before the GPU objects are released. In the other order, a
        // request still pending could be carried out after the flush and undo it for that texture.
        TextureLoadManager::CancelGroupRequests(index, false);
        for (int32_t i = 0; i < group->textureCount; ++i) FlushTexture(group->textures[i]);
        return;
    }
    int32_t texture = QVGetInt32(args, 0);
    // The same order as for a group: first cancel what is pending for this texture, then release
    // it.
    TextureLoadManager::CancelTextureRequests(texture, false);
    FlushTexture(texture);
}

// The group named by a text argument; -1 (with the load notice) otherwise.
int32_t GroupArgument(RValue* args, bool notice) {
    // A value that is not text gives -1 without a notice, even when notice is true; the log line
    // is written just for a name that no group has. Callers therefore need to test for a negative
    // index and nothing else.
    if (!IsText(args[0])) return -1;
    int32_t index = -1;
    if (!TextureGroup_Find(args[0].CStrOrEmpty(), &index)) {
        if (notice) Log_Debug("texturegroup_load(): Texture group %s not found\n", args[0].CStrOrEmpty());
        return -1;
    }
    return index;
}

BUILTIN_ROUTINE(F_TexturegroupLoad) {
    result = -1.0;
    // Registered with an open argument count, so the routine has to check argc itself before it
    // reads args[0].
    if (argc < 1) return;
    int32_t group = GroupArgument(args, true);
    if (group < 0) return;
    // Prefetching is the default: a call with just the group's name behaves as if true had been
    // passed second.
    bool prefetch = argc >= 2 ? QVGetBool(args, 1) : true;
    // The result stays -1 unless LoadGroup returns true, so 0 is success and -1 covers a bad
    // argument and a refused load alike.
    if (TextureLoadManager::LoadGroup(group, prefetch, TextureLoadManager::g_Asynchronous)) result = 0.0;
}

BUILTIN_ROUTINE(F_TexturegroupUnload) {
    result = -1.0;
    int32_t group = GroupArgument(args, true);
    // Groups inside the game data stay.
    if (group < 0 || TextureGroup_IsInternal(TextureGroup_Get(group))) return;
    if (TextureLoadManager::UnloadGroup(group)) result = 0.0;
}

BUILTIN_ROUTINE(F_TexturegroupGetStatus) {
    result = -1.0;
    int32_t group = GroupArgument(args, true);
    if (group < 0) return;
    int32_t status = TextureGroup_Get_Status(group);
    if (status < 0)
        Log_Debug("texturegroup_load(): Texture group %s status can't be determined\n",
                                args[0].CStrOrEmpty());
    // A negative status is logged above and still handed back, so scripts must expect negative
    // values here as well as for an unknown group.
    result = double(status);
}

enum class GroupList { Textures, Sprites, Fonts, Tilesets };

// The shared body of the four list builtins. Every path leaves an array in result, so a script can
// take its length without first checking whether the group was found.
void GroupListCall(RValue& result, int argc, RValue* args, GroupList list, const char* name) {
    SetArrayOfNumbers(result, {});
    if (argc != 1) {
        Error_Report("%s() - needs the name of the texture group", name);
        return;
    }
    // An unknown group returns the empty array with no notice, unlike the builtins that go through
    // GroupNamed or GroupArgument.
    int32_t index = -1;
    const TextureGroup* group = TextureGroup_Find(QVGetString(args, 0), &index);
    if (!group) return;
    std::vector<double> ids;
    // Reads ids straight from packed 4-byte entries, so entry 2 starts at byte 8. The unsigned
    // word is turned into a signed one before it becomes a double: 0xFFFFFFFF is listed as -1, not
    // 4294967295. Null data yields nothing, whatever the count says.
    auto fromList = [&](const uint8_t* data, int32_t count) {
        for (int32_t i = 0; data && i < count; ++i) ids.push_back(double(int32_t(Image_ReadU32(data + 4 * i))));
    };
    switch (list) {
    case GroupList::Textures:
        for (int32_t i = 0; i < group->textureCount; ++i) ids.push_back(double(group->textures[i]));
        break;
    case GroupList::Sprites:
        fromList(group->sprites, group->spriteCount);
        break;
    case GroupList::Fonts:
        fromList(group->fonts, group->fontCount);
        break;
    case GroupList::Tilesets:
        fromList(group->tilesets, group->tilesetCount);
        break;
    }
    SetArrayOfNumbers(result, ids);
}

BUILTIN_ROUTINE(F_TexturegroupGetTextures) {
    GroupListCall(result, argc, args, GroupList::Textures, "texturegroup_get_textures");
}
BUILTIN_ROUTINE(F_TexturegroupGetSprites) {
    GroupListCall(result, argc, args, GroupList::Sprites, "texturegroup_get_sprites");
}
BUILTIN_ROUTINE(F_TexturegroupGetFonts) {
    GroupListCall(result, argc, args, GroupList::Fonts, "texturegroup_get_fonts");
}
BUILTIN_ROUTINE(F_TexturegroupGetTilesets) {
    GroupListCall(result, argc, args, GroupList::Tilesets, "texturegroup_get_tilesets");
}

BUILTIN_ROUTINE(F_TexturegroupSetMode) {
    result = -1.0;
    // The stored flag is the opposite of the argument: passing true turns g_OnDemand off.
    // Arguments left out keep their current settings, because each is tested against argc
    // separately.
    if (argc >= 1) TextureLoadManager::g_OnDemand = !QVGetBool(args, 0);
    if (argc >= 2) TextureLoadManager::g_Debug = QVGetBool(args, 1);
    if (argc >= 3) {
        int32_t sprite = QVGetInt32(args, 2);
        if (!Sprite_Exists(sprite)) {
            Log_Debug(
                "texturegroup_mode: Specified sprite %d does not exist, switching back to default\n", sprite);
            // An id that names no sprite is replaced by -1 before it is stored, so the loader is
            // not left holding the number of a missing sprite.
            sprite = -1;
        }
        TextureLoadManager::g_LoadingSprite = sprite;
    }
}

BUILTIN_ROUTINE(F_TextureDebugMessages) {
    g_TextureDebugLevel = QVGetInt32(args, 0);
    result = -1.0;
}

// ---- tilesets -------------------------------------------------------------------------------

BUILTIN_ROUTINE(F_TilesetGetName) {
    int32_t index = QVGetInt32(args, 0);
    RValue_SetString(&result, Background_Get_Name(index));
}

BUILTIN_ROUTINE(F_TilesetGetInfo) {
    const CBackground* tileset = Background_Get(QVGetInt32(args, 0));
    // With no such tileset, result is left as the caller set it and no object is made.
    if (!tileset) return;
    RValue holder;
    JS_NewObject(&holder);
    QVObjectBase* info = holder.pObj;
    constexpr uint32_t kAll = 7;
    // The order of this array differs from the order of the members below: the tile count is read
    // from t[6] and the frame count from t[5].
    const int32_t* t = tileset->m_tileset;
    // When there is a page entry, its size and texture take precedence over the tileset's own; the
    // fallback keeps the three members present in either case.
    const TPE* entry = tileset->GetTPE();
    info->SetMemberReal("width", entry ? entry->boundingWidth : tileset->GetWidth(), kAll);
    info->SetMemberReal("height", entry ? entry->boundingHeight : tileset->GetHeight(), kAll);
    info->SetMemberReal("texture", entry ? entry->texture : tileset->GetTextureIndex(), kAll);
    info->SetMemberReal("tile_width", t[0], kAll);
    info->SetMemberReal("tile_height", t[1], kAll);
    info->SetMemberReal("tile_horizontal_separator", t[2], kAll);
    info->SetMemberReal("tile_vertical_separator", t[3], kAll);
    info->SetMemberReal("tile_columns", t[4], kAll);
    info->SetMemberReal("tile_count", t[6], kAll);
    info->SetMemberReal("frame_count", t[5], kAll);
    // The division comes before the conversion to double, so with an integer m_frameLength the
    // remainder is dropped: 16667 gives 16.
    info->SetMemberReal("frame_length_ms", double(tileset->m_frameLength / 1000), kAll);

    RValue framesHolder;
    JS_NewObject(&framesHolder);
    const int32_t frames = t[5], tiles = t[6];
    // A tile is animated when its first cell is set and its cells before the
    // first zero are not all itself.
    for (int32_t tile = 0; tileset->m_frames && frames > 0 && tile < tiles; ++tile) {
        // The cells form one flat table with a row of frames cells for each tile. With 4 frames,
        // tile 3 starts at cell 12. Multiplying as size_t keeps a large table from overflowing 32
        // bits.
        const uint32_t* cells = tileset->m_frames + size_t(tile) * size_t(frames);
        if (cells[0] == 0) continue;
        int32_t length = 0;
        bool animated = false;
        // For tile 5, the row 5, 6, 0, 0 stops at length 2 and is animated, giving the list 5, 6.
        // The row 5, 5, 5, 5 runs to length 4 but holds nothing except the tile itself, so it is
        // skipped.
        while (length < frames && cells[length] != 0) {
            if (cells[length] != uint32_t(tile)) animated = true;
            ++length;
        }
        if (!animated) continue;
        std::vector<double> ids(cells, cells + length);
        RValue array;
        SetArrayOfNumbers(array, ids);
        // The member's name is the tile number in decimal, such as "5", so a script looks up a
        // tile's animation by its number as text.
        framesHolder.pObj->SetMemberValue(std::to_string(tile).c_str(), &array, kAll);
    }
    // Attached even when no tile is animated, so "frames" is then an empty object and not a
    // missing member.
    info->SetMemberValue("frames", &framesHolder, kAll);
    result = holder;
}

struct TextureBuiltin {
    const char* name;
    TRoutine routine;
    int32_t argc;
};

// The two entries with a count of -1 are texturegroup_load and texturegroup_set_mode, whose
// routines test argc before reading args. A new entry with -1 must do the same.
const TextureBuiltin kTextureBuiltins[] = {
    {"texture_is_ready", F_TextureIsReady, 1},
    {"texture_prefetch", F_TexturePrefetch, 1},
    {"texture_flush", F_TextureFlush, 1},
    {"texturegroup_get_textures", F_TexturegroupGetTextures, 1},
    {"texturegroup_get_sprites", F_TexturegroupGetSprites, 1},
    {"texturegroup_get_fonts", F_TexturegroupGetFonts, 1},
    {"texturegroup_get_tilesets", F_TexturegroupGetTilesets, 1},
    {"texturegroup_load", F_TexturegroupLoad, -1},
    {"texturegroup_unload", F_TexturegroupUnload, 1},
    {"texturegroup_get_status", F_TexturegroupGetStatus, 1},
    {"texturegroup_set_mode", F_TexturegroupSetMode, -1},
    {"texture_debug_messages", F_TextureDebugMessages, 1},
};

const TextureBuiltin kTilesetBuiltins[] = {
    {"tileset_get_info", F_TilesetGetInfo, 1},
    {"tileset_get_name", F_TilesetGetName, 1},
};

}  // namespace

void TextureBuiltins_Register() {
    for (const TextureBuiltin& b : kTextureBuiltins) Code_Function_Add(b.name, b.routine, b.argc, 0);
}

void TilesetBuiltins_Register() {
    for (const TextureBuiltin& b : kTilesetBuiltins) Code_Function_Add(b.name, b.routine, b.argc, 0);
}
