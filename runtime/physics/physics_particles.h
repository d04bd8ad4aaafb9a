// The physics particles of a world: a particle solver of our own beside the
// rigid-body library, which has none. Particles are round, all of one radius
// r (diameter d), and carry flags, a position and velocity (metres), a
// colour and a category; groups are contiguous index ranges made together
// from one shape. Everything a step touches lives in flat arrays that keep
// their capacity, so a settled step allocates nothing.
//
// What a step models (h is the step's length, vc = d / h):
// - liquid: gravity, a pressure from each particle's summed contact weight
//   (capped at five contacts' worth) and damping of approaching contacts;
// - the particle flags: 2 removal at the next step (the zombie rule), 4 wall
//   (never moves, infinitely heavy against bodies), 8 spring (pairs keep
//   their rest length), 16 elastic (triangles regain shape and size), 32
//   viscous, 64 powder and 128 tensile (no pressure of their own: powder
//   repels only when closer than three quarters of d, tensile gives surface
//   tension), 256 colour mixing, 512 destruction listener, 1024 barrier
//   (pairs no particle of another group crosses), 2048 static pressure
//   (a relaxed pressure that holds a column at rest), 4096 reactive (bonds
//   with what it touches once, then loses the flag), 8192 repulsive (between
//   groups), and the listener and filter bits for contacts;
// - group flags: 1 solid (deeper particles of other groups are ejected),
//   2 rigid (moves and turns as one body and keeps its shape), 4 can be
//   empty; statistics (mass, centre, velocity, inertia, spin) per step;
// - two-way coupling: particles collide with every fixture kind (a swept
//   point that lands a slop off the surface, following moving bodies), and
//   pressure, damping and viscosity push dynamic bodies with equal and
//   opposite impulses at the particle, through an effective mass no larger
//   than either side's.
// Contacts come from a grid of one-diameter cells over the particles sorted
// by cell, so finding them grows with the count, not its square.
//
// One step runs: removal of marked particles, gravity, the speed cap at vc,
// rigid-group damping and barriers, the fixture sweep, rigid groups, walls,
// the move, then the contacts and every force on them for the next step.
#pragma once

#include <box2d/box2d.h>

#include <cstdint>
#include <memory>
#include <vector>

class Buffer_Standard;
class CPhysicsWorld;

// Particle flag bits (the values scripts pass).
enum : uint32_t {
    kPhysicsParticleWater = 0,
    kPhysicsParticleZombie = 1u << 1,
    kPhysicsParticleWall = 1u << 2,
    kPhysicsParticleSpring = 1u << 3,
    kPhysicsParticleElastic = 1u << 4,
    kPhysicsParticleViscous = 1u << 5,
    kPhysicsParticlePowder = 1u << 6,
    kPhysicsParticleTensile = 1u << 7,
    kPhysicsParticleColourMixing = 1u << 8,
    kPhysicsParticleDestructionListener = 1u << 9,
    kPhysicsParticleBarrier = 1u << 10,
    kPhysicsParticleStaticPressure = 1u << 11,
    kPhysicsParticleReactive = 1u << 12,
    kPhysicsParticleRepulsive = 1u << 13,
    kPhysicsParticleFixtureContactListener = 1u << 14,
    kPhysicsParticleParticleContactListener = 1u << 15,
    kPhysicsParticleFixtureContactFilter = 1u << 16,
    kPhysicsParticleParticleContactFilter = 1u << 17,
};
constexpr uint32_t kPhysicsParticleRemoved = kPhysicsParticleZombie;

// Group flag bits; the last two are the solver's own and never shown.
enum : uint32_t {
    kPhysicsGroupSolid = 1u << 0,
    kPhysicsGroupRigid = 1u << 1,
    kPhysicsGroupCanBeEmpty = 1u << 2,
    kPhysicsGroupWillBeDestroyed = 1u << 3,
    kPhysicsGroupNeedsUpdateDepth = 1u << 4,
    kPhysicsGroupInternal = kPhysicsGroupWillBeDestroyed | kPhysicsGroupNeedsUpdateDepth,
};

// One particle as read back (a copy; the solver keeps its fields apart).
struct PhysicsParticle {
    uint32_t flags = 0;
    b2Vec2 position{0, 0};
    b2Vec2 velocity{0, 0};
    uint8_t r = 0, g = 0, b = 0, a = 0;
    int32_t category = 0;
    int32_t group = -1;  // the slot of its group, -1 for none
};

struct PhysicsParticleGroup {
    int32_t first = 0, last = 0;  // [first, last)
    uint32_t groupFlags = 0;      // internal bits included
    // The group's transform: where it was made, moved only for rigid groups.
    b2Vec2 position{0, 0};
    float angle = 0;
    float strength = 1;
    // Statistics, worked out at most once a step (stamp = the step's).
    mutable int64_t stamp = -1;
    mutable float mass = 0, inertia = 0, angularVelocity = 0;
    mutable b2Vec2 centre{0, 0}, velocity{0, 0};
};

