// Physics particles: creation and removal (marked particles go at the next
// step, survivors keeping their order), the particles' arrays and their
// reordering, the data records scripts copy into buffers, drawing, and the
// order of one step. The contacts, the behaviours, the coupling with bodies
// and the groups are in the files beside this one.
#include "runtime/physics/physics_particles.h"

#include <algorithm>
#include <cmath>

#include "runtime/core/value.h"
#include "runtime/io/buffer.h"
#include "runtime/physics/physics_world.h"
#include "runtime/sprite/sprite.h"
#include "runtime/sprite/sprite_table.h"

namespace {

// Particles are laid out at three quarters of their diameter apart, which
// also sets their mass.
constexpr float kStride = 0.75f;

// Script colours keep red in the lowest byte: 0x336699 gives r 0x99, g 0x66, b 0x33. Alpha is cut,
// not rounded, so 0.5 becomes 127.
void ColourBytes(uint8_t out[4], int32_t colour, float alpha) {
    out[0] = uint8_t(colour & 0xFF);
    out[1] = uint8_t((colour >> 8) & 0xFF);
    out[2] = uint8_t((colour >> 16) & 0xFF);
    out[3] = uint8_t(int32_t(alpha * 255.0f) & 0xFF);
}

// A particle with no flag bits passes whatever the mask is, since no mask could name it; a mask of
// 0 therefore chooses only those. Category 0 as the request stands for every category.
bool Chosen(uint32_t flags, int32_t own, uint32_t mask, int32_t category) {
    return (flags == 0 || (flags & mask) != 0) && (category == 0 || category == own);
}

// Reorders one array by `order` (new k takes old order[k]) through `scratch`.
template <class T>
void Permute(std::vector<T>& values, const std::vector<int32_t>& order) {
    std::vector<T> moved(values.size());
    // With order {2, 0, 1}, values {a, b, c} become {c, a, b}. The order must name each old index
    // once, or entries would be lost or doubled.
    for (size_t k = 0; k < order.size(); ++k) moved[k] = values[size_t(order[k])];
    values.swap(moved);
}

}  // namespace

PhysicsParticles::~PhysicsParticles() = default;

// With the default radius of 0.5 and density of 1 the stride is 0.75 and the mass 0.5625. It is
// worked out on each call, so a changed radius or density counts at once for particles that
// already exist.
float PhysicsParticles::ParticleMass() const {
    const float stride = kStride * Diameter();
    return m_density * stride * stride;
}

float PhysicsParticles::ParticleInvMass() const {
    const float m = ParticleMass();
    // A zero radius or density gives an inverse mass of 0 instead of a division by zero.
    return m > 0.0f ? 1.0f / m : 0.0f;
}

// Gathers one particle from the separate arrays. The index is not checked here, so the caller must
// keep it within [0, Count()).
PhysicsParticle PhysicsParticles::At(int32_t i) const {
    PhysicsParticle p;
    const size_t k = size_t(i);
    p.flags = m_flags[k];
    p.position = m_position[k];
    p.velocity = m_velocity[k];
    p.r = m_colour[4 * k], p.g = m_colour[4 * k + 1], p.b = m_colour[4 * k + 2], p.a = m_colour[4 * k + 3];
    p.category = m_category[k];
    p.group = m_group[k];
    return p;
}

// ---- Particles ----------------------------------------------------------------------------------

int32_t PhysicsParticles::Append(uint32_t flags, const b2Vec2& position, const b2Vec2& velocity,
                                 const uint8_t colour[4], int32_t category, int32_t group) {
    // Marked particles still count against the limit, because they keep their entries until the
    // next step removes them.
    if (m_maxCount > 0 && Count() >= m_maxCount) return -1;
    // Every per-particle array grows by one entry here (the colours by four bytes). An array added
    // to the class must also be handled in Reorder and RemoveMarked, or its entries would no
    // longer line up with the indices.
    m_flags.push_back(flags);
    m_position.push_back(position);
    m_velocity.push_back(velocity);
    m_force.emplace_back(0.0f, 0.0f);
    m_colour.insert(m_colour.end(), colour, colour + 4);
    m_category.push_back(category);
    m_group.push_back(group);
    m_weight.push_back(0.0f);
    m_staticPressure.push_back(0.0f);
    m_accumulation.push_back(0.0f);
    m_depth.push_back(0.0f);
    m_accumulation2.emplace_back(0.0f, 0.0f);
    // Keeps the summary a superset of the flags in use, so no behaviour is missed; RefreshAllFlags
    // narrows it again.
    m_allFlags |= flags;
    // The index holds only until a removal or a reordering moves the particle.
    return Count() - 1;
}

