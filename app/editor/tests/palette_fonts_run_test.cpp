// The font category in the editor: ten items with their samples, the fonts
// loaded once for the whole run, and a press that inserts a font's name.
#include "app/editor/palette.h"
#include "app/editor/tests/editor_run_support.h"
#include "runtime/font/font_table.h"

namespace editor_test {
namespace {

constexpr int kFontIcon[2] = {670, 23};

Timeline& Click(Timeline& t, int x, int y) {
    t.Do([=] { text_box_test::TextBoxRun::Press(x, y); });
    return t.Do([=] { text_box_test::TextBoxRun::Release(x, y); }, 2);
}

// The preview fonts beside the test's game, as they ship beside the program.
void ShipPreviewFonts(const std::filesystem::path& dir) {
    for (const char* file : {"Comic_Sans.ttf", "Brush_Script.ttf", "Chiller.ttf", "Gigi.ttf", "Old_English_Text.ttf",
                             "Tahoma.ttf", "Times_new_Roman.ttf", "Verdana.ttf", "Arial.ttf", "Bauhaus_93.ttf"})
        std::filesystem::copy_file(std::filesystem::path(ORVENA_PROGRAM_DIR) / file, dir / file,
                                   std::filesystem::copy_options::overwrite_existing);
}

CInstance* FontItem(const std::string& name) {
    CInstance* found = nullptr;
    Ed_ForEach(EditorRun::Editor(), kObjectFontInt, [&](CInstance* w) {
        if (Rh_String(Rh_Get(w, g_var_text)) == name) found = w;
    });
    return found;
}

// Two openings of the category: ten items each time, ten fonts added in all.
// Arial's sample, in its own font, differs from the same sample drawn in the
// runtime's default font; the press on "Times new Roman" after the items
// have aged inserts the name and a blank and closes the palette.
TEST_F(EditorRun, TheFontCategoryLoadsItsTenFontsOnceAndShowsEachSampleInItsFont) {
    PackAppGame();
    ShipPreviewFonts(RunDir());
    int fontsBefore = -1, fontsFirst = -1, fontsSecond = -1, itemsFirst = -1, itemsSecond = -1, itemsAfter = -1;
    std::string names, inserted;
    double arialFont = -2;
    std::vector<uint8_t> ownFont, defaultFont;
    Timeline t;
    t.Wait(4).Do([&] { fontsBefore = Font_Count(); });
    Click(t, kFontIcon[0], kFontIcon[1]).Wait(3).Do([&] {
        fontsFirst = Font_Count();
        itemsFirst = int(Rh_Number(Builtin("instance_number", {RValue(double(kObjectFontInt))})));
        Ed_ForEach(Editor(), kObjectFontInt, [&](CInstance* w) { names += Rh_String(Rh_Get(w, g_var_text)) + "|"; });
    });
    // A press in the code area closes the palette once the items are old.
    t.Wait(12);
    Click(t, 600, 650).Wait(2);
    Click(t, kFontIcon[0], kFontIcon[1]).Wait(3).Do([&] {
        fontsSecond = Font_Count();
        itemsSecond = int(Rh_Number(Builtin("instance_number", {RValue(double(kObjectFontInt))})));
        if (CInstance* arial = FontItem("Arial")) arialFont = Rh_Number(Rh_Get(arial, g_var_font));
        ownFont = EditorFrame();
        if (CInstance* arial = FontItem("Arial")) Rh_Set(arial, g_var_font, RValue(-1));
    });
    t.Wait(2).Do([&] { defaultFont = EditorFrame(); });
    t.Wait(12);
    Click(t, 700, 240).Wait(3).Do([&] {
        inserted = Shown();
        itemsAfter = int(Rh_Number(Builtin("instance_number", {RValue(double(kObjectFontInt))})));
    });
    const ProgramRunResult result = RunEditor(t.frame + 1, t);
    EXPECT_TRUE(result.messages.empty());
    EXPECT_EQ(itemsFirst, 10);
    EXPECT_EQ(itemsSecond, 10);
    EXPECT_EQ(fontsFirst - fontsBefore, 10);
    EXPECT_EQ(fontsSecond, fontsFirst) << "a second opening loads nothing";
    EXPECT_GE(arialFont, 0) << "Arial.ttf ships beside the program";
    EXPECT_NE(names.find("Times new Roman|"), std::string::npos) << names;
    // Arial's sample: x 665 and on, y 418 to 460 (the visible part).
    ASSERT_FALSE(ownFont.empty());
    ASSERT_FALSE(defaultFont.empty());
    int differ = 0;
    for (int y = 418; y < 462; ++y)
        for (int x = 665; x < 1020; ++x)
            if (Pixel(ownFont, x, y) != Pixel(defaultFont, x, y)) ++differ;
    EXPECT_GT(differ, 200);
    EXPECT_GT(Inked(ownFont, 665, 418, 1019, 461), 300) << "the sample is drawn";
    EXPECT_EQ(inserted, "Times new Roman ");
    EXPECT_EQ(itemsAfter, 0);
}

// Without the font files beside the game each face gives the failure value:
// the item draws its sample in the default font and still inserts its name.
TEST_F(EditorRun, AFontFileThatCannotBeLoadedLeavesTheDefaultFontAndTheName) {
    double missing = 0;
    std::string inserted;
    std::vector<uint8_t> frame;
    Timeline t;
    t.Wait(4);
    Click(t, kFontIcon[0], kFontIcon[1]).Wait(14).Do([&] {
        frame = EditorFrame();
        if (CInstance* chiller = FontItem("Chiller")) missing = Rh_Number(Rh_Get(chiller, g_var_font));
    });
    // Chiller stands third in the left column: (325, 343).
    Click(t, 330, 345).Wait(3).Do([&] { inserted = Shown(); });
    const ProgramRunResult result = RunEditor(t.frame + 1, t);
    EXPECT_TRUE(result.messages.empty());
    EXPECT_EQ(missing, -1);
    ASSERT_FALSE(frame.empty());
    EXPECT_GT(Inked(frame, 35, 313, 560, 355), 300) << "the sample in the default font";
    EXPECT_EQ(inserted, "Chiller ");
}

}  // namespace
}  // namespace editor_test
