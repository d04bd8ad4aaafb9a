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
#include "runtime/data/game_image.h"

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

// The debug-symbols file beside the game ("<game>.qvdebug"), when present.
struct DebugSymbols {
    std::vector<uint8_t> file;
    std::vector<uint32_t> entries;  // DBGI: per code index
    std::vector<uint32_t> offsets;  // DBGI: debug information offsets
    const uint8_t* scpt = nullptr;
    uint32_t scptSize = 0;
    uint32_t instCount = 0;
    const uint8_t* instData = nullptr;
    uint32_t instSize = 0;  // bytes of the INST chunk after its count
};
extern DebugSymbols g_DebugSymbols;
// The line table (bytes, a whole number of {offset, position} pairs) and the
// source text of a code index, from the debug symbols. False without a table;
// the text is null when the SCPT chunk gives none. Every offset is checked
// against the file, and a text must end inside it.
bool DebugSymbols_CodeInfo(int32_t codeIndex, const uint8_t** table, int32_t* bytes, const char** text);
// The name the INST chunk gives the k-th instance creation code; null when
// the file has no such entry or it lies outside the file.
const char* DebugSymbols_InstanceName(uint32_t k);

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
// The OBJT chunk reader (object_load.cpp): builds, links and completes every
// object of the object table, then adds the internal object. False (reported)
// when the chunk cannot be read.
bool OBJT_Load(const GameChunk& chunk);
// Links parents and completes every object's event map (inheritance, then
// collision expansion); the load does this once after reading the records.
void Object_LinkAll();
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
