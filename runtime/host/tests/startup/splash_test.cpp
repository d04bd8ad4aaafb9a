// The splash image: found beside the game, fitted into the window, drawn
// through the graphics back end's hooks, released at the end.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "runtime/core/runner_flags.h"
#include "runtime/host/host_paths.h"
#include "runtime/host/splash.h"

namespace {

// The expected corners are fractions of the window, not pixels. A 400 x 400 image in an 800 x 400
// window keeps its size and leaves 200 pixels on each side, so x runs from 200/800 = 0.25 to 0.75.
TEST(Splash, ImageIsFittedWithBars) {
    struct Case {
        int32_t ww, wh, iw, ih;
        SplashRect want;
    } cases[] = {
        {800, 400, 400, 400, {0.25f, 0, 0.75f, 1}},  // wider window: bars at the sides
        {400, 800, 400, 400, {0, 0.25f, 1, 0.75f}},  // taller window: bars above and below
        {640, 480, 320, 240, {0, 0, 1, 1}},          // same aspect: fills the window
    };
    for (const Case& c : cases) {
        SplashRect r = Splash_Fit(c.ww, c.wh, c.iw, c.ih);
        EXPECT_FLOAT_EQ(r.x0, c.want.x0) << c.ww << "x" << c.wh;
        EXPECT_FLOAT_EQ(r.y0, c.want.y0) << c.ww << "x" << c.wh;
        EXPECT_FLOAT_EQ(r.x1, c.want.x1) << c.ww << "x" << c.wh;
        EXPECT_FLOAT_EQ(r.y1, c.want.y1) << c.ww << "x" << c.wh;
    }
}

// The fakes below append to this one list, so a single comparison checks both the calls and their
// order. Nothing clears it between tests.
std::vector<std::string> g_splashCalls;
int g_texture = 1;

// Logging the bytes shows that the file's content reached the hook.
void* FakeCreate(const uint8_t* bytes, size_t size, int32_t& w, int32_t& h) {
    g_splashCalls.push_back("create " + std::string(reinterpret_cast<const char*>(bytes), size));
    w = 100;
    h = 50;
    return &g_texture;
}
void FakeFree(void*) {
    g_splashCalls.push_back("free");
}
// %g prints whole floats without decimals, which keeps the logged text exact.
void FakeDraw(void*, float x0, float y0, float x1, float y1) {
    char line[96];
    std::snprintf(line, sizeof line, "draw %g %g %g %g", x0, y0, x1, y1);
    g_splashCalls.push_back(line);
}
void FakeSize(int32_t& w, int32_t& h) {
    w = 200;
    h = 200;
}

TEST(Splash, DueWhenTheFileIsBesideTheGameAndDrawnUntilReleased) {
    // mkdtemp overwrites the X's in place, so this must be a writable array.
    char folder[] = "/tmp/splash_testXXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    std::string game = std::string(folder) + "/data.win";
    std::string image = std::string(folder) + "/splash.png";
    g_RunnerFlags.gameFilePath = game;
    HostPaths_Reset();
    EXPECT_FALSE(Splash_IsDue());
    FILE* f = std::fopen(image.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("PNG!", f);
    std::fclose(f);
    EXPECT_TRUE(Splash_IsDue());

    // Without a back end nothing is drawn and nothing counted.
    EXPECT_EQ(Splash_Draw(0), 0);
    g_SplashGraphics = SplashGraphics{FakeCreate, FakeFree, FakeDraw, FakeSize};
    g_SplashDelayMs = 0;
    EXPECT_EQ(Splash_Draw(0), 1);
    EXPECT_EQ(Splash_Draw(1), 2);
    EXPECT_EQ(Splash_Draw(-1), 0);
    // One create serves both draws, and -1 brings the free. The 100 x 50 image doubles to 200 x
    // 100 in the 200 x 200 window, leaving 50 above and below: y 50 to 150.
    EXPECT_EQ(g_splashCalls,
              (std::vector<std::string>{"create PNG!", "draw 0 50 200 150", "draw 0 50 200 150", "free"}));

    g_SplashGraphics = SplashGraphics{};
    g_SplashDelayMs = 500;
    // rmdir removes only an empty folder, so the image goes first.
    std::remove(image.c_str());
    rmdir(folder);
    g_RunnerFlags.gameFilePath.clear();
    HostPaths_Reset();
}

}  // namespace
