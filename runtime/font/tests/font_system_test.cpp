// System font files: a script's name finds a file fontconfig lists by its
// exact name or that name with ".ttf", and never becomes a path of its own.
#include <gtest/gtest.h>

#include "runtime/font/font.h"
#include "runtime/font/font_sdf.h"
#include "runtime/font/font_system.h"

namespace {

TEST(FontSystem, NamesFindListedFilesExactly) {
    struct Case {
        const char* name;
        bool found;
    };
    const Case cases[] = {
        {"DejaVuSans.ttf", true},   // the first attempt
        {"DejaVuSans", true},       // ".ttf" added at the second
        {"dejavusans", false},      // the case is not changed
        {"DejaVuSans.otf", false},  // no other extension is tried
        {"Segoe UI", false},
        {"../DejaVuSans.ttf", false},
        {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", false},
        {"..\\DejaVuSans.ttf", false},
        {"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(FontFile_Exists(c.name), c.found) << c.name;
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(FontFile_Load("DejaVuSans", bytes));
    EXPECT_GT(bytes.size(), 100000u);
    EXPECT_FALSE(FontFile_Load(std::string(4000, 'a').c_str(), bytes)) << "names too long are refused";
}

// Font files are untrusted: a cut file, noise, or nothing make an invalid
// font (its message printed), never a crash.
TEST(FontSystem, BrokenFontFilesMakeInvalidFonts) {
    std::vector<uint8_t> whole;
    ASSERT_TRUE(FontFile_Load("DejaVuSans", whole));
    const size_t cuts[] = {0, 12, 200, whole.size() / 3};
    for (size_t cut : cuts) {
        CFontKX font("cut", std::vector<uint8_t>(whole.begin(), whole.begin() + ptrdiff_t(cut)), 12, false, 32, 127);
        EXPECT_FALSE(font.m_valid) << cut;
    }
    std::vector<uint8_t> noise(4096);
    for (size_t i = 0; i < noise.size(); ++i) noise[i] = uint8_t(i * 131 + 7);
    CFontKX fromNoise("noise", noise, 12, false, 32, 127);
    EXPECT_FALSE(fromNoise.m_valid);
    CFontKX absurdSize("size", whole, 1e9f, false, 32, 127);
    EXPECT_FALSE(absurdSize.m_valid);
}

TEST(FontSdf, EffectThresholdsAreDistancesOutsideTheOutline) {
    // Glow from 2 to 6 pixels at spread 8: (d(6), d(2)).
    EXPECT_FLOAT_EQ(Font_SDFDistance(6, 8), 0.125f);
    EXPECT_FLOAT_EQ(Font_SDFDistance(2, 8), 0.375f);
    EXPECT_FLOAT_EQ(Font_SDFDistance(0, 8), 0.5f);
    EXPECT_FLOAT_EQ(Font_SDFDistance(100, 8), 0.001f);
    EXPECT_FLOAT_EQ(Font_SDFDistance(-100, 8), 0.9999f);
}

}  // namespace
