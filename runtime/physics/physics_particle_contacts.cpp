// Particle contacts: the particles sorted by their cell of a grid one
// diameter wide, each particle's neighbours read from its own row and the
// next (so finding contacts grows with the count), the fixtures near the
// particles with the signed distance of each particle to their shapes, and
// each particle's summed contact weight.
#include <algorithm>
#include <cmath>

#include "runtime/physics/physics_particles.h"
#include "runtime/physics/physics_world.h"

namespace {

// Cells are numbered in 16 bits per axis, row above column, so one row's
// cells sort together; positions wrap beyond about 32,000 diameters.
int32_t CellOf(float v, float inverseDiameter) {
    // The floor matters for negative positions. A plain cast turns both -0.5 and 0.5 into 0, which
    // would make cell 0 two diameters wide; with the floor, -0.5 falls in cell -1.
    const float c = std::floor(v * inverseDiameter);
    // The range is tested while the value is still a float, since converting one that does not fit
    // an int is undefined in C++. Anything too far out lands in the border cell on its side, and a
    // NaN fails both tests and gives -32768.
    return c > -32768.0f && c < 32767.0f ? int32_t(c) : (c > 0.0f ? 32767 : -32768);
}
uint32_t Tag(int32_t x, int32_t y) {
    // Adding 32768 makes negative cells sort below positive ones as unsigned numbers. Cell (-1, 0)
    // gives 0x80007FFF and cell (0, 0) gives 0x80008000, so neighbours in a row have consecutive
    // tags.
    return (uint32_t(y + 32768) & 0xFFFFu) << 16 | (uint32_t(x + 32768) & 0xFFFFu);
}

// Collects the fixtures of a box query into the caller's vector. It holds only a reference, so the
// vector must outlive the query.
class FixtureGather : public b2QueryCallback {
public:
    explicit FixtureGather(std::vector<b2Fixture*>& out) : m_out(out) {}
    bool ReportFixture(b2Fixture* fixture) override {
        // Sensors are left out here, so particles get no contacts with them. Returning true tells
        // Box2D to go on with the query.
        if (!fixture->IsSensor()) m_out.push_back(fixture);
        return true;
    }

private:
    std::vector<b2Fixture*>& m_out;
};

// Distance from p to the nearest point of the segment. It is never negative, as a segment has no
// inside, and the normal points to whichever side p is on. For (0,0) to (10,0) and p at (4,3), ds
// is 40 and s2 is 100, so d becomes (0,3): distance 3, normal (0,1). A point on the segment gets a
// zero normal.
void SegmentDistance(const b2Vec2& v1, const b2Vec2& v2, const b2Vec2& p, float* distance, b2Vec2* normal) {
    b2Vec2 d = p - v1;
    const b2Vec2 s = v2 - v1;
    const float ds = b2Dot(d, s);
    // When p lies before v1, d already runs from the nearest point. A segment of zero length also
    // stops here, because its ds is 0, so the division by s2 below is not reached.
    if (ds > 0.0f) {
        const float s2 = b2Dot(s, s);
        if (ds > s2) {
            d = p - v2;
        } else {
            d -= (ds / s2) * s;
        }
    }
    *distance = d.Length();
    *normal = *distance > 0.0f ? (1.0f / *distance) * d : b2Vec2(0, 0);
}

// Compares this step's listened contacts with the last step's (both sorted
// by key, without repeats): begin(c) for each new one, end(c) for each gone.
template <class Contact, class Key, class Begin, class End>
void ReportChanges(std::vector<Contact>& previous, std::vector<Contact>& current, Key key, Begin begin, End end) {
    // Both lists are walked once, side by side. With A and C before and B and C now, A is ended, B
    // is begun and C passes in silence. An unsorted list would give false ends and begins.
    auto old = previous.begin();
    for (const Contact& c : current) {
        for (; old != previous.end() && key(*old) < key(c); ++old) end(*old);
        if (old != previous.end() && key(*old) == key(c)) {
            ++old;
        } else {
            begin(c);
        }
    }
    for (; old != previous.end(); ++old) end(*old);
    // This step's contacts become the ones the next step is compared with. The caller's vector is
    // left with the old ones.
    previous.swap(current);
}

}  // namespace

