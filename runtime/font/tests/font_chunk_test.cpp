// FONT records as the packer writes them and the runtime reads them back,
// and what the reader does with records a broken or hostile file holds.
#include <gtest/gtest.h>

#include <cstring>

#include "runtime/data/chunk_layouts.h"
#include "runtime/font/font.h"
#include "runtime/font/font_table.h"
#include "tools/packgame/chunk_writers.h"

namespace {

// Using the character code as x gives different glyphs different places on the page.
FontGlyphRecord Glyph(int16_t ch, int16_t shift, std::vector<FontKerningPair> kerning = {}) {
    FontGlyphRecord g;
    g.ch = ch, g.x = int16_t(ch), g.y = 2, g.w = 6, g.h = 9, g.shift = shift, g.offset = 1;
    g.kerning = std::move(kerning);
    return g;
}

// A file of one FONT chunk: TPAG with one entry, then the fonts.
std::vector<uint8_t> PackFonts(std::vector<FontRecord> fonts, uint32_t version) {
    FormWriter writer;
    // The fonts refer to entry 0, so one must exist.
    std::vector<TexturePageEntry> entries(1);
    entries[0].sourceWidth = 64, entries[0].sourceHeight = 32;
    Pack_TPAG(writer, entries);
    Pack_FONT(writer, fonts, version);
    return writer.Finish();
}

// The FONT chunk of a packed file read back; Ok() tells whether it could be.
struct ReadBack {
    std::vector<uint8_t> image;
    std::vector<FontRecord> fonts;
    std::string error;

