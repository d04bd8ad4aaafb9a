// The world: its life with the room, the frame's step and write-back, and
// the contacts that become collision events once per fixture pair a frame.
#include "runtime/physics/physics_world.h"

#include <cmath>

#include "runtime/core/error_report.h"
#include "runtime/core/instance.h"
#include "runtime/physics/physics_debug_draw.h"
#include "runtime/physics/physics_install.h"
#include "runtime/physics/physics_joints.h"
#include "runtime/physics/physics_particles.h"
#include "runtime/script/console_log.h"
#include "runtime/world/event_dispatch.h"
#include "runtime/world/room.h"
#include "runtime/world/run_state.h"

namespace {

// Runs one frame of the simulation and turns what touched into script events. Update moves path
// followers, steps the library in slices, copies body positions back to the instances and then
// dispatches collisions. During the steps the library calls the contact listener, which pushes
// fixture pairs onto the contact stack; events wait until stepping is over, when the world is
// unlocked and scripts may destroy bodies. While a record is dispatched, m_pCurrentContact points
// to it, and the contact queries at the end read from there. User data pointers lead from bodies
// to instances and from fixtures to filter records.
constexpr int32_t kEventCollision = 4;
constexpr int32_t kEventOther = 7;
constexpr int32_t kOtherEndOfPath = 8;

CInstance* InstanceOf(const b2Body* body) {
    return body ? reinterpret_cast<CInstance*>(const_cast<b2Body*>(body)->GetUserData().pointer) : nullptr;
}

// Sensors begin once; solid pairs are recorded every time they are solved.
class ContactListener : public b2ContactListener {
public:
    explicit ContactListener(CPhysicsWorld* world) : m_world(world) {}
    void BeginContact(b2Contact* contact) override {
        // The library does not solve sensor contacts, so PostSolve never reports them and the
        // start of the touch is the one chance to record the pair.
        if (contact->GetFixtureA()->IsSensor() || contact->GetFixtureB()->IsSensor()) m_world->RecordContact(contact);
    }
    void PostSolve(b2Contact* contact, const b2ContactImpulse*) override { m_world->RecordContact(contact); }

private:
    CPhysicsWorld* m_world;
};

class ContactFilter : public b2ContactFilter {
public:
    bool ShouldCollide(b2Fixture* a, b2Fixture* b) override {
        const PhysicsFixtureFilter* fa = Physics_FixtureFilter(a);
        const PhysicsFixtureFilter* fb = Physics_FixtureFilter(b);
        // A fixture without a filter record collides with nothing.
        if (!fa || !fb) return false;
        return Physics_ShouldCollide(*fa, *fb);
    }
};

// The filter records of fixtures the library destroys with their body.
class DestructionListener : public b2DestructionListener {
public:
    // The library calls these two only for joints and fixtures that go because their body is
    // destroyed; code that destroys a fixture directly has to free its filter record itself.
    void SayGoodbye(b2Joint* joint) override { PhysicsJoints_Forget(joint); }
    void SayGoodbye(b2Fixture* fixture) override {
        delete Physics_FixtureFilter(fixture);
        fixture->GetUserData().pointer = 0;
    }
};

void Wake(b2Body* body) {
    body->SetAwake(true);
}

}  // namespace

// ---- Assertions and filters ---------------------------------------------------------------

bool Physics_AssertHandler(bool condition, const char* text) {
    if (condition) return true;
    Error_Report("%s %s", text, "");
    return false;
}

void Physics_SetAssertHandler() {
    // The packaged library aborts on its own assertions: every call site
    // checks the condition first through Physics_AssertHandler, so there is
    // nothing to install in the library itself.
}

// The world is locked during Step and the callbacks it makes. The false answer comes after the
// error is reported, so a caller has only to drop its call.
bool Physics_CheckUnlocked(const b2World* world) {
    return Physics_AssertHandler(!world->IsLocked(), "IsLocked() == false");
}