// The signed distance from a point to a fixture's child shape, and the
// outward direction there (from the shape to the point).
bool PhysicsParticles_ShapeDistance(const b2Fixture* fixture, int32_t child, const b2Vec2& p, float* distance,
                                    b2Vec2* normal) {
    const b2Transform& xf = fixture->GetBody()->GetTransform();
    const b2Shape* shape = fixture->GetShape();
    switch (shape->GetType()) {
        case b2Shape::e_circle: {
            // Negative inside the circle: with radius 2, a point 1.5 from the centre has distance
            // -0.5. At the exact centre there is no direction to take, so the normal is set to (0,
            // 1).
            const auto* circle = static_cast<const b2CircleShape*>(shape);
            const b2Vec2 d = p - b2Mul(xf, circle->m_p);
            const float length = d.Length();
            *distance = length - circle->m_radius;
            *normal = length > 0.0f ? (1.0f / length) * d : b2Vec2(0, 1);
            return true;
        }
        case b2Shape::e_polygon: {
            const auto* polygon = static_cast<const b2PolygonShape*>(shape);
            // The point is brought into the body's frame, so the stored vertices and normals can
            // be used as they are. A rotation and a shift change no distances, and only the normal
            // has to be turned back at the end.
            const b2Vec2 local = b2MulT(xf.q, p - xf.p);
            float most = -b2_maxFloat;
            b2Vec2 towards = local;
            for (int32 i = 0; i < polygon->m_count; ++i) {
                // The signed distance to the line of one side, positive on its outer side. The
                // largest value decides: if even that is negative, the point is inside and this
                // side is the nearest. In a box with half sizes of 1, the point (0.5, 0) gives
                // -0.5, -1, -1 and -1.5, so the distance is -0.5 towards the right side.
                const float dot = b2Dot(polygon->m_normals[i], local - polygon->m_vertices[i]);
                if (dot > most) most = dot, towards = polygon->m_normals[i];
            }
            if (most > 0.0f) {
                // Outside: the nearest vertex may be nearer than the edge line.
                b2Vec2 nearest = towards;
                float nearest2 = most * most;
                for (int32 i = 0; i < polygon->m_count; ++i) {
                    const b2Vec2 d = local - polygon->m_vertices[i];
                    const float d2 = d.LengthSquared();
                    if (d2 < nearest2) nearest = d, nearest2 = d2;
                }
                *distance = std::sqrt(nearest2);
                *normal = b2Mul(xf.q, nearest);
                normal->Normalize();
            } else {
                *distance = most;
                *normal = b2Mul(xf.q, towards);
            }
            return true;
        }
        case b2Shape::e_edge: {
            const auto* edge = static_cast<const b2EdgeShape*>(shape);
            SegmentDistance(b2Mul(xf, edge->m_vertex1), b2Mul(xf, edge->m_vertex2), p, distance, normal);
            return true;
        }
        case b2Shape::e_chain: {
            const auto* chain = static_cast<const b2ChainShape*>(shape);
            // Child i is the segment from vertex i to vertex i + 1, so a chain of 4 vertices has
            // children 0 to 2. Other numbers are refused before the vertices are read.
            if (child < 0 || child + 1 >= chain->m_count) return false;
            SegmentDistance(b2Mul(xf, chain->m_vertices[child]), b2Mul(xf, chain->m_vertices[child + 1]), p, distance,
                            normal);
            return true;
        }
        default:
            // Distance and normal are not written on this path, so callers must test the result
            // before they use either.
            return false;
    }
}

void PhysicsParticles::GatherFixtures(const b2AABB& box) {
    m_fixtures.clear();
    FixtureGather gather(m_fixtures);
    m_world->World()->QueryAABB(&gather, box);
}

