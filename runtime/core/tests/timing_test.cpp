#include <algorithm>
#include <atomic>
#include <chrono>
#include <ctime>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "runtime/core/timing.h"

namespace {

int g_pumped = 0;

// Microseconds of the standard monotonic clock since `from`, read after the
// runtime's clock so it bounds it from above however long the thread waited.
int64_t MicrosSince(std::chrono::steady_clock::time_point from) {
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - from).count();
}

// The real clock is checked only against another clock read around it:
// lower bounds from the sleep, upper bounds from the bracketing reads, so a
// loaded machine that stalls the thread cannot fail it.
TEST(Timing, ClockCountsMicrosecondsFromInit) {
    const auto beforeInit = std::chrono::steady_clock::now();
    Timing_Init();
    int64_t a = Timing_Now();
    EXPECT_GE(a, 0);
    EXPECT_LE(a, MicrosSince(beforeInit));
    const auto beforeSleep = std::chrono::steady_clock::now();
    Timing_Sleep(20000, false);
    int64_t b = Timing_Now();
    EXPECT_GE(b - a, 20000);
    EXPECT_LE(b, MicrosSince(beforeInit));
    EXPECT_GE(MicrosSince(beforeSleep), 20000);
}

TEST(Timing, PreciseSleepPumpsMessagesOnceAtTheDeadline) {
    Timing_Init();
    g_pumped = 0;
    TimingMessagePump saved = Timing_SetMessagePump([] { ++g_pumped; });
    const auto bracketStart = std::chrono::steady_clock::now();
    int64_t start = Timing_Now();
    Timing_Sleep(15000, true);
    int64_t slept = Timing_Now() - start;
    Timing_SetMessagePump(saved);
    EXPECT_GE(slept, 15000);
    // Each reading is cut to whole microseconds, so a difference of two can be
    // one more than the bracket that holds them.
    EXPECT_LE(slept, MicrosSince(bracketStart) + 1);
    // Messages that came during the wait are seen once, after it: none is
    // polled inside it.
    EXPECT_EQ(g_pumped, 1);
}

// The thread's own processor time over a precise wait: only the last stretch
// may be spun, however large the margin. Processor time only shrinks on a
// loaded machine, so the bound cannot be missed by waiting for a core.
TEST(Timing, APreciseWaitSleepsAndSpinsOnlyTheExpectedLateness) {
    Timing_Init();
    const int savedMargin = g_SleepMargin;
    g_SleepMargin = 50;
    auto threadCpu = [] {
        timespec t;
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return int64_t(t.tv_sec) * 1000000 + t.tv_nsec / 1000;
    };
    const int64_t before = threadCpu();
    const int64_t start = Timing_Now();
    for (int i = 0; i < 4; ++i) Timing_SleepUntil(start + (i + 1) * 10000);
    const int64_t spent = threadCpu() - before;
    g_SleepMargin = savedMargin;
    EXPECT_GE(Timing_Now() - start, 40000);
    EXPECT_LT(spent, 4 * 500 + 2000);
    EXPECT_GE(Timing_WakeOvershoot(), 0);
    EXPECT_LE(Timing_WakeOvershoot(), 500);
}

TEST(Timing, OtherThreadsNeverPumpTheWindow) {
    Timing_Init();
    g_pumped = 0;
    TimingMessagePump saved = Timing_SetMessagePump([] { ++g_pumped; });
    std::thread worker([] { Timing_Sleep(12000, true); });
    worker.join();
    Timing_SetMessagePump(saved);
    EXPECT_EQ(g_pumped, 0);
}

// A fake clock that moves one microsecond per read on the thread that
// started it (so a spin ends) and by the whole wait when the sleep waits.
struct FakeClock {
    static inline std::atomic<int64_t> now{0};
    static inline std::vector<int64_t> waits;
    static inline std::thread::id owner;
    static int64_t Now() { return std::this_thread::get_id() == owner ? ++now : now.load(); }
    static void Wait(int64_t micros) {
        waits.push_back(micros);
        now += micros;
    }
    static inline TimingClock clock{Now, Wait, 0};
};

class FakeTiming : public ::testing::Test {
protected:
    void SetUp() override {
        Timing_Init();
        FakeClock::now = 0;
        FakeClock::waits.clear();
        FakeClock::owner = std::this_thread::get_id();
        m_margin = g_SleepMargin;
        FakeClock::clock.overshoot = 0;
        Timing_SetClock(&FakeClock::clock);
    }
    void TearDown() override {
        Timing_SetClock(nullptr);
        g_SleepMargin = m_margin;
    }
    int m_margin = 10;
};

TEST(Timing, AWaitSpinsTheExpectedLatenessWithinTheMarginAndTheWait) {
    struct Case {
        const char* name;
        int64_t now, deadline;
        int32_t margin;
        int64_t overshoot;
        TimingWaitPlan plan;
    } cases[] = {
        {"a frame", 1000, 17666, 10, 150, {17516, 150}},
        {"no margin: no spin", 1000, 17666, 0, 150, {17666, 0}},
        {"a margin larger than the frame", 0, 16666, 20, 150, {16516, 150}},
        {"the margin caps a late system", 0, 16666, 1, 1500, {15666, 1000}},
        {"a wait shorter than the lateness", 500, 600, 10, 150, {500, 100}},
        {"a deadline already passed", 900, 600, 10, 150, {600, 0}},
        {"an early wake-up is not a lateness", 0, 16666, 10, -40, {16666, 0}},
    };
    for (const Case& c : cases) {
        TimingWaitPlan plan = Timing_PlanWait(c.now, c.deadline, c.margin, c.overshoot);
        EXPECT_EQ(plan.wakeAt, c.plan.wakeAt) << c.name;
        EXPECT_EQ(plan.spin, c.plan.spin) << c.name;
    }
}

