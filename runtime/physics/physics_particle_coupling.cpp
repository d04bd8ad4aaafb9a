// Particles and bodies: the fixture sweep that keeps particles out of every
// fixture kind (following a body's motion since the last step), and the body
// halves of pressure, damping, viscosity, the static-pressure damping and
// the damping of rigid groups. Each gives the body the opposite of what the
// particle gets, at the particle's centre, through the pair's effective
// mass; static bodies take nothing.
#include <algorithm>
#include <cmath>

#include "runtime/physics/physics_particles.h"
#include "runtime/physics/physics_world.h"

namespace {

// Mass terms of one side of a damped contact.
using Side = PhysicsParticles::RigidSide;
// A side with no mass or no inertia gets a zero inverse, so no impulse can move or turn it; static
// bodies and wall particles rely on this. The arm is the point's offset from the centre crossed
// with the normal, so an impulse j along the normal changes the spin by j * arm * invInertia.
// Passing the point itself as the centre gives a zero arm.
Side SideOf(float mass, float inertia, const b2Vec2& centre, const b2Vec2& point, const b2Vec2& normal) {
    Side s;
    s.invMass = mass > 0.0f ? 1.0f / mass : 0.0f;
    s.invInertia = inertia > 0.0f ? 1.0f / inertia : 0.0f;
    s.arm = b2Cross(point - centre, normal);
    return s;
}
// Added to side a and taken from side b along the normal, the result changes b's normal speed
// relative to a by exactly -vn. With two free particles of mass 2 and vn = -3, the inverses sum to
// 1 and the impulse is -3: each changes speed by 1.5 and the approach is gone. Two immovable sides
// give 0 instead of a division by zero.
float DampingImpulse(const Side& a, const Side& b, float vn) {
    const float inv = a.invMass + a.invInertia * a.arm * a.arm + b.invMass + b.invInertia * b.arm * b.arm;
    return inv > 0.0f ? vn / inv : 0.0f;
}

}  // namespace

void PhysicsParticles::PressureOnBodies() {
    // The reference speed is one diameter per step, so the pressure scale follows the step length.
    const float vc = Diameter() / m_step;
    const float perWeight = m_pressureStrength * m_density * vc * vc;
    const float perPressure = m_step / (m_density * Diameter());
    const float invMass = ParticleInvMass();
    for (const BodyContact& c : m_bodyContacts) {
        const size_t a = size_t(c.index);
        const b2Vec2 p = m_position[a];
        // The body's share is added to whatever m_accumulation holds for the particle, so that
        // array must contain its pressure when this runs. ComputeDepth uses the same array as
        // scratch space.
        const float pressure = m_accumulation[a] + perWeight * c.weight;
        const b2Vec2 f = (perPressure * c.weight * c.mass * pressure) * c.normal;
        // The normal runs from the particle towards the body: pressure drives the particle back
        // against it and the body forward along it. f is already an impulse for the whole step,
        // hence no further factor of time.
        m_velocity[a] -= InvMassOf(a, invMass) * f;
        c.body->ApplyLinearImpulse(f, p, true);
    }
}

void PhysicsParticles::DampingOnBodies() {
    const float linear = m_damping, quadratic = m_step / Diameter();
    const float invMass = ParticleInvMass();
    for (const BodyContact& c : m_bodyContacts) {
        const size_t a = size_t(c.index);
        const b2Vec2 p = m_position[a];
        // Both velocities are read afresh for each contact, so a particle touching two fixtures is
        // damped the second time from its already corrected speed.
        const float vn = b2Dot(c.body->GetLinearVelocityFromWorldPoint(p) - m_velocity[a], c.normal);
        // Negative means closing. Contacts that rest or separate are left alone, so damping cannot
        // hold a particle to a surface.
        if (!(vn < 0.0f)) continue;
        // The larger of two shares applies: one grows with overlap, the other with speed and stops
        // at one half. With diameter 1 and step 0.02, an approach of 10 gives 0.2 and anything
        // from 25 upwards gives 0.5. The cap covers the speed term alone, not the overlap term.
        const float damping = std::max(linear * c.weight, std::min(-quadratic * vn, 0.5f));
        const b2Vec2 f = (damping * c.mass * vn) * c.normal;
        m_velocity[a] += InvMassOf(a, invMass) * f;
        c.body->ApplyLinearImpulse(-f, p, true);
    }
}

