// FreeType fonts: metrics for every char of the face's Unicode map are
// computed once when the font is made; a glyph's image is rasterised only
// when it is first drawn, into a cell of the font's glyph cache page.
//
// Font files are untrusted: FreeType parses them from memory with its own
// checks, every size it reports is clamped to what the 16-bit glyph fields
// and the page can hold, and a bitmap is copied only inside its cell.
#include <algorithm>
#include <cmath>
#include <cstring>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_MODULE_H

#include "runtime/core/error_report.h"
#include "runtime/core/memory_manager.h"
#include "runtime/font/font.h"
#include "runtime/font/font_freetype.h"
#include "runtime/font/font_system.h"
#include "runtime/font/glyph_cache.h"
#include "runtime/gfx/native_texture.h"
#include "runtime/gfx/texture.h"
#include "runtime/gfx/vertex_batch.h"
#include "runtime/io/load_save.h"
#include "runtime/script/console_log.h"
#include "runtime/script/game_variables.h"

namespace {

// Builds fonts from font files and rasterises their glyphs on demand into a page shared by all the
// glyphs of one font. InitFreeType opens the face, computes the metrics and kerning, and creates
// the texture and an empty cache; the cells appear when the first glyph is cached.
// GlyphCache_CacheGlyph renders a glyph, takes the cell at the tail of the cache's list, writes
// the pixels to the page in memory and uploads that cell. All fonts share one FreeType library,
// whose distance-field spread is set again when a font needs a different one.
FT_Library g_library = nullptr;
int32_t g_librarySpread = 8;
bool g_antialiasFonts = true;

constexpr uint32_t kEmptyPixel = 0x00FFFFFF;  // white, fully transparent

// Turns FreeType's 26.6 fixed point, 64 units to a pixel, into whole pixels, rounding up: 64 gives
// 1 and 65 gives 2.
int32_t Ceil64(FT_Pos v) { return int32_t((v + 63) >> 6); }

// Limits instead of wrapping: 40000 becomes 32767, where a plain cast would give -25536.
int16_t Clamp16(int64_t v) { return int16_t(std::clamp<int64_t>(v, -32768, 32767)); }

// Copies the reader's buffer into out and frees it here, so the caller owns nothing but the
// vector.
bool ReadWhole(char* (*read)(const char*, int64_t*), const char* name, std::vector<uint8_t>& out) {
    int64_t size = 0;
    char* data = read(name, &size);
    if (!data) return false;
    out.assign(reinterpret_cast<uint8_t*>(data), reinterpret_cast<uint8_t*>(data) + size);
    MemoryManager::Free(data);
    return true;
}

// The save area, then the bundle, then the system's font files.
bool FindFontFile(const char* name, std::vector<uint8_t>& out) {
    // A file that exists but cannot be read falls through to the next place.
    if (LoadSave_SaveFileExists(name) && ReadWhole(LoadSave_ReadSaveFile, name, out)) return true;
    if (LoadSave_BundleFileExists(name) && ReadWhole(LoadSave_ReadBundleFile, name, out)) return true;
    return FontFile_Exists(name) && FontFile_Load(name, out);
}

// Clears the padding as well as the cell, so no pixels of the previous glyph remain around a
// smaller new one. The padding can reach past the page edge, hence the tests on each row and
// column.
void ClearCell(GlyphCache& cache, const GlyphCell& cell) {
    int32_t w = cache.cellWidth + 2 * cache.paddingX, h = cache.cellHeight + 2 * cache.paddingY;
    for (int32_t y = 0; y < h; ++y) {
        int32_t py = cell.y - cache.paddingY + y;
        if (py < 0 || py >= cache.pageHeight) continue;
        for (int32_t x = 0; x < w; ++x) {
            int32_t px = cell.x - cache.paddingX + x;
            if (px >= 0 && px < cache.pageWidth) cache.page[size_t(py) * size_t(cache.pageWidth) + size_t(px)] = kEmptyPixel;
        }
    }
}

void UploadCell(GlyphCache& cache, const GlyphCell& cell) {
    NativeTexture* native = GR_Texture_Get_Native(cache.texture);
    if (!native) return;
    int32_t x0 = std::max(0, cell.x - cache.paddingX), y0 = std::max(0, cell.y - cache.paddingY);
    int32_t x1 = std::min(cache.pageWidth, cell.x + cache.cellWidth + cache.paddingX);
    int32_t y1 = std::min(cache.pageHeight, cell.y + cache.cellHeight + cache.paddingY);
    if (x1 <= x0 || y1 <= y0) return;
    // The upload is given no row pitch, so the rows are first packed together out of the wider
    // page.
    std::vector<uint32_t> rect(size_t(x1 - x0) * size_t(y1 - y0));
    for (int32_t y = y0; y < y1; ++y)
        std::memcpy(&rect[size_t(y - y0) * size_t(x1 - x0)], &cache.page[size_t(y) * size_t(cache.pageWidth) + size_t(x0)],
                    size_t(x1 - x0) * 4);
    Graphics::WriteTexturePixels(reinterpret_cast<const uint8_t*>(rect.data()), native, x0, y0, x1 - x0, y1 - y0);
}

void FreeCells(GlyphCache& cache) {
    for (GlyphCell* cell : cache.cells) {
        // Marks the glyph as not on the page, which makes GetGlyph rasterise it again at its next
        // use.
        if (cell->glyph) cell->glyph->x = cell->glyph->y = -1;
        delete cell;
    }
    cache.cells.clear();
    cache.head = cache.tail = nullptr;
    cache.cellCount = 0;
}

// Cell (FT_Load_Glyph + render) of the char; false when FreeType refuses.
bool RenderGlyph(GlyphCache& cache, uint32_t ch, bool antialias) {
    FT_Face face = cache.face;
    // FreeType calls return zero on success. The image is left in face->glyph and is overwritten
    // by the next load, so the caller has to use it before loading another glyph.
    if (FT_Load_Glyph(face, FT_Get_Char_Index(face, ch), FT_LOAD_DEFAULT)) return false;
    if (FT_Render_Glyph(face->glyph, antialias ? FT_RENDER_MODE_NORMAL : FT_RENDER_MODE_MONO)) return false;
    if (!cache.sdf) return true;
    // The distance field is made with the library's spread: the font's own first.
    if (cache.spread != g_librarySpread) FreeType_SetLibrarySpread(cache.spread);
    return !FT_Render_Glyph(face->glyph, FT_RENDER_MODE_SDF);
    return true;
}

}  // namespace

