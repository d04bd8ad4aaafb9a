/*
 * Holds the single definitions of the image globals, which stay null, zero or at their defaults
 * until written, and turns a chunk handle into a reader.
 */
#include "runtime/data/game_image.h"

#include <utility>

#include "runtime/core/service_census.h"

uint8_t* g_pGameData = nullptr;
uint32_t g_GameDataSize = 0;
uint8_t* g_pGameDataEnd = nullptr;
GameImageTables g_GameImage;

GameHeader g_GameHeader;
const uint8_t* g_pHeaderChunk = nullptr;
bool g_GameHeaderRead = false;
bool g_NewCodeLayout = false;
bool g_NewGameModel = false;
bool g_ExtensionStartFlag = false;
double g_HeaderGameSpeed = 0;
std::string g_GameName;
std::string g_ConfigName = "Default";
std::string g_DisplayName = "Made with Tessaron";

GameDataTextureServices g_GameDataTextureServices;
const bool g_gameDataTextureServicesListed =
    (ServiceCensus_Add("GameDataTextureServices", g_GameDataTextureServices), true);

// Uses the image globals as they are at the call, so both must be set first.
ChunkIn GameChunk::In() const {
    return ChunkIn(g_pGameData, g_GameDataSize, offset, size, tag);
}

