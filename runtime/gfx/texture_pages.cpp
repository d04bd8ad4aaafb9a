// Texture pages of the game data: one texture per page record, and the
// texture-group and embedded-image chunks bound to them.
#include <algorithm>
#include <vector>

#include "runtime/data/game_image.h"
#include "runtime/gfx/native_texture.h"
#include "runtime/gfx/texture.h"
#include "runtime/gfx/texture_group.h"
#include "runtime/gfx/texture_loader.h"

namespace {

// Texture index of each page, in page order, for binding the groups.
std::vector<int32_t> g_pageTextures;

// A chunk these cannot read is refused; the walk rejects it with its reason.
bool ReadGroups(const GameChunk& chunk) {
    return TextureGroup_ReadChunk(g_pGameData, g_GameDataSize, chunk.offset, chunk.size);
}

bool ReadEmbedded(const GameChunk& chunk) {
    return EmbeddedImage_ReadChunk(g_pGameData, g_GameDataSize, chunk.offset, chunk.size);
}

void Link() {
    TextureGroup_Remap_Pages(g_pageTextures.data(), int32_t(g_pageTextures.size()));
    TextureGroup_Assign_Textures();
    EmbeddedImage_Find_Fallback();
}

}  // namespace

// A page with data decodes when first used; a page without data (its group
// loads from files) keeps the record's size until the loader brings it in.
// A page with data that allows mip levels is marked for mip-maps, its chain
// capped at that many levels beyond the first.
int32_t GR_Texture_Create_For_Page(const TexturePage& page, uint32_t pageIndex) {
    if (pageIndex == 0) g_pageTextures.clear();
    int32_t index =
        GR_Texture_Create_From_Page(page.data.data, int32_t(page.data.size), (page.flags & 1) != 0);
    GRTexture* record = GR_Texture_Find(index);
    record->pageNumber = int32_t(pageIndex);
    record->indexInGroup = int32_t(page.groupValue);
    // The count comes from the file: no texture has more levels than this,
    // and the cap is added to, so it must stay far from the integer's end.
    const int32_t mipLevels = int32_t(std::min(page.mipLevels, PAGE_MIP_LEVELS_MAX));
    record->mipLevels = mipLevels;
    if (page.data.data && mipLevels > 0 && record->native) {
        record->native->flags |= NATIVE_MIPMAPPED;
        record->native->mipLevels = mipLevels;
    }
    if (!page.data.data) {
        record->width = record->nativeWidth = int16_t(page.width);
        record->height = record->nativeHeight = int16_t(page.height);
        record->texelWidth = page.width ? 1.0f / float(page.width) : 1.0f;
        record->texelHeight = page.height ? 1.0f / float(page.height) : 1.0f;
    }
    if (g_pageTextures.size() <= pageIndex) g_pageTextures.resize(pageIndex + 1, -1);
    g_pageTextures[pageIndex] = index;
    return index;
}

void TextureLoadManager_InstallGameData() {
    GameDataTextureServices& data = g_GameDataTextureServices;
    data.readGroups = ReadGroups;
    data.readEmbedded = ReadEmbedded;
    data.link = Link;
    data.createPageTexture = GR_Texture_Create_For_Page;
}
