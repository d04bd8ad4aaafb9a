// Particle groups: the slot table scripts know them by, groups filled from
// a shape on a grid in their own frame, joining, deleting, the statistics the
// getters read, rigid groups moved as one body, the depth of solid groups,
// and the bonds (spring pairs and elastic triangles from a discrete Voronoi
// diagram) made when a group is created or joined or a reactive particle
// touches another.
#include <algorithm>
#include <array>
#include <cmath>
#include <deque>

#include "runtime/physics/physics_fixture.h"
#include "runtime/physics/physics_particles.h"
#include "runtime/physics/physics_world.h"

namespace {

// Grid spacing in diameters. Side neighbours of a filled shape lie 0.75 diameters apart, near
// enough to overlap, and diagonal ones about 1.06.
constexpr float kStride = 0.75f;
// A particle whose own-group contacts weigh less than this is on the surface.
constexpr float kSurfaceWeight = 0.8f;
// No side of an elastic triangle is longer than two diameters.
constexpr float kMaxTriadDistance = 2.0f;
// The largest Voronoi grid bonds are looked for in.
constexpr int64_t kMaxVoronoiCells = 1 << 22;

// The centre arrives in world units and is rewritten in cell units by VoronoiTriangles. The
// diagram holds pointers to these entries, so their vector must not grow while it is in use.
struct Generator {
    b2Vec2 centre;
    int32_t index;
    bool necessary;
};

// Triangles of particles whose cells meet at a corner of a grid of cells
// `cell` wide, each cell given to its nearest particle.
template <class Report>
void VoronoiTriangles(std::vector<Generator>& generators, float cell, Report report) {
    // The negated test also turns away a cell width that is not a number.
    if (generators.empty() || !(cell > 0.0f)) return;
    const float inverse = 1.0f / cell;
    b2Vec2 lower(b2_maxFloat, b2_maxFloat), upper(-b2_maxFloat, -b2_maxFloat);
    for (const Generator& g : generators) lower = b2Min(lower, g.centre), upper = b2Max(upper, g.centre);
    // Two spare cells on each side leave room for cell corners all around the outermost particles.
    const float margin = 2.0f * cell;
    lower -= b2Vec2(margin, margin);
    upper += b2Vec2(margin, margin);
    const int64_t countX = 1 + int64_t(inverse * (upper.x - lower.x));
    const int64_t countY = 1 + int64_t(inverse * (upper.y - lower.y));
    // The counts are multiplied in 64 bits before they are narrowed. A grid of 2048 by 2048 cells
    // just fits; a larger one yields no triangles at all.
    if (countX < 2 || countY < 2 || countX * countY > kMaxVoronoiCells) return;
    const int32_t cx = int32_t(countX), cy = int32_t(countY);
    std::vector<const Generator*> diagram(size_t(cx) * size_t(cy), nullptr);
    struct Task {
        int32_t x, y, i;
        const Generator* g;
    };
    std::deque<Task> queue;
    for (Generator& g : generators) {
        // In cell units the whole part of a coordinate is the cell number, and distances can be
        // compared directly with cell positions.
        g.centre = inverse * (g.centre - lower);
        const int32_t x = int32_t(g.centre.x), y = int32_t(g.centre.y);
        if (x >= 0 && y >= 0 && x < cx && y < cy) queue.push_back({x, y, x + y * cx, &g});
    }
    auto around = [&](const Task& t, const Generator* g) {
        // Neighbours are queued without checking whether they are taken; the loops that pop them
        // decide that.
        if (t.x > 0) queue.push_back({t.x - 1, t.y, t.i - 1, g});
        if (t.y > 0) queue.push_back({t.x, t.y - 1, t.i - cx, g});
        if (t.x < cx - 1) queue.push_back({t.x + 1, t.y, t.i + 1, g});
        if (t.y < cy - 1) queue.push_back({t.x, t.y + 1, t.i + cx, g});
    };
    // Flood from every generator, first come first served...
    while (!queue.empty()) {
        const Task t = queue.front();
        queue.pop_front();
        // The queue spreads one ring at a time, so a cell goes to the generator fewest side steps
        // away. That is not always the nearest in a straight line, which is why the borders are
        // revisited below.
        if (diagram[size_t(t.i)]) continue;
        diagram[size_t(t.i)] = t.g;
        around(t, t.g);
    }
    // ...then let each border cell go to the nearer of its two owners.
    for (int32_t y = 0; y < cy; ++y)
        for (int32_t x = 0; x < cx - 1; ++x) {
            const int32_t i = x + y * cx;
            const Generator *a = diagram[size_t(i)], *b = diagram[size_t(i + 1)];
            // Each cell of a border pair is offered the other's owner.
            if (a != b) queue.push_back({x, y, i, b}), queue.push_back({x + 1, y, i + 1, a});
        }
    for (int32_t y = 0; y < cy - 1; ++y)
        for (int32_t x = 0; x < cx; ++x) {
            const int32_t i = x + y * cx;
            const Generator *a = diagram[size_t(i)], *b = diagram[size_t(i + cx)];
            if (a != b) queue.push_back({x, y, i, b}), queue.push_back({x, y + 1, i + cx, a});
        }
    while (!queue.empty()) {
        const Task t = queue.front();
        queue.pop_front();
        const Generator* a = diagram[size_t(t.i)];
        const Generator* b = t.g;
        if (a == b || !a) continue;
        const b2Vec2 at(float(t.x), float(t.y));
        // Only a strictly nearer owner wins. Ties stay put and every change lowers the cell's
        // distance, so the queue must run dry. A cell that changes hands offers its new owner to
        // its neighbours, letting a correction spread inwards from the border.
        if (b2DistanceSquared(a->centre, at) > b2DistanceSquared(b->centre, at)) {
            diagram[size_t(t.i)] = b;
            around(t, b);
        }
    }
    for (int32_t y = 0; y < cy - 1; ++y)
        for (int32_t x = 0; x < cx - 1; ++x) {
            const int32_t i = x + y * cx;
            const Generator *a = diagram[size_t(i)], *b = diagram[size_t(i + 1)];
            const Generator *c = diagram[size_t(i + cx)], *d = diagram[size_t(i + 1 + cx)];
            // Each block of four cells is split along the b-c diagonal into two possible
            // triangles, and equal owners on that diagonal leave neither half with three. For
            // owners 1, 2 above 3, 3 the first half reports 1, 2, 3 and the second is dropped
            // because d equals c. Several blocks may report the same triangle;
            // RemoveDuplicateBonds clears that up.
            if (b == c) continue;
            if (a != b && a != c && (a->necessary || b->necessary || c->necessary)) report(a->index, b->index, c->index);
            if (d != b && d != c && (b->necessary || d->necessary || c->necessary)) report(b->index, d->index, c->index);
        }
}

}  // namespace

