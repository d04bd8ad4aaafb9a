// The texture-group and embedded-image tables. The chunk readers check every
// offset against the image before keeping a pointer, so a malformed file is
// refused rather than read out of bounds.
#include "runtime/gfx/texture_group.h"

#include <cstring>
#include <vector>

#include "runtime/gfx/native_texture.h"
#include "runtime/gfx/texture.h"
#include "runtime/gfx/texture_loader.h"

namespace {

// Keeps two tables read from the game data image: groups of textures, and named images with their
// page entries. Each chunk reader decodes into local vectors through an ImageReader and replaces
// the old table once its reads have succeeded. Group ids start as page numbers, and
// TextureGroup_Remap_Pages turns them into texture indices; assigning groups to textures,
// searching by texture and updating the status all look ids up as texture indices, so they belong
// after it.
std::vector<TextureGroup> g_groups;
// Owns the arrays behind each group's textures pointer, in the order of g_groups, so the two are
// replaced and cleared together.
std::vector<std::vector<int32_t>> g_groupTextures;
std::vector<EmbeddedImage> g_embedded;
EmbeddedImage* g_fallback = nullptr;

// A failed read clears ok and returns 0, an empty text or null. Nothing sets ok again, so a caller
// can make a run of reads and test once before keeping the result.
struct ImageReader {
    const uint8_t* image;
    uint32_t size;
    bool ok = true;

    uint32_t U32(uint64_t at) {
        if (at + 4 > size) {
            ok = false;
            return 0;
        }
        const uint8_t* p = image + at;
        return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    }
    // A zero-terminated text lying wholly inside the image.
    const char* Text(uint32_t at) {
        if (at >= size || !std::memchr(image + at, 0, size - at)) {
            ok = false;
            return "";
        }
        return reinterpret_cast<const char*>(image + at);
    }
    // A counted list of 32-bit ids; null for offset 0.
    const uint8_t* List(uint32_t at, int32_t* count) {
        *count = 0;
        if (!at) return nullptr;
        uint32_t n = U32(at);
        // The count comes from the data, so the list's size is worked out in 64 bits: 0x40000000
        // ids times 4 would wrap to 0 in 32 bits and pass.
        if (!ok || uint64_t(at) + 4 + uint64_t(n) * 4 > size) {
            ok = false;
            return nullptr;
        }
        *count = int32_t(n);
        return image + at + 4;
    }
};

bool ValidGroup(int32_t group) {
    return group >= 0 && group < int32_t(g_groups.size());
}

}  // namespace

bool TextureGroup_ReadChunk(uint8_t* image, uint32_t imageSize, uint32_t chunkOffset, uint32_t chunkSize) {
    ImageReader in{image, imageSize};
    if (uint64_t(chunkOffset) + chunkSize > imageSize || chunkSize < 8) return false;
    if (in.U32(chunkOffset) > 1) return false;
    uint32_t count = in.U32(chunkOffset + 4);
    // Bounds count by the chunk before vectors are sized from it: after the 8 byte header, a 20
    // byte chunk has room for 3 record offsets.
    if (uint64_t(count) * 4 + 8 > chunkSize) return false;
    std::vector<TextureGroup> groups(count);
    std::vector<std::vector<int32_t>> textures(count);
    for (uint32_t i = 0; i < count && in.ok; ++i) {
        uint32_t record = in.U32(chunkOffset + 8 + 4 * i);
        TextureGroup& g = groups[i];
        g.name = in.Text(in.U32(record));
        uint32_t directory = in.U32(record + 4), extension = in.U32(record + 8);
        g.directory = directory ? in.Text(directory) : nullptr;
        g.extension = extension ? in.Text(extension) : nullptr;
        g.loadType = int32_t(in.U32(record + 12));
        const uint8_t* list = in.List(in.U32(record + 16), &g.textureCount);
        // The ids are copied because TextureGroup_Remap_Pages rewrites them; the other three lists
        // stay in the image.
        for (int32_t t = 0; list && t < g.textureCount; ++t)
            textures[i].push_back(int32_t(in.U32(uint64_t(list - image) + 4 * t)));
        g.sprites = in.List(in.U32(record + 20), &g.spriteCount);
        g.fonts = in.List(in.U32(record + 24), &g.fontCount);
        g.tilesets = in.List(in.U32(record + 28), &g.tilesetCount);
        g.status[0] = g.loadType == 0;
    }
    if (!in.ok) return false;
    g_groups = std::move(groups);
    g_groupTextures = std::move(textures);
    // Set after the move, when the arrays have reached their lasting owner.
    for (size_t i = 0; i < g_groups.size(); ++i) g_groups[i].textures = g_groupTextures[i].data();
    return true;
}

