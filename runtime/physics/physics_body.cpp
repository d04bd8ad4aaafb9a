// Bodies: binding fixture definitions to instances, the collision-category
// rule that makes contacts happen exactly between objects that name each
// other in collision events, and the operations scripts apply to a body.
#include <cmath>
#include <initializer_list>

#include "runtime/core/chash.h"
#include "runtime/core/error_report.h"
#include "runtime/core/instance.h"
#include "runtime/physics/physics_fixture.h"
#include "runtime/physics/physics_joints.h"
#include "runtime/physics/physics_world.h"
#include "runtime/world/event_passes.h"
#include "runtime/world/game_object.h"

namespace {

// Script numbers that would reach the library's validity assertions.
bool Valid(std::initializer_list<float> values, const char* condition) {
    // Every value is tested, with no early exit, and the set is reported once. The handler's
    // result tells callers whether to go on.
    bool ok = true;
    for (float v : values) ok &= Physics_Finite(v);
    return Physics_AssertHandler(ok, condition);
}

// Adds up the triangles fanned out from vertex 0, so the sign shows the winding. (0,0), (2,0),
// (2,2) gives 0.5 x 4 = 2, and the same points in reverse give -2. Fewer than three vertices give
// 0.
float SignedArea(const b2PolygonShape& polygon) {
    float area = 0.0f;
    const b2Vec2* v = polygon.m_vertices;
    for (int32 i = 1; i + 1 < polygon.m_count; ++i) area += 0.5f * b2Cross(v[i] - v[0], v[i + 1] - v[0]);
    return area;
}

// A polygon with mass must have an area the library's mass computation accepts.
bool CheckMassArea(const b2Shape* shape, float density) {
    // Only polygons with a positive density are checked; written as a negation, the test also lets
    // a NaN density through here.
    if (shape->GetType() != b2Shape::e_polygon || !(density > 0.0f)) return true;
    // A clockwise polygon has a negative area and fails as well as a flat one.
    return Physics_AssertHandler(SignedArea(*static_cast<const b2PolygonShape*>(shape)) > b2_epsilon,
                                 "area > b2_epsilon");
}

b2Vec2 Rotated(b2Vec2 v, float angle) {
    // Keeps a zero offset exactly zero whatever the angle is.
    if (v.x == 0.0f && v.y == 0.0f) return v;
    // A quarter turn takes (1, 0) to (0, 1).
    const float c = std::cos(angle), s = std::sin(angle);
    return b2Vec2(c * v.x - s * v.y, s * v.x + c * v.y);
}

// The library fixtures of one bind: the definition's shape moved by shift;
// a chain as its edge segments.
std::vector<b2Fixture*> CreateFixtures(b2Body* body, const CPhysicsFixture& def, b2Vec2 shift,
                                       const PhysicsFixtureFilter& filter) {
    std::vector<b2Fixture*> made;
    b2FixtureDef fd;
    fd.friction = def.m_friction;
    fd.restitution = def.m_restitution;
    fd.density = def.m_density;
    fd.isSensor = def.m_sensor;
    // Pass-all: our contact filter decides by the record below.
    fd.filter.categoryBits = 0xFFFF;
    fd.filter.maskBits = 0xFFFF;
    fd.filter.groupIndex = 0;
    // Makes one library fixture, or returns false without having allocated anything. Each fixture
    // owns its own heap copy of the filter record through its user data, which RemoveFixture
    // deletes. The shape may be a local because the library clones it.
    auto create = [&](const b2Shape& shape) {
        if (!CheckMassArea(&shape, fd.density)) return false;
        fd.shape = &shape;
        fd.userData.pointer = reinterpret_cast<uintptr_t>(new PhysicsFixtureFilter(filter));
        made.push_back(body->CreateFixture(&fd));
        return true;
    };
    switch (def.m_kind) {
        case PhysicsShapeKind::Circle: {
            // A copy, so that the shift does not build up in a definition that is bound more than
            // once.
            b2CircleShape circle = def.m_circle;
            circle.m_p += shift;
            if (Valid({circle.m_p.x, circle.m_p.y, circle.m_radius}, "b2IsValid(radius)")) create(circle);
            break;
        }
        case PhysicsShapeKind::Polygon: {
            b2PolygonShape polygon = def.m_polygon;
            // Tested before the vertices are touched, since a polygon needs at least three.
            if (polygon.m_count < 3) {
                Physics_AssertHandler(false, "m_count >= 3");
                break;
            }
            for (int32 i = 0; i < polygon.m_count; ++i) polygon.m_vertices[i] += shift;
            bool finite = true;
            for (int32 i = 0; i < polygon.m_count; ++i)
                finite &= Physics_Finite(polygon.m_vertices[i].x) && Physics_Finite(polygon.m_vertices[i].y);
            // A non-finite vertex is reported with the area condition; the area itself is then
            // checked in create.
            if (Physics_AssertHandler(finite, "area > b2_epsilon")) create(polygon);
            break;
        }
        case PhysicsShapeKind::Edge: {
            b2EdgeShape edge = def.m_edge;
            edge.m_vertex1 += shift;
            edge.m_vertex2 += shift;
            if (Valid({edge.m_vertex1.x, edge.m_vertex1.y, edge.m_vertex2.x, edge.m_vertex2.y}, "v.IsValid()"))
                create(edge);
            break;
        }
        case PhysicsShapeKind::Chain: {
            std::vector<b2Vec2> points = def.m_points;
            for (b2Vec2& p : points) p += shift;
            // All points are checked before the first edge is made, so one bad point means no
            // fixtures instead of part of a chain.
            for (const b2Vec2& p : points)
                if (!Valid({p.x, p.y}, "v.IsValid()")) return made;
            // One library fixture per segment, which is why one fixture index can stand for
            // several of them.
            for (const b2EdgeShape& edge : Physics_ChainEdges(points, def.m_loop))
                if (!create(edge)) break;
            break;
        }
        case PhysicsShapeKind::None:
            break;
    }
    return made;
}

// Density decides first: any positive value makes the body dynamic even when the kinematic flag is
// set. The flag counts only for a body without density.
b2BodyType BodyType(const CPhysicsFixture& def) {
    if (def.m_density > 0.0f) return b2_dynamicBody;
    return def.m_kinematic ? b2_kinematicBody : b2_staticBody;
}

// Also restarts the library's sleep timer when the body is already awake.
void Wake(b2Body* body) {
    body->SetAwake(true);
}

}  // namespace

