// The forces between particles, each acting on the contacts found after the
// move and changing velocities for the next step: queued forces, viscosity,
// repulsion, powder, surface tension, the ejection from solid groups, colour
// mixing, static and ordinary pressure, damping, elastic triangles and
// springs; and barriers, which act before the fixture sweep. Between two
// particles every change is equal and opposite, so momentum is kept.
#include <algorithm>
#include <cmath>

#include "runtime/physics/physics_particles.h"

namespace {

// Weights past five contacts add no pressure.
constexpr float kMaxPressureWeight = 5.0f;
// Static pressure is held below a quarter of the critical pressure.
constexpr float kMaxStaticPressure = 0.25f;
// Powder pushes only inside three quarters of a diameter.
constexpr float kPowderWeight = 0.25f;
// A tensile push is capped at half the critical speed per step.
constexpr float kMaxTensileSpeed = 0.5f;
// A particle crossing a barrier within this many steps is stopped.
constexpr float kBarrierTime = 2.5f;

}  // namespace

// The passes share m_velocity, so each one works on what the earlier ones left.
// SolveStaticPressure has to come before SolvePressure, which adds m_staticPressure to its own
// result. Passes tied to a flag are skipped when m_allFlags or m_allGroupFlags lacks it; pressure
// and damping run on each call.
void PhysicsParticles::SolveForces() {
    const float h = m_step;
    if (m_hasForce) {
        const float k = h * ParticleInvMass();
        for (int32_t i = 0; i < Count(); ++i) {
            b2Vec2& f = m_force[size_t(i)];
            // Walls take no speed from a queued force, yet their entry is cleared below like the
            // others, so nothing queued is applied again on the next call.
            if (!(m_flags[size_t(i)] & kPhysicsParticleWall)) m_velocity[size_t(i)] += k * f;
            f.SetZero();
        }
        m_hasForce = false;
    }
    if (m_allFlags & kPhysicsParticleViscous) SolveViscous();
    if (m_allFlags & kPhysicsParticleRepulsive) SolveRepulsive();
    if (m_allFlags & kPhysicsParticlePowder) SolvePowder();
    if (m_allFlags & kPhysicsParticleTensile) SolveTensile();
    if (m_allGroupFlags & kPhysicsGroupSolid) SolveSolid();
    if (m_allFlags & kPhysicsParticleColourMixing) SolveColourMixing();
    if (m_allFlags & kPhysicsParticleStaticPressure) SolveStaticPressure();
    SolvePressure();
    SolveDamping();
    if (m_allFlags & kPhysicsParticleStaticPressure) ExtraDampingOnBodies();
    if (!m_triads.empty()) SolveElastic();
    if (!m_pairs.empty()) SolveSpring();
}

// Each contact closes part of the velocity gap between its two particles. With strength times
// weight at 0.25 and velocities 0 and 4, f is 1 and they end at 1 and 3; at 0.5 they would meet in
// the middle, and beyond that they would swap sides.
void PhysicsParticles::SolveViscous() {
    const float strength = m_viscousStrength;
    for (const Contact& c : m_contacts) {
        if (!(c.flags & kPhysicsParticleViscous)) continue;
        const b2Vec2 f = (strength * c.weight) * (m_velocity[size_t(c.b)] - m_velocity[size_t(c.a)]);
        m_velocity[size_t(c.a)] += f;
        m_velocity[size_t(c.b)] -= f;
    }
    ViscousOnBodies();
}

void PhysicsParticles::SolveRepulsive() {
    // One diameter per step is the speed unit here, so the strength is a plain ratio and m_step
    // must not be zero.
    const float strength = m_repulsiveStrength * Diameter() / m_step;
    for (const Contact& c : m_contacts) {
        // One flagged particle in the contact is enough, but two particles with the same m_group
        // value do not repel each other.
        if (!(c.flags & kPhysicsParticleRepulsive) || m_group[size_t(c.a)] == m_group[size_t(c.b)]) continue;
        const b2Vec2 f = (strength * c.weight) * c.normal;
        m_velocity[size_t(c.a)] -= f;
        m_velocity[size_t(c.b)] += f;
    }
}

