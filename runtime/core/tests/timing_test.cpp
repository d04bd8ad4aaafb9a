#include <thread>

#include <gtest/gtest.h>

#include "runtime/core/timing.h"

namespace {

int g_pumped = 0;

TEST(Timing, ClockCountsMicrosecondsFromInit) {
    Timing_Init();
    int64_t a = Timing_Now();
    EXPECT_GE(a, 0);
    EXPECT_LT(a, 100000);
    Timing_Sleep(20000, false);
    int64_t b = Timing_Now();
    EXPECT_GE(b - a, 20000);
    EXPECT_LT(b - a, 500000);
}

TEST(Timing, PreciseSleepPumpsMessagesForTheMargin) {
    Timing_Init();
    g_pumped = 0;
    TimingMessagePump saved = Timing_SetMessagePump([] { ++g_pumped; });
    int64_t start = Timing_Now();
    Timing_Sleep(15000, true);
    int64_t slept = Timing_Now() - start;
    Timing_SetMessagePump(saved);
    EXPECT_GE(slept, 15000);
    EXPECT_LT(slept, 500000);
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

TEST(Timing, NothingForZeroOrLessAndAtMostThreeSeconds) {
    Timing_Init();
    int64_t start = Timing_Now();
    Timing_Sleep(0, true);
    Timing_Sleep(-5, false);
    EXPECT_LT(Timing_Now() - start, 10000);
    start = Timing_Now();
    Timing_Sleep(5000000, false);
    int64_t slept = Timing_Now() - start;
    EXPECT_GE(slept, 3000000);
    EXPECT_LT(slept, 3500000);
}

}  // namespace
