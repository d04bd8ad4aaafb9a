// The texture loader: turns the need for a texture or a texture group into
// file reads, decodes on the job workers and GPU uploads, through requests
// with explicit state machines advanced once a frame by Update.
//
// Threads: only the main thread runs the state machines and makes GPU
// objects. Read and decode completions arrive on job workers; they store
// their result into the request found by id and change its state, under
// "TextureLoadMutex", which every list walk also holds. A request waiting for
// a completion (Reading, Decoding) is never deleted, so a completion always finds it.
#pragma once

#include <cstdint>

class Mutex;

namespace TextureLoadManager {

// A page request's states, in the order a load goes through them.
enum class TextureRequestState : int32_t {
    None = -1,         // no such request
    New = 0,           // the texture's record is looked up
    Start = 1,         // the page file is named, then read or its read started
    Reading = 2,       // waiting for a worker's read
    Read = 3,          // the bytes are in: a worker's decode is started
    Decoding = 4,      // waiting for a worker's decode
    Create = 5,        // the native is made from the encoded bytes (decoded when first bound)
    Decoded = 6,       // the native is made and the decoded pixels uploaded
    Prefetch = 7,      // the GPU is asked to have the texture ready
    Loaded = 8,        // ends true
    Cancelled = 9,     // ends true
    Finished = 10,     // Update unlinks and deletes it
    NoTexture = 11,    // ends false: the index names no texture
    ReadFailed = 12,   // ends false: the page file could not be read or made into a texture
    DecodeFailed = 13, // ends false: a worker could not decode it
    Failed = 14,       // ends false
};

// A group request's states.
enum class GroupRequestState : int32_t {
    New = 0,        // a page request is made for each texture of the group
    Waiting = 1,    // until the group has loaded, failed or been cancelled
    Loaded = 2,     // ends true
    Cancelled = 3,  // ends true
    Finished = 4,   // Update deletes it
    NoGroup = 5,    // ends false
    Failed = 6,     // ends false
};

void Init();
// "TextureLoadMutex", which every request list walk and every completion holds.
Mutex& LoadLock();
// Drops every request (shutdown, tests); none may be waiting for a completion.
void Shutdown();
bool LoadGroup(int32_t group, bool prefetch, bool queue);
bool UnloadGroup(int32_t group);
void Update();
// Id of a group request for the group (with prefetch set when prefetch is asked), or -1.
int32_t FindGroupRequest(int32_t group, bool prefetch);
bool GroupRequestExists(int32_t id);
TextureRequestState FindTextureRequestState(int32_t id);
void CancelGroupRequests(int32_t group, bool cascade);
void CancelTextureRequests(int32_t texture, bool cascade);
int32_t TextureRequestCount();
int32_t GroupRequestCount();

extern bool g_OnDemand;      // drawing requests loads
extern bool g_Asynchronous;  // drawing's requests are queued and advanced per frame
extern bool g_Debug;
extern int32_t g_LoadingSprite;

// Reads a page file by name (beside the game data by default) into memory-manager
// memory the caller owns; false when it cannot be read. Tests replace it.
using FileReader = bool (*)(const char* name, uint8_t** data, int32_t* length);
void SetFileReader(FileReader reader);

}  // namespace TextureLoadManager

// The texture pages, texture groups and embedded images of the game data:
// installs the page factory and the chunk readers (made by Init).
void TextureLoadManager_InstallGameData();
struct TexturePage;
// The texture of one texture page record; its mip-level count is held to
// PAGE_MIP_LEVELS_MAX.
int32_t GR_Texture_Create_For_Page(const TexturePage& page, uint32_t pageIndex);
constexpr uint32_t PAGE_MIP_LEVELS_MAX = 31;

// The texture-group overlay of the debug text pass: a title, a header line,
// then each group's name and status ("Fetched", "Loaded", "Loading" or
// "Unloaded") a line height apart; groups of the runtime's own ("__QV__")
// are left out. The overlay's text routine and its font's text width are
// handed in.
using DebugTextDraw = void (*)(float x, float y, const char* text);
using DebugTextWidth = int32_t (*)(const char* text, int32_t maximum);
void TextureGroup_Draw_Info(DebugTextDraw draw, DebugTextWidth width, int32_t lineHeight);
const char* TextureGroup_Status_Text(int32_t group);

bool TextureLoadManager_EnsureLoaded(int32_t index, bool report, bool force, bool sync, bool allowGroup);
