// Line breaking and measuring on a font whose every glyph advances 10
// pixels, so expected widths are plain to read.
#include <gtest/gtest.h>

#include <string>

#include "runtime/data/chunk_layouts.h"
#include "runtime/font/font.h"
#include "runtime/font/text_draw.h"

namespace {

CFontKX& TenPixelFont() {
    static CFontKX font;
    static bool made = false;
    if (!made) {
        FontRecord r;
        for (int c : {9, int(' '), int('-')}) r.glyphs.push_back({int16_t(c), 0, 0, 0, 0, 10, 0, {}});
        for (int c = 'a'; c <= 'z'; ++c) r.glyphs.push_back({int16_t(c), 0, 0, 8, 12, 10, 1, {}});
        r.glyphs.push_back({int16_t(0xE8), 0, 0, 8, 14, 10, 1, {}});  // è
        font.LoadFromChunk(r, nullptr);
        made = true;
    }
    return font;
}

std::string Utf8(const std::vector<uint32_t>& line) {
    std::string out;
    for (uint32_t c : line) Text_AppendUTF8(out, c);
    return out;
}

std::vector<std::string> Lines(const char* text, int32_t width) {
    std::vector<std::string> out;
    for (const auto& line : GR_Text_BreakLines(TenPixelFont(), text, width)) out.push_back(Utf8(line));
    return out;
}

TEST(TextLayout, LinesBreakAtLineEndsAndAtTheWidth) {
    struct Case {
        const char* text;
        int32_t width;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"", -1, {}},
        {"one\r\ntwo", -1, {"one", "two"}},
        {"one\n\rtwo", -1, {"one", "two"}},
        {"one\n\ntwo", -1, {"one", "", "two"}},
        {"one\n", -1, {"one"}},
        {"a#b", -1, {"a#b"}},
        // 100 pixels hold ten chars: the break goes at the last space that fits.
        {"aaaa bbbb cccc", 100, {"aaaa bbbb", "cccc"}},
        {"aaaa bbbbb cccc", 100, {"aaaa bbbbb", "cccc"}},
        {"aaaa bbbbbb cccc", 100, {"aaaa", "bbbbbb", "cccc"}},
        // A word wider than the width stays whole on its own line.
        {"abcdefghijklmno pq", 100, {"abcdefghijklmno", "pq"}},
        // Trailing spaces of a broken line are cut.
        {"aaaa     bbbbbbbb", 100, {"aaaa", "bbbbbbbb"}},
        {"aa   \nbb", 100, {"aa   ", "bb"}},
        // A tab at the break position ends the line there.
        {"aaaaaaaaaa\tbb", 100, {"aaaaaaaaaa", "bb"}},
        {"èèè èèè", 50, {"èèè", "èèè"}},
    };
    for (const Case& c : cases) EXPECT_EQ(Lines(c.text, c.width), c.lines) << c.text << " / " << c.width;
}

TEST(TextLayout, AWidthBelowOneCharStopsTheLayout) {
    EXPECT_TRUE(Lines("abc", 5).empty());
    // Lines made before the char that cannot fit stand.
    EXPECT_EQ(Lines("ab\nc", 5), std::vector<std::string>{});
}

TEST(TextLayout, WidthsAddAdvancesAndMissingCharsCountNothingWithoutASubstitute) {
    CFontKX& font = TenPixelFont();
    std::vector<uint32_t> text = Text_DecodeUTF8("abc");
    EXPECT_EQ(font.TextWidth(text.data(), 0), 30);
    EXPECT_EQ(font.TextWidth(text.data(), 2), 34);
    std::vector<uint32_t> missing = Text_DecodeUTF8("a\xE4\xB8\xAD" "b");
    EXPECT_EQ(missing.size(), 4u) << "three chars and the zero";
    EXPECT_EQ(font.TextWidth(missing.data(), 0), 20) << "no U+25AF in the font";
    EXPECT_EQ(font.TextWidthSpaced(text.data(), 3, 1), 32.0f);
    // Malformed UTF-8 never cuts the text short.
    EXPECT_EQ(Text_DecodeUTF8("a\xC3(b").size(), 5u);
}

}  // namespace