// The definition scripts build step by step; it stays for the next group.
struct PhysicsParticleGroupDef {
    uint32_t flags = 0, groupFlags = 0;
    b2Vec2 position{0, 0};
    float angle = 0;
    b2Vec2 linearVelocity{0, 0};
    float angularVelocity = 0;
    uint8_t r = 0, g = 0, b = 0, a = 0;
    float strength = 1;
    int32_t category = 0;
    enum class Shape { None, Circle, Box, Polygon } shape = Shape::None;
    b2CircleShape circle;
    b2PolygonShape box;
    std::vector<b2Vec2> polygon;
};

// What the host may hear of: removals of particles with the destruction
// listener flag, and contacts of particles with the listener or filter flags.
class PhysicsParticleListener {
public:
    virtual ~PhysicsParticleListener() = default;
    virtual void SayGoodbye(int32_t) {}
    virtual bool ShouldCollide(int32_t, b2Fixture*) { return true; }
    virtual bool ShouldCollide(int32_t, int32_t) { return true; }
    virtual void BeginContact(int32_t, int32_t) {}
    virtual void EndContact(int32_t, int32_t) {}
    virtual void BeginContact(int32_t, b2Fixture*) {}
    virtual void EndContact(int32_t, b2Fixture*) {}
};

class PhysicsParticles {
public:
    explicit PhysicsParticles(CPhysicsWorld* world) : m_world(world) {}
    ~PhysicsParticles();

    // Settings as the scripts see them (metres for the radius).
    int32_t m_maxCount = 0;  // 0: no limit
    float m_radius = 0.5f;
    float m_density = 1.0f;
    float m_damping = 1.0f;
    float m_gravityScale = 1.0f;
    // Strengths of the behaviours (not reachable from scripts).
    float m_pressureStrength = 0.05f;
    float m_elasticStrength = 0.25f;
    float m_springStrength = 0.25f;
    float m_viscousStrength = 0.25f;
    float m_surfaceTensionPressureStrength = 0.1f;
    float m_surfaceTensionNormalStrength = 0.2f;
    float m_repulsiveStrength = 1.0f;
    float m_powderStrength = 0.5f;
    float m_ejectionStrength = 0.5f;
    float m_staticPressureStrength = 0.2f;
    float m_staticPressureRelaxation = 0.2f;
    int32_t m_staticPressureIterations = 8;
    float m_colourMixingStrength = 0.5f;
    PhysicsParticleListener* m_listener = nullptr;

    int32_t Count() const { return int32_t(m_flags.size()); }
    PhysicsParticle At(int32_t i) const;

    // Room units in, converted by the world's scale.
    int32_t Create(uint32_t flags, float x, float y, float vx, float vy, int32_t colour, float alpha,
                   int32_t category);
    void Delete(int32_t index);
    int32_t DeleteInShape(const b2Shape& shape, const b2Transform& at);
    void SetFlags(int32_t index, uint32_t flags);
    void SetCategoryFlags(int32_t category, uint32_t flags);
    // The records of [first, end) into the buffer, its position kept.
    void WriteData(Buffer_Standard* buffer, uint32_t fields, int32_t first, int32_t end) const;
    // The sprite frame at each particle the mask and category choose: in its
    // own colour, or (ext) in one colour, scaled and turned (radians).
    void Draw(uint32_t mask, int32_t category, int32_t sprite, int32_t frame) const;
    void DrawExt(uint32_t mask, int32_t category, int32_t sprite, int32_t frame, float xscale, float yscale,
                 float angle, int32_t colour, float alpha) const;

    PhysicsParticleGroupDef m_pending;
    int32_t EndGroup();
    // The group in a slot, null when the slot is outside the table or free.
    PhysicsParticleGroup* Group(int32_t slot);
    int32_t GroupTableSize() const { return int32_t(m_groups.size()); }
    void JoinGroups(int32_t to, int32_t from);
    void DeleteGroup(int32_t slot);
    // The flags scripts see (internal bits hidden) and their change.
    static uint32_t VisibleGroupFlags(const PhysicsParticleGroup& group) {
        return group.groupFlags & ~kPhysicsGroupInternal;
    }
    void SetGroupFlags(PhysicsParticleGroup& group, uint32_t flags);
    // Unconverted figures: mass, inertia; centre and velocity in metres.
    float GroupMass(const PhysicsParticleGroup& group) const;
    b2Vec2 GroupCentre(const PhysicsParticleGroup& group) const;
    b2Vec2 GroupVelocity(const PhysicsParticleGroup& group) const;
    float GroupInertia(const PhysicsParticleGroup& group) const;
    float GroupAngularVelocity(const PhysicsParticleGroup& group) const;

    // Bonds as the solver keeps them (for tests and drawing).
    int32_t PairCount() const { return int32_t(m_pairs.size()); }
    int32_t TriadCount() const { return int32_t(m_triads.size()); }

    // One world step of dt seconds, before the bodies move.
    void Step(float dt);

