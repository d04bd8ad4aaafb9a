// Asset tags: texts attached to assets, from the game data and from scripts.
// Every tag text is interned once in the tag table and then compared by
// identity; an asset's list holds interned texts only, never a duplicate.
// An asset is keyed by kind << 24 | (index & 0xffffff), whether or not it
// exists: tags outlive the asset they were given to.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <unordered_set>
#include <vector>

struct TagsChunk;

class TagManager {
public:
    // Replaces both tables by the chunk's. A version other than 1 is logged
    // on the runner console and leaves both tables empty (false).
    static bool Load(const TagsChunk& chunk);
    // Empties both tables (a new game).
    static void Reset();

    // Each name replaced by its interned text, the kept ones packed at the
    // front in order; with create, unknown non-empty names are interned anew.
    // Answers the number kept.
    static int InternTags(std::vector<const char*>& names, bool create);

    static bool AddTags(int32_t index, int32_t kind, std::vector<const char*> names);
    static bool RemoveTags(int32_t index, int32_t kind, std::vector<const char*> names);
    static bool HasTags(int32_t index, int32_t kind, std::vector<const char*> names, bool all);
    static bool ClearTags(int32_t index, int32_t kind);
    // Null when the asset never had a list.
    static const std::vector<const char*>* GetAssetTags(int32_t index, int32_t kind);
    // Indices of the assets of that kind (-1: any) carrying any of the names,
    // each once, in key order; each one's own kind in *kinds when given.
    static std::vector<int32_t> GetAssetIds(std::vector<const char*> names, int32_t kind,
                                            std::vector<int32_t>* kinds = nullptr);
    // Names of the existing assets of every kind carrying any of the names.
    static std::vector<const char*> GetAssetNames(std::vector<const char*> names);

private:
    static uint32_t Key(int32_t index, int32_t kind) {
        return uint32_t(kind) << 24 | (uint32_t(index) & 0xffffffu);
    }
    static bool AnyOf(const std::vector<const char*>& list, const std::vector<const char*>& names);

    // Node-based, so an interned text never moves.
    static std::unordered_set<std::string> s_tags;
    static std::map<uint32_t, std::vector<const char*>> s_assets;
};