    // The walk starts behind the 8-byte file header. Each chunk is a 4-byte tag, a 4-byte size and
    // its data, so a chunk of 20 bytes at 8 puts the next at 36. The error stays empty when the
    // layout accepts the chunk.
    ReadBack(std::vector<uint8_t> file, uint32_t version) : image(std::move(file)) {
        uint32_t at = 8;
        while (at + 8 <= image.size()) {
            uint32_t size = Image_ReadU32(&image[at + 4]);
            if (Image_ReadU32(&image[at]) == ChunkTag("FONT")) {
                ChunkIn in(image.data(), uint32_t(image.size()), at + 8, size, ChunkTag("FONT"));
                FONT_Layout(in, fonts, version);
                if (!in.Ok()) error = in.Error();
                return;
            }
            at += 8 + size;
        }
        error = "no FONT chunk";
    }
    // Where the chunk's data starts in the image.
    uint32_t ChunkData() const {
        // This search has no end check: call it on a file whose FONT chunk has already been found.
        uint32_t at = 8;
        while (Image_ReadU32(&image[at]) != ChunkTag("FONT")) at += 8 + Image_ReadU32(&image[at + 4]);
        return at + 8;
    }
};

FontRecord TwoGlyphFont() {
    FontRecord f;
    f.present = true;
    f.name = "fnt_two";
    f.faceName = "DejaVu Sans";
    // Negative on purpose, to test that loading takes the absolute value.
    f.size = -14.0f;
    f.bold = true;
    // Three values in one word: first character 32 in the low half, charset 1 in the third byte
    // and 4 in the top byte, which the test expects to load as antialias 3.
    f.rangeWord = 32 | 1u << 16 | 4u << 24;
    f.last = 127;
    f.hasEntry = true;
    f.entry = 0;
    f.ascender = 11;
    f.sdfSpread = 4;
    // Glyphs and kerning pairs are both listed in descending order, so lookups succeed only if
    // loading sorts them.
    f.glyphs = {Glyph('A', 9, {{'V', -2}, {'T', -1}}), Glyph(' ', 4)};
    return f;
}

TEST(FontChunk, ARecordRoundTripsAndLoadsIntoASortedFont) {
    // Left at its defaults, this packs as a slot without a font and must still count as the second
    // one.
    FontRecord absent;
    ReadBack back(PackFonts({TwoGlyphFont(), absent}, 17), 17);
    ASSERT_EQ(back.error, "");
    ASSERT_EQ(back.fonts.size(), 2u);
    EXPECT_FALSE(back.fonts[1].present);
    const FontRecord& f = back.fonts[0];
    ASSERT_TRUE(f.present);
    EXPECT_STREQ(f.name, "fnt_two");
    ASSERT_EQ(f.glyphs.size(), 2u);
    EXPECT_EQ(f.glyphs[0].kerning.size(), 2u);

    CFontKX font;
    font.LoadFromChunk(f, nullptr);
    EXPECT_EQ(font.GetSize(), 14.0f) << "a negative size is taken as its absolute value";
    EXPECT_TRUE(font.IsBold());
    EXPECT_EQ(font.m_antialias, 3);
    EXPECT_EQ(font.m_charset, 1);
    EXPECT_TRUE(font.IsSDF());
    EXPECT_EQ(font.m_lineHeight, 9) << "no line height: the tallest glyph";
    // Glyphs and pairs sorted, so lookups find them.
    EXPECT_EQ(font.m_glyphs[0].ch, ' ');
    const FontGlyph* a = font.GetGlyph('A');
    ASSERT_NE(a, nullptr);
    // The pair is stored with 'A', so that glyph is the second argument and the other character
    // the first.
    ASSERT_NE(font.FindKerning('V', a), nullptr);
    EXPECT_EQ(font.FindKerning('V', a)->amount, -2);
    EXPECT_EQ(font.FindKerning('T', a)->amount, -1);
    EXPECT_EQ(font.FindKerning('X', a), nullptr);
}

TEST(FontChunk, AnOldRecordReadsItsSizeAsAnInteger) {
    FontRecord f = TwoGlyphFont();
    // Whole and positive, as version 16 stores the size as an integer.
    f.size = 14;
    ReadBack back(PackFonts({f}, 16), 16);
    ASSERT_EQ(back.error, "");
    EXPECT_EQ(back.fonts[0].size, 14.0f);
    EXPECT_EQ(back.fonts[0].sdfSpread, 0) << "no metrics before version 17";
    // Finding both glyphs shows that the reader locates the glyph table without the version 17
    // fields.
    EXPECT_EQ(back.fonts[0].glyphs.size(), 2u);
}

// Untrusted files: each fault ends the read with a message, never a read
// outside the image.
TEST(FontChunk, BrokenRecordsAreRefused) {
    struct Case {
        const char* what;
        // Damages one field in place; chunk is where the FONT data starts. The font count is
        // there, with the first font's offset at chunk + 4. Within a font the glyph count is at 56
        // and the glyph offsets follow from 60; a glyph's 16-bit kerning count is at 14. Offsets
        // count from the start of the file.
        void (*spoil)(std::vector<uint8_t>& image, uint32_t chunk);
        // Part of the message the reader must give, so a case cannot pass by failing for another
        // reason.
        const char* expected;
    };
    const Case cases[] = {
        {"a glyph offset past the end",
         [](std::vector<uint8_t>& image, uint32_t chunk) {
             uint32_t font = Image_ReadU32(&image[chunk + 4]);
             // The offset itself lies inside the image, but just 4 bytes remain there, fewer than
             // a glyph record needs. Checking the start alone would miss it.
             uint32_t huge = uint32_t(image.size()) - 4;
             std::memcpy(&image[font + 60], &huge, 4);
         },
         "a record"},
        {"a negative kerning count",
         [](std::vector<uint8_t>& image, uint32_t chunk) {
             uint32_t font = Image_ReadU32(&image[chunk + 4]);
             uint32_t glyph = Image_ReadU32(&image[font + 60]);
             // 0xFFFF reads as -1 in a signed 16-bit field.
             image[glyph + 14] = 0xFF, image[glyph + 15] = 0xFF;
         },
         "negative kerning count"},
        {"a kerning count past the data",
         [](std::vector<uint8_t>& image, uint32_t chunk) {
             uint32_t font = Image_ReadU32(&image[chunk + 4]);
             // The second glyph, the space, which was packed without kerning.
             uint32_t glyph = Image_ReadU32(&image[font + 64]);
             // Little-endian 0x7FFF, or 32767: the largest count that is still positive, so the
             // sign check lets it through and the size check has to catch it.
             image[glyph + 14] = 0xFF, image[glyph + 15] = 0x7F;
         },
         "kerning runs past"},
        {"a glyph count past the data",
         [](std::vector<uint8_t>& image, uint32_t chunk) {
             uint32_t font = Image_ReadU32(&image[chunk + 4]);
             // At 4 bytes an offset this table would take 2^32 bytes, which wraps to 0 in 32-bit
             // arithmetic. A size check that multiplies in 32 bits would accept it.
             uint32_t count = 0x40000000;
             std::memcpy(&image[font + 56], &count, 4);
         },
         "a table"},
        {"a glyph offset of 0",
         [](std::vector<uint8_t>& image, uint32_t chunk) {
             uint32_t font = Image_ReadU32(&image[chunk + 4]);
             // A font slot may be absent, but a glyph slot may not.
             std::memset(&image[font + 60], 0, 4);
         },
         "a font glyph without its record"},
    };
    for (const Case& c : cases) {
        // Packed afresh for each case, so one case's damage does not carry into the next.
        ReadBack packed(PackFonts({TwoGlyphFont()}, 17), 17);
        // The undamaged file must read well first: ChunkData depends on it, and it ties the later
        // error to the damage.
        ASSERT_EQ(packed.error, "");
        std::vector<uint8_t> image = packed.image;
        c.spoil(image, packed.ChunkData());
        ReadBack back(image, 17);
        EXPECT_NE(back.error.find(c.expected), std::string::npos) << c.what << ": " << back.error;
    }
}

TEST(FontTable, DeletedFontsLeaveTheirIndexEmpty) {
    std::vector<uint8_t> image = PackFonts({TwoGlyphFont(), TwoGlyphFont(), TwoGlyphFont()}, 17);
    ReadBack back(image, 17);
    ASSERT_EQ(back.error, "");
    // The records were read from back.image, so their entry offsets are resolved against that same
    // copy.
    FONT_Load(back.fonts, back.image.data());
    ASSERT_EQ(Font_Count(), 3);
    // All three fonts share the name, and the lowest index is the answer.
    EXPECT_EQ(Font_Find("fnt_two"), 0);
    EXPECT_TRUE(Font_Delete(1));
    // Deleting an empty slot reports failure.
    EXPECT_FALSE(Font_Delete(1));
    EXPECT_FALSE(Font_Exists(1));
    EXPECT_STREQ(Font_Get_Name(1), "<undefined>");
    EXPECT_STREQ(Font_Get_Name(-1), "<undefined>");
    // The count is still 3 after the deletion, so 3 is the first index past the end.
    EXPECT_STREQ(Font_Get_Name(3), "<undefined>");
    EXPECT_TRUE(Font_Exists(2)) << "later fonts keep their indices";
    EXPECT_EQ(Font_CountUsed(), 2);
    EXPECT_EQ(Font_Get(99), nullptr);
    // The table is global to the process, so it is emptied for whatever test runs next.
    Font_Shutdown();
    EXPECT_EQ(Font_Count(), 0);
}

}  // namespace