// May be called again without opening a second library. When the property cannot be read, the
// spread stays at 8.
void FreeType_Init() {
    if (!g_library && FT_Init_FreeType(&g_library)) g_library = nullptr;
    g_librarySpread = 8;
    if (g_library) {
        FT_Int spread = 0;
        if (!FT_Property_Get(g_library, "bsdf", "spread", &spread)) g_librarySpread = spread;
    }
}

// Fonts have to be destroyed first: closing the library also discards its open faces, which
// GlyphCache_Destroy would then close a second time.
void FreeType_Shutdown() {
    if (g_library) FT_Done_FreeType(g_library);
    g_library = nullptr;
}

int32_t FreeType_LibrarySpread() { return g_librarySpread; }

// g_librarySpread changes only after FreeType has accepted the value, so it keeps matching the
// setting that RenderGlyph compares with.
bool FreeType_SetLibrarySpread(int32_t spread) {
    if (!g_library) return false;
    FT_Int value = spread;
    if (FT_Property_Set(g_library, "bsdf", "spread", &value)) return false;
    // The sdf renderer (outlines) has the same property.
    FT_Property_Set(g_library, "sdf", "spread", &value);
    g_librarySpread = spread;
    return true;
}

void Font_SetAntialias(bool on) { g_antialiasFonts = on; }
bool Font_GetAntialias() { return g_antialiasFonts; }

CFontKX::CFontKX(const char* file, float size, bool bold, bool italic, int32_t first, int32_t last) {
    m_name = file ? file : "";
    m_size = size;
    m_bold = bold;
    m_italic = italic;
    // In InitFreeType this range limits the kerning pairs, not the glyphs, which are made for
    // every loadable character below 65536. With last held to 255 and first at 32, there are at
    // most 224 * 224 = 50176 pairs to ask for.
    m_first = std::max(first, 0);
    m_last = std::min(last, 255);
    m_antialias = g_antialiasFonts ? 3 : 0;
    if (!file || !FindFontFile(file, m_fileData)) {
        Log_Debug("FreeType :: unable to find font file %s\n", file ? file : "");
        m_valid = false;
        return;
    }
    InitFreeType();
}

// Unlike the file constructor, this one takes the range as given and antialiases whatever the
// global setting is. Glyphs outside the range, apart from the space and the substitute, get a zero
// size: they keep their advance but are not rasterised.
CFontKX::CFontKX(const char* name, std::vector<uint8_t> fileData, float size, bool bold, int32_t first,
                 int32_t last) {
    m_name = name;
    m_size = size;
    m_bold = bold;
    m_first = first;
    m_last = last;
    m_antialias = 3;
    m_fileData = std::move(fileData);
    InitFreeType();
    // The built-in font holds only its own range.
    if (m_valid)
        for (FontGlyph& g : m_glyphs)
            if (g.ch != 32 && (g.ch < first || g.ch > last) && g.ch != FONT_MISSING_GLYPH) g.w = g.h = 0;
}

