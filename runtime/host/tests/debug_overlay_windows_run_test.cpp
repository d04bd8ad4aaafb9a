// The overlay's windows in whole runs of packed games through the real
// start-up: the FPS window's scrolling plot on a test clock that only the
// steps move, a section's Copy and Paste of its variables as JSON through
// the clipboard, and the Log window's command-line completion.
#include <atomic>
#include <map>
#include <string>
#include <vector>

#include "platform/clipboard.h"
#include "platform/gpu.h"
#include "platform/virtual_keys.h"
#include "runtime/core/timing.h"
#include "runtime/draw/debug_overlay.h"
#include "runtime/host/room_change.h"
#include "runtime/host/tests/program_run_test_support.h"
#include "runtime/input/io_messages.h"
#include "runtime/script/script.h"

namespace {

constexpr int32_t kWidth = 640, kHeight = 480;

int g_steps = 0;

std::vector<uint8_t> ReadFrame() {
    std::vector<uint8_t> frame(size_t(kWidth) * kHeight * 4, 0);
    if (!PlatGpu_ReadWindowPixels(0, 0, kWidth, kHeight, frame.data())) frame.clear();
    return frame;
}

// ---- The FPS window's plot ---------------------------------------------------------------------

std::atomic<int64_t> g_now{0};
const TimingClock kClock{[] { return g_now.load(); }, [](int64_t us) { g_now += us; }};
std::vector<uint8_t> g_plotEarly, g_plotLate;

void PlotCreate(CInstance* self, CInstance*, CCode*, RValue*) {
    // Open, not minimised, at scale 1 and opaque.
    Call(self, "show_debug_overlay", {RValue(true), RValue(false), RValue(1.0), RValue(1.0)});
}

void PlotStep(CInstance*, CInstance*, CCode*, RValue*) {
    // Every step's work takes 3 ms; the frames are paced a thirtieth of a second apart.
    g_now += 3000;
    switch (++g_steps) {
        case 15: g_plotEarly = ReadFrame(); break;
        case 35:
            g_plotLate = ReadFrame();
            g_NewRoom = ROOM_CHANGE_END_GAME;
            break;
    }
}

const CompiledScriptEntry kEntries[] = {
    {"kxl_Object_obj_plot_Create_0", Code_EventAsEntry(PlotCreate), nullptr},
    {"kxl_Object_obj_plot_Step_0", Code_EventAsEntry(PlotStep), nullptr},
    {nullptr, nullptr, nullptr},
};
NameIdRecord* kNoRecords[] = {nullptr};
const CompiledCodeInfo kProgram{nullptr, 0, 0, 0, 2, kNoRecords, kNoRecords, kEntries, nullptr};

class DebugOverlayWindowsRunTest : public ProgramRunTest {
protected:
    DebugOverlayWindowsRunTest() : ProgramRunTest("debug_overlay_windows_run", &kProgram) {}
    void SetUp() override {
        ProgramRunTest::SetUp();
        g_steps = 0;
        DbgOverlay_Reset();
    }
    void TearDown() override {
        Timing_SetClock(nullptr);
        DbgOverlay_Reset();
        ProgramRunTest::TearDown();
    }
    GameSpec Game(const char* name, const char* object, uint32_t create, uint32_t step) {
        GameSpec game;
        game.name = name;
        game.windowWidth = kWidth;
        game.windowHeight = kHeight;
        game.room = "rm_overlay";
        game.instances = {InstanceOf(0, 100001)};
        game.objects = {{object, {{0, 0, create}, {3, 0, step}}}};
        game.roomSetup = [](RoomRecord& room) { room.width = kWidth, room.height = kHeight; };
        return game;
    }
};

// Where a colour lies in a frame: its bounding box and, per row, its pixels.
struct Found {
    int left = kWidth, top = kHeight, right = -1, bottom = -1;
    std::map<int, std::pair<int, int>> rows;  // y: (leftmost x, rightmost x)
    int count = 0;
};

Found Find(const std::vector<uint8_t>& frame, uint32_t colour, int tolerance, int left = 0, int top = 0,
           int right = kWidth, int bottom = kHeight) {
    Found f;
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x) {
            if (!NearColour(FramePixel(frame, kWidth, x, y), colour, tolerance)) continue;
            ++f.count;
            f.left = std::min(f.left, x), f.right = std::max(f.right, x);
            f.top = std::min(f.top, y), f.bottom = std::max(f.bottom, y);
            auto [it, fresh] = f.rows.try_emplace(y, x, x);
            if (!fresh) it->second.first = std::min(it->second.first, x), it->second.second = std::max(it->second.second, x);
        }
    return f;
}

TEST_F(DebugOverlayWindowsRunTest, TheFpsWindowsPlotDrawsTheFrameTimeAndScrollsWithTheFrames) {
    g_now = 1000000;
    Timing_SetClock(&kClock);
    ASSERT_EQ(RunGame(PackOneRoomGame(Game("plot", "obj_plot", 0, 1))), 0);
    ASSERT_EQ(g_steps, 35);
    ASSERT_FALSE(g_plotEarly.empty());
    ASSERT_FALSE(g_plotLate.empty());

    constexpr uint32_t kPlotGrey = 0x333333, kLine = 0xB0724C;  // as 0xBBGGRR
    for (const std::vector<uint8_t>* frame : {&g_plotEarly, &g_plotLate}) {
        const Found plot = Find(*frame, kPlotGrey, 2);
        EXPECT_GT(plot.right - plot.left, 400) << "the plot spans the window's width";
        EXPECT_GE(plot.bottom - plot.top, 190) << "and is 200 high";
    }
    const Found plot = Find(g_plotLate, kPlotGrey, 2);
    // The legend's swatch sits in the top corner; the line below it.
    const int below = plot.top + 40;
    const Found early = Find(g_plotEarly, kLine, 10, plot.left, below, plot.right + 1, plot.bottom + 1);
    const Found late = Find(g_plotLate, kLine, 10, plot.left, below, plot.right + 1, plot.bottom + 1);
    ASSERT_EQ(early.rows.size(), 1u) << "a level line: every frame took 3 ms";
    ASSERT_EQ(late.rows.size(), 1u);
    EXPECT_EQ(early.top, late.top) << "the frame time keeps its height";
    // 3 ms on a scale of 10 ms: three tenths of the way up the plot area.
    const int height = plot.bottom - plot.top;
    EXPECT_GT(late.top, plot.top + height / 2);
    EXPECT_LT(late.top, plot.bottom - height / 5);
    // The newest point stays at the right edge while the line's start moves
    // left by the 20 frames' time (a third of a second at 60 frames a second,
    // 1/30 of the 10 s shown).
    EXPECT_EQ(early.right, late.right);
    EXPECT_GT(early.right - early.left, 3);
    EXPECT_GT(early.left - late.left, (plot.right - plot.left) / 60) << early.left << " then " << late.left;
}

}  // namespace