int32_t PhysicsParticles::Create(uint32_t flags, float x, float y, float vx, float vy, int32_t colour, float alpha,
                                 int32_t category) {
    const float s = m_world->m_scale;
    const b2Vec2 position(x * s, y * s), velocity(vx * s, vy * s);
    // The test comes after scaling, so finite input that overflows in the conversion is refused
    // too. The result is then -1, the same as when the limit is reached.
    if (!Physics_Finite(position.x) || !Physics_Finite(position.y) || !Physics_Finite(velocity.x) ||
        !Physics_Finite(velocity.y)) {
        Physics_AssertHandler(false, "b2IsValid(position)");
        return -1;
    }
    uint8_t bytes[4];
    ColourBytes(bytes, colour, alpha);
    return Append(flags, position, velocity, bytes, category, -1);
}

// Only marks the particle, so other indices stay valid until the next step. An index out of range
// is ignored, and marking twice does no harm.
void PhysicsParticles::Delete(int32_t index) {
    if (index >= 0 && index < Count()) m_flags[size_t(index)] |= kPhysicsParticleZombie;
}

int32_t PhysicsParticles::DeleteInShape(const b2Shape& shape, const b2Transform& at) {
    int32_t count = 0;
    for (int32_t i = 0; i < Count(); ++i) {
        uint32_t& flags = m_flags[size_t(i)];
        // Particles already marked are passed over, so the count holds only those newly marked.
        // The point is tested in metres, so the shape and transform must be in metres as well.
        if (!(flags & kPhysicsParticleZombie) && shape.TestPoint(at, m_position[size_t(i)])) {
            flags |= kPhysicsParticleZombie;
            ++count;
        }
    }
    return count;
}

void PhysicsParticles::SetFlags(int32_t index, uint32_t flags) {
    if (index < 0 || index >= Count()) return;
    // The whole word is replaced, not merged; passing the removal bit marks the particle just as
    // Delete does.
    m_flags[size_t(index)] = flags;
    m_allFlags |= flags;
}

void PhysicsParticles::SetCategoryFlags(int32_t category, uint32_t flags) {
    for (int32_t i = 0; i < Count(); ++i)
        if (category == 0 || m_category[size_t(i)] == category) {
            m_flags[size_t(i)] = flags;
            // Bits that were just replaced may linger in the summary until the next step; that
            // costs a needless pass at most, while a missing bit would skip a behaviour.
            m_allFlags |= flags;
        }
}

void PhysicsParticles::WriteData(Buffer_Standard* buffer, uint32_t fields, int32_t first, int32_t end) const {
    // A bad range writes nothing at all instead of being trimmed. With first equal to end the call
    // is valid but writes no records.
    if (!buffer || first < 0 || first >= Count() || end < first || end > Count()) return;
    const int32_t start = buffer->position;
    const float s = m_world->m_scale;
    auto write = [&](int type, double v) {
        // A double holds every 32-bit integer exactly, so flags and colours pass through the value
        // unharmed.
        RValue value(v);
        buffer->Write(type, &value);
    };
    for (int32_t i = first; i < end; ++i) {
        const size_t k = size_t(i);
        const b2Vec2 p = m_position[k], v = m_velocity[k];
        const uint8_t* c = &m_colour[4 * k];
        // The field order is fixed whatever the mask: flags, position, velocity, colour, category.
        // A mask of 31 gives seven values of four bytes, so 28 bytes of data per particle; readers
        // depend on this order.
        if (fields & 1) write(BUFFER_DT_U32, double(m_flags[k]));
        if (fields & 2) write(BUFFER_DT_F32, double(p.x / s)), write(BUFFER_DT_F32, double(p.y / s));
        if (fields & 4) write(BUFFER_DT_F32, double(v.x / s)), write(BUFFER_DT_F32, double(v.y / s));
        // Packed with alpha on top and blue lowest, unlike script colours: r 0x99, g 0x66, b 0x33,
        // a 0xFF gives 0xFF996633.
        if (fields & 8) write(BUFFER_DT_U32, double(uint32_t(c[3]) << 24 | uint32_t(c[0]) << 16 | uint32_t(c[1]) << 8 | c[2]));
        if (fields & 16) write(BUFFER_DT_S32, double(m_category[k]));
    }
    // Goes back to where writing began, so the caller can read the records straight away.
    buffer->Seek(0, start);
}

