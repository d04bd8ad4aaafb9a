// The background object and the background table.
#include "runtime/gfx/background.h"

#include <cstring>
#include <memory>
#include <string>

#include "runtime/core/memory_manager.h"
#include "runtime/data/chunk_layouts.h"
#include "runtime/gfx/bitmap32.h"
#include "runtime/gfx/texture.h"

// Runs the same teardown as an explicit Free, so the bitmap, the texture and an owned entry go
// with the object, while an entry inside the game data image is left alone.
CBackground::~CBackground() {
    Free();
}

bool CBackground::LoadFromData(const BackgroundRecord& r, const uint8_t* image, bool newGameModel) {
    // Drops whatever an earlier load or SetBitmap left. It also puts the tileset values back to
    // their defaults, which stay when the record has no tileset, and clears m_ownsTPE, so the
    // image's entry set below is not freed as our own.
    Free();
    if (r.hasEntry && image) {
        // The entry's texture field is rewritten in place when the pages are
        // made, so it is the image's own bytes this points at.
        m_pTPE = reinterpret_cast<TPE*>(const_cast<uint8_t*>(image) + r.entry);
        m_width = m_pTPE->boundingWidth;
        m_height = m_pTPE->boundingHeight;
    }
    m_transparent = r.transparent;
    m_smooth = r.smooth;
    m_preload = r.preload;
    if (Background_HasTileset(r, newGameModel)) {
        std::memcpy(m_tileset, r.tileset, sizeof m_tileset);
        m_frameLength = r.frameLength;
        // The frame table is pointed at, not copied, so the record's data must outlive this
        // background.
        m_frames = reinterpret_cast<const uint32_t*>(r.frames.data);
    }
    return true;
}

void CBackground::SetBitmap(CBitmap32* bitmap) {
    delete m_pBitmap;
    m_pBitmap = bitmap;
    // An entry's bounding size takes precedence; the bitmap sets the size only when there is no
    // entry.
    if (bitmap && !m_pTPE) {
        m_width = bitmap->width;
        m_height = bitmap->height;
    }
}

int64_t CBackground::GetTexture() const {
    return m_pTPE ? GR_TPE_Handle(m_pTPE) : m_texture;
}

void CBackground::CreateTexture() {
    FreeTexture();
    m_texture = GR_Texture_Create_From_Bitmap(m_pBitmap);
    if (m_preload && m_texture >= 0) GR_Texture_Preload(m_texture);
}

void CBackground::CreateTPE() {
    // An entry inside the image is kept. Only one made here earlier is replaced, to pick up the
    // current bitmap size and texture index.
    if (m_pTPE && !m_ownsTPE) return;
    if (!m_pBitmap) return;
    if (m_ownsTPE) {
        GR_TPE_Forget(m_pTPE);
        MemoryManager::Free(m_pTPE);
    }
    auto* tpe = static_cast<TPE*>(MemoryManager::Alloc(sizeof(TPE), __FILE__, __LINE__, true));
    // The entry spans the whole bitmap: 64 by 32 gives origin 0, 0 and 64, 32 for each size pair.
    // It holds a copy of m_texture, so CreateTexture has to run first.
    int16_t w = int16_t(m_pBitmap->width), h = int16_t(m_pBitmap->height);
    *tpe = TPE{0, 0, w, h, 0, 0, w, h, w, h, int16_t(m_texture)};
    m_pTPE = tpe;
    m_ownsTPE = true;
}

bool CBackground::DrawGeneral(float left, float top, float width, float height, float x, float y, float xscale,
                              float yscale, float angle, int32_t c1, int32_t c2, int32_t c3, int32_t c4,
                              double alpha) {
    // The draw calls below take radians: 90 degrees becomes about 1.5708.
    float radians = angle * 3.1415927f / 180.0f;
    if (m_pTPE)
        return GR_Texture_Draw_General_TPE(m_pTPE, left, top, width, height, x, y, xscale, yscale, radians, c1, c2,
                                           c3, c4, alpha);
    return GR_Texture_Draw_General(m_texture, left, top, width, height, x, y, xscale, yscale, radians, c1, c2, c3,
                                   c4, alpha);
}

