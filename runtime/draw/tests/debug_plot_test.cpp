// The plots' scrolling buffers: a ring that keeps the newest points and
// reads back oldest first.
#include "runtime/draw/debug_plot.h"

#include <gtest/gtest.h>

namespace {

TEST(ScrollingBuffer, KeepsTheNewestPointsAndReadsThemOldestFirst) {
    ScrollingBuffer buffer;
    for (int i = 0; i < 5; ++i) buffer.AddPoint(float(i), float(-i));
    ASSERT_EQ(buffer.Count(), 5);
    EXPECT_EQ(buffer.At(0).x, 0.0f);
    EXPECT_EQ(buffer.At(4).y, -4.0f);
    for (int i = 5; i < buffer.maxSize + 3; ++i) buffer.AddPoint(float(i), float(-i));
    ASSERT_EQ(buffer.Count(), buffer.maxSize);
    EXPECT_EQ(buffer.offset, 3) << "the three oldest were overwritten";
    EXPECT_EQ(buffer.At(0).x, 3.0f);
    EXPECT_EQ(buffer.At(buffer.maxSize - 1).x, float(buffer.maxSize + 2));
    for (int i = 1; i < buffer.Count(); ++i) ASSERT_EQ(buffer.At(i).x, buffer.At(i - 1).x + 1.0f) << i;
}

}  // namespace