void PhysicsParticles::SolvePowder() {
    const float strength = m_powderStrength * Diameter() / m_step;
    for (const Contact& c : m_contacts) {
        if (!(c.flags & kPhysicsParticlePowder) || !(c.weight > kPowderWeight)) continue;
        // Taking the threshold off makes the push start from zero instead of jumping: a weight of
        // 0.3 counts as 0.05 and a weight of 0.75 as 0.5.
        const b2Vec2 f = (strength * (c.weight - kPowderWeight)) * c.normal;
        m_velocity[size_t(c.a)] -= f;
        m_velocity[size_t(c.b)] += f;
    }
}

// Works in two sweeps: the first sums weighted contact normals per particle in m_accumulation2,
// the second turns the difference of the two sums into a push or pull. The sums must be complete
// before the second sweep starts, so the loops cannot be merged.
void PhysicsParticles::SolveTensile() {
    std::fill(m_accumulation2.begin(), m_accumulation2.end(), b2Vec2(0, 0));
    for (const Contact& c : m_contacts) {
        if (!(c.flags & kPhysicsParticleTensile)) continue;
        // The factor is zero at weights 0 and 1 and largest, 0.25, at weight 0.5, so barely
        // touching and fully overlapping neighbours hardly affect the sum.
        const b2Vec2 weighted = ((1.0f - c.weight) * c.weight) * c.normal;
        m_accumulation2[size_t(c.a)] -= weighted;
        m_accumulation2[size_t(c.b)] += weighted;
    }
    const float vc = Diameter() / m_step;
    const float pressure = m_surfaceTensionPressureStrength * vc, normal = m_surfaceTensionNormalStrength * vc;
    const float cap = kMaxTensileSpeed * vc;
    for (const Contact& c : m_contacts) {
        if (!(c.flags & kPhysicsParticleTensile)) continue;
        const size_t a = size_t(c.a), b = size_t(c.b);
        const float summed = m_weight[a] + m_weight[b];
        const b2Vec2 s = m_accumulation2[b] - m_accumulation2[a];
        // The first term changes sign at a summed weight of 2: at 1.2 it is -0.8 times pressure
        // and draws the pair together, at 3 it pushes them apart. The cap bounds only the push; a
        // negative value passes through the min unchanged.
        const float fn = std::min(pressure * (summed - 2.0f) + normal * b2Dot(s, c.normal), cap) * c.weight;
        const b2Vec2 f = fn * c.normal;
        m_velocity[a] -= f;
        m_velocity[b] += f;
    }
}

void PhysicsParticles::SolveSolid() {
    const float strength = m_ejectionStrength / m_step;
    for (const Contact& c : m_contacts) {
        const size_t a = size_t(c.a), b = size_t(c.b);
        if (m_group[a] == m_group[b]) continue;
        // The push grows with the depth of both particles, so a deep overlap between two groups is
        // driven out harder than a shallow one. Particle flags play no part, only the m_group
        // values compared above.
        const b2Vec2 f = (strength * (m_depth[a] + m_depth[b]) * c.weight) * c.normal;
        m_velocity[a] -= f;
        m_velocity[b] += f;
    }
}

void PhysicsParticles::SolveColourMixing() {
    // Fixed point over 256: a strength of 1 gives 128, so each side moves half the gap. Channels
    // of 100 and 200 give a delta of 50 and both become 150; at strength 0.5 they become 125 and
    // 175.
    const int32_t strength = int32_t(128.0f * m_colourMixingStrength);
    for (const Contact& c : m_contacts) {
        const size_t a = size_t(c.a), b = size_t(c.b);
        // Both particles must carry the flag, unlike the passes that test the contact's combined
        // flags.
        if (!(m_flags[a] & m_flags[b] & kPhysicsParticleColourMixing)) continue;
        uint8_t* ca = &m_colour[4 * a];
        uint8_t* cb = &m_colour[4 * b];
        for (int k = 0; k < 4; ++k) {
            // An arithmetic shift: the share is floored, negative gaps too.
            const int32_t delta = (strength * (int32_t(cb[k]) - int32_t(ca[k]))) >> 8;
            // What one channel gains the other loses, so their sum is kept. With a strength from 0
            // to 1 the delta is no larger than the gap and both stay within a byte.
            ca[k] = uint8_t(int32_t(ca[k]) + delta);
            cb[k] = uint8_t(int32_t(cb[k]) - delta);
        }
    }
}