// The searches below rely on this order and on the cells stored here, so it has to run again after
// positions, the diameter or the number of particles change and before contacts are looked for.
void PhysicsParticles::SortProxies() {
    const int32_t n = Count();
    const float inverse = 1.0f / Diameter();
    m_proxies.resize(size_t(n));
    for (int32_t i = 0; i < n; ++i) {
        const b2Vec2& p = m_position[size_t(i)];
        m_proxies[size_t(i)] = {Tag(CellOf(p.x, inverse), CellOf(p.y, inverse)), i};
    }
    std::sort(m_proxies.begin(), m_proxies.end());
}

// The result is a list of candidates: whole cells are taken, so some particles may lie outside the
// box, and callers must test the real distance.
void PhysicsParticles::FindInBox(const b2AABB& box, std::vector<int32_t>& found) const {
    found.clear();
    // The calls to front() and back() below need at least one proxy.
    if (m_proxies.empty()) return;
    const float inverse = 1.0f / Diameter();
    const int32_t x0 = CellOf(box.lowerBound.x, inverse), x1 = CellOf(box.upperBound.x, inverse);
    int32_t y0 = CellOf(box.lowerBound.y, inverse), y1 = CellOf(box.upperBound.y, inverse);
    // Only rows that hold particles.
    y0 = std::max(y0, int32_t(m_proxies.front().tag >> 16) - 32768);
    // The row is the upper half of a tag, and taking off 32768 undoes the shift made in Tag.
    // Because the proxies are sorted, the first holds the lowest row and the last the highest, so
    // a tall box costs no searches in rows beyond them.
    y1 = std::min(y1, int32_t(m_proxies.back().tag >> 16) - 32768);
    for (int32_t y = y0; y <= y1; ++y) {
        // The cells of one row have consecutive tags, so each row needs a single binary search and
        // then a straight run up to the last column.
        const uint32_t from = Tag(x0, y), to = Tag(x1, y);
        auto it = std::lower_bound(m_proxies.begin(), m_proxies.end(), Proxy{from, -1});
        for (; it != m_proxies.end() && it->tag <= to; ++it) found.push_back(it->index);
    }
}

