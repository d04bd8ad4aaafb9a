// Skeleton data of a skeleton sprite: loading from files and from the game
// data, the textures of the atlas pages, and the lists scripts ask for.
#include "runtime/sprite/skeleton_sprite.h"

#include <algorithm>
#include <cstring>
#include <set>

#include "runtime/core/memory_manager.h"
#include "runtime/core/value.h"
#include "runtime/data/skeleton_text.h"
#include "runtime/gfx/image_decode.h"
#include "runtime/gfx/texture.h"
#include "runtime/io/load_save.h"
#include "runtime/lib/ds_list.h"
#include "runtime/lib/ds_map.h"
#include "runtime/script/console.h"
#include "runtime/sprite/sprite.h"

namespace {

// Staged pages of a load from the game data (main thread, one load at a time).
struct PageStaging {
    // Parallel lists: index i in all three describes page i of the load, and cursor is the index
    // the next created page takes.
    std::vector<const TPE*> entries;
    std::vector<int32_t> widths, heights;
    size_t count = 0;  // 0: no load from memory is in progress
    size_t cursor = 0;
} g_staging;

// Page textures are freed only while their sprite's data is destroyed.
bool g_disposingSprite = false;

// Page files larger than this are not read.
constexpr int64_t kPageFileBytesMax = 256LL << 20;
// At this limit a page holds 16384 * 16384 * 4 = 1073741824 bytes, so a byte count worked out in
// int32_t still fits.
constexpr int32_t kPageSideMax = 16384;

// Looks in the save area before the bundle, so a saved file hides a bundled one of the same name.
// Returns null with *size 0 for a missing, empty or oversized file; otherwise the caller frees the
// bytes with MemoryManager::Free.
char* ReadWhole(const std::string& name, int64_t* size) {
    *size = 0;
    char* bytes = nullptr;
    if (LoadSave_SaveFileExists(name.c_str())) bytes = LoadSave_ReadSaveFile(name.c_str(), size);
    else if (LoadSave_BundleFileExists(name.c_str())) bytes = LoadSave_ReadBundleFile(name.c_str(), size);
    if (bytes && (*size <= 0 || *size > kPageFileBytesMax)) {
        MemoryManager::Free(bytes);
        bytes = nullptr;
        *size = 0;
    }
    return bytes;
}

// Pixels of a page file: "RAW " (32-bit pixels from byte 16, the width and
// height at 4 and 8), or a PNG, GIF or JPEG. Memory-manager memory.
uint8_t* DecodePage(const uint8_t* data, int32_t size, int32_t* width, int32_t* height) {
    // The size test comes first because the header is 16 bytes long; anything shorter, or without
    // the tag, goes to the image decoder.
    if (size >= 16 && std::memcmp(data, "RAW ", 4) == 0) {
        uint32_t w, h;
        std::memcpy(&w, data + 4, 4);
        std::memcpy(&h, data + 8, 4);
        // The sides are unsigned, so a negative stored value shows up as a huge one and is
        // refused. The product is taken in 64 bits: a 256 x 256 page needs 262144 bytes after the
        // header, so a file of at least 262160; extra bytes at the end are ignored.
        if (w == 0 || h == 0 || w > uint32_t(kPageSideMax) || h > uint32_t(kPageSideMax) ||
            uint64_t(w) * h * 4 > uint64_t(size - 16))
            return nullptr;
        auto* pixels = static_cast<uint8_t*>(MemoryManager::Alloc(size_t(w) * h * 4, __FILE__, __LINE__, false));
        std::memcpy(pixels, data + 16, size_t(w) * h * 4);
        *width = int32_t(w), *height = int32_t(h);
        return pixels;
    }
    uint8_t* pixels = nullptr;
    if (!Image_Decode(data, size, false, width, height, &pixels)) return nullptr;
    if (*width <= 0 || *height <= 0 || *width > kPageSideMax || *height > kPageSideMax) {
        // The caller sees only null for a refused picture, so its pixels have to be freed here.
        MemoryManager::Free(pixels);
        return nullptr;
    }
    return pixels;
}

// Atlas hook with two modes, chosen by g_staging.count. At 0 it reads and decodes the page file
// and uploads a texture of its own; otherwise it takes the next staged entry and creates no
// texture. When a file can't be read or decoded the page gets no record, which GetAtlasPageTexture
// reports as -1.
void CreatePageTexture(skel::AtlasPage* page, const char* path) {
    if (g_staging.count == 0) {
        int64_t size = 0;
        char* bytes = ReadWhole(path, &size);
        if (!bytes) return;
        int32_t width = 0, height = 0;
        // The narrowing to int32_t loses nothing, because ReadWhole returns at most 256 MiB.
        uint8_t* pixels = DecodePage(reinterpret_cast<uint8_t*>(bytes), int32_t(size), &width, &height);
        MemoryManager::Free(bytes);
        if (!pixels) return;
        auto* record = new SkeletonPageTexture;
        record->textureId = GR_Texture_Create_From_Data(width, height, pixels, width * height * 4, 6);
        MemoryManager::Free(pixels);
        // The decoded picture's size replaces whatever size the page had.
        page->width = width;
        page->height = height;
        page->rendererObject = record;
        return;
    }
    auto* record = new SkeletonPageTexture;
    // The entry may be null when the sprite has too few of them; the page then keeps its size but
    // has no texture.
    record->entry = g_staging.entries[g_staging.cursor];
    page->width = g_staging.widths[g_staging.cursor];
    page->height = g_staging.heights[g_staging.cursor];
    page->rendererObject = record;
    // The cursor stops at the last staged page, so an atlas naming more pages than were staged
    // repeats that one: with count 2, three pages take entries 0, 1 and 1.
    if (g_staging.cursor + 1 < g_staging.count) ++g_staging.cursor;
}

void DisposePageTexture(skel::AtlasPage* page) {
    if (!g_disposingSprite) return;
    auto* record = static_cast<SkeletonPageTexture*>(page->rendererObject);
    if (!record) return;
    // A record backed by a texture page entry keeps textureId -1, so the sprite's own page is left
    // alone here.
    if (record->textureId != -1 && !record->borrowed) GR_Texture_Free(record->textureId);
    delete record;
    page->rendererObject = nullptr;
}

// The list is looked up again for every item. The string value is released once Add has returned,
// a step the plain number in AppendNumber doesn't need.
void AppendText(int32_t list, const std::string& text) {
    CDS_List* l = DsList_Find(list);
    if (!l) return;
    RValue value;
    RValue_SetString(&value, text.c_str());
    l->Add(&value);
    RValue_Release(&value);
}

void AppendNumber(int32_t list, double number) {
    CDS_List* l = DsList_Find(list);
    if (!l) return;
    RValue value(number);
    l->Add(&value);
}

}  // namespace

