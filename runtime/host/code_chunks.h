// Readers of the chunks that describe the game's code: the scripts (SCPT),
// the global initialisers (GLOB), the game-end code (KXEN), and the variable
// and function references of the code (VARI, read by the pre-scan; FUNC).
#pragma once

struct GameChunk;

bool SCPT_Load(const GameChunk& chunk);
bool GLOB_Load(const GameChunk& chunk);
bool KXEN_Load(const GameChunk& chunk);
bool VARI_Load(const GameChunk& chunk);
bool FUNC_Load(const GameChunk& chunk);
