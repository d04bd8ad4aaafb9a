// Animation curves. A channel never evaluates its points directly: it keeps
// samples (x, y) built from them by its curve type and answers a position by
// straight interpolation between the two samples around it. The samples are
// rebuilt only after the channel or one of its points changed.
#include <cmath>
#include <vector>

#include "runtime/core/gc_hooks.h"
#include "runtime/script/console.h"
#include "runtime/sequence/sequence_classes.h"
#include "runtime/sequence/sequence_model.h"

namespace {

void PushGreyIf(QVObjectBase* object) {
    if (object) QVObjectBase::PushGrey(object, false);
}

struct Vec2 {
    float x, y;
};

// Shared between channels and only ever grown.
std::vector<Vec2> g_scratch;

// Never zero for finite points: coincident ones count as 0.01 apart, whose square root gives
// BuildSamples a knot step of 0.1 to divide by.
float Distance(Vec2 a, Vec2 b) {
    float dx = a.x - b.x, dy = a.y - b.y;
    float squared = dx * dx + dy * dy;
    if (squared == 0.0f) squared = 0.0001f;  // coincident points still give a knot step
    return std::sqrt(squared);
}

// The callers pass weights that add up to span, so the result lies on the line through a and b;
// span must not be zero.
Vec2 Blend(double wa, Vec2 a, double wb, Vec2 b, double span) {
    return {float((wa * a.x + wb * b.x) / span), float((wa * a.y + wb * b.y) / span)};
}

}  // namespace

CCurvePoint::CCurvePoint() : CSequenceBaseClass(OBJECT_KIND_CURVE_POINT) {
    SequenceClass_Bind(this, SEQ_CLASS_CURVE_POINT);
}

CAnimCurveChannel::CAnimCurveChannel() : CSequenceBaseClass(OBJECT_KIND_ANIMCURVE_CHANNEL) {
    SequenceClass_Bind(this, SEQ_CLASS_CURVE_CHANNEL);
}

bool CAnimCurveChannel::Mark(uint32_t* bitmap, int bitmapSize) {
    if (!QVObjectBase::Mark(bitmap, bitmapSize)) return false;
    for (CCurvePoint* p : m_points) PushGreyIf(p);
    return true;
}

// Emptying the samples is itself the request to rebuild: NeedsRebuild answers true for an empty
// list before it looks at any stamp.
void CAnimCurveChannel::Invalidate() {
    m_samples.clear();
    MarkChanged();
}

// One changed point is enough: BuildSamples reads them all and raises the channel's stamp to the
// newest among them, so the loop can stop.
void CAnimCurveChannel::RefreshChangeStamp() {
    for (CCurvePoint* p : m_points) {
        if (!p || !p->HasChangedSince(m_changeStamp)) continue;
        BuildSamples();
        return;
    }
}

// The points are scanned at most once per value of the global change counter. m_refreshStamp moves
// on even when a change was found, so a second call would answer false: the caller must rebuild at
// once, as Evaluate does.
bool CAnimCurveChannel::NeedsRebuild() {
    if (m_samples.empty()) return true;
    if (m_refreshStamp >= g_SequenceChangeCounter) return false;
    bool changed = false;
    for (CCurvePoint* p : m_points)
        if (p && p->HasChangedSince(m_changeStamp)) {
            changed = true;
            break;
        }
    m_refreshStamp = g_SequenceChangeCounter;
    return changed;
}

