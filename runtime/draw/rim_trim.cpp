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

// Is any pixel centre inside the convex polygon of points a..b closed by the
// chord from b back to a, or within the margin of it? sign is the rim's
// winding, so every edge's inside is the same side.
bool SliverHoldsACentre(const float* x, const float* y, int32_t a, int32_t b, float sign) {
    float minX = x[a], maxX = x[a], minY = y[a], maxY = y[a];
    for (int32_t i = a + 1; i <= b; ++i) {
        minX = std::min(minX, x[i]), maxX = std::max(maxX, x[i]);
        minY = std::min(minY, y[i]), maxY = std::max(maxY, y[i]);
    }
    // Each edge as its inward unit normal n and offset c: a point q is inside
    // or within the margin while n.q + c >= 0.
    struct Edge {
        float nx, ny, c;
    } edges[kLongestRun + 1];
    int32_t n = 0;
    auto add = [&](int32_t from, int32_t to) {
        const float ex = x[to] - x[from], ey = y[to] - y[from];
        const float length = std::sqrt(ex * ex + ey * ey);
        if (length == 0.0f) return;
        const float nx = -sign * ey / length, ny = sign * ex / length;
        edges[n++] = {nx, ny, kMargin - (nx * x[from] + ny * y[from])};
    };
    for (int32_t i = a; i < b; ++i) add(i, i + 1);
    add(b, a);
    const int32_t left = int32_t(std::ceil(minX - kMargin - 0.5f)), right = int32_t(std::floor(maxX + kMargin - 0.5f));
    const int32_t top = int32_t(std::ceil(minY - kMargin - 0.5f)), bottom = int32_t(std::floor(maxY + kMargin - 0.5f));
    for (int32_t row = top; row <= bottom; ++row) {
        const float cy = float(row) + 0.5f;
        for (int32_t column = left; column <= right; ++column) {
            const float cx = float(column) + 0.5f;
            bool inside = true;
            for (int32_t e = 0; e < n && inside; ++e) inside = edges[e].nx * cx + edges[e].ny * cy + edges[e].c >= 0.0f;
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
    int32_t kept = 1;
    for (int32_t a = 0; a < count - 1;) {
        int32_t b = a + 1;
        while (b + 1 < count && b + 1 - a <= kLongestRun && !SliverHoldsACentre(x, y, a, b + 1, sign)) ++b;
        for (int32_t i = a + 1; i < b; ++i) keep[i] = false;
        ++kept;
        a = b;
    }
    return kept;
}
