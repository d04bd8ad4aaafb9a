/*
 * Checks that repeated pushes of one contact fold into a single record, and that points are
 * numbered across a record's manifolds. The first test pushes a real touching contact from a small
 * library world past the record's limit while a log sink collects the warning. The second fills a
 * record by hand, so it needs no world.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/physics/physics_world.h"
#include "runtime/script/console_log.h"

namespace {

// At namespace level because the sink lambda captures nothing and so can reach no local.
std::vector<std::string> g_debugLines;

// A box resting on a ground box in a library world of its own: the
// touching contact whose manifold the stack records.
struct TwoBoxes {
    b2World world{b2Vec2(0, 10)};
    b2Body* ground;
    b2Body* box;
    TwoBoxes() {
        b2BodyDef def;
        ground = world.CreateBody(&def);
        b2PolygonShape shape;
        shape.SetAsBox(5, 0.5f);
        ground->CreateFixture(&shape, 0);
        def.type = b2_dynamicBody;
        // Y grows downward, as gravity is +10. The ground's top lies at -0.5 and the box's bottom
        // at -0.99 + 0.5 = -0.49, so the two overlap by 0.01.
        def.position.Set(0, -0.99f);
        box = world.CreateBody(&def);
        shape.SetAsBox(0.5f, 0.5f);
        box->CreateFixture(&shape, 1);
        // The library finds contacts and sets their touching state during a step; before one,
        // Touching would return null.
        world.Step(1.0f / 60, 8, 3);
    }
    b2Contact* Touching() {
        for (b2Contact* c = world.GetContactList(); c; c = c->GetNext())
            if (c->IsTouching()) return c;
        return nullptr;
    }
};

TEST(PhysicsContactStack, SubStepsMergeIntoOneRecordUpToEightManifolds) {
    TwoBoxes boxes;
    b2Contact* contact = boxes.Touching();
    ASSERT_NE(contact, nullptr);
    PhysicsContactStack stack;
    for (int i = 0; i < 3; ++i) stack.Push(contact);
    ASSERT_EQ(stack.Count(), 1);
    EXPECT_EQ(stack.At(0).manifoldCount, 3);
    EXPECT_EQ(stack.At(0).fixtureA, contact->GetFixtureA());

    g_debugLines.clear();
    HostLogSink before = HostLog_SetSink([](HostConsole console, const char* line) {
        if (console == HostConsole::Debug) g_debugLines.push_back(line);
    });
    // Six pushes on top of three: five fill the record to eight, and the ninth is dropped with the
    // one warning.
    for (int i = 3; i < 9; ++i) stack.Push(contact);
    HostLog_SetSink(before);
    EXPECT_EQ(stack.At(0).manifoldCount, 8);
    EXPECT_EQ(g_debugLines, std::vector<std::string>{"WARNING: Too many manifolds in collision\n"});

    // A fixture removed while its record waits leaves the record without it.
    stack.ForgetFixture(contact->GetFixtureB());
    EXPECT_EQ(stack.At(0).fixtureB, nullptr);
    EXPECT_NE(stack.At(0).fixtureA, nullptr);
    PhysicsContactRecord* popped = stack.Pop();
    ASSERT_NE(popped, nullptr);
    EXPECT_EQ(stack.Pop(), nullptr);
}

TEST(PhysicsContactStack, PointsAreNumberedAcrossManifolds) {
    PhysicsContactRecord record;
    record.manifoldCount = 2;
    record.manifolds[0].pointCount = 2;
    record.manifolds[1].pointCount = 1;
    record.worldManifolds[0].points[0].Set(1, 2);
    record.worldManifolds[0].points[1].Set(3, 4);
    record.worldManifolds[0].normal.Set(0, 1);
    record.worldManifolds[1].points[0].Set(5, 6);
    record.worldManifolds[1].normal.Set(1, 0);
    // Numbers 0 and 1 fall in the first manifold and 2 in the second. Positions are divided by the
    // scale, so x = 1 reads 1 / 0.1 = 10, while normals come back unscaled.
    struct Case {
        int32_t n;
        bool found;
        float x, y, nx, ny;
    } cases[] = {
        {0, true, 10, 20, 0, 1}, {1, true, 30, 40, 0, 1}, {2, true, 50, 60, 1, 0},
        {3, false, 0, 0, 0, 0},  {-1, false, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        float x = -7, y = -7, nx = -7, ny = -7;
        EXPECT_EQ(Physics_RecordPoint(record, c.n, 0.1f, x, y), c.found) << c.n;
        EXPECT_EQ(Physics_RecordNormal(record, c.n, nx, ny), c.found) << c.n;
        if (!c.found) {
            EXPECT_EQ(x, -7.0f) << "nothing written for " << c.n;
            continue;
        }
        EXPECT_FLOAT_EQ(x, c.x);
        EXPECT_FLOAT_EQ(y, c.y);
        EXPECT_EQ(nx, c.nx);
        EXPECT_EQ(ny, c.ny);
    }
}

}  // namespace