void CFontKX::InitFreeType() {
    if (!g_library) FreeType_Init();
    FT_Face face = nullptr;
    // FreeType does not copy the bytes, so m_fileData must stay unchanged until the face is
    // closed.
    FT_Error error = g_library ? FT_New_Memory_Face(g_library, m_fileData.data(), FT_Long(m_fileData.size()), 0, &face)
                               : FT_Err_Invalid_Library_Handle;
    if (error) {
        Log_Debug("FreeType :: error = %08x(%d) :: Unable to open font file %s\n", unsigned(error), int(error),
                  m_name.c_str());
        m_valid = false;
        return;
    }
    // Closes the face by hand, because no cache exists yet to own it. It logs error by reference,
    // so the failing step has to store its code there first.
    auto fail = [&](const char* what) {
        Log_Debug("FreeType :: error = %08x(%d) :: %s\n", unsigned(error), int(error), what);
        FT_Done_Face(face);
        m_valid = false;
    };
    // Sizes past what a glyph's 16-bit fields hold are refused, as is nonsense.
    if (!(m_size > 0 && m_size <= 1000)) error = FT_Err_Invalid_Pixel_Size;
    // The size is in points at 96 dpi, passed in 1/64 units: 12 becomes 768 and gives 16 pixels
    // per em.
    if (error || (error = FT_Set_Char_Size(face, 0, FT_F26Dot6(m_size * 64), 96, 96)))
        return fail("Unable to set font pixel size");
    if ((error = FT_Select_Charmap(face, FT_ENCODING_UNICODE)))
        return fail("Unable to select unicode font character map");

    const FT_Size_Metrics& sm = face->size->metrics;
    // A space is added even when the face has none, with a zero advance in that case. The loop
    // below skips 32 so that there is no second one.
    FontGlyph space;
    space.ch = 32;
    FT_UInt spaceIndex = FT_Get_Char_Index(face, 32);
    if (spaceIndex && !FT_Load_Glyph(face, spaceIndex, FT_LOAD_DEFAULT))
        space.shift = Clamp16(Ceil64(face->glyph->metrics.horiAdvance));
    m_glyphs.push_back(space);
    std::vector<std::pair<uint32_t, FT_UInt>> chars;
    FT_UInt index = 0;
    for (FT_ULong c = FT_Get_First_Char(face, &index); index != 0; c = FT_Get_Next_Char(face, c, &index)) {
        // The walk goes upward through the character codes, so the first one that does not fit 16
        // bits ends it.
        if (c >= 65536) break;
        chars.push_back({uint32_t(c), index});
    }
    const bool kerning = FT_HAS_KERNING(face);
    for (const auto& [c, glyphIndex] : chars) {
        if (c == 32) continue;
        if (FT_Load_Glyph(face, glyphIndex, FT_LOAD_DEFAULT)) continue;
        const FT_Glyph_Metrics& m = face->glyph->metrics;
        FontGlyph g;
        g.ch = uint16_t(c);
        // Both at -1 mean that the glyph is not on the page yet.
        g.x = g.y = -1;
        g.w = Clamp16(Ceil64(m.width));
        // The height is counted from the ascender line down to the bottom of the glyph, including
        // the gap above it. With ascender 960, height 640 and bearing 640, it is 960 / 64 = 15
        // pixels.
        g.h = Clamp16(Ceil64(sm.ascender + m.height - m.horiBearingY));
        g.shift = Clamp16(Ceil64(m.horiAdvance));
        g.offset = Clamp16(Ceil64(m.horiBearingX));
        if (kerning && int32_t(c) >= m_first && int32_t(c) <= m_last) {
            // Asks for the kerning of u followed by c and stores it on c. The characters come in
            // ascending order, so the pairs are added in the order that FindKerning searches.
            for (const auto& [u, uIndex] : chars) {
                if (int32_t(u) < m_first || int32_t(u) > m_last) continue;
                FT_Vector k;
                if (!FT_Get_Kerning(face, uIndex, glyphIndex, FT_KERNING_DEFAULT, &k) && k.x != 0)
                    g.kerning.push_back({int16_t(u), Clamp16(Ceil64(k.x))});
            }
        }
        m_glyphs.push_back(std::move(g));
    }
    std::stable_sort(m_glyphs.begin(), m_glyphs.end(),
                     [](const FontGlyph& a, const FontGlyph& b) { return a.ch < b.ch; });
    m_lineHeight = Ceil64(sm.height);
    m_ascender = Ceil64(sm.ascender);

    int64_t pageSize = g_GameVariables.fontTexturePageSize > 0 ? g_GameVariables.fontTexturePageSize : 1024;
    pageSize = std::clamp<int64_t>(pageSize, 64, 8192);
    // The page is halved while it has room for more than four times the face's characters. With
    // cells of 20 by 24 and 224 characters, 1024 holds 2184, above the limit of 900, and 512 holds
    // 546, so 512 is used.
    int64_t cw = Ceil64(sm.max_advance) + 4, ch = Ceil64(sm.height) + 4;
    cw = std::max<int64_t>(cw, 1), ch = std::max<int64_t>(ch, 1);
    while (pageSize > 64 && pageSize * pageSize / (ch * cw) > 4 * int64_t(chars.size() + 1)) pageSize /= 2;
    int32_t texture = GR_Texture_Create(int32_t(pageSize), int32_t(pageSize), false, SURFACE_RGBA8UNORM);
    if (texture < 0 || !GR_Texture_Find(texture)) {
        FT_Done_Face(face);
        m_valid = false;
        Error_Report("Couldn't initialise glyph cache due to missing texture");
        return;
    }
    // From here the cache owns the face, and GlyphCache_Destroy closes it. A non-null m_cache is
    // also what IsFreeType tests.
    m_cache = std::make_unique<GlyphCache>();
    GlyphCache& cache = *m_cache;
    cache.face = face;
    cache.texture = texture;
    cache.pageWidth = cache.pageHeight = int32_t(pageSize);
    // The page is kept in memory as well; cells are drawn here and then copied to the texture.
    cache.page.assign(size_t(pageSize) * size_t(pageSize), kEmptyPixel);
    if (NativeTexture* native = GR_Texture_Get_Native(texture))
        Graphics::WriteTexturePixels(reinterpret_cast<const uint8_t*>(cache.page.data()), native, 0, 0,
                                     int32_t(pageSize), int32_t(pageSize));
    cache.spread = m_sdfSpread > 0 ? m_sdfSpread : g_librarySpread;
    m_sdfSpread = cache.spread;
    // Sized only now, after the last glyph has been added, so that the slots match m_glyphs.
    m_cacheSlots.assign(m_glyphs.size(), nullptr);
    m_texture = texture;
    m_glyphPadding = 0;
}

