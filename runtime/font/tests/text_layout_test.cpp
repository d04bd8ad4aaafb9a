// Line breaking and measuring on a font whose every glyph advances 10
// pixels, so expected widths are plain to read.
#include <gtest/gtest.h>

#include <string>

#include "runtime/data/chunk_layouts.h"
#include "runtime/font/font.h"
#include "runtime/font/text_draw.h"

namespace {

// Checks how text is cut into lines, measured and placed, by laying out short strings on made-up
// fonts and comparing the results with numbers that can be counted by hand. The first three tests
// share one font, built once from a FontRecord in memory, so they need no font file and no
// texture; the last builds a second font that also has a line height. Laid lines hold code points,
// which Utf8 turns back into strings for the comparison. The tests share nothing but that first
// font, so they can run in any order.
CFontKX& TenPixelFont() {
    static CFontKX font;
    static bool made = false;
    if (!made) {
        FontRecord r;
        for (int c : {9, int(' '), int('-')}) r.glyphs.push_back({int16_t(c), 0, 0, 0, 0, 10, 0, {}});
        // The letters are 8 wide but advance 10, so a measure that added widths by mistake would
        // give 24 for "abc" and not the expected 30.
        for (int c = 'a'; c <= 'z'; ++c) r.glyphs.push_back({int16_t(c), 0, 0, 8, 12, 10, 1, {}});
        r.glyphs.push_back({int16_t(0xE8), 0, 0, 8, 14, 10, 1, {}});  // è
        font.LoadFromChunk(r, nullptr);
        made = true;
    }
    return font;
}

// The lines come without a closing zero, so the whole vector is text.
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
    // In the first wrapped case ten chars reach exactly 100 and the next is a "c" inside a word.
    // The search goes back to the space at index 9, the line ends there, and the next one starts
    // at index 10.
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
    // The first char already measures 10 against a width of 5, so the index steps back to the
    // start of the line and the layout ends with no line made.
    EXPECT_TRUE(Lines("abc", 5).empty());
    // Lines made before the char that cannot fit stand.
    EXPECT_EQ(Lines("ab\nc", 5), std::vector<std::string>{});
}

TEST(TextLayout, WidthsAddAdvancesAndMissingCharsCountNothingWithoutASubstitute) {
    CFontKX& font = TenPixelFont();
    std::vector<uint32_t> text = Text_DecodeUTF8("abc");
    EXPECT_EQ(font.TextWidth(text.data(), 0), 30);
    // Spacing falls between chars: three chars have two gaps, so 30 + 2 * 2 is 34.
    EXPECT_EQ(font.TextWidth(text.data(), 2), 34);
    // The literal is split before "b" because a hex escape takes every hex digit that follows, and
    // "b" is one.
    std::vector<uint32_t> missing = Text_DecodeUTF8("a\xE4\xB8\xAD" "b");
    EXPECT_EQ(missing.size(), 4u) << "three chars and the zero";
    EXPECT_EQ(font.TextWidth(missing.data(), 0), 20) << "no U+25AF in the font";
    EXPECT_EQ(font.TextWidthSpaced(text.data(), 3, 1), 32.0f);
    // Malformed UTF-8 never cuts the text short.
    EXPECT_EQ(Text_DecodeUTF8("a\xC3(b").size(), 5u);
}