// Gives null both for a null instance and for one that has no body, so callers need a single test.
CPhysicsObject* Physics_BodyOf(const CInstance* instance) {
    return instance ? static_cast<CPhysicsObject*>(instance->m_pPhysicsBody) : nullptr;
}

void Physics_RemoveInstanceBody(CInstance* instance) {
    CPhysicsObject* object = Physics_BodyOf(instance);
    if (!object) return;
    // Destroy needs the object's world and body, so it comes before the delete. Clearing the
    // pointer afterwards makes a second call return early.
    object->Destroy();
    delete object;
    instance->m_pPhysicsBody = nullptr;
}

// ---- Binding -------------------------------------------------------------------------------

int32_t CPhysicsWorld::BindFixture(CPhysicsFixture* def, CInstance* instance, float ox, float oy, bool fromObject) {
    // The shape is completed for this instance first; only then does HasShape give a useful
    // answer.
    if (!def->FinishShape(instance)) return -1;
    if (!def->HasShape()) {
        Error_Report("No fixture shape data present for %s\n", Object_GetName(instance->m_objectIndex));
        return -1;
    }
    // The library refuses to create bodies and fixtures during a step. Testing here also keeps a
    // refused bind from taking a category slot.
    if (!Physics_CheckUnlocked(m_pWorld.get())) return -1;
    // -1 means that the object has no collision partners or that the slots are used up. The filter
    // then keeps its default category and mask, with only the group set.
    const int32_t slot = AssignCollisionCategory(instance->m_objectIndex);
    PhysicsFixtureFilter filter;
    filter.group = def->m_group;
    if (slot >= 0) {
        filter.category = m_categories[slot].category;
        filter.mask = m_categories[slot].mask;
    }
    const b2BodyType type = BodyType(*def);
    // Degrees to radians with the sign turned round: an image angle of 90 becomes -pi / 2.
    const float theta = -instance->m_imageAngle * kPhysicsPi / 180.0f;

    // The instance already has a body, so this bind only adds fixtures. Position, damping and the
    // awake setting of the definition are not applied to it.
    if (CPhysicsObject* object = Physics_BodyOf(instance)) {
        b2Body* body = object->m_pBody;
        if (!body) return -1;
        // The type can change only while the body has no fixtures; after that the first
        // definition's choice stands.
        if (!body->GetFixtureList()) body->SetType(type);
        const b2Vec2 shift = Rotated(b2Vec2(ox * m_scale, oy * m_scale), theta);
        return object->AddFixture(CreateFixtures(body, *def, shift, filter));
    }

    b2BodyDef bd;
    bd.type = type;
    bd.angle = theta;
    bd.linearDamping = def->m_linearDamping;
    bd.angularDamping = def->m_angularDamping;
    bd.allowSleep = true;
    bd.awake = def->m_awake;
    // The way back from a body to its instance, which RefreshFilters follows.
    bd.userData.pointer = reinterpret_cast<uintptr_t>(instance);
    b2Vec2 shift(0.0f, 0.0f);
    // Two ways to apply the offset. From the object, the body itself is moved off the instance and
    // the shape stays unshifted; otherwise the body sits on the instance and the shape is shifted.
    // With x = 100, ox = 8, angle 0 and a scale of 0.1, the body is at 9.2 in the first case and
    // at 10 with the shape at +0.8 in the second.
    if (fromObject) {
        // Left unscaled, since it is subtracted from the instance position before the scale is
        // applied.
        const b2Vec2 r = Rotated(b2Vec2(ox, oy), theta);
        bd.position.Set((instance->m_x - r.x) * m_scale, (instance->m_y - r.y) * m_scale);
    } else {
        bd.position.Set(instance->m_x * m_scale, instance->m_y * m_scale);
        shift = Rotated(b2Vec2(ox * m_scale, oy * m_scale), theta);
    }
    // Checked before CreateBody so that a bad value reports and returns with no body or object to
    // undo. The first failing check ends the chain.
    if (!Valid({bd.position.x, bd.position.y}, "bd->position.IsValid()") ||
        !Valid({bd.angle}, "b2IsValid(bd->angle)") ||
        !Physics_AssertHandler(Physics_Finite(bd.angularDamping) && bd.angularDamping >= 0.0f,
                               "b2IsValid(bd->angularDamping) && bd->angularDamping >= 0.0f") ||
        !Physics_AssertHandler(Physics_Finite(bd.linearDamping) && bd.linearDamping >= 0.0f,
                               "b2IsValid(bd->linearDamping) && bd->linearDamping >= 0.0f"))
        return -1;
    b2Body* body = m_pWorld->CreateBody(&bd);
    auto* object = new CPhysicsObject(this, body);
    m_objects.insert(object);
    if (fromObject) {
        // Kept only in this case, where the body and the instance lie apart by the offset.
        object->m_offsetX = ox;
        object->m_offsetY = oy;
    }
    // Previous and current position start out equal, so the new body shows no movement yet.
    object->m_previousX = body->GetPosition().x;
    object->m_previousY = body->GetPosition().y;
    object->m_categorySlot = slot;
    // Must be set before RefreshFilters, which finds the object and its slot through the instance
    // and would otherwise pass this body over.
    instance->m_pPhysicsBody = object;
    const int32_t index = object->AddFixture(CreateFixtures(body, *def, shift, filter));
    // Assigning the slot may have added bits to the masks of other objects, so bodies that exist
    // already need the new values too.
    RefreshFilters();
    return index;
}