bool Physics_ShouldCollide(const PhysicsFixtureFilter& a, const PhysicsFixtureFilter& b) {
    // Two groups of 3 collide and two of -3 do not, whatever the masks; 3 against -3 falls through
    // to the masks.
    if (a.group == b.group && a.group != 0) return a.group > 0;
    // Both sides must agree: with category 1 and mask 2 against category 2 and mask 0, the first
    // accepts the second but not the reverse, so they pass through each other.
    return (a.mask & b.category) != 0 && (b.mask & a.category) != 0;
}

PhysicsFixtureFilter* Physics_FixtureFilter(const b2Fixture* fixture) {
    return fixture ? reinterpret_cast<PhysicsFixtureFilter*>(const_cast<b2Fixture*>(fixture)->GetUserData().pointer)
                   : nullptr;
}

CPhysicsWorld* Physics_CurrentWorld() {
    return g_pCurrentRoom ? static_cast<CPhysicsWorld*>(g_pCurrentRoom->m_pPhysicsWorld) : nullptr;
}

// ---- The contact stack ----------------------------------------------------------------------

void PhysicsContactStack::Push(b2Contact* contact) {
    b2Fixture* a = contact->GetFixtureA();
    b2Fixture* b = contact->GetFixtureB();
    b2WorldManifold world;
    // The world points are worked out and copied now, because the bodies move on and the contact's
    // manifold changes with the next sub-step.
    world.Initialize(contact->GetManifold(), a->GetBody()->GetTransform(), a->GetShape()->m_radius,
                     b->GetBody()->GetTransform(), b->GetShape()->m_radius);
    for (int32_t i = 0; i < m_count; ++i) {
        PhysicsContactRecord& record = m_records[size_t(i)];
        // The pair matches in either order, so one pair never gets two records and its events are
        // not raised twice.
        if (!((record.fixtureA == a && record.fixtureB == b) || (record.fixtureA == b && record.fixtureB == a)))
            continue;
        // A ninth manifold is dropped with a log line; the record and its events stay.
        if (record.manifoldCount >= kPhysicsManifoldsPerContact) {
            Log_Debug("WARNING: Too many manifolds in collision\n");
            return;
        }
        record.manifolds[record.manifoldCount] = *contact->GetManifold();
        record.worldManifolds[record.manifoldCount] = world;
        ++record.manifoldCount;
        return;
    }
    // Growing may move every record, so the reference below is taken only afterwards and a pointer
    // from Pop does not survive it.
    if (m_count == int32_t(m_records.size())) m_records.resize(m_records.size() + 10);
    PhysicsContactRecord& record = m_records[size_t(m_count++)];
    // A reused slot still holds manifolds of an earlier pair; setting the count to 1 is what hides
    // them.
    record.manifoldCount = 1;
    record.fixtureA = a;
    record.fixtureB = b;
    record.manifolds[0] = *contact->GetManifold();
    record.worldManifolds[0] = world;
}

PhysicsContactRecord* PhysicsContactStack::Pop() {
    if (m_count == 0) return nullptr;
    // Only the count drops and the slot keeps its data, so the dispatch can go on reading the
    // record.
    return &m_records[size_t(--m_count)];
}

void PhysicsContactStack::ForgetFixture(const b2Fixture* fixture) {
    // Every slot, the popped record being dispatched included.
    for (PhysicsContactRecord& record : m_records) {
        if (record.fixtureA == fixture) record.fixtureA = nullptr;
        if (record.fixtureB == fixture) record.fixtureB = nullptr;
    }
}

// ---- The world ---------------------------------------------------------------------------------

CPhysicsWorld::CPhysicsWorld(float scale, int32_t updateSpeed)
    : m_updateSpeed(updateSpeed), m_scale(scale), m_pWorld(std::make_unique<b2World>(b2Vec2(0.0f, 10.0f))) {
    Init();
}

CPhysicsWorld::CPhysicsWorld(const CPhysicsWorld& source)
    : m_updateSpeed(source.m_updateSpeed),
      m_iterations(source.m_iterations),
      m_scale(source.m_scale),
      m_pWorld(std::make_unique<b2World>(source.m_pWorld->GetGravity())) {
    // The copy starts unpaused whatever the source's state, with its own listeners, empty category
    // slots and new particles.
    Init();
}

