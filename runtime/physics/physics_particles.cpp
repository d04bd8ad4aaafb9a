// Physics particles: creation and removal, groups filled from shapes on a
// grid, the per-step motion (gravity, liquid pressure through a spatial
// grid, damping of approaching pairs, fixtures kept out by ray casts and
// distance tests), the data records scripts copy into buffers, and drawing.
#include "runtime/physics/physics_particles.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include <box2d/b2_distance.h>

#include "runtime/core/value.h"
#include "runtime/io/buffer.h"
#include "runtime/physics/physics_fixture.h"
#include "runtime/physics/physics_world.h"
#include "runtime/sprite/sprite.h"
#include "runtime/sprite/sprite_table.h"

namespace {

// Particles are laid out at three quarters of their diameter apart.
constexpr float kStride = 0.75f;
// Liquid particles rest a stride apart; the share of a closer approach that
// their pressure undoes per step (more makes a settled pool boil).
constexpr float kPressure = 0.1f;

void SetColour(PhysicsParticle& p, int32_t colour, float alpha) {
    p.r = uint8_t(colour & 0xFF);
    p.g = uint8_t((colour >> 8) & 0xFF);
    p.b = uint8_t((colour >> 16) & 0xFF);
    p.a = uint8_t(int32_t(alpha * 255.0f) & 0xFF);
}

bool Chosen(const PhysicsParticle& p, uint32_t mask, int32_t category) {
    return (p.flags == 0 || (p.flags & mask) != 0) && (category == 0 || category == p.category);
}

// The fixtures whose boxes a particle's path touches.
class Gather : public b2QueryCallback {
public:
    std::vector<b2Fixture*> fixtures;
    bool ReportFixture(b2Fixture* fixture) override {
        if (!fixture->IsSensor()) fixtures.push_back(fixture);
        return true;
    }
};

int64_t CellKey(int32_t x, int32_t y) {
    return int64_t(uint64_t(uint32_t(x)) << 32 | uint32_t(y));
}

}  // namespace

// ---- Particles ----------------------------------------------------------------------------------

int32_t PhysicsParticles::Append(const PhysicsParticle& particle) {
    if (m_maxCount > 0 && Count() >= m_maxCount) return -1;
    m_particles.push_back(particle);
    return Count() - 1;
}

int32_t PhysicsParticles::Create(uint32_t flags, float x, float y, float vx, float vy, int32_t colour, float alpha,
                                 int32_t category) {
    const float s = m_world->m_scale;
    PhysicsParticle p;
    p.flags = flags;
    p.position.Set(x * s, y * s);
    p.velocity.Set(vx * s, vy * s);
    SetColour(p, colour, alpha);
    p.category = category;
    if (!Physics_Finite(p.position.x) || !Physics_Finite(p.position.y) || !Physics_Finite(p.velocity.x) ||
        !Physics_Finite(p.velocity.y)) {
        Physics_AssertHandler(false, "b2IsValid(position)");
        return -1;
    }
    return Append(p);
}

void PhysicsParticles::Delete(int32_t index) {
    if (index >= 0 && index < Count()) m_particles[size_t(index)].flags |= kPhysicsParticleRemoved;
}

int32_t PhysicsParticles::DeleteInShape(const b2Shape& shape, const b2Transform& at) {
    int32_t count = 0;
    for (PhysicsParticle& p : m_particles)
        if (!(p.flags & kPhysicsParticleRemoved) && shape.TestPoint(at, p.position)) {
            p.flags |= kPhysicsParticleRemoved;
            ++count;
        }
    return count;
}

void PhysicsParticles::SetFlags(int32_t index, uint32_t flags) {
    if (index >= 0 && index < Count()) m_particles[size_t(index)].flags = flags;
}

void PhysicsParticles::SetCategoryFlags(int32_t category, uint32_t flags) {
    for (PhysicsParticle& p : m_particles)
        if (category == 0 || p.category == category) p.flags = flags;
}

void PhysicsParticles::WriteData(Buffer_Standard* buffer, uint32_t fields, int32_t first, int32_t end) const {
    if (!buffer || first < 0 || first >= Count() || end < first || end > Count()) return;
    const int32_t start = buffer->position;
    const float s = m_world->m_scale;
    auto write = [&](int type, double v) {
        RValue value(v);
        buffer->Write(type, &value);
    };
    for (int32_t i = first; i < end; ++i) {
        const PhysicsParticle& p = m_particles[size_t(i)];
        if (fields & 1) write(BUFFER_DT_U32, double(p.flags));
        if (fields & 2) write(BUFFER_DT_F32, double(p.position.x / s)), write(BUFFER_DT_F32, double(p.position.y / s));
        if (fields & 4) write(BUFFER_DT_F32, double(p.velocity.x / s)), write(BUFFER_DT_F32, double(p.velocity.y / s));
        if (fields & 8)
            write(BUFFER_DT_U32, double(uint32_t(p.a) << 24 | uint32_t(p.r) << 16 | uint32_t(p.g) << 8 | p.b));
        if (fields & 16) write(BUFFER_DT_S32, double(p.category));
    }
    buffer->Seek(0, start);
}