    // The mass terms of one side of a damped contact.
    struct RigidSide {
        float invMass = 0, invInertia = 0, arm = 0;
    };

private:
    struct Contact {
        int32_t a, b;
        uint32_t flags;  // both particles' flags together
        float weight;
        b2Vec2 normal;  // from a to b
    };
    struct BodyContact {
        int32_t index;
        b2Body* body;
        b2Fixture* fixture;
        float weight;
        b2Vec2 normal;  // into the body
        float mass;     // the effective mass of the pair
    };
    struct Pair {
        int32_t a, b;
        uint32_t flags;
        float strength, distance;
    };
    struct Triad {
        int32_t a, b, c;
        uint32_t flags;
        float strength;
        b2Vec2 pa, pb, pc;  // rest offsets from the centroid
    };
    struct Proxy {
        uint32_t tag;  // cell row and column
        int32_t index;
        bool operator<(const Proxy& o) const { return tag < o.tag || (tag == o.tag && index < o.index); }
    };
    struct RigidContact {
        int32_t contact;
        bool body;
        float target, impulse = 0;
        RigidSide a, b;
    };
    struct BodyFrame {
        b2Body* body;
        b2Transform previous;
        bool operator<(const BodyFrame& o) const { return body < o.body; }
    };

    // ---- physics_particles.cpp
    float Diameter() const { return 2.0f * m_radius; }
    float ParticleMass() const;
    float ParticleInvMass() const;
    // A wall particle is infinitely heavy against bodies: what a body's
    // impulse changes in its speed is nothing, whatever the body weighs.
    float InvMassOf(size_t index, float invMass) const {
        return (m_flags[index] & kPhysicsParticleWall) ? 0.0f : invMass;
    }
    int32_t Append(uint32_t flags, const b2Vec2& position, const b2Vec2& velocity, const uint8_t colour[4],
                   int32_t category, int32_t group);
    void RemoveMarked();
    void RefreshAllFlags();
    // The particles reordered: order[k] is the old index of new index k.
    void Reorder(const std::vector<int32_t>& order);
    // Each group's range from its particles (empty groups: [0, 0)).
    void Reindex();
    void ApplyForce(int32_t index, const b2Vec2& force);

    // ---- physics_particle_contacts.cpp
    void SortProxies();
    // The world's non-sensor fixtures whose boxes touch the box, into m_fixtures.
    void GatherFixtures(const b2AABB& box);
    // The particles in cells touching the box, into `found` (cleared first).
    void FindInBox(const b2AABB& box, std::vector<int32_t>& found) const;
    void FindContacts(bool withListener);
    void FindBodyContacts();
    void ComputeWeights();

    // ---- physics_particle_behaviours.cpp
    void SolveForces();
    void SolveViscous();
    void SolveRepulsive();
    void SolvePowder();
    void SolveTensile();
    void SolveSolid();
    void SolveColourMixing();
    void SolveStaticPressure();
    void SolvePressure();
    void SolveDamping();
    void SolveElastic();
    void SolveSpring();
    void SolveBarrier();

    // ---- physics_particle_coupling.cpp
    void PressureOnBodies();
    void DampingOnBodies();
    void ViscousOnBodies();
    void ExtraDampingOnBodies();
    void SolveRigidDamping();
    void SolveCollision();
    void RememberBodies();
    b2Transform PreviousTransform(b2Body* body) const;

    // ---- physics_particle_groups.cpp
    int32_t FreeSlot();
    void UpdateStatistics(const PhysicsParticleGroup& group) const;
    b2Vec2 GroupVelocityAt(const PhysicsParticleGroup* group, int32_t index, const b2Vec2& point) const;
    void SolveRigid();
    void ComputeDepth();
    bool CanBeConnected(int32_t index) const;
    // Bonds among particles that `member` accepts, of which `needed` one is.
    template <class Member, class Needed>
    void MakeBonds(Member member, Needed needed);
    void RemoveDuplicateBonds();
    void MakeReactiveBonds();

    CPhysicsWorld* m_world;
    float m_step = 0;  // the current step's length
    int64_t m_stamp = 0;
    uint32_t m_allFlags = 0, m_allGroupFlags = 0;

    // The particles, one entry each per array.
    std::vector<uint32_t> m_flags;
    std::vector<b2Vec2> m_position, m_velocity, m_force;
    std::vector<uint8_t> m_colour;  // r, g, b, a
    std::vector<int32_t> m_category, m_group;
    std::vector<float> m_weight, m_staticPressure, m_accumulation, m_depth;
    std::vector<b2Vec2> m_accumulation2;
    bool m_hasForce = false;

    std::vector<std::unique_ptr<PhysicsParticleGroup>> m_groups;  // a free slot is null

    // Per step, kept for their capacity.
    std::vector<Proxy> m_proxies;
    std::vector<Contact> m_contacts, m_previousContacts;
    std::vector<BodyContact> m_bodyContacts, m_previousBodyContacts;
    std::vector<BodyFrame> m_bodyFrames;
    std::vector<RigidContact> m_rigidContacts;
    std::vector<b2Fixture*> m_fixtures;
    std::vector<int32_t> m_newIndex, m_found;
    std::vector<Pair> m_pairs;
    std::vector<Triad> m_triads;
};