void CPhysicsWorld::Init() {
    m_paused = false;
    m_pCurrentContact = nullptr;
    m_pListener = std::make_unique<ContactListener>(this);
    m_pFilter = std::make_unique<ContactFilter>();
    m_pDestruction = std::make_unique<DestructionListener>();
    // The library keeps plain pointers to these objects; the world owns them through its
    // unique_ptr members.
    m_pWorld->SetContactListener(m_pListener.get());
    m_pWorld->SetContactFilter(m_pFilter.get());
    m_pWorld->SetDestructionListener(m_pDestruction.get());
    for (PhysicsCollisionCategory& slot : m_categories) slot = PhysicsCollisionCategory{};
    m_pParticles = std::make_unique<PhysicsParticles>(this);
    m_pDebugDraw = PhysicsDebugRender_Create(this);
    m_pWorld->SetDebugDraw(m_pDebugDraw.get());
}

void CPhysicsWorld::DrawDebug(uint32_t flags) {
    m_pDebugDraw->SetFlags(PhysicsDebug_LibraryFlags(flags));
    // A scope guard: the flags are cleared on every way out, an exception included.
    struct Clear {
        b2Draw* draw;
        ~Clear() { draw->SetFlags(0); }
    } clear{m_pDebugDraw.get()};
    m_pWorld->DebugDraw();
}

CPhysicsWorld::~CPhysicsWorld() {
    // The destruction listener stays set, since it still has to free the filter records as the
    // bodies go.
    m_pWorld->SetContactListener(nullptr);
    // Every body of this world goes with its joints; their instances forget them.
    std::vector<CPhysicsObject*> objects(m_objects.begin(), m_objects.end());
    for (CPhysicsObject* object : objects) {
        // Read first, because DestroyBody clears m_pBody and the way to the instance goes with it.
        CInstance* instance = InstanceOf(object->m_pBody);
        object->Destroy();
        delete object;
        if (instance) instance->m_pPhysicsBody = nullptr;
    }
    PhysicsJoints_ForgetWorld(this);
    // The library's world destructor does not call the destruction listener, so filter records on
    // bodies still left must be freed by hand before the reset.
    for (b2Body* body = m_pWorld->GetBodyList(); body; body = body->GetNext())
        for (b2Fixture* fixture = body->GetFixtureList(); fixture; fixture = fixture->GetNext()) {
            delete Physics_FixtureFilter(fixture);
            fixture->GetUserData().pointer = 0;
        }
    // Reset explicitly because members are destroyed in reverse order: left to itself, the world
    // would outlive its listeners, debug renderer and particles.
    m_pWorld.reset();
}

void CPhysicsWorld::SetGravity(float x, float y) {
    m_pWorld->SetGravity(b2Vec2(x, y));
    // Sleeping bodies are not moved by gravity, so a new pull has to wake them; with zero gravity
    // nothing new pulls and sleepers may stay asleep.
    if (x == 0.0f && y == 0.0f) return;
    for (b2Body* body = m_pWorld->GetBodyList(); body; body = body->GetNext())
        if (body->GetType() == b2_dynamicBody) Wake(body);
}

void CPhysicsWorld::DestroyBody(CPhysicsObject* object) {
    // A second call for the same object does nothing, as m_pBody is null by then. During a step
    // the call is refused with an error and the body stays.
    if (!object->m_pBody || !Physics_CheckUnlocked(m_pWorld.get())) return;
    // The records must let go of the fixtures before the library frees them below.
    for (auto& [index, fixtures] : object->m_fixtures)
        for (b2Fixture* fixture : fixtures) m_contacts.ForgetFixture(fixture);
    // Fixtures not bound through the object (none today) are forgotten too.
    for (b2Fixture* fixture = object->m_pBody->GetFixtureList(); fixture; fixture = fixture->GetNext())
        m_contacts.ForgetFixture(fixture);
    m_pWorld->DestroyBody(object->m_pBody);
    object->m_pBody = nullptr;
    m_objects.erase(object);
}

