// The display: failure reports, a lost device rebuilt in place, pacing,
// antialiasing and window-mode changes.
#include "platform/gpu.h"
#include "runtime/gfx/state_manager.h"
#include "runtime/gfx/tests/gfx_test_support.h"
#include "runtime/gfx/texture.h"

namespace {

class DisplayTest : public GfxTest {
protected:
    RecordingDialogs dialogs;
};

TEST_F(DisplayTest, FailuresAreReportedOnceTheDeviceIsGoneNoMore) {
    GR_D3D_CheckHResult(0, "Nothing", "a/b/file.cpp", 1);
    EXPECT_TRUE(dialogs.texts.empty());
    GR_D3D_CheckHResult(kPlatGpuFail, "GR_D3D_Device->CreateBuffer", "src/gfx/Graphics_DisplayM.cpp", 42);
    ASSERT_EQ(dialogs.texts.size(), 1u);
    EXPECT_EQ(dialogs.texts[0],
              "Win32 function failed: HRESULT: 0x80004005\n\nCall: GR_D3D_Device->CreateBuffer at line 42 in file "
              "/Graphics_DisplayM.cpp");
    // A removal goes to the debug console only, and silences what follows.
    GR_D3D_CheckHResult(kPlatGpuDeviceRemoved, "Present", "x.cpp", 7);
    GR_D3D_CheckHResult(kPlatGpuFail, "Later", "x.cpp", 8);
    EXPECT_EQ(dialogs.texts.size(), 1u);
    EXPECT_TRUE(GfxLogged("Win32 function failed: HRESULT: 0x887a0005\n\nCall: Present at line 7 in file "
                          "x.cpp\nDevice lost - reason: 0x887a0005\n"));
}

TEST_F(DisplayTest, ALostDeviceIsRebuiltAndDrawingGoesOn) {
    int32_t texture = GR_Texture_Create_From_Data(1, 1, reinterpret_cast<const uint8_t*>(&kBlue), 4, SURFACE_RGBA8UNORM);
    NativeTexture* native = GR_Texture_Get_Native(texture);
    Graphics::PrefetchTexture(native);
    int32_t generation = Display_DeviceGeneration();
    ASSERT_TRUE(End_Frame(true));
    Display_DeviceLost();
    EXPECT_TRUE(Display_DeviceReady());
    EXPECT_EQ(Display_DeviceGeneration(), generation + 1);
    EXPECT_EQ(native->resources, nullptr);
    EXPECT_TRUE(Start_Frame());
    Graphics::Clear(kBlack, 1.0f, 0, 7);
    ASSERT_TRUE(GR_Texture_Draw(texture, 0, 0, 0, 0, 8, 8, 0, 0xFFFFFF, 1));
    EXPECT_TRUE(Near(ScreenPixel(3, 3), kBlue));  // the texture came back from its pixels
    EXPECT_TRUE(End_Frame(true));
}

TEST_F(DisplayTest, PacingResults) {
    DisplayTiming& timing = Display_Timing();
    struct Case {
        const char* name;
        int32_t countdown;
        int32_t interval;
        bool result;
    } cases[] = {
        {"resizing", 1, 1, false},
        {"no vsync interval", 0, 0, true},
    };
    for (const auto& c : cases) {
        g_WindowSizeCountdown = c.countdown;
        timing.vsyncInterval = c.interval;
        EXPECT_EQ(Display_VSyncPace(), c.result) << c.name;
    }
    g_WindowSizeCountdown = 0;
    // The carried error never exceeds one refresh period.
    timing.vsyncInterval = 1;
    timing.gameSpeed = 1000;
    for (int i = 0; i < 3; ++i) Display_VSyncPace();
    int64_t bound = int64_t(1000000.0f / timing.refreshRate);
    EXPECT_LE(timing.frameError, bound);
    EXPECT_GE(timing.frameError, -bound);
}

TEST_F(DisplayTest, AntialiasTakesOnlySupportedLevelsAndTargetsResolve) {
    Display_SetAntialias(1);  // shares no bit with 2, 4, 8 or 16
    EXPECT_EQ(Display_GetAntialias(), 0);
    int32_t support = Display_GetAntialiasSupport();
    if (!(support & 4)) GTEST_SKIP() << "no 4x multisampling here";
    Display_SetAntialias(4);
    EXPECT_EQ(Display_GetAntialias(), 4);
    NativeTexture* surface = Graphics::CreateTexture(16, 16, 0, 0x6, SURFACE_RGBA8UNORM);
    Graphics::PushRenderTarget();
    Graphics::SetRenderTarget(0, surface);
    ASSERT_NE(surface->resources, nullptr);
    EXPECT_TRUE(surface->resources->flags & 0x2);
    GR_D3D_SetViewport(0, 0, 16, 16);
    Graphics::Clear(kGreen, 1.0f, 0, 7);
    Graphics::PopRenderTarget();
    uint8_t* pixels = Graphics::ReadTexturePixels(surface, 0, 0, 1, 1);  // resolves first
    ASSERT_NE(pixels, nullptr);
    EXPECT_EQ(pixels[1], 255);
    EXPECT_FALSE(surface->resources->flags & 0x1);
    MemoryManager::Free(pixels);
    Display_SetAntialias(0);
    Graphics::FreeTexture(surface);
}

TEST_F(DisplayTest, AResizeRebuildsTheScreenTextureAtTheNewSize) {
    g_PendingWindowWidth = 80;
    g_PendingWindowHeight = 60;
    g_pRunnerBlock->clientWidth = 80;
    g_pRunnerBlock->clientHeight = 60;
    ASSERT_TRUE(GR_D3D_Resize());
    EXPECT_EQ(Display_GetWindowWidth(), 80);
    EXPECT_EQ(Display_GetWindowHeight(), 60);
    ASSERT_NE(Graphics::ScreenTexture(), nullptr);
    EXPECT_EQ(Graphics::ScreenTexture()->width, 80);
    EXPECT_EQ(Graphics::GetRenderTarget(0), Graphics::ScreenTexture());
    EXPECT_EQ(g_PendingWindowWidth, -1);
    Graphics::Clear(kRed, 1.0f, 0, 7);
    EXPECT_TRUE(Near(ScreenPixel(79, 59), kRed));
}

}  // namespace