// ---- The table ----------------------------------------------------------------------------------

PhysicsParticleGroup* PhysicsParticles::Group(int32_t slot) {
    // Negative slots, slots past the table and freed slots all give null, so a particle's -1 can
    // be passed straight in.
    return slot >= 0 && slot < GroupTableSize() ? m_groups[size_t(slot)].get() : nullptr;
}

int32_t PhysicsParticles::FreeSlot() {
    for (int32_t i = 0; i < GroupTableSize(); ++i)
        if (!m_groups[size_t(i)]) return i;
    const int32_t n = GroupTableSize();
    // Grows by about half: 0 slots become 1 and 4 become 7. Group objects live on the heap, so
    // pointers to them survive the resize. The returned slot stays empty until the caller fills
    // it.
    m_groups.resize(size_t((n + 1) * 3 / 2));
    return n;
}

// Builds a group from m_pending and returns its slot, or -1 if the definition is refused. All
// refusals come before a slot is taken, so they leave the table unchanged. A group without a
// shape, or whose shape catches no grid point, is still created.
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
            // Both checks must pass before Set is given the points.
            if (!Physics_AssertHandler(def.polygon.size() >= 3, "count >= 3") || !Physics_CheckPolygon(def.polygon))
                return -1;
            polygon.Set(def.polygon.data(), int32(def.polygon.size()));
            shape = &polygon;
            break;
        case PhysicsParticleGroupDef::Shape::None:
            break;
    }
    if (!Physics_Finite(def.position.x) || !Physics_Finite(def.position.y) || !Physics_Finite(def.angle) ||
        !Physics_Finite(def.linearVelocity.x) || !Physics_Finite(def.linearVelocity.y) ||
        !Physics_Finite(def.angularVelocity)) {
        // The condition has already failed here; the handler is called just to report it.
        Physics_AssertHandler(false, "b2IsValid(position)");
        return -1;
    }

    const int32_t slot = FreeSlot();
    auto made = std::make_unique<PhysicsParticleGroup>();
    PhysicsParticleGroup& group = *made;
    // Internal bits are kept out of the caller's hands; the depth request is derived from the
    // solid flag instead.
    group.groupFlags = def.groupFlags & ~kPhysicsGroupInternal;
    if (group.groupFlags & kPhysicsGroupSolid) group.groupFlags |= kPhysicsGroupNeedsUpdateDepth;
    group.position = def.position;
    group.angle = def.angle;
    group.strength = def.strength;
    // The range starts empty and is not read again until Reindex has run.
    group.first = group.last = Count();
    // Ownership moves to the table but the object stays where it is, so the reference above
    // remains valid.
    m_groups[size_t(slot)] = std::move(made);

    // The shape is filled on a grid in its own frame, which turns with it.
    const float stride = kStride * Diameter();
    if (shape && stride > 0.0f) {
        const b2Transform identity(b2Vec2(0, 0), b2Rot(0.0f));
        const b2Transform at(def.position, b2Rot(def.angle));
        b2AABB box;
        shape->ComputeAABB(&box, identity, 0);
        const uint8_t colour[4] = {def.r, def.g, def.b, def.a};
        const float rows = (box.upperBound.y - box.lowerBound.y) / stride;
        const float columns = (box.upperBound.x - box.lowerBound.x) / stride;
        bool full = false;
        // Sizes that are not finite, or a grid of 1e8 points or more, leave the group empty rather
        // than start an endless fill.
        if (Physics_Finite(rows) && Physics_Finite(columns) && rows * columns < 1e8f) {
            // Rows start at a multiple of the stride, so the grid passes through the shape's
            // origin wherever its box begins. With a stride of 0.15 and a lower edge at -0.5, the
            // first row is at -0.6.
            for (float y = std::floor(box.lowerBound.y / stride) * stride; y < box.upperBound.y && !full; y += stride)
                for (float x = std::floor(box.lowerBound.x / stride) * stride; x < box.upperBound.x; x += stride) {
                    const b2Vec2 local(x, y);
                    if (!shape->TestPoint(identity, local)) continue;
                    const b2Vec2 p = b2Mul(at, local);
                    // Each particle starts with the velocity that a turning body would have at
                    // that point, spinning about the definition's position.
                    const b2Vec2 v = def.linearVelocity + b2Cross(def.angularVelocity, p - def.position);
                    // A negative result means no more can be added. Both loops stop and the
                    // particles made so far are kept.
                    if (Append(def.flags, p, v, colour, def.category, slot) < 0) {
                        full = true;
                        break;
                    }
                }
        }
    }
    Reindex();
    if (group.last > group.first) {
        // The order matters: Reindex settles the range, SortProxies prepares the search and
        // FindContacts fills the list that MakeBonds walks. That list is not limited to the new
        // group, so the range test keeps older particles out of its bonds.
        const int32_t first = group.first, last = group.last;
        const auto inside = [first, last](int32_t i) { return i >= first && i < last; };
        SortProxies();
        FindContacts(false);
        MakeBonds([&](int32_t a, int32_t b) { return inside(a) && inside(b); },
                  [&](int32_t i) { return inside(i) ? 2 : 0; });
    }
    return slot;
}