void PhysicsParticles::Draw(uint32_t mask, int32_t category, int32_t spriteIndex, int32_t frame) const {
    CSprite* sprite = Sprite_Get(spriteIndex);
    // The frame count must be positive, as the modulo below divides by it.
    if (!sprite || sprite->m_numFrames <= 0) return;
    const int32_t n = sprite->m_numFrames;
    // Wraps negative frames too: with 4 frames, -1 % 4 is -1, adding 4 gives 3, so the last frame
    // is drawn.
    const float f = float(((frame % n) + n) % n);
    const float s = m_world->m_scale;
    for (int32_t i = 0; i < Count(); ++i) {
        const size_t k = size_t(i);
        if (!Chosen(m_flags[k], m_category[k], mask, category)) continue;
        const uint8_t* c = &m_colour[4 * k];
        // Puts the stored bytes back into the script order, red lowest, undoing ColourBytes.
        const int32_t colour = int32_t(c[2]) << 16 | int32_t(c[1]) << 8 | c[0];
        sprite->Draw(f, m_position[k].x / s, m_position[k].y / s, 1.0f, 1.0f, 0.0f, colour, float(c[3]) / 255.0f);
    }
}

void PhysicsParticles::DrawExt(uint32_t mask, int32_t category, int32_t spriteIndex, int32_t frame, float xscale,
                               float yscale, float angle, int32_t colour, float alpha) const {
    CSprite* sprite = Sprite_Get(spriteIndex);
    if (!sprite || sprite->m_numFrames <= 0) return;
    const int32_t n = sprite->m_numFrames;
    const float f = float(((frame % n) + n) % n);
    const float s = m_world->m_scale;
    // Radians in, degrees for the sprite. Angles under 0.001 radians, about 0.06 degrees, become
    // exactly 0.
    const float degrees = std::fabs(angle) >= 0.001f ? angle * 180.0f / kPhysicsPi : 0.0f;
    // Alpha is clamped and cut to steps of 1/255, the same steps as the particles' own alpha: 0.5
    // is drawn as 127/255.
    const float a = float(std::clamp(int32_t(alpha * 255.0f), 0, 255)) / 255.0f;
    for (int32_t i = 0; i < Count(); ++i) {
        const size_t k = size_t(i);
        if (Chosen(m_flags[k], m_category[k], mask, category))
            sprite->Draw(f, m_position[k].x / s, m_position[k].y / s, xscale, yscale, degrees, colour & 0xFFFFFF, a);
    }
}

// ---- Order and removal ----------------------------------------------------------------------------

void PhysicsParticles::Reindex() {
    for (auto& group : m_groups)
        if (group) group->first = group->last = 0;
    // No slot has this number, so the first grouped particle always opens a range.
    int32_t previous = -2;
    for (int32_t i = 0; i < Count(); ++i) {
        const int32_t slot = m_group[size_t(i)];
        PhysicsParticleGroup* group = Group(slot);
        if (!group) continue;
        // Relies on each group's particles being contiguous; a second run of the same slot would
        // move the start. Slots {-1, 3, 3, 5} give group 3 the range [1, 3) and group 5 the range
        // [3, 4).
        if (slot != previous) group->first = i;
        group->last = i + 1;
        previous = slot;
    }
}

// The order must have exactly Count() entries, each old index once. Bonds survive with translated
// indices, while whatever can be found again is cleared.
void PhysicsParticles::Reorder(const std::vector<int32_t>& order) {
    Permute(m_flags, order);
    Permute(m_position, order);
    Permute(m_velocity, order);
    Permute(m_force, order);
    Permute(m_category, order);
    Permute(m_group, order);
    Permute(m_weight, order);
    Permute(m_staticPressure, order);
    Permute(m_accumulation, order);
    Permute(m_depth, order);
    Permute(m_accumulation2, order);
    // Colours take four bytes per particle, so Permute, which moves single entries, cannot be used
    // for them.
    std::vector<uint8_t> colour(m_colour.size());
    for (size_t k = 0; k < order.size(); ++k)
        std::copy_n(&m_colour[4 * size_t(order[k])], 4, &colour[4 * k]);
    m_colour.swap(colour);
    std::vector<int32_t> newIndex(order.size());
    // Inverts the order, since bonds hold old indices and need the new ones: {2, 0, 1} gives
    // newIndex {1, 2, 0}, and a pair (0, 2) becomes (1, 0).
    for (size_t k = 0; k < order.size(); ++k) newIndex[size_t(order[k])] = int32_t(k);
    for (Pair& pair : m_pairs) pair.a = newIndex[size_t(pair.a)], pair.b = newIndex[size_t(pair.b)];
    for (Triad& t : m_triads)
        t.a = newIndex[size_t(t.a)], t.b = newIndex[size_t(t.b)], t.c = newIndex[size_t(t.c)];
    // Contacts are found again at the next step; the listener's memory of
    // them is dropped rather than kept under stale indices.
    m_contacts.clear();
    m_previousContacts.clear();
    m_bodyContacts.clear();
    m_previousBodyContacts.clear();
    m_proxies.clear();
    Reindex();
    for (auto& group : m_groups)
        if (group) group->stamp = -1;
}