void PhysicsParticles::Draw(uint32_t mask, int32_t category, int32_t spriteIndex, int32_t frame) const {
    CSprite* sprite = Sprite_Get(spriteIndex);
    if (!sprite || sprite->m_numFrames <= 0) return;
    const int32_t n = sprite->m_numFrames;
    const float f = float(((frame % n) + n) % n);
    const float s = m_world->m_scale;
    for (const PhysicsParticle& p : m_particles) {
        if (!Chosen(p, mask, category)) continue;
        const int32_t colour = int32_t(p.b) << 16 | int32_t(p.g) << 8 | p.r;
        sprite->Draw(f, p.position.x / s, p.position.y / s, 1.0f, 1.0f, 0.0f, colour, float(p.a) / 255.0f);
    }
}

void PhysicsParticles::DrawExt(uint32_t mask, int32_t category, int32_t spriteIndex, int32_t frame, float xscale,
                               float yscale, float angle, int32_t colour, float alpha) const {
    CSprite* sprite = Sprite_Get(spriteIndex);
    if (!sprite || sprite->m_numFrames <= 0) return;
    const int32_t n = sprite->m_numFrames;
    const float f = float(((frame % n) + n) % n);
    const float s = m_world->m_scale;
    const float degrees = std::fabs(angle) >= 0.001f ? angle * 180.0f / kPhysicsPi : 0.0f;
    const float a = float(std::clamp(int32_t(alpha * 255.0f), 0, 255)) / 255.0f;
    for (const PhysicsParticle& p : m_particles)
        if (Chosen(p, mask, category))
            sprite->Draw(f, p.position.x / s, p.position.y / s, xscale, yscale, degrees, colour & 0xFFFFFF, a);
}

// ---- Groups ------------------------------------------------------------------------------------

PhysicsParticleGroup* PhysicsParticles::Group(int32_t slot) {
    return slot >= 0 && slot < GroupTableSize() ? m_groups[size_t(slot)].get() : nullptr;
}

void PhysicsParticles::Reindex() {
    for (auto& group : m_groups)
        if (group) group->first = group->last = 0;
    std::vector<bool> seen(m_groups.size(), false);
    for (int32_t i = 0; i < Count(); ++i) {
        const int32_t slot = m_particles[size_t(i)].group;
        PhysicsParticleGroup* group = Group(slot);
        if (!group) continue;
        if (!seen[size_t(slot)]) group->first = i, seen[size_t(slot)] = true;
        group->last = i + 1;
    }
}

int32_t PhysicsParticles::EndGroup() {
    const PhysicsParticleGroupDef& def = m_pending;
    b2PolygonShape polygon;
    const b2Shape* shape = nullptr;
    switch (def.shape) {
        case PhysicsParticleGroupDef::Shape::Circle:
            shape = &def.circle;
            break;
        case PhysicsParticleGroupDef::Shape::Box:
            shape = &def.box;
            break;
        case PhysicsParticleGroupDef::Shape::Polygon:
            if (!Physics_AssertHandler(def.polygon.size() >= 3, "count >= 3") || !Physics_CheckPolygon(def.polygon))
                return -1;
            polygon.Set(def.polygon.data(), int32(def.polygon.size()));
            shape = &polygon;
            break;
        case PhysicsParticleGroupDef::Shape::None:
            break;
    }
    if (!Physics_Finite(def.position.x) || !Physics_Finite(def.position.y) || !Physics_Finite(def.angle)) {
        Physics_AssertHandler(false, "b2IsValid(position)");
        return -1;
    }

    int32_t slot = -1;
    for (int32_t i = 0; i < GroupTableSize() && slot < 0; ++i)
        if (!m_groups[size_t(i)]) slot = i;
    if (slot < 0) {
        const int32_t n = GroupTableSize();
        m_groups.resize(size_t((n + 1) * 3 / 2));
        slot = n;
    }
    auto group = std::make_unique<PhysicsParticleGroup>();
    group->groupFlags = def.groupFlags;
    group->position = def.position;
    group->angle = def.angle;
    group->first = group->last = Count();
    m_groups[size_t(slot)] = std::move(group);

    if (shape) {
        const b2Transform at(def.position, b2Rot(def.angle));
        b2AABB box;
        shape->ComputeAABB(&box, at, 0);
        const float stride = kStride * 2.0f * m_radius;
        if (stride > 0.0f && Physics_Finite(box.lowerBound.x) && Physics_Finite(box.upperBound.y)) {
            for (float y = std::floor(box.lowerBound.y / stride) * stride; y < box.upperBound.y; y += stride)
                for (float x = std::floor(box.lowerBound.x / stride) * stride; x < box.upperBound.x; x += stride) {
                    const b2Vec2 point(x, y);
                    if (!shape->TestPoint(at, point)) continue;
                    PhysicsParticle p;
                    p.flags = def.flags;
                    p.position = point;
                    const b2Vec2 arm = point - def.position;
                    p.velocity = def.linearVelocity + b2Cross(def.angularVelocity, arm);
                    p.r = def.r, p.g = def.g, p.b = def.b, p.a = def.a;
                    p.category = def.category;
                    p.group = slot;
                    if (Append(p) < 0) break;
                }
        }
    }
    Reindex();
    return slot;
}

