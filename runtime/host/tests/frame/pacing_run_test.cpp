// Frame pacing in a packed game run by the real start-up, on a test clock
// that only the frames' work and the waits move: each frame goes to the
// window before the wait that ends its period, the frames keep the game's
// rate over many frames, and every frame is still waited out, also one that
// repeats the picture and is not presented. The same for every way a frame
// is paced: by presenting at 60 a second on a 60 Hz display and at 30 (the
// editor's rate), at 25 (which no swap interval paces, so the tick sleeps),
// and under the sleep timing method.
#include <algorithm>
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

// The user's keys, in time order. A key is read by the first frame that
// begins at or after it; until then a wait that hears input ends at once.
std::vector<int64_t> g_keys;

bool WaitForInput(int64_t microseconds) {
    const int64_t start = g_now.load(), end = start + microseconds;
    const int64_t lastFrame = g_steps.empty() ? -1 : g_steps.back().at;
    for (int64_t key : g_keys) {
        if (key <= lastFrame || key > end) continue;
        const int64_t at = std::max(start, key);
        g_waits.push_back({start, PlatGL_Swaps(), at - start});
        g_now = at;
        return true;
    }
    Wait(microseconds);
    return false;
}
const TimingClock kClock{[] { return g_now.load(); }, Wait, 0, WaitForInput};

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
        g_keys.clear();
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

// Keys end the wait: the frame after a key begins at the key, not at its
// deadline, yet each period holds one frame, so the game's rate (and what
// its alarms and frame counts see) is the same as with no key. A key that
// comes while the period of the frame it would begin has not begun yet (a
// second key soon after the first) waits for that period; one that comes
// during a frame's work begins the next frame when the work is done.
TEST_F(PacingRunTest, AKeyBeginsTheNextFrameAndEveryPeriodStillHoldsOneFrame) {
    struct Case {
        const char* name;
        int32_t speed;
        bool sleepTiming;
        int64_t period;
    } cases[] = {
        {"30 a second, paced by presenting (the editor's way)", 30, false, 33333},
        {"25 a second, paced by the tick's sleep", 25, false, 40000},
        {"the sleep timing method", 60, true, 16666},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_sleepTiming = c.sleepTiming;
        g_drawn = true;
        // A key every 71 ms from 0.6 s into the run on, so each falls at
        // another point of its period, and now and then a second key 4 ms
        // after one, before the period its frame would take has begun.
        g_keys.clear();
        const int64_t firstKey = g_now.load() + 600000;
        const int keys = int((kFrames * c.period - 800000) / 71000);
        for (int i = 0; i < keys; ++i) {
            const int64_t key = firstKey + i * 71000;
            g_keys.push_back(key);
            if (i % 5 == 2) g_keys.push_back(key + 4000);
        }
        Run(c.speed);
        ASSERT_EQ(int(g_steps.size()), kFrames);
        // The deadlines the frames had before any key: the last frame
        // before the first key is on them, and each later frame's deadline
        // is a period after the last one's.
        size_t anchor = 0;
        while (anchor + 1 < g_steps.size() && g_steps[anchor + 1].at < firstKey) ++anchor;
        ASSERT_GT(anchor, 4u);
        const int64_t grid = g_steps[anchor].at;
        auto deadline = [&](size_t frame) { return grid + int64_t(frame - anchor) * c.period; };
        const int64_t lastKey = g_keys.back();
        ASSERT_LT(lastKey, g_steps.back().at) << "the run ends before its keys do";
        int atTheirKey = 0;
        size_t k = 0;
        for (size_t n = anchor + 1; n < g_steps.size(); ++n) {
            const int64_t at = g_steps[n].at;
            // Never later than its deadline, never within the last frame's period.
            EXPECT_LE(at, deadline(n) + 1) << "frame " << n;
            EXPECT_GE(at, deadline(n - 1) - 1) << "frame " << n;
            // The first frame after a key begins at it, or as soon after as
            // the last frame's work and its own period allow.
            const int64_t* key = nullptr;
            while (k < g_keys.size() && g_keys[k] <= at) key = &g_keys[k++];
            if (!key || (n > 0 && *key <= g_steps[n - 1].at)) continue;
            const int64_t soonest = std::max({*key, deadline(n - 1), g_steps[n - 1].at + kWork});
            EXPECT_NEAR(at, soonest, 1) << "frame " << n << ", key at " << *key;
            if (std::abs(at - *key) <= 1) ++atTheirKey;
        }
        // Most keys came in an open period, after the last frame's work, and
        // were not kept waiting.
        EXPECT_GE(atTheirKey, keys / 2);
        // Over a second of typing, the rate's frames.
        const int64_t from = deadline(anchor + 1);
        const auto inSecond = std::count_if(g_steps.begin(), g_steps.end(), [&](const Moment& m) {
            return m.at > from && m.at <= from + 1000000;
        });
        EXPECT_NEAR(double(inSecond), double(1000000 / c.period), 1.0);
        // And the time no frame's work took was all waited: typing spins nothing.
        int64_t waited = 0;
        for (const Moment& w : g_waits)
            if (w.at >= g_steps[anchor].at && w.at < g_steps.back().at) waited += w.waited;
        const int64_t span = g_steps.back().at - g_steps[anchor].at;
        EXPECT_NEAR(waited, span - int64_t(g_steps.size() - 1 - anchor) * kWork, int64_t(kFrames));
    }
}

}  // namespace
