// Joints between the bodies of two instances, numbered program-wide from 1
// and never reused. Our record keeps the kind scripts see (a rope is the
// library's distance joint with a minimum of 0 and its length as maximum,
// still answering as a rope) and the spring's frequency and damping ratio,
// which the library takes as stiffness and damping.
//
// A record leaves the table exactly when its library joint goes: deleted by
// id, destroyed with one of its bodies, or with its world.
#pragma once

#include <box2d/box2d.h>

#include <cstdint>

class CPhysicsWorld;

enum class PhysicsJointKind : int32_t {
    Revolute = 1,
    Prismatic = 2,
    Distance = 3,
    Pulley = 4,
    Gear = 6,
    Wheel = 7,
    Weld = 8,
    Friction = 9,
    Rope = 10,
};

class CPhysicsJoint {
public:
    CPhysicsWorld* m_pWorld = nullptr;
    b2Joint* m_pJoint = nullptr;
    int32_t m_id = 0;
    PhysicsJointKind m_kind = PhysicsJointKind::Distance;
    float m_frequency = 0;
    float m_dampingRatio = 0;

    static CPhysicsJoint* Find(int32_t id);
    static CPhysicsJoint* FindByJoint(const b2Joint* joint);
    static void EnableMotor(CPhysicsJoint* record, bool enable);
    static float GetValue(CPhysicsJoint* record, int32_t code);
    static void SetValue(CPhysicsJoint* record, int32_t code, float value);
};

// Creators: positions and lengths in room pixels (times the world's scale
// here), revolute limits in radians, the weld's reference angle in degrees.
// Each answers the new id, or -1 after a refused condition (the gear: also
// when neither joint is revolute or prismatic).
int32_t PhysicsJoint_CreateDistance(CPhysicsWorld* world, b2Body* a, b2Body* b, float ax, float ay, float bx, float by,
                                    bool collide);
int32_t PhysicsJoint_CreateRope(CPhysicsWorld* world, b2Body* a, b2Body* b, float ax, float ay, float bx, float by,
                                float maxLength, bool collide);
int32_t PhysicsJoint_CreateRevolute(CPhysicsWorld* world, b2Body* a, b2Body* b, float x, float y, float lower,
                                    float upper, bool limit, float maxTorque, float speed, bool motor, bool collide);
int32_t PhysicsJoint_CreatePrismatic(CPhysicsWorld* world, b2Body* a, b2Body* b, float x, float y, float axisX,
                                     float axisY, float lower, float upper, bool limit, float maxForce, float speed,
                                     bool motor, bool collide);
int32_t PhysicsJoint_CreatePulley(CPhysicsWorld* world, b2Body* a, b2Body* b, float gax, float gay, float gbx,
                                  float gby, float lax, float lay, float lbx, float lby, float ratio, bool collide);
int32_t PhysicsJoint_CreateWheel(CPhysicsWorld* world, b2Body* a, b2Body* b, float x, float y, float axisX,
                                 float axisY, bool motor, float maxTorque, float speed, float frequency,
                                 float dampingRatio, bool collide);
int32_t PhysicsJoint_CreateWeld(CPhysicsWorld* world, b2Body* a, b2Body* b, float x, float y, float referenceDegrees,
                                float frequency, float dampingRatio, bool collide);
int32_t PhysicsJoint_CreateFriction(CPhysicsWorld* world, b2Body* a, b2Body* b, float x, float y, float maxForce,
                                    float maxTorque, bool collide);
int32_t PhysicsJoint_CreateGear(CPhysicsWorld* world, b2Body* a, b2Body* b, CPhysicsJoint* first,
                                CPhysicsJoint* second, float ratio);
// False when no joint has the id.
bool PhysicsJoint_Delete(int32_t id);

// The library destroyed the joint with a body: its record goes.
void PhysicsJoints_Forget(const b2Joint* joint);
// A body is about to go: the gears over its joints go first (the library
// destroys the body's own joints with it and tells PhysicsJoints_Forget).
void PhysicsJoints_ForgetBody(b2Body* body);
// The world goes: every record of its joints goes.
void PhysicsJoints_ForgetWorld(const CPhysicsWorld* world);