// Finds each touching pair once by looking only forward in the sorted proxies. SortProxies must
// have run for the current positions.
void PhysicsParticles::FindContacts(bool withListener) {
    m_contacts.clear();
    const float d = Diameter(), d2 = d * d, inverse = 1.0f / d;
    const bool filter = m_listener && (m_allFlags & kPhysicsParticleParticleContactFilter);
    auto consider = [&](int32_t a, int32_t b) {
        const b2Vec2 delta = m_position[size_t(b)] - m_position[size_t(a)];
        const float dist2 = delta.LengthSquared();
        // Comparing squares spares the root for pairs that are too far apart. Particles exactly
        // one diameter apart do not touch.
        if (dist2 >= d2) return;
        // The flags of both particles are joined, so a flag on either one is enough for the filter
        // here and for the listener below.
        const uint32_t flags = m_flags[size_t(a)] | m_flags[size_t(b)];
        if (filter && (flags & kPhysicsParticleParticleContactFilter) && !m_listener->ShouldCollide(a, b)) return;
        const float dist = std::sqrt(dist2);
        // The normal points from a to b. Two particles in the same place have no direction, so (1,
        // 0) stands in and the division by zero is avoided. The weight rises from 0 at one
        // diameter to 1 at the same place: with a diameter of 2, a distance of 0.5 gives 0.75.
        const b2Vec2 n = dist > 0.0f ? (1.0f / dist) * delta : b2Vec2(1, 0);
        m_contacts.push_back({a, b, flags, 1.0f - dist * inverse, n});
    };
    const auto end = m_proxies.end();
    for (auto it = m_proxies.begin(); it != end; ++it) {
        const int32_t a = it->index;
        const b2Vec2& p = m_position[size_t(a)];
        const int32_t x = CellOf(p.x, inverse), y = CellOf(p.y, inverse);
        // The rest of its own cell and the next one in the row.
        const uint32_t right = Tag(x + 1, y);
        // Starting after the particle itself leaves out the pair with itself and pairs already
        // seen. The cell to the left and the row before are covered when the particle there takes
        // its turn as a.
        for (auto jt = it + 1; jt != end && jt->tag <= right; ++jt) consider(a, jt->index);
        // The three cells below.
        const uint32_t from = Tag(x - 1, y + 1), to = Tag(x + 1, y + 1);
        for (auto jt = std::lower_bound(it, end, Proxy{from, -1}); jt != end && jt->tag <= to; ++jt)
            consider(a, jt->index);
    }

    // Without the listener, the remembered contacts stay untouched, so contacts can be found again
    // without raising events or upsetting the next comparison.
    if (!withListener) return;
    if (!m_listener || !(m_allFlags & kPhysicsParticleParticleContactListener)) {
        // Forgotten without any end calls. If the flag comes back later, pairs that still touch
        // are reported as new.
        m_previousContacts.clear();
        return;
    }
    // Begin and end of contacts with the listener flag, by their pairs.
    auto key = [](const Contact& c) { return std::pair(std::min(c.a, c.b), std::max(c.a, c.b)); };
    std::vector<Contact> current;
    for (const Contact& c : m_contacts)
        if (c.flags & kPhysicsParticleParticleContactListener) current.push_back(c);
    // The key puts the smaller index first, since a and b can trade places when particles change
    // cells. The pairs (7, 3) and (3, 7) both become (3, 7) and count as one lasting contact.
    std::sort(current.begin(), current.end(), [&](const Contact& l, const Contact& r) { return key(l) < key(r); });
    ReportChanges(
        m_previousContacts, current, key, [&](const Contact& c) { m_listener->BeginContact(c.a, c.b); },
        [&](const Contact& c) { m_listener->EndContact(c.a, c.b); });
}