void PhysicsParticles::ViscousOnBodies() {
    const float invMass = ParticleInvMass();
    for (const BodyContact& c : m_bodyContacts) {
        const size_t a = size_t(c.index);
        if (!(m_flags[a] & kPhysicsParticleViscous)) continue;
        const b2Vec2 p = m_position[a];
        // The whole relative velocity is used, not just its normal part, so sliding along the
        // surface is slowed too.
        const b2Vec2 f = (m_viscousStrength * c.mass * c.weight) * (c.body->GetLinearVelocityFromWorldPoint(p) - m_velocity[a]);
        m_velocity[a] += InvMassOf(a, invMass) * f;
        c.body->ApplyLinearImpulse(-f, p, true);
    }
}

void PhysicsParticles::ExtraDampingOnBodies() {
    const float invMass = ParticleInvMass();
    for (const BodyContact& c : m_bodyContacts) {
        const size_t a = size_t(c.index);
        if (!(m_flags[a] & kPhysicsParticleStaticPressure)) continue;
        const b2Vec2 p = m_position[a];
        const float vn = b2Dot(c.body->GetLinearVelocityFromWorldPoint(p) - m_velocity[a], c.normal);
        if (!(vn < 0.0f)) continue;
        // A fixed half of the approach speed is taken whatever the contact's weight, on top of
        // what DampingOnBodies removes.
        const b2Vec2 f = (0.5f * c.mass * vn) * c.normal;
        m_velocity[a] += InvMassOf(a, invMass) * f;
        c.body->ApplyLinearImpulse(-f, p, true);
    }
}