bool EmbeddedImage_ReadChunk(uint8_t* image, uint32_t imageSize, uint32_t chunkOffset, uint32_t chunkSize) {
    ImageReader in{image, imageSize};
    if (uint64_t(chunkOffset) + chunkSize > imageSize || chunkSize < 8) return false;
    if (in.U32(chunkOffset) != 1) return false;
    uint32_t count = in.U32(chunkOffset + 4);
    if (uint64_t(count) * 8 + 8 > chunkSize) return false;
    std::vector<EmbeddedImage> entries(count);
    for (uint32_t i = 0; i < count && in.ok; ++i) {
        entries[i].name = in.Text(in.U32(chunkOffset + 8 + 8 * i));
        uint32_t tpe = in.U32(chunkOffset + 12 + 8 * i);
        // The entry is used in place through the cast below, so the whole TPE has to fit before
        // the image ends.
        if (uint64_t(tpe) + sizeof(TPE) > imageSize) in.ok = false;
        entries[i].tpe = reinterpret_cast<TPE*>(image + tpe);
    }
    if (!in.ok) return false;
    g_embedded = std::move(entries);
    // The old pointer led into the replaced vector, so EmbeddedImage_Find_Fallback has to run
    // again after a read.
    g_fallback = nullptr;
    return true;
}

void TextureGroup_Clear() {
    g_groups.clear();
    g_groupTextures.clear();
    g_embedded.clear();
    g_fallback = nullptr;
}

int32_t TextureGroup_Count() {
    return int32_t(g_groups.size());
}
TextureGroup* TextureGroup_Get(int32_t group) {
    return ValidGroup(group) ? &g_groups[size_t(group)] : nullptr;
}

TextureGroup* TextureGroup_Find(const char* name, int32_t* index) {
    for (size_t i = 0; name && i < g_groups.size(); ++i)
        if (std::strcmp(g_groups[i].name, name) == 0) {
            if (index) *index = int32_t(i);
            return &g_groups[i];
        }
    return nullptr;
}

TextureGroup* TextureGroup_Find_By_Texture(int32_t texture) {
    for (auto& g : g_groups)
        for (int32_t i = 0; i < g.textureCount; ++i)
            if (g.textures[i] == texture) return &g;
    return nullptr;
}

bool TextureGroup_IsInternal(const TextureGroup* group) {
    return std::strncmp(group->name, "__QV__", 6) == 0;
}

void TextureGroup_Update_Status(int32_t group) {
    TextureGroup* g = TextureGroup_Get(group);
    if (!g) return;
    // Starts from complete and lets pages take marks away, so a group without textures ends as
    // fully resident.
    g->status[0] = g->status[1] = 1;
    g->status[2] = 0;
    for (int32_t i = 0; i < g->textureCount; ++i) {
        GRTexture* record = GR_Texture_Find(g->textures[i]);
        if (!record || !record->inUse) {
            g->status[0] = g->status[1] = 0;
            return;
        }
        // Tested before the native check, which returns; a failed page with no native texture
        // would otherwise leave status[2] at 0.
        if (record->loadError) g->status[2] = 1;
        if (!record->native || record->borrowed) {
            g->status[0] = g->status[1] = 0;
            return;
        }
        if (!(record->native->flags & NATIVE_RESIDENT)) g->status[1] = 0;
    }
}

// Answers from the stored flags without looking at the pages: -1 for no such group, 3 when the GPU
// objects are made, 2 when the pages are resident, 1 while a request is still open, otherwise 0.
int32_t TextureGroup_Get_Status(int32_t group) {
    TextureGroup* g = TextureGroup_Get(group);
    if (!g) return -1;
    if (g->status[1]) return 3;
    int32_t id = TextureLoadManager::FindGroupRequest(group, false);
    if (id >= 0) {
        if (!TextureLoadManager::GroupRequestExists(id)) return 0;
        return g->status[0] ? 2 : 1;
    }
    return g->status[0] ? 2 : 0;
}

void TextureGroup_Remap_Pages(const int32_t* pageTextures, int32_t pageCount) {
    // Good for one call per table, as a second would take texture indices for page numbers. With
    // pageTextures {10, 11, 12}, ids 2 and 0 become 12 and 10; ids out of range stay.
    for (auto& g : g_groups)
        for (int32_t i = 0; i < g.textureCount; ++i)
            if (g.textures[i] >= 0 && g.textures[i] < pageCount) g.textures[i] = pageTextures[g.textures[i]];
}

void TextureGroup_Assign_Textures() {
    for (size_t n = 0; n < g_groups.size(); ++n) {
        TextureGroup& g = g_groups[n];
        for (int32_t i = 0; i < g.textureCount; ++i) {
            if (g.textures[i] < 0 || g.textures[i] >= GR_Texture_Count()) continue;
            GRTexture* record = GR_Texture_Find(g.textures[i]);
            if (!record) continue;
            // A texture listed in two groups keeps the later one, while
            // TextureGroup_Find_By_Texture returns the earlier.
            record->group = int32_t(n);
            record->internalGroup = TextureGroup_IsInternal(&g);
        }
    }
}

EmbeddedImage* EmbeddedImage_Find(const char* name, bool substring) {
    for (auto& e : g_embedded)
        if (substring ? std::strstr(e.name, name) != nullptr : std::strcmp(e.name, name) == 0) return &e;
    return nullptr;
}

EmbeddedImage* EmbeddedImage_Find_Fallback() {
    // Stores the result even when it is null; EmbeddedImage_Fallback does no search and returns
    // just this.
    return g_fallback = EmbeddedImage_Find("fallbacktexture", true);
}
EmbeddedImage* EmbeddedImage_Fallback() {
    return g_fallback;
}
