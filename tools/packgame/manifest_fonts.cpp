/*
 * Builds the FONT chunk and one texture page per font. Manifest_PackFonts reads the font files
 * into sources, and for each one RenderFont opens the face and yields glyph records with their
 * pixels. The shelf packer then gives every glyph a place, the pixels are copied onto a square
 * page, and the encoded page joins the pack. Records keep pointers into the parsed JSON and pages
 * keep pointers into pack.files, so both must stay alive until they are written.
 */
#include "tools/packgame/manifest_fonts.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_MODULE_H

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>

#include "runtime/data/chunk_layouts.h"
#include "tools/packgame/chunk_writers.h"
#include "tools/packgame/manifest.h"
#include "tools/packgame/manifest_folder.h"
#include "tools/packgame/manifest_json.h"
#include "tools/packgame/page_codec.h"
#include "tools/packgame/png_pixels.h"
#include "tools/packgame/shelf_packer.h"

namespace {

// One font as its file describes it. The text pointers belong to the JSON tree, and present stays
// false for an index that no file names.
struct FontSource {
    bool present = false;
    std::string where;
    const char* name = nullptr;
    const char* face = nullptr;
    double size = 12;
    bool bold = false, italic = false;
    uint32_t first = 32, last = 127;
    const char* chars = nullptr;
    int32_t sdfSpread = 0;
    // The advance every glyph must have, 0 for none: a monospaced face whose
    // hinting widens one letter would break the editor's column grid.
    int32_t advance = 0;
};

// Owns the FreeType library; library is null when the start failed, which the caller must check.
// It has to outlive every Face opened from it, as it does in Manifest_PackFonts, where RenderFont
// closes its face before returning.
struct FreeTypeLibrary {
    FT_Library library = nullptr;
    FreeTypeLibrary() {
        if (FT_Init_FreeType(&library)) library = nullptr;
    }
    ~FreeTypeLibrary() {
        if (library) FT_Done_FreeType(library);
    }
};

struct Face {
    FT_Face face = nullptr;
    ~Face() {
        if (face) FT_Done_Face(face);
    }
};

// Turns FreeType's 26.6 fixed point (64 units a pixel) into whole pixels, rounding up: 64 gives
// 127 >> 6 = 1, 65 gives 128 >> 6 = 2, and -64 gives -1.
int32_t Ceil64(FT_Pos v) { return int32_t((v + 63) >> 6); }

std::string Hex4(uint32_t c) {
    char text[16];
    std::snprintf(text, sizeof text, "%04X", unsigned(c));
    return text;
}

// The chars of a UTF-8 text (malformed bytes are refused by the manifest).
void AddUtf8(const char* text, std::set<uint32_t>& chars, const std::string& where) {
    const auto* s = reinterpret_cast<const uint8_t*>(text);
    while (*s) {
        uint32_t c = *s;
        // The lead byte tells how many continuation bytes follow; a byte from 0x80 to 0xBF cannot
        // lead and fails on the next line.
        int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
        if (c >= 0x80 && c < 0xC0) Manifest_Fail(where, "is not UTF-8");
        // The mask keeps the lead byte's payload, and each further byte adds six bits. E2 96 AF
        // has extra 2: E2 & 0x0F = 2, then 2 << 6 | 0x16 = 0x96, then 0x96 << 6 | 0x2F = 0x25AF.
        uint32_t value = extra ? c & (0x3F >> extra) : c;
        for (int i = 1; i <= extra; ++i) {
            // The closing zero of a text cut short fails this test too, so the loop never reads
            // past the end.
            if ((s[i] & 0xC0) != 0x80) Manifest_Fail(where, "is not UTF-8");
            value = value << 6 | (s[i] & 0x3F);
        }
        chars.insert(value);
        s += extra + 1;
    }
}

// The callback for Manifest_ReadIndexedFolder. A member that is absent keeps its default from
// FontSource, except face, index and name, which must be given.
uint32_t ReadFont(json_object* root, const std::string& where, FontSource& f) {
    ManifestMembers m(root, where);
    uint32_t index = Manifest_TakeIndexAndName(m, f.name);
    f.where = where;
    if (json_object* v = m.Take("face")) f.face = Manifest_Text(v, m.Where("face"));
    if (!f.face) Manifest_Fail(where, "has no face");
    if (json_object* v = m.Take("size")) f.size = Manifest_Number(v, m.Where("size"));
    // Written as a negated range so that NaN, for which both comparisons are false, is refused as
    // well.
    if (!(f.size >= 1 && f.size <= 500)) Manifest_Fail(m.Where("size"), "must be between 1 and 500");
    Manifest_TakeFlag(m, "bold", f.bold);
    Manifest_TakeFlag(m, "italic", f.italic);
    Manifest_TakeUnsigned(m, "first", f.first);
    Manifest_TakeUnsigned(m, "last", f.last);
    // The record stores chars in 16 bits, and rangeWord has only its low 16 bits for first. Equal
    // values are allowed and give a range of one char.
    if (f.first > 0xFFFF || f.last > 0xFFFF || f.first > f.last)
        Manifest_Fail(where, "needs first <= last, both below 65536");
    if (json_object* v = m.Take("chars")) f.chars = Manifest_Text(v, m.Where("chars"));
    Manifest_TakeSigned(m, "sdfSpread", f.sdfSpread);
    if (f.sdfSpread < 0 || f.sdfSpread > 32) Manifest_Fail(m.Where("sdfSpread"), "must be between 0 and 32");
    Manifest_TakeSigned(m, "advance", f.advance);
    if (f.advance < 0 || f.advance > 500) Manifest_Fail(m.Where("advance"), "must be between 0 and 500");
    m.CheckAllTaken();
    // Marks the slot as used: the folder reader finds a repeated index by it, and
    // Manifest_PackFonts skips the slots without it.
    f.present = true;
    return index;
}

// A glyph's metrics beside its bitmap until the page is made. A glyph without ink, such as the
// space, gets no pixels but still carries its advance.
struct RenderedGlyph {
    FontGlyphRecord record;
    PngPixels pixels;  // w x h, the glyph's rectangle
};

// Fills out and glyphs for one font. The face must be open and sized before any metric is read,
// and the kerning pass comes last because it adds to the glyphs already collected.
void RenderFont(FT_Library library, const FontSource& f, FontRecord& out, std::vector<RenderedGlyph>& glyphs,
                ManifestPack& pack) {
    std::string file = Manifest_FindFace(f.face, f.bold, f.italic);
    if (file.empty()) Manifest_Fail(f.where + ".face", "is not a font fontconfig knows");
    std::ifstream in(file, std::ios::binary);
    // A memory face reads from these bytes for as long as it is open, so they are held by the
    // pack, which outlives the face.
    pack.files.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    const std::vector<uint8_t>& bytes = pack.files.back();
    Face face;
    // An unreadable file leaves bytes empty and ends in the same message as one FreeType rejects.
    if (bytes.empty() || FT_New_Memory_Face(library, bytes.data(), FT_Long(bytes.size()), 0, &face.face))
        Manifest_Fail(f.where + ".face", "names a file FreeType cannot open");
    // The size is in points as 26.6 fixed point: 12 becomes 768, which at 96 dots per inch is 12 *
    // 96 / 72 = 16 pixels.
    if (FT_Set_Char_Size(face.face, 0, FT_F26Dot6(f.size * 64), 96, 96) ||
        FT_Select_Charmap(face.face, FT_ENCODING_UNICODE))
        Manifest_Fail(f.where, "cannot be set to its size with a Unicode map");
    // The spread belongs to the library, not the face, so it must be set before this font's glyphs
    // are rendered. "bsdf" makes fields from bitmaps, "sdf" from outlines.
    if (f.sdfSpread > 0) {
        FT_Int spread = f.sdfSpread;
        FT_Property_Set(library, "bsdf", "spread", &spread);
        FT_Property_Set(library, "sdf", "spread", &spread);
    }
    // The set drops chars named both by the range and by "chars", and puts the glyphs in ascending
    // order.
    std::set<uint32_t> chars;
    for (uint32_t c = f.first; c <= f.last; ++c) chars.insert(c);
    // The U+25AF substitute of missing chars only when "chars" asks for it:
    // a font without it draws a char it lacks (a tab, say) as nothing.
    if (f.chars) AddUtf8(f.chars, chars, f.where + ".chars");
    const FT_Size_Metrics& sm = face.face->size->metrics;
    const int32_t ascender = Ceil64(sm.ascender), spread = f.sdfSpread;
    std::vector<std::pair<uint32_t, FT_UInt>> present;
    for (uint32_t c : chars) {
        FT_UInt index = FT_Get_Char_Index(face.face, c);
        // Index 0 is FreeType's answer for a char the face lacks. Such chars are left out, the
        // space excepted.
        if (index || c == 32) present.push_back({c, index});
    }
    for (const auto& [c, index] : present) {
        RenderedGlyph g;
        // Chars from 0x8000 up become negative, U+FFFD being stored as -3; the kerning pass casts
        // back through uint16_t to recover them.
        g.record.ch = int16_t(uint16_t(c));
        if (FT_Load_Glyph(face.face, index, FT_LOAD_DEFAULT)) continue;
        FT_GlyphSlot slot = face.face->glyph;
        g.record.shift = int16_t(Ceil64(slot->metrics.horiAdvance));
        if (f.advance && g.record.shift != f.advance)
            Manifest_Fail(f.where + ".advance", "is " + std::to_string(f.advance) + " but U+" + Hex4(c) +
                                                    " advances " + std::to_string(g.record.shift));
        bool visible = slot->metrics.width > 0 && slot->metrics.height > 0;
        // FT_Render_Glyph returns 0 on success. A distance field takes two steps, first the plain
        // bitmap and then the field made from it. If either fails, the glyph goes on without
        // pixels.
        if (visible && !FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) &&
            (spread == 0 || !FT_Render_Glyph(slot, FT_RENDER_MODE_SDF)) && slot->bitmap.width > 0 &&
            slot->bitmap.rows > 0) {
            const FT_Bitmap& b = slot->bitmap;
            // The rectangle starts at the line's top (less the spread of a
            // distance field, whose margin surrounds the outline).
            int32_t top = std::max(0, ascender - slot->bitmap_top + spread);
            // The height includes the blank rows above the bitmap. With ascender 15, bitmap_top
            // 11, no spread and 9 rows, top is 4 and h is 13. A bitmap_top of 17 would give -2,
            // which is held at 0 so that the row index below cannot go negative.
            int32_t w = int32_t(b.width), h = top + int32_t(b.rows);
            // Width and height go into int16_t fields, whose largest value is 32767.
            if (w > 32767 || h > 32767) Manifest_Fail(f.where, "has a glyph too large for a texture page");
            g.record.w = int16_t(w), g.record.h = int16_t(h);
            // A distance field's bitmap begins spread pixels left of the outline, so adding spread
            // gives the outline's own left edge.
            g.record.offset = int16_t(slot->bitmap_left + spread);
            g.pixels.width = uint32_t(w), g.pixels.height = uint32_t(h);
            g.pixels.rgba.assign(size_t(w) * size_t(h) * 4, 0);
            for (int32_t y = 0; y < int32_t(b.rows); ++y)
                for (int32_t x = 0; x < w; ++x) {
                    uint8_t* p = &g.pixels.rgba[(size_t(top + y) * size_t(w) + size_t(x)) * 4];
                    p[0] = p[1] = p[2] = 255;
                    // Coverage or distance goes into alpha over plain white. Rows are stepped by
                    // pitch, which can differ from the width.
                    p[3] = b.buffer[ptrdiff_t(y) * b.pitch + x];
                }
        } else {
            // Without pixels the bearing comes from the metrics, as there is no bitmap to measure.
            g.record.offset = int16_t(Ceil64(slot->metrics.horiBearingX));
        }
        glyphs.push_back(std::move(g));
    }
    // Kerning is stored on the right-hand glyph of a pair, under the char to its left, so every
    // glyph is tried against all present chars. Pairs without an adjustment are not stored.
    if (FT_HAS_KERNING(face.face)) {
        for (RenderedGlyph& g : glyphs) {
            FT_UInt right = FT_Get_Char_Index(face.face, uint16_t(g.record.ch));
            for (const auto& [u, left] : present) {
                FT_Vector k;
                if (!FT_Get_Kerning(face.face, left, right, FT_KERNING_DEFAULT, &k) && k.x != 0)
                    g.record.kerning.push_back({int16_t(uint16_t(u)), int16_t(Ceil64(k.x))});
            }
        }
    }
    out.faceName = f.face;
    out.size = float(f.size);
    out.bold = f.bold, out.italic = f.italic;
    // Charset 1 and antialias level 3 (stored plus one).
    out.rangeWord = (f.first & 0xFFFF) | 1u << 16 | 4u << 24;
    out.last = f.last;
    out.ascender = ascender;
    out.sdfSpread = spread;
    out.lineHeight = Ceil64(sm.height);
}

}  // namespace

