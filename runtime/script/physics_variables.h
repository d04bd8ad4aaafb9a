// The phy_ builtin variables: per-instance variables over the physics body of
// an instance whose object uses physics. Positions and velocities convert
// between room pixels and physics units by the room world's scale, angles
// between degrees and radians; body arithmetic is single precision.
//
// The body and the room's world belong to the physics layer, reached through
// g_PhysicsVariableWorld. An instance has a body while its m_pPhysicsBody is
// set; the current room comes from g_RoomVariableWorld.
#pragma once

#include <cstdint>

class CInstance;
struct RValue;

// What a getter reads of a body.
struct PhysicsBodyState {
    int32_t type;  // 0 static, 1 kinematic, 2 dynamic
    bool awake, bullet, fixedRotation, active;
    float positionX, positionY;
    float angle;  // radians
    float worldCenterX, worldCenterY;
    float localCenterX, localCenterY;
    float linearVelocityX, linearVelocityY;
    float angularVelocity;  // radians per second
    float mass;
    float inertia;  // about the centre of mass
    float linearDamping, angularDamping;
    float previousX, previousY;  // the physics object's remembered position
};

struct PhysicsVariableWorld {
    // The state of the instance's body (fallback: none, the getters answer undefined).
    bool (*bodyState)(CInstance* instance, PhysicsBodyState* state);
    // The current room's physics world and its pixel-to-metre scale (fallback: none).
    bool (*hasWorld)();
    float (*worldScale)();
    // The world's current contact, when it involves the instance: its point
    // count, and point n and its normal in room units (fallback: none).
    int32_t (*contactPointCount)(CInstance* instance);
    bool (*contactPoint)(CInstance* instance, int32_t n, float* x, float* y);
    bool (*contactNormal)(CInstance* instance, int32_t n, float* x, float* y);
    // Body writes, the library's way (fallback: nothing).
    void (*setActive)(CInstance* instance, bool active);
    void (*setRotation)(CInstance* instance, float radians);
    void (*setAngularVelocity)(CInstance* instance, float radiansPerSecond);
    void (*setAngularDamping)(CInstance* instance, float damping);
    void (*setLinearDamping)(CInstance* instance, float damping);
    void (*setBullet)(CInstance* instance, bool bullet);
    void (*setFixedRotation)(CInstance* instance, bool fixed);
    void (*setPosition)(CInstance* instance, float x, float y);
    void (*setLinearVelocity)(CInstance* instance, float x, float y);
};
extern PhysicsVariableWorld g_PhysicsVariableWorld;

#define ORVENA_PHYSICS_READ_WRITE(X)                                                                       \
    X(PhyRotation) X(PhyPositionX) X(PhyPositionY) X(PhyAngularVelocity) X(PhyLinearVelocityX)             \
    X(PhyLinearVelocityY) X(PhySpeedX) X(PhySpeedY) X(PhyAngularDamping) X(PhyLinearDamping) X(PhyBullet) \
    X(PhyFixedRotation) X(PhyActive)
#define ORVENA_PHYSICS_READ_ONLY(X)                                                                     \
    X(PhyMass) X(PhyInertia) X(PhyComX) X(PhyComY) X(PhySpeed) X(PhyDynamic) X(PhyKinematic)           \
    X(PhySleeping) X(PhyPositionXprevious) X(PhyPositionYprevious) X(PhyCollisionPoints) X(PhyCollisionX) \
    X(PhyCollisionY) X(PhyColNormalX) X(PhyColNormalY)
#define ORVENA_DECLARE_PHYSICS_GET(Name) bool GV_##Name(CInstance* self, int arrayIndex, RValue* result);
#define ORVENA_DECLARE_PHYSICS_SET(Name) bool SV_##Name(CInstance* self, int arrayIndex, RValue* value);
ORVENA_PHYSICS_READ_WRITE(ORVENA_DECLARE_PHYSICS_GET)
ORVENA_PHYSICS_READ_WRITE(ORVENA_DECLARE_PHYSICS_SET)
ORVENA_PHYSICS_READ_ONLY(ORVENA_DECLARE_PHYSICS_GET)
#undef ORVENA_DECLARE_PHYSICS_GET
#undef ORVENA_DECLARE_PHYSICS_SET