TEST_F(FakeTiming, PreciseSleepWaitsToTheDeadlineLessTheLatenessAndSpinsTheRest) {
    struct Case {
        int margin;
        int64_t overshoot;
        int64_t request;
        std::vector<int64_t> waits;
    } cases[] = {
        {5, 300, 20000, {19700}},
        {10, 0, 16666, {16666}},
        {0, 300, 16666, {16666}},
        {20, 300, 16666, {16366}},  // a margin larger than the wait: still only the lateness spun
        {1, 4000, 16666, {15666}},
    };
    for (const Case& c : cases) {
        g_SleepMargin = c.margin;
        FakeClock::clock.overshoot = c.overshoot;
        FakeClock::waits.clear();
        int64_t start = Timing_Now();
        Timing_Sleep(c.request, true);
        // The request is measured from the clock's next reading.
        ASSERT_EQ(FakeClock::waits.size(), 1u) << "margin " << c.margin;
        EXPECT_EQ(FakeClock::waits[0], c.waits[0] - 1) << "margin " << c.margin;
        EXPECT_GE(Timing_Now() - start, c.request);
    }
}

TEST_F(FakeTiming, OnlyTheMainThreadsSleepsAreFaked) {
    Timing_Sleep(4000, false);
    EXPECT_EQ(FakeClock::waits, std::vector<int64_t>{4000});
    std::thread worker([] { Timing_Sleep(1000, false); });
    worker.join();
    EXPECT_EQ(FakeClock::waits, std::vector<int64_t>{4000});
}

TEST_F(FakeTiming, NothingForZeroOrLessAndAtMostThreeSeconds) {
    Timing_Sleep(0, true);
    Timing_Sleep(-5, false);
    EXPECT_TRUE(FakeClock::waits.empty());
    Timing_Sleep(5000000, false);
    EXPECT_EQ(FakeClock::waits, std::vector<int64_t>{3000000});
    // The precise form is capped the same: three seconds in all, waited and spun.
    g_SleepMargin = 10;
    FakeClock::clock.overshoot = 500;
    FakeClock::waits.clear();
    int64_t start = Timing_Now();
    Timing_Sleep(5000000, true);
    EXPECT_EQ(FakeClock::waits, (std::vector<int64_t>{3000000 - 500 - 1}));
    EXPECT_GE(Timing_Now() - start, 3000000);
}

// Input for the fake clock: it comes at `inputAt` (none when negative); the
// wait for it moves the clock to the input or by the whole wait.
struct FakeInput {
    static inline int64_t inputAt = -1;
    static inline std::vector<int64_t> waits;
    static bool Wait(int64_t micros) {
        waits.push_back(micros);
        const int64_t end = FakeClock::now + micros;
        if (inputAt >= 0 && inputAt <= end) {
            FakeClock::now = std::max<int64_t>(FakeClock::now, inputAt);
            return true;
        }
        FakeClock::now = end;
        return false;
    }
};

TEST_F(FakeTiming, InputEndsAFramesWaitOnlyOnceItsFromHasCome) {
    struct Case {
        const char* name;
        int64_t inputAt, inputFrom;
        bool installed;
        bool cut;
        int64_t endsAt;  // the clock after the wait, give or take the reads that move it
    } cases[] = {
        {"no input: the deadline", -1, 0, true, false, 33333},
        {"input ends the wait when it comes", 10000, 0, true, true, 10000},
        {"input before the wait's from waits for it", 5000, 20000, true, true, 20000},
        {"input after the deadline is the next frame's", 40000, 0, true, false, 33333},
        {"a from after the deadline: the whole wait", 10000, 50000, true, false, 33333},
        {"no input wait: the deadline whatever comes", 10000, 0, false, false, 33333},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeClock::now = 0;
        FakeClock::waits.clear();
        FakeInput::waits.clear();
        FakeInput::inputAt = c.inputAt;
        FakeClock::clock.waitForInput = c.installed ? FakeInput::Wait : nullptr;
        g_pumped = 0;
        TimingMessagePump saved = Timing_SetMessagePump([] { ++g_pumped; });
        const bool cut = Timing_SleepUntilInput(33333, c.inputFrom);
        Timing_SetMessagePump(saved);
        EXPECT_EQ(cut, c.cut);
        EXPECT_GE(FakeClock::now.load(), c.endsAt);
        EXPECT_LE(FakeClock::now.load(), c.endsAt + 4);
        // What came in the wait is seen once, after it, however it ended.
        EXPECT_EQ(g_pumped, 1);
        // Before its from the wait sleeps with no ear for input.
        if (c.installed && c.inputFrom > 0 && c.inputFrom < 33333) {
            EXPECT_EQ(FakeClock::waits.size(), 1u);
        }
    }
    FakeClock::clock.waitForInput = nullptr;
}

TEST_F(FakeTiming, OnlyTheMainThreadsWaitHearsInput) {
    FakeInput::inputAt = 0;
    FakeInput::waits.clear();
    FakeClock::clock.waitForInput = FakeInput::Wait;
    bool cut = true;
    // The worker's reads move the clock, so its spin ends; its sleep is real.
    std::thread worker([&] {
        FakeClock::owner = std::this_thread::get_id();
        cut = Timing_SleepUntilInput(Timing_Now() + 1000, 0);
    });
    worker.join();
    FakeClock::clock.waitForInput = nullptr;
    EXPECT_FALSE(cut);
    EXPECT_TRUE(FakeInput::waits.empty());
}

}  // namespace
