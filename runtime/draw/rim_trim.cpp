#include "runtime/draw/rim_trim.h"

#include <algorithm>
#include <cmath>

namespace {

// A rasteriser snaps vertices to 1/256 of a pixel (at the least 1/16 on
// hardware that keeps four bits): an edge moves by far less than this.
constexpr float kMargin = 1.0f / 32.0f;
// Rim segments one chord may replace: longer slivers nearly always hold a
// centre, and testing them costs more than their triangles.
constexpr int32_t kLongestRun = 16;

// A rim's edge as its inward normal n, of the edge's length, and offset c: a
// point q is inside while n.q + c >= 0, and within the margin of it while
// (n.q + c)^2 <= margin^2 n.n as well. sign is the rim's winding, so every
// edge's inside is the same side. No root and no division: a sliver's test
// makes one edge, a rim's trimming a hundred or so. An edge of no length is
// all zeros, which every point is inside: it bounds nothing.
struct Edge {
    float nx, ny, c, reach;  // reach: margin^2 n.n
    bool Holds(float qx, float qy) const {
        const float d = nx * qx + ny * qy + c;
        return d >= 0.0f || d * d <= reach;
    }
};
Edge EdgeOf(const float* x, const float* y, int32_t from, int32_t to, float sign) {
    const float ex = x[to] - x[from], ey = y[to] - y[from];
    const float lengthSquared = ex * ex + ey * ey;
    if (lengthSquared == 0.0f) return {0.0f, 0.0f, 0.0f, 0.0f};
    const float nx = -sign * ey, ny = sign * ex;
    return {nx, ny, -(nx * x[from] + ny * y[from]), kMargin * kMargin * lengthSquared};
}

struct Box {
    float minX, maxX, minY, maxY;
};

// Is any pixel centre inside the convex polygon of rim points a..b closed by
// the chord from b back to a, or within the margin of it? rim[i] is the edge
// from point i to i + 1; box bounds the points a..b. The chord is tested
// first: a sliver is thin, and most centres of its box lie past it.
bool SliverHoldsACentre(const Edge* rim, int32_t a, int32_t b, const Edge& chord, const Box& box) {
    const int32_t left = int32_t(std::ceil(box.minX - kMargin - 0.5f));
    const int32_t right = int32_t(std::floor(box.maxX + kMargin - 0.5f));
    const int32_t top = int32_t(std::ceil(box.minY - kMargin - 0.5f));
    const int32_t bottom = int32_t(std::floor(box.maxY + kMargin - 0.5f));
    for (int32_t row = top; row <= bottom; ++row) {
        const float cy = float(row) + 0.5f;
        for (int32_t column = left; column <= right; ++column) {
            const float cx = float(column) + 0.5f;
            if (!chord.Holds(cx, cy)) continue;
            bool inside = true;
            for (int32_t i = a; i < b && inside; ++i) inside = rim[i].Holds(cx, cy);
            if (inside) return true;
        }
    }
    return false;
}

}  // namespace

int32_t Rim_Trim(const float* x, const float* y, int32_t count, bool* keep) {
    for (int32_t i = 0; i < count; ++i) keep[i] = true;
    if (count < 4 || count > kRimTrimMaxPoints) return count;
    double area = 0.0;
    for (int32_t i = 0; i < count; ++i) {
        if (!std::isfinite(x[i]) || !std::isfinite(y[i])) return count;
        const int32_t next = i + 1 < count ? i + 1 : 0;
        area += double(x[i]) * y[next] - double(x[next]) * y[i];
    }
    if (area == 0.0) return count;
    const float sign = area > 0.0 ? 1.0f : -1.0f;
    // Each rim edge is worked out once: every sliver that holds it reads it.
    Edge rim[kRimTrimMaxPoints];
    for (int32_t i = 0; i + 1 < count; ++i) rim[i] = EdgeOf(x, y, i, i + 1, sign);
    int32_t kept = 1;
    for (int32_t a = 0; a < count - 1;) {
        int32_t b = a + 1;
        Box box{std::min(x[a], x[b]), std::max(x[a], x[b]), std::min(y[a], y[b]), std::max(y[a], y[b])};
        while (b + 1 < count && b + 1 - a <= kLongestRun) {
            const Box grown{std::min(box.minX, x[b + 1]), std::max(box.maxX, x[b + 1]), std::min(box.minY, y[b + 1]),
                            std::max(box.maxY, y[b + 1])};
            if (SliverHoldsACentre(rim, a, b + 1, EdgeOf(x, y, b + 1, a, sign), grown)) break;
            box = grown;
            ++b;
        }
        for (int32_t i = a + 1; i < b; ++i) keep[i] = false;
        ++kept;
        a = b;
    }
    return kept;
}