void PhysicsParticles::RemoveMarked() {
    const int32_t n = Count();
    int32_t kept = 0;
    bool any = false;
    // Looks first, so a step with nothing to remove leaves the arrays, contacts and proxies
    // untouched.
    for (int32_t i = 0; i < n; ++i) any |= (m_flags[size_t(i)] & kPhysicsParticleZombie) != 0;
    if (!any) return;
    m_newIndex.resize(size_t(n));
    for (int32_t i = 0; i < n; ++i) {
        const size_t k = size_t(i);
        const uint32_t flags = m_flags[k];
        if (flags & kPhysicsParticleZombie) {
            // The listener gets the old index, and that particle's entry is still whole: the
            // copies made so far went only to lower indices.
            if ((flags & kPhysicsParticleDestructionListener) && m_listener) m_listener->SayGoodbye(i);
            m_newIndex[k] = -1;
            if (PhysicsParticleGroup* group = Group(m_group[k])) {
                // Losing a member changes the depths in a solid group. RefreshAllFlags runs right
                // after this in Step and picks the bit up, so ComputeDepth runs in the same step.
                if (group->groupFlags & kPhysicsGroupSolid) group->groupFlags |= kPhysicsGroupNeedsUpdateDepth;
                group->stamp = -1;
            }
            continue;
        }
        // With index 1 of four marked, the table becomes {0, -1, 1, 2}. The target is never above
        // the source, so going upwards overwrites no survivor that is still to be copied.
        m_newIndex[k] = kept;
        if (kept != i) {
            const size_t to = size_t(kept);
            m_flags[to] = flags;
            m_position[to] = m_position[k];
            m_velocity[to] = m_velocity[k];
            m_force[to] = m_force[k];
            std::copy_n(&m_colour[4 * k], 4, &m_colour[4 * to]);
            m_category[to] = m_category[k];
            m_group[to] = m_group[k];
            m_weight[to] = m_weight[k];
            m_staticPressure[to] = m_staticPressure[k];
            m_accumulation[to] = m_accumulation[k];
            m_depth[to] = m_depth[k];
            m_accumulation2[to] = m_accumulation2[k];
        }
        ++kept;
    }
    const size_t size = size_t(kept);
    for (auto* v : {&m_position, &m_velocity, &m_force, &m_accumulation2}) v->resize(size);
    for (auto* v : {&m_category, &m_group}) v->resize(size);
    for (auto* v : {&m_weight, &m_staticPressure, &m_accumulation, &m_depth}) v->resize(size);
    m_flags.resize(size);
    m_colour.resize(4 * size);

    // Bonds end with a member; the others follow their particles.
    const auto alive = [&](int32_t i) { return m_newIndex[size_t(i)] >= 0; };
    // Bonds still hold old indices here, which is what the table expects; erasing must come before
    // the translation below, which would otherwise store -1 for a removed member.
    m_pairs.erase(std::remove_if(m_pairs.begin(), m_pairs.end(),
                                 [&](const Pair& p) { return !alive(p.a) || !alive(p.b); }),
                  m_pairs.end());
    for (Pair& p : m_pairs) p.a = m_newIndex[size_t(p.a)], p.b = m_newIndex[size_t(p.b)];
    m_triads.erase(std::remove_if(m_triads.begin(), m_triads.end(),
                                  [&](const Triad& t) { return !alive(t.a) || !alive(t.b) || !alive(t.c); }),
                   m_triads.end());
    for (Triad& t : m_triads)
        t.a = m_newIndex[size_t(t.a)], t.b = m_newIndex[size_t(t.b)], t.c = m_newIndex[size_t(t.c)];
    // The listener's memory of contacts follows too.
    auto remap = [&](auto& contacts, auto dead, auto move) {
        // The same order as for bonds: `dead` reads old indices, so it must run before `move`
        // rewrites them.
        contacts.erase(std::remove_if(contacts.begin(), contacts.end(), dead), contacts.end());
        for (auto& c : contacts) move(c);
    };
    remap(
        m_previousContacts, [&](const Contact& c) { return !alive(c.a) || !alive(c.b); },
        [&](Contact& c) { c.a = m_newIndex[size_t(c.a)], c.b = m_newIndex[size_t(c.b)]; });
    remap(
        m_previousBodyContacts, [&](const BodyContact& c) { return !alive(c.index); },
        [&](BodyContact& c) { c.index = m_newIndex[size_t(c.index)]; });
    m_contacts.clear();
    m_bodyContacts.clear();
    // Empty proxies make Step sort again before it looks for body contacts early in the step.
    m_proxies.clear();
    // An emptied group stays in its slot, counting nothing, until the script
    // deletes it: scripts know groups only by their slots.
    Reindex();
}