// Group impulses go into the cached velocity and angularVelocity of the group, not into its
// particles. SolveRigid later turns those into particle velocities, so m_stamp must not change in
// between: UpdateStatistics would then recompute from the particles and drop the impulses.
void PhysicsParticles::SolveRigidDamping() {
    const float damping = m_damping;
    const float mass = ParticleMass();
    auto rigid = [](const PhysicsParticleGroup* g) { return g && (g->groupFlags & kPhysicsGroupRigid); };
    auto side = [&](const PhysicsParticleGroup* group, int32_t index, const b2Vec2& point, const b2Vec2& normal) {
        if (rigid(group)) {
            // The cached mass, inertia and centre may be from an earlier stamp, so they are
            // refreshed before being read.
            UpdateStatistics(*group);
            return SideOf(group->mass, group->inertia, group->centre, point, normal);
        }
        // A loose particle has no spin, so the contact point doubles as its centre and the arm
        // vanishes.
        return SideOf((m_flags[size_t(index)] & kPhysicsParticleWall) ? 0.0f : mass, 0.0f, point, point, normal);
    };
    auto apply = [&](const Side& s, const PhysicsParticleGroup* group, int32_t index, float impulse,
                     const b2Vec2& normal) {
        if (rigid(group)) {
            group->velocity += (impulse * s.invMass) * normal;
            group->angularVelocity += impulse * s.arm * s.invInertia;
        } else {
            m_velocity[size_t(index)] += (impulse * s.invMass) * normal;
        }
    };
    // Each approaching contact is to lose its share of the approach speed.
    // A group touches in many places at once, so the impulses are found
    // together over a few sweeps, each kept pushing (never pulling): one
    // sweep alone would let the first contacts of a row spin the group and
    // the later ones throw it back up.
    m_rigidContacts.clear();
    for (int32_t k = 0; k < int32_t(m_bodyContacts.size()); ++k) {
        const BodyContact& c = m_bodyContacts[size_t(k)];
        const PhysicsParticleGroup* group = Group(m_group[size_t(c.index)]);
        if (!rigid(group)) continue;
        const b2Vec2 p = m_position[size_t(c.index)];
        const float vn = b2Dot(c.body->GetLinearVelocityFromWorldPoint(p) - GroupVelocityAt(group, c.index, p), c.normal);
        if (!(vn < 0.0f)) continue;
        b2Body* body = c.body;
        const bool dynamic = body->GetType() == b2_dynamicBody;
        const float bodyMass = dynamic ? body->GetMass() : 0.0f;
        // Box2D reports inertia about the body's origin, while the arm is measured from the centre
        // of mass, so the offset part is subtracted. With mass 2, inertia 20 and a centre 3 away
        // from the origin, 2 remains.
        const float bodyInertia = dynamic ? body->GetInertia() - bodyMass * body->GetLocalCenter().LengthSquared() : 0.0f;
        RigidContact r;
        // The contact is kept as an index into its list, so neither contact list may be reordered
        // until the sweeps are done.
        r.contact = k, r.body = true;
        r.a = side(group, c.index, p, c.normal);
        r.b = SideOf(bodyMass, bodyInertia, body->GetWorldCenter(), p, c.normal);
        // The target is the approach speed allowed to remain. With damping 1, weight 0.25 and vn =
        // -4 it is -3. Capping the weight at 1 stops a deep contact from asking for a bounce when
        // damping is at most 1.
        r.target = (1.0f - damping * std::min(c.weight, 1.0f)) * vn;
        m_rigidContacts.push_back(r);
    }
    for (int32_t k = 0; k < int32_t(m_contacts.size()); ++k) {
        const Contact& c = m_contacts[size_t(k)];
        const PhysicsParticleGroup* ga = Group(m_group[size_t(c.a)]);
        const PhysicsParticleGroup* gb = Group(m_group[size_t(c.b)]);
        // Contacts within one group are skipped, as are those between two ungrouped particles,
        // whose group is null on both sides.
        if (ga == gb || !(rigid(ga) || rigid(gb))) continue;
        // Both sides are measured at the midpoint, so the two arms refer to the same point.
        const b2Vec2 p = 0.5f * (m_position[size_t(c.a)] + m_position[size_t(c.b)]);
        const float vn = b2Dot(GroupVelocityAt(gb, c.b, p) - GroupVelocityAt(ga, c.a, p), c.normal);
        if (!(vn < 0.0f)) continue;
        RigidContact r;
        r.contact = k, r.body = false;
        r.a = side(ga, c.a, p, c.normal);
        r.b = side(gb, c.b, p, c.normal);
        r.target = (1.0f - damping * c.weight) * vn;
        m_rigidContacts.push_back(r);
    }
    constexpr int kSweeps = 8;
    for (int sweep = 0; sweep < kSweeps; ++sweep)
        for (RigidContact& r : m_rigidContacts) {
            float vn;
            b2Vec2 n, p;
            const PhysicsParticleGroup *ga, *gb = nullptr;
            int32_t a, b = -1;
            BodyContact* bc = nullptr;
            if (r.body) {
                bc = &m_bodyContacts[size_t(r.contact)];
                a = bc->index, n = bc->normal, p = m_position[size_t(a)];
                ga = Group(m_group[size_t(a)]);
                vn = b2Dot(bc->body->GetLinearVelocityFromWorldPoint(p) - GroupVelocityAt(ga, a, p), n);
            } else {
                const Contact& c = m_contacts[size_t(r.contact)];
                a = c.a, b = c.b, n = c.normal;
                p = 0.5f * (m_position[size_t(a)] + m_position[size_t(b)]);
                ga = Group(m_group[size_t(a)]), gb = Group(m_group[size_t(b)]);
                // The speed is measured again in each sweep because impulses at other contacts
                // have changed it since.
                vn = b2Dot(GroupVelocityAt(gb, b, p) - GroupVelocityAt(ga, a, p), n);
            }
            // The running total is clamped, not the single correction, so a later sweep may take
            // back part of an earlier push. From -3, a correction of +1 leaves -2 and applies +1;
            // a correction of +5 stops at 0 and applies +3.
            const float total = std::min(r.impulse + DampingImpulse(r.a, r.b, vn - r.target), 0.0f);
            const float f = total - r.impulse;
            r.impulse = total;
            // Skipping a zero change also avoids waking a sleeping body for nothing.
            if (f == 0.0f) continue;
            apply(r.a, ga, a, f, n);
            if (bc) {
                bc->body->ApplyLinearImpulse(-f * n, p, true);
            } else {
                apply(r.b, gb, b, -f, n);
            }
        }
}