void GlyphCache_Reset(GlyphCache& cache, CFontKX& font) {
    // Quads already batched refer to the old places on the page, so they are drawn before the
    // cells are thrown away.
    Graphics::Flush();
    FreeCells(cache);
    std::fill(font.m_cacheSlots.begin(), font.m_cacheSlots.end(), nullptr);
    if (cache.cellWidth <= 0 || cache.cellHeight <= 0) return;
    int32_t stepX = cache.cellWidth + 2 * cache.paddingX, stepY = cache.cellHeight + 2 * cache.paddingY;
    // With a page of 256, cells of 20 by 28 and a padding of 2, the steps are 24 and 32, which
    // gives 10 * 8 = 80 cells.
    int32_t count = std::max(1, (cache.pageHeight / stepY) * (cache.pageWidth / stepX));
    int32_t x = cache.paddingX, y = cache.paddingY;
    for (int32_t i = 0; i < count; ++i) {
        auto* cell = new GlyphCell;
        cell->x = x, cell->y = y;
        if (cache.tail) {
            cache.tail->next = cell;
            cell->prev = cache.tail;
        } else {
            cache.head = cell;
        }
        cache.tail = cell;
        cache.cells.push_back(cell);
        x += stepX;
        if (x > cache.pageWidth - cache.cellWidth) x = cache.paddingX, y += stepY;
    }
    cache.cellCount = count;
}

