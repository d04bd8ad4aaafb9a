// The game data file: finding and reading it, the pre-scan, the chunk walk
// with its dispatch table, and the preparation of the game.
//
// The image is read into memory whole and stays for the whole run; readers
// keep pointers into it. It is untrusted: the pre-scan checks the FORM size
// and that every chunk lies inside the image before any reader runs, and
// every reader goes through ChunkIn, which checks each field. A malformed
// file ends the load with a message naming the fault.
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

// Reads one chunk kind. Returns false when the chunk cannot be read; the
// reader reports why with GameData_Reject (or the walk names the chunk).
using ChunkReaderFn = bool (*)(const GameChunk& chunk);

struct ChunkReaderRow {
    uint32_t tag;
    ChunkReaderFn read;
};

// The walk's dispatch table (chunk_walk.cpp), ended by a row with tag 0.
extern const ChunkReaderRow g_ChunkReaders[];
// The pre-scan's table (game_prescan.cpp), ended by a row with tag 0.
extern const ChunkReaderRow g_PrescanReaders[];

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

// The debug-symbols file beside the game ("<game>.qvdebug"), when present.
struct DebugSymbols {
    std::vector<uint8_t> file;
    std::vector<uint32_t> entries;  // DBGI: per code index
    std::vector<uint32_t> offsets;  // DBGI: debug information offsets
    const uint8_t* scpt = nullptr;
    uint32_t scptSize = 0;
    uint32_t instCount = 0;
    const uint8_t* instData = nullptr;
};
extern DebugSymbols g_DebugSymbols;

// The default game file: "data.win" in the folder of the program at
// programPath, taken as the game file path when it opens for reading;
// otherwise the path stays as it was.
void Runner_FindDefaultGameFile(const std::string& programPath);
// The running program's own path (empty when it cannot be known).
std::string Host_ProgramPath();
void RunnerLoadGame();
// The pre-scan: header, strings, code and variable tables, extensions, and
// the registration of every builtin. False when the file is refused.
bool Code_Load(uint8_t* image, uint32_t size);
bool LoadGameData();
bool GameData_ProcessChunks(uint8_t* image, uint32_t size);
bool GEN8_Load(const GameChunk& chunk);
bool TXTR_Load(const GameChunk& chunk);
bool PrepareGame();
bool Runner_InitTextures();
void Code_FreeTables();

// Reports a malformed chunk (a runtime error) and fails the load.
void GameData_Reject(const char* message);
// Reads the chunk through layout(ChunkIn&, table); false, with the fault
// rejected, when it does not fit.
template <class Table, class Layout>
bool GameChunk_Read(const GameChunk& chunk, Table& table, Layout layout) {
    ChunkIn in = chunk.In();
    layout(in, table);
    if (in.Ok()) return true;
    GameData_Reject(in.Error());
    return false;
}
// Reads the whole header (fullscreen dropped in a window, a window side above
// HEADER_WINDOW_SIDE_MAX held to it); false, with the fault rejected, when it
// does not fit.
bool GameData_ReadHeader(const GameChunk& chunk, GameHeader& header);
constexpr uint32_t HEADER_WINDOW_SIDE_MAX = 16384;
// Keeps an image made in memory (tests, a built-in image) as the game image.
void GameData_SetImage(std::vector<uint8_t> image);
// Forgets the image and everything kept from it.
void GameData_Reset();
// Between two runs: forgets the game file path, the cached program and save
// folders, the header's identifier words and the debug symbols.
void GameData_ResetGlobals();