// Must run before any atlas is loaded, since pages get their textures through these hooks.
void Skeleton_InstallPageHooks() {
    skel::Atlas_SetPageHooks({CreatePageTexture, DisposePageTexture});
}

CSkeletonSprite::CSkeletonSprite() = default;

// The JSON reader was built on a pointer to the atlas, so the atlas goes last. It is reset by hand
// because members left to themselves are destroyed after this body, when the flag is down again
// and DisposePageTexture would free nothing.
CSkeletonSprite::~CSkeletonSprite() {
    m_pData.reset();
    m_pJson.reset();
    m_pClipper.reset();
    g_disposingSprite = true;
    m_pAtlas.reset();
    g_disposingSprite = false;
}

// The atlas must exist before the reader that is built on it. If the JSON is refused, the atlas
// and reader stay but m_pData is null, so IsValid() is false and m_error holds the reader's
// message.
bool CSkeletonSprite::LoadTexts(std::string json, std::string atlasText, const std::string& folder) {
    m_pAtlas = skel::Atlas::Create(atlasText.data(), atlasText.size(), folder, nullptr, &m_error);
    if (!m_pAtlas) return false;
    m_pJson = std::make_unique<skel::SkeletonJson>(m_pAtlas.get());
    m_pData = m_pJson->ReadSkeletonData(json.data(), json.size());
    if (!m_pData) m_error = m_pJson->Error();
    return m_pData != nullptr;
}

