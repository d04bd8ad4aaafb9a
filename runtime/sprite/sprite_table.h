// The sprite table: every sprite of the running program by index, the game
// data's first. Indices are never reused while the program runs: a deleted
// sprite leaves a null slot. Names are owned by the table; a sprite points at
// its slot's name.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "runtime/io/async_request.h"

class CSprite;
struct SpriteRecord;

CSprite* Sprite_Get(int32_t index);
bool Sprite_Exists(int32_t index);
int32_t Sprite_Find(const char* name);
// The name of an existing sprite, else "<undefined>"; owned by the table.
const char* Sprite_Get_Name(int32_t index);
int32_t Sprite_Count();
// The number of slots, empty ones included.
int32_t Sprite_TableSize();
// Fills the table from the SPRT records read from the image (offset 0 slots stay null).
// False, with the reason, when a record's vector data is damaged.
bool SPRT_Load(const std::vector<SpriteRecord>& records, const uint8_t* image, std::string* error = nullptr);
// Makes the textures of every sprite that holds its frames as bitmaps.
void Sprite_InitTextures();
// Empties the table (before every game-data load).
void Sprite_Free_All();
void Sprite_Shutdown();

// Run-time slots. A new slot is named "__newsprite<index>" and holds an empty
// sprite; its name enters the lookup once the addition succeeds.
int32_t Sprite_NewSlot();
void Sprite_EnterName(int32_t index);
// Gives the newest slot up again (a failed addition).
void Sprite_GiveUpSlot(int32_t index);
int32_t Sprite_AddEmpty();
// The sprite of a slot inside the table, an empty one made (and named) for an empty slot.
CSprite* Sprite_EnsureSlot(int32_t index);
// True when a sprite was deleted; its pending loads are cancelled.
bool Sprite_Delete(int32_t index);
// A new slot holding a copy; -1 when the source does not exist.
int32_t Sprite_Duplicate(int32_t source);
// False for a source outside the table; an empty destination slot gets a sprite.
bool Sprite_Assign(int32_t destination, int32_t source);

// Loading from files (save area first, then the program folder). Image data
// is untrusted: sizes and frame counts are checked before anything is made.
int32_t Sprite_Add(const char* name, int32_t frames, int32_t collisionKind, bool removeBackground, bool smooth,
                   int32_t xOrigin, int32_t yOrigin);
bool Sprite_Replace(int32_t index, const char* name, int32_t frames, int32_t collisionKind, bool removeBackground,
                    bool smooth, int32_t xOrigin, int32_t yOrigin);
// Decodes on a job worker; the "Image Loaded" event (other 60) reports the
// outcome. A web address is downloaded through the texture loader's image
// requests.
// Downloads into new sprites for native extensions: a record for a new empty
// sprite (its index through the first argument), the answer's handler that
// fills the sprite and reports "Image Loaded", and the record's release.
struct SpriteDownloadHooks {
    void* (*newRecord)(int32_t* index, int32_t xOrigin, int32_t yOrigin, int32_t frames, int32_t flags);
    AsyncProcessFn loaded;
    AsyncCompleteFn release;
};
SpriteDownloadHooks Sprite_DownloadHooks();

int32_t Sprite_AddExt(const char* name, int32_t frames, int32_t xOrigin, int32_t yOrigin, bool prefetch);
// Lets the texture loader's image requests ask after sprites and fill them.
void Sprite_InstallImageRequests();
// Marks the pending asynchronous loads of a sprite cancelled.
void Sprite_CancelLoadsOf(int32_t index);
// Drops every pending asynchronous load without its event (game end, tests).
void Sprite_ResetLoads();

// The largest image a sprite is made from, in pixels per side and in all.
constexpr int32_t SPRITE_IMAGE_SIDE_MAX = 16384;
constexpr int64_t SPRITE_IMAGE_PIXELS_MAX = int64_t(1) << 26;
// The largest image file read for a sprite, in bytes.
constexpr uint64_t SPRITE_FILE_BYTES_MAX = uint64_t(1) << 28;
