// The game image in memory and the plain records its readers fill: the chunk
// handle, the image's bounds, the tables kept from the pre-scan and the
// header with what start-up derives from it. The host's loader writes them;
// every area reads them. The readers themselves live with the host.
//
// The image is read into memory whole and stays for the whole run; readers
// keep pointers into it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "runtime/data/chunk_in.h"
#include "runtime/data/chunk_layouts.h"

// One chunk of the image: its tag, the file offset and size of its data.
struct GameChunk {
    uint32_t tag;
    uint32_t offset;
    uint32_t size;
    uint8_t* data;

    // A bounds-checked reader over this chunk.
    ChunkIn In() const;
};

// The image and what the readers keep of it.
extern uint8_t* g_pGameData;
extern uint32_t g_GameDataSize;
extern uint8_t* g_pGameDataEnd;

struct GameImageTables {
    uint32_t stringCount = 0;
    const uint8_t* stringOffsets = nullptr;  // stringCount u32 file offsets
    bool hasCodeChunk = false;
    uint32_t codeEntryCount = 0;  // from the compiled-code descriptor
    const uint8_t* variChunk = nullptr;
    uint32_t variWords = 0;
    uint32_t globCount = 0;
    const uint8_t* globList = nullptr;
    uint32_t kxenCount = 0;
    const uint8_t* kxenList = nullptr;
    uint8_t* tpag = nullptr;  // the TPAG chunk's data (entries are patched by TXTR_Load)
    uint32_t tpagSize = 0;
    std::vector<const char*> features;
};
extern GameImageTables g_GameImage;

// The header as read from the image, and what start-up derives from it.
extern GameHeader g_GameHeader;
extern const uint8_t* g_pHeaderChunk;
extern bool g_GameHeaderRead;
extern bool g_NewCodeLayout;       // format version 15 and above
extern bool g_NewGameModel;        // header word at 44 is 2 or more
extern bool g_ExtensionStartFlag;  // header flag bit 16
extern double g_HeaderGameSpeed;   // 0 unless the header gives one

// Copies of the header's texts, kept apart from the image, which is freed at shutdown.
extern std::string g_GameName;     // names the save folder; empty for none
extern std::string g_ConfigName;   // "Default" when the header gives none
extern std::string g_DisplayName;  // "Made with Tessaron" until a header of version 10+ gives one

// What the walk hands to the graphics back end, which fills the table at its
// install: its readers of the texture-group and embedded-image chunks (false
// when the chunk cannot be read; the walk then rejects it), its linking of
// groups to pages, and the texture made for each texture page. Until then the
// chunks are skipped, linking does nothing and each page's texture id is its
// index (0 upward).
struct GameDataTextureServices {
    bool (*readGroups)(const GameChunk& chunk) = [](const GameChunk&) { return true; };
    bool (*readEmbedded)(const GameChunk& chunk) = [](const GameChunk&) { return true; };
    void (*link)() = [] {};
    int32_t (*createPageTexture)(const TexturePage& page, uint32_t pageIndex) =
        [](const TexturePage&, uint32_t pageIndex) { return int32_t(pageIndex); };
};
extern GameDataTextureServices g_GameDataTextureServices;