void PhysicsParticles::JoinGroups(int32_t to, int32_t from) {
    if (!Group(to) || !Group(from) || to == from) return;
    // The joined particles move to follow the group they join, so every
    // group stays one range.
    std::vector<PhysicsParticle> moved;
    for (const PhysicsParticle& p : m_particles)
        if (p.group == from) moved.push_back(p);
    m_particles.erase(std::remove_if(m_particles.begin(), m_particles.end(),
                                     [&](const PhysicsParticle& p) { return p.group == from; }),
                      m_particles.end());
    for (PhysicsParticle& p : moved) p.group = to;
    Reindex();
    const PhysicsParticleGroup* target = Group(to);
    const int32_t at = target->last > target->first ? target->last : Count();
    m_particles.insert(m_particles.begin() + at, moved.begin(), moved.end());
    m_groups[size_t(from)].reset();
    Reindex();
}

void PhysicsParticles::DeleteGroup(int32_t slot) {
    if (!Group(slot)) return;
    for (PhysicsParticle& p : m_particles)
        if (p.group == slot) {
            p.flags |= kPhysicsParticleRemoved;
            p.group = -1;
        }
    m_groups[size_t(slot)].reset();
}

float PhysicsParticles::ParticleMass() const {
    const float stride = kStride * 2.0f * m_radius;
    return m_density * stride * stride;
}

float PhysicsParticles::GroupMass(const PhysicsParticleGroup& group) const {
    return ParticleMass() * float(group.last - group.first);
}

b2Vec2 PhysicsParticles::GroupCentre(const PhysicsParticleGroup& group) const {
    b2Vec2 sum(0, 0);
    for (int32_t i = group.first; i < group.last; ++i) sum += m_particles[size_t(i)].position;
    const int32_t n = group.last - group.first;
    return n > 0 ? (1.0f / float(n)) * sum : sum;
}

b2Vec2 PhysicsParticles::GroupVelocity(const PhysicsParticleGroup& group) const {
    b2Vec2 sum(0, 0);
    for (int32_t i = group.first; i < group.last; ++i) sum += m_particles[size_t(i)].velocity;
    const int32_t n = group.last - group.first;
    return n > 0 ? (1.0f / float(n)) * sum : sum;
}

float PhysicsParticles::GroupInertia(const PhysicsParticleGroup& group) const {
    const b2Vec2 centre = GroupCentre(group);
    float sum = 0;
    for (int32_t i = group.first; i < group.last; ++i)
        sum += b2DistanceSquared(m_particles[size_t(i)].position, centre);
    return ParticleMass() * sum;
}

float PhysicsParticles::GroupAngularVelocity(const PhysicsParticleGroup& group) const {
    const float inertia = GroupInertia(group);
    if (!(inertia > 0.0f)) return 0.0f;
    const b2Vec2 centre = GroupCentre(group), velocity = GroupVelocity(group);
    float sum = 0;
    for (int32_t i = group.first; i < group.last; ++i) {
        const PhysicsParticle& p = m_particles[size_t(i)];
        sum += b2Cross(p.position - centre, p.velocity - velocity);
    }
    return ParticleMass() * sum / inertia;
}

// ---- The step -------------------------------------------------------------------------------------

void PhysicsParticles::RemoveMarked() {
    const auto marked = [](const PhysicsParticle& p) { return (p.flags & kPhysicsParticleRemoved) != 0; };
    if (std::none_of(m_particles.begin(), m_particles.end(), marked)) return;
    m_particles.erase(std::remove_if(m_particles.begin(), m_particles.end(), marked), m_particles.end());
    Reindex();
}