void CPhysicsWorld::Update(int32_t gameSpeed, bool anyPath) {
    // Also guards the division by gameSpeed further down.
    if (gameSpeed <= 0) return;
    CRoom* room = g_pCurrentRoom;
    if (anyPath && room) {
        for (CInstance* instance = room->m_pFirstActive; instance; instance = instance->m_pNext) {
            if (!instance->m_pPathTimeline) continue;
            CPhysicsObject* object = Physics_BodyOf(instance);
            bool ended = instance->AdvancePath();
            if (ended) PerformEventSafe(instance, instance, kEventOther, kOtherEndOfPath);
            // Paths place only static and kinematic bodies. A dynamic one stays under the
            // simulation, and the write-back below replaces its instance's path position.
            if (object && object->m_pBody && object->m_pBody->GetType() != b2_dynamicBody)
                object->SetPosition(instance->m_x * m_scale, instance->m_y * m_scale);
        }
    }
    // A pause stops the steps, the write-back and the events, but the paths above have already
    // advanced.
    if (m_paused) return;

    // Bodies of destroyed instances go; the others remember where they were.
    for (b2Body* body = m_pWorld->GetBodyList(); body;) {
        // Fetched first, because removing the instance's body frees the node the loop stands on.
        b2Body* next = body->GetNext();
        CInstance* instance = InstanceOf(body);
        if (instance && (instance->m_instanceFlags & INSTANCE_DESTROYED) && instance->m_pPhysicsBody) {
            Physics_RemoveInstanceBody(instance);
        } else if (CPhysicsObject* object = Physics_BodyOf(instance)) {
            object->m_previousX = body->GetPosition().x;
            object->m_previousY = body->GetPosition().y;
        }
        body = next;
    }

    const float t = 1.0f / float(m_updateSpeed);
    // The number of sub-steps is updateSpeed / gameSpeed, the last one possibly partial, so
    // together they cover exactly one game frame. With 60 and 40, n is 1.5: one step of 1/60 and
    // one of 0.5/60 make 1/40 second. With 60 and 120 there is a single step of 1/120.
    for (float n = float(m_updateSpeed) / float(gameSpeed); n > 0.0f; n -= 1.0f) {
        const float dt = n > 1.0f ? t : n * t;
        // The particles push the bodies before they move in the same step.
        m_pParticles->Step(dt);
        m_pWorld->Step(dt, m_iterations, m_iterations);
    }
    m_pWorld->ClearForces();

    for (b2Body* body = m_pWorld->GetBodyList(); body; body = body->GetNext()) {
        CInstance* instance = InstanceOf(body);
        CPhysicsObject* object = Physics_BodyOf(instance);
        if (!object) continue;
        const float a = body->GetAngle();
        float ox = object->m_offsetX, oy = object->m_offsetY;
        if (ox != 0.0f || oy != 0.0f) {
            const float c = std::cos(a), s = std::sin(a);
            // The offset is kept in the body's frame and has to turn with it: (10, 0) at an angle
            // of pi/2 becomes (0, 10), which is below the body as y points down.
            const float rx = ox * c - oy * s, ry = oy * c + ox * s;
            ox = rx, oy = ry;
        }
        // The position is converted to pixels before the offset is added, because the offset is
        // already in pixels.
        instance->m_x = body->GetPosition().x / m_scale + ox;
        instance->m_y = body->GetPosition().y / m_scale + oy;
        instance->SetImageAngle(-a * 180.0f / kPhysicsPi);
        instance->m_instanceFlags |= INSTANCE_BBOX_DIRTY;
        instance->CollisionMarkDirty();
    }

    // The last recorded pair first; a pair whose instance went in an earlier
    // event raises nothing more.
    while (PhysicsContactRecord* record = m_contacts.Pop()) {
        // This must precede GetBody, since an earlier event may have destroyed a body and
        // ForgetFixture cleared its side.
        if (!record->fixtureA || !record->fixtureB) continue;
        CInstance* a = InstanceOf(record->fixtureA->GetBody());
        CInstance* b = InstanceOf(record->fixtureB->GetBody());
        if (!a || !b) continue;
        constexpr uint32_t kGone = INSTANCE_DESTROYED | INSTANCE_AWAITING_MANAGED_DESTROY;
        m_pCurrentContact = record;
        // Holds a reference to m_pCurrentContact, so the pointer is reset after every record, even
        // if an event throws.
        struct Clear {
            PhysicsContactRecord*& current;
            ~Clear() { current = nullptr; }
        } clear{m_pCurrentContact};
        if (!(a->m_instanceFlags & kGone) && !(b->m_instanceFlags & kGone)) {
            // Each side gets its own event, with the other's object index as the event's number.
            PerformEventSafe(a, b, kEventCollision, b->m_objectIndex);
            PerformEventSafe(b, a, kEventCollision, a->m_objectIndex);
        }
    }
}