int32_t CPhysicsWorld::AssignCollisionCategory(int32_t objectIndex) {
    const std::vector<int32_t> partners = ObjectLists_CollisionPartners(objectIndex);
    const size_t n = partners.size();
    if (n == 0) return -1;
    // A child with no events of its own shares its parent's slot.
    int32_t owner = objectIndex;
    // Climbs while the parent exists and has equally many partners; only the counts are compared.
    // With 3 partners on both, the child uses the parent's slot; with 2 on the parent, the child
    // keeps its own.
    for (;;) {
        const CObject* object = Object_FindByIndex(owner);
        if (!object || object->m_parentIndex < 0 || !Object_FindByIndex(object->m_parentIndex)) break;
        if (ObjectLists_CollisionPartners(object->m_parentIndex).size() != n) break;
        owner = object->m_parentIndex;
    }
    int32_t slot = -1;
    // A slot the owner already holds is looked for before a free one is taken, so instances of one
    // object share it.
    for (int32_t i = 0; i < kPhysicsCategorySlots && slot < 0; ++i)
        if (m_categories[i].objectIndex == owner) slot = i;
    for (int32_t i = 0; i < kPhysicsCategorySlots && slot < 0; ++i)
        if (m_categories[i].objectIndex == -1) {
            // The category is a single bit, the slot's number: slot 5 gets 1 << 5 = 32. The mask
            // starts empty and is filled from the partners below.
            m_categories[i] = {owner, 1u << i, 0u};
            slot = i;
        }
    if (slot < 0) {
        Error_Report(
            "Unable to assign a collision category for object %s.\nConsider using parenting to reduce collision "
            "overheads where possible.",
            Object_GetName(owner));
        // Leaves the table unchanged; the fixture is still made, but without a category from here.
        return -1;
    }
    PhysicsCollisionCategory& mine = m_categories[slot];
    // A partner that has no slot yet is passed over. When it is given one, this same loop runs for
    // its own partner list.
    for (int32_t partner : partners)
        for (PhysicsCollisionCategory& other : m_categories)
            if (other.objectIndex == partner && partner != -1) {
                // Both sides are updated together: with categories 1 and 4, this mask gains 4 and
                // the other gains 1. Bits are only ever added here.
                mine.mask |= other.category;
                other.mask |= mine.category;
            }
    return slot;
}

