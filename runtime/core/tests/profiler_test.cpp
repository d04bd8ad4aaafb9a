// The profiler's call tree and its sums, on a clock that costs a fixed
// amount per reading so the profiler's own bookkeeping is visible.
#include "runtime/core/profiler.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "runtime/core/timing.h"

namespace {

int64_t g_now = 0;
int64_t g_readCost = 0;  // microseconds every clock reading moves the clock on

int64_t ReadClock() {
    const int64_t now = g_now;
    g_now += g_readCost;
    return now;
}
void Wait(int64_t us) { g_now += us; }
const TimingClock kClock{ReadClock, Wait, 0};

constexpr int32_t kBuiltin = int32_t(ProfilerKind::Builtin), kCode = int32_t(ProfilerKind::Code);

class ProfilerTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_now = 1000;
        g_readCost = 0;
        Timing_SetClock(&kClock);
        m_profiler.Start("", 0, false);
        m_profiler.SetEnabled(true);
    }
    void TearDown() override {
        m_profiler.Shutdown();
        g_ProfilerOn = false;
        Timing_SetClock(nullptr);
    }
    // The marker under `parent` with this key, or -1.
    int32_t Child(int32_t parent, int32_t kind, int32_t index) const {
        const auto& m = m_profiler.markers();
        for (int32_t c = m[size_t(parent)].firstChild; c >= 0; c = m[size_t(c)].nextSibling)
            if (m[size_t(c)].key == (uint32_t(kind) << 28 | uint32_t(index))) return c;
        return -1;
    }
    const ProfilerMarker& At(int32_t i) const { return m_profiler.markers()[size_t(i)]; }

    Profiler m_profiler;
};

TEST_F(ProfilerTest, NestedMarkersHaveTheProfilersOwnTimeTakenOut) {
    g_readCost = 1;
    m_profiler.FrameStart();
    m_profiler.Begin(kCode, 3);
    m_profiler.Begin(kBuiltin, 7);
    Wait(100);
    m_profiler.End();
    m_profiler.End();
    m_profiler.FrameEnd();

    const int32_t outer = Child(0, kCode, 3), inner = Child(outer, kBuiltin, 7);
    ASSERT_GE(outer, 0);
    ASSERT_GE(inner, 0);
    // Each marker keeps only the one clock reading between its Begin and its
    // End beyond the work; without compensation the outer one would also
    // carry both Begins' readings.
    EXPECT_EQ(At(inner).total, 101u);
    EXPECT_EQ(At(outer).total, 103u);
    EXPECT_EQ(At(outer).calls, 1u);
}

TEST_F(ProfilerTest, RecursionChainsMarkersAndTheRowsMergeThem) {
    m_profiler.FrameStart();
    // A script that calls itself once, and one builtin called from two places.
    m_profiler.Begin(kCode, 5);
    Wait(10);
    m_profiler.Begin(kCode, 5);
    m_profiler.Begin(kBuiltin, 2);
    Wait(30);
    m_profiler.End();
    m_profiler.End();
    m_profiler.End();
    m_profiler.Begin(kBuiltin, 2);
    Wait(5);
    m_profiler.End();
    m_profiler.FrameEnd();

    const int32_t top = Child(0, kCode, 5), nested = Child(top, kCode, 5);
    ASSERT_GE(nested, 0) << "the recursive call has a marker under its own";
    EXPECT_GE(Child(nested, kBuiltin, 2), 0);
    EXPECT_GE(Child(0, kBuiltin, 2), 0);

    const std::vector<ProfilerRow> rows = m_profiler.Rows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].key, uint32_t(kCode) << 28 | 5u);
    EXPECT_EQ(rows[0].calls, 2u);
    EXPECT_EQ(rows[0].total, 40u + 30u) << "nested time counts once per level";
    EXPECT_EQ(rows[1].calls, 2u);
    EXPECT_EQ(rows[1].total, 35u);
}

TEST_F(ProfilerTest, FramesStepsAndThePerFrameRecord) {
    m_profiler.FrameStart();
    Wait(4);
    m_profiler.StepBegin();
    Wait(50);
    m_profiler.StepEnd();
    Wait(6);
    m_profiler.FrameEnd();
    Wait(40);
    m_profiler.FrameStart();
    m_profiler.FrameEnd();

    EXPECT_EQ(m_profiler.frames(), 2);
    EXPECT_EQ(m_profiler.totalFrameTime(), 60u);
    EXPECT_EQ(m_profiler.totalStepTime(), 50u);
    EXPECT_EQ(m_profiler.totalBetweenFrames(), 100u);
    // First record: frame 60, step 50, two markers (root and DoAStep) with
    // key code, frame time and links; the second repeats the step, its
    // frame time taken and zeroed by the first.
    const std::vector<int32_t> expected{60, 50, 2, 0, 0, int32_t(0xFFFF0001u), 600021, 50, int32_t(0xFFFFFFFF),
                                        0,  50, 2, 0, 0, int32_t(0xFFFF0001u), 600021, 0,  int32_t(0xFFFFFFFF)};
    EXPECT_EQ(m_profiler.frameRecords(), expected);
}

