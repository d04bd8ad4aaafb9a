// Frame pacing in a packed game run by the real start-up, on a test clock
// that only the frames' work and the waits move: each frame goes to the
// window before the wait that ends its period, the frames keep the game's
// rate over many frames, and every frame is still waited out, also one that
// repeats the picture and is not presented. The same for every way a frame
// is paced: by presenting at 60 a second on a 60 Hz display and at 30 (the
// editor's rate), at 25 (which no swap interval paces, so the tick sleeps),
// and under the sleep timing method.
#include <atomic>
#include <vector>

#include "platform/gl_context.h"
#include "runtime/core/timing.h"
#include "runtime/host/room_change.h"
#include "runtime/host/tests/program_run_test_support.h"
#include "runtime/script/script.h"

namespace {

constexpr int64_t kWork = 3000;  // microseconds each frame's step takes
constexpr int kFrames = 120;

std::atomic<int64_t> g_now{0};

// What the main thread's waits and the frames' steps saw: when, and how many
// swaps the window had had by then.
struct Moment {
    int64_t at, swaps, waited;
};
std::vector<Moment> g_steps, g_waits;

void Wait(int64_t microseconds) {
    g_waits.push_back({g_now.load(), PlatGL_Swaps(), microseconds});
    g_now += microseconds;
}
const TimingClock kClock{[] { return g_now.load(); }, Wait};

bool g_sleepTiming = false;
bool g_drawn = true;  // every frame a new picture; else every frame the same

void PacedCreate(CInstance* self, CInstance*, CCode*, RValue*) {
    if (g_sleepTiming) Call(self, "display_set_timing_method", {RValue(0.0)});
}

void PacedStep(CInstance*, CInstance*, CCode*, RValue*) {
    g_steps.push_back({g_now.load(), PlatGL_Swaps(), 0});
    g_now += kWork;
    if (int(g_steps.size()) == kFrames) g_NewRoom = ROOM_CHANGE_END_GAME;
}

void PacedDraw(CInstance* self, CInstance*, CCode*, RValue*) {
    const bool odd = g_drawn && g_steps.size() % 2;
    Call(self, "draw_clear", {RValue(odd ? double(0x0000FF) : double(0xFF0000))});
}

const CompiledScriptEntry kEntries[] = {
    {"kxl_Object_obj_paced_Create_0", Code_EventAsEntry(PacedCreate), nullptr},
    {"kxl_Object_obj_paced_Step_0", Code_EventAsEntry(PacedStep), nullptr},
    {"kxl_Object_obj_paced_Draw_0", Code_EventAsEntry(PacedDraw), nullptr},
    {nullptr, nullptr, nullptr},
};
NameIdRecord* kNoRecords[] = {nullptr};
const CompiledCodeInfo kProgram{nullptr, 0, 0, 0, 3, kNoRecords, kNoRecords, kEntries, nullptr};

class PacingRunTest : public ProgramRunTest {
protected:
    PacingRunTest() : ProgramRunTest("pacing_run", &kProgram) {}
    void SetUp() override {
        ProgramRunTest::SetUp();
        g_now = 1000000;
        Timing_SetClock(&kClock);
    }
    void TearDown() override {
        Timing_SetClock(nullptr);
        ProgramRunTest::TearDown();
    }
    void Run(int32_t speed) {
        g_steps.clear();
        g_waits.clear();
        GameSpec game;
        game.name = "paced";
        game.room = "rm_paced";
        game.instances = {InstanceOf(0, 100001)};
        game.objects = {{"obj_paced", {{0, 0, 0}, {3, 0, 1}, {8, 0, 2}}}};
        game.headerSetup = [speed](GameHeader& header) { header.gameSpeed = speed; };
        ASSERT_EQ(RunGame(PackOneRoomGame(game)), 0);
    }
};

TEST_F(PacingRunTest, EachFrameIsPresentedBeforeTheWaitAndTheRateIsKept) {
    struct Case {
        const char* name;
        int32_t speed;
        bool sleepTiming, drawn;
        int64_t period;  // microseconds from one frame's step to the next
    } cases[] = {
        {"60 a second on a 60 Hz display", 60, false, true, 16666},
        {"60 a second, the picture repeated", 60, false, false, 16666},
        {"30 a second, the editor's rate", 30, false, true, 33333},
        {"25 a second, which no swap interval paces", 25, false, true, 40000},
        {"the sleep timing method", 60, true, true, 16666},
        {"the sleep timing method, the picture repeated", 60, true, false, 16666},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_sleepTiming = c.sleepTiming;
        g_drawn = c.drawn;
        Run(c.speed);
        ASSERT_EQ(int(g_steps.size()), kFrames);
        // The first frames show the window and settle the pacing.
        constexpr int kSettled = 4;
        size_t w = 0;
        for (int k = kSettled; k + 1 < kFrames; ++k) {
            const Moment& step = g_steps[size_t(k)];
            const Moment& next = g_steps[size_t(k) + 1];
            EXPECT_NEAR(next.at - step.at, c.period, 1) << "frame " << k;
            // A new picture is swapped once, a repeated one not at all.
            EXPECT_EQ(next.swaps - step.swaps, c.drawn ? 1 : 0) << "frame " << k;
            int64_t waited = 0;
            for (; w < g_waits.size() && g_waits[w].at < next.at; ++w) {
                if (g_waits[w].at < step.at) continue;
                waited += g_waits[w].waited;
                // The frame was on the window before any of its wait.
                EXPECT_EQ(g_waits[w].swaps, next.swaps) << "frame " << k;
            }
            // All of the frame's time that its work leaves is waited.
            EXPECT_NEAR(waited, c.period - kWork, 1) << "frame " << k;
        }
        const int64_t span = g_steps.back().at - g_steps[kSettled].at;
        EXPECT_NEAR(span, c.period * (kFrames - 1 - kSettled), kFrames);
    }
}

}  // namespace
