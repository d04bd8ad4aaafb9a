/*
 * Loads each effect's definition file, checks that it parses as a JSON object and passes the
 * unparsed text on to Pack_FEDS.
 */
#include "tools/packgame/manifest_effects.h"

#include <string>
#include <vector>

#include "tools/packgame/chunk_writers.h"
#include "tools/packgame/manifest.h"
#include "tools/packgame/manifest_json.h"

void Manifest_PackEffects(json_object* value, ManifestPack& pack) {
    if (!value) return;
    Manifest_Array(value, "effects");
    std::vector<EffectDefinitionSource> definitions;
    for (size_t i = 0; i < json_object_array_length(value); ++i) {
        const std::string where = "effects[" + std::to_string(i) + "]";
        ManifestMembers m(json_object_array_get_idx(value, i), where);
        EffectDefinitionSource definition;
        if (json_object* v = m.Take("name")) definition.name = Manifest_Text(v, m.Where("name"));
        if (!definition.name) Manifest_Fail(where, "has no name");
        json_object* file = m.Take("file");
        const char* fileName = file ? Manifest_Text(file, m.Where("file")) : nullptr;
        if (!fileName) Manifest_Fail(where, "has no file");
        const std::vector<uint8_t>& bytes = pack.ReadFile(fileName);
        // The program parses the text when it loads it; a broken one stops the packing here instead.
        pack.texts.emplace_back(bytes.begin(), bytes.end());
        json_tokener* tokener = json_tokener_new();
        // Parsing is only a check, and its result is dropped. Text that ends too early, such as
        // {"name": with nothing after it, leaves the tokener waiting for more instead of reporting
        // success, so it counts as broken too.
        json_object* parsed = json_tokener_parse_ex(tokener, pack.texts.back().c_str(), int(pack.texts.back().size()));
        const bool broken = json_tokener_get_error(tokener) != json_tokener_success || !parsed ||
                            !json_object_is_type(parsed, json_type_object);
        // The error state lives in the tokener, so it is read before this call. The parsed object
        // is released separately, and before Manifest_Fail can leave the function.
        json_tokener_free(tokener);
        if (parsed) json_object_put(parsed);
        if (broken) Manifest_Fail(m.Where("file"), "is not a JSON object");
        // Taken from the copy in pack.texts, which is a deque: adding the next effect's text does
        // not move this one.
        definition.text = pack.texts.back().c_str();
        m.CheckAllTaken();
        definitions.push_back(definition);
    }
    Pack_FEDS(pack.writer, definitions);
}