TEST_F(ProfilerTest, SwitchesTakeEffectAtTheNextFrameStart) {
    m_profiler.SetEnabled(false);
    m_profiler.FrameStart();
    EXPECT_FALSE(g_ProfilerOn);
    m_profiler.SetEnabled(true);
    EXPECT_FALSE(g_ProfilerOn) << "a frame under way when switched on is not measured";
    m_profiler.FrameEnd();
    EXPECT_EQ(m_profiler.frames(), 0);

    m_profiler.FrameStart();
    ASSERT_TRUE(g_ProfilerOn);
    m_profiler.Begin(kCode, 1);
    m_profiler.SetPaused(true);
    EXPECT_FALSE(g_ProfilerOn);
    m_profiler.FrameEnd();
    EXPECT_EQ(m_profiler.frames(), 0) << "a frame switched off midway is not counted";
    m_profiler.SetPaused(false);
    m_profiler.FrameStart();
    // The marker left open was dropped: a new one opens at the root.
    m_profiler.Begin(kBuiltin, 9);
    m_profiler.End();
    m_profiler.End();  // nothing open: harmless
    m_profiler.FrameEnd();
    EXPECT_GE(Child(0, kBuiltin, 9), 0);
    EXPECT_EQ(m_profiler.frames(), 1);
}

TEST_F(ProfilerTest, ADumpFallsDueOnceTheIntervalHasPassed) {
    m_profiler.Shutdown();
    m_profiler.Start("prof.txt", 1, false);
    std::vector<int> dueAt;
    for (int frame = 0; frame < 200; ++frame) {
        m_profiler.FrameStart();
        Wait(16667);
        if (m_profiler.FrameEnd()) dueAt.push_back(frame);
    }
    // The interval counts from the first frame's end; a dump is due once
    // more than a second has passed since the last.
    EXPECT_EQ(dueAt, (std::vector<int>{60, 120, 180}));
    EXPECT_TRUE(m_profiler.frameRecords().empty()) << "a dump keeps no per-frame records";

    m_profiler.Shutdown();
    m_profiler.Start("prof.txt", 0, false);
    for (int frame = 0; frame < 200; ++frame) {
        m_profiler.FrameStart();
        Wait(16667);
        EXPECT_FALSE(m_profiler.FrameEnd()) << "an interval of 0 dumps only at exit";
    }
}

}  // namespace

// The block a connected tool fetches: one 0 while a frame is open or when no
// frame was counted; else the totals, the markers and the per-frame records,
// after which the totals start again.
TEST_F(ProfilerTest, TheDebuggersBlockCarriesTheTotalsAndStartsThemAgain) {
    auto words = [](const std::vector<uint8_t>& bytes) {
        std::vector<uint32_t> w(bytes.size() / 4);
        std::memcpy(w.data(), bytes.data(), w.size() * 4);
        return w;
    };
    auto f32 = [](float v) {
        uint32_t w;
        std::memcpy(&w, &v, 4);
        return w;
    };
    std::vector<uint8_t> none;
    m_profiler.WriteDebugData(none);
    EXPECT_EQ(words(none), std::vector<uint32_t>{0}) << "no frame counted";

    m_profiler.FrameStart();
    m_profiler.Begin(kCode, 3);
    Wait(1500);
    m_profiler.End();
    std::vector<uint8_t> open;
    m_profiler.WriteDebugData(open);
    EXPECT_EQ(words(open), std::vector<uint32_t>{0}) << "a frame is open";
    m_profiler.FrameEnd();

    std::vector<uint8_t> block;
    m_profiler.WriteDebugData(block);
    const uint32_t code = uint32_t(kCode) << 28 | 3u;
    // frames, frame ms, step ms, between-frames ms, markers {key, calls,
    // total, first child, next sibling}, then 1 and the per-frame record.
    const std::vector<uint32_t> expected{1, f32(1.5f), f32(0), f32(0), 2,
                                         0, 0, 0, 1, 0xFFFFFFFFu,
                                         code, 1, 1500, 0xFFFFFFFFu, 0xFFFFFFFFu,
                                         1,
                                         1500, 0, 2, 0, 0, 0xFFFF0001u, 100003, 1500, 0xFFFFFFFFu};
    EXPECT_EQ(words(block), expected);

    std::vector<uint8_t> after;
    m_profiler.WriteDebugData(after);
    EXPECT_EQ(words(after), std::vector<uint32_t>{0}) << "the totals started again";
    EXPECT_EQ(m_profiler.markers().size(), 1u);
}