void CBackground::FreeTexture() {
    if (m_texture >= 0) GR_Texture_Free(m_texture);
    // Back to -1, the mark for no texture, so a second call does not free the same index again.
    m_texture = -1;
}

void CBackground::Free() {
    delete m_pBitmap;
    m_pBitmap = nullptr;
    m_width = m_height = 0;
    m_transparent = m_smooth = m_preload = false;
    // The entry is forgotten by the texture code before its memory goes. Clearing the flag and the
    // pointer afterwards makes a repeated Free harmless.
    if (m_ownsTPE) {
        GR_TPE_Forget(m_pTPE);
        MemoryManager::Free(m_pTPE);
    }
    m_ownsTPE = false;
    m_pTPE = nullptr;
    FreeTexture();
    for (int i = 0; i < 7; ++i) m_tileset[i] = 0;
    m_tileset[7] = -1;
    m_frameLength = 0;
    m_frames = nullptr;
}

void CBackground::Delete(CBackground* background) {
    delete background;
}

namespace {

// Slot i holds background i (null: an empty index) and its name. There is
// no name map: a lookup by name scans the table.
struct BackgroundTable {
    std::vector<std::unique_ptr<CBackground>> backgrounds;
    std::vector<std::string> names;
};
BackgroundTable g_backgrounds;

}  // namespace

// Null means either an index out of range or an empty slot. The table keeps ownership, so the
// pointer dies at the next BGND_Load or Background_Free_All.
CBackground* Background_Get(int32_t index) {
    if (index < 0 || size_t(index) >= g_backgrounds.backgrounds.size()) return nullptr;
    return g_backgrounds.backgrounds[size_t(index)].get();
}

bool Background_Exists(int32_t index) {
    return Background_Get(index) != nullptr;
}

int32_t Background_Find(const char* name) {
    if (!name) return -1;
    // Empty slots are skipped and the match is exact; if two backgrounds share a name, the lower
    // index wins.
    for (size_t i = 0; i < g_backgrounds.backgrounds.size(); ++i)
        if (g_backgrounds.backgrounds[i] && g_backgrounds.names[i] == name) return int32_t(i);
    return -1;
}

const char* Background_Get_Name(int32_t index) {
    return Background_Exists(index) ? g_backgrounds.names[size_t(index)].c_str() : "<undefined>";
}

// Empty slots count too: five records with two absent give 5.
int32_t Background_Count() {
    return int32_t(g_backgrounds.backgrounds.size());
}

void BGND_Load(const std::vector<BackgroundRecord>& records, const uint8_t* image, bool newGameModel) {
    Background_Free_All();
    g_backgrounds.backgrounds.resize(records.size());
    g_backgrounds.names.resize(records.size());
    for (size_t i = 0; i < records.size(); ++i) {
        // An absent record leaves its slot null, so later backgrounds keep their record index.
        if (!records[i].present) continue;
        auto background = std::make_unique<CBackground>();
        background->LoadFromData(records[i], image, newGameModel);
        g_backgrounds.names[i] = records[i].name ? records[i].name : "";
        g_backgrounds.backgrounds[i] = std::move(background);
    }
}

void Background_InitTextures() {
    for (auto& background : g_backgrounds.backgrounds) {
        if (!background) continue;
        // Texture first, because CreateTPE copies its index into the entry.
        background->CreateTexture();
        background->CreateTPE();
    }
}

void Background_Free_All() {
    g_backgrounds.backgrounds.clear();
    g_backgrounds.names.clear();
}

void Background_Shutdown() {
    // Textures are released while the objects still exist; the destructors then find -1 and skip
    // them.
    for (auto& background : g_backgrounds.backgrounds)
        if (background) background->FreeTexture();
    Background_Free_All();
}