bool CSkeletonSprite::LoadFromFile(const char* path, int32_t requestId) {
    if (!path) return false;
    std::string p = path;
    // A bare file name is in the working folder.
    const size_t separator = p.find_last_of("/\\");
    const size_t nameStart = separator == std::string::npos ? 0 : separator + 1;
    const size_t dot = p.rfind('.');
    std::string folder = p.substr(0, nameStart);
    // A dot counts as the start of an extension only inside the file name: "art/hero.json" gives
    // "art/" and "hero", and "art.v2/hero" also gives "hero", because its dot lies before
    // nameStart. Only the last dot cuts, so "hero.v2.json" gives "hero.v2".
    std::string base = dot != std::string::npos && dot >= nameStart ? p.substr(nameStart, dot - nameStart)
                                                                     : p.substr(nameStart);
    // Makes CreatePageTexture read page files instead of taking staged entries.
    g_staging.count = 0;
    if (requestId >= 0) return false;
    int64_t atlasSize = 0, jsonSize = 0;
    char* atlasBytes = ReadWhole(folder + base + ".atlas", &atlasSize);
    char* jsonBytes = ReadWhole(folder + base + ".json", &jsonSize);
    bool ok = false;
    // Both files are read before either is tested, so each is freed separately below. A missing
    // one returns false and leaves m_error as it was.
    if (atlasBytes && jsonBytes) {
        std::string atlasText(atlasBytes, size_t(atlasSize)), jsonText(jsonBytes, size_t(jsonSize));
        m_pAtlas = skel::Atlas::Create(atlasText.data(), atlasText.size(), folder, nullptr, &m_error);
        if (m_pAtlas) {
            // An atlas may have no regions, and front() on an empty vector is undefined.
            if (!m_pAtlas->regions.empty()) {
                const skel::AtlasRegion& r = *m_pAtlas->regions.front();
                g_pDebugConsole->Output("First region name: %s, x: %d, y: %d\n", r.name.c_str(), r.x, r.y);
            }
            if (const skel::AtlasPage* page = m_pAtlas->FirstPage())
                g_pDebugConsole->Output("First page name: %s, size: %d, %d\n", page->name.c_str(), page->width,
                                        page->height);
            m_pJson = std::make_unique<skel::SkeletonJson>(m_pAtlas.get());
            m_pData = m_pJson->ReadSkeletonData(jsonText.data(), jsonText.size());
            if (m_pData) {
                g_pDebugConsole->Output("Default skin name: %s\n",
                                        m_pData->defaultSkin ? m_pData->defaultSkin->name.c_str() : "");
                ok = true;
            } else {
                m_error = m_pJson->Error();
            }
        }
        if (!ok) g_pDebugConsole->Output("Error: %s\n", m_error.c_str());
    }
    if (atlasBytes) MemoryManager::Free(atlasBytes);
    if (jsonBytes) MemoryManager::Free(jsonBytes);
    return ok;
}

bool CSkeletonSprite::LoadFromMemory(const uint8_t* block, uint32_t blockSize, uint32_t jsonLength,
                                     uint32_t atlasLength, uint32_t, int32_t pageWidth, int32_t pageHeight,
                                     const CSprite* sprite) {
    // The sum is made in 64 bits, as in 32 bits lengths of 0xFFFFFFFF and 2 would wrap to 1 and
    // pass.
    if (!block || uint64_t(jsonLength) + atlasLength > blockSize) {
        m_error = "skeleton data runs past its block";
        return false;
    }
    const TPE* first = sprite && sprite->m_numTPE > 0 && sprite->m_ppTPE ? sprite->m_ppTPE[0] : nullptr;
    // With a single staged page, every page the atlas text names gets this entry and size.
    g_staging = PageStaging{{first}, {pageWidth}, {pageHeight}, 1, 0};
    // The texts are copied because unscrambling works in place and the block is const.
    std::string json(reinterpret_cast<const char*>(block), jsonLength);
    std::string atlas(reinterpret_cast<const char*>(block) + jsonLength, atlasLength);
    SkeletonText_Unscramble(reinterpret_cast<uint8_t*>(json.data()), json.size());
    SkeletonText_Unscramble(reinterpret_cast<uint8_t*>(atlas.data()), atlas.size());
    bool ok = LoadTexts(std::move(json), std::move(atlas), "");
    // Ends the staging on success and failure alike; with count left above 0, the next atlas
    // created would take these entries instead of reading its files.
    g_staging.count = 0;
    return ok;
}

