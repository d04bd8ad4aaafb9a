// Colour arithmetic and the drawing state, with the builtins and fast paths
// that expose them.
#include <gtest/gtest.h>

#include <limits>

#include "runtime/draw/draw_fast.h"
#include "runtime/draw/draw_state.h"

namespace {

// Checks colour merging, conversion to and from hue, saturation and value, channel packing, and
// the four corner colours of a quad. Colours hold red in the low byte, so 0x0000FF is red and
// 0xFF0000 is blue. The last test switches the corner-id flag on and must switch it off again,
// since the flag outlives the call that sets it.
TEST(Colour, MergeRoundsToEvenAndWrapsEachChannel) {
    struct Case {
        int32_t a, b;
        float amount;
        int32_t expected;
    } cases[] = {
        {0x000000, 0x0000FF, 0.5f, 0x000080},  // 127.5 rounds to even 128
        {0x000000, 0x0000FF, 0.0f, 0x000000},
        {0x102030, 0x102030, 0.7f, 0x102030},
        {0x000000, 0x0000FF, 2.0f, 0x0000FE},  // 510 keeps its low byte
        {0xFF0000, 0x00FF00, 0.5f, 0x808000},
        // Sums beyond every integer saturate, NaN gives 0: never a conversion out of range.
        {0x000000, 0x0000FF, 1e30f, 0x0000FF},
        {0x000000, 0x0000FF, -1e30f, 0x000000},
        {0x0000FF, 0x0000FF, std::numeric_limits<float>::quiet_NaN(), 0x000000},
    };
    for (const Case& c : cases) EXPECT_EQ(Colour_Merge(c.a, c.b, c.amount), c.expected) << c.a << " " << c.b;
}

TEST(Colour, HueSaturationValueBothWays) {
    ColourHSV black = Colour_RGBToHSV(0);
    EXPECT_EQ(black.hue, 0.0f);
    EXPECT_EQ(black.saturation, 0.0f);
    EXPECT_EQ(black.value, 0.0f);
    ColourHSV blue = Colour_RGBToHSV(0xFF0000);
    // A full turn of hue is 255, not 360, so blue's 240 degrees become 170.
    EXPECT_FLOAT_EQ(blue.hue, 240.0f * 255.0f / 360.0f);
    EXPECT_FLOAT_EQ(blue.saturation, 255.0f);
    EXPECT_FLOAT_EQ(blue.value, 255.0f);
    // Hue 255 is the whole turn and meets hue 0 at red.
    EXPECT_EQ(Colour_HSVToRGB(Colour_MakeHSV(255, 255, 255)), Colour_HSVToRGB(Colour_MakeHSV(0, 255, 255)));
    EXPECT_EQ(Colour_HSVToRGB(Colour_MakeHSV(0, 255, 255)), 0x0000FF);
    EXPECT_EQ(Colour_HSVToRGB(Colour_MakeHSV(40, 0, 100)), 0x646464) << "no saturation: grey of the value";
    EXPECT_EQ(Colour_HSVToRGB(Colour_MakeHSV(85, 255, 255)), 0x00FF00);
    EXPECT_EQ(Colour_HSVToRGB(Colour_MakeHSV(-5, 300, 300)), 0x0000FF) << "clamped to 0..255";
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(Colour_HSVToRGB(Colour_MakeHSV(nan, 255, 255)), 0x0000FF) << "a NaN part counts as 0";
    EXPECT_EQ(Colour_HSVToRGB(Colour_MakeHSV(0, 0, nan)), 0x000000);
    // Built without Colour_MakeHSV and its clamping, so the conversion itself has to cope with a
    // huge hue.
    EXPECT_EQ(Colour_HSVToRGB(ColourHSV{1e30f, 255, 255}), Colour_HSVToRGB(ColourHSV{255, 255, 255}));
}

TEST(Colour, MakingColoursMasksOrSpills) {
    EXPECT_EQ(GR_Make_Colour_RGB(256, 0, 0), 0);
    // The fast path does not mask: a red of 256 spills into green as 0x000100, where the call
    // above gives 0.
    EXPECT_EQ(Fast_MakeColourRGB(256, 0, 0), 256);
    EXPECT_EQ(Fast_MakeColourRGB(255, 255, 255), 0xFFFFFF);
    // INT32_MAX + 1 * 256 passes the top by 256 and lands on INT32_MIN + 255.
    EXPECT_EQ(Fast_MakeColourRGB(INT32_MAX, 1, 0), INT32_MIN + 255) << "the sum wraps";
    EXPECT_EQ(Fast_ColourGetRed(0x123456), 0x56);
    EXPECT_EQ(Fast_ColourGetGreen(0x123456), 0x34);
    EXPECT_EQ(Fast_ColourGetBlue(0x123456), 0x12);
}

TEST(Colour, QuadCornersMarkCornerIdsOnlyWhenAsked) {
    const uint32_t* white = GR_Colour_Quad_Corners(0xFFFFFF, 1.0f);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(white[i], 0xFFFFFFFFu);
    white = GR_Colour_Quad_Corners(0xFFFFFF, 0.5f);
    // 0.5 * 255 is 127.5, cut down to 0x7F in the alpha byte.
    EXPECT_EQ(white[0], 0x7FFFFFFFu);
    GR_Set_Corner_Ids(true);
    white = GR_Colour_Quad_Corners(0xFFFFFF, 0.5f);
    // The corner number replaces two low bits: its bit 0 goes to bit 0 of the colour, its bit 1 to
    // bit 16. Corner 2 therefore ends in FE with the blue byte at FF.
    const uint32_t whiteIds[4] = {0x7FFEFFFEu, 0x7FFEFFFFu, 0x7FFFFFFEu, 0x7FFFFFFFu};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(white[i], whiteIds[i]) << i;
    const uint32_t* red = GR_Colour_Quad_Corners(0x0000FF, 1.0f);
    const uint32_t redIds[4] = {0xFF0000FEu, 0xFF0000FFu, 0xFF0100FEu, 0xFF0100FFu};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(red[i], redIds[i]) << i;
    GR_Set_Corner_Ids(false);
    red = GR_Colour_Quad_Corners(0x0000FF, 2.0f);
    EXPECT_EQ(red[3], 0xFF0000FFu) << "an alpha above 1 is opaque";
}

}  // namespace