void CPhysicsWorld::RefreshFilters() {
    for (b2Body* body = m_pWorld->GetBodyList(); body; body = body->GetNext()) {
        CInstance* instance = reinterpret_cast<CInstance*>(body->GetUserData().pointer);
        CPhysicsObject* object = Physics_BodyOf(instance);
        // Bodies without an instance, an object or a slot keep the filter they were made with.
        if (!object || object->m_categorySlot < 0) continue;
        const PhysicsCollisionCategory& slot = m_categories[object->m_categorySlot];
        for (b2Fixture* fixture = body->GetFixtureList(); fixture; fixture = fixture->GetNext()) {
            PhysicsFixtureFilter* filter = Physics_FixtureFilter(fixture);
            if (!filter) continue;
            filter->category = slot.category;
            filter->mask = slot.mask;
            // Makes the library look at the fixture's pairs again; contacts that exist already
            // would otherwise keep the decision made under the old mask.
            fixture->Refilter();
        }
    }
}

// Asks whether the first instance's fixtures would touch the other's if its body stood at (x, y)
// with this angle. Nothing is moved: the trial transform is used only for the test, and the other
// body is taken where it is. The position is in the world's units and the angle in radians.
bool CPhysicsWorld::TestOverlap(CInstance* instance, CInstance* other, float x, float y, float angle) const {
    const CPhysicsObject* a = Physics_BodyOf(instance);
    const CPhysicsObject* b = Physics_BodyOf(other);
    if (!a || !b || !a->m_pBody || !b->m_pBody) return false;
    if (!Valid({x, y, angle}, "b2IsValid(angle)")) return false;
    const b2Transform at(b2Vec2(x, y), b2Rot(angle));
    // Each pair is tested at child index 0, which covers the whole shape because circles, polygons
    // and edges have a single child.
    for (const b2Fixture* fa = a->m_pBody->GetFixtureList(); fa; fa = fa->GetNext())
        for (const b2Fixture* fb = b->m_pBody->GetFixtureList(); fb; fb = fb->GetNext())
            if (b2TestOverlap(fa->GetShape(), 0, fb->GetShape(), 0, at, b->m_pBody->GetTransform())) return true;
    return false;
}

// ---- Body operations -----------------------------------------------------------------------------

int32_t CPhysicsObject::AddFixture(std::vector<b2Fixture*> fixtures) {
    // Indices only count up, so one whose fixture was removed does not come to mean a newer one.
    // An empty list gets an index too, as when a shape was refused.
    const int32_t index = m_nextFixture++;
    m_fixtures[index] = std::move(fixtures);
    return index;
}

bool CPhysicsObject::RemoveFixture(int32_t index) {
    auto it = m_fixtures.find(index);
    if (it == m_fixtures.end() || !m_pBody) return false;
    // Fixtures cannot be destroyed while the world is stepping; the entry then stays in the table
    // and false is returned.
    if (!Physics_CheckUnlocked(m_pWorld->World())) return false;
    for (b2Fixture* fixture : it->second) {
        // Done while the pointer is still good, so that the contact records do not keep a
        // destroyed fixture.
        m_pWorld->Contacts().ForgetFixture(fixture);
        delete Physics_FixtureFilter(fixture);
        m_pBody->DestroyFixture(fixture);
    }
    m_fixtures.erase(it);
    return true;
}

