// The overlay's timed sections and the frame rate of "Total", on a test clock.
#include "runtime/draw/debug_timing.h"

#include <gtest/gtest.h>

#include <string>

#include "runtime/core/timing.h"

namespace {

// Microseconds. Time moves only when a test adds to it or the clock's second function is called,
// so durations can be compared exactly.
int64_t g_now = 0;
const TimingClock kClock{[] { return g_now; }, [](int64_t us) { g_now += us; }};

class DebugTimingTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_now = 5000;
        Timing_SetClock(&kClock);
        DbgTiming_Reset();
    }
    void TearDown() override {
        DbgTiming_Reset();
        Timing_SetClock(nullptr);
    }
};

TEST_F(DebugTimingTest, TheFrameRateIsThatOfTheLastTotal) {
    // After a reset no "Total" has ended yet, and the rate reads 0.
    EXPECT_EQ(DbgTiming_FrameRate(), 0.0f);
    struct Case {
        int64_t frame;  // microseconds from begin to end
        float rate;
    };
    // The rate is 1000000 over the frame's microseconds: 80000 gives 12.5. A frame of 0 gives the
    // rate of a 1 microsecond frame instead of dividing by zero.
    const Case cases[] = {{16667, 1000000.0f / 16667.0f}, {80000, 12.5f}, {0, 1000000.0f}};
    for (const Case& c : cases) {
        DebugOverlay_BeginFrame();
        DbgTiming_Begin(0xff0000ffu, "Update");
        g_now += c.frame;
        // "Update" is left open: the frame's end closes it with "Total".
        DebugOverlay_EndFrame();
        EXPECT_EQ(DbgTiming_FrameRate(), c.rate) << c.frame;
        int32_t count = 0;
        const TimedSection* s = DbgTiming_Sections(&count);
        // The frame's begin opens "Total" as section 0, so the test's own section comes second.
        ASSERT_EQ(count, 2);
        EXPECT_EQ(std::string(s[0].name), "Total");
        EXPECT_EQ(s[0].colour, 0xff000080u);
        EXPECT_EQ(s[0].end - s[0].start, c.frame);
        EXPECT_EQ(s[1].end - s[1].start, c.frame);
    }
    EXPECT_EQ(DbgTiming_FrameCount(), 3u);
}

TEST_F(DebugTimingTest, SectionsPastTheLimitAreDroppedAndTheirEndsStillPop) {
    DebugOverlay_BeginFrame();
    DbgTiming_Begin(1, "outer");
    // "Total" and "outer" already hold two entries, so counting from 2 adds just enough leaves to
    // fill the table. Each leaf is closed at once, which leaves "outer" as the innermost open
    // section.
    for (int i = 2; i < kDbgTimedSectionLimit; ++i) {
        DbgTiming_Begin(2, "leaf");
        DbgTiming_End();
    }
    int32_t count = 0;
    DbgTiming_Sections(&count);
    ASSERT_EQ(count, kDbgTimedSectionLimit);
    DbgTiming_Begin(3, "dropped");
    DbgTiming_Sections(&count);
    EXPECT_EQ(count, kDbgTimedSectionLimit) << "the 1025th section is not recorded";
    g_now += 10;
    // The dropped section's end pops the innermost recorded one, "outer".
    DbgTiming_End();
    g_now += 10;
    DebugOverlay_EndFrame();
    const TimedSection* s = DbgTiming_Sections(&count);
    // "outer" was closed 10 microseconds in by the dropped section's end, while "Total" ran on to
    // the frame's end at 20.
    EXPECT_EQ(s[1].end - s[1].start, 10);
    EXPECT_EQ(s[0].end - s[0].start, 20);
}

TEST_F(DebugTimingTest, ASectionOutsideAFrameBeginsOneAndABeginRestartsTheFrame) {
    DbgTiming_Begin(1, "early");
    EXPECT_TRUE(DbgTiming_InFrame());
    int32_t count = 0;
    const TimedSection* s = DbgTiming_Sections(&count);
    // The frame was opened by the section itself, so "Total" still comes before "early".
    ASSERT_EQ(count, 2);
    EXPECT_EQ(std::string(s[0].name), "Total");
    DebugOverlay_BeginFrame();
    DbgTiming_Sections(&count);
    EXPECT_EQ(count, 1) << "a begin in an open frame starts it afresh";
}

TEST_F(DebugTimingTest, TheLastWholeFrameStaysWhileTheNextRecords) {
    int32_t count = -1;
    // With no finished frame the result is null and the count is still written, replacing the -1.
    EXPECT_EQ(DbgTiming_LastFrame(&count), nullptr);
    EXPECT_EQ(count, 0);
    DebugOverlay_BeginFrame();
    DbgTiming_Begin(1, "Update");
    g_now += 700;
    DbgTiming_End();
    DebugOverlay_EndFrame();
    // The next frame's sections, a pacing wait before it included, leave it alone.
    DbgTiming_Begin(2, "TimingWait");
    DebugOverlay_BeginFrame();
    DbgTiming_Begin(3, "Draw");
    g_now += 50;
    // The open frame already holds its own "Total" and "Draw", yet the finished one is returned
    // with its 700 microseconds. Only the frame's end below puts the new one in its place.
    const TimedSection* last = DbgTiming_LastFrame(&count);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(std::string(last[1].name), "Update");
    EXPECT_EQ(last[0].end - last[0].start, 700);
    DebugOverlay_EndFrame();
    last = DbgTiming_LastFrame(&count);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(std::string(last[1].name), "Draw");
    EXPECT_EQ(last[0].end - last[0].start, 50);
}

}  // namespace
