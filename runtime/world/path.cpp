// The path's geometry: straight and smoothed point lists, their lengths and
// the lookup by position that path following, drawing and the builtins use.
#include "runtime/world/path.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// Turns a list of control points into the points a walker really passes, and answers where it is
// at a fraction of their length. Edits change the control points or a setting and then call
// Compute, which rebuilds the computed list, straight or smoothed, and stamps each entry with its
// running distance; Clear alone empties both lists itself. GetPosition reads only the computed
// list, so an edit without that rebuild would leave it answering for the old shape. The transforms
// that turn, mirror or scale take their fixed point from GetCentre before they move anything.
constexpr float kPi = 3.1415927f;

const PathPoint kDefaultPoint{0.0f, 0.0f, 1.0f};

// The speed is averaged too, so it changes gradually along a smoothed piece.
PathPoint Mid(const PathPoint& a, const PathPoint& b) {
    return {(a.x + b.x) / 2.0f, (a.y + b.y) / 2.0f, (a.speed + b.speed) / 2.0f};
}

float Distance2(const PathPoint& a, const PathPoint& b) {
    float dx = a.x - b.x, dy = a.y - b.y;
    return dx * dx + dy * dy;
}

}  // namespace

int32_t CPath::AddPoint(float x, float y, float speed) {
    m_points.push_back({x, y, speed});
    Compute();
    return int32_t(m_points.size()) - 1;
}

void CPath::InsertPoint(int32_t n, float x, float y, float speed) {
    // n equal to the count is let through here, unlike in ChangePoint and DeletePoint, because
    // inserting at end() is valid.
    if (n < 0 || n > PointCount()) return;
    m_points.insert(m_points.begin() + n, PathPoint{x, y, speed});
    Compute();
}

void CPath::ChangePoint(int32_t n, float x, float y, float speed) {
    if (n < 0 || n >= PointCount()) return;
    m_points[size_t(n)] = {x, y, speed};
    Compute();
}

void CPath::DeletePoint(int32_t n) {
    if (n < 0 || n >= PointCount()) return;
    m_points.erase(m_points.begin() + n);
    Compute();
}

void CPath::Clear() {
    m_points.clear();
    m_computed.clear();
    m_length = 0.0f;
}

void CPath::Append(const CPath* other) {
    if (!other || other->m_points.empty()) return;
    // Copied first: appending a path to itself reads the list it grows.
    std::vector<PathPoint> points = other->m_points;
    m_points.insert(m_points.end(), points.begin(), points.end());
    Compute();
}

// The computed points are not copied but rebuilt from the copied settings and control points.
void CPath::Assign(const CPath& other) {
    if (&other == this) return;
    m_kind = other.m_kind;
    m_closed = other.m_closed;
    m_precision = other.m_precision;
    m_points = other.m_points;
    Compute();
}

void CPath::Shift(float dx, float dy) {
    for (PathPoint& p : m_points) p.x += dx, p.y += dy;
    Compute();
}

void CPath::Flip() {
    float cx, cy;
    GetCentre(cx, cy);
    // Reflects about the centre line: with y running from 10 to 30, cy is 20 and a point at 12
    // goes to 28.
    for (PathPoint& p : m_points) p.y = 2.0f * cy - p.y;
    Compute();
}

void CPath::Mirror() {
    float cx, cy;
    GetCentre(cx, cy);
    for (PathPoint& p : m_points) p.x = 2.0f * cx - p.x;
    Compute();
}

void CPath::Rotate(float degrees) {
    float cx, cy;
    GetCentre(cx, cy);
    float t = degrees * kPi / 180.0f, c = std::cos(t), s = std::sin(t);
    for (PathPoint& p : m_points) {
        // Both offsets are taken before p is written, since the new y still needs the old x. At 90
        // degrees an offset of (10, 0) becomes (0, -10).
        float x = p.x - cx, y = p.y - cy;
        p.x = c * x + s * y + cx;
        p.y = c * y - s * x + cy;
    }
    Compute();
}

void CPath::Scale(float sx, float sy) {
    float cx, cy;
    GetCentre(cx, cy);
    for (PathPoint& p : m_points) {
        p.x = (p.x - cx) * sx + cx;
        p.y = (p.y - cy) * sy + cy;
    }
    Compute();
}

void CPath::Reverse() {
    std::reverse(m_points.begin(), m_points.end());
    Compute();
}

void CPath::SetKind(int32_t kind) {
    m_kind = kind >= 0 && kind < 2 ? kind : 0;
    Compute();
}

void CPath::SetClosed(bool closed) {
    m_closed = closed;
    Compute();
}

void CPath::SetPrecision(int32_t precision) {
    m_precision = std::clamp(precision, 0, kMaxPrecision);
    Compute();
}

void CPath::Load(int32_t kind, bool closed, int32_t precision, std::vector<PathPoint> points) {
    m_kind = kind == 1 ? 1 : 0;
    m_closed = closed;
    m_precision = std::clamp(precision, 0, kMaxPrecision);
    m_points = std::move(points);
    Compute();
}

// The reference may point into the control point list, so it must not be kept across an edit.
const PathPoint& CPath::GetPoint(int32_t n) const {
    return n >= 0 && n < PointCount() ? m_points[size_t(n)] : kDefaultPoint;
}

