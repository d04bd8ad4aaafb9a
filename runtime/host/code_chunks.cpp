// Code chunks: each is read through its layout, then handed to the script
// runtime, which binds it.
#include "runtime/host/code_chunks.h"

#include <cstdio>

#include "runtime/host/game_data.h"
#include "runtime/script/code_binding.h"
#include "runtime/script/script.h"

namespace {

bool ReadCodeList(const GameChunk& chunk, uint32_t& count, const uint8_t*& list,
                  void (*keep)(const std::vector<uint32_t>&)) {
    std::vector<uint32_t> codes;
    if (!GameChunk_Read(chunk, codes, CodeList_Layout<ChunkIn>)) return false;
    count = uint32_t(codes.size());
    list = chunk.data + 4;
    keep(codes);
    return true;
}

// Only the layouts of format version 15 and above are read; an older file's
// tables would be misread, so they are refused.
bool NewLayout(const GameChunk& chunk) {
    if (g_NewCodeLayout) return true;
    char message[160];
    std::snprintf(
        message, sizeof message,
        "Malformed game data: the %s chunk of format version %u is not supported (15 and above are)",
        ChunkTagText(chunk.tag).text, unsigned(g_GameHeader.version));
    GameData_Reject(message);
    return false;
}

}  // namespace

bool SCPT_Load(const GameChunk& chunk) {
    std::vector<ScriptSource> scripts;
    return GameChunk_Read(chunk, scripts, SCPT_Layout<ChunkIn>) && Script_Load(scripts);
}

bool GLOB_Load(const GameChunk& chunk) {
    return ReadCodeList(chunk, g_GameImage.globCount, g_GameImage.globList, Code_SetGlobalInitList);
}

bool KXEN_Load(const GameChunk& chunk) {
    return ReadCodeList(chunk, g_GameImage.kxenCount, g_GameImage.kxenList, Code_SetGameEndList);
}

bool VARI_Load(const GameChunk& chunk) {
    VariableTable table;
    return NewLayout(chunk) && GameChunk_Read(chunk, table, VARI_Layout<ChunkIn>) &&
           Code_LoadVariableReferences(table, g_pGameData, g_GameDataSize);
}

bool FUNC_Load(const GameChunk& chunk) {
    FunctionTable table;
    return NewLayout(chunk) && GameChunk_Read(chunk, table, FUNC_Layout<ChunkIn>) &&
           Code_LoadFunctionReferences(table, g_pGameData, g_GameDataSize);
}