// The first group keeps its slot, strength and frame and takes over the particles of the second,
// whose slot is freed. Missing groups, or a group joined to itself, change nothing.
void PhysicsParticles::JoinGroups(int32_t to, int32_t from) {
    PhysicsParticleGroup* a = Group(to);
    PhysicsParticleGroup* b = Group(from);
    if (!a || !b || to == from) return;
    // Both go to the end, the first then the second, so the joined group
    // is one range.
    std::vector<int32_t> order;
    // Lists old indices in their new order. With the first group at 0 and 1, a stranger at 2 and
    // the second group at 3, it becomes 2, 0, 1, 3 and the seam is 3.
    order.reserve(size_t(Count()));
    for (int32_t i = 0; i < Count(); ++i)
        if (m_group[size_t(i)] != to && m_group[size_t(i)] != from) order.push_back(i);
    for (int32_t i = a->first; i < a->last; ++i) order.push_back(i);
    for (int32_t i = b->first; i < b->last; ++i) order.push_back(i);
    // Taken before Reorder, while the second group's range still describes the old layout.
    const int32_t seam = int32_t(order.size()) - (b->last - b->first);
    Reorder(order);
    for (int32_t i = seam; i < Count(); ++i) m_group[size_t(i)] = to;
    const uint32_t joined = (a->groupFlags | b->groupFlags) & ~kPhysicsGroupInternal;
    // The joined group has the flags of both, and a solid one needs new depths because its former
    // surfaces may now lie inside.
    a->groupFlags = joined | ((joined & kPhysicsGroupSolid) ? uint32_t(kPhysicsGroupNeedsUpdateDepth) : 0u);
    m_groups[size_t(from)].reset();
    Reindex();
    // The cached statistics describe the smaller group, so they are marked stale even if they were
    // computed in this same step.
    a->stamp = -1;
    if (a->last > a->first) {
        const int32_t first = a->first;
        SortProxies();
        FindContacts(false);
        // Bonds across the seam only.
        MakeBonds([&](int32_t i, int32_t j) { return i >= first && j >= first && ((i < seam) != (j < seam)); },
                  [&](int32_t i) { return i < first ? 0 : i >= seam ? 2 : 1; });
    }
}

