// Fixture definitions and their program-wide table.
#include "runtime/physics/physics_fixture.h"

#include <algorithm>
#include <map>
#include <memory>

#include "runtime/core/error_report.h"
#include "runtime/core/instance.h"
#include "runtime/physics/physics_world.h"
#include "runtime/world/game_object.h"

namespace {

// Ids are never reused, across rooms and worlds.
std::map<int32_t, std::unique_ptr<CPhysicsFixture>> g_fixtures;
// Create increments before use, so the first id is 1 and 0 is not handed out.
int32_t g_lastId = 0;

// Equal to the library's default b2_maxPolygonVertices, the size of the fixed arrays in
// b2PolygonShape.
constexpr int32_t kPolygonPointLimit = 8;

// Twice the signed area of triangle o, a, b. For (0,0), (1,0), (1,1) it is 1; swapping a and b
// gives -1, and collinear points give 0.
float Cross(const b2Vec2& o, const b2Vec2& a, const b2Vec2& b) {
    return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

}  // namespace

// The table owns the definition. The returned pointer is borrowed and holds until Delete or
// ClearTable, because other insertions and removals do not move the heap object.
CPhysicsFixture* CPhysicsFixture::Create() {
    auto fixture = std::make_unique<CPhysicsFixture>();
    fixture->m_id = ++g_lastId;
    CPhysicsFixture* raw = fixture.get();
    g_fixtures[raw->m_id] = std::move(fixture);
    return raw;
}

CPhysicsFixture* CPhysicsFixture::Find(int32_t id) {
    auto it = g_fixtures.find(id);
    return it == g_fixtures.end() ? nullptr : it->second.get();
}

bool CPhysicsFixture::Delete(int32_t id) {
    return g_fixtures.erase(id) != 0;
}

void CPhysicsFixture::ClearTable() {
    g_fixtures.clear();
}

// Every shape setter starts here, so no points, box flag or capacity of the previous shape leak
// into the next. Material, filter and damping settings survive a change of shape.
void CPhysicsFixture::DiscardShape() {
    m_kind = PhysicsShapeKind::None;
    m_isBox = false;
    m_points.clear();
    m_capacity = 0;
    m_hasPointList = false;
    // The shapes' fixed arrays stay as they are; their counts and sizes reset.
    m_circle.m_p.SetZero();
    m_circle.m_radius = 0.0f;
    m_polygon.m_count = 0;
    m_polygon.m_centroid.SetZero();
}

void CPhysicsFixture::SetCircleShape(float radius) {
    DiscardShape();
    m_kind = PhysicsShapeKind::Circle;
    m_circle.m_radius = radius;
    m_circle.m_p.SetZero();
}

void CPhysicsFixture::SetBoxShape(float halfWidth, float halfHeight) {
    DiscardShape();
    m_kind = PhysicsShapeKind::Polygon;
    m_isBox = true;
    m_polygon.SetAsBox(halfWidth, halfHeight);
}

// The edge shape is complete at once; FinishShape has nothing to build for it even though a point
// list exists.
void CPhysicsFixture::SetEdgeShape(float x1, float y1, float x2, float y2) {
    DiscardShape();
    m_kind = PhysicsShapeKind::Edge;
    m_points = {b2Vec2(x1, y1), b2Vec2(x2, y2)};
    m_capacity = 2;
    m_hasPointList = true;
    m_edge.SetTwoSided(m_points[0], m_points[1]);
}

// Only the list is started here. m_polygon stays empty until FinishShape fills it from the
// collected points.
void CPhysicsFixture::SetPolygonShape() {
    DiscardShape();
    m_kind = PhysicsShapeKind::Polygon;
    m_hasPointList = true;
    ReservePoints(8);
}

void CPhysicsFixture::SetChainShape(bool loop) {
    DiscardShape();
    m_kind = PhysicsShapeKind::Chain;
    m_loop = loop;
    m_hasPointList = true;
    ReservePoints(8);
}

void CPhysicsFixture::ReservePoints(int32_t capacity) {
    // A negative capacity cast straight to size_t would become a huge request, hence the floor at
    // 0.
    m_points.reserve(size_t(std::max(capacity, 0)));
    m_capacity = capacity;
}

bool CPhysicsFixture::AddPoint(float x, float y) {
    switch (m_kind) {
        case PhysicsShapeKind::None:
            Error_Report("physics_fixture_add_point called without shape having been set");
            return false;
        case PhysicsShapeKind::Circle:
        case PhysicsShapeKind::Edge:
            return false;
        case PhysicsShapeKind::Chain:
            // A full chain grows by half: from 8 to 12, then 18, then 27 points.
            if (int32_t(m_points.size()) >= m_capacity) ReservePoints(int32_t(m_points.size()) * 3 / 2);
            m_points.emplace_back(x, y);
            return true;
        case PhysicsShapeKind::Polygon:
            break;
    }
    // A box has no point list to extend: refused like a circle.
    if (m_isBox || int32_t(m_points.size()) >= kPolygonPointLimit) return false;
    m_points.emplace_back(x, y);
    const size_t n = m_points.size();
    // One or two points have no turn to test yet.
    if (n < 3) return true;
    // Clockwise on the y-down screen and convex after every point.
    for (size_t i = 0; i < n; ++i) {
        const b2Vec2& a = m_points[i];
        const b2Vec2& b = m_points[(i + 1) % n];
        for (size_t j = 0; j < n; ++j) {
            if (j == i || j == (i + 1) % n) continue;
            const b2Vec2& p = m_points[j];
            // Every other point must lie on the inner side of edge a-b. With a (0,0) and b (1,0),
            // p (1,1) gives 1 and passes, while p (1,-1) gives -1 and fails. Collinear points pass
            // through the tolerance, and the negated comparison also rejects NaN.
            float side = (p.y - a.y) * (b.x - a.x) - (p.x - a.x) * (b.y - a.y);
            if (!(side > -0.00001f)) {
                Error_Report("ERROR: The polygon shape for fixture %d is concave or ordered anti-clockwise", int(m_id));
                return false;
            }
        }
    }
    return true;
}

bool CPhysicsFixture::FinishShape(const CInstance* instance) {
    // Circles, boxes and unset shapes have nothing to assemble, so they pass unexamined.
    if (!m_hasPointList) return true;
    const char* name = Object_GetName(instance ? instance->m_objectIndex : -1);
    switch (m_kind) {
        case PhysicsShapeKind::Polygon:
            if (m_points.size() < 3) {
                Error_Report("Too few vertices in polygon shape fixture for %s", name);
                return false;
            }
            // Checked first, because b2PolygonShape::Set would assert on points it cannot use.
            if (!Physics_CheckPolygon(m_points)) return false;
            m_polygon.Set(m_points.data(), int32(m_points.size()));
            return true;
        case PhysicsShapeKind::Chain:
            if (m_loop) return Physics_AssertHandler(m_points.size() >= 3, "count >= 3");
            return Physics_AssertHandler(m_points.size() >= 2, "count >= 2");
        default:
            return true;
    }
}

bool Physics_CheckPolygon(const std::vector<b2Vec2>& points) {
    if (!Physics_AssertHandler(points.size() >= 3 && points.size() <= size_t(b2_maxPolygonVertices),
                               "3 <= count && count <= b2_maxPolygonVertices"))
        return false;
    // Tested before the sort, since NaN would break the ordering std::sort depends on.
    for (const b2Vec2& p : points)
        if (!Physics_Finite(p.x) || !Physics_Finite(p.y)) return Physics_AssertHandler(false, "area > b2_epsilon");
    // Points closer than half the linear slop are welded into one.
    std::vector<b2Vec2> unique;
    // Squared, to compare with b2DistanceSquared without a root.
    const float weld = (0.5f * b2_linearSlop) * (0.5f * b2_linearSlop);
    for (const b2Vec2& p : points) {
        bool near = false;
        for (const b2Vec2& q : unique) near |= b2DistanceSquared(p, q) < weld;
        if (!near) unique.push_back(p);
    }
    if (!Physics_AssertHandler(unique.size() >= 3, "count >= 3")) return false;
    // The convex hull without collinear points (monotone chain).
    std::sort(unique.begin(), unique.end(),
              [](const b2Vec2& a, const b2Vec2& b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
    // Lower and upper chain together never need more than twice the points.
    std::vector<b2Vec2> hull(unique.size() * 2);
    size_t k = 0;
    for (const b2Vec2& p : unique) {
        while (k >= 2 && Cross(hull[k - 2], hull[k - 1], p) <= 0.0f) --k;
        hull[k++] = p;
    }
    // The upper chain walks back from the second-last point, and lower keeps it from popping the
    // finished lower chain. A unit square ends with k = 5, its first corner stored twice.
    for (size_t i = unique.size() - 1, lower = k + 1; i-- > 0;) {
        while (k >= lower && Cross(hull[k - 2], hull[k - 1], unique[i]) <= 0.0f) --k;
        hull[k++] = unique[i];
    }
    // Drops the repeated first corner: 5 becomes 4 for the square. Three points on one line leave
    // 2 and are refused below.
    const size_t count = k > 0 ? k - 1 : 0;
    if (!Physics_AssertHandler(count >= 3, "m_count >= 3")) return false;
    float area = 0.0f;
    // A fan of triangles from hull[0]; the unit square adds 0.5 twice.
    for (size_t i = 1; i + 1 < count; ++i) area += 0.5f * Cross(hull[0], hull[i], hull[i + 1]);
    return Physics_AssertHandler(area > b2_epsilon, "area > b2_epsilon");
}

std::vector<b2EdgeShape> Physics_ChainEdges(const std::vector<b2Vec2>& points, bool loop) {
    std::vector<b2EdgeShape> edges;
    const size_t n = points.size();
    auto add = [&](const b2Vec2& a, const b2Vec2& b) {
        // A skipped pair leaves a gap no wider than the slop, as the next segment still starts
        // from its own point.
        if (b2DistanceSquared(a, b) <= b2_linearSlop * b2_linearSlop) return;
        b2EdgeShape edge;
        edge.SetTwoSided(a, b);
        edges.push_back(edge);
    };
    for (size_t i = 0; i + 1 < n; ++i) add(points[i], points[i + 1]);
    // Two points would only repeat their single segment backwards, so closing needs three. Four
    // points in a loop give four segments.
    if (loop && n >= 3) add(points[n - 1], points[0]);
    return edges;
}
