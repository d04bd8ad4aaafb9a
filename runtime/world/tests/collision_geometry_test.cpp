// The pure geometry of the collision builtins: points in triangles (which
// edges count), rectangles in rectangles, circles and triangles (inside,
// touching, apart).
#include <gtest/gtest.h>

#include "runtime/world/collision_queries.h"

namespace {

// Checks the geometry functions against small shapes whose answers can be worked out by hand, with
// no instances or world involved. The point test answers true or false, while the rectangle tests
// answer 1 for wholly inside, 2 for partly inside or touching, and 0 for apart. What a bare touch
// counts as differs between shapes, so those cases are pinned one by one.
TEST(CollisionGeometryTest, PointInTriangleCountsTheEdgesFromTheFirstCornerOnly) {
    // The triangle (0, 0), (10, 0), (0, 10).
    struct Case {
        float x, y;
        bool inside;
        const char* what;
    } cases[] = {
        {2, 2, true, "inside"},
        {5, 0, true, "on the edge from P1 to P2"},
        {0, 5, true, "on the edge from P1 to P3"},
        {5, 5, false, "on the edge from P2 to P3"},
        {0, 0, true, "the first corner"},
        {10, 0, false, "the second corner (on P2-P3)"},
        {6, 6, false, "beyond the long edge"},
        {-1, 2, false, "left of it"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Geom_PointInTriangle(c.x, c.y, 0, 0, 10, 0, 0, 10), c.inside) << c.what;
    // The three corners lie on one line and (1, 1) lies on it too, yet the answer is false.
    EXPECT_FALSE(Geom_PointInTriangle(1, 1, 0, 0, 5, 5, 10, 10)) << "a flat triangle holds nothing";
}

TEST(CollisionGeometryTest, RectanglesAreInsideTouchingOrApart) {
    struct Case {
        float s[4], d[4];
        int32_t answer;
    } cases[] = {
        {{0, 0, 10, 10}, {0, 0, 10, 10}, 1},     // the same rectangle is inside
        {{2, 2, 4, 4}, {10, 10, 0, 0}, 1},       // corners of the destination in any order
        {{10, 0, 20, 10}, {0, 0, 10, 10}, 2},    // sharing only an edge
        {{5, 5, 15, 15}, {0, 0, 10, 10}, 2},     // overlapping
        {{11, 0, 20, 10}, {0, 0, 10, 10}, 0},    // apart
    };
    for (const Case& c : cases)
        EXPECT_EQ(Geom_RectangleInRectangle(c.s[0], c.s[1], c.s[2], c.s[3], c.d[0], c.d[1], c.d[2], c.d[3]), c.answer)
            << c.s[0] << "," << c.s[1];
}

TEST(CollisionGeometryTest, RectanglesAgainstCirclesAndTriangles) {
    EXPECT_EQ(Geom_RectangleInCircle(-1, -1, 1, 1, 0, 0, 2), 1);
    // The corner (0, 0) is the centre, while (10, 10) is about 14.1 away, beyond the radius of 5.
    EXPECT_EQ(Geom_RectangleInCircle(0, 0, 10, 10, 0, 0, 5), 2) << "a corner inside";
    EXPECT_EQ(Geom_RectangleInCircle(10, -1, 20, 1, 0, 0, 10), 2) << "touching the circle at one point";
    EXPECT_EQ(Geom_RectangleInCircle(11, -1, 20, 1, 0, 0, 10), 0);

    // The triangle (0, 0), (20, 0), (0, 20).
    EXPECT_EQ(Geom_RectangleInTriangle(1, 1, 3, 3, 0, 0, 20, 0, 0, 20), 1);
    // The long edge is x + y = 20: the corner (8, 8) sums to 16, inside, and (12, 12) to 24,
    // outside.
    EXPECT_EQ(Geom_RectangleInTriangle(8, 8, 12, 12, 0, 0, 20, 0, 0, 20), 2) << "across the long edge";
    EXPECT_EQ(Geom_RectangleInTriangle(-5, -5, 25, 25, 0, 0, 20, 0, 0, 20), 2) << "around the whole triangle";
    EXPECT_EQ(Geom_RectangleInTriangle(15, 15, 20, 20, 0, 0, 20, 0, 0, 20), 0) << "beyond the long edge";
    // Only the point (20, 0) is shared, and that answers 0, whereas a circle touched at one point
    // answers 2.
    EXPECT_EQ(Geom_RectangleInTriangle(20, -5, 25, 5, 0, 0, 20, 0, 0, 20), 0) << "touching a corner separates";
}

}  // namespace