void PhysicsParticles::DeleteGroup(int32_t slot) {
    PhysicsParticleGroup* group = Group(slot);
    if (!group) return;
    // The particles go at the next step; the slot is free at once.
    for (int32_t i = group->first; i < group->last; ++i) {
        m_flags[size_t(i)] |= kPhysicsParticleZombie;
        // Clearing the group at once keeps these particles from being counted in a new group that
        // takes over the slot before they are gone.
        m_group[size_t(i)] = -1;
    }
    m_groups[size_t(slot)].reset();
    Reindex();
}

void PhysicsParticles::SetGroupFlags(PhysicsParticleGroup& group, uint32_t flags) {
    // The internal bits come from the group and not from the caller, so a pending depth update
    // survives a flag change.
    flags = (flags & ~kPhysicsGroupInternal) | (group.groupFlags & kPhysicsGroupInternal);
    if ((flags ^ group.groupFlags) & kPhysicsGroupSolid) {
        flags |= kPhysicsGroupNeedsUpdateDepth;
        // ComputeDepth runs later, so old depths are cleared here to keep a group that is no
        // longer solid from carrying them meanwhile.
        if (!(flags & kPhysicsGroupSolid))
            for (int32_t i = group.first; i < group.last; ++i) m_depth[size_t(i)] = 0.0f;
    }
    group.groupFlags = flags;
    // Bits are only added to the summary here, since another group may still have a flag that this
    // one lost.
    m_allGroupFlags |= flags;
}

// ---- Statistics ---------------------------------------------------------------------------------

void PhysicsParticles::UpdateStatistics(const PhysicsParticleGroup& group) const {
    // One computation serves all readers until m_stamp changes. The group is const yet its cached
    // fields are written, which SolveRigidDamping relies on too.
    if (group.stamp == m_stamp) return;
    const float m = ParticleMass();
    float mass = 0;
    b2Vec2 centre(0, 0), velocity(0, 0);
    for (int32_t i = group.first; i < group.last; ++i) {
        mass += m;
        centre += m * m_position[size_t(i)];
        velocity += m * m_velocity[size_t(i)];
    }
    // An empty group skips the division and ends with zero for every value.
    if (mass > 0.0f) centre *= 1.0f / mass, velocity *= 1.0f / mass;
    float inertia = 0, angular = 0;
    for (int32_t i = group.first; i < group.last; ++i) {
        // The second pass needs the finished centre and mean velocity, so the two loops cannot be
        // merged as they stand.
        const b2Vec2 p = m_position[size_t(i)] - centre, v = m_velocity[size_t(i)] - velocity;
        // Particles count as point masses: two of mass 1 that are 2 apart give 1 + 1 = 2. A lone
        // particle gives 0, and its angular velocity is then set to 0 instead of dividing.
        inertia += m * b2Dot(p, p);
        angular += m * b2Cross(p, v);
    }
    group.mass = mass;
    group.centre = centre;
    group.velocity = velocity;
    group.inertia = inertia;
    group.angularVelocity = inertia > 0.0f ? angular / inertia : 0.0f;
    group.stamp = m_stamp;
}

