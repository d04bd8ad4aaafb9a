// A font: a table of glyphs sorted by character code, each a rectangle on
// the font's texture (its page entry, or a texture of its own) with its
// advance, its offset from the pen and its kerning pairs, plus the metrics
// that text layout needs.
//
// Four kinds share the record: game-data fonts (glyphs prerendered on a
// texture page), sprite fonts (a glyph's w is the sprite frame it draws),
// FreeType fonts (glyphs rasterised into a glyph cache when first drawn) and
// the built-in default font.
//
// Invariants: glyphs are sorted by ch as unsigned 16-bit; each glyph's
// kerning pairs are sorted by preceding char; a FreeType glyph whose x and y
// are -1 is not on the cache page. Glyphs are always owned by the font: the
// game data's records are checked and copied when loaded, never pointed into.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "runtime/data/chunk_layouts.h"

struct TPE;
struct FontRecord;
struct GlyphCache;
struct GlyphCell;
class QVObjectBase;

struct FontGlyph {
    uint16_t ch = 0;
    int16_t x = 0, y = 0, w = 0, h = 0, shift = 0, offset = 0;
    std::vector<FontKerningPair> kerning;
};

// The substitute every missing character draws as when the font has it.
constexpr uint32_t FONT_MISSING_GLYPH = 9647;  // U+25AF, white vertical rectangle

// Outline, glow and drop shadow of signed-distance fonts; colours BGR.
struct FontEffects {
    bool enabled = false;
    float thickness = 0;
    uint32_t coreColour = 0xFFFFFFFF;
    float coreAlpha = 1;
    bool glowEnable = false;
    float glowStart = 0, glowEnd = 32;
    uint32_t glowColour = 0xFFFFFFFF;
    float glowAlpha = 1;
    bool outlineEnable = false;
    float outlineDistance = 1;
    uint32_t outlineColour = 0xFFFFFFFF;
    float outlineAlpha = 1;
    bool dropShadowEnable = false;
    float dropShadowSoftness = 0, dropShadowOffsetX = 0, dropShadowOffsetY = 0;
    uint32_t dropShadowColour = 0xFF000000;
    float dropShadowAlpha = 1;
};

class CFontKX {
public:
    CFontKX();
    // A sprite font: frame j of the sprite is the glyph of the mapping's
    // j-th character (UTF-8); invalid when the sprite has no frames.
    CFontKX(int32_t sprite, const char* mapping, bool proportional, int32_t separation);
    // A FreeType font from a file found in the save area, the bundle or the
    // system's fonts; invalid (with its message printed) when it cannot be made.
    CFontKX(const char* file, float size, bool bold, bool italic, int32_t first, int32_t last);
    // A FreeType font from bytes already read (the built-in default font).
    CFontKX(const char* name, std::vector<uint8_t> fileData, float size, bool bold, int32_t first, int32_t last);
    virtual ~CFontKX();
    CFontKX(const CFontKX&) = delete;
    CFontKX& operator=(const CFontKX&) = delete;

    // Fills the font from a checked FONT record; pageEntry is where the
    // record's entry stands (null: none).
    void LoadFromChunk(const FontRecord& record, const TPE* pageEntry);
    void Clear();

    // Lookup with the U+25AF substitute; rasterises a FreeType glyph that is
    // not cached. Null when neither the char nor the substitute is there.
    FontGlyph* GetGlyph(uint32_t c);
    const FontKerningPair* FindKerning(uint32_t prev, const FontGlyph* g) const;
    int32_t GetShift(uint32_t c);
    int32_t GetLineHeight() const { return int32_t(float(m_lineHeight) * m_scaleY); }
    int32_t TextWidth(const uint32_t* text, int32_t spacing);
    // The first n chars of text (fewer at a zero), each followed by spacing when
    // another char comes after it; text[n] is read, so it must exist.
    float TextWidthSpaced(const uint32_t* text, int32_t n, int32_t spacing);

    bool IsSDF() const { return m_sdfEnabled; }
    bool IsFreeType() const { return m_cache != nullptr; }
    bool IsSprite() const { return m_spriteIndex >= 0; }
    float GetSize() const { return m_size; }
    bool IsBold() const { return m_bold; }
    bool IsItalic() const { return m_italic; }
    int32_t GetFirst() const { return m_first; }
    int32_t GetLast() const { return m_last; }

    // FreeType fonts only (false otherwise).
    bool SetSDF(bool on);
    bool SetSDFSpread(int32_t spread);
    void SetEffectParams(QVObjectBase* params);
    // A new struct of the 18 effect settings.
    QVObjectBase* GetEffectParams() const;
    // Releases the font's own texture (shutdown).
    void FreeTexture();

    std::string m_name;
    const TPE* m_pTPE = nullptr;
    std::vector<FontGlyph> m_glyphs;
    std::vector<uint8_t> m_fileData;
    std::unique_ptr<GlyphCache> m_cache;
    std::vector<GlyphCell*> m_cacheSlots;
    float m_size = 12;
    int32_t m_ascenderOffset = 0, m_ascender = 0;
    int32_t m_sdfSpread = 0;
    FontEffects m_effects;
    int32_t m_charset = 0, m_antialias = 0;
    int32_t m_first = 32, m_last = 128;
    int32_t m_spriteIndex = -1;
    int32_t m_pageWidth = 0, m_pageHeight = 0;
    int32_t m_lineHeight = 0;
    int32_t m_texture = -1;
    float m_scaleX = 1, m_scaleY = 1;
    float m_glyphPadding = 0.5f;
    bool m_bold = false, m_italic = false;
    bool m_valid = true;
    bool m_sdfEnabled = false;

private:
    void InitFreeType();
    FontGlyph* Find(uint32_t c);
};

// Decodes UTF-8 into 32-bit code units with a terminating zero; a malformed
// byte stands for itself (as a Latin-1 char), so no text is ever cut short.
std::vector<uint32_t> Text_DecodeUTF8(const char* text);
void Text_AppendUTF8(std::string& out, uint32_t c);
size_t Text_Length_UTF32(const uint32_t* text);
