// A room's physics: one world over the rigid-body library, the bodies that
// tie instances to it, and the contacts that become their collision events.
//
// Units: the library works in metres, seconds and radians; the room in
// pixels and degrees, y down, angles counter-clockwise. metres = pixels x
// scale; a body's angle is minus the image angle in radians.
//
// What must hold:
//  - Every body of a world has an instance as user data, and that instance's
//    physics body pointer is the CPhysicsObject holding the body.
//  - Every fixture we create carries a PhysicsFixtureFilter as user data: the
//    library's own 16-bit filter stays at pass-all and our contact filter
//    decides every pair by the 32-bit category and mask kept there.
//  - Nothing a script passes reaches one of the library's assertions (they
//    abort the process in the packaged build): each condition is checked
//    first and refused with Physics_AssertHandler's runtime error.
//
// This header is included only by the physics area and its tests: it pulls
// in the library's headers.
#pragma once

#include <box2d/box2d.h>

#include <cstdint>
#include <map>
#include <memory>
#include <unordered_set>
#include <vector>

class CInstance;
class CRoom;
class CPhysicsFixture;
class CPhysicsWorld;
class PhysicsParticles;

// The single-precision pi every angle conversion uses.
constexpr float kPhysicsPi = 3.1415927f;

// ---- Assertions -------------------------------------------------------------------------

// A false condition becomes the runtime error "<condition text> " (the text
// and one blank; the context stays empty). Answers the condition, so callers
// write `if (!Physics_AssertHandler(ok, "...")) return;` for the suppressed case.
bool Physics_AssertHandler(bool condition, const char* text);
// Installed once at start-up, before any world exists.
void Physics_SetAssertHandler();

// ---- Filters ----------------------------------------------------------------------------

// Our fixture record: 32 collision categories.
struct PhysicsFixtureFilter {
    uint32_t category = 0;
    uint32_t mask = 0;
    int16_t group = 0;
};
// Same positive group: collide; same negative group: never; otherwise each
// mask must hold a bit of the other's category.
bool Physics_ShouldCollide(const PhysicsFixtureFilter& a, const PhysicsFixtureFilter& b);
PhysicsFixtureFilter* Physics_FixtureFilter(const b2Fixture* fixture);

// ---- Contacts ----------------------------------------------------------------------------

constexpr int32_t kPhysicsManifoldsPerContact = 8;

struct PhysicsContactRecord {
    int32_t manifoldCount = 0;
    b2Fixture* fixtureA = nullptr;  // either may be cleared by ForgetFixture
    b2Fixture* fixtureB = nullptr;
    b2Manifold manifolds[kPhysicsManifoldsPerContact];
    b2WorldManifold worldManifolds[kPhysicsManifoldsPerContact];
};

// Point n of a record, numbered across its manifolds in order: its world
// point divided by the scale, or its manifold's normal; false past the last.
bool Physics_RecordPoint(const PhysicsContactRecord& record, int32_t n, float scale, float& x, float& y);
bool Physics_RecordNormal(const PhysicsContactRecord& record, int32_t n, float& x, float& y);

// One record per fixture pair and frame: the sub-steps' manifolds merge into
// it, so each pair raises its events once a frame. Grows ten records at a
// time; records at and above the count are free.
class PhysicsContactStack {
public:
    void Push(b2Contact* contact);
    // The last record (stays valid until the next push); null when empty.
    PhysicsContactRecord* Pop();
    void ForgetFixture(const b2Fixture* fixture);
    int32_t Count() const { return m_count; }
    int32_t Capacity() const { return int32_t(m_records.size()); }
    const PhysicsContactRecord& At(int32_t i) const { return m_records[size_t(i)]; }

private:
    std::vector<PhysicsContactRecord> m_records = std::vector<PhysicsContactRecord>(10);
    int32_t m_count = 0;
};

// ---- Bodies ------------------------------------------------------------------------------

// The physics body of one instance.
class CPhysicsObject {
public:
    CPhysicsObject(CPhysicsWorld* world, b2Body* body) : m_pWorld(world), m_pBody(body) {}

    CPhysicsWorld* m_pWorld;
    b2Body* m_pBody;
    float m_offsetX = 0, m_offsetY = 0;      // room pixels, in the body's frame
    float m_previousX = 0, m_previousY = 0;  // metres, before the last step
    int32_t m_categorySlot = -1;
    int32_t m_nextFixture = 0;
    // The fixtures bound through this object by index; a chain is several
    // edge fixtures under one index.
    std::map<int32_t, std::vector<b2Fixture*>> m_fixtures;

