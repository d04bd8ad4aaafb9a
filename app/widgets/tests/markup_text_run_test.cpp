// The colour-markup renderer and the small scripts beside it, run in the
// program: the renderer draws into a surface of the test's, read back pixel
// by pixel, in the widgets' font.
#include <cmath>

#include "app/compiled_code.h"
#include "app/widgets/tests/text_box_run_support.h"

namespace text_box_test {
namespace {

// In the 0xBBGGRR order of the pixels this is 0x0079D8: red 216, green 121, blue 0.
constexpr uint32_t kOrange = 31192;  // the markup's colour of argument labels
constexpr int kSurfaceW = 300, kSurfaceH = 60, kX = 10, kY = 10;

// What one run of the renderer left behind: the three entries of its result array, the surface's
// pixels and the drawing state as it stood right after the call.
struct Drawn {
    std::string plain;
    double width = 0, height = 0;
    std::vector<uint32_t> pixels;  // kSurfaceW x kSurfaceH, 0xBBGGRR
    double alphaAfter = 0, colourAfter = 0;
    double pieces = 0;

    // The pixels lie row by row, so (10, 10) is entry 10 * 300 + 10 = 3010. There is no range
    // check: x and y must lie on the surface.
    uint32_t At(int x, int y) const { return pixels[size_t(y) * kSurfaceW + size_t(x)]; }
    // Pixels near a colour in the columns [x1, x2).
    int Count(int x1, int x2, uint32_t colour, int tolerance = 60) const {
        // The columns are cut to the surface, so a caller may pass an end past the right edge; an
        // empty range counts 0. Every row is searched, not just those of the text line.
        int n = 0;
        for (int y = 0; y < kSurfaceH; ++y)
            for (int x = std::max(0, x1); x < std::min(kSurfaceW, x2); ++x)
                if (NearColour(At(x, y), colour, tolerance)) ++n;
        return n;
    }
};

// Measures in whatever font is current, so the caller has to set kFont first.
double Width(const char* text) { return Rh_Number(Rh_Call(nullptr, nullptr, g_fn_string_width, {Rh_Text(text)})); }

// Draws a markup line on white with the caller's colour red at alpha 0.5.
Drawn DrawMarkup(const std::string& markup) {
    Drawn d;
    CInstance* controller = Rh_InstanceOf(
        Rh_Call(nullptr, nullptr, g_fn_instance_find, {RValue(double(kObjectMainCodeCtrl)), RValue(0)}));
    const RValue surface = Rh_Call(controller, controller, g_fn_surface_create, {RValue(kSurfaceW), RValue(kSurfaceH)});
    Rh_Call(controller, controller, g_fn_surface_set_target, {surface});
    // The white ground is what the counts of untouched pixels rely on; white text leaves no trace
    // on it.
    Rh_Call(controller, controller, g_fn_draw_clear, {RValue(0xFFFFFF)});
    Rh_Call(controller, controller, g_fn_draw_set_font, {RValue(kFont)});
    // Red and alpha 0.5 are values the renderer would not leave by chance: red shows where it fell
    // back on the caller's colour, and an alpha of 1 afterwards shows that it set the alpha
    // itself.
    Rh_Call(controller, controller, g_fn_draw_set_colour, {RValue(0x0000FF)});
    Rh_Call(controller, controller, g_fn_draw_set_alpha, {RValue(0.5)});
    RValue result = CallScript(kxl_Script_draw_text_custom, {RValue(kX), RValue(kY), Rh_Text(markup), RValue(1)});
    // Read before the clean-up at the end sets alpha to 1, which would make the check of the alpha
    // pass whatever the renderer did.
    d.alphaAfter = Rh_Number(Rh_Call(controller, controller, g_fn_draw_get_alpha));
    d.colourAfter = Rh_Number(Rh_Call(controller, controller, g_fn_draw_get_colour));
    // The renderer counts its pieces in `i` of the instance it runs on, so this holds only while
    // CallScript runs the script on the controller.
    d.pieces = Rh_Real(controller, g_var_i);
    Rh_Call(controller, controller, g_fn_surface_reset_target);
    d.plain = Rh_String(Rh_Call(controller, controller, g_fn_array_get, {result, RValue(0)}));
    d.width = Rh_Number(Rh_Call(controller, controller, g_fn_array_get, {result, RValue(1)}));
    d.height = Rh_Number(Rh_Call(controller, controller, g_fn_array_get, {result, RValue(2)}));
    // Rows outside, columns inside: At depends on this order. The pixels are read once the surface
    // is no longer the target and before it is freed.
    for (int y = 0; y < kSurfaceH; ++y)
        for (int x = 0; x < kSurfaceW; ++x)
            d.pixels.push_back(
                uint32_t(Rh_Number(Rh_Call(controller, controller, g_fn_surface_getpixel, {surface, RValue(x), RValue(y)}))));
    // A surface is not freed by itself, so each call has to give its own back. The alpha goes back
    // to 1 for whatever the program draws next; font and colour stay as set here.
    Rh_Call(controller, controller, g_fn_surface_free, {surface});
    Rh_Call(controller, controller, g_fn_draw_set_alpha, {RValue(1)});
    return d;
}

// The callback only gathers results, and the checks run on the copies once Play has returned.
TEST_F(TextBoxRun, MarkupDrawsEachPieceInItsColourOnOneLine) {
    Drawn tagged, hash, unclosed, empty, named;
    double wX = 0, wRest = 0, wA = 0, wHashLine = 0, hA = 0, wBracket = 0;
    Play(2, {{1, [&] {
                  // Has to come before the Width calls, which would otherwise measure in another
                  // font than the one DrawMarkup draws in.
                  Rh_Call(nullptr, nullptr, g_fn_draw_set_font, {RValue(kFont)});
                  wX = Width("X");
                  wRest = Width(" 1");
                  wA = Width("ab");
                  wHashLine = Width("a#b");
                  wBracket = Width("]");
                  hA = Rh_Number(Rh_Call(nullptr, nullptr, g_fn_string_height, {Rh_Text("A")}));
                  // Two pieces: "X" at x in 31192, then " 1" at x plus the width of "X" in 0. The
                  // plain text is the pieces joined, "X 1".
                  tagged = DrawMarkup("[$=31192]X[$=0] 1");
                  hash = DrawMarkup("a#b");
                  unclosed = DrawMarkup("ab[$=255x");
                  empty = DrawMarkup("");
                  // The leading "]" opens no tag and is a piece of its own. "mark(c_red, 0.5)" is
                  // not all digits, so it is looked up as an asset name and gives -1. The last tag
                  // has an empty piece behind it, which draws nothing.
                  named = DrawMarkup("][$=mark(c_red, 0.5)]debug[$=0]");
              }}});
    // With a width of 0 the column ranges below would be empty and the "nothing here" checks would
    // pass on no pixels, so the test stops here.
    ASSERT_GT(wX, 0);
    // "X" in orange at x, " 1" in black right after it; nothing in the caller's red.
    const int split = kX + int(std::lround(wX));
    EXPECT_GT(tagged.Count(kX, split, kOrange), 10) << "an orange X";
    EXPECT_EQ(tagged.Count(kX, split, 0x000000, 30), 0) << "no black in the X";
    // One column is skipped after the split, because the split is a rounded width and the edge of
    // the X may touch it.
    EXPECT_GT(tagged.Count(split + 1, split + int(wRest) + 1, 0x000000, 60), 5) << "a black 1";
    EXPECT_EQ(tagged.Count(split + 1, kSurfaceW, kOrange, 30), 0) << "nothing orange after the X";
    // The text starts with a tag and every piece has its own colour, so the remembered red is set
    // again only after the last piece is drawn.
    EXPECT_EQ(tagged.Count(0, kSurfaceW, 0x0000FF, 60), 0) << "nothing in the caller's colour";
    EXPECT_EQ(tagged.plain, "X 1");
    EXPECT_DOUBLE_EQ(tagged.width, wX + wRest);
    // The height is that of "A" whatever the text, since the renderer starts `str_height` at 0 and
    // adds one line.
    EXPECT_DOUBLE_EQ(tagged.height, hA);
    EXPECT_EQ(tagged.pieces, 2);
    EXPECT_EQ(tagged.alphaAfter, 1) << "the draw alpha is left at 1";
    EXPECT_EQ(tagged.colourAfter, 0x0000FF) << "the caller's colour is back";

    // "#" is a character: the text stays on one line, in the caller's colour.
    EXPECT_EQ(hash.plain, "a#b");
    EXPECT_DOUBLE_EQ(hash.width, wHashLine);
    int below = 0;
    // Starts two rows under the first line; a "#" taken as a line break would put the "b" down
    // there.
    for (int y = kY + int(hA) + 2; y < kSurfaceH; ++y)
        for (int x = 0; x < kSurfaceW; ++x)
            if (!NearColour(hash.At(x, y), 0xFFFFFF, 30)) ++below;
    EXPECT_EQ(below, 0) << "nothing drawn on a second line";
    EXPECT_GT(hash.Count(kX, kX + int(wHashLine) + 1, 0x0000FF, 100), 10) << "the text in the caller's red";

    // An unclosed tag is consumed and ends the line: "ab" alone is drawn.
    EXPECT_EQ(unclosed.plain, "ab");
    EXPECT_DOUBLE_EQ(unclosed.width, wA);
    // The white pixels must equal the whole area right of the text. Were "ab" 20 wide, the range
    // would start at column 32 and hold 268 columns of 60 rows, 16080 pixels.
    EXPECT_EQ(unclosed.Count(kX + int(wA) + 2, kSurfaceW, 0xFFFFFF, 30),
              (kSurfaceW - kX - int(wA) - 2) * kSurfaceH)
        << "nothing right of ab";

    // The renderer's loop never runs for an empty text, but the alpha is set before it and the
    // result built after it, so both are still complete.
    EXPECT_EQ(empty.plain, "");
    EXPECT_EQ(empty.width, 0);
    EXPECT_DOUBLE_EQ(empty.height, hA);
    EXPECT_EQ(empty.alphaAfter, 1);
    EXPECT_EQ(empty.Count(0, kSurfaceW, 0xFFFFFF, 0), kSurfaceW * kSurfaceH) << "an empty text draws nothing";

    // A value that names no asset draws white: on white, "debug" disappears
    // and only the "]" in front shows, in the caller's red.
    EXPECT_EQ(named.plain, "]debug");

    // White on white leaves no pixel to find, so it is the plain text above that shows "debug" was
    // reached, and the pixels only show its colour.
    const int bracket = kX + int(std::lround(wBracket));
    EXPECT_GT(named.Count(kX, bracket + 1, 0x0000FF, 100), 3) << "the ] in red";
    EXPECT_EQ(named.Count(bracket + 2, kSurfaceW, 0xFFFFFF, 0), (kSurfaceW - bracket - 2) * kSurfaceH)
        << "debug drawn white";
}

// With count 7, "tasto " takes six characters; the nine of "[$=31192]" then raise the limit from 7
// to 16, and "Z" is the sixteenth. With count 6 the scan stops before the tag, so the tag is left
// out.
TEST_F(TextBoxRun, TypewriterPrefixesKeepTagsWhole) {
    // `tempCount` is the count capped at the text's length with its tags, stored before any tag
    // raises the limit: 40 becomes 17, and -1 stays -1.
    struct Case {
        const char* text;
        double count;
        const char* prefix;
        double tempCount;
    } const cases[] = {
        {"[$=31192]X[$=0] 1", 0, "", 0},
        {"[$=31192]X[$=0] 1", 1, "[$=31192]X", 1},
        {"[$=31192]X[$=0] 1", 2, "[$=31192]X[$=0] ", 2},
        {"[$=31192]X[$=0] 1", 3, "[$=31192]X[$=0] 1", 3},
        {"[$=31192]X[$=0] 1", 40, "[$=31192]X[$=0] 1", 17},
        {"[$=0][$=0]", 1, "[$=0][$=0]", 1},
        {"tasto [$=31192]Z[$=0] è premuto", 6, "tasto ", 6},
        {"tasto [$=31192]Z[$=0] è premuto", 7, "tasto [$=31192]Z", 7},
        // An unclosed tag counts as no character and is kept whole.
        {"ab[$=12", 3, "ab[$=12", 3},
        {"ab[$=12", 2, "ab", 2},
        {"abc", -1, "", -1},
    };
    std::vector<std::string> prefixes;
    std::vector<double> temps;
    Play(2, {{1, [&] {
                  CInstance* controller = Rh_InstanceOf(
                      Rh_Call(nullptr, nullptr, g_fn_instance_find, {RValue(double(kObjectMainCodeCtrl)), RValue(0)}));
                  for (const Case& c : cases) {
                      prefixes.push_back(
                          Rh_String(CallScript(kxl_Script_string_typing_custom, {Rh_Text(c.text), RValue(c.count)})));
                      // Read after each call, since the next case overwrites the variable on the
                      // same instance.
                      temps.push_back(Rh_Real(controller, g_var_temp_count));
                  }
              }}});
    // Stops the test if the callback did not run through, as the loop below indexes both vectors
    // by case.
    ASSERT_EQ(prefixes.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(std::string(cases[i].text) + " / " + std::to_string(cases[i].count));
        EXPECT_EQ(prefixes[i], cases[i].prefix);
        EXPECT_EQ(temps[i], cases[i].tempCount);
    }
}

TEST_F(TextBoxRun, WordCharactersAndTheEmptyRangeClamp) {
    // The kept set is no plain code range: "×" and "÷" lie among the accented letters and are
    // dropped, "µ" and "ÿ" stay, while "ª", "º", "Ā", the underscore and spaces go.
    struct Words {
        const char* text;
        const char* kept;
    } const words[] = {
        {"àèéìòù", "àèéìòù"},
        {"x_1", "x1"},
        {"a×b", "ab"},
        {"", ""},
        {" ,.;!?", ""},
        {"µ ª º ÷ ÿ Ā", "µÿ"},
        {"ÀÖØöøÿ", "ÀÖØöøÿ"},
    };
    // When low lies above high, high wins: 5 in 10..0 gives 0. The last case has bounds only
    // 0.000005 apart and must still give high, not low.
    struct Clamp {
        double value, low, high, result;
    } const clamps[] = {
        {5, 0, 10, 5}, {-3, 0, 10, 0}, {12, 0, 10, 10}, {5, 10, 0, 0}, {5, 3, 3, 3}, {5, 3, 2.999995, 2.999995},
    };
    std::vector<std::string> kept;
    std::vector<double> clamped;
    Play(2, {{1, [&] {
                  for (const Words& w : words)
                      kept.push_back(Rh_String(CallScript(kxl_Script_string_lettersdigits_universal, {Rh_Text(w.text)})));
                  for (const Clamp& c : clamps)
                      clamped.push_back(
                          Rh_Number(CallScript(kxl_Script_clamp2, {RValue(c.value), RValue(c.low), RValue(c.high)})));
              }}});
    ASSERT_EQ(kept.size(), std::size(words));
    for (size_t i = 0; i < std::size(words); ++i) EXPECT_EQ(kept[i], words[i].kept) << words[i].text;
    ASSERT_EQ(clamped.size(), std::size(clamps));
    // Exact comparison is right here, because a clamp hands back one of its three inputs
    // unchanged.
    for (size_t i = 0; i < std::size(clamps); ++i)
        EXPECT_EQ(clamped[i], clamps[i].result) << clamps[i].value << " in " << clamps[i].low << ".." << clamps[i].high;
}

}  // namespace
}  // namespace text_box_test
