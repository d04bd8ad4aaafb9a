/*
 * Turns names of compiled entries into their positions in the entry list and writes them as
 * scripts, global initialisers and game-end code. The lookups all go through CodeIndexOf, which
 * searches the shared g_entries; a list installed with Manifest_SetCompiledEntries therefore
 * affects only packing done after it. An unknown name stops the packing.
 */
#include "tools/packgame/manifest_code.h"

#include <cstring>
#include <string>
#include <vector>

#include "app/compiled_entry_names.h"
#include "tools/packgame/chunk_writers.h"
#include "tools/packgame/manifest.h"
#include "tools/packgame/manifest_json.h"

namespace {

ManifestEntryList g_entries{compiled_entries::kNames, compiled_entries::kCount};

// Compares whole names, case included; the first match wins. Manifest_Fail does not return, so
// nothing follows it.
uint32_t CodeIndexOf(const char* name, const std::string& where) {
    for (int i = 0; i < g_entries.count; ++i)
        if (std::strcmp(g_entries.names[i], name) == 0) return uint32_t(i);
    Manifest_Fail(where, std::string("names no compiled entry: ") + name);
}

// Keeps the manifest's order and any repeats: a name listed twice gives its index twice.
std::vector<uint32_t> CodeList(json_object* value, const std::string& where) {
    Manifest_Array(value, where);
    std::vector<uint32_t> codes;
    for (size_t i = 0; i < json_object_array_length(value); ++i) {
        std::string at = where + "[" + std::to_string(i) + "]";
        const char* name = Manifest_Text(json_object_array_get_idx(value, i), at);
        if (!name) Manifest_Fail(at, "must name a compiled entry");
        codes.push_back(CodeIndexOf(name, at));
    }
    return codes;
}

}  // namespace

ManifestEntryList Manifest_SetCompiledEntries(ManifestEntryList entries) {
    ManifestEntryList previous = g_entries;
    // Only names is tested; with null names the given count is ignored.
    g_entries =
        entries.names ? entries : ManifestEntryList{compiled_entries::kNames, compiled_entries::kCount};
    return previous;
}

void Manifest_PackScripts(json_object* value, ManifestPack& pack) {
    if (!value) return;
    Manifest_Array(value, "scripts");
    std::vector<ScriptSource> scripts;
    for (size_t i = 0; i < json_object_array_length(value); ++i) {
        std::string where = "scripts[" + std::to_string(i) + "]";
        ManifestMembers m(json_object_array_get_idx(value, i), where);
        json_object* index = m.Take("index");
        json_object* name = m.Take("name");
        if (!index || !name) Manifest_Fail(where, "needs an index and a name");
        uint32_t at = uint32_t(Manifest_Unsigned(index, m.Where("index"), 0xffff));
        ScriptSource script;
        script.present = true;
        script.name = Manifest_Text(name, m.Where("name"));
        // 11 is the length of the prefix, so "kxl_GlobalScript_walk" is refused here even though
        // it may be a compiled entry.
        if (!script.name || std::strncmp(script.name, "kxl_Script_", 11) != 0)
            Manifest_Fail(m.Where("name"), "must name a kxl_Script_ entry");
        script.codeIndex = CodeIndexOf(script.name, m.Where("name"));
        // The top bit marks a constructor and the lower bits keep the index: 5 becomes 0x80000005.
        if (json_object* v = m.Take("constructor"))
            if (Manifest_Boolean(v, m.Where("constructor"))) script.codeIndex |= 0x80000000u;
        m.CheckAllTaken();
        // Items may come in any order. Index 3 given first makes four slots, and 0 to 2 stay not
        // present until an item fills them. The duplicate check relies on the slot existing, so it
        // follows the resize.
        if (at >= scripts.size()) scripts.resize(at + 1);
        if (scripts[at].present) Manifest_Fail(m.Where("index"), "is given twice");
        scripts[at] = script;
    }
    Pack_SCPT(pack.writer, scripts);
}

void Manifest_PackGlobalInit(json_object* value, ManifestPack& pack) {
    if (!value) return;
    std::vector<uint32_t> codes = CodeList(value, "globalInit");
    Pack_GLOB(pack.writer, codes);
}

void Manifest_PackGameEnd(json_object* value, ManifestPack& pack) {
    if (!value) return;
    std::vector<uint32_t> codes = CodeList(value, "gameEnd");
    Pack_KXEN(pack.writer, codes);
}

uint32_t Manifest_CodeIndexOf(const char* name, const std::string& where) {
    return CodeIndexOf(name, where);
}
