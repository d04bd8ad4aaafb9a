// The language table of the game data: entry keys and, per language, one
// text for each key. It is read once per game and kept; its texts stay in the
// loaded game data.
#pragma once

#include <cstdint>

struct LanguageChunk;

class Language_Manager {
public:
    // State 0 when a table was loaded, -1 when the chunk held no language or
    // no entry (then both counts are 0).
    static void Load(const LanguageChunk& chunk);
    static void Reset();

    static int32_t State();
    static int32_t LanguageCount();
    static int32_t EntryCount();
    // Null outside the table or for a text the game data leaves out.
    static const char* Key(int32_t entry);
    static const char* LanguageName(int32_t language);
    static const char* Text(int32_t language, int32_t entry);
};
