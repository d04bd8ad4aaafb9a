// The display: failure reports, a lost device rebuilt in place, pacing,
// antialiasing and window-mode changes.
#include "platform/gl_context.h"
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

// A clock that moves only by the frames' work, by the waits and, when a
// read step is set, a little at each reading (so a spin ends).
struct PacingClock {
    static inline int64_t now = 0;
    static inline int64_t readStep = 0;
    static inline std::vector<int64_t> waits, waitEnds;
    // The window's swaps so far at each wait.
    static inline std::vector<int64_t> swapsAtWaits;
    static int64_t Now() { return now += readStep; }
    static void Wait(int64_t micros) {
        waits.push_back(micros);
        swapsAtWaits.push_back(PlatGL_Swaps());
        now += micros;
        waitEnds.push_back(now);
    }
    static inline TimingClock clock{Now, Wait, 0};
};

class DisplayPacing : public DisplayTest {
protected:
    void SetUp() override {
        DisplayTest::SetUp();
        m_savedTiming = Display_Timing();
        m_margin = g_SleepMargin;
        Reset();
        Timing_Init();
        Timing_SetClock(&PacingClock::clock);
    }
    void Reset() {
        PacingClock::now = 0;
        PacingClock::readStep = 0;
        PacingClock::waits.clear();
        PacingClock::waitEnds.clear();
        PacingClock::swapsAtWaits.clear();
        PacingClock::clock.overshoot = 0;
        DisplayTiming& timing = Display_Timing();
        timing.refreshRate = 60.0f;
        timing.vsyncInterval = 1;
        timing.frameError = 0;
        timing.currentStamp = timing.previousStamp = -1;
        g_WindowSizeCountdown = 0;
    }
    void TearDown() override {
        Timing_SetClock(nullptr);
        g_SleepMargin = m_margin;
        Display_Timing() = m_savedTiming;
        DisplayTest::TearDown();
    }
    struct Frame {
        int64_t work;   // microseconds the frame took before its present
        int32_t speed;  // the room speed while it ran
    };
    // The time each frame was presented at.
    std::vector<int64_t> Run(const std::vector<Frame>& frames) {
        std::vector<int64_t> stamps;
        for (const Frame& f : frames) {
            PacingClock::now += f.work;
            Display_Timing().gameSpeed = f.speed;
            Display_VSyncPace();
            stamps.push_back(Display_Timing().currentStamp);
        }
        return stamps;
    }
    DisplayTiming m_savedTiming;
    int m_margin = 10;
};

// Each frame is presented at its deadline: the error carried from the
// previous frames keeps the presents on one grid of the room speed's period,
// a late frame is not waited for and the next catches up to the grid, and a
// new room speed paces from the next frame on.
TEST_F(DisplayPacing, FramesArePresentedAtTheirDeadlines) {
    struct Case {
        const char* name;
        std::vector<Frame> frames;
        std::vector<int64_t> stamps;
        size_t waits;
    } cases[] = {
        {"steady at 60", {{5000, 60}, {5000, 60}, {5000, 60}, {5000, 60}, {5000, 60}},
         {5000, 20166, 36832, 53498, 70164}, 4},
        {"a late frame",
         {{5000, 60}, {5000, 60}, {5000, 60}, {30000, 60}, {5000, 60}, {5000, 60}, {5000, 60}},
         {5000, 20166, 36832, 66832, 71832, 86830, 103496}, 4},
        {"the room speed halves", {{5000, 60}, {5000, 60}, {5000, 60}, {5000, 30}, {5000, 30}, {5000, 30}},
         {5000, 20166, 36832, 70165, 103498, 136831}, 5},
        {"work that fills the frame", {{5000, 60}, {16000, 60}, {16000, 60}, {16000, 60}},
         {5000, 21000, 37000, 53498}, 1},
        // A frame over the period and one under it in turns, at 30 a second:
        // the late one is not waited for, the next waits less, and every
        // second present is on the grid of 66,666 us.
        {"work over and under the period in turns",
         {{20000, 30}, {40000, 30}, {20000, 30}, {40000, 30}, {20000, 30}, {40000, 30}, {20000, 30}},
         {20000, 60000, 85166, 125166, 151832, 191832, 218498}, 3},
    };
    for (const Case& c : cases) {
        Reset();
        EXPECT_EQ(Run(c.frames), c.stamps) << c.name;
        EXPECT_EQ(PacingClock::waits.size(), c.waits) << c.name;
    }
}

