#include "runtime/data/game_image.h"

#include <utility>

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

namespace {
TextureGroupHooks g_textureGroupHooks;
PageTextureFactory g_pageTextureFactory = nullptr;
}  // namespace

ChunkIn GameChunk::In() const {
    return ChunkIn(g_pGameData, g_GameDataSize, offset, size, tag);
}

void GameData_SetTextureGroupHooks(const TextureGroupHooks& hooks) {
    g_textureGroupHooks = hooks;
}
const TextureGroupHooks& GameData_TextureGroupHooks() {
    return g_textureGroupHooks;
}
PageTextureFactory GameData_SetPageTextureFactory(PageTextureFactory factory) {
    return std::exchange(g_pageTextureFactory, factory);
}
PageTextureFactory GameData_PageTextureFactory() {
    return g_pageTextureFactory;
}