void PhysicsParticles::FindBodyContacts() {
    m_bodyContacts.clear();
    const int32_t n = Count();
    // The box below starts from the first particle, so there must be one.
    if (n == 0) return;
    const float d = Diameter(), inverse = 1.0f / d;
    b2AABB all;
    all.lowerBound = all.upperBound = m_position[0];
    for (const b2Vec2& p : m_position) {
        all.lowerBound = b2Min(all.lowerBound, p);
        all.upperBound = b2Max(all.upperBound, p);
    }
    // Widened by one diameter on each side, so that fixtures within reach of the outermost
    // particles are found as well.
    all.lowerBound -= b2Vec2(d, d);
    all.upperBound += b2Vec2(d, d);
    GatherFixtures(all);
    const bool filter = m_listener && (m_allFlags & kPhysicsParticleFixtureContactFilter);
    const float invMass = ParticleInvMass();
    for (b2Fixture* fixture : m_fixtures) {
        b2Body* body = fixture->GetBody();
        const b2Transform& xf = body->GetTransform();
        const bool dynamic = body->GetType() == b2_dynamicBody;
        const float bodyMass = dynamic ? body->GetMass() : 0.0f;
        // Box2D gives the inertia about the body's origin, and taking off mass times the squared
        // offset moves it to the centre of mass, where rn below is measured. An inertia of 20 with
        // mass 2 and an offset of 3 leaves 20 - 18 = 2.
        const float bodyInertia =
            dynamic ? body->GetInertia() - bodyMass * body->GetLocalCenter().LengthSquared() : 0.0f;
        // Bodies that are not dynamic have zero mass here, and their inverse stays 0. In the
        // formula below that means they cannot be moved.
        const float invBodyMass = bodyMass > 0.0f ? 1.0f / bodyMass : 0.0f;
        const float invBodyInertia = bodyInertia > 0.0f ? 1.0f / bodyInertia : 0.0f;
        const b2Vec2 centre = body->GetWorldCenter();
        const int32 children = fixture->GetShape()->GetChildCount();
        for (int32 child = 0; child < children; ++child) {
            b2AABB box;
            fixture->GetShape()->ComputeAABB(&box, xf, child);
            box.lowerBound -= b2Vec2(d, d);
            box.upperBound += b2Vec2(d, d);
            FindInBox(box, m_found);
            for (int32_t a : m_found) {
                const b2Vec2& p = m_position[size_t(a)];
                float distance;
                b2Vec2 outward;
                // FindInBox gives whole cells, so the true distance decides. Written as a negated
                // comparison, the test also throws out a NaN distance.
                if (!PhysicsParticles_ShapeDistance(fixture, child, p, &distance, &outward) || !(distance < d))
                    continue;
                const uint32_t flags = m_flags[size_t(a)];
                if (filter && (flags & kPhysicsParticleFixtureContactFilter) && !m_listener->ShouldCollide(a, fixture))
                    continue;
                // A wall particle counts as immovable, just as a static body does.
                const float invA = (flags & kPhysicsParticleWall) ? 0.0f : invMass;
                const float rn = b2Cross(p - centre, outward);
                // The inverse of the mass the contact feels along its normal, including how easily
                // the body turns. With 1 for the particle, 0.5 for the body, 0.5 for its inertia
                // and rn of 1, the sum is 2 and the mass 0.5. A wall particle on a static body
                // gives 0, and the mass is then stored as 0.
                const float inv = invA + invBodyMass + invBodyInertia * rn * rn;
                // The normal is turned round to point from the particle to the fixture. The weight
                // goes above 1 once the particle is inside the shape: a distance of -0.5 with a
                // diameter of 1 gives 1.5.
                m_bodyContacts.push_back({a, body, fixture, 1.0f - distance * inverse, -outward,
                                          inv > 0.0f ? 1.0f / inv : 0.0f});
            }
        }
    }

    if (!m_listener || !(m_allFlags & kPhysicsParticleFixtureContactListener)) {
        // As with particle pairs, the old contacts are dropped without end calls.
        m_previousBodyContacts.clear();
        return;
    }
    auto key = [](const BodyContact& c) { return std::pair(c.index, static_cast<const void*>(c.fixture)); };
    std::vector<BodyContact> current;
    for (const BodyContact& c : m_bodyContacts)
        if (m_flags[size_t(c.index)] & kPhysicsParticleFixtureContactListener) current.push_back(c);
    std::sort(current.begin(), current.end(), [&](const BodyContact& l, const BodyContact& r) { return key(l) < key(r); });
    // A particle can touch several children of one fixture, such as two chain segments at their
    // shared corner. The listener is told once per fixture, while m_bodyContacts keeps each of
    // them. The sort before this puts equal keys side by side, as std::unique needs.
    current.erase(std::unique(current.begin(), current.end(),
                              [&](const BodyContact& l, const BodyContact& r) { return key(l) == key(r); }),
                  current.end());
    ReportChanges(
        m_previousBodyContacts, current, key,
        [&](const BodyContact& c) { m_listener->BeginContact(c.index, c.fixture); },
        [&](const BodyContact& c) { m_listener->EndContact(c.index, c.fixture); });
}

// Sums the contacts found last, so both lists must be up to date. A body contact adds to its one
// particle, a particle contact to both: two neighbours of 0.25 and a fixture of 0.5 give a weight
// of 1.
void PhysicsParticles::ComputeWeights() {
    std::fill(m_weight.begin(), m_weight.end(), 0.0f);
    for (const BodyContact& c : m_bodyContacts) m_weight[size_t(c.index)] += c.weight;
    for (const Contact& c : m_contacts) {
        m_weight[size_t(c.a)] += c.weight;
        m_weight[size_t(c.b)] += c.weight;
    }
}
