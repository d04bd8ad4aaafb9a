// The physics particles of a world: our own layer beside the rigid-body
// library, which has none. Particles carry flags, a position and velocity
// (metres), a colour and a category; groups are contiguous index ranges
// made together from one shape. Each world step moves them under gravity,
// lets liquid particles push apart through a spatial grid and keeps them
// out of the world's fixtures; particles marked for removal go at the
// next step, later ones moving down.
//
// Flag values (the bits scripts pass): 0 a plain liquid particle; 2 the
// removal mark; 4 a wall particle, which never moves. Other bits are kept
// and reported, and select particles for drawing, but change nothing.
#pragma once

#include <box2d/box2d.h>

#include <cstdint>
#include <memory>
#include <vector>

class Buffer_Standard;
class CPhysicsWorld;

constexpr uint32_t kPhysicsParticleRemoved = 1u << 1;
constexpr uint32_t kPhysicsParticleWall = 1u << 2;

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
    uint32_t groupFlags = 0;
    b2Vec2 position{0, 0};
    float angle = 0;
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

class PhysicsParticles {
public:
    explicit PhysicsParticles(CPhysicsWorld* world) : m_world(world) {}

    // Settings as the scripts see them (metres for the radius).
    int32_t m_maxCount = 0;  // 0: no limit
    float m_radius = 1.0f;
    float m_density = 1.0f;
    float m_damping = 1.0f;
    float m_gravityScale = 1.0f;

    int32_t Count() const { return int32_t(m_particles.size()); }
    const PhysicsParticle& At(int32_t i) const { return m_particles[size_t(i)]; }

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
    // Unconverted library-style figures: mass, inertia; centre and velocity in metres.
    float GroupMass(const PhysicsParticleGroup& group) const;
    b2Vec2 GroupCentre(const PhysicsParticleGroup& group) const;
    b2Vec2 GroupVelocity(const PhysicsParticleGroup& group) const;
    float GroupInertia(const PhysicsParticleGroup& group) const;
    float GroupAngularVelocity(const PhysicsParticleGroup& group) const;

    // One world step of dt seconds.
    void Step(float dt);

private:
    float ParticleMass() const;
    void RemoveMarked();
    void PushApart(float dt);
    void Collide(PhysicsParticle& p, const b2Vec2& from);
    int32_t Append(const PhysicsParticle& particle);
    // Each group's range from its particles (empty groups: [0, 0)).
    void Reindex();

    CPhysicsWorld* m_world;
    std::vector<PhysicsParticle> m_particles;
    std::vector<std::unique_ptr<PhysicsParticleGroup>> m_groups;  // a free slot is null
};