// ---- Contact queries --------------------------------------------------------------------------

const PhysicsContactRecord* CPhysicsWorld::RecordOf(const CInstance* instance) const {
    const PhysicsContactRecord* record = m_pCurrentContact;
    if (!record || !instance) return nullptr;
    // A side can become null in the middle of a dispatch, when the first event destroys a body. An
    // instance outside the current pair gets no record.
    auto holds = [&](const b2Fixture* fixture) { return fixture && InstanceOf(fixture->GetBody()) == instance; };
    return holds(record->fixtureA) || holds(record->fixtureB) ? record : nullptr;
}

int32_t CPhysicsWorld::GetContactPointCount(const CInstance* instance) const {
    const PhysicsContactRecord* record = RecordOf(instance);
    if (!record) return 0;
    int32_t count = 0;
    // Points add up over the sub-steps: a box resting on two points through two sub-steps counts
    // 4.
    for (int32_t i = 0; i < record->manifoldCount; ++i) count += record->manifolds[i].pointCount;
    return count;
}

namespace {
// The manifold holding point n, and n's place in it; -1 past the last point.
int32_t ManifoldOf(const PhysicsContactRecord& record, int32_t& n) {
    if (n < 0) return -1;
    for (int32_t i = 0; i < record.manifoldCount; ++i) {
        // With manifolds of 2, 1 and 2 points, n = 3 becomes 1, then 0, and lands on the third
        // manifold's first point. Manifolds without points, as sensor pairs have, are stepped
        // over.
        if (n < record.manifolds[i].pointCount) return i;
        n -= record.manifolds[i].pointCount;
    }
    return -1;
}
}  // namespace

bool Physics_RecordPoint(const PhysicsContactRecord& record, int32_t n, float scale, float& x, float& y) {
    const int32_t i = ManifoldOf(record, n);
    if (i < 0) return false;
    // By now n has been reduced to the place within manifold i; it is this function's own copy, so
    // the caller's number is unchanged.
    x = record.worldManifolds[i].points[n].x / scale;
    y = record.worldManifolds[i].points[n].y / scale;
    return true;
}

bool Physics_RecordNormal(const PhysicsContactRecord& record, int32_t n, float& x, float& y) {
    const int32_t i = ManifoldOf(record, n);
    if (i < 0) return false;
    // A normal is a direction, so it is not divided by the scale, and all points of one manifold
    // share it.
    x = record.worldManifolds[i].normal.x;
    y = record.worldManifolds[i].normal.y;
    return true;
}

bool CPhysicsWorld::GetContactPoint(const CInstance* instance, int32_t n, float& x, float& y) const {
    const PhysicsContactRecord* record = RecordOf(instance);
    // When this answers false, x and y are left as the caller set them.
    return record && Physics_RecordPoint(*record, n, m_scale, x, y);
}

bool CPhysicsWorld::GetContactNormal(const CInstance* instance, int32_t n, float& x, float& y) const {
    const PhysicsContactRecord* record = RecordOf(instance);
    return record && Physics_RecordNormal(*record, n, x, y);
}