void CPath::GetCentre(float& cx, float& cy) const {
    cx = cy = 0.0f;
    if (m_points.empty()) return;
    float left = m_points[0].x, right = left, top = m_points[0].y, bottom = top;
    for (const PathPoint& p : m_points) {
        left = std::min(left, p.x), right = std::max(right, p.x);
        top = std::min(top, p.y), bottom = std::max(bottom, p.y);
    }
    cx = (left + right) / 2.0f;
    cy = (top + bottom) / 2.0f;
}

PathPoint CPath::GetPosition(float t) const {
    // An empty path answers speed 100, the factor at which Path_AdvanceInstance leaves an
    // instance's speed unscaled.
    if (m_computed.empty()) return {0.0f, 0.0f, 100.0f};
    const PathComputedPoint& first = m_computed.front();
    if (m_computed.size() == 1 || m_length <= 0.0f) return {first.x, first.y, first.speed};
    // NaN is caught first because std::clamp would pass it through, and no distance comparison
    // below would then hold.
    t = std::isnan(t) ? 0.0f : std::clamp(t, 0.0f, 1.0f);
    if (t == 0.0f) return {first.x, first.y, first.speed};
    const PathComputedPoint& last = m_computed.back();
    if (t == 1.0f) return {last.x, last.y, last.speed};
    float d = m_length * t;
    // Starts at the last segment and the loop tests only the earlier ones, so b + 1 stays in range
    // even if rounding puts d at the full length. For (0,0), (10,0), (10,30) and t = 0.5, d is 20,
    // segment 1 is used and f = 10/30 gives (10, 10).
    size_t count = m_computed.size(), b = count - 2;
    for (size_t i = 0; i + 3 <= count; ++i) {
        if (d < m_computed[i + 1].distance) {
            b = i;
            break;
        }
    }
    const PathComputedPoint& p = m_computed[b];
    const PathComputedPoint& q = m_computed[b + 1];
    float span = q.distance - p.distance;
    if (span <= 0.0f) return {p.x, p.y, p.speed};
    float f = (d - p.distance) / span;
    return {p.x + f * (q.x - p.x), p.y + f * (q.y - p.y), p.speed + f * (q.speed - p.speed)};
}

void CPath::Compute() {
    if (m_kind == int32_t(PathKind::Smooth)) {
        ComputeSmooth();
    } else {
        m_computed.clear();
        for (const PathPoint& p : m_points) Append(p);
        // The first point is repeated at the end so that the closing leg counts in the length and
        // can be walked.
        if (m_closed && !m_points.empty()) Append(m_points.front());
    }
    float distance = 0.0f;
    for (size_t i = 0; i < m_computed.size(); ++i) {
        if (i > 0) {
            float dx = m_computed[i].x - m_computed[i - 1].x, dy = m_computed[i].y - m_computed[i - 1].y;
            distance += std::sqrt(dx * dx + dy * dy);
        }
        m_computed[i].distance = distance;
    }
    m_length = distance;
}

// Quadratic curves between the midpoints of successive control points, with
// each control point as the curve's handle.
void CPath::ComputeSmooth() {
    m_computed.clear();
    size_t n = m_points.size();
    if (n == 0) return;
    if (!m_closed) Append(m_points.front());
    // Each piece needs three successive points. A closed path wraps round and has one piece per
    // point; an open one has n - 2, with its true end points added separately.
    size_t pieces = m_closed ? n : (n >= 3 ? n - 2 : 0);
    for (size_t i = 0; i < pieces; ++i) {
        const PathPoint& a = m_points[i % n];
        const PathPoint& b = m_points[(i + 1) % n];
        const PathPoint& c = m_points[(i + 2) % n];
        SubdivideCurve(m_precision, Mid(a, b), b, Mid(b, c));
    }
    if (m_closed) {
        // Closes the loop with the first computed point, not the first control point, which the
        // curve need not touch. At precision 0 the pieces add nothing, hence the test for an empty
        // list.
        if (!m_computed.empty()) m_computed.push_back(m_computed.front());
    } else {
        Append(m_points.back());
    }
}

// Refines only where the handle lies more than 4 units from an end, so short
// or nearly straight pieces stop early.
void CPath::SubdivideCurve(int32_t depth, PathPoint s, PathPoint m, PathPoint e) {
    // p is the curve's middle. The first half is handled by recursion and the second by going
    // round the loop, so points come out in walking order. One piece yields at most 2^depth - 1
    // points, 255 at depth 8. For (0,0), (8,0), (8,8), p is (6, 2).
    for (int32_t i = 0; i < depth; ++i) {
        PathPoint p{(s.x + 2.0f * m.x + e.x) / 4.0f, (s.y + 2.0f * m.y + e.y) / 4.0f,
                    (s.speed + 2.0f * m.speed + e.speed) / 4.0f};
        if (Distance2(s, m) > 16.0f) SubdivideCurve(depth - i - 1, s, Mid(s, m), p);
        Append(p);
        if (Distance2(m, e) <= 16.0f) break;
        s = p;
        m = Mid(m, e);
    }
}
