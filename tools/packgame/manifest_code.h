// The manifest's code sections: the scripts with their indices, and the lists
// of global initialisers and game-end code. Code is named by its compiled
// entry ("kxl_Script_walk", "kxl_GlobalScript_walk"); the packer writes the
// entry's position in the program's list (app/compiled_code.def) as its code
// index, so a manifest can only name code the program has.
#pragma once

#include <cstdint>
#include <string>

struct json_object;
struct ManifestPack;

// "scripts": [{"index": 0, "name": "kxl_Script_walk", "constructor": false}, ...]
void Manifest_PackScripts(json_object* value, ManifestPack& pack);
// "globalInit": ["kxl_GlobalScript_walk", ...], run in this order at start.
void Manifest_PackGlobalInit(json_object* value, ManifestPack& pack);
// "gameEnd": ["kxl_...", ...], run by game_end.
void Manifest_PackGameEnd(json_object* value, ManifestPack& pack);

// The compiled entries in code-index order; the program's list unless a test
// installs its own (null restores it). Returns the previous list.
struct ManifestEntryList {
    const char* const* names;
    int count;
};
ManifestEntryList Manifest_SetCompiledEntries(ManifestEntryList entries);
// The code index of a compiled entry's name; fails (naming where) when the
// program has no such entry.
uint32_t Manifest_CodeIndexOf(const char* name, const std::string& where);