// Like the getters after it, this refreshes the cache first, so a call may walk the whole group
// once per stamp.
float PhysicsParticles::GroupMass(const PhysicsParticleGroup& group) const {
    UpdateStatistics(group);
    return group.mass;
}
b2Vec2 PhysicsParticles::GroupCentre(const PhysicsParticleGroup& group) const {
    UpdateStatistics(group);
    return group.centre;
}
b2Vec2 PhysicsParticles::GroupVelocity(const PhysicsParticleGroup& group) const {
    UpdateStatistics(group);
    return group.velocity;
}
float PhysicsParticles::GroupInertia(const PhysicsParticleGroup& group) const {
    UpdateStatistics(group);
    return group.inertia;
}
float PhysicsParticles::GroupAngularVelocity(const PhysicsParticleGroup& group) const {
    UpdateStatistics(group);
    return group.angularVelocity;
}

b2Vec2 PhysicsParticles::GroupVelocityAt(const PhysicsParticleGroup* group, int32_t index, const b2Vec2& point) const {
    if (group && (group->groupFlags & kPhysicsGroupRigid)) {
        UpdateStatistics(*group);
        // For a rigid group this is the body's motion at the point, including impulses
        // SolveRigidDamping has stored but not yet passed to the particles. For other particles
        // the point plays no part.
        return group->velocity + b2Cross(group->angularVelocity, point - group->centre);
    }
    return m_velocity[size_t(index)];
}

// ---- Rigid and solid groups --------------------------------------------------------------------

void PhysicsParticles::SolveRigid() {
    const float h = m_step;
    for (const auto& slot : m_groups) {
        PhysicsParticleGroup* group = slot.get();
        if (!group || !(group->groupFlags & kPhysicsGroupRigid) || group->last <= group->first) continue;
        UpdateStatistics(*group);
        // The step of the whole group: turn about its centre, then move.
        const b2Rot turn(h * group->angularVelocity);
        // The shift makes the centre the fixed point of the turn. With the centre at (1, 0), no
        // velocity and a quarter turn it is (1, -1): the turn takes the centre to (0, 1) and the
        // shift brings it back to (1, 0).
        const b2Vec2 shift = group->centre + h * group->velocity - b2Mul(turn, group->centre);
        const b2Transform step(shift, turn);
        // The group's own frame takes the same step as its particles, so position and angle keep
        // following the shape. The angle is read back from a rotation and therefore stays within
        // half a turn either way.
        const b2Transform moved = b2Mul(step, b2Transform(group->position, b2Rot(group->angle)));
        group->position = moved.p;
        group->angle = moved.q.GetAngle();
        // Each particle's velocity is its own part of that step.
        b2Transform perSecond;
        // This is the step minus the identity, divided by h. Applied to a position x it gives
        // (step(x) - x) / h, so moving by h * velocity lands exactly on the turned position and
        // the shape is not stretched. Its q is not a true rotation and must not be used as one.
        perSecond.p = (1.0f / h) * step.p;
        perSecond.q.s = turn.s / h;
        perSecond.q.c = (turn.c - 1.0f) / h;
        for (int32_t i = group->first; i < group->last; ++i)
            m_velocity[size_t(i)] = b2Mul(perSecond, m_position[size_t(i)]);
    }
}

