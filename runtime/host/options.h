// Reading the options record (runtime/data/game_options.h): the game's
// options from the OPTN chunk and the host settings of "options.ini" beside
// the game data file, and the settings derived from them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "runtime/data/game_options.h"

struct GameChunk;
class IniFile;

// Reads the chunk into the record; false when a new-layout chunk has a layout
// version other than 2 (the record keeps its defaults) or the chunk is malformed.
bool OPTN_Load(const GameChunk& chunk);
// Applies "options.ini": pre-graphics libraries and "Windows" keys, then "DEFAULT" keys.
void Runner_ReadOptionsIni(IniFile* file);
// The sleep margin in effect: the command line's, else the options file's, else the game's.
int32_t Options_SleepMargin();
extern int32_t g_SleepMarginCommandLine;