// Runs on velocities before the particles move, and needs at least one particle because the bounds
// start from the first.
void PhysicsParticles::SolveCollision() {
    const int32_t n = Count();
    const float h = m_step, mass = ParticleMass();
    b2AABB all;
    all.lowerBound = all.upperBound = m_position[0];
    for (int32_t i = 0; i < n; ++i) {
        const b2Vec2 p = m_position[size_t(i)], q = p + h * m_velocity[size_t(i)];
        // Start and end of the step are both included, so fixtures anywhere along a particle's
        // path are gathered.
        all.lowerBound = b2Min(all.lowerBound, b2Min(p, q));
        all.upperBound = b2Max(all.upperBound, b2Max(p, q));
    }
    GatherFixtures(all);
    if (m_fixtures.empty()) return;
    // The sweep's cells: the particles where they are now, a step's travel
    // (at most a diameter) around each fixture.
    if (m_proxies.size() != size_t(n)) SortProxies();
    const float reach = Diameter();
    const bool filter = m_listener && (m_allFlags & kPhysicsParticleFixtureContactFilter);
    for (b2Fixture* fixture : m_fixtures) {
        b2Body* body = fixture->GetBody();
        const b2Transform& xf = body->GetTransform();
        const b2Transform previous = PreviousTransform(body);
        const bool circle = fixture->GetShape()->GetType() == b2Shape::e_circle;
        const int32 children = fixture->GetShape()->GetChildCount();
        for (int32 child = 0; child < children; ++child) {
            b2AABB box;
            fixture->GetShape()->ComputeAABB(&box, xf, child);
            box.lowerBound -= b2Vec2(reach, reach);
            box.upperBound += b2Vec2(reach, reach);
            FindInBox(box, m_found);
            for (int32_t a : m_found) {
                const size_t k = size_t(a);
                // Walls are skipped before the listener is asked.
                if (m_flags[k] & kPhysicsParticleWall) continue;
                if (filter && (m_flags[k] & kPhysicsParticleFixtureContactFilter) &&
                    !m_listener->ShouldCollide(a, fixture))
                    continue;
                // The velocity is read again for each fixture, so one already shortened by an
                // earlier hit is what the next fixture tests.
                const b2Vec2 p = m_position[k], v = m_velocity[k];
                // Where the body's motion since the last step carried the
                // particle (a circle turns under it, so only its travel counts).
                b2Vec2 local = b2MulT(previous, p);
                if (circle) {
                    const b2Vec2 c = body->GetLocalCenter();
                    // The offset from the centre is turned by the old rotation and back by the new
                    // one, so mapping through xf cancels the spin. The ray then starts at p plus
                    // the distance the circle's centre moved.
                    local = b2MulT(xf.q, b2Mul(previous.q, local - c)) + c;
                }
                b2RayCastInput input;
                input.p1 = b2Mul(xf, local);
                // Only the start is shifted by the body's motion. If the body moved 0.3 to the
                // right, a particle at x = 1 is cast from 1.3 to its own destination, so even a
                // resting particle is caught by a body sweeping over it.
                input.p2 = p + h * v;
                input.maxFraction = 1.0f;
                b2RayCastOutput output;
                if (!fixture->RayCast(&output, input, child)) continue;
                // The particle stops a slop's width off the surface, so that it does not start the
                // next step on or behind it.
                const b2Vec2 landed = (1.0f - output.fraction) * input.p1 + output.fraction * input.p2 +
                                      b2_linearSlop * output.normal;
                // Chosen so that a plain move by h * velocity ends exactly at the landing point:
                // with h = 0.02 and 0.1 to travel, the speed is 5.
                const b2Vec2 nv = (1.0f / h) * (landed - p);
                m_velocity[k] = nv;
                // The momentum taken away comes back to the particle after the
                // move, where pressure and damping meet it.
                ApplyForce(a, (mass / h) * (v - nv));
            }
        }
    }
}

// Transforms are stored as they stand at the call, so it has to run before the bodies move for the
// next sweep to see their motion. The sort is what lets PreviousTransform use a binary search.
void PhysicsParticles::RememberBodies() {
    m_bodyFrames.clear();
    for (b2Body* body = m_world->World()->GetBodyList(); body; body = body->GetNext())
        m_bodyFrames.push_back({body, body->GetTransform()});
    std::sort(m_bodyFrames.begin(), m_bodyFrames.end());
}

b2Transform PhysicsParticles::PreviousTransform(b2Body* body) const {
    // A body without a stored frame, such as one created since, gets its current transform and so
    // counts as not having moved.
    const auto it = std::lower_bound(m_bodyFrames.begin(), m_bodyFrames.end(), BodyFrame{body, b2Transform()});
    return it != m_bodyFrames.end() && it->body == body ? it->previous : body->GetTransform();
}