// Finds the pressures by repeated relaxation, starting from what m_staticPressure already holds.
// Each round gathers the neighbours' pressures from the round before and only then rewrites them,
// so the result of a round does not depend on particle order.
void PhysicsParticles::SolveStaticPressure() {
    const float vc = Diameter() / m_step;
    const float critical = m_density * vc * vc;
    const float perWeight = m_staticPressureStrength * critical, most = kMaxStaticPressure * critical;
    const float relaxation = m_staticPressureRelaxation;
    const int32_t n = Count();
    for (int32_t t = 0; t < m_staticPressureIterations; ++t) {
        std::fill(m_accumulation.begin(), m_accumulation.end(), 0.0f);
        for (const Contact& c : m_contacts) {
            if (!(c.flags & kPhysicsParticleStaticPressure)) continue;
            m_accumulation[size_t(c.a)] += c.weight * m_staticPressure[size_t(c.b)];
            m_accumulation[size_t(c.b)] += c.weight * m_staticPressure[size_t(c.a)];
        }
        for (int32_t i = 0; i < n; ++i) {
            const size_t k = size_t(i);
            if (!(m_flags[k] & kPhysicsParticleStaticPressure)) {
                // Zeroed so that an unflagged particle adds nothing to its neighbours' sums in
                // later rounds.
                m_staticPressure[k] = 0.0f;
                continue;
            }
            const float w = m_weight[k];
            // With no neighbour pressure, perWeight 1, weight 3 and relaxation 0.2 this gives 2 /
            // 3.2 = 0.625. A weight below 1 can make it negative, which the clamp turns into 0.
            const float p = (m_accumulation[k] + perWeight * (w - 1.0f)) / (w + relaxation);
            m_staticPressure[k] = std::clamp(p, 0.0f, most);
        }
    }
}

void PhysicsParticles::SolvePressure() {
    // Pressure turns into speed through the density; without any there is none.
    if (!(m_density > 0.0f)) return;
    const float vc = Diameter() / m_step;
    const float critical = m_density * vc * vc;
    const float perWeight = m_pressureStrength * critical;
    const int32_t n = Count();
    constexpr uint32_t kNoPressure = kPhysicsParticlePowder | kPhysicsParticleTensile;
    for (int32_t i = 0; i < n; ++i) {
        const size_t k = size_t(i);
        const uint32_t flags = m_flags[k];
        // Pressure starts above a weight of 1: a weight of 3 gives 2 times perWeight, and a weight
        // of 8 is cut to 5 and gives 4 times. Powder and tensile particles get none of this, but
        // can still carry static pressure from the next line.
        float p = (flags & kNoPressure) ? 0.0f : perWeight * std::max(0.0f, std::min(m_weight[k], kMaxPressureWeight) - 1.0f);
        if (flags & kPhysicsParticleStaticPressure) p += m_staticPressure[k];
        // From here m_accumulation holds pressures and no longer the sums of the static pass. It
        // must be filled for every particle before the contact loop reads both ends.
        m_accumulation[k] = p;
    }
    PressureOnBodies();
    // Scaled so that one critical pressure becomes one diameter per step: with density 1, diameter
    // 2 and step 0.5, critical is 16, the factor is 0.25 and the speed is 4, which is 2 / 0.5.
    const float perPressure = m_step / (m_density * Diameter());
    for (const Contact& c : m_contacts) {
        const size_t a = size_t(c.a), b = size_t(c.b);
        const b2Vec2 f = (perPressure * c.weight * (m_accumulation[a] + m_accumulation[b])) * c.normal;
        m_velocity[a] -= f;
        m_velocity[b] += f;
    }
}

void PhysicsParticles::SolveDamping() {
    DampingOnBodies();
    const float linear = m_damping, quadratic = m_step / Diameter();
    for (const Contact& c : m_contacts) {
        const size_t a = size_t(c.a), b = size_t(c.b);
        const float vn = b2Dot(m_velocity[b] - m_velocity[a], c.normal);
        // A negative vn means the two are closing in; separating or resting pairs are left alone,
        // so damping cannot hold them together.
        if (!(vn < 0.0f)) continue;
        // Each side gets this share of vn, so 0.5 removes the whole closing speed. With linear
        // part 0.2, quadratic 0.1 and vn -3, the share is 0.3 and the closing speed falls from 3
        // to 1.2. The 0.5 limit covers only the quadratic part.
        const float damping = std::max(linear * c.weight, std::min(-quadratic * vn, 0.5f));
        const b2Vec2 f = (damping * vn) * c.normal;
        m_velocity[a] += f;
        m_velocity[b] -= f;
    }
}

