/*
 * Turns two values of game.json, the tag list and the language table, into chunk structures and
 * hands them to the pack's writer. Both entry points do nothing for a null value; otherwise they
 * check and gather every entry first, so the chunk is written only once the whole value has
 * passed. The checks count on Manifest_Fail not returning. Tag names are pooled across assets,
 * while language texts are tied to the keys purely by position.
 */
#include "tools/packgame/manifest_tags.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "tools/packgame/chunk_writers.h"
#include "tools/packgame/manifest.h"
#include "tools/packgame/manifest_json.h"

namespace {

// The asset kinds a tag key carries in its top byte, by their manifest names.
const char* const kKindNames[] = {"object", "sprite",   "sound",  "room",     "background", "path",      "script",
                                  "font",   "timeline", "tileset", "shader",  "sequence",   "animcurve", "particlesystem"};

// The position in kKindNames is the kind's number, so "sound" gives 2 and reordering the table
// would change every key. A null name matches nothing and is reported as "null".
int32_t KindOf(json_object* value, const std::string& where) {
    const char* name = Manifest_Text(value, where);
    for (size_t i = 0; i < std::size(kKindNames); ++i)
        if (name && !std::strcmp(name, kKindNames[i])) return int32_t(i);
    Manifest_Fail(where, std::string("is no asset kind: ") + (name ? name : "null"));
}

}  // namespace

void Manifest_PackTags(json_object* value, ManifestPack& pack) {
    if (!value) return;
    Manifest_Array(value, "tags");
    TagsChunk tags;
    for (size_t i = 0; i < json_object_array_length(value); ++i) {
        const std::string where = "tags[" + std::to_string(i) + "]";
        ManifestMembers m(json_object_array_get_idx(value, i), where);
        json_object* kind = m.Take("kind");
        json_object* index = m.Take("index");
        json_object* names = m.Take("tags");
        if (!kind || !index || !names) Manifest_Fail(where, "needs kind, index and tags");
        const int32_t k = KindOf(kind, m.Where("kind"));
        const uint64_t at = Manifest_Unsigned(index, m.Where("index"), 0xffffff);
        TaggedAssetRecord record;
        // The 0xffffff limit on the index keeps it out of the kind's byte: sprite (1) with index 5
        // becomes 0x01000005.
        record.key = int32_t(uint32_t(k) << 24 | uint32_t(at));
        Manifest_Array(names, m.Where("tags"));
        for (size_t t = 0; t < json_object_array_length(names); ++t) {
            const char* name = Manifest_Text(json_object_array_get_idx(names, t), m.Where("tags"));
            if (!name || !*name) Manifest_Fail(m.Where("tags"), "holds an empty tag");
            // Names are compared by content, so assets with the same tag share one pooled pointer.
            auto known = std::find_if(tags.names.begin(), tags.names.end(),
                                      [&](const char* n) { return !std::strcmp(n, name); });
            if (known == tags.names.end()) {
                pack.texts.emplace_back(name);
                // The pointer is kept while later names are added, so pack.texts must not move its
                // strings.
                tags.names.push_back(pack.texts.back().c_str());
                // push_back may have reallocated the list and left the old iterator dangling, so
                // it is taken anew.
                known = tags.names.end() - 1;
            }
            record.tags.push_back(*known);
        }
        m.CheckAllTaken();
        tags.assets.push_back(record);
    }
    Pack_TAGS(pack.writer, tags);
}

void Manifest_PackLanguages(json_object* value, ManifestPack& pack) {
    if (!value) return;
    ManifestMembers m(value, "languages");
    LanguageChunk chunk;
    chunk.header = 1;
    // Keys come first because their number decides how many texts each language needs.
    if (json_object* keys = m.Take("keys")) {
        Manifest_Array(keys, m.Where("keys"));
        for (size_t i = 0; i < json_object_array_length(keys); ++i)
            chunk.keys.push_back(Manifest_Text(json_object_array_get_idx(keys, i), m.Where("keys")));
    }
    if (json_object* languages = m.Take("languages")) {
        Manifest_Array(languages, m.Where("languages"));
        for (size_t l = 0; l < json_object_array_length(languages); ++l) {
            const std::string where = "languages.languages[" + std::to_string(l) + "]";
            ManifestMembers lm(json_object_array_get_idx(languages, l), where);
            LanguageRecord record;
            if (json_object* v = lm.Take("name")) record.name = Manifest_Text(v, lm.Where("name"));
            if (json_object* v = lm.Take("second")) record.second = Manifest_Text(v, lm.Where("second"));
            json_object* texts = lm.Take("texts");
            // Missing texts count as none, which passes only when there are no keys; with two
            // keys, a single text is refused and a null must stand in for the other.
            if (texts) {
                Manifest_Array(texts, lm.Where("texts"));
                for (size_t t = 0; t < json_object_array_length(texts); ++t)
                    record.texts.push_back(Manifest_Text(json_object_array_get_idx(texts, t), lm.Where("texts")));
            }
            // One text per key: a language may not say more or less than the table has keys.
            if (record.texts.size() != chunk.keys.size())
                Manifest_Fail(lm.Where("texts"), "must hold one text for each of the " +
                                                     std::to_string(chunk.keys.size()) + " keys");
            lm.CheckAllTaken();
            chunk.languages.push_back(record);
        }
    }
    m.CheckAllTaken();
    Pack_LANG(pack.writer, chunk);
}
