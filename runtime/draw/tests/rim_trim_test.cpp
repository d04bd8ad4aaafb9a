// Rim trimming against coverage worked out point by point: the trimmed rim
// encloses exactly the pixel centres the whole rim encloses.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "runtime/draw/rim_trim.h"

namespace {

struct Rim {
    std::vector<float> x, y;
};

Rim Ellipse(double cx, double cy, double rx, double ry, int32_t segments, bool reversed) {
    Rim rim;
    for (int32_t i = 0; i <= segments; ++i) {
        const double a = (reversed ? -1 : 1) * 2 * M_PI * (i % segments) / segments;
        rim.x.push_back(float(cx + rx * std::cos(a)));
        rim.y.push_back(float(cy + ry * std::sin(a)));
    }
    return rim;
}

// The pixel centres inside the convex polygon of the kept points, as one
// string of 0s and 1s over a box around it.
std::vector<bool> Covered(const Rim& rim, const std::vector<bool>& keep, int32_t from = -40, int32_t to = 120) {
    std::vector<double> x, y;
    for (size_t i = 0; i < rim.x.size(); ++i)
        if (keep[i]) x.push_back(rim.x[i]), y.push_back(rim.y[i]);
    double area = 0;
    for (size_t i = 0; i + 1 < x.size(); ++i) area += x[i] * y[i + 1] - x[i + 1] * y[i];
    // A rim trimmed to a line (where no centre lies inside at all) covers
    // nothing, as a fan of no area draws nothing.
    std::vector<bool> covered;
    if (area == 0) return std::vector<bool>(size_t((to - from) * (to - from)), false);
    for (int32_t row = from; row < to; ++row)
        for (int32_t column = from; column < to; ++column) {
            const double px = column + 0.5, py = row + 0.5;
            bool inside = true;
            for (size_t i = 0; i + 1 < x.size() && inside; ++i)
                inside = ((x[i + 1] - x[i]) * (py - y[i]) - (y[i + 1] - y[i]) * (px - x[i])) * area >= 0;
            covered.push_back(inside);
        }
    return covered;
}

TEST(RimTrimTest, TheTrimmedRimEnclosesTheSamePixelCentres) {
    struct Case {
        const char* what;
        double cx, cy, rx, ry;
        int32_t segments;
        bool reversed;
        int32_t mostKept;  // the trimming's worth: at most this many points stay
    } cases[] = {
        {"radius 10 on a pixel centre", 40.5, 40.5, 10, 10, 64, false, 40},
        {"radius 10 on a pixel corner", 40, 40, 10, 10, 64, false, 40},
        {"radius 10 anywhere", 40.13, 39.71, 10, 10, 64, false, 40},
        {"the other way round", 40.13, 39.71, 10, 10, 64, true, 40},
        {"an ellipse", 41.3, 38.2, 30, 6, 64, false, 50},
        {"radius 1", 20.2, 20.6, 1, 1, 64, false, 20},
        {"24 points", 40.7, 40.3, 10, 10, 24, false, 24},
        {"a rim over 16 segments of nothing", 0.5, 0.5, 0.3, 0.3, 64, false, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Rim rim = Ellipse(c.cx, c.cy, c.rx, c.ry, c.segments, c.reversed);
        const int32_t count = int32_t(rim.x.size());
        bool kept[kRimTrimMaxPoints];
        const int32_t n = Rim_Trim(rim.x.data(), rim.y.data(), count, kept);
        const std::vector<bool> keep(kept, kept + count);
        EXPECT_TRUE(keep.front() && keep.back());
        int32_t counted = 0;
        for (bool k : keep) counted += k;
        EXPECT_EQ(n, counted);
        EXPECT_LE(n, c.mostKept);
        // No chord replaces more than 16 segments.
        for (int32_t i = 0, last = 0; i < count; ++i) {
            if (!keep[size_t(i)]) continue;
            EXPECT_LE(i - last, 16);
            last = i;
        }
        EXPECT_EQ(Covered(rim, keep), Covered(rim, std::vector<bool>(size_t(count), true)));
    }
}

// Small rims anywhere within a pixel, where the margin decides most: an edge
// test that trims a sliver a centre lies in shows as a pixel lost.
TEST(RimTrimTest, RandomSmallRimsKeepTheirPixelCentres) {
    std::mt19937 random(7);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const int32_t segmentChoices[] = {24, 64, 128};
    for (int32_t round = 0; round < 600; ++round) {
        const double rx = 0.2 + 12 * unit(random), ry = round % 3 ? rx : 0.2 + 12 * unit(random);
        const Rim rim = Ellipse(20 + unit(random), 20 + unit(random), rx, ry, segmentChoices[round % 3], round % 2);
        const int32_t count = int32_t(rim.x.size());
        bool kept[kRimTrimMaxPoints];
        Rim_Trim(rim.x.data(), rim.y.data(), count, kept);
        ASSERT_EQ(Covered(rim, std::vector<bool>(kept, kept + count), 4, 38),
                  Covered(rim, std::vector<bool>(size_t(count), true), 4, 38))
            << "round " << round << ": radii " << rx << ", " << ry;
    }
}

TEST(RimTrimTest, RimsItCannotReasonAboutAreKeptWhole) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Rim circle = Ellipse(40.5, 40.5, 10, 10, 64, false);
    struct Case {
        const char* what;
        Rim rim;
    } cases[] = {
        {"three points", {{0, 5, 0}, {0, 0, 5}}},
        {"a point", {std::vector<float>(65, 3.0f), std::vector<float>(65, 3.0f)}},
        {"a line", {{0, 10, 20, 30, 0}, {0, 0, 0, 0, 0}}},
        {"not a number", {[&] { auto x = circle.x; x[7] = nan; return x; }(), circle.y}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int32_t count = int32_t(c.rim.x.size());
        bool keep[kRimTrimMaxPoints];
        EXPECT_EQ(Rim_Trim(c.rim.x.data(), c.rim.y.data(), count, keep), count);
        for (int32_t i = 0; i < count; ++i) EXPECT_TRUE(keep[i]) << i;
    }
}

}  // namespace