// Returns the glyph's cell, or null when no cells exist. A glyph that fails to render still takes
// a blank cell if there is one, so it is not tried again at each use.
GlyphCell* GlyphCache_CacheGlyph(GlyphCache& cache, CFontKX& font, FontGlyph& glyph, bool antialias) {
    bool rendered = RenderGlyph(cache, glyph.ch, antialias);
    FT_GlyphSlot slot = cache.face->glyph;
    const FT_Pos ascender = cache.face->size->metrics.ascender;
    int32_t top = 0, rows = 0, width = 0;
    if (rendered) {
        // Rows left blank above the image so that it hangs from the ascender line: ascender 960
        // and bearing 640 give 5.
        top = std::max(0, Ceil64(ascender - slot->metrics.horiBearingY));
        rows = int32_t(slot->bitmap.rows);
        width = int32_t(slot->bitmap.width);
        // A glyph larger than the page can never be cached.
        if (width + 2 * cache.paddingX > cache.pageWidth || top + rows + 2 * cache.paddingY > cache.pageHeight)
            rendered = false, top = rows = width = 0;
    }
    // All cells have one size, so a larger glyph makes the whole grid start over and the other
    // glyphs are rasterised again when next used. The size only grows, which makes such restarts
    // rarer as the font is used.
    if (width > cache.cellWidth || top + rows > cache.cellHeight) {
        cache.cellWidth = std::max(cache.cellWidth, width);
        cache.cellHeight = std::max(cache.cellHeight, top + rows);
        GlyphCache_Reset(cache, font);
        glyph.x = glyph.y = -1;
    }
    // Cells move to the head when they are filled, so the tail is an empty cell as long as there
    // is one, and after that the one filled longest ago.
    GlyphCell* cell = cache.tail;
    if (!cell) return nullptr;
    if (cell != cache.head) {
        cache.tail = cell->prev;
        cache.tail->next = nullptr;
        cell->prev = nullptr;
        cell->next = cache.head;
        cache.head->prev = cell;
        cache.head = cell;
    }
    if (cell->glyph) {
        // Quads already batched may still read this cell's pixels.
        Graphics::Flush();
        cell->glyph->x = cell->glyph->y = -1;
        size_t evicted = size_t(cell->glyph - font.m_glyphs.data());
        if (evicted < font.m_cacheSlots.size()) font.m_cacheSlots[evicted] = nullptr;
    }
    // The cell points into m_glyphs, so growing or reordering that vector while cells exist would
    // leave this pointer on the wrong glyph.
    cell->glyph = &glyph;
    glyph.x = int16_t(cell->x);
    glyph.y = int16_t(cell->y);
    ClearCell(cache, *cell);
    if (rendered) {
        // The rendered size replaces the one from the metrics, as a distance field is wider than
        // the plain glyph.
        glyph.w = Clamp16(width);
        glyph.shift = Clamp16(Ceil64(slot->metrics.horiAdvance));
        glyph.offset = Clamp16(Ceil64(slot->metrics.horiBearingX));
        glyph.h = Clamp16(top + rows);
        const FT_Bitmap& b = slot->bitmap;
        int32_t copyRows = std::min(rows, cache.cellHeight - top);
        for (int32_t r = 0; r < copyRows; ++r) {
            // Rows are found by pitch, not width, because FreeType may pad them.
            const uint8_t* src = b.buffer + ptrdiff_t(r) * b.pitch;
            uint32_t* dst = &cache.page[size_t(cell->y + top + r) * size_t(cache.pageWidth) + size_t(cell->x)];
            for (int32_t c = 0; c < width && c < cache.cellWidth; ++c) {
                // A mono bitmap has eight pixels to a byte, leftmost in the top bit: column 10 is
                // bit 5 of byte 1. A set bit becomes 255.
                uint32_t alpha = b.pixel_mode == FT_PIXEL_MODE_MONO ? ((src[c >> 3] >> (7 - (c & 7))) & 1) * 255
                                                                   : src[c];
                // The colour stays white, as in kEmptyPixel, so blending between neighbouring
                // pixels changes nothing but the alpha.
                dst[c] = alpha << 24 | 0x00FFFFFF;
            }
        }
    }
    UploadCell(cache, *cell);
    return cell;
}

void GlyphCache_Touch(GlyphCell& cell) { ++cell.frame; }

void GlyphCache_Destroy(GlyphCache& cache) {
    FreeCells(cache);
    if (cache.face) FT_Done_Face(cache.face);
    cache.face = nullptr;
}

// Coverage and distance images cannot share a page, so a change of mode drops every cached glyph.
// Setting the current mode again keeps them.
bool CFontKX::SetSDF(bool on) {
    if (!m_cache) return false;
    m_sdfEnabled = on;
    if (m_cache->sdf != on) {
        m_cache->sdf = on;
        GlyphCache_Reset(*m_cache, *this);
    }
    return true;
}

bool CFontKX::SetSDFSpread(int32_t spread) {
    if (!m_cache) return false;
    m_sdfSpread = spread;
    if (m_cache->spread != spread) {
        m_cache->spread = spread;
        // Plain images do not depend on the spread, so they stay. The new value takes effect when
        // SetSDF turns the mode on and resets the cache.
        if (m_cache->sdf) GlyphCache_Reset(*m_cache, *this);
    }
    return true;
}
