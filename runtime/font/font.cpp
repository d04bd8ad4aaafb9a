// The font record: glyph lookup with the missing-glyph substitute, kerning,
// line widths, game-data fonts and sprite fonts. FreeType fonts and their
// glyph cache are font_freetype.cpp.
#include "runtime/font/font.h"

#include <algorithm>
#include <cmath>

#include "runtime/font/glyph_cache.h"
#include "runtime/gfx/texture.h"
#include "runtime/sprite/sprite.h"
#include "runtime/sprite/sprite_table.h"

namespace {

// Decodes text into 32-bit characters and measures it with fonts built from a game-data record or
// from a sprite's frames. Both ways of building end by sorting m_glyphs with GlyphBefore, because
// Find is a binary search over ch. GetGlyph calls Find, falls back to the substitute character,
// and in a font with a glyph cache gives the glyph a cell before returning it. The width functions
// add up the advances that GetShift reads through GetGlyph.
bool GlyphBefore(const FontGlyph& a, const FontGlyph& b) { return a.ch < b.ch; }

void SortKerning(FontGlyph& g) {
    std::stable_sort(g.kerning.begin(), g.kerning.end(),
                     [](const FontKerningPair& a, const FontKerningPair& b) { return a.ch < b.ch; });
}

}  // namespace

// Null text gives the same result as empty text, a lone zero, so callers can drop or rely on the
// terminator without a test. The lead byte gives the number of continuation bytes and the first
// bits; each continuation adds six more. For C3 A9, extra is 1, value starts at 3 and becomes 3 <<
// 6 | 0x29 = 0xE9.
std::vector<uint32_t> Text_DecodeUTF8(const char* text) {
    std::vector<uint32_t> out;
    if (!text) {
        out.push_back(0);
        return out;
    }
    const auto* s = reinterpret_cast<const uint8_t*>(text);
    while (*s) {
        uint32_t c = *s;
        int extra = c >= 0xF0 && c < 0xF8 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
        // Bytes from F8 up would pass the E0 test above and count as three-byte leads, so they are
        // set back to single characters here.
        if (c >= 0xF8) extra = 0;
        uint32_t value = extra == 3 ? c & 0x07 : extra == 2 ? c & 0x0F : extra == 1 ? c & 0x1F : c;
        int i = 1;
        for (; i <= extra; ++i) {
            // The string's terminating zero is not a continuation byte either, so a sequence cut
            // off at the end stops here and nothing past the terminator is read.
            if ((s[i] & 0xC0) != 0x80) break;
            value = value << 6 | (s[i] & 0x3F);
        }
        if (i <= extra) {
            // A broken sequence: its lead byte stands for itself.
            out.push_back(c);
            ++s;
            continue;
        }
        out.push_back(value);
        s += extra + 1;
    }
    out.push_back(0);
    return out;
}