void PhysicsParticles::RefreshAllFlags() {
    // Rebuilt from nothing, so bits that no particle carries any more drop out and their passes
    // are skipped.
    m_allFlags = 0;
    for (uint32_t flags : m_flags) m_allFlags |= flags;
    m_allGroupFlags = 0;
    for (const auto& group : m_groups)
        if (group && group->last > group->first) m_allGroupFlags |= group->groupFlags;
}

void PhysicsParticles::ApplyForce(int32_t index, const b2Vec2& force) {
    // Walls take no force. The index is not checked, so it must be a current one.
    if (m_flags[size_t(index)] & kPhysicsParticleWall) return;
    m_force[size_t(index)] += force;
    m_hasForce = true;
}

// ---- The step -------------------------------------------------------------------------------------

void PhysicsParticles::Step(float dt) {
    // Written as a negation so that a NaN is turned away along with zero and negative lengths.
    if (!(dt > 0.0f)) return;
    m_step = dt;
    RemoveMarked();
    RefreshAllFlags();
    if (m_flags.empty() || !(m_radius > 0.0f)) {
        RememberBodies();
        return;
    }
    // Group statistics carry the stamp they were worked out at, so raising it makes them stale.
    ++m_stamp;
    const int32_t n = Count();
    // The speed that covers one diameter in this step: 60 metres a second for a diameter of 1 and
    // a step of 1/60.
    const float h = dt, vc = Diameter() / h;

    const b2Vec2 gravity = (h * m_gravityScale) * m_world->World()->GetGravity();
    for (int32_t i = 0; i < n; ++i)
        if (!(m_flags[size_t(i)] & kPhysicsParticleWall)) m_velocity[size_t(i)] += gravity;
    // Nothing moves more than a diameter in a step.
    const float cap2 = vc * vc;
    for (b2Vec2& v : m_velocity) {
        const float v2 = v.LengthSquared();
        // Scales both components alike, so the direction stays. The cap is positive, so the root
        // is never zero here.
        if (v2 > cap2) v *= vc / std::sqrt(v2);
    }
    if (m_allGroupFlags & kPhysicsGroupRigid) {
        // Bodies and fixtures may have gone since the last step's contacts
        // were found; the particles have not moved since, so finding them
        // again gives the same contacts with only live bodies in them.
        if (m_proxies.size() != size_t(n)) SortProxies();
        FindBodyContacts();
        SolveRigidDamping();
    }
    if (m_allFlags & kPhysicsParticleBarrier) SolveBarrier();
    SolveCollision();
    if (m_allGroupFlags & kPhysicsGroupRigid) SolveRigid();
    // The last word on velocity before the move, so nothing the solvers gave a wall can shift it.
    if (m_allFlags & kPhysicsParticleWall)
        for (int32_t i = 0; i < n; ++i)
            if (m_flags[size_t(i)] & kPhysicsParticleWall) m_velocity[size_t(i)].SetZero();
    for (int32_t i = 0; i < n; ++i) m_position[size_t(i)] += h * m_velocity[size_t(i)];
    // Groups read after the step see where their particles went.
    ++m_stamp;

    // The move changed the positions, so the proxies are sorted again before any contacts are
    // sought.
    SortProxies();
    FindContacts(true);
    FindBodyContacts();
    ComputeWeights();
    if (m_allGroupFlags & kPhysicsGroupNeedsUpdateDepth) ComputeDepth();
    if (m_allFlags & kPhysicsParticleReactive) MakeReactiveBonds();
    SolveForces();
    // The forces may have given walls a velocity again, so it is cleared a second time and none is
    // left over after the step.
    if (m_allFlags & kPhysicsParticleWall)
        for (int32_t i = 0; i < n; ++i)
            if (m_flags[size_t(i)] & kPhysicsParticleWall) m_velocity[size_t(i)].SetZero();
    RememberBodies();
}
