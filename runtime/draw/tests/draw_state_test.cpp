/*
 * Checks how a float alpha becomes a byte and how that byte is kept as the top eight bits of the
 * draw colour, after either kind of reset.
 */
#include "runtime/draw/draw_state.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(DrawState, AlphaIsTruncatedToAByteAndKeptWithTheColour) {
    struct Case {
        float alpha;
        int32_t byte;
    } cases[] = {{0.5f, 127}, {1.5f, 255}, {-1.0f, 0}, {NAN, 0}, {1.0f, 255}};
    // 0.5 * 255 is 127.5, cut to 127; values out of range are clamped and NaN gives 0.
    for (const Case& c : cases) EXPECT_EQ(Alpha_ToByte(c.alpha), c.byte) << c.alpha;

    DrawState_Reset(false);
    EXPECT_EQ(GR_Draw_Get_Colour(), 0xFF000000u);
    GR_Draw_Set_Alpha(0.5f);
    EXPECT_EQ(GR_Draw_Set_Colour(0x0000FF), 0x7F0000FFu);
    EXPECT_NEAR(GR_Draw_Get_Alpha(), 127.0f / 255.0f, 1e-6);
    DrawState_Reset(true);  // the layer model starts white
    EXPECT_EQ(GR_Draw_Get_Colour(), 0xFFFFFFFFu);
}

}  // namespace
