/*
 * Checks fixture definitions from creation to finished shape, the polygon and chain helpers behind
 * them, and the filter that decides whether two fixtures collide. Calls that may report an error
 * run inside ErrorOf, which turns the report into text a test can compare, with "" standing for no
 * error. The tests share the fixture id counter, so they compare ids relative to each other and
 * never to fixed numbers.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "runtime/core/error_report.h"
#include "runtime/physics/physics_fixture.h"
#include "runtime/physics/physics_world.h"

namespace {

// The text of the error a call reports under suppression, "" when none.
template <class F>
std::string ErrorOf(F call) {
    // The pending text is read while the scope still lives, and copied into the returned string
    // before the scope ends.
    ErrorSuppressScope scope;
    call();
    return scope.Pending() ? Error_PendingText() : "";
}

TEST(PhysicsFixture, ANewDefinitionHasTheDefaultsAndTheNextId) {
    CPhysicsFixture* a = CPhysicsFixture::Create();
    CPhysicsFixture* b = CPhysicsFixture::Create();
    EXPECT_EQ(b->m_id, a->m_id + 1);
    EXPECT_FLOAT_EQ(b->m_friction, 0.2f);
    EXPECT_EQ(b->m_restitution, 0.0f);
    EXPECT_EQ(b->m_density, 0.0f);
    EXPECT_EQ(b->m_category, 1u);
    EXPECT_EQ(b->m_mask, 0xFFFFu);
    EXPECT_EQ(b->m_group, 0);
    EXPECT_FALSE(b->m_sensor);
    EXPECT_TRUE(b->m_awake);
    EXPECT_FALSE(b->m_kinematic);
    EXPECT_FALSE(b->HasShape());
    // Ids are never reused.
    const int32_t id = b->m_id;
    EXPECT_TRUE(CPhysicsFixture::Delete(id));
    EXPECT_FALSE(CPhysicsFixture::Delete(id));
    EXPECT_EQ(CPhysicsFixture::Find(id), nullptr);
    // The highest id has just been deleted, so a counter that took the next free number would hand
    // out id again.
    EXPECT_EQ(CPhysicsFixture::Create()->m_id, id + 1);
}

TEST(PhysicsFixture, PolygonPointsMustGoClockwiseAndStayConvexUpToEight) {
    CPhysicsFixture* f = CPhysicsFixture::Create();
    f->SetPolygonShape();
    EXPECT_EQ(ErrorOf([&] {
                  EXPECT_TRUE(f->AddPoint(0, 0));
                  EXPECT_TRUE(f->AddPoint(10, 0));
                  EXPECT_TRUE(f->AddPoint(10, 10));
              }),
              "");
    // The same triangle in the other order. Two points have no turn yet, so the fault shows only
    // at the third: the cross product of (10, 10) and (0, -10) is -100, where the accepted order
    // gives +100.
    CPhysicsFixture* g = CPhysicsFixture::Create();
    g->SetPolygonShape();
    g->AddPoint(0, 0);
    g->AddPoint(10, 10);
    EXPECT_EQ(ErrorOf([&] { EXPECT_FALSE(g->AddPoint(10, 0)); }),
              "ERROR: The polygon shape for fixture " + std::to_string(g->m_id) +
                  " is concave or ordered anti-clockwise");
    EXPECT_EQ(g->m_points.size(), 3u) << "the refused point stays in the list";

    // An octagon, clockwise on the y-down screen; the ninth point is refused quietly.
    CPhysicsFixture* h = CPhysicsFixture::Create();
    h->SetPolygonShape();
    EXPECT_EQ(ErrorOf([&] {
                  for (int i = 0; i < 8; ++i) {
                      // Steps of 45 degrees from (1, 0) towards (0, 1). With y pointing down, a
                      // growing angle goes clockwise.
                      const float a = float(i) * kPhysicsPi / 4.0f;
                      EXPECT_TRUE(h->AddPoint(std::cos(a), std::sin(a))) << i;
                  }
                  EXPECT_FALSE(h->AddPoint(0.5f, 0.5f));
              }),
              "");
    EXPECT_EQ(h->m_points.size(), 8u);
    EXPECT_TRUE(h->FinishShape(nullptr));
    EXPECT_EQ(h->m_polygon.m_count, 8);
}

TEST(PhysicsFixture, ShapesThatTakeNoPointsAndAChainThatGrowsByHalves) {
    CPhysicsFixture* f = CPhysicsFixture::Create();
    EXPECT_EQ(ErrorOf([&] { EXPECT_FALSE(f->AddPoint(1, 1)); }),
              "physics_fixture_add_point called without shape having been set");
    // The unary plus turns each lambda into a plain function pointer; without it the three would
    // have different types and could not share one list.
    for (auto set : {+[](CPhysicsFixture* x) { x->SetCircleShape(1); },
                     +[](CPhysicsFixture* x) { x->SetEdgeShape(0, 0, 1, 0); },
                     +[](CPhysicsFixture* x) { x->SetBoxShape(1, 1); }}) {
        set(f);
        const size_t before = f->m_points.size();
        EXPECT_EQ(ErrorOf([&] { EXPECT_FALSE(f->AddPoint(2, 2)); }), "");
        EXPECT_EQ(f->m_points.size(), before);
    }
    // A polygon after an edge starts from an empty list.
    f->SetPolygonShape();
    EXPECT_TRUE(f->m_points.empty());
    EXPECT_EQ(f->m_capacity, 8);

    f->SetChainShape(false);
    std::vector<int32_t> capacities;
    for (int i = 0; i < 20; ++i) {
        EXPECT_TRUE(f->AddPoint(float(i), float(i % 2)));
        // Notes a capacity only when it changes, so the list shows the growth steps and not one
        // entry per point.
        if (capacities.empty() || capacities.back() != f->m_capacity) capacities.push_back(f->m_capacity);
    }
    // Each growth adds half: 8 + 4 = 12, 12 + 6 = 18, 18 + 9 = 27, which holds all 20 points.
    EXPECT_EQ(capacities, (std::vector<int32_t>{8, 12, 18, 27}));
}

// What the library would assert on never reaches it: each refusal names the
// condition, and every accepted list goes through the library's own Set.
TEST(PhysicsFixture, PolygonsTheLibraryWouldRefuseRaiseItsCondition) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Each refused list fails at a different stage. The flat triangle has an area of 0.5 * 1e-7 =
    // 5e-8, below b2_epsilon. Three collinear points leave a hull of two. Points 0.001 apart are
    // welded into one before the hull is built. NaN makes the area comparison false, so it is
    // refused there. The trailing space is part of the expected text.
    struct Case {
        std::vector<b2Vec2> points;
        const char* error;
    } cases[] = {
        {{{0, 0}, {1, 0}, {1, 1}}, ""},
        {{{0, 0}, {1, 0}, {0.5f, 1e-7f}}, "area > b2_epsilon "},
        {{{0, 0}, {1, 0}, {2, 0}}, "m_count >= 3 "},
        {{{0, 0}, {0.001f, 0}, {0, 0.001f}}, "count >= 3 "},
        {{{0, 0}, {1, 0}, {nan, 1}}, "area > b2_epsilon "},
        {{{0, 0}, {1, 0}}, "3 <= count && count <= b2_maxPolygonVertices "},
        // Three collinear among four still leave a triangle.
        {{{0, 0}, {1, 0}, {2, 0}, {1, 1}}, ""},
    };
    for (const Case& c : cases) {
        bool accepted = false;
        EXPECT_EQ(ErrorOf([&] { accepted = Physics_CheckPolygon(c.points); }), c.error);
        EXPECT_EQ(accepted, std::string(c.error).empty());
        if (accepted) {
            b2PolygonShape shape;
            shape.Set(c.points.data(), int32(c.points.size()));
            EXPECT_GE(shape.m_count, 3);
        }
    }
}

TEST(PhysicsFixture, AChainIsItsSegmentsAndALoopClosesIt) {
    // The repeated (1, 0) leaves two open segments, (0, 0) to (1, 0) and (1, 0) to (1, 1). The
    // loop adds a third, from (1, 1) back to (0, 0).
    const std::vector<b2Vec2> points = {{0, 0}, {1, 0}, {1, 0}, {1, 1}};
    const std::vector<b2EdgeShape> open = Physics_ChainEdges(points, false);
    ASSERT_EQ(open.size(), 2u) << "coincident neighbours make no segment";
    EXPECT_EQ(open[0].m_vertex1.x, 0.0f);
    EXPECT_EQ(open[1].m_vertex2.y, 1.0f);
    EXPECT_FALSE(open[0].m_oneSided);
    const std::vector<b2EdgeShape> loop = Physics_ChainEdges(points, true);
    ASSERT_EQ(loop.size(), 3u);
    EXPECT_EQ(loop[2].m_vertex2.x, 0.0f);
    EXPECT_EQ(loop[2].m_vertex2.y, 0.0f);
}

TEST(PhysicsFilter, ThirtyTwoCategoriesGroupsFirst) {
    // A shared group other than 0 overrules the masks both ways: group 3 collides with empty
    // masks, and group -2 does not with full ones. Group 0 is no group, so the last pair falls to
    // its empty masks and stays apart.
    struct Case {
        PhysicsFixtureFilter a, b;
        bool collide;
    } cases[] = {
        {{1u << 31, 1u << 20, 0}, {1u << 20, 1u << 31, 0}, true},   // each names the other's category above 16 bits
        {{1u << 31, 1u << 20, 0}, {1u << 20, 1u << 30, 0}, false},  // only one way
        {{0, 0, 3}, {0, 0, 3}, true},                              // same positive group
        {{~0u, ~0u, -2}, {~0u, ~0u, -2}, false},                   // same negative group
        {{1, 1, 2}, {1, 1, 3}, true},                              // different groups: the masks decide
        {{0, 0, 0}, {0, 0, 0}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Physics_ShouldCollide(c.a, c.b), c.collide);
        // The answer must not depend on which fixture comes first.
        EXPECT_EQ(Physics_ShouldCollide(c.b, c.a), c.collide);
    }
}

}  // namespace
