// Paths: a polyline or a smoothed curve through control points, each with a
// speed factor, walked by position from 0 (the first computed point) to 1
// (the last).
//
// Invariant: the computed points (and the length) always match the control
// points, kind, closed flag and precision; every change recomputes them at
// once, so a lookup never sees a stale curve.
#pragma once

#include <cstdint>
#include <vector>

struct PathPoint {
    float x = 0.0f, y = 0.0f, speed = 0.0f;
};

// A point the path actually passes, with its distance from the first one.
struct PathComputedPoint {
    float x = 0.0f, y = 0.0f, speed = 0.0f, distance = 0.0f;
};

enum class PathKind : int32_t { Straight = 0, Smooth = 1 };

class CPath {
public:
    static constexpr int32_t kMaxPrecision = 8;

    // The index of the new point.
    int32_t AddPoint(float x, float y, float speed);
    // Before point n; n = the count appends; any other n does nothing.
    void InsertPoint(int32_t n, float x, float y, float speed);
    void ChangePoint(int32_t n, float x, float y, float speed);
    void DeletePoint(int32_t n);
    void Clear();
    // Appends the other path's control points (itself too: the list doubles).
    void Append(const CPath* other);
    // Kind, closed, precision and control points.
    void Assign(const CPath& other);
    void Shift(float dx, float dy);
    void Flip();
    void Mirror();
    void Rotate(float degrees);
    void Scale(float sx, float sy);
    void Reverse();

    // 0 or 1; anything else makes the path straight.
    void SetKind(int32_t kind);
    void SetClosed(bool closed);
    // Held to 0..kMaxPrecision.
    void SetPrecision(int32_t precision);
    // As stored from game data, where the walk is bounded the same way: a
    // damaged depth must not make a curve of billions of points.
    void Load(int32_t kind, bool closed, int32_t precision, std::vector<PathPoint> points);

    int32_t Kind() const { return m_kind; }
    bool Closed() const { return m_closed; }
    int32_t Precision() const { return m_precision; }
    int32_t PointCount() const { return int32_t(m_points.size()); }
    // Control point n, or the shared default point {0, 0, 1} out of range.
    const PathPoint& GetPoint(int32_t n) const;
    float Length() const { return m_length; }
    const std::vector<PathComputedPoint>& Computed() const { return m_computed; }
    // The middle of the control points' bounding box; (0, 0) without points.
    void GetCentre(float& cx, float& cy) const;
    // x, y and speed factor at fraction t of the length (held to 0..1).
    PathPoint GetPosition(float t) const;

private:
    void Compute();
    void ComputeSmooth();
    void SubdivideCurve(int32_t depth, PathPoint s, PathPoint m, PathPoint e);
    void Append(const PathPoint& p) { m_computed.push_back({p.x, p.y, p.speed, 0.0f}); }

    std::vector<PathPoint> m_points;
    int32_t m_kind = 0;
    bool m_closed = true;
    int32_t m_precision = 4;
    std::vector<PathComputedPoint> m_computed;
    float m_length = 0.0f;
};
