// Texture groups (pages that travel in the game data or load from files
// beside it, on demand) and the embedded-image table with its fallback image.
// Both tables point into the game data image, which stays for the whole run;
// the run's shutdown clears them before the image goes.
#pragma once

#include <cstdint>

struct TPE;

struct TextureGroup {
    const char* name = "";
    const char* directory = nullptr;
    const char* extension = nullptr;
    int32_t loadType = 0;  // 0 inside the game data, 1 separate files loaded on demand
    // [0] every page resident, [1] also every GPU object made, [2] some page failed.
    uint8_t status[4] = {};
    int32_t textureCount = 0, spriteCount = 0, fontCount = 0, tilesetCount = 0;
    int32_t* textures = nullptr;  // own copy; page numbers, then texture indices once bound
    const uint8_t* sprites = nullptr;
    const uint8_t* fonts = nullptr;
    const uint8_t* tilesets = nullptr;
};

struct EmbeddedImage {
    const char* name = "";
    TPE* tpe = nullptr;
};

// Readers over a chunk's bytes; offsets inside count from the image start.
// False (and nothing kept) when the version is refused or a record lies outside the image.
bool TextureGroup_ReadChunk(uint8_t* image, uint32_t imageSize, uint32_t chunkOffset, uint32_t chunkSize);
bool EmbeddedImage_ReadChunk(uint8_t* image, uint32_t imageSize, uint32_t chunkOffset, uint32_t chunkSize);
void TextureGroup_Clear();

int32_t TextureGroup_Count();
TextureGroup* TextureGroup_Get(int32_t group);
TextureGroup* TextureGroup_Find(const char* name, int32_t* index);
TextureGroup* TextureGroup_Find_By_Texture(int32_t texture);
int32_t TextureGroup_Get_Status(int32_t group);
void TextureGroup_Update_Status(int32_t group);
void TextureGroup_Remap_Pages(const int32_t* pageTextures, int32_t pageCount);
void TextureGroup_Assign_Textures();
bool TextureGroup_IsInternal(const TextureGroup* group);

EmbeddedImage* EmbeddedImage_Find(const char* name, bool substring);
EmbeddedImage* EmbeddedImage_Find_Fallback();
EmbeddedImage* EmbeddedImage_Fallback();