// Predicts where each triangle's corners will be after the step, fits the rest shape to them by
// rotation about their centre, and steers each corner toward its fitted place. Velocities change
// in place, so triangles sharing a particle see each other's corrections.
void PhysicsParticles::SolveElastic() {
    const float h = m_step;
    const float strength = m_elasticStrength / h;
    for (const Triad& t : m_triads) {
        if (!(t.flags & kPhysicsParticleElastic)) continue;
        const size_t a = size_t(t.a), b = size_t(t.b), c = size_t(t.c);
        b2Vec2 pa = m_position[a] + h * m_velocity[a];
        b2Vec2 pb = m_position[b] + h * m_velocity[b];
        b2Vec2 pc = m_position[c] + h * m_velocity[c];
        const b2Vec2 mid = (1.0f / 3.0f) * (pa + pb + pc);
        pa -= mid, pb -= mid, pc -= mid;
        // The rotation that best carries the rest offsets onto the predicted ones.
        float s = b2Cross(t.pa, pa) + b2Cross(t.pb, pb) + b2Cross(t.pc, pc);
        float co = b2Dot(t.pa, pa) + b2Dot(t.pb, pb) + b2Dot(t.pc, pc);
        const float length = std::sqrt(s * s + co * co);
        // Without a length there is no angle to recover, and the division below would fail.
        if (!(length > 0.0f)) continue;
        s /= length, co /= length;
        b2Rot r;
        r.s = s, r.c = co;
        const float k = strength * t.strength;
        m_velocity[a] += k * (b2Mul(r, t.pa) - pa);
        m_velocity[b] += k * (b2Mul(r, t.pb) - pb);
        m_velocity[c] += k * (b2Mul(r, t.pc) - pc);
    }
}

// Uses the predicted positions, as the elastic pass does. With a rest distance of 2, a predicted
// length of 3 and a combined strength of 0.25, each end is moved 0.25 toward the other over the
// step, leaving 2.5.
void PhysicsParticles::SolveSpring() {
    const float h = m_step;
    const float strength = m_springStrength / h;
    for (const Pair& pair : m_pairs) {
        if (!(pair.flags & kPhysicsParticleSpring)) continue;
        const size_t a = size_t(pair.a), b = size_t(pair.b);
        const b2Vec2 pa = m_position[a] + h * m_velocity[a];
        const b2Vec2 pb = m_position[b] + h * m_velocity[b];
        const b2Vec2 d = pb - pa;
        const float length = d.Length();
        // Coinciding ends give no direction to push along, and the length is a divisor below.
        if (!(length > 0.0f)) continue;
        const b2Vec2 f = (strength * pair.strength * (pair.distance - length) / length) * d;
        m_velocity[a] -= f;
        m_velocity[b] += f;
    }
}