// The inverse of the decoder for one character: 0xE9 is below 0x800 and becomes C3 A9.
void Text_AppendUTF8(std::string& out, uint32_t c) {
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | c >> 6);
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | c >> 12);
        out += char(0x80 | (c >> 6 & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | c >> 18);
        out += char(0x80 | (c >> 12 & 0x3F));
        out += char(0x80 | (c >> 6 & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

size_t Text_Length_UTF32(const uint32_t* text) {
    size_t n = 0;
    if (text)
        while (text[n]) ++n;
    return n;
}

CFontKX::CFontKX() = default;

CFontKX::~CFontKX() { Clear(); }

void CFontKX::Clear() {
    m_name.clear();
    m_pTPE = nullptr;
    m_glyphs.clear();
    m_cacheSlots.clear();
    if (m_cache) {
        GlyphCache_Destroy(*m_cache);
        m_cache.reset();
    }
    // FreeType reads the face from these bytes for as long as the face is open, so they go after
    // GlyphCache_Destroy has closed it.
    m_fileData.clear();
    FreeTexture();
    m_size = 12;
    m_ascenderOffset = m_ascender = m_sdfSpread = 0;
    m_effects = FontEffects{};
    m_charset = m_antialias = 0;
    m_first = 32;
    m_last = 128;
    m_spriteIndex = -1;
    m_pageWidth = m_pageHeight = m_lineHeight = 0;
    m_scaleX = m_scaleY = 1;
    m_glyphPadding = 0.5f;
    m_bold = m_italic = false;
    m_sdfEnabled = false;
}

void CFontKX::FreeTexture() {
    if (m_texture >= 0) GR_Texture_Free(m_texture);
    m_texture = -1;
}

// Starts from Clear, so a font that is loaded again keeps no glyphs, cache or texture of its
// former contents.
void CFontKX::LoadFromChunk(const FontRecord& r, const TPE* pageEntry) {
    Clear();
    m_pTPE = pageEntry;
    m_name = r.faceName ? r.faceName : "";
    m_size = std::fabs(r.size);
    m_bold = r.bold;
    m_italic = r.italic;
    // rangeWord packs three values: the first character in the low 16 bits, the charset in the
    // next 8, and the antialias level plus one in the top 8. 0x04010020 gives first 32, charset 1
    // and antialias 3. A zero charset or antialias byte leaves the 0 that Clear set.
    m_first = int32_t(r.rangeWord & 0xFFFF);
    if (uint32_t charset = r.rangeWord >> 16 & 0xFF) m_charset = int32_t(charset);
    if (uint32_t aa = r.rangeWord >> 24) m_antialias = int32_t(aa) - 1;
    m_last = int32_t(r.last);
    m_scaleX = r.scaleX;
    m_scaleY = r.scaleY;
    m_ascenderOffset = r.ascenderOffset;
    m_ascender = r.ascender;
    m_sdfSpread = r.sdfSpread;
    m_sdfEnabled = r.sdfSpread > 0;
    m_glyphs.reserve(r.glyphs.size());
    int32_t tallest = 0;
    for (const FontGlyphRecord& g : r.glyphs) {
        FontGlyph glyph;
        glyph.ch = uint16_t(g.ch);
        glyph.x = g.x, glyph.y = g.y, glyph.w = g.w, glyph.h = g.h;
        glyph.shift = g.shift, glyph.offset = g.offset;
        glyph.kerning = g.kerning;
        // A packed record may list its pairs in any order; lookup is a binary search.
        SortKerning(glyph);
        tallest = std::max<int32_t>(tallest, g.h);
        m_glyphs.push_back(std::move(glyph));
    }
    std::stable_sort(m_glyphs.begin(), m_glyphs.end(), GlyphBefore);
    // A record without a line height uses its tallest glyph instead.
    m_lineHeight = r.lineHeight > 0 ? r.lineHeight : tallest;
    if (m_pTPE) {
        m_pageWidth = m_pTPE->w;
        m_pageHeight = m_pTPE->h;
    }
}

FontGlyph* CFontKX::Find(uint32_t c) {
    int32_t low = 0, high = int32_t(m_glyphs.size()) - 1;
    const uint16_t key = uint16_t(c);
    // key has already lost the high bits, so without this test 0x10041 would be found as 0x41, the
    // letter A.
    if (c > 0xFFFF) return nullptr;  // not representable in a 16-bit glyph table
    while (low <= high) {
        int32_t mid = low + (high - low) / 2;
        uint16_t ch = m_glyphs[size_t(mid)].ch;
        if (ch == key) return &m_glyphs[size_t(mid)];
        if (ch < key)
            low = mid + 1;
        else
            high = mid - 1;
    }
    return nullptr;
}

// The recursion goes one level deep at most, since a missing substitute returns null. Glyphs
// without an area, such as a space, skip the cache and take no cell.
FontGlyph* CFontKX::GetGlyph(uint32_t c) {
    FontGlyph* g = Find(c);
    if (!g) return c == FONT_MISSING_GLYPH ? nullptr : GetGlyph(FONT_MISSING_GLYPH);
    if (m_cache && g->w > 0 && g->h > 0) {
        // m_cacheSlots runs parallel to m_glyphs, so a glyph's position in one is its slot in the
        // other. Caching may empty other slots, or all of them when the cells have to grow.
        size_t slot = size_t(g - m_glyphs.data());
        if (g->x == -1 && g->y == -1) m_cacheSlots[slot] = GlyphCache_CacheGlyph(*m_cache, *this, *g, m_antialias != 0);
        if (m_cacheSlots[slot]) GlyphCache_Touch(*m_cacheSlots[slot]);
    }
    return g;
}

// The pair is stored on the right-hand glyph and looked up by the character before it, converted
// to the signed 16 bits that the search compares.
const FontKerningPair* CFontKX::FindKerning(uint32_t prev, const FontGlyph* g) const {
    if (!g || g->kerning.empty()) return nullptr;
    const int16_t key = int16_t(prev);
    int32_t low = 0, high = int32_t(g->kerning.size()) - 1;
    while (low <= high) {
        int32_t mid = low + (high - low) / 2;
        int16_t ch = g->kerning[size_t(mid)].ch;
        if (ch == key) return &g->kerning[size_t(mid)];
        if (ch < key)
            low = mid + 1;
        else
            high = mid - 1;
    }
    return nullptr;
}

// Because this goes through GetGlyph, measuring text with a FreeType font can rasterise glyphs and
// push others out of the cache.
int32_t CFontKX::GetShift(uint32_t c) {
    const FontGlyph* g = GetGlyph(c);
    return g ? g->shift : 0;
}

// The running width is cut to a whole number after each character, and spacing is added between
// characters but not after the last. With two glyphs of shift 7, scale 1.5 and spacing 2, it goes
// 10.5 to 10, plus 2 is 12, then 22.5 to 22.
int32_t CFontKX::TextWidth(const uint32_t* text, int32_t spacing) {
    if (!text || !*text) return 0;
    int32_t a = 0;
    for (const uint32_t* p = text; *p; ++p) {
        double r = double(float(GetShift(*p)) * m_scaleX) + double(a);
        if (!p[1]) return int32_t(r);
        a = int32_t(int32_t(r) + spacing);
    }
    return a;
}

// Keeps the fractions that TextWidth drops: the same two glyphs give 10.5 + 2 + 10.5 = 23.
float CFontKX::TextWidthSpaced(const uint32_t* text, int32_t n, int32_t spacing) {
    if (!text || n <= 0) return 0;
    float sum = 0;
    for (int32_t i = 0; i < n && text[i]; ++i) {
        sum += float(GetShift(text[i])) * m_scaleX;
        if (text[i + 1]) sum += float(spacing);
    }
    return sum;
}

CFontKX::CFontKX(int32_t sprite, const char* mapping, bool proportional, int32_t separation) {
    CSprite* s = Sprite_Get(sprite);
    if (!s || s->m_numFrames < 1 || !s->GetTPE(0)) {
        m_valid = false;
        return;
    }
    m_name = s->m_pName ? s->m_pName : "";
    m_spriteIndex = sprite;
    std::vector<uint32_t> chars = Text_DecodeUTF8(mapping);
    // Drops the terminating zero, which would otherwise become a glyph. A null mapping leaves no
    // characters.
    chars.pop_back();
    bool hasSpace = std::find(chars.begin(), chars.end(), 32u) != chars.end();
    // Surplus frames or surplus mapping characters are ignored.
    size_t n = std::min(size_t(s->m_numFrames), chars.size());
    int32_t widest = 0;
    for (size_t j = 0; j < n; ++j) {
        FontGlyph g;
        g.ch = uint16_t(chars[j]);
        // w holds the frame number here, not a width; the advance is in shift.
        g.w = int16_t(j);
        g.h = int16_t(s->m_height);
        float left = 0, right = float(s->m_width);
        // A proportional glyph uses the cropped part of its frame. With xOffset 3, cropWidth 10
        // and separation 2, shift is 13 - 3 + 2 = 12 and offset is -3, which moves the image back
        // over its empty left margin.
        if (proportional) {
            if (const TPE* t = s->GetTPE(int32_t(j))) {
                left = float(t->xOffset);
                right = float(t->xOffset + t->cropWidth);
            }
        }
        g.shift = int16_t(std::trunc(right - left + float(separation)));
        g.offset = int16_t(std::trunc(-left));
        if (g.ch != 32) widest = std::max<int32_t>(widest, g.shift);
        m_glyphs.push_back(std::move(g));
    }
    // A mapping without a space gets one as wide as the widest glyph, so text still advances
    // between words.
    if (!hasSpace) {
        FontGlyph space;
        space.ch = 32;
        space.w = int16_t(n);
        space.h = int16_t(s->m_height);
        space.shift = int16_t(widest);
        m_glyphs.push_back(std::move(space));
    }
    m_lineHeight = s->m_height;
    std::stable_sort(m_glyphs.begin(), m_glyphs.end(), GlyphBefore);
    m_first = m_glyphs.empty() ? 0 : m_glyphs.front().ch;
    m_last = m_first + int32_t(m_glyphs.size());
}