// Fontconfig answers with its nearest match even for a face that is not installed, so the family
// is compared before the file is accepted. Weight and slant are not compared: a family without a
// bold file can still yield its nearest style.
std::string Manifest_FindFace(const char* face, bool bold, bool italic) {
    std::string found;
    if (!face || !FcInit()) return found;
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(face));
    FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    // Both substitutions must be applied before FcFontMatch, which expects a completed pattern.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    if (match) {
        // Only the face asked for: fontconfig's fallback to another family is refused.
        FcChar8* family = nullptr;
        // The family and file strings belong to match, so the path is copied into found before
        // match is destroyed.
        FcChar8* file = nullptr;
        if (FcPatternGetString(match, FC_FAMILY, 0, &family) == FcResultMatch && family &&
            FcStrCmpIgnoreCase(family, reinterpret_cast<const FcChar8*>(face)) == 0 &&
            FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file)
            found = reinterpret_cast<const char*>(file);
        FcPatternDestroy(match);
    }
    FcPatternDestroy(pattern);
    return found;
}

void Manifest_PackFonts(json_object*, ManifestPack& pack) {
    std::vector<FontSource> sources;
    ManifestFiles files;  // holds the texts the records point at until the chunk is written
    Manifest_ReadIndexedFolder(files, pack.folder, "fonts", ReadFont, sources);
    // With no font files, no FONT chunk is written at all.
    if (sources.empty()) return;
    FreeTypeLibrary library;
    if (!library.library) Manifest_Fail("fonts", "FreeType cannot be started");
    // Has the same indices as sources, so a gap between font indices stays a record that is not
    // marked present.
    std::vector<FontRecord> fonts(sources.size());
    for (size_t i = 0; i < sources.size(); ++i) {
        if (!sources[i].present) continue;
        FontRecord& font = fonts[i];
        font.present = true;
        font.name = sources[i].name;
        std::vector<RenderedGlyph> glyphs;
        RenderFont(library.library, sources[i], font, glyphs, pack);
        // Glyphs without pixels are passed too, as 0 x 0, so that places[g] belongs to glyphs[g].
        std::vector<ShelfSize> sizes;
        for (const RenderedGlyph& g : glyphs) sizes.push_back({g.pixels.width, g.pixels.height});
        // The smallest square page that holds every glyph.
        std::vector<ShelfPlace> places;
        // Tries 64, 128 and so on up to 4096. A packing that needs a second page counts as too
        // small, because a font has a single entry.
        uint32_t pageSize = 64, pageCount = 0;
        while (pageSize <= FONT_PAGE_MAX &&
               (!Shelf_Pack(sizes, pageSize, FONT_PAGE_GAP, places, pageCount) || pageCount > 1))
            pageSize *= 2;
        if (pageSize > FONT_PAGE_MAX) Manifest_Fail(sources[i].where, "does not fit on one texture page");
        PngPixels page;
        page.width = page.height = pageSize;
        page.rgba.assign(size_t(pageSize) * pageSize * 4, 0);
        for (size_t g = 0; g < glyphs.size(); ++g) {
            const PngPixels& p = glyphs[g].pixels;
            FontGlyphRecord& r = glyphs[g].record;
            if (p.width == 0 || p.height == 0) continue;
            r.x = int16_t(places[g].x), r.y = int16_t(places[g].y);
            // Copies row by row because the page is wider than the glyph. On a 64 pixel page, a
            // glyph placed at x 10, y 20 starts at byte (20 * 64 + 10) * 4 = 5160.
            for (uint32_t y = 0; y < p.height; ++y)
                std::memcpy(&page.rgba[((size_t(places[g].y) + y) * pageSize + places[g].x) * 4],
                            &p.rgba[size_t(y) * p.width * 4], size_t(p.width) * 4);
        }
        for (RenderedGlyph& g : glyphs) font.glyphs.push_back(std::move(g.record));
        pack.files.push_back(Page_Encode(page));
        if (pack.files.back().empty()) Manifest_Fail(sources[i].where, "its page cannot be encoded");
        TexturePage t;
        t.width = t.height = pageSize;
        // Points into the encoded bytes held by pack.files and makes no copy, so that buffer must
        // stay until the page is written.
        t.data = {pack.files.back().data(), uint32_t(pack.files.back().size())};
        TexturePageEntry e;
        e.sourceWidth = e.targetWidth = e.boundingWidth = int16_t(pageSize);
        e.sourceHeight = e.targetHeight = e.boundingHeight = int16_t(pageSize);
        // The index is the count before the push, so it must be read first; the same holds for
        // font.entry below.
        e.texture = int16_t(pack.pages.size());
        pack.pages.push_back(t);
        font.hasEntry = true;
        font.entry = uint32_t(pack.entries.size());
        pack.entries.push_back(e);
    }
    Pack_FONT(pack.writer, fonts, pack.header.version);
}
