// A headless game window with graphics started, for the rendering tests:
// an offscreen 64 x 48 window, frames drawn into the screen texture and
// read back. Debug-console lines are collected for exact-text checks.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/window.h"
#include "runtime/core/memory_manager.h"
#include "runtime/core/timing.h"
#include "runtime/gfx/display.h"
#include "runtime/gfx/matrix.h"
#include "runtime/gfx/native_texture.h"
#include "runtime/gfx/render_state.h"
#include "runtime/gfx/vertex_batch.h"
#include "runtime/script/console_log.h"
#include "runtime/window/runner_block.h"
#include "runtime/window/window_services.h"

// The list is a static inside an inline function, so every file that includes this header shares
// the same one.
inline std::vector<std::string>& GfxLogLines() {
    static std::vector<std::string> lines;
    return lines;
}

inline void GfxLogSink(HostConsole, const char* line) { GfxLogLines().push_back(line); }

// Compares whole lines, including the line break that a message ends with.
inline bool GfxLogged(const std::string& line) {
    for (const auto& seen : GfxLogLines())
        if (seen == line) return true;
    return false;
}

// Message boxes recorded in place of the program's while this lives; their texts kept.
class RecordingDialogs {
public:
    // A lambda without captures can be stored as a plain function pointer, so the handler finds
    // its object through Current(). One recorder may live at a time, because the destructor sets
    // Current() back to null.
    RecordingDialogs() : m_previous(g_GraphicsServices.showMessage) {
        Current() = this;
        g_GraphicsServices.showMessage = [](const char* text) { Current()->texts.push_back(text); };
    }
    ~RecordingDialogs() {
        g_GraphicsServices.showMessage = m_previous;
        Current() = nullptr;
    }
    // A copy would put the old handler back when it is destroyed, while the first recorder is
    // still in use.
    RecordingDialogs(const RecordingDialogs&) = delete;
    RecordingDialogs& operator=(const RecordingDialogs&) = delete;
    std::vector<std::string> texts;

private:
    static RecordingDialogs*& Current() {
        static RecordingDialogs* current = nullptr;
        return current;
    }
    void (*m_previous)(const char* text);
};

struct Rgba {
    uint8_t r, g, b, a;
};

// Colour words are alpha << 24 | blue << 16 | green << 8 | red.
constexpr uint32_t kRed = 0xFF0000FFu, kGreen = 0xFF00FF00u, kBlue = 0xFFFF0000u, kWhite = 0xFFFFFFFFu,
                   kBlack = 0xFF000000u;

// Every test gets a fresh window and graphics start, with a frame already open when its body
// begins.
class GfxTest : public ::testing::Test {
protected:
    static constexpr int32_t kWidth = 64, kHeight = 48;

    void SetUp() override {
        // The driver choice has to be in the environment before PlatVideo_Init starts video; the
        // offscreen driver needs no display.
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        Timing_Init();
        GfxLogLines().clear();
        HostLog_SetSink(GfxLogSink);
        ASSERT_TRUE(PlatVideo_Init()) << PlatVideo_LastError();
        PlatWindowDesc desc;
        desc.title = "gfx";
        desc.width = kWidth;
        desc.height = kHeight;
        desc.hidden = true;
        window = PlatWindow_Create(desc);
        ASSERT_NE(window, 0u) << PlatVideo_LastError();
        // The window record as the host keeps it.
        *g_pRunnerBlock = kInitialRunnerBlock;
        // Filled in after the whole record is reset and before graphics start on the same window
        // and size.
        g_pRunnerBlock->clientWidth = kWidth;
        g_pRunnerBlock->clientHeight = kHeight;
        g_pRunnerBlock->window = window;
        g_WindowSizeCountdown = 0;
        g_PendingWindowWidth = g_PendingWindowHeight = -1;
        ASSERT_TRUE(GR_D3D_Init(window, kWidth, kHeight, 0x4000));
        ASSERT_TRUE(Display_HasDevice());
        ASSERT_TRUE(Start_Frame());
    }

    void TearDown() override {
        // The log is printed only for a failed test. The format adds no line break because the
        // lines bring their own.
        if (HasFailure()) for (const auto& line : GfxLogLines()) std::printf("log: %s", line.c_str());
        GR_D3D_Shutdown();
        PlatVideo_Quit();
        // Removed last, so lines logged during the shutdown still reach the list.
        HostLog_SetSink(nullptr);
    }

    // One pixel of the screen texture.
    Rgba ScreenPixel(int32_t x, int32_t y) {
        uint32_t word = 0;
        EXPECT_TRUE(GR_Read_Screen_Pixel(x, y, &word));
        // The lowest byte is red: 0xFF00FF00 gives r 0, g 255, b 0, a 255.
        return Rgba{uint8_t(word), uint8_t(word >> 8), uint8_t(word >> 16), uint8_t(word >> 24)};
    }

    // A rectangle of the 2-D view in one colour, as two triangles.
    void FillRect(float x0, float y0, float x1, float y1, uint32_t colour, NativeTexture* texture = nullptr) {
        // A vertex holds u, v, colour, x, y, z in 24 bytes. The rectangle is only queued, so
        // Graphics::Flush has to run before its pixels are read.
        auto* v = static_cast<Vertex24*>(Graphics::AllocVerts(PRIM_TRIANGLELIST, texture ? texture : GR_Primitive_Texture(), 24, 6));
        v[0] = Vertex24{0, 0, colour, x0, y0, 0};
        v[1] = Vertex24{1, 0, colour, x1, y0, 0};
        v[2] = Vertex24{1, 1, colour, x1, y1, 0};
        v[3] = v[2];
        v[4] = Vertex24{0, 1, colour, x0, y1, 0};
        v[5] = v[0];
    }

    uint64_t window = 0;
};

// Compares channel by channel; with the default tolerance a difference of 2 still passes and 3
// fails.
inline ::testing::AssertionResult Near(Rgba seen, uint32_t word, int tolerance = 2) {
    int expected[4] = {int(word & 0xFF), int((word >> 8) & 0xFF), int((word >> 16) & 0xFF), int(word >> 24)};
    int got[4] = {seen.r, seen.g, seen.b, seen.a};
    for (int i = 0; i < 4; ++i)
        if (std::abs(expected[i] - got[i]) > tolerance)
            return ::testing::AssertionFailure()
                   << "pixel (" << got[0] << ", " << got[1] << ", " << got[2] << ", " << got[3] << ") expected ("
                   << expected[0] << ", " << expected[1] << ", " << expected[2] << ", " << expected[3] << ")";
    return ::testing::AssertionSuccess();
}