// Handles only the groups marked as needing depth. Their entries in m_accumulation are overwritten
// with contact weights, so nothing still needed may be stored there.
void PhysicsParticles::ComputeDepth() {
    auto updating = [&](int32_t i) {
        const PhysicsParticleGroup* g = Group(m_group[size_t(i)]);
        return g && (g->groupFlags & kPhysicsGroupNeedsUpdateDepth) ? g : nullptr;
    };
    for (int32_t i = 0; i < Count(); ++i)
        if (updating(i)) m_accumulation[size_t(i)] = 0.0f;
    auto same = [&](const Contact& c) {
        // Testing one end is enough, because both ends share the group.
        return m_group[size_t(c.a)] == m_group[size_t(c.b)] && updating(c.a) != nullptr;
    };
    for (const Contact& c : m_contacts)
        if (same(c)) m_accumulation[size_t(c.a)] += c.weight, m_accumulation[size_t(c.b)] += c.weight;
    // Lightly surrounded particles are the surface, at depth 0; the rest start as unreached.
    for (int32_t i = 0; i < Count(); ++i)
        if (updating(i)) m_depth[size_t(i)] = m_accumulation[size_t(i)] < kSurfaceWeight ? 0.0f : b2_maxFloat;
    // Shortest paths to the surface along own-group contacts, each link
    // costing what the pair lacks of full overlap.
    const int32_t sweeps = int32_t(std::sqrt(float(Count())));
    for (int32_t t = 0; t < sweeps; ++t) {
        bool changed = false;
        for (const Contact& c : m_contacts) {
            if (!same(c)) continue;
            // A pair of weight 0.75 is a link of length 0.25, in diameters.
            const float r = 1.0f - c.weight;
            float& da = m_depth[size_t(c.a)];
            float& db = m_depth[size_t(c.b)];
            // Depths are updated in place, so one sweep can carry a path across several contacts.
            // Between two unreached particles the huge value absorbs the small sum and nothing
            // changes.
            if (da > db + r) da = db + r, changed = true;
            if (db > da + r) db = da + r, changed = true;
        }
        if (!changed) break;
    }
    const float d = Diameter();
    for (int32_t i = 0; i < Count(); ++i) {
        if (!updating(i)) continue;
        float& depth = m_depth[size_t(i)];
        // Depths are turned from diameters into lengths. Particles that no path reached, as in a
        // group without a surface, get 0 rather than the huge starting value.
        depth = depth < b2_maxFloat ? depth * d : 0.0f;
    }
    // Cleared last, because the lambdas above read this flag throughout.
    for (const auto& group : m_groups)
        if (group) group->groupFlags &= ~kPhysicsGroupNeedsUpdateDepth;
}

// ---- Bonds -------------------------------------------------------------------------------------

bool PhysicsParticles::CanBeConnected(int32_t index) const {
    const uint32_t flags = m_flags[size_t(index)];
    // Tested first, so a particle about to be removed gains no bond whatever its other flags or
    // group.
    if (flags & kPhysicsParticleZombie) return false;
    if (flags & (kPhysicsParticleWall | kPhysicsParticleSpring | kPhysicsParticleElastic)) return true;
    const int32_t slot = m_group[size_t(index)];
    const PhysicsParticleGroup* group =
        slot >= 0 && slot < GroupTableSize() ? m_groups[size_t(slot)].get() : nullptr;
    return group && (group->groupFlags & kPhysicsGroupRigid);
}

