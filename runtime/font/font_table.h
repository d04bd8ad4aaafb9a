// The font table: one slot per font index, game-data fonts first, fonts made
// at run time after them. Slots are never compacted and an index is never
// reused except by replacing a sprite font in place; a deleted font leaves an
// empty slot that every lookup answers as missing.
#pragma once

#include <cstdint>
#include <vector>

class CFontKX;
struct FontRecord;

// Start of the game-data walk: the FreeType library is ready and the table empty.
void Font_Init_FreeType();
// Fills the table from checked FONT records; entries are file offsets into image.
void FONT_Load(const std::vector<FontRecord>& records, const uint8_t* image);
// Runner shutdown: every font's own texture released, the table emptied.
void Font_Shutdown();

CFontKX* Font_Get(int32_t index);
bool Font_Exists(int32_t index);
int32_t Font_Count();
int32_t Font_CountUsed();
// "<undefined>" for a bad index or an empty slot.
const char* Font_Get_Name(int32_t index);
int32_t Font_Find(const char* name);

// The font builtins' back ends: the new index, or -1 when the font could not be made.
int32_t Font_AddFreeType(const char* file, float size, bool bold, bool italic, int32_t first, int32_t last);
int32_t Font_AddSprite(int32_t sprite, int32_t first, bool proportional, int32_t separation);
int32_t Font_AddSpriteExt(int32_t sprite, const char* mapping, bool proportional, int32_t separation);
bool Font_ReplaceSprite(int32_t font, int32_t sprite, int32_t first, bool proportional, int32_t separation);
bool Font_ReplaceSpriteExt(int32_t font, int32_t sprite, const char* mapping, bool proportional, int32_t separation);
bool Font_Delete(int32_t index);
