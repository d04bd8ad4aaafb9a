// The pre-scan: before any other chunk is read, the FORM size and the place
// of every chunk are checked, the header is read and every builtin is
// registered; the string, code and variable tables and the extensions are
// taken on the way.
#include <algorithm>
#include <cstdio>

#include "runtime/core/error_report.h"
#include "runtime/core/runner_flags.h"
#include "runtime/host/error_runtime.h"
#include "runtime/host/game_data.h"
#include "runtime/host/host_seams.h"
#include "runtime/host/runtime_install.h"
#include "runtime/script/builtin_modules.h"
#include "runtime/script/console.h"
#include "runtime/script/console_log.h"


namespace {

bool Prescan_Strings(const GameChunk& chunk) {
    Log_Verbose("ID_STRG\n");
    std::vector<const char*> texts;
    if (!GameChunk_Read(chunk, texts, TextTable_Layout<ChunkIn>)) return false;
    g_GameImage.stringCount = uint32_t(texts.size());
    g_GameImage.stringOffsets = chunk.data + 4;
    return true;
}

void WriteBuiltinStep(const char* text) {
    Log_Verbose("%s", text);
}

bool Prescan_Header(const GameChunk& chunk) {
    Log_Verbose("Get Header Information\n");
    if (!GameData_ReadHeader(chunk, g_GameHeader)) return false;
    g_pHeaderChunk = chunk.data;
    g_GameHeaderRead = true;
    const GameHeader& h = g_GameHeader;
    g_ConfigName = h.configName ? h.configName : "Default";
    g_GameName = h.gameName ? h.gameName : "";
    if (h.version >= 10 && h.displayName) g_DisplayName = h.displayName;
    g_WithholdExternalBuiltins = g_RunnerFlags.steamOption || (h.windowFlags & HEADER_FLAG_NO_EXTERNALS) != 0;
    g_ExtensionStartFlag = (h.windowFlags & HEADER_FLAG_EXTENSION_START) != 0;
    g_NewCodeLayout = h.version >= 15;
    Log_Verbose("InitKXLFunctions\n");
    g_NewGameModel = h.gameModel >= 2;
    Console_SetNewGameModel(g_NewGameModel);
    Builtin_SetLogSink(WriteBuiltinStep);
    InitKXLFunctions(Runtime_BuiltinOrder());
    return true;
}

bool Prescan_Code(const GameChunk&) {
    Log_Verbose("Code_Load()\n");
    // The code is compiled into the program: the entry count comes from the
    // compiled-code descriptor, not from this chunk.
    g_GameImage.hasCodeChunk = true;
    return true;
}

bool Prescan_Variables(const GameChunk& chunk) {
    Log_Verbose("VARI_Load()\n");
    if (!GameData_PrescanVariables(chunk)) return false;
    g_GameImage.variChunk = chunk.data;
    g_GameImage.variWords = chunk.size / 4;
    return true;
}

}  // namespace

bool GameData_ReadHeader(const GameChunk& chunk, GameHeader& header) {
    header = GameHeader{};
    if (!GameChunk_Read(chunk, header, GEN8_Layout<ChunkIn>)) return false;
    if (g_RunnerFlags.inAWindow) header.windowFlags &= ~HEADER_FLAG_FULLSCREEN;
    // The window size is read as a signed size by everything that places and
    // sizes the window: a word beyond the largest window is held to it.
    if (header.windowWidth > HEADER_WINDOW_SIDE_MAX || header.windowHeight > HEADER_WINDOW_SIDE_MAX) {
        Log_Debug("Game header window size %ux%u is held to %u\n", header.windowWidth, header.windowHeight,
                  HEADER_WINDOW_SIDE_MAX);
        header.windowWidth = std::min(header.windowWidth, HEADER_WINDOW_SIDE_MAX);
        header.windowHeight = std::min(header.windowHeight, HEADER_WINDOW_SIDE_MAX);
    }
    return true;
}

const ChunkReaderRow g_PrescanReaders[] = {
    {ChunkTag("STRG"), Prescan_Strings},
    {ChunkTag("GEN7"), Prescan_Header},
    {ChunkTag("GEN8"), Prescan_Header},
    {ChunkTag("GENL"), Prescan_Header},
    {ChunkTag("CODE"), Prescan_Code},
    {ChunkTag("VARI"), Prescan_Variables},
    {ChunkTag("EXTN"), GameData_PrescanExtensions},
    {0, nullptr},
};

bool Code_Load(uint8_t* image, uint32_t size) {
    ErrorLoadingScope loading;
    g_pGameData = image;
    g_GameDataSize = size;
    g_pGameDataEnd = image ? image + size : nullptr;
    // Nothing of an earlier image may survive into this one.
    uint32_t codeEntryCount = g_GameImage.codeEntryCount;
    g_GameImage = GameImageTables{};
    g_GameImage.codeEntryCount = codeEntryCount;
    g_GameHeaderRead = false;
    g_pHeaderChunk = nullptr;
    uint32_t formSize = size >= 8 ? Image_ReadU32(image + 4) : 0;
    if (size < 8 || formSize != size - 8) {
        Error_Report("Error attempting to load wad file with unexpected size %d szFORM %d\n", int(size),
                     int(formSize));
        return false;
    }
    // Every chunk must lie inside the image before any reader sees one.
    for (uint32_t at = 8; at < size;) {
        if (size - at < 8) {
            GameData_Reject("Malformed game data: a chunk header is cut off at the end of the file");
            return false;
        }
        uint32_t chunkSize = Image_ReadU32(image + at + 4);
        if (chunkSize > size - at - 8) {
            char message[200];
            std::snprintf(message, sizeof message,
                          "Malformed game data: chunk %s at byte %u runs past the end of the file (%u bytes)",
                          ChunkTagText(Image_ReadU32(image + at)).text, at, chunkSize);
            GameData_Reject(message);
            return false;
        }
        at += 8 + chunkSize;
    }
    for (uint32_t at = 8; at < size;) {
        GameChunk chunk{Image_ReadU32(image + at), at + 8, Image_ReadU32(image + at + 4), image + at + 8};
        at += 8 + chunk.size;
        if (chunk.size == 0) continue;
        for (const ChunkReaderRow* row = g_PrescanReaders; row->tag; ++row) {
            if (row->tag != chunk.tag) continue;
            if (!row->read(chunk)) return false;
            break;
        }
    }
    if (!g_GameHeaderRead) {
        GameData_Reject("Malformed game data: the file has no header chunk");
        return false;
    }
    return true;
}