void CAnimCurveChannel::BuildSamples() {
    m_samples.clear();
    std::vector<Vec2> points;
    for (CCurvePoint* p : m_points)
        if (p) points.push_back({p->m_posx, p->m_value});
    const size_t count = points.size();

    if (m_type == CURVE_BEZIER) {
        if (count < 2) {
            g_pDebugConsole->Output("Cannot evaluate bezier animation curve, a minimum of 2 points is required\n");
        } else {
            // Each segment is sampled from t = 0 up to, but not including, t = 1, where the next
            // one begins. With m_iterations 4, three points give 8 + 8 samples, and the last point
            // pushed after the loop makes 17.
            const int32_t n = 2 * m_iterations;
            const float step = n > 0 ? 1.0f / float(n) : 0.0f;
            for (size_t i = 0; i + 1 < m_points.size(); ++i) {
                const CCurvePoint* a = m_points[i];
                const CCurvePoint* b = m_points[i + 1];
                if (!a || !b) continue;
                Vec2 p0{a->m_posx, a->m_value};
                // Handles are offsets from their own point: a at (0.2, 1) with an outgoing offset
                // of (0.1, 0.5) gives p1 = (0.3, 1.5).
                Vec2 p1{p0.x + a->m_bezierX1, p0.y + a->m_bezierY1};
                Vec2 p3{b->m_posx, b->m_value};
                Vec2 p2{p3.x + b->m_bezierX0, p3.y + b->m_bezierY0};
                for (int32_t j = 0; j < n; ++j) {
                    float t = float(j) * step, u = 1.0f - t;
                    float w0 = u * u * u, w1 = 3 * u * u * t, w2 = 3 * u * t * t, w3 = t * t * t;
                    m_samples.push_back({w0 * p0.x + w1 * p1.x + w2 * p2.x + w3 * p3.x,
                                         w0 * p0.y + w1 * p1.y + w2 * p2.y + w3 * p3.y});
                }
            }
            m_samples.push_back({points.back().x, points.back().y});
        }
    } else if (m_type == CURVE_SMOOTH) {
        if (count < 2) {
            g_pDebugConsole->Output(
                "Cannot evaluate catmull-rom animation curve, a minimum of 2 points is required\n");
        } else {
            // The points take slots 1 to count, with the first and last repeated outside them, so
            // every segment finds four points: the last one, s = count - 2, reads up to slot count
            // + 1. Slots beyond that may hold leftovers of a longer channel and are not read.
            if (g_scratch.size() < count + 2) g_scratch.resize(count + 2);
            float low = points[0].y, high = points[0].y;
            for (const Vec2& p : points) {
                low = std::min(low, p.y);
                high = std::max(high, p.y);
            }
            // Values are brought to at most one unit of range, so that the
            // knot spacing weighs x and y alike.
            const float range = high - low > 1.0f ? high - low : 1.0f;
            // Values from 10 to 30 have range 20: 15 becomes 0.25 here, and 0.25 * 20 + 10 gives
            // 15 again when the sample is stored.
            for (size_t k = 0; k < count; ++k) g_scratch[k + 1] = {points[k].x, (points[k].y - low) / range};
            g_scratch[0] = g_scratch[1];
            g_scratch[count + 1] = g_scratch[count];
            for (size_t s = 0; s + 1 < count; ++s) {
                Vec2 q0 = g_scratch[s], q1 = g_scratch[s + 1], q2 = g_scratch[s + 2], q3 = g_scratch[s + 3];
                double t0 = 0;
                double t1 = t0 + std::sqrt(double(Distance(q0, q1)));
                double t2 = t1 + std::sqrt(double(Distance(q1, q2)));
                double t3 = t2 + std::sqrt(double(Distance(q2, q3)));
                float previousX = q1.x;
                for (int32_t j = 0; j < m_iterations; ++j) {
                    double t = t1 + j * (t2 - t1) / m_iterations;
                    // Three rounds of blending narrow q0 to q3 down to one point. At j = 0, t
                    // equals t1 and the result is q1; q2 is left to the next segment or to the
                    // final push.
                    Vec2 a1 = Blend(t1 - t, q0, t - t0, q1, t1 - t0);
                    Vec2 a2 = Blend(t2 - t, q1, t - t1, q2, t2 - t1);
                    Vec2 a3 = Blend(t3 - t, q2, t - t2, q3, t3 - t2);
                    Vec2 b1 = Blend(t2 - t, a1, t - t0, a2, t2 - t0);
                    Vec2 b2 = Blend(t3 - t, a2, t - t1, a3, t3 - t1);
                    Vec2 c = Blend(t2 - t, b1, t - t1, b2, t2 - t1);
                    // Evaluate searches by x, so x may not run backwards within a segment: after
                    // 0.4, a computed 0.38 is stored as 0.4.
                    float x = std::min(std::max(c.x, previousX), q2.x);
                    previousX = x;
                    m_samples.push_back({x, c.y * range + low});
                }
            }
            m_samples.push_back({points.back().x, points.back().y});
        }
    } else {
        for (const Vec2& p : points) m_samples.push_back({p.x, p.y});
    }

    for (CCurvePoint* p : m_points)
        if (p && p->m_changeStamp > m_changeStamp) m_changeStamp = p->m_changeStamp;
}

float CAnimCurveChannel::Evaluate(float x) {
    if (NeedsRebuild()) {
        BuildSamples();
        MarkChanged();
    }
    const size_t n = m_samples.size();
    // Fewer than two samples: the one there is, or nothing at all.
    if (n == 0) return 0.0f;
    if (n == 1) return m_samples[0].y;
    x = std::min(std::max(x, 0.0f), 1.0f);
    size_t lo = 0, hi = n - 1, mid = hi / 2;
    // Halves the range until lo and hi are neighbours, so mid + 1 is a valid index. With samples
    // at 0, 0.25, 0.5, 0.75 and 1 and x = 0.6, lo becomes 2, then hi becomes 3, and the answer
    // lies 0.4 of the way from the third sample to the fourth.
    while (mid != lo) {
        if (!(m_samples[mid].x > x))
            lo = mid;
        else
            hi = mid;
        mid = (lo + hi) / 2;
    }
    const Sample& a = m_samples[mid];
    const Sample& b = m_samples[mid + 1];
    // Two samples at one x would make the division below divide by zero.
    if (a.x == b.x) return a.y;
    return a.y + (x - a.x) / (b.x - a.x) * (b.y - a.y);
}

CAnimCurve::CAnimCurve() : CSequenceBaseClass(OBJECT_KIND_ANIMCURVE) {
    SequenceClass_Bind(this, SEQ_CLASS_CURVE);
}

bool CAnimCurve::Mark(uint32_t* bitmap, int bitmapSize) {
    if (!QVObjectBase::Mark(bitmap, bitmapSize)) return false;
    for (CAnimCurveChannel* c : m_channels) PushGreyIf(c);
    return true;
}

void CAnimCurve::ClearWeakRefs() {
    AnimCurve_Destroy(this);
    QVObjectBase::ClearWeakRefs();
}

void CAnimCurve::RefreshChangeStamp() {
    // Taken before the loop, so each channel is asked about the stamp at entry and not one raised
    // by an earlier channel.
    int32_t s = m_changeStamp;
    for (CAnimCurveChannel* c : m_channels)
        if (c && c->HasChangedSince(s) && c->m_changeStamp > m_changeStamp) m_changeStamp = c->m_changeStamp;
}