bool CSkeletonSprite::LoadFromMemoryPages(const uint8_t* block, uint32_t blockSize, uint32_t jsonLength,
                                          uint32_t atlasLength, uint32_t pageCount, const CSprite* sprite) {
    // Texts of 1000 and 200 bytes with 2 pages need 1000 + 200 + 24 = 1224 bytes. Zero pages are
    // refused below, since a staged count of 0 would send CreatePageTexture to the file system.
    const uint64_t need = uint64_t(jsonLength) + atlasLength + uint64_t(pageCount) * 12;
    if (!block || need > blockSize || pageCount == 0 || pageCount > skel::kMaxAtlasPages) {
        m_error = "skeleton data runs past its block";
        return false;
    }
    PageStaging staging;
    const uint8_t* records = block + jsonLength + atlasLength;
    for (uint32_t i = 0; i < pageCount; ++i) {
        uint32_t w, h;
        // The records follow texts of any length and so may be unaligned, hence memcpy. With the
        // lengths above, record 1 starts at 1212: width there, height at 1216.
        std::memcpy(&w, records + 12 * i, 4);
        std::memcpy(&h, records + 12 * i + 4, 4);
        staging.entries.push_back(sprite && int32_t(i) < sprite->m_numTPE && sprite->m_ppTPE ? sprite->m_ppTPE[i]
                                                                                               : nullptr);
        // Clamping happens before the conversion to signed, so 0xFFFFFFFF becomes 16384 and not
        // -1.
        staging.widths.push_back(int32_t(std::min<uint32_t>(w, kPageSideMax)));
        staging.heights.push_back(int32_t(std::min<uint32_t>(h, kPageSideMax)));
    }
    staging.count = pageCount;
    g_staging = std::move(staging);
    std::string json(reinterpret_cast<const char*>(block), jsonLength);
    std::string atlas(reinterpret_cast<const char*>(block) + jsonLength, atlasLength);
    SkeletonText_Unscramble(reinterpret_cast<uint8_t*>(json.data()), json.size());
    SkeletonText_Unscramble(reinterpret_cast<uint8_t*>(atlas.data()), atlas.size());
    bool ok = LoadTexts(std::move(json), std::move(atlas), "");
    g_staging.count = 0;
    return ok;
}

int32_t CSkeletonSprite::GetAtlasPageCount() const { return m_pAtlas ? int32_t(m_pAtlas->pages.size()) : 0; }

int32_t CSkeletonSprite::GetAtlasPageTexture(int32_t n) const {
    if (!m_pAtlas || m_pAtlas->pages.empty()) return -1;
    // An index out of range falls back to page 0; -1 is kept for no atlas, no pages or a page
    // without a texture.
    if (n < 0 || n >= int32_t(m_pAtlas->pages.size())) n = 0;
    auto* record = static_cast<SkeletonPageTexture*>(m_pAtlas->pages[size_t(n)]->rendererObject);
    if (!record) return -1;
    // The entry wins when there is one, and its texture is read afresh on each call.
    return record->entry ? record->entry->texture : record->textureId;
}

void CSkeletonSprite::ListAnimations(int32_t list) const {
    if (m_pData)
        for (const auto& a : m_pData->animations) AppendText(list, a->name);
}
void CSkeletonSprite::ListSkins(int32_t list) const {
    if (m_pData)
        for (const auto& s : m_pData->skins) AppendText(list, s->name);
}
void CSkeletonSprite::ListBones(int32_t list) const {
    if (m_pData)
        for (const auto& b : m_pData->bones) AppendText(list, b->name);
}
void CSkeletonSprite::ListSlots(int32_t list) const {
    if (m_pData)
        for (const auto& s : m_pData->slots) AppendText(list, s->name);
}
void CSkeletonSprite::ListSlotData(int32_t list) const {
    // The list is checked before the loop because each slot creates a map, and without a list
    // nothing would hold the maps' ids.
    if (!m_pData || !DsList_Find(list)) return;
    for (const auto& s : m_pData->slots) {
        std::string attachment = s->attachmentName.empty() ? "(none)" : s->attachmentName;
        // Each key is followed by a number and a string, and 3 is the count of keys, so it has to
        // change along with the arguments.
        int32_t map = DsMap_CreateFromPairs(3, "name", 0.0, s->name.c_str(), "bone", 0.0, s->boneData->name.c_str(),
                                            "attachment", 0.0, attachment.c_str());
        AppendNumber(list, map);
    }
}

// Collects the slot's entries over all skins. The set drops repeats and sorts: skins holding
// "sword", "axe" and "sword" give "axe", "sword". Without data, or for a null or unknown slot, the
// result is empty.
std::vector<std::string> CSkeletonSprite::GetSlotAttachmentNames(const char* slot) const {
    std::set<std::string> names;
    const skel::SlotData* s = m_pData && slot ? m_pData->FindSlot(slot) : nullptr;
    if (s)
        for (const auto& skin : m_pData->skins)
            for (const auto& e : skin->Entries())
                if (e.slotIndex == s->index) names.insert(e.name);
    return {names.begin(), names.end()};
}
