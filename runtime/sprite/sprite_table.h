// The sprite table: every sprite of the running program by index, the game
// data's first. Indices are never reused while the program runs: a deleted
// sprite leaves a null slot. Names are owned by the table; a sprite points at
// its slot's name.
#pragma once

#include <cstdint>
#include <vector>

class CSprite;
struct SpriteRecord;

CSprite* Sprite_Get(int32_t index);
bool Sprite_Exists(int32_t index);
int32_t Sprite_Find(const char* name);
// The name of an existing sprite, else "<undefined>"; owned by the table.
const char* Sprite_Get_Name(int32_t index);
int32_t Sprite_Count();
// Fills the table from the SPRT records read from the image (offset 0 slots stay null).
void SPRT_Load(const std::vector<SpriteRecord>& records, const uint8_t* image);
// Empties the table (before every game-data load).
void Sprite_Free_All();
void Sprite_Shutdown();
