/*
 * Checks the GUI size arithmetic against fake window services, so no real window is needed. The
 * fixture swaps the global service table, each test changes the size state through the setters,
 * and the results are read back as sizes or as a matrix.
 */
#include "runtime/window/gui_size.h"

#include <gtest/gtest.h>

namespace {

// A 1280 x 720 back buffer and, when present, a 640 x 360 application
// surface shown at (0, 0, 1280, 720).
bool g_surface = true;

class GuiSizeTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_saved = g_GuiSizeServices;
        g_surface = true;
        g_GuiSizeServices.backBufferSize = [](int32_t* w, int32_t* h) { *w = 1280, *h = 720; };
        g_GuiSizeServices.appSurfaceSize = [](int32_t* w, int32_t* h) {
            if (g_surface) *w = 640, *h = 360;
            return g_surface;
        };
        g_GuiSizeServices.appSurfaceRect = [](int32_t* x, int32_t* y, int32_t* w, int32_t* h) {
            *x = 0, *y = 0, *w = 1280, *h = 720;
        };
        GuiSize_Reset();
    }
    // The real table goes back before the reset, so the next test starts from default state and
    // real services.
    void TearDown() override {
        g_GuiSizeServices = m_saved;
        GuiSize_Reset();
    }
    GuiSizeServices m_saved;
};

TEST_F(GuiSizeTest, MinusOneFollowsTheSurfaceOrElseTheBackBuffer) {
    EXPECT_EQ(GuiSize_Width(), 640);
    EXPECT_EQ(GuiSize_Height(), 360);
    g_surface = false;
    EXPECT_EQ(GuiSize_Width(), 1280);
    EXPECT_EQ(GuiSize_Height(), 720);
}

TEST_F(GuiSizeTest, SetSizesAndMaximiseScales) {
    GuiSize_Set(640, 480);
    EXPECT_EQ(GuiSize_Width(), 640);
    EXPECT_EQ(GuiSize_Height(), 480);

    const double two[] = {2, 3};
    GuiSize_SetMaximise(2, two);
    EXPECT_TRUE(g_GuiSize.maximise);
    EXPECT_EQ(GuiSize_Width(), 640);   // the back buffer over the scale
    // 720 / 3 = 240. The height tells the cases apart, since a width of 640 would also match the
    // surface and the size set earlier.
    EXPECT_EQ(GuiSize_Height(), 240);

    const double unset[] = {-1, -1};
    GuiSize_SetMaximise(2, unset);
    EXPECT_EQ(g_GuiSize.xScale, 1.0f);
    EXPECT_EQ(g_GuiSize.yScale, 1.0f);
    EXPECT_EQ(g_GuiSize.xOffset, kGuiOffsetNotSet);
    // With both scales at 1 the full back buffer counts, although the 640 wide surface is still
    // present.
    EXPECT_EQ(GuiSize_Width(), 1280);

    const double scaleOnly[] = {0};
    GuiSize_SetMaximise(1, scaleOnly);  // a zero scale reads as 1
    EXPECT_EQ(GuiSize_Width(), 1280);
}

TEST_F(GuiSizeTest, WindowPointsMapOntoTheGui) {
    float m[16];
    GuiSize_WindowToGuiMatrix(m);
    EXPECT_FLOAT_EQ(1280 * m[0] + m[12], 640);  // the window's right edge is the GUI's
    EXPECT_FLOAT_EQ(360 * m[5] + m[13], 180);

    const double scaled[] = {2, 2, 100, 50};
    GuiSize_SetMaximise(4, scaled);
    GuiSize_WindowToGuiMatrix(m);
    EXPECT_FLOAT_EQ(100 * m[0] + m[12], 0);  // the offset is the GUI's origin
    // (250 - 50) / 2 = 100: the offset is taken off before the scale divides.
    EXPECT_FLOAT_EQ(250 * m[5] + m[13], 100);
}

}  // namespace