namespace {
// The first library fixture speaks for the whole index, because the setters write one value to all
// of them. Null covers both an unknown index and an empty list.
const b2Fixture* FirstOf(const std::map<int32_t, std::vector<b2Fixture*>>& table, int32_t index) {
    auto it = table.find(index);
    return it == table.end() || it->second.empty() ? nullptr : it->second.front();
}
}  // namespace

// 0 is also the answer for an unknown index, so it does not show that the fixture exists.
float CPhysicsObject::GetDensity(int32_t index) const {
    const b2Fixture* f = FirstOf(m_fixtures, index);
    return f ? f->GetDensity() : 0.0f;
}
float CPhysicsObject::GetFriction(int32_t index) const {
    const b2Fixture* f = FirstOf(m_fixtures, index);
    return f ? f->GetFriction() : 0.0f;
}
float CPhysicsObject::GetRestitution(int32_t index) const {
    const b2Fixture* f = FirstOf(m_fixtures, index);
    return f ? f->GetRestitution() : 0.0f;
}

void CPhysicsObject::SetDensity(int32_t index, float value) {
    auto it = m_fixtures.find(index);
    if (it == m_fixtures.end() || !m_pBody) return;
    if (!Physics_AssertHandler(Physics_Finite(value) && value >= 0.0f, "b2IsValid(density) && density >= 0.0f"))
        return;
    // All shapes are checked before the first density is written, so a refusal leaves the whole
    // set unchanged.
    for (b2Fixture* f : it->second)
        if (!CheckMassArea(f->GetShape(), value)) return;
    for (b2Fixture* f : it->second) f->SetDensity(value);
    // The library does not update a body's mass when a fixture's density changes. This recomputes
    // it from the fixtures, and so replaces values given through SetMassProperties.
    m_pBody->ResetMassData();
}
// An unknown index does nothing. Contacts that exist already keep the friction they were mixed
// with.
void CPhysicsObject::SetFriction(int32_t index, float value) {
    auto it = m_fixtures.find(index);
    if (it != m_fixtures.end())
        for (b2Fixture* f : it->second) f->SetFriction(value);
}
void CPhysicsObject::SetRestitution(int32_t index, float value) {
    auto it = m_fixtures.find(index);
    if (it != m_fixtures.end())
        for (b2Fixture* f : it->second) f->SetRestitution(value);
}

void CPhysicsObject::SetLinearVelocity(float vx, float vy) {
    if (!m_pBody || !Valid({vx, vy}, "v.IsValid()")) return;
    const bool moving = vx * vx + vy * vy > 0.0f;
    // The library ignores a velocity on a static body, so a moving one is made kinematic first. A
    // zero velocity leaves it static.
    if (moving && m_pBody->GetType() == b2_staticBody) m_pBody->SetType(b2_kinematicBody);
    if (m_pBody->GetType() != b2_staticBody) {
        if (moving) Wake(m_pBody);
        m_pBody->SetLinearVelocity(b2Vec2(vx, vy));
    }
    Wake(m_pBody);
}

void CPhysicsObject::SetAngularVelocity(float degrees) {
    if (!m_pBody || !Valid({degrees}, "b2IsValid(w)")) return;
    if (m_pBody->GetType() != b2_staticBody) {
        // Degrees to radians: 180 becomes pi. Unlike the linear case, a static body is not
        // converted and gets no spin.
        const float w = degrees * kPhysicsPi / 180.0f;
        if (w * w > 0.0f) Wake(m_pBody);
        m_pBody->SetAngularVelocity(w);
    }
    Wake(m_pBody);
}

void CPhysicsObject::SetPosition(float x, float y) {
    if (!m_pBody || !Valid({x, y}, "position.IsValid()") || !Physics_CheckUnlocked(m_pWorld->World())) return;
    // The coordinates go to the body as they come, with no scaling here, and its angle is kept.
    m_pBody->SetTransform(b2Vec2(x, y), m_pBody->GetAngle());
    Wake(m_pBody);
}