void PhysicsParticles::PushApart(float dt) {
    const float d = 2.0f * m_radius;
    const float rest = kStride * d;
    if (!(d > 0.0f)) return;
    std::unordered_map<int64_t, std::vector<int32_t>> grid;
    auto cell = [&](const b2Vec2& p) {
        return std::pair<int32_t, int32_t>(int32_t(std::floor(p.x / d)), int32_t(std::floor(p.y / d)));
    };
    for (int32_t i = 0; i < Count(); ++i) {
        auto [cx, cy] = cell(m_particles[size_t(i)].position);
        grid[CellKey(cx, cy)].push_back(i);
    }
    const float damping = std::clamp(m_damping, 0.0f, 1.0f);
    for (int32_t i = 0; i < Count(); ++i) {
        PhysicsParticle& a = m_particles[size_t(i)];
        auto [cx, cy] = cell(a.position);
        for (int32_t gy = cy - 1; gy <= cy + 1; ++gy)
            for (int32_t gx = cx - 1; gx <= cx + 1; ++gx) {
                auto it = grid.find(CellKey(gx, gy));
                if (it == grid.end()) continue;
                for (int32_t j : it->second) {
                    if (j <= i) continue;
                    PhysicsParticle& b = m_particles[size_t(j)];
                    const b2Vec2 delta = b.position - a.position;
                    const float dist2 = delta.LengthSquared();
                    if (dist2 >= rest * rest) continue;
                    const float dist = std::sqrt(dist2);
                    const b2Vec2 n = dist > b2_epsilon ? (1.0f / dist) * delta : b2Vec2(1, 0);
                    const bool wallA = a.flags & kPhysicsParticleWall, wallB = b.flags & kPhysicsParticleWall;
                    if (wallA && wallB) continue;
                    const float shareA = wallA ? 0.0f : wallB ? 1.0f : 0.5f, shareB = 1.0f - shareA;
                    const float push = kPressure * (rest - dist) / dt;
                    a.velocity -= (push * shareA) * n;
                    b.velocity += (push * shareB) * n;
                    const float closing = b2Dot(b.velocity - a.velocity, n);
                    if (closing < 0.0f) {
                        a.velocity += (closing * damping * shareA) * n;
                        b.velocity -= (closing * damping * shareB) * n;
                    }
                }
            }
    }
}

void PhysicsParticles::Collide(PhysicsParticle& p, const b2Vec2& from) {
    const float r = m_radius;
    b2AABB box;
    box.lowerBound = b2Min(from, p.position) - b2Vec2(r, r);
    box.upperBound = b2Max(from, p.position) + b2Vec2(r, r);
    Gather gather;
    m_world->World()->QueryAABB(&gather, box);
    b2CircleShape point;
    point.m_radius = 0.0f;
    for (b2Fixture* fixture : gather.fixtures) {
        // A path through the fixture stops at its surface.
        b2RayCastInput ray{from, p.position, 1.0f};
        b2RayCastOutput hit;
        if (b2DistanceSquared(from, p.position) > 0.0f && fixture->RayCast(&hit, ray, 0)) {
            p.position = from + hit.fraction * (p.position - from) + b2_linearSlop * hit.normal;
            const float inward = b2Dot(p.velocity, hit.normal);
            if (inward < 0.0f) p.velocity -= inward * hit.normal;
        }
        // Closer than its radius: pushed out along the shortest way.
        b2DistanceInput input;
        input.proxyA.Set(&point, 0);
        input.proxyB.Set(fixture->GetShape(), 0);
        input.transformA = b2Transform(p.position, b2Rot(0.0f));
        input.transformB = fixture->GetBody()->GetTransform();
        input.useRadii = true;
        b2SimplexCache cache;
        cache.count = 0;
        b2DistanceOutput output;
        b2Distance(&output, &cache, &input);
        if (output.distance >= r || output.distance <= 0.0f) continue;
        const b2Vec2 n = (1.0f / output.distance) * (output.pointA - output.pointB);
        p.position += (r - output.distance) * n;
        const float inward = b2Dot(p.velocity, n);
        if (inward < 0.0f) p.velocity -= inward * n;
    }
}

void PhysicsParticles::Step(float dt) {
    if (!(dt > 0.0f)) return;
    RemoveMarked();
    if (m_particles.empty()) return;
    const b2Vec2 gravity = m_gravityScale * m_world->World()->GetGravity();
    for (PhysicsParticle& p : m_particles)
        if (!(p.flags & kPhysicsParticleWall)) p.velocity += dt * gravity;
    PushApart(dt);
    for (PhysicsParticle& p : m_particles) {
        if (p.flags & kPhysicsParticleWall) continue;
        const b2Vec2 from = p.position;
        p.position += dt * p.velocity;
        Collide(p, from);
    }
}
