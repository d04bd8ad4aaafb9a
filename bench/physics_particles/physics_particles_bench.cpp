// Steps a second of the physics particle solver: water in a box with a few
// dynamic boxes floating in it, at 1,000, 10,000 and 30,000 particles, and a
// rigid group of 2,000 particles tumbling over a corner. Each case settles
// for a second of steps first, then the timed steps run; the step time per
// particle shows how the cost grows with the count.
//
//   build/bench/physics_particles/physics_particles_bench [STEPS]
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "runtime/physics/physics_particles.h"
#include "runtime/physics/physics_world.h"

namespace {

constexpr float kRadius = 0.1f;  // metres

b2Body* Box(CPhysicsWorld& world, float x, float y, float hx, float hy, float density, float angle = 0) {
    b2BodyDef def;
    def.position.Set(x, y);
    def.angle = angle;
    if (density > 0) def.type = b2_dynamicBody;
    b2Body* body = world.World()->CreateBody(&def);
    b2PolygonShape shape;
    shape.SetAsBox(hx, hy);
    b2FixtureDef fixture;
    fixture.shape = &shape;
    fixture.density = density;
    // The world's contact filter reads every fixture's record; the world frees them.
    fixture.userData.pointer = reinterpret_cast<uintptr_t>(new PhysicsFixtureFilter{1, 0xFFFFFFFFu, 0});
    body->CreateFixture(&fixture);
    return body;
}

struct Result {
    const char* name;
    int particles;
    double msPerStep;
};

template <class Setup>
Result Time(const char* name, int steps, Setup setup) {
    CPhysicsWorld world(0.1f, 60);
    world.World()->SetGravity(b2Vec2(0, 10));
    PhysicsParticles& particles = world.Particles();
    particles.m_radius = kRadius;
    setup(world, particles);
    // One frame of the room's world: the particles, then the bodies.
    auto step = [&] { world.Update(60, false); };
    for (int i = 0; i < 60; ++i) step();
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < steps; ++i) step();
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    return {name, particles.Count(), ms / steps};
}

// A tank whose floor and walls hold a square block of about n particles,
// twice as wide as the block, with three light boxes dropped on the water.
void Water(CPhysicsWorld& world, PhysicsParticles& particles, int n) {
    const float stride = 0.75f * 2.0f * kRadius;
    const float side = std::sqrt(float(n)) * stride;
    const float width = 2.0f * side, floor = 2.0f * side;
    Box(world, 0, floor + 0.5f, width / 2 + 1, 0.5f, 0);
    Box(world, -width / 2 - 0.5f, floor / 2, 0.5f, floor / 2 + 1, 0);
    Box(world, width / 2 + 0.5f, floor / 2, 0.5f, floor / 2 + 1, 0);
    for (int i = 0; i < 3; ++i) Box(world, (float(i) - 1) * side / 2, floor - side - 1, side / 10, side / 10, 0.3f);
    PhysicsParticleGroupDef& group = particles.m_pending;
    group.shape = PhysicsParticleGroupDef::Shape::Box;
    group.box.SetAsBox(side / 2, side / 2);
    group.position.Set(-side / 2, floor - side / 2);
    particles.EndGroup();
}

}  // namespace

int main(int argc, char** argv) {
    const int steps = argc > 1 ? std::max(1, std::atoi(argv[1])) : 120;
    std::vector<Result> results;
    for (int n : {1000, 10000, 30000})
        results.push_back(Time("water and three boxes", steps,
                               [n](CPhysicsWorld& w, PhysicsParticles& p) { Water(w, p, n); }));
    results.push_back(Time("rigid group over a corner", steps, [](CPhysicsWorld& w, PhysicsParticles& p) {
        const float stride = 0.75f * 2.0f * kRadius;
        const float side = std::sqrt(2000.0f) * stride;
        Box(w, 0, 20.5f, 30, 0.5f, 0);
        Box(w, -side / 4, 20, 1, 1, 0, 0.785398f);
        PhysicsParticleGroupDef& group = p.m_pending;
        group.shape = PhysicsParticleGroupDef::Shape::Box;
        group.box.SetAsBox(side / 2, side / 2);
        group.position.Set(0, 20 - 1.5f - side);
        group.groupFlags = kPhysicsGroupRigid;
        p.EndGroup();
    }));
    std::printf("%-28s %9s %11s %10s %14s\n", "case", "particles", "ms a step", "steps/s", "us a particle");
    for (const Result& r : results)
        std::printf("%-28s %9d %11.3f %10.0f %14.3f\n", r.name, r.particles, r.msPerStep, 1000.0 / r.msPerStep,
                    1000.0 * r.msPerStep / r.particles);
    return 0;
}