void CPhysicsObject::SetRotation(float degrees) {
    if (!m_pBody || !Valid({degrees}, "b2IsValid(angle)") || !Physics_CheckUnlocked(m_pWorld->World())) return;
    // Turns the body about its own position. The angle is converted without the change of sign
    // that BindFixture applies to the image angle.
    m_pBody->SetTransform(m_pBody->GetPosition(), degrees * kPhysicsPi / 180.0f);
    Wake(m_pBody);
}

void CPhysicsObject::SetMassProperties(float mass, float centreX, float centreY, float inertia) {
    if (!m_pBody || !Valid({mass, centreX, centreY, inertia}, "b2IsValid(massData->mass)") ||
        !Physics_CheckUnlocked(m_pWorld->World()))
        return;
    // The library keeps the rotational inertia about the centre of mass
    // and asserts that it stays positive.
    if (m_pBody->GetType() == b2_dynamicBody && inertia > 0.0f && !m_pBody->IsFixedRotation()) {
        // The library replaces a mass of zero or less by 1, so the check has to reckon with the
        // same value.
        const float m = mass > 0.0f ? mass : 1.0f;
        // Moves the inertia from the body's origin to its centre of mass. Mass 2 with its centre
        // at (1, 0) takes off 2: an inertia of 5 leaves 3 and is accepted, while 2 leaves 0 and is
        // refused.
        if (!Physics_AssertHandler(inertia - m * (centreX * centreX + centreY * centreY) > 0.0f, "m_I > 0.0f"))
            return;
    }
    b2MassData data;
    data.mass = mass;
    data.center.Set(centreX, centreY);
    data.I = inertia;
    // Has an effect on dynamic bodies only; the library ignores it for the others.
    m_pBody->SetMassData(&data);
}

// Point and force are in world coordinates. The force works over the next step, and away from the
// centre of mass it also turns the body. The last argument wakes a sleeping body.
void CPhysicsObject::ApplyForce(float px, float py, float fx, float fy) {
    if (m_pBody && Valid({px, py, fx, fy}, "force.IsValid()"))
        m_pBody->ApplyForce(b2Vec2(fx, fy), b2Vec2(px, py), true);
}
// An impulse changes the velocity at once, where a force waits for the step.
void CPhysicsObject::ApplyImpulse(float px, float py, float ix, float iy) {
    if (m_pBody && Valid({px, py, ix, iy}, "impulse.IsValid()"))
        m_pBody->ApplyLinearImpulse(b2Vec2(ix, iy), b2Vec2(px, py), true);
}
void CPhysicsObject::ApplyLocalForce(float lx, float ly, float fx, float fy) {
    if (!m_pBody || !Valid({lx, ly, fx, fy}, "force.IsValid()")) return;
    // The force is only rotated with the body, while the point is rotated and moved. For a body at
    // (3, 0) turned by a quarter, the force (1, 0) becomes (0, 1) and the point (1, 0) becomes (3,
    // 1).
    m_pBody->ApplyForce(m_pBody->GetWorldVector(b2Vec2(fx, fy)), m_pBody->GetWorldPoint(b2Vec2(lx, ly)), true);
}
void CPhysicsObject::ApplyLocalImpulse(float lx, float ly, float ix, float iy) {
    if (!m_pBody || !Valid({lx, ly, ix, iy}, "impulse.IsValid()")) return;
    m_pBody->ApplyLinearImpulse(m_pBody->GetWorldVector(b2Vec2(ix, iy)), m_pBody->GetWorldPoint(b2Vec2(lx, ly)),
                                true);
}
// Changes the spin at once, while ApplyTorque below builds up over the step.
void CPhysicsObject::ApplyAngularImpulse(float impulse) {
    if (m_pBody && Valid({impulse}, "b2IsValid(impulse)")) m_pBody->ApplyAngularImpulse(impulse, true);
}
void CPhysicsObject::ApplyTorque(float torque) {
    if (m_pBody && Valid({torque}, "b2IsValid(torque)")) m_pBody->ApplyTorque(torque, true);
}

void CPhysicsObject::Destroy() {
    if (m_pBody) {
        // The library destroys a body's joints along with it, so the joint records have to let go
        // of them first.
        PhysicsJoints_ForgetBody(m_pBody);
        m_pWorld->DestroyBody(this);
    }
    // The table holds plain pointers that are dead once the body is destroyed. The object itself
    // is left for the caller to delete.
    m_fixtures.clear();
}
