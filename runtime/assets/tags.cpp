/*
 * Keeps two tables in step: the set of tag texts and, per asset key, a list of pointers into that
 * set. Names coming in from callers are first swapped for their interned pointers by InternTags,
 * after which plain pointer comparison decides whether two tags are equal. Only loading and adding
 * create new texts; removing and querying drop names that are unknown. Texts stay in the set when
 * lists lose them, until a reset or load empties both tables together.
 */
#include "runtime/assets/tags.h"

#include <algorithm>

#include "runtime/assets/asset_lookup.h"
#include "runtime/data/chunk_layouts.h"
#include "runtime/script/console_log.h"

std::unordered_set<std::string> TagManager::s_tags;
std::map<uint32_t, std::vector<const char*>> TagManager::s_assets;

void TagManager::Reset() {
    s_assets.clear();
    s_tags.clear();
}

bool TagManager::Load(const TagsChunk& chunk) {
    // Runs before the version check, so a refused chunk does not leave the previous game's tags
    // behind.
    Reset();
    if (chunk.version != TAGS_VERSION) {
        Log_Runner("unknown TAGS_VERSION:%d expected:%d\n", int(chunk.version), int(TAGS_VERSION));
        return false;
    }
    for (const char* name : chunk.names)
        if (name) s_tags.emplace(name);
    for (const TaggedAssetRecord& asset : chunk.assets) {
        // Interned by content, so an entry's texts and the name list agree
        // even when a writer stored two copies of one text.
        std::vector<const char*> list;
        for (const char* tag : asset.tags) {
            if (!tag || !*tag) continue;
            const char* text = s_tags.emplace(tag).first->c_str();
            if (std::find(list.begin(), list.end(), text) == list.end()) list.push_back(text);
        }
        // Assigned, not merged: if a key occurs twice in the chunk, the later list wins. An asset
        // whose tags are all null or empty still gets an empty list.
        s_assets[uint32_t(asset.key)] = std::move(list);
    }
    return true;
}

// Packs in place: kept never passes the reading position, so no unread name is overwritten, and
// the resize waits until the loop is over. With "a" and "b" known and create off, {"a", null,
// "zz", "b"} becomes {"a", "b"} and answers 2. Repeated names stay repeated.
int TagManager::InternTags(std::vector<const char*>& names, bool create) {
    size_t kept = 0;
    for (const char* name : names) {
        if (!name) continue;
        auto found = s_tags.find(name);
        if (found != s_tags.end()) {
            names[kept++] = found->c_str();
        } else if (create && *name) {
            names[kept++] = s_tags.emplace(name).first->c_str();
        }
    }
    names.resize(kept);
    return int(kept);
}

bool TagManager::AddTags(int32_t index, int32_t kind, std::vector<const char*> names) {
    if (index < 0) return false;
    // Creates the list if there is none, even when no name turns out to be usable.
    std::vector<const char*>& list = s_assets[Key(index, kind)];
    InternTags(names, true);
    bool added = false;
    for (const char* tag : names)
        if (std::find(list.begin(), list.end(), tag) == list.end()) {
            list.push_back(tag);
            added = true;
        }
    return added;
}

bool TagManager::RemoveTags(int32_t index, int32_t kind, std::vector<const char*> names) {
    if (index < 0) return false;
    auto found = s_assets.find(Key(index, kind));
    if (found == s_assets.end()) return false;
    // A text missing from the set cannot be on a list either, so it is dropped instead of being
    // interned just to be looked for.
    InternTags(names, false);
    std::vector<const char*>& list = found->second;
    bool removed = false;
    for (const char* tag : names) {
        auto at = std::find(list.begin(), list.end(), tag);
        if (at == list.end()) continue;
        // The last tag moves into the hole.
        *at = list.back();
        list.pop_back();
        removed = true;
    }
    return removed;
}

bool TagManager::HasTags(int32_t index, int32_t kind, std::vector<const char*> names, bool all) {
    auto found = s_assets.find(Key(index, kind));
    if (index < 0 || found == s_assets.end()) return false;
    // Counted before interning, which shrinks the vector when a name is unknown.
    size_t given = names.size();
    InternTags(names, false);
    // A tag that was never made cannot be carried.
    if (all && names.size() < given) return false;
    // With all set, only a request that was empty from the start gets here, and it is trivially
    // fulfilled; with any, there is nothing left to match.
    if (names.empty()) return all;
    const std::vector<const char*>& list = found->second;
    for (const char* tag : names) {
        bool carried = std::find(list.begin(), list.end(), tag) != list.end();
        if (all && !carried) return false;
        if (!all && carried) return true;
    }
    // Getting here means no tag was missing (all) or none was carried (any), so the flag itself is
    // the answer.
    return all;
}

bool TagManager::ClearTags(int32_t index, int32_t kind) {
    if (index < 0) return false;
    auto found = s_assets.find(Key(index, kind));
    if (found == s_assets.end()) return false;
    found->second.clear();
    return true;
}

// Points at the live list: later adds and removes show through it, and a reset or load leaves it
// dangling.
const std::vector<const char*>* TagManager::GetAssetTags(int32_t index, int32_t kind) {
    auto found = s_assets.find(Key(index, kind));
    return found == s_assets.end() ? nullptr : &found->second;
}

// Compares pointers, so names must have gone through InternTags first.
bool TagManager::AnyOf(const std::vector<const char*>& list, const std::vector<const char*>& names) {
    for (const char* tag : names)
        if (std::find(list.begin(), list.end(), tag) != list.end()) return true;
    return false;
}

std::vector<int32_t> TagManager::GetAssetIds(std::vector<const char*> names, int32_t kind,
                                             std::vector<int32_t>* kinds) {
    std::vector<int32_t> ids;
    if (InternTags(names, false) == 0) return ids;
    for (const auto& [key, list] : s_assets) {
        // The kind sits in the top byte: key 0x01000004 is kind 1, index 4. The map's order
        // therefore groups the answers by kind, then by index.
        if (kind != -1 && int32_t(key >> 24) != kind) continue;
        if (!AnyOf(list, names)) continue;
        ids.push_back(int32_t(key & 0xffffffu));
        if (kinds) kinds->push_back(int32_t(key >> 24));
    }
    return ids;
}

std::vector<const char*> TagManager::GetAssetNames(std::vector<const char*> names) {
    std::vector<const char*> found;
    if (InternTags(names, false) == 0) return found;
    for (const auto& [key, list] : s_assets) {
        if (!AnyOf(list, names)) continue;
        // Assets deleted since they were tagged are left out.
        if (const char* name = Asset_GetName(int32_t(key & 0xffffffu), int32_t(key >> 24))) found.push_back(name);
    }
    return found;
}