// A margin longer than the frame no longer turns the whole wait into a spin:
// the frame is slept to its deadline less the expected lateness, and only
// that is spun.
TEST_F(DisplayPacing, AMarginLargerThanTheFrameSpinsOnlyTheLateness) {
    g_SleepMargin = 20;
    PacingClock::clock.overshoot = 300;
    PacingClock::readStep = 1;
    std::vector<int64_t> stamps = Run(std::vector<Frame>(8, Frame{5000, 60}));
    ASSERT_EQ(PacingClock::waits.size(), 7u);
    for (size_t i = 0; i < PacingClock::waits.size(); ++i) {
        // Most of the frame is slept: all but the work, the lead of the pacing
        // (1500 us, carried back as the error) and the lateness.
        EXPECT_GE(PacingClock::waits[i], 16666 - 5000 - 300 - (i == 0 ? 1500 : 0) - 20) << i;
        const int64_t spun = stamps[i + 1] - PacingClock::waitEnds[i];
        EXPECT_GE(spun, 300) << i;
        EXPECT_LE(spun, 300 + 20) << i;
    }
    // The clock's own readings drift the grid by a few microseconds a frame at most.
    for (size_t i = 2; i < stamps.size(); ++i) EXPECT_NEAR(stamps[i] - stamps[i - 1], 16666, 10) << i;
}

// A drawn frame goes to the window before the pacing's wait, not after it:
// the wait then fills the rest of the frame's period, so the frames keep
// their deadlines. A frame that repeats the picture is not swapped and is
// waited for all the same.
TEST_F(DisplayPacing, AFrameIsSwappedBeforeTheWaitThatEndsItsPeriod) {
    struct Step {
        uint32_t colour;
        bool swapped;
        int64_t stamp;
    } steps[] = {
        {kRed, true, 5000}, {kBlue, true, 36833}, {kBlue, false, 70166}, {kRed, true, 103499}, {kGreen, true, 136832},
    };
    Display_Timing().gameSpeed = 30;
    for (size_t i = 0; i < std::size(steps); ++i) {
        const Step& s = steps[i];
        const size_t waitsBefore = PacingClock::waits.size();
        const int64_t swapsBefore = PlatGL_Swaps();
        Graphics::Clear(s.colour, 1.0f, 0, 7);
        PacingClock::now += 5000;  // the frame's work
        ASSERT_TRUE(End_Frame(true));
        EXPECT_EQ(PlatGL_Swaps() - swapsBefore, s.swapped ? 1 : 0) << i;
        EXPECT_EQ(Display_Timing().currentStamp, s.stamp) << i;
        // The first frame has nothing to be paced against; each later one
        // waits once, with its picture already swapped.
        ASSERT_EQ(PacingClock::waits.size(), waitsBefore + (i ? 1 : 0)) << i;
        if (i) {
            EXPECT_EQ(PacingClock::swapsAtWaits.back(), PlatGL_Swaps()) << i;
        }
        ASSERT_TRUE(Start_Frame());
    }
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

// A start room asks for its window's size before its first frame: the screen
// texture, bound since the frame began, is made once, at that size. What is
// drawn reaches it all the same, whether a clear or a draw comes first.
TEST_F(DisplayTest, TheScreenTextureIsMadeAtItsFirstUseAtTheSizeItEndsWith) {
    NativeTexture* screen = Graphics::ScreenTexture();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(Graphics::GetRenderTarget(0), screen);
    EXPECT_EQ(screen->resources, nullptr) << "storage made before anything used it";
    g_PendingWindowWidth = 80;
    g_PendingWindowHeight = 60;
    g_pRunnerBlock->clientWidth = 80;
    g_pRunnerBlock->clientHeight = 60;
    Display_ApplyWindowMode();  // clears the new screen: its storage is made now, at 80 x 60
    ASSERT_NE(Graphics::ScreenTexture()->resources, nullptr);
    EXPECT_EQ(PlatGpu_TextureDesc(Graphics::ScreenTexture()->resources->texture).width, 80);
    struct Case {
        const char* name;
        bool clearFirst;
    } cases[] = {{"a draw first", false}, {"a clear first", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Graphics::RecreateScreenTexture();  // a new one without storage, bound in its place
        EXPECT_EQ(Graphics::GetRenderTarget(0), Graphics::ScreenTexture());
        EXPECT_EQ(Graphics::ScreenTexture()->resources, nullptr);
        GR_D3D_SetViewport(0, 0, 80, 60);
        if (c.clearFirst) Graphics::Clear(kRed, 1.0f, 0, 7);
        FillRect(70, 50, 80, 60, 0xFF00FF00);
        Graphics::Flush();
        const D3DTextureResources* made = Graphics::ScreenTexture()->resources;
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(PlatGpu_TextureDesc(made->texture).width, 80);
        EXPECT_TRUE(Near(ScreenPixel(79, 59), kGreen));
        if (c.clearFirst) {
            EXPECT_TRUE(Near(ScreenPixel(1, 1), kRed));
        }
    }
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