// Treats each barrier pair as a moving segment, looks for particles that would cross it soon and
// gives them the segment's velocity at the crossing point. Barrier particles that are also walls
// are stopped first, so their segments are tested at rest.
void PhysicsParticles::SolveBarrier() {
    const int32_t n = Count();
    constexpr uint32_t kBarrierWall = kPhysicsParticleBarrier | kPhysicsParticleWall;
    for (int32_t i = 0; i < n; ++i)
        if ((m_flags[size_t(i)] & kBarrierWall) == kBarrierWall) m_velocity[size_t(i)].SetZero();
    // The box search below relies on the proxies, so they are rebuilt when their number no longer
    // matches the particles.
    if (m_proxies.size() != size_t(n)) SortProxies();
    const float h = m_step, tmax = kBarrierTime * h, mass = ParticleMass(), reach = Diameter();
    for (const Pair& pair : m_pairs) {
        if (!(pair.flags & kPhysicsParticleBarrier)) continue;
        const int32_t a = pair.a, b = pair.b;
        const b2Vec2 pa = m_position[size_t(a)], pb = m_position[size_t(b)];
        b2AABB box;
        // Anything that could reach the segment within the barrier's time.
        box.lowerBound = b2Min(pa, pb) - b2Vec2(reach, reach);
        box.upperBound = b2Max(pa, pb) + b2Vec2(reach, reach);
        const PhysicsParticleGroup* groupA = Group(m_group[size_t(a)]);
        const PhysicsParticleGroup* groupB = Group(m_group[size_t(b)]);
        const b2Vec2 va = GroupVelocityAt(groupA, a, pa), vb = GroupVelocityAt(groupB, b, pb);
        const b2Vec2 pba = pb - pa, vba = vb - va;
        FindInBox(box, m_found);
        for (int32_t c : m_found) {
            const int32_t slot = m_group[size_t(c)];
            // Particles sharing an m_group value with either end are not held back by this
            // segment.
            if (slot == m_group[size_t(a)] || slot == m_group[size_t(b)]) continue;
            PhysicsParticleGroup* groupC = Group(slot);
            const b2Vec2 pc = m_position[size_t(c)];
            const b2Vec2 vcv = GroupVelocityAt(groupC, c, pc);
            // When does c, moving straight, lie on the moving segment a-b,
            // and where along it (s from 0 at a to 1 at b)?
            const b2Vec2 pca = pc - pa, vca = vcv - va;
            // The cross product of the moving segment and the moving offset of c is e2 * t² + e1 *
            // t + e0, and it is zero when c lies on the segment's line. For a still segment from
            // (0,0) to (2,0) and c at (1,1) moving at (0,-4), e2 is 0, e1 is -8 and e0 is 2.
            const float e2 = b2Cross(vba, vca);
            const float e1 = b2Cross(pba, vca) - b2Cross(pca, vba);
            const float e0 = b2Cross(pba, pca);
            float s = 0, t = 0;
            auto along = [&](float time) {
                const b2Vec2 qba = pba + time * vba, qca = pca + time * vca;
                const float q2 = b2Dot(qba, qba);
                // A segment shrunk to a point answers -1, which fails the 0 to 1 test of the
                // callers.
                return q2 > 0.0f ? b2Dot(qba, qca) / q2 : -1.0f;
            };
            // Linear case, as when both ends move alike. The example above gives t = 0.25 and s =
            // 0.5, a hit if tmax is larger. With e1 zero as well there is no single crossing time.
            if (e2 == 0.0f) {
                if (e1 == 0.0f) continue;
                t = -e0 / e1;
                if (!(t >= 0.0f && t < tmax)) continue;
                s = along(t);
                if (!(s >= 0.0f && s <= 1.0f)) continue;
            } else {
                const float det = e1 * e1 - 4.0f * e0 * e2;
                if (det < 0.0f) continue;
                const float root = std::sqrt(det);
                float t1 = (-e1 - root) / (2.0f * e2), t2 = (-e1 + root) / (2.0f * e2);
                // A negative e2 reverses the roots, so they are sorted to try the earlier crossing
                // first. The later one counts only if the earlier is out of time or misses the
                // segment's ends.
                if (t1 > t2) std::swap(t1, t2);
                t = t1;
                s = along(t);
                if (!(t >= 0.0f && t < tmax && s >= 0.0f && s <= 1.0f)) {
                    t = t2;
                    if (!(t >= 0.0f && t < tmax)) continue;
                    s = along(t);
                    if (!(s >= 0.0f && s <= 1.0f)) continue;
                }
            }
            // c takes the segment's velocity there; the change is paid back
            // after the move so momentum is kept.
            const b2Vec2 dv = va + s * vba - vcv;
            const b2Vec2 f = mass * dv;
            // A rigid group moves as one, so the impulse goes to the group's linear and angular
            // velocity rather than to the single particle. The mass and inertia tests guard the
            // divisions.
            if (groupC && (groupC->groupFlags & kPhysicsGroupRigid)) {
                UpdateStatistics(*groupC);
                if (groupC->mass > 0.0f) groupC->velocity += (1.0f / groupC->mass) * f;
                if (groupC->inertia > 0.0f) groupC->angularVelocity += b2Cross(pc - groupC->centre, f) / groupC->inertia;
            } else {
                m_velocity[size_t(c)] += dv;
            }
            // f is an impulse; divided by the step it becomes the force that gives the same
            // impulse over one step, with the opposite sign.
            ApplyForce(c, (-1.0f / h) * f);
        }
    }
}
