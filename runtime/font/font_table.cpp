/*
 * Fonts are owned here and found by index or name. FONT_Load fills the first slots from game data,
 * and the Font_Add functions append behind them through AddFont, so an index handed out keeps its
 * meaning until the table is cleared. Sprite fonts given a first character instead of a mapping
 * have one built by MappingFrom and then go through the Ext variants.
 */
#include "runtime/font/font_table.h"

#include <cstdio>
#include <memory>
#include <string>

#include "runtime/data/chunk_layouts.h"
#include "runtime/font/font.h"
#include "runtime/font/font_freetype.h"
#include "runtime/gfx/texture.h"
#include "runtime/sprite/sprite.h"
#include "runtime/sprite/sprite_table.h"

namespace {

// Slot i holds font i (or null) and its asset name (empty for an empty slot).
struct FontTable {
    // Both vectors have the same length; whatever grows or clears one must do so to the other.
    std::vector<std::unique_ptr<CFontKX>> fonts;
    std::vector<std::string> names;
};
FontTable g_fonts;

void Clear() {
    g_fonts.fonts.clear();
    g_fonts.names.clear();
}

// An invalid font is destroyed here and takes no slot. A valid one is named after its index, so
// the font added to a table of three becomes "__newfont3".
int32_t AddFont(std::unique_ptr<CFontKX> font) {
    if (!font->m_valid) return -1;
    int32_t index = int32_t(g_fonts.fonts.size());
    g_fonts.fonts.push_back(std::move(font));
    g_fonts.names.push_back("__newfont" + std::to_string(index));
    return index;
}

// Frame i stands for character first + i: three frames from 65 give "ABC". A missing sprite gives
// an empty mapping.
std::string MappingFrom(int32_t sprite, int32_t first) {
    std::string mapping;
    CSprite* s = Sprite_Get(sprite);
    int32_t frames = s ? s->m_numFrames : 0;
    for (int32_t i = 0; i < frames; ++i) {
        // Summed in 64 bits so a large first cannot overflow. A zero would end the string early
        // for callers that pass it on as c_str().
        int64_t c = int64_t(first) + i;
        if (c > 0 && c < 0x110000) Text_AppendUTF8(mapping, uint32_t(c));
    }
    return mapping;
}

}  // namespace

void Font_Init_FreeType() {
    FreeType_Init();
    Clear();
}

void FONT_Load(const std::vector<FontRecord>& records, const uint8_t* image) {
    Clear();
    // Absent records keep an empty slot, so a font's index equals its record's position.
    g_fonts.fonts.resize(records.size());
    g_fonts.names.resize(records.size());
    for (size_t i = 0; i < records.size(); ++i) {
        if (!records[i].present) continue;
        auto font = std::make_unique<CFontKX>();
        const TPE* entry = records[i].hasEntry ? reinterpret_cast<const TPE*>(image + records[i].entry) : nullptr;
        font->LoadFromChunk(records[i], entry);
        g_fonts.names[i] = records[i].name ? records[i].name : "";
        g_fonts.fonts[i] = std::move(font);
    }
}

void Font_Shutdown() {
    for (auto& font : g_fonts.fonts)
        if (font) font->FreeTexture();
    Clear();
    FreeType_Init();
}

// The table keeps ownership: the pointer dies when the font is deleted or replaced, or the table
// is cleared.
CFontKX* Font_Get(int32_t index) {
    if (index < 0 || size_t(index) >= g_fonts.fonts.size()) return nullptr;
    return g_fonts.fonts[size_t(index)].get();
}

bool Font_Exists(int32_t index) { return Font_Get(index) != nullptr; }

// Counts empty slots too, so it serves as the bound for a loop over indices.
int32_t Font_Count() { return int32_t(g_fonts.fonts.size()); }

int32_t Font_CountUsed() {
    int32_t n = 0;
    for (const auto& font : g_fonts.fonts) n += font != nullptr;
    return n;
}

const char* Font_Get_Name(int32_t index) {
    return Font_Exists(index) ? g_fonts.names[size_t(index)].c_str() : "<undefined>";
}

// Exact match; among fonts of the same name the lowest index wins.
int32_t Font_Find(const char* name) {
    if (!name) return -1;
    for (size_t i = 0; i < g_fonts.fonts.size(); ++i)
        if (g_fonts.fonts[i] && g_fonts.names[i] == name) return int32_t(i);
    return -1;
}

int32_t Font_AddFreeType(const char* file, float size, bool bold, bool italic, int32_t first, int32_t last) {
    return AddFont(std::make_unique<CFontKX>(file, size, bold, italic, first, last));
}

int32_t Font_AddSprite(int32_t sprite, int32_t first, bool proportional, int32_t separation) {
    return Font_AddSpriteExt(sprite, MappingFrom(sprite, first).c_str(), proportional, separation);
}

int32_t Font_AddSpriteExt(int32_t sprite, const char* mapping, bool proportional, int32_t separation) {
    return AddFont(std::make_unique<CFontKX>(sprite, mapping, proportional, separation));
}

bool Font_ReplaceSprite(int32_t font, int32_t sprite, int32_t first, bool proportional, int32_t separation) {
    return Font_ReplaceSpriteExt(font, sprite, MappingFrom(sprite, first).c_str(), proportional, separation);
}

bool Font_ReplaceSpriteExt(int32_t font, int32_t sprite, const char* mapping, bool proportional,
                           int32_t separation) {
    if (font < 0 || font >= Font_Count()) return false;
    // Built and checked before the old font is dropped, so a failure leaves the slot as it was.
    // The slot's name is kept.
    auto made = std::make_unique<CFontKX>(sprite, mapping, proportional, separation);
    if (!made->m_valid) return false;
    g_fonts.fonts[size_t(font)] = std::move(made);
    return true;
}

bool Font_Delete(int32_t index) {
    if (!Font_Exists(index)) return false;
    // The slot is emptied, not erased, because erasing would shift every later index.
    g_fonts.fonts[size_t(index)].reset();
    g_fonts.names[size_t(index)].clear();
    return true;
}
