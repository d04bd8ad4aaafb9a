#include <atomic>
#include <chrono>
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

TEST(Timing, PreciseSleepPumpsMessagesForTheMargin) {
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
    EXPECT_GT(g_pumped, 0);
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
    static constexpr TimingClock kClock{Now, Wait};
};

class FakeTiming : public ::testing::Test {
protected:
    void SetUp() override {
        Timing_Init();
        FakeClock::now = 0;
        FakeClock::waits.clear();
        FakeClock::owner = std::this_thread::get_id();
        m_margin = g_SleepMargin;
        Timing_SetClock(&FakeClock::kClock);
    }
    void TearDown() override {
        Timing_SetClock(nullptr);
        g_SleepMargin = m_margin;
    }
    int m_margin = 10;
};

TEST_F(FakeTiming, PreciseSleepWaitsTheWholeMillisecondsAboveTheMarginAndSpinsTheRest) {
    struct Case {
        int margin;
        int64_t request;
        std::vector<int64_t> waits;
    } cases[] = {
        {5, 20000, {15000}},
        {10, 16666, {6000}},
        {0, 16666, {16000}},
        {20, 16666, {}},  // all of it spun
    };
    for (const Case& c : cases) {
        g_SleepMargin = c.margin;
        FakeClock::waits.clear();
        int64_t start = Timing_Now();
        Timing_Sleep(c.request, true);
        EXPECT_EQ(FakeClock::waits, c.waits) << "margin " << c.margin;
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
    int64_t start = Timing_Now();
    Timing_Sleep(5000000, true);
    EXPECT_EQ(FakeClock::waits, (std::vector<int64_t>{3000000, 2990000}));
    EXPECT_GE(Timing_Now() - start, 3000000);
}

}  // namespace
