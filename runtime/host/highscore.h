// The highscore table: the ten best scores with a player name each, kept
// between runs in "hiscore.dat" in the save folder. Position 1 is the best.
//
// File layout (little-endian): "HISC", u32 file size, then ten entries, each
// u32 name length L, L bytes of name, 0xF0 padding up to a multiple of 4,
// i32 score. An entry without a name is a zero length and a zero score.
// Main thread only.
#pragma once

#include <cstdint>
#include <string>

constexpr int HIGHSCORE_ENTRIES = 10;
// A name longer than this in the file ends the reading.
constexpr uint32_t HIGHSCORE_NAME_MAX = 256;

// Every entry "<nobody>" with 0 (the changed flag is left as it is).
void HighScore_Clear();
// Reads "hiscore.dat" from the save folder when it is a valid file; clears the changed flag.
void HighScore_Load();
// Writes the file when an entry was added since the last load or save; clears the flag.
void HighScore_Save();
// Inserts before the first entry with a strictly lower score (equal scores
// stay ahead); nothing when none is lower.
void HighScore_Add(const char* name, int32_t score);
// Position 1-10: the name (null for an entry without one) and the score.
// Outside 1-10: null and 0.
const char* HighScore_GetName(int position);
int32_t HighScore_GetValue(int position);
bool HighScore_Changed();

// "hiscore.dat" in the save folder; empty while there is no save folder.
std::string HighScore_FilePath();
