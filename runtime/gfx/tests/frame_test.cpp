// Start-up, frames, clearing, the 2-D view and present, drawn headless into
// the screen texture and read back.
#include "runtime/gfx/tests/gfx_test_support.h"

#include "platform/gpu.h"

#include <cstring>
#include <functional>
#include <vector>

namespace {

TEST_F(GfxTest, StartUpLeavesTheScreenTextureAsTargetWithTheWindowView) {
    EXPECT_EQ(Graphics::GetRenderTarget(0), Graphics::ScreenTexture());
    ASSERT_NE(Graphics::ScreenTexture(), nullptr);
    EXPECT_EQ(Graphics::ScreenTexture()->width, kWidth);
    EXPECT_EQ(Graphics::ScreenTexture()->height, kHeight);
    int32_t w = 0, h = 0;
    GR_Get_Drawing_Area(w, h);
    EXPECT_EQ(w, kWidth);
    EXPECT_EQ(h, kHeight);
    // Either device will do, so the test passes on machines with and without a usable graphics
    // card.
    EXPECT_TRUE(GfxLogged("DirectX11: Using warp device\n") || GfxLogged("DirectX11: Using hardware device\n"));
}

TEST_F(GfxTest, ClearFillsTheTargetOrOnlyTheViewport) {
    Graphics::Clear(kRed, 1.0f, 0, 7);
    EXPECT_TRUE(Near(ScreenPixel(0, 0), kRed));
    EXPECT_TRUE(Near(ScreenPixel(kWidth - 1, kHeight - 1), kRed));
    EXPECT_EQ(Graphics::LastClearColour(), kRed);

    // The viewport covers columns 8 to 23 and rows 4 to 13. The probes take two opposite corners
    // inside it and the pixels just outside each edge, so an area off by one shows up.
    GR_Set_Viewport(8, 4, 16, 10);
    Graphics::Clear(kBlue, 1.0f, 0, 1);
    struct Probe {
        int32_t x, y;
        uint32_t colour;
    } probes[] = {{8, 4, kBlue}, {23, 13, kBlue}, {7, 4, kRed}, {24, 13, kRed}, {8, 14, kRed}, {8, 3, kRed}};
    for (const auto& p : probes) EXPECT_TRUE(Near(ScreenPixel(p.x, p.y), p.colour)) << p.x << "," << p.y;
}

TEST_F(GfxTest, TwoDimensionalViewDrawsRowZeroAtTheTop) {
    Graphics::Clear(kBlack, 1.0f, 0, 7);
    // Right and bottom are exclusive: this fills columns 0 to 15 and rows 0 to 7, so pixel (16, 8)
    // must stay black.
    FillRect(0, 0, 16, 8, kGreen);
    FillRect(48, 40, 64, 48, kBlue);
    EXPECT_TRUE(Near(ScreenPixel(0, 0), kGreen));
    EXPECT_TRUE(Near(ScreenPixel(15, 7), kGreen));
    EXPECT_TRUE(Near(ScreenPixel(16, 8), kBlack));
    EXPECT_TRUE(Near(ScreenPixel(63, 47), kBlue));
    EXPECT_TRUE(Near(ScreenPixel(47, 39), kBlack));
}

TEST_F(GfxTest, PresentShowsTheFrameUprightInTheWindow) {
    Graphics::Clear(kBlack, 1.0f, 0, 7);
    FillRect(0, 0, 64, 8, kRed);  // a band along the top
    Graphics::Flush();
    // The blit alone, then the window's framebuffer read back before any swap.
    Graphics::PushRenderTarget();
    // With all four slots empty, drawing goes to the window's framebuffer. The screen texture must
    // be unbound in any case, since it is the source of the blit. PopRenderTarget brings the
    // targets back afterwards.
    for (int32_t slot = 0; slot < 4; ++slot) Graphics::SetRenderTarget(slot, nullptr);
    Matrix identity;
    Matrix_Identity(identity);
    // Identity matrices let the vertices be given directly in clip space, where -1 to 1 spans the
    // whole viewport.
    Graphics::SetMatrices(&identity, &identity, &identity);
    GR_D3D_SetViewport(0, 0, kWidth, kHeight);
    auto* v = static_cast<Vertex24*>(Graphics::AllocVerts(PRIM_TRIANGLESTRIP, Graphics::ScreenTexture(), 24, 4));
    // Texture coordinates come first, then colour and position. The bottom edge (y = -1) takes v =
    // 1 and the top edge v = 0, so row 0 of the texture lands at the top of the window; swapping
    // them would show the frame upside down.
    v[0] = Vertex24{0, 1, kWhite, -1, -1, 0};
    v[1] = Vertex24{0, 0, kWhite, -1, 1, 0};
    v[2] = Vertex24{1, 1, kWhite, 1, -1, 0};
    v[3] = Vertex24{1, 0, kWhite, 1, 1, 0};
    Graphics::Flush();
    std::vector<uint8_t> pixels(size_t(kWidth) * kHeight * 4);
    ASSERT_TRUE(PlatGpu_ReadWindowPixels(0, 0, kWidth, kHeight, pixels.data()));
    // The first byte of a pixel is its red. The loose bounds only tell the red band from black,
    // which is enough to see which way up the picture is.
    EXPECT_GT(pixels[0], 200);                                    // top row red
    EXPECT_LT(pixels[(size_t(kHeight - 1) * kWidth) * 4], 50);    // bottom row black
    Graphics::PopRenderTarget();
    // The frame is closed and a new one opened, so the test ends inside a frame, as it began.
    EXPECT_TRUE(End_Frame(true));
    EXPECT_TRUE(Start_Frame());
}

// What the window shows after a present, read back exactly: a frame of one
// colour (presented as a clear of the window) and frames drawn after their
// clear, in part or in whole, which must reach the window as drawn.
TEST_F(GfxTest, TheWindowShowsThePresentedFrameWhetherOneColourOrDrawn) {
    struct Probe {
        int32_t x, y;
        uint32_t colour;
    };
    struct Case {
        const char* name;
        // The cases hold lambdas of different types, some capturing the fixture for FillRect and
        // some capturing nothing; std::function lets them share one array.
        std::function<void()> draw;
        std::vector<Probe> probes;
    } cases[] = {
        {"a band drawn on it",
         [this] { FillRect(0, 0, kWidth, 8, kRed); },
         {{0, 0, kRed}, {kWidth - 1, 7, kRed}, {0, 8, kGreen}, {kWidth - 1, kHeight - 1, kGreen}}},
        {"a part cleared again",
         [] {
             GR_Set_Viewport(8, 4, 16, 10);
             Graphics::Clear(kBlue, 1.0f, 0, 1);
             // Clear fills only the current viewport, so the full one is put back before the frame
             // goes on.
             GR_Set_Viewport(0, 0, kWidth, kHeight);
         },
         {{8, 4, kBlue}, {23, 13, kBlue}, {7, 4, kGreen}, {24, 13, kGreen}}},
        {"drawn over whole", [this] { FillRect(0, 0, kWidth, kHeight, kRed); },
         {{0, 0, kRed}, {kWidth - 1, kHeight - 1, kRed}}},
        {"one colour", [] {}, {{0, 0, kGreen}, {kWidth - 1, kHeight - 1, kGreen}, {30, 20, kGreen}}},
    };
    std::vector<uint8_t> pixels(size_t(kWidth) * kHeight * 4);
    for (const Case& c : cases) {
        // Each case starts from a whole green target, so a probe that still sees green shows a
        // place its drawing left alone.
        Graphics::Clear(kGreen, 1.0f, 0, 7);
        c.draw();
        ASSERT_TRUE(End_Frame(true)) << c.name;
        // Here the window is read after the present, so the pixels have gone through End_Frame
        // itself and not through a blit made by the test.
        ASSERT_TRUE(PlatGpu_ReadWindowPixels(0, 0, kWidth, kHeight, pixels.data()));
        for (const Probe& p : c.probes) {
            uint32_t seen = 0;
            // Copying the four bytes into a word avoids an unaligned read, and the word is then
            // compared exactly, without the tolerance of Near.
            std::memcpy(&seen, &pixels[(size_t(p.y) * kWidth + size_t(p.x)) * 4], 4);
            EXPECT_EQ(seen, p.colour) << c.name << " at " << p.x << "," << p.y;
        }
        // The next case draws again and needs an open frame.
        ASSERT_TRUE(Start_Frame());
    }
}

TEST_F(GfxTest, DepthsAreClampedAndTheCullingRectangleFollowsTheAngle) {
    // Depths are held within -16000 to 16000; a value inside, such as 12.5, passes unchanged.
    struct DepthCase {
        float in, out;
    } depths[] = {{-20000, -16000}, {20000, 16000}, {12.5f, 12.5f}};
    for (const auto& c : depths) {
        GR_Draw_Set_Depth(c.in);
        EXPECT_EQ(GR_Draw_Get_Depth(), c.out);
    }
    // An angle this small counts as none: the rectangle is the plain view widened by 0.999 on each
    // side, so left is 10 - 0.999 = 9.001 and bottom is 500.999.
    GR_Set_View(10, 20, 640, 480, 0.0005f);
    CullRect r = GR_Get_View_Cull();
    EXPECT_NEAR(r.left, 10 - 0.999f, 1e-3);
    EXPECT_NEAR(r.bottom, 20 + 480 + 0.999f, 1e-3);
    // A quarter turn swaps the sides, 640 x 480 becoming 480 x 640, around the same centre (320,
    // 240). No margin is added here: the width is 480 to within 0.01.
    GR_Set_View(0, 0, 640, 480, 90);
    r = GR_Get_View_Cull();
    EXPECT_NEAR(r.right - r.left, 480, 1e-2);
    EXPECT_NEAR(r.bottom - r.top, 640, 1e-2);
    EXPECT_NEAR((r.left + r.right) / 2, 320, 1e-2);
    EXPECT_NEAR((r.top + r.bottom) / 2, 240, 1e-2);
}

TEST_F(GfxTest, DrawingAreaIsClampedAndAnUnchangedOneDoesNothing) {
    GR_Set_Drawing_Area(1000, 1000);
    int32_t w, h;
    GR_Get_Drawing_Area(w, h);
    EXPECT_EQ(w, kWidth);
    EXPECT_EQ(h, kHeight);
    // This view serves as a marker: setting a changed area may replace it, while setting the same
    // area again must return early and leave x at 5.
    GR_Set_View(5, 5, 10, 10, 0);
    GR_Set_Drawing_Area(kWidth, kHeight);  // unchanged: the view stays
    EXPECT_EQ(GR_Get_View_Area().x, 5);
}

TEST_F(GfxTest, ViewFromMatricesRecoversTheAreaOrTakesTheRoomForPerspective) {
    GR_Set_View(100, 50, 320, 240, 0);
    const TransformBlock& t = Graphics::CurrentTransform();
    // The matrices are copied because t refers to the current transform, which the next
    // GR_Set_View is free to change.
    Matrix view = t.view, projection = t.projection;
    // Overwrites the stored area, so the 100, 50, 320, 240 found below can only have been worked
    // out from the matrices.
    GR_Set_View(0, 0, 1, 1, 0);
    GR_Set_View_From_Matrices(view, projection, nullptr, nullptr);
    ViewArea a = GR_Get_View_Area();
    EXPECT_NEAR(a.x, 100, 1e-2);
    EXPECT_NEAR(a.y, 50, 1e-2);
    EXPECT_NEAR(a.w, 320, 1e-2);
    EXPECT_NEAR(a.h, 240, 1e-2);

    // The services are global, so they are saved here and put back at the end; otherwise later
    // tests would see a room of 800 x 600.
    DisplayServices saved = g_DisplayServices;
    g_DisplayServices.roomSize = [](int32_t& w, int32_t& h) { w = 800, h = 600; };
    Matrix perspective;
    Matrix_Build_Projection_Perspective_Fov(perspective, 1, 1, 1, 100);
    // A perspective projection has no flat rectangle to recover, so the area becomes the whole
    // room: origin 0, size 800 x 600.
    GR_Set_View_From_Matrices(view, perspective, nullptr, nullptr);
    a = GR_Get_View_Area();
    EXPECT_EQ(a.w, 800);
    EXPECT_EQ(a.h, 600);
    EXPECT_EQ(a.x, 0);
    g_DisplayServices = saved;
}

// A plain TEST, not the fixture, because the fixture would start a working device. The log sink
// and the runner block are therefore set up by hand, and the sink is removed at the end.
TEST(NoDeviceTest, WithoutADeviceFramesRefuseAndNothingIsDrawn) {
    HostLog_SetSink(GfxLogSink);
    RecordingDialogs dialogs;
    *g_pRunnerBlock = kInitialRunnerBlock;
    EXPECT_TRUE(GR_D3D_Init(0, 64, 48, 0));  // no window: the context cannot be made
    // GR_D3D_Init returned true all the same, so its result does not tell whether there is a
    // device; this call does.
    EXPECT_FALSE(Display_HasDevice());
    ASSERT_EQ(dialogs.texts.size(), 1u);  // the failed creation, reported once
    // rfind from position 0 tests for a prefix, which leaves the line number in the message free
    // to change.
    EXPECT_EQ(dialogs.texts[0].rfind("Win32 function failed: HRESULT: 0x80004005\n\nCall:  at line ", 0), 0u);
    EXPECT_FALSE(Start_Frame());
    EXPECT_FALSE(End_Frame(true));
    Graphics::Clear(kRed, 1.0f, 0, 7);
    // Vertices are requested as in normal drawing, but the result is not written to, since there
    // is no device to draw with. The batch must stay empty.
    Graphics::AllocVerts(PRIM_TRIANGLELIST, nullptr, 16, 3);
    Graphics::Flush();
    EXPECT_EQ(Graphics::BatchVertexCount(), 0);
    // Starts at 1 so that the 0 found afterwards proves a failed read still writes its result.
    uint32_t value = 1;
    EXPECT_FALSE(GR_Read_Screen_Pixel(0, 0, &value));
    EXPECT_EQ(value, 0u);
    // Without a device the answer differs by format: RGBA8 is still reported as supported, RGBA4
    // is not.
    EXPECT_FALSE(Graphics::IsFormatSupported(SURFACE_RGBA4UNORM));
    EXPECT_TRUE(Graphics::IsFormatSupported(SURFACE_RGBA8UNORM));
    GR_D3D_Shutdown();
    HostLog_SetSink(nullptr);
}

}  // namespace