    int32_t AddFixture(std::vector<b2Fixture*> fixtures);
    bool RemoveFixture(int32_t index);
    float GetDensity(int32_t index) const;
    float GetFriction(int32_t index) const;
    float GetRestitution(int32_t index) const;
    void SetDensity(int32_t index, float value);
    void SetFriction(int32_t index, float value);
    void SetRestitution(int32_t index, float value);
    void SetLinearVelocity(float vx, float vy);
    void SetAngularVelocity(float degrees);
    void SetPosition(float x, float y);
    void SetRotation(float degrees);
    void SetMassProperties(float mass, float centreX, float centreY, float inertia);
    void ApplyForce(float px, float py, float fx, float fy);
    void ApplyImpulse(float px, float py, float ix, float iy);
    void ApplyLocalForce(float lx, float ly, float fx, float fy);
    void ApplyLocalImpulse(float lx, float ly, float ix, float iy);
    void ApplyAngularImpulse(float impulse);
    void ApplyTorque(float torque);
    // Removes the body's joints and the body from its world, and frees the
    // fixture table; the caller frees the object and clears the instance's pointer.
    void Destroy();
};

CPhysicsObject* Physics_BodyOf(const CInstance* instance);
// Destroys and frees the instance's body, clearing its pointer (nothing without one).
void Physics_RemoveInstanceBody(CInstance* instance);

// ---- Worlds -------------------------------------------------------------------------------

struct PhysicsCollisionCategory {
    int32_t objectIndex = -1;  // -1: free
    uint32_t category = 0;
    uint32_t mask = 0;
};
constexpr int32_t kPhysicsCategorySlots = 32;

class CPhysicsWorld {
public:
    CPhysicsWorld(float scale, int32_t updateSpeed);
    // The copy form: speed, iterations, scale and gravity of the source; no bodies.
    explicit CPhysicsWorld(const CPhysicsWorld& source);
    ~CPhysicsWorld();
    CPhysicsWorld& operator=(const CPhysicsWorld&) = delete;

    void SetGravity(float x, float y);
    // One frame: paths, then (unless paused) sub-steps, write-back and events.
    void Update(int32_t gameSpeed, bool anyPath);
    void RecordContact(b2Contact* contact) { m_contacts.Push(contact); }

    int32_t GetContactPointCount(const CInstance* instance) const;
    bool GetContactPoint(const CInstance* instance, int32_t n, float& x, float& y) const;
    bool GetContactNormal(const CInstance* instance, int32_t n, float& x, float& y) const;

    // Creates one fixture on the instance's body (making the body when it has
    // none); the fixture's index on the body, or -1. Offsets in room pixels.
    int32_t BindFixture(CPhysicsFixture* definition, CInstance* instance, float offsetX, float offsetY,
                        bool fromObject);
    int32_t AssignCollisionCategory(int32_t objectIndex);
    bool TestOverlap(CInstance* instance, CInstance* other, float x, float y, float angle) const;
    void DestroyBody(CPhysicsObject* object);
    // The whole world drawn with the script's flag bits, the renderer's
    // flags cleared again afterwards.
    void DrawDebug(uint32_t flags);
    uint32_t DebugDrawFlags() const { return m_pDebugDraw->GetFlags(); }

    b2World* World() const { return m_pWorld.get(); }
    PhysicsContactStack& Contacts() { return m_contacts; }
    PhysicsParticles& Particles() { return *m_pParticles; }
    const PhysicsCollisionCategory& Category(int32_t slot) const { return m_categories[size_t(slot)]; }
    // Null outside the dispatch of one record's two collision events.
    const PhysicsContactRecord* CurrentContact() const { return m_pCurrentContact; }

    int32_t m_updateSpeed;
    int32_t m_iterations = 10;
    float m_scale;
    bool m_paused = false;

private:
    friend class CPhysicsObject;
    void Init();
    // The fixtures' filters from their bodies' category slots.
    void RefreshFilters();
    const PhysicsContactRecord* RecordOf(const CInstance* instance) const;

    PhysicsContactStack m_contacts;
    PhysicsContactRecord* m_pCurrentContact = nullptr;
    std::unique_ptr<b2World> m_pWorld;
    std::unique_ptr<b2ContactListener> m_pListener;
    std::unique_ptr<b2ContactFilter> m_pFilter;
    std::unique_ptr<b2DestructionListener> m_pDestruction;
    std::unique_ptr<b2Draw> m_pDebugDraw;
    std::unique_ptr<PhysicsParticles> m_pParticles;
    PhysicsCollisionCategory m_categories[kPhysicsCategorySlots];
    std::unordered_set<CPhysicsObject*> m_objects;
};

// The current room's world, null without a room or a world.
CPhysicsWorld* Physics_CurrentWorld();

// ---- Checked library calls -----------------------------------------------------------------

// The library asserts that its world is not stepping when bodies, fixtures
// or joints are made or destroyed.
bool Physics_CheckUnlocked(const b2World* world);
// A finite number (the library asserts b2IsValid on most inputs).
inline bool Physics_Finite(float v) {
    return v - v == 0.0f;
}