#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "tools/packgame/manifest.h"
#include "tools/packgame/manifest_fonts.h"

namespace {

// The packer renders a font of the system's free fonts onto a page of its
// own: every glyph of the range is there, on the page, and the accented
// letters and the missing-glyph substitute with them when "chars" names it;
// a font that does not name it draws a char it lacks (a tab) as nothing.
TEST(FontPack, AManifestFontIsRenderedOntoItsOwnPage) {
    // Its own folder a process: two runs of the binary (two builds or checkouts) may run at once.
    std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("font_pack_test_" + std::to_string(getpid()));
    std::filesystem::create_directories(folder / "fonts");
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // packer reads it. The fonts take indices 1 and 2, leaving 0 without a font.
    std::ofstream(folder / "fonts" / "fnt_a.json")
        << R"({"index": 1, "name": "fnt_a", "face": "DejaVu Sans", "size": 12, "first": 32, "last": 255, "chars": "€▯"})";
    std::ofstream(folder / "fonts" / "fnt_b.json")
        << R"({"index": 2, "name": "fnt_b", "face": "DejaVu Sans", "size": 12, "first": 32, "last": 255})";
    ManifestPack pack;
    pack.folder = folder.string();
    pack.header.version = 17;
    Manifest_PackFonts(nullptr, pack);
    // Comes after the fonts because packing them is what fills pack.entries.
    Pack_TPAG(pack.writer, pack.entries);
    ASSERT_EQ(pack.pages.size(), 2u);
    ASSERT_EQ(pack.entries.size(), 2u);
    ReadBack back(pack.writer.Finish(), 17);
    // Removed before the checks on the result, since a failing ASSERT leaves the test at once.
    std::filesystem::remove_all(folder);
    ASSERT_EQ(back.error, "");
    ASSERT_EQ(back.fonts.size(), 3u);
    EXPECT_FALSE(back.fonts[0].present);
    const FontRecord& f = back.fonts[1];
    ASSERT_TRUE(f.present);
    EXPECT_STREQ(f.faceName, "DejaVu Sans");
    EXPECT_GT(f.lineHeight, 12);
    CFontKX font;
    font.LoadFromChunk(f, nullptr);
    // The euro sign (0x20AC) and the substitute lie outside 32 to 255, so they are present only
    // through "chars"; the other four come from the range.
    for (uint32_t c : {uint32_t('A'), 0xE8u, 0xE0u, 0xF9u, 0x20ACu, FONT_MISSING_GLYPH}) {
        const FontGlyph* g = font.GetGlyph(c);
        ASSERT_NE(g, nullptr) << c;
        // A non-null glyph proves little here, since a missing character is answered with the
        // substitute. Comparing ch shows that the glyph is the character's own.
        EXPECT_EQ(g->ch, c);
        EXPECT_GT(g->shift, 0) << c;
        EXPECT_GT(g->w, 0) << c;
        // Page 0 is the first font's, as each font gets its own page.
        EXPECT_LE(g->x + g->w, int32_t(pack.pages[0].width));
        EXPECT_LE(g->y + g->h, int32_t(pack.pages[0].height));
    }
    // A char the face lacks finds the substitute.
    EXPECT_EQ(font.GetGlyph(0x4E2D)->ch, FONT_MISSING_GLYPH);
    // A tab is below the font's first character, 32, so it too falls back to the substitute.
    EXPECT_EQ(font.GetGlyph(9)->ch, FONT_MISSING_GLYPH);

    ASSERT_TRUE(back.fonts[2].present);
    CFontKX plain;
    plain.LoadFromChunk(back.fonts[2], nullptr);
    // In range without any "chars", so the accented letter does not depend on it.
    ASSERT_NE(plain.GetGlyph(0xE8), nullptr);
    EXPECT_EQ(plain.GetGlyph(FONT_MISSING_GLYPH), nullptr);
    EXPECT_EQ(plain.GetGlyph(9), nullptr) << "a tab draws nothing";
    // Text is passed as character codes ended by 0. Two tabs before the 'A' must measure the same
    // as the 'A' alone, so a fallback width for missing characters would show up here.
    const uint32_t tabs[] = {9, 9, 'A', 0};
    const uint32_t letter[] = {'A', 0};
    EXPECT_EQ(plain.TextWidth(tabs, 0), plain.TextWidth(letter, 0)) << "and advances nothing";
}

}  // namespace
