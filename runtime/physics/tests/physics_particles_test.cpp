#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "runtime/io/buffer.h"
#include "runtime/physics/physics_particles.h"
#include "runtime/physics/physics_world.h"

namespace {

constexpr float kScale = 0.1f;

TEST(PhysicsParticles, GroupSlotsGrowByHalvesAndADeletedSlotIsReused) {
    CPhysicsWorld world(kScale, 60);
    PhysicsParticles& particles = world.Particles();
    particles.m_radius = 0.5f;
    particles.m_pending.shape = PhysicsParticleGroupDef::Shape::Box;
    particles.m_pending.box.SetAsBox(1, 1);
    EXPECT_EQ(particles.GroupTableSize(), 0);
    std::vector<int32_t> slots, sizes;
    for (int i = 0; i < 4; ++i) {
        slots.push_back(particles.EndGroup());
        sizes.push_back(particles.GroupTableSize());
    }
    EXPECT_EQ(slots, (std::vector<int32_t>{0, 1, 2, 3}));
    EXPECT_EQ(sizes, (std::vector<int32_t>{1, 3, 3, 6}));
    // Each group is one range of the particles, in order.
    ASSERT_NE(particles.Group(0), nullptr);
    const int32_t each = particles.Group(0)->last - particles.Group(0)->first;
    EXPECT_GT(each, 0);
    EXPECT_EQ(particles.Group(1)->first, particles.Group(0)->last);
    EXPECT_EQ(particles.Group(3)->last, particles.Count());

    particles.DeleteGroup(1);
    EXPECT_EQ(particles.Group(1), nullptr);
    EXPECT_EQ(particles.EndGroup(), 1);
    EXPECT_EQ(particles.GroupTableSize(), 6);
    // The deleted group's particles go at the next step; the others close up.
    particles.Step(1.0f / 60);
    EXPECT_EQ(particles.Count(), 4 * each);
    EXPECT_EQ(particles.Group(2)->first, each);
    EXPECT_EQ(particles.Group(1)->first, 3 * each) << "the newest group is last";

    particles.JoinGroups(0, 2);
    EXPECT_EQ(particles.Group(2), nullptr);
    EXPECT_EQ(particles.Group(0)->last - particles.Group(0)->first, 2 * each);
}

TEST(PhysicsParticles, RecordsGoIntoTheBufferInTheirLayoutAndThePositionStays) {
    CPhysicsWorld world(kScale, 60);
    PhysicsParticles& particles = world.Particles();
    EXPECT_EQ(particles.Create(0, 10, 20, 0, 0, 255, 0.5f, 7), 0);
    EXPECT_EQ(particles.Create(4, 30, 40, 0, 0, 0x00FF00, 1.0f, 8), 1);
    EXPECT_EQ(particles.Create(0, 50, 60, 0, 0, 0xFF0000, 0.0f, 9), 2);
    const PhysicsParticle& red = particles.At(0);
    EXPECT_EQ((std::vector<int>{red.r, red.g, red.b, red.a}), (std::vector<int>{255, 0, 0, 127}));

    Buffer_Standard buffer(1, BUFFER_TYPE_GROW, 1);
    buffer.Seek(0, 16);
    particles.WriteData(&buffer, 2 | 8, 0, particles.Count());
    EXPECT_EQ(buffer.position, 16);
    ASSERT_GE(buffer.usedSize, 16 + 3 * 12);
    struct Record {
        float x, y;
        uint32_t colour;
    } records[3];
    std::memcpy(records, buffer.data + 16, sizeof records);
    EXPECT_FLOAT_EQ(records[0].x, 10);
    EXPECT_FLOAT_EQ(records[1].y, 40);
    EXPECT_EQ(records[0].colour, 0x7FFF0000u) << "alpha, red, green, blue";
    EXPECT_EQ(records[1].colour, 0xFF00FF00u);
    EXPECT_EQ(records[2].colour, 0x000000FFu);

    // An index equal to the count writes nothing; all fields of one particle.
    const int32_t used = buffer.usedSize;
    particles.WriteData(&buffer, 31, 3, 4);
    EXPECT_EQ(buffer.usedSize, used);
    buffer.Seek(0, 0);
    particles.WriteData(&buffer, 1 | 4 | 16, 1, 2);
    uint32_t flags;
    int32_t category;
    std::memcpy(&flags, buffer.data, 4);
    std::memcpy(&category, buffer.data + 12, 4);
    EXPECT_EQ(flags, 4u);
    EXPECT_EQ(category, 8);
    EXPECT_EQ(buffer.position, 0);

    particles.SetCategoryFlags(8, 64);
    EXPECT_EQ(particles.At(1).flags, 64u);
    EXPECT_EQ(particles.At(0).flags, 0u);
    particles.SetCategoryFlags(0, 32);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(particles.At(i).flags, 32u);

    // A removal waits for the step; later particles then move down.
    particles.Delete(0);
    EXPECT_EQ(particles.Count(), 3);
    particles.Step(1.0f / 60);
    ASSERT_EQ(particles.Count(), 2);
    EXPECT_EQ(particles.At(0).category, 8);
}

// A box group of liquid falls onto a static box and stays above it, spread
// out rather than packed into one place.
TEST(PhysicsParticles, ALiquidGroupFallsOntoAStaticFloorAndStaysAboveIt) {
    CPhysicsWorld world(kScale, 60);
    b2BodyDef def;
    def.position.Set(10, 20);
    b2Body* floor = world.World()->CreateBody(&def);
    b2PolygonShape ground;
    ground.SetAsBox(30, 1);
    floor->CreateFixture(&ground, 0);
    PhysicsParticles& particles = world.Particles();
    particles.m_radius = 0.2f;
    PhysicsParticleGroupDef& group = particles.m_pending;
    group.position.Set(10, 10);
    group.shape = PhysicsParticleGroupDef::Shape::Box;
    group.box.SetAsBox(1, 1);
    ASSERT_EQ(particles.EndGroup(), 0);
    const int32_t count = particles.Count();
    ASSERT_GT(count, 20);
    for (int frame = 0; frame < 180; ++frame) world.Update(60, false);
    ASSERT_EQ(particles.Count(), count);
    float lowest = 0, highest = 100;
    for (int32_t i = 0; i < count; ++i) {
        lowest = std::max(lowest, particles.At(i).position.y);
        highest = std::min(highest, particles.At(i).position.y);
    }
    EXPECT_LE(lowest, 19.0f) << "no particle sank into the floor's top at 19 m";
    EXPECT_GT(lowest, 18.5f) << "they reached it";
    EXPECT_GT(highest, 15.0f) << "the group fell from around 10 m";
    const PhysicsParticleGroup* g = particles.Group(0);
    EXPECT_NEAR(particles.GroupVelocity(*g).y, 0.0f, 0.5f) << "at rest";
}

// What a host listening to the particles hears and decides (scripts have
// no listener; the flags only matter to one): removals of destruction-listener
// particles with their old index, the start and end of contacts of listener
// particles, and filters that keep particles from meeting each other or a
// fixture at all.
class Listener : public PhysicsParticleListener {
public:
    std::vector<int32_t> goodbyes;
    int particleBegins = 0, particleEnds = 0, fixtureBegins = 0;
    void SayGoodbye(int32_t index) override { goodbyes.push_back(index); }
    bool ShouldCollide(int32_t, b2Fixture*) override { return false; }
    bool ShouldCollide(int32_t, int32_t) override { return false; }
    void BeginContact(int32_t, int32_t) override { ++particleBegins; }
    void EndContact(int32_t, int32_t) override { ++particleEnds; }
    void BeginContact(int32_t, b2Fixture*) override { ++fixtureBegins; }
};

TEST(PhysicsParticles, AListenerHearsRemovalsAndContactsAndItsFiltersKeepParticlesApart) {
    CPhysicsWorld world(kScale, 60);
    world.World()->SetGravity(b2Vec2(0, 0));
    Listener listener;
    PhysicsParticles& particles = world.Particles();
    particles.m_listener = &listener;
    particles.m_radius = 0.2f;  // 4 pixels across

    // Removal: only the particle with the flag says goodbye, by its index then.
    particles.Create(0, 10, 10, 0, 0, 0, 1, 0);
    particles.Create(kPhysicsParticleDestructionListener, 50, 10, 0, 0, 0, 1, 0);
    particles.Create(0, 90, 10, 0, 0, 0, 1, 0);
    particles.Delete(0);
    particles.Delete(1);
    particles.Step(1.0f / 60);
    EXPECT_EQ(listener.goodbyes, std::vector<int32_t>{1});
    ASSERT_EQ(particles.Count(), 1);

    // Contacts: two listener particles 2 pixels apart moving apart at 30 px/s
    // touch at once and part when more than a diameter lies between them.
    particles.Create(kPhysicsParticleParticleContactListener, 100, 100, -30, 0, 0, 1, 0);
    particles.Create(kPhysicsParticleParticleContactListener, 102, 100, 30, 0, 0, 1, 0);
    for (int i = 0; i < 10; ++i) particles.Step(1.0f / 60);
    EXPECT_EQ(listener.particleBegins, 1);
    EXPECT_EQ(listener.particleEnds, 1);

    // Filters: a pair closing head-on passes through each other untouched
    // when the filter refuses their contact, where a plain pair is damped.
    const int32_t first = particles.Count();
    for (uint32_t flags : {uint32_t(kPhysicsParticleParticleContactFilter), 0u}) {
        const float y = flags ? 150 : 170;
        particles.Create(flags, 150, y, 30, 0, 0, 1, 0);
        particles.Create(flags, 153, y, -30, 0, 0, 1, 0);
    }
    for (int i = 0; i < 3; ++i) particles.Step(1.0f / 60);
    EXPECT_FLOAT_EQ(particles.At(first).velocity.x, 3.0f) << "metres a second, as it was";
    EXPECT_LT(particles.At(first + 2).velocity.x, 2.9f) << "the plain pair was damped";

    // A fixture the filter refuses is passed through; a plain particle stops on it.
    b2BodyDef def;
    def.position.Set(5, 25);
    b2Body* floor = world.World()->CreateBody(&def);
    b2PolygonShape box;
    box.SetAsBox(5, 0.5f);
    floor->CreateFixture(&box, 0);
    const int32_t falling = particles.Count();
    particles.Create(kPhysicsParticleFixtureContactFilter, 30, 240, 0, 120, 0, 1, 0);
    particles.Create(kPhysicsParticleFixtureContactListener, 70, 240, 0, 120, 0, 1, 0);
    for (int i = 0; i < 60; ++i) particles.Step(1.0f / 60);
    EXPECT_GT(particles.At(falling).position.y, 26.0f) << "through the floor";
    EXPECT_LT(particles.At(falling + 1).position.y, 24.5f) << "held above the floor's top at 24.5 m";
    EXPECT_EQ(listener.fixtureBegins, 1) << "the listener particle met the floor once";
    particles.m_listener = nullptr;
}

}  // namespace
