// Asset lookup by name and the tag builtins. An asset argument is a name (any
// table), a reference (its own kind), or an index with the kind given as the
// last argument; a bare index without a kind is a script error, because it
// could name an asset of any table.
#include "runtime/assets/asset_builtins.h"

#include <string>
#include <vector>

#include "runtime/assets/asset_lookup.h"
#include "runtime/assets/effect_builtins.h"
#include "runtime/assets/object_builtins.h"
#include "runtime/assets/script_builtins.h"
#include "runtime/assets/texture_builtins.h"
#include "runtime/assets/timeline_builtins.h"
#include "runtime/assets/tags.h"
#include "runtime/core/array.h"
#include "runtime/core/error_report.h"
#include "runtime/core/value.h"
#include "runtime/script/arg_getters.h"
#include "runtime/script/builtin_registry.h"
#include "runtime/script/console_log.h"
#include "runtime/sequence/sequence_builtins.h"

namespace {

// Packs an asset into one 64-bit reference: the type code (REFTYPE_ASSET + kind) in the high half,
// the index in the low half. Sprite 5, kind 1, becomes 0x0100000100000005. AssetOf takes the same
// layout apart again, so the two must change together.
void SetAssetReference(RValue& result, int32_t kind, int32_t index) {
    // The fields below are overwritten directly, so whatever heap value the result still holds has
    // to be let go first.
    result.ReleaseIfHeap();
    // The index goes through uint32_t so that a negative one cannot sign-extend into the type code
    // above it.
    result.v64 = int64_t((uint64_t(uint32_t(REFTYPE_ASSET + kind)) << 32) | uint32_t(index));
    result.flags = 0;
    result.kind = VALUE_REF;
}

// The tag getters call this before they check anything, so a call that fails still answers an
// array that a script can loop over.
void SetEmptyArray(RValue& result) {
    RValue array;
    array.pArray = Array_New();
    array.flags = 0;
    array.kind = VALUE_ARRAY;
    result = array;
}

void AppendToArray(RValue& array, const RValue& element) {
    // The length is also the first free slot: with three elements (0 to 2) the new one is stored
    // at 3.
    RValue_StoreArrayElement(&array, &element, nullptr, Array_Length(array.pArray));
}

// Answers a reference that carries the kind, not a plain number; only an unknown name gives the
// number -1.
BUILTIN_ROUTINE(F_AssetGetIndex) {
    result = -1.0;
    int32_t kind = ASSET_NONE;
    int32_t index = Asset_FindByName(QVGetString(args, 0), &kind);
    if (index >= 0) SetAssetReference(result, kind, index);
}

// Answers the AssetKind number of the first table that knows the name: 0 for an object, 1 for a
// sprite. A background gives 9 instead of 4 under the layer-based game model, as Asset_FindByName
// reports it.
BUILTIN_ROUTINE(F_AssetGetType) {
    result = -1.0;
    int32_t kind = ASSET_NONE;
    if (Asset_FindByName(QVGetString(args, 0), &kind) >= 0) result = double(kind);
}

// ---- tags ----------------------------------------------------------------------------------

struct TagCall {
    const char* name;    // heads the error texts
    const char* notice;  // heads the debug-console notices
    // Both limits are inclusive. Where they differ, the extra argument is the asset kind.
    int minArgs, maxArgs;
};

// On a misfit the callers return at once, so the result they set beforehand is what the script
// gets.
bool CountFits(const TagCall& call, int argc) {
    if (argc >= call.minArgs && argc <= call.maxArgs) return true;
    Error_Report("%s() - wrong number of arguments", call.name);
    return false;
}

// The asset named by args[0], with the kind from the last argument when one
// is there beyond the fixed ones. False after an error.
bool AssetOf(const TagCall& call, int argc, RValue* args, int kindPosition, int32_t* index, int32_t* kind) {
    const RValue& asset = args[0];
    // Names are tested first, so a kind argument given along with a name is ignored.
    if (asset.Kind() == VALUE_STRING) {
        *kind = ASSET_NONE;
        *index = Asset_FindByName(asset.CStrOrEmpty(), kind);
        // An unknown name is no error here: it goes on as index -1 with kind ASSET_NONE, and the
        // tag manager's answer decides the result.
        return true;
    }
    // kindPosition equals the number of fixed arguments. For asset_add_tags it is 2, so a third
    // argument (argc 3) is read as the kind, and it wins over the kind inside a reference.
    if (argc > kindPosition) {
        *index = QVGetInt32(args, 0);
        *kind = QVGetInt32(args, kindPosition);
        return true;
    }
    // A reference knows its own kind.
    if (asset.Kind() == VALUE_REF) {
        uint32_t type = uint32_t(uint64_t(asset.v64) >> 32);
        // Other reference types share the same value kind, so the type code must lie in the asset
        // range before it is turned into a kind: 0x1000001 gives 1, a sprite.
        if (type >= uint32_t(REFTYPE_ASSET) && type <= uint32_t(REFTYPE_PARTICLESYSTEM)) {
            *kind = int32_t(type - REFTYPE_ASSET);
            *index = int32_t(uint32_t(asset.v64));
            return true;
        }
    }
    Error_Report("%s() - asset type argument is required", call.name);
    return false;
}

// The tags argument as a list of names; false (with a notice for a wrong
// kind) when it gives none.
bool TagNames(const TagCall& call, RValue* args, int position, std::vector<const char*>* names) {
    // The collected names are pointers into the argument values, not copies, so they may be used
    // only while the arguments live.
    const RValue& tags = args[position];
    if (tags.Kind() == VALUE_STRING) {
        names->push_back(tags.CStrOrEmpty());
        return true;
    }
    if (tags.Kind() == VALUE_ARRAY) {
        if (!tags.pArray) {
            // Positions count from 0 in the code but from 1 in the notices.
            Log_Debug("%s: array parameter %d invalid\n", call.notice, position + 1);
            return false;
        }
        for (int i = 0; i < Array_Length(tags.pArray); ++i) {
            const RValue* element = Array_ElementAt(tags.pArray, i);
            // Elements of another kind are skipped without a notice, so a mixed array still works
            // with the strings it has.
            if (element->Kind() == VALUE_STRING) names->push_back(element->CStrOrEmpty());
        }
        // An empty array, or one without a single string, ends the call quietly with the caller's
        // default result.
        return !names->empty();
    }
    Log_Debug("%s: parameter %d should be string or array of strings\n", call.notice, position + 1);
    return false;
}

// For the calls on one asset the maximum is one above the minimum, which leaves room for the
// optional kind. The two tag_ calls take an exact count.
const TagCall kAddTags{"asset_add_tags", "asset_add_tags", 2, 3};
const TagCall kRemoveTags{"asset_remove_tags", "asset_remove_tags", 2, 3};
const TagCall kHasTags{"asset_has_tag", "asset_has_tag", 2, 3};
const TagCall kHasAnyTag{"asset_has_any_tag", "asset_has_tag", 2, 3};
const TagCall kGetTags{"asset_get_tags", "asset_get_tags", 1, 2};
const TagCall kClearTags{"asset_clear_tags", "asset_clear_tags", 1, 2};
const TagCall kTagGetAssets{"tag_get_assets", "tag_get_assets", 1, 1};
const TagCall kTagGetAssetIds{"tag_get_asset_ids", "tag_get_asset_ids", 2, 2};

using TagChange = bool (*)(int32_t index, int32_t kind, std::vector<const char*> names);

// The common course of the four builtins that take an asset and tags; only `change` differs. The
// asset is resolved before the tags, so a missing kind is reported even when the tags are wrong
// too. Every early return leaves 0.
void AssetTagsCall(const TagCall& call, RValue& result, int argc, RValue* args, TagChange change) {
    result = 0.0;
    if (!CountFits(call, argc)) return;
    int32_t index = -1, kind = -1;
    if (!AssetOf(call, argc, args, 2, &index, &kind)) return;
    std::vector<const char*> names;
    if (!TagNames(call, args, 1, &names)) return;
    result = change(index, kind, std::move(names)) ? 1.0 : 0.0;
}

BUILTIN_ROUTINE(F_AssetAddTags) {
    AssetTagsCall(kAddTags, result, argc, args, TagManager::AddTags);
}
BUILTIN_ROUTINE(F_AssetRemoveTags) {
    AssetTagsCall(kRemoveTags, result, argc, args, TagManager::RemoveTags);
}
BUILTIN_ROUTINE(F_AssetHasTags) {
    // HasTags takes a fourth parameter that TagChange lacks, so a lambda supplies it. It captures
    // nothing and thus still converts to the plain function pointer.
    AssetTagsCall(kHasTags, result, argc, args, [](int32_t index, int32_t kind, std::vector<const char*> names) {
        return TagManager::HasTags(index, kind, std::move(names), true);
    });
}
// Differs from F_AssetHasTags only in the texts and in the last argument to HasTags, false here.
BUILTIN_ROUTINE(F_AssetHasAnyTag) {
    AssetTagsCall(kHasAnyTag, result, argc, args, [](int32_t index, int32_t kind, std::vector<const char*> names) {
        return TagManager::HasTags(index, kind, std::move(names), false);
    });
}

BUILTIN_ROUTINE(F_AssetGetTags) {
    SetEmptyArray(result);
    if (!CountFits(kGetTags, argc)) return;
    int32_t index = -1, kind = -1;
    // There is no tags argument, so the optional kind already sits at position 1.
    if (!AssetOf(kGetTags, argc, args, 1, &index, &kind)) return;
    // A null list means there is nothing to add, and the empty array stays the answer.
    if (const std::vector<const char*>* tags = TagManager::GetAssetTags(index, kind))
        for (const char* tag : *tags) {
            RValue text;
            RValue_SetString(&text, tag);
            AppendToArray(result, text);
        }
}

BUILTIN_ROUTINE(F_AssetClearTags) {
    result = 0.0;
    if (!CountFits(kClearTags, argc)) return;
    int32_t index = -1, kind = -1;
    // As in F_AssetGetTags, the kind follows the asset directly, at position 1.
    if (!AssetOf(kClearTags, argc, args, 1, &index, &kind)) return;
    result = TagManager::ClearTags(index, kind) ? 1.0 : 0.0;
}

// Takes only tags, at position 0, and answers asset names. F_TagGetAssetIds answers references
// instead, which also tell the kind.
BUILTIN_ROUTINE(F_TagGetAssets) {
    SetEmptyArray(result);
    if (!CountFits(kTagGetAssets, argc)) return;
    std::vector<const char*> names;
    if (!TagNames(kTagGetAssets, args, 0, &names)) return;
    // Names copied out before any string is made: making one may not move
    // the tables, but the copies keep that from mattering.
    std::vector<std::string> found;
    for (const char* name : TagManager::GetAssetNames(std::move(names))) found.emplace_back(name);
    for (const std::string& name : found) {
        RValue text;
        RValue_SetString(&text, name.c_str());
        AppendToArray(result, text);
    }
}

BUILTIN_ROUTINE(F_TagGetAssetIds) {
    SetEmptyArray(result);
    if (!CountFits(kTagGetAssetIds, argc)) return;
    std::vector<const char*> names;
    if (!TagNames(kTagGetAssetIds, args, 0, &names)) return;
    // The kind is required here, as the exact count of 2 has already ensured that args[1] is
    // there.
    int32_t kind = QVGetInt32(args, 1);
    std::vector<int32_t> kinds;
    // ids and kinds run in parallel: the loop reads kinds[i] for ids[i], so GetAssetIds must fill
    // both to the same length.
    std::vector<int32_t> ids = TagManager::GetAssetIds(std::move(names), kind, &kinds);
    // With kind -1 each reference carries its own asset's kind.
    for (size_t i = 0; i < ids.size(); ++i) {
        RValue reference;
        SetAssetReference(reference, kinds[i], ids[i]);
        AppendToArray(result, reference);
    }
}

// One row for Code_Function_Add. argc is the count given at registration; the routines still check
// their own counts through CountFits.
struct AssetBuiltin {
    const char* name;
    TRoutine routine;
    int32_t argc;
};

// Kept apart from the tag table because the effect builtins are registered between the two.
const AssetBuiltin kLookupBuiltins[] = {
    {"asset_get_index", F_AssetGetIndex, 1},
    {"asset_get_type", F_AssetGetType, 1},
};

const AssetBuiltin kTagBuiltins[] = {
    {"tag_get_asset_ids", F_TagGetAssetIds, 2},
    {"tag_get_assets", F_TagGetAssets, 1},
    {"asset_get_tags", F_AssetGetTags, 1},
    {"asset_add_tags", F_AssetAddTags, 2},
    {"asset_remove_tags", F_AssetRemoveTags, 2},
    {"asset_has_tags", F_AssetHasTags, 2},
    {"asset_has_any_tag", F_AssetHasAnyTag, 2},
    {"asset_clear_tags", F_AssetClearTags, 1},
};

}  // namespace

// The order of these calls is the order in which the builtins enter the registry, so a new family
// or row should not be slipped in between existing ones without checking what relies on their
// indices.
void AssetBuiltins_Register() {
    TextureBuiltins_Register();
    // The tileset queries ride with the texture family, where their
    // indices have always been.
    TilesetBuiltins_Register();
    ScriptBuiltins_Register();
    TimelineBuiltins_Register();
    SequenceBuiltins_Register();
    ObjectBuiltins_Register();
    for (const AssetBuiltin& b : kLookupBuiltins) Code_Function_Add(b.name, b.routine, b.argc, 0);
    EffectBuiltins_Register();
    for (const AssetBuiltin& b : kTagBuiltins) Code_Function_Add(b.name, b.routine, b.argc, 0);
}