// Framed layout for sequence text: each line shown as "text@x,y" (plus
// "+gap" when justified) on a font with 10-pixel advances and 20-pixel lines.
TEST(TextLayout, FramedLinesWrapAlignAndSpace) {
    static CFontKX font;
    static bool made = false;
    if (!made) {
        made = true;
        FontRecord r;
        r.lineHeight = 20;
        r.glyphs.push_back({int16_t(' '), 0, 0, 0, 0, 10, 0, {}});
        for (int c = 'a'; c <= 'z'; ++c) r.glyphs.push_back({int16_t(c), 0, 0, 8, 12, 10, 1, {}});
        font.LoadFromChunk(r, nullptr);
    }
    struct Case {
        const char* what;
        const char* text;
        float width, height;
        int32_t alignment;
        bool wrap;
        float chars, lines, paragraphs;
        std::vector<std::string> out;
        float widest, total;
    };
    // The expected places follow from the 10-pixel advance. In the spacing case "ab cd" is 50 plus
    // four gaps of 2, so 58 wide; "ef" starts at 20 + 5 + 7 = 32, and the total is 32 + 20 = 52
    // because spacing after the last line is not counted.
    const Case cases[] = {
        {"breaks at the last word that fits, dropping the space", "aaaa bbbb cccc", 100, 100, 0, true, 0, 0, 0,
         {"aaaa bbbb@0,0", "cccc@0,20"}, 90, 40},
        {"centre takes half the free width", "aaaa bbbb cccc", 100, 100, 1, true, 0, 0, 0,
         {"aaaa bbbb@5,0", "cccc@30,20"}, 90, 40},
        {"right takes all of it", "aaaa bbbb cccc", 100, 100, 2, true, 0, 0, 0,
         {"aaaa bbbb@10,0", "cccc@60,20"}, 90, 40},
        {"justify spreads inner lines only", "aaaa bbbb cccc", 100, 100, 3, true, 0, 0, 0,
         {"aaaa bbbb@0,0+10", "cccc@0,20"}, 90, 40},
        {"middle", "aaaa bbbb cccc", 100, 100, 0x100, true, 0, 0, 0, {"aaaa bbbb@0,30", "cccc@0,50"}, 90, 40},
        {"bottom", "aaaa bbbb cccc", 100, 100, 0x200, true, 0, 0, 0, {"aaaa bbbb@0,60", "cccc@0,80"}, 90, 40},
        {"char, line and paragraph spacing", "ab cd\nef", 100, 100, 0, true, 2, 5, 7, {"ab cd@0,0", "ef@0,32"}, 58,
         52},
        {"an over-long word keeps its own line", "abcdefghijkl mn", 100, 100, 0, true, 0, 0, 0,
         {"abcdefghijkl@0,0", "mn@0,20"}, 120, 40},
        {"leading spaces go and runs of spaces collapse", "  aa    bb", 100, 100, 2, true, 0, 0, 0, {"aa bb@50,0"},
         50, 20},
        {"an all-space paragraph only takes its step", "aa\n   \nbb", 100, 100, 0, true, 0, 0, 4,
         {"aa@0,0", "bb@0,48"}, 20, 68},
        {"no wrapping: paragraphs are lines, aligned in the widest", "one\n\nlonger", 10, 100, 1, false, 0, 5, 9,
         {"one@15,0", "@30,25", "longer@0,50"}, 60, 70},
        {"CR LF is one break", "ab\r\ncd", -1, -1, 0, false, 0, 0, 0, {"ab@0,0", "cd@0,20"}, 20, 40},
        {"wrapping without a frame width does not wrap", "aaaa bbbb cccc", -1, -1, 0, true, 0, 0, 0,
         {"aaaa bbbb cccc@0,0"}, 140, 20},
    };
    for (const Case& c : cases) {
        // Both start at -1, a value no case expects, so a result that was not written shows up as
        // a failure.
        float widest = -1, total = -1;
        TextLines laid = GR_Text_LayoutFrame(font, c.text, c.width, c.height, c.alignment, c.wrap, c.chars, c.lines,
                                             c.paragraphs, &widest, &total);
        std::vector<std::string> got;
        for (const TextLine& line : laid.lines) {
            std::string shown = Utf8(line.text) + "@" + std::to_string(int(line.x)) + "," + std::to_string(int(line.y));
            // The gap is shown only when it is not zero, so cases without justified lines also
            // check that no gap was set.
            if (line.gap != 0) shown += "+" + std::to_string(int(line.gap));
            got.push_back(shown);
        }
        EXPECT_EQ(got, c.out) << c.what;
        EXPECT_EQ(widest, c.widest) << c.what;
        EXPECT_EQ(total, c.total) << c.what;
    }
    float widest = -1, total = -1;
    // Null text returns early, but only after both outputs are set to zero.
    EXPECT_TRUE(GR_Text_LayoutFrame(font, nullptr, 10, 10, 0, true, 0, 0, 0, &widest, &total).lines.empty());
    EXPECT_EQ(widest + total, 0.0f);
}

}  // namespace