// `pairOk(a, b)` says whether a contact may bond; `role(i)` is 0 for a
// particle that takes no part in triangles, 1 for one that may and 2 for one
// of which each triangle needs at least one.
template <class PairOk, class Role>
void PhysicsParticles::MakeBonds(PairOk pairOk, Role role) {
    // Particles outside a group count as strength 1, and a bond takes the weakest of its ends.
    auto strength = [&](int32_t i) {
        const int32_t slot = m_group[size_t(i)];
        const PhysicsParticleGroup* g = slot >= 0 && slot < GroupTableSize() ? m_groups[size_t(slot)].get() : nullptr;
        return g ? g->strength : 1.0f;
    };
    for (const Contact& c : m_contacts) {
        if (!(c.flags & (kPhysicsParticleSpring | kPhysicsParticleBarrier))) continue;
        if (!CanBeConnected(c.a) || !CanBeConnected(c.b) || !pairOk(c.a, c.b)) continue;
        // The present distance is stored as the rest length, so a new spring starts without
        // tension.
        m_pairs.push_back({c.a, c.b, c.flags, std::min(strength(c.a), strength(c.b)),
                           b2Distance(m_position[size_t(c.a)], m_position[size_t(c.b)])});
    }
    uint32_t flags = 0;
    std::vector<Generator> generators;
    for (int32_t i = 0; i < Count(); ++i) {
        const int r = role(i);
        if (r == 0 || !CanBeConnected(i)) continue;
        // The flags of all candidates are merged so that the costly diagram is skipped when none
        // of them is elastic.
        flags |= m_flags[size_t(i)];
        generators.push_back({m_position[size_t(i)], i, r == 2});
    }
    if (flags & kPhysicsParticleElastic) {
        const float d = Diameter();
        const float most2 = kMaxTriadDistance * kMaxTriadDistance * d * d;
        // Cells are half the fill spacing, 0.375 diameters, so side neighbours in a freshly filled
        // group lie two cells apart and each keeps cells of its own.
        VoronoiTriangles(generators, 0.5f * kStride * d, [&](int32_t a, int32_t b, int32_t c) {
            const uint32_t all = m_flags[size_t(a)] | m_flags[size_t(b)] | m_flags[size_t(c)];
            if (!(all & kPhysicsParticleElastic)) return;
            const b2Vec2 pa = m_position[size_t(a)], pb = m_position[size_t(b)], pc = m_position[size_t(c)];
            // Cells can meet across gaps and hollows in the outline; the length limit keeps such
            // triangles from bridging them. Squares are compared, so the limit is 4 * d * d.
            if (b2DistanceSquared(pa, pb) > most2 || b2DistanceSquared(pb, pc) > most2 ||
                b2DistanceSquared(pc, pa) > most2)
                return;
            const b2Vec2 mid = (1.0f / 3.0f) * (pa + pb + pc);
            Triad t;
            t.a = a, t.b = b, t.c = c;
            t.flags = all;
            t.strength = std::min({strength(a), strength(b), strength(c)});
            // The rest shape is stored relative to the triangle's centroid, so it does not depend
            // on where the triangle was when bonded.
            t.pa = pa - mid, t.pb = pb - mid, t.pc = pc - mid;
            m_triads.push_back(t);
        });
    }
    RemoveDuplicateBonds();
}

void PhysicsParticles::RemoveDuplicateBonds() {
    // The key ignores the order of the ends, so 5-2 and 2-5 are one pair.
    auto pairKey = [](const Pair& p) { return std::pair(std::min(p.a, p.b), std::max(p.a, p.b)); };
    // New bonds are appended after the old, and a stable sort keeps that order among equals. The
    // erase below keeps the first, so an existing bond retains its rest length and strength.
    std::stable_sort(m_pairs.begin(), m_pairs.end(),
                     [&](const Pair& l, const Pair& r) { return pairKey(l) < pairKey(r); });
    m_pairs.erase(std::unique(m_pairs.begin(), m_pairs.end(),
                              [&](const Pair& l, const Pair& r) { return pairKey(l) == pairKey(r); }),
                  m_pairs.end());
    auto triadKey = [](const Triad& t) {
        std::array<int32_t, 3> k{t.a, t.b, t.c};
        // Sorting a copy makes 7, 3, 5 and 3, 5, 7 equal while leaving the stored corners, and the
        // rest positions matched to them, in their own order.
        std::sort(k.begin(), k.end());
        return k;
    };
    std::stable_sort(m_triads.begin(), m_triads.end(),
                     [&](const Triad& l, const Triad& r) { return triadKey(l) < triadKey(r); });
    m_triads.erase(std::unique(m_triads.begin(), m_triads.end(),
                               [&](const Triad& l, const Triad& r) { return triadKey(l) == triadKey(r); }),
                   m_triads.end());
}

// Uses the contacts as they stand, so they must be current. Any bond needs at least one reactive
// particle, while the others may come from any group or none.
void PhysicsParticles::MakeReactiveBonds() {
    auto reactive = [&](int32_t i) { return (m_flags[size_t(i)] & kPhysicsParticleReactive) != 0; };
    MakeBonds([&](int32_t a, int32_t b) { return reactive(a) || reactive(b); },
              [&](int32_t i) { return reactive(i) ? 2 : 1; });
    // Cleared only after MakeBonds, whose tests read the flag. Each particle thus reacts once,
    // until the flag is set again.
    for (uint32_t& flags : m_flags) flags &= ~kPhysicsParticleReactive;
    m_allFlags &= ~kPhysicsParticleReactive;
}
