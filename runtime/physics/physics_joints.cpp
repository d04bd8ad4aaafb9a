// The joint table, the nine creators and the parameter codes 0 to 24.
#include "runtime/physics/physics_joints.h"

#include <map>
#include <memory>
#include <vector>

#include "runtime/physics/physics_world.h"

namespace {

// Owns the records only. The b2Joint inside each one belongs to its b2World, so erasing an entry
// does not destroy the joint.
std::map<int32_t, std::unique_ptr<CPhysicsJoint>> g_joints;
// Raised before use, so ids start at 1 and cannot be confused with the -1 that means failure.
int32_t g_lastId = 0;

// A sleeping body is not simulated, so it would not respond to a new or changed joint until
// something else woke it.
void Wake(b2Body* body) {
    body->SetAwake(true);
}

// The checks every creator shares: a stepping world and a body joined to
// itself are refused as the library would assert.
bool CanJoin(CPhysicsWorld* world, b2Body* a, b2Body* b) {
    // The lock is tested first, and a locked world ends the check before the bodies are compared.
    return Physics_CheckUnlocked(world->World()) && Physics_AssertHandler(a != b, "def->bodyA != def->bodyB");
}

// Gathers all the values into one verdict, so several bad numbers raise a single message.
bool Finite(std::initializer_list<float> values) {
    bool ok = true;
    for (float v : values) ok &= Physics_Finite(v);
    return Physics_AssertHandler(ok, "b2IsValid(value)");
}

// Expects a definition the creator has already checked, since the joint is made without further
// tests. Joint and record come into being together, and the id is what scripts keep.
int32_t Add(CPhysicsWorld* world, const b2JointDef& def, PhysicsJointKind kind, float frequency = 0,
            float dampingRatio = 0) {
    auto record = std::make_unique<CPhysicsJoint>();
    record->m_pWorld = world;
    record->m_pJoint = world->World()->CreateJoint(&def);
    record->m_id = ++g_lastId;
    record->m_kind = kind;
    // The library stores only stiffness and damping. The original pair is kept here so that codes
    // 17 and 18 can read it back and change one half at a time.
    record->m_frequency = frequency;
    record->m_dampingRatio = dampingRatio;
    const int32_t id = record->m_id;
    g_joints[id] = std::move(record);
    return id;
}

// The spring of a distance, wheel or weld joint from our frequency and ratio.
void ApplySpring(CPhysicsJoint* record) {
    b2Joint* joint = record->m_pJoint;
    float stiffness = 0, damping = 0;
    switch (record->m_kind) {
        case PhysicsJointKind::Distance:
            b2LinearStiffness(stiffness, damping, record->m_frequency, record->m_dampingRatio, joint->GetBodyA(),
                              joint->GetBodyB());
            static_cast<b2DistanceJoint*>(joint)->SetStiffness(stiffness);
            static_cast<b2DistanceJoint*>(joint)->SetDamping(damping);
            break;
        case PhysicsJointKind::Wheel:
            b2LinearStiffness(stiffness, damping, record->m_frequency, record->m_dampingRatio, joint->GetBodyA(),
                              joint->GetBodyB());
            static_cast<b2WheelJoint*>(joint)->SetStiffness(stiffness);
            static_cast<b2WheelJoint*>(joint)->SetDamping(damping);
            break;
        case PhysicsJointKind::Weld:
            // A weld's spring resists rotation, so it is sized from the bodies' rotational
            // inertia, not their mass.
            b2AngularStiffness(stiffness, damping, record->m_frequency, record->m_dampingRatio, joint->GetBodyA(),
                               joint->GetBodyB());
            static_cast<b2WeldJoint*>(joint)->SetStiffness(stiffness);
            static_cast<b2WeldJoint*>(joint)->SetDamping(damping);
            break;
        default:
            break;
    }
}

// Gears hold pointers to the joints they couple: they go first.
void DeleteGearsOver(const b2Joint* joint) {
    // Ids are collected first because PhysicsJoint_Delete erases from the map being walked. The
    // recursion ends after one level: a gear couples only revolute and prismatic joints, never
    // another gear.
    std::vector<int32_t> gears;
    for (auto& [id, record] : g_joints) {
        if (record->m_kind != PhysicsJointKind::Gear) continue;
        auto* gear = static_cast<b2GearJoint*>(record->m_pJoint);
        if (gear->GetJoint1() == joint || gear->GetJoint2() == joint) gears.push_back(id);
    }
    for (int32_t id : gears) PhysicsJoint_Delete(id);
}

// The current room's world decides the scale; the joint's own world is used only when the room has
// none.
float Scale(const CPhysicsJoint* record) {
    const CPhysicsWorld* world = Physics_CurrentWorld();
    return world ? world->m_scale : record->m_pWorld->m_scale;
}
// Steps per second is the inverse of the step length: at 60 updates a step lasts 1/60 s and this
// gives 60.
float InverseStep(const CPhysicsWorld* world) {
    return float(world->m_updateSpeed);
}

}  // namespace

// ---- The table ----------------------------------------------------------------------------------

CPhysicsJoint* CPhysicsJoint::Find(int32_t id) {
    auto it = g_joints.find(id);
    return it == g_joints.end() ? nullptr : it->second.get();
}

// A linear search, as the map is keyed by id and not by joint.
CPhysicsJoint* CPhysicsJoint::FindByJoint(const b2Joint* joint) {
    for (auto& [id, record] : g_joints)
        if (record->m_pJoint == joint) return record.get();
    return nullptr;
}

// False means either an unknown id or a world in the middle of a step; in both cases nothing has
// changed.
bool PhysicsJoint_Delete(int32_t id) {
    auto it = g_joints.find(id);
    if (it == g_joints.end()) return false;
    CPhysicsWorld* world = it->second->m_pWorld;
    if (!Physics_CheckUnlocked(world->World())) return false;
    // World and joint are copied out because the record holding them is erased before the joint is
    // destroyed.
    b2Joint* joint = it->second->m_pJoint;
    // Must precede DestroyJoint, or a gear would be left pointing at freed memory.
    DeleteGearsOver(joint);
    g_joints.erase(id);
    world->World()->DestroyJoint(joint);
    return true;
}

// Drops the record without destroying the joint, for a joint whose end is handled elsewhere.
// Returning at once matters, since the erase has invalidated the iterator.
void PhysicsJoints_Forget(const b2Joint* joint) {
    for (auto it = g_joints.begin(); it != g_joints.end(); ++it)
        if (it->second->m_pJoint == joint) {
            g_joints.erase(it);
            return;
        }
}

// To be called while the body and its joints still exist. Deleting a gear may unlink edges from
// this same list, but the current edge belongs to the coupled joint, which stays; next is read
// only afterwards, so a removed edge is not followed.
void PhysicsJoints_ForgetBody(b2Body* body) {
    for (b2JointEdge* edge = body->GetJointList(); edge; edge = edge->next) DeleteGearsOver(edge->joint);
}

// Removes records only and leaves the joints to their world. Taking the iterator erase returns
// keeps the walk valid.
void PhysicsJoints_ForgetWorld(const CPhysicsWorld* world) {
    for (auto it = g_joints.begin(); it != g_joints.end();)
        it = it->second->m_pWorld == world ? g_joints.erase(it) : std::next(it);
}

// ---- Creators ---------------------------------------------------------------------------------

int32_t PhysicsJoint_CreateDistance(CPhysicsWorld* world, b2Body* a, b2Body* b, float ax, float ay, float bx, float by,
                                    bool collide) {
    // All checks come before waking or creating, so a refusal leaves bodies and table untouched
    // and uses up no id. Every creator here keeps to that.
    if (!CanJoin(world, a, b) || !Finite({ax, ay, bx, by})) return -1;
    Wake(a), Wake(b);
    // Anchors are positions in the room: at a scale of 0.1, x = 50 becomes 5 metres.
    const float s = world->m_scale;
    b2DistanceJointDef def;
    // Initialize takes the joint's length from the present distance between the two anchors.
    def.Initialize(a, b, b2Vec2(ax * s, ay * s), b2Vec2(bx * s, by * s));
    def.stiffness = 0;
    def.damping = 0;
    def.collideConnected = collide;
    return Add(world, def, PhysicsJointKind::Distance);
}

int32_t PhysicsJoint_CreateRope(CPhysicsWorld* world, b2Body* a, b2Body* b, float ax, float ay, float bx, float by,
                                float maxLength, bool collide) {
    if (!CanJoin(world, a, b) || !Finite({ax, ay, bx, by, maxLength})) return -1;
    Wake(a), Wake(b);
    const float s = world->m_scale;
    b2DistanceJointDef def;
    // Filled by hand because Initialize would set the length from the anchors' distance, while a
    // rope's length comes from the caller. The anchors must therefore be turned into each body's
    // local frame here.
    def.bodyA = a;
    def.bodyB = b;
    def.localAnchorA = a->GetLocalPoint(b2Vec2(ax * s, ay * s));
    def.localAnchorB = b->GetLocalPoint(b2Vec2(bx * s, by * s));
    // Slack up to its length, no spring: only the upper limit acts.
    def.minLength = 0;
    // A maxLength of 200 at a scale of 0.1 lets the anchors part by up to 20 metres.
    def.maxLength = maxLength * s;
    def.length = maxLength * s;
    def.stiffness = 0;
    def.damping = 0;
    def.collideConnected = collide;
    return Add(world, def, PhysicsJointKind::Rope);
}

int32_t PhysicsJoint_CreateRevolute(CPhysicsWorld* world, b2Body* a, b2Body* b, float x, float y, float lower,
                                    float upper, bool limit, float maxTorque, float speed, bool motor, bool collide) {
    // Limits in the wrong order are refused even when the limit is switched off, because they are
    // stored either way.
    if (!CanJoin(world, a, b) || !Finite({x, y, lower, upper, maxTorque, speed}) ||
        !Physics_AssertHandler(lower <= upper, "lower <= upper"))
        return -1;
    Wake(a), Wake(b);
    const float s = world->m_scale;
    b2RevoluteJointDef def;
    // One point serves both bodies. Initialize also records their present relative angle, so the
    // joint angle starts at 0 and the limits count from this pose.
    def.Initialize(a, b, b2Vec2(x * s, y * s));
    def.lowerAngle = lower;
    def.upperAngle = upper;
    def.enableLimit = limit;
    def.maxMotorTorque = maxTorque;
    def.motorSpeed = speed;
    def.enableMotor = motor;
    def.collideConnected = collide;
    return Add(world, def, PhysicsJointKind::Revolute);
}

int32_t PhysicsJoint_CreatePrismatic(CPhysicsWorld* world, b2Body* a, b2Body* b, float x, float y, float axisX,
                                     float axisY, float lower, float upper, bool limit, float maxForce, float speed,
                                     bool motor, bool collide) {
    // Read before the checks, because the limits are compared after scaling, in the form the
    // library will see.
    const float s = world->m_scale;
    if (!CanJoin(world, a, b) || !Finite({x, y, axisX, axisY, lower, upper, maxForce, speed}) ||
        !Physics_AssertHandler(lower * s <= upper * s, "lower <= upper"))
        return -1;
    Wake(a), Wake(b);
    b2PrismaticJointDef def;
    // The point is scaled but the axis is not, as only its direction counts.
    def.Initialize(a, b, b2Vec2(x * s, y * s), b2Vec2(axisX, axisY));
    def.lowerTranslation = lower * s;
    def.upperTranslation = upper * s;
    def.enableLimit = limit;
    // Force and speed go to the library as given; only the anchor and the travel limits are
    // lengths in room units.
    def.maxMotorForce = maxForce;
    def.motorSpeed = speed;
    def.enableMotor = motor;
    def.collideConnected = collide;
    return Add(world, def, PhysicsJointKind::Prismatic);
}

int32_t PhysicsJoint_CreatePulley(CPhysicsWorld* world, b2Body* a, b2Body* b, float gax, float gay, float gbx,
                                  float gby, float lax, float lay, float lbx, float lby, float ratio, bool collide) {
    // The ratio must be clearly positive, as it weighs one rope length against the other.
    if (!CanJoin(world, a, b) || !Finite({gax, gay, gbx, gby, lax, lay, lbx, lby, ratio}) ||
        !Physics_AssertHandler(ratio > b2_epsilon, "ratio > b2_epsilon"))
        return -1;
    Wake(a), Wake(b);
    const float s = world->m_scale;
    // Ground anchors are room positions and get scaled; body anchors do not. For an unrotated body
    // at (3,2), a local offset of (0,1) becomes the world point (3,3). Initialize then measures
    // both rope lengths from these points.
    b2PulleyJointDef def;
    // The body anchors are the local offsets, in metres, placed by each body.
    def.Initialize(a, b, b2Vec2(gax * s, gay * s), b2Vec2(gbx * s, gby * s), b2Mul(a->GetTransform(), b2Vec2(lax, lay)),
                   b2Mul(b->GetTransform(), b2Vec2(lbx, lby)), ratio);
    def.collideConnected = collide;
    return Add(world, def, PhysicsJointKind::Pulley);
}

int32_t PhysicsJoint_CreateWheel(CPhysicsWorld* world, b2Body* a, b2Body* b, float x, float y, float axisX,
                                 float axisY, bool motor, float maxTorque, float speed, float frequency,
                                 float dampingRatio, bool collide) {
    if (!CanJoin(world, a, b) || !Finite({x, y, axisX, axisY, maxTorque, speed, frequency, dampingRatio})) return -1;
    Wake(a), Wake(b);
    const float s = world->m_scale;
    b2WheelJointDef def;
    def.Initialize(a, b, b2Vec2(x * s, y * s), b2Vec2(axisX, axisY));
    def.enableMotor = motor;
    def.maxMotorTorque = maxTorque;
    def.motorSpeed = speed;
    // Needs both bodies because the spring is sized from their masses as they are now; a later
    // mass change does not adjust it by itself.
    b2LinearStiffness(def.stiffness, def.damping, frequency, dampingRatio, a, b);
    def.collideConnected = collide;
    // Frequency and ratio go into the record too, so later changes through SetValue start from
    // these numbers.
    return Add(world, def, PhysicsJointKind::Wheel, frequency, dampingRatio);
}

int32_t PhysicsJoint_CreateWeld(CPhysicsWorld* world, b2Body* a, b2Body* b, float x, float y, float referenceDegrees,
                                float frequency, float dampingRatio, bool collide) {
    if (!CanJoin(world, a, b) || !Finite({x, y, referenceDegrees, frequency, dampingRatio})) return -1;
    Wake(a), Wake(b);
    const float s = world->m_scale;
    b2WeldJointDef def;
    def.Initialize(a, b, b2Vec2(x * s, y * s));
    // Placed after Initialize, which would otherwise overwrite it with the bodies' present
    // relative angle. The sign is turned: 90 degrees becomes about -1.5708.
    def.referenceAngle = -referenceDegrees * kPhysicsPi / 180.0f;
    b2AngularStiffness(def.stiffness, def.damping, frequency, dampingRatio, a, b);
    def.collideConnected = collide;
    return Add(world, def, PhysicsJointKind::Weld, frequency, dampingRatio);
}

int32_t PhysicsJoint_CreateFriction(CPhysicsWorld* world, b2Body* a, b2Body* b, float x, float y, float maxForce,
                                    float maxTorque, bool collide) {
    // Force and torque are checked one by one, each under its own condition, so the message tells
    // which was negative or not finite.
    if (!CanJoin(world, a, b) || !Finite({x, y}) ||
        !Physics_AssertHandler(Physics_Finite(maxForce) && maxForce >= 0.0f, "b2IsValid(force) && force >= 0.0f") ||
        !Physics_AssertHandler(Physics_Finite(maxTorque) && maxTorque >= 0.0f,
                               "b2IsValid(torque) && torque >= 0.0f"))
        return -1;
    Wake(a), Wake(b);
    const float s = world->m_scale;
    b2FrictionJointDef def;
    def.Initialize(a, b, b2Vec2(x * s, y * s));
    def.maxForce = maxForce;
    def.maxTorque = maxTorque;
    def.collideConnected = collide;
    return Add(world, def, PhysicsJointKind::Friction);
}

// Both joints must be non-null. Two unsuitable joints give -1 without a message, whereas a single
// unsuitable one raises the condition for its side.
int32_t PhysicsJoint_CreateGear(CPhysicsWorld* world, b2Body* a, b2Body* b, CPhysicsJoint* first,
                                CPhysicsJoint* second, float ratio) {
    auto geared = [](const CPhysicsJoint* j) {
        return j->m_kind == PhysicsJointKind::Revolute || j->m_kind == PhysicsJointKind::Prismatic;
    };
    if (!geared(first) && !geared(second)) return -1;
    if (!Physics_AssertHandler(geared(first), "m_typeA == e_revoluteJoint || m_typeA == e_prismaticJoint") ||
        !Physics_AssertHandler(geared(second), "m_typeB == e_revoluteJoint || m_typeB == e_prismaticJoint") ||
        !Physics_AssertHandler(Physics_Finite(ratio) && ratio != 0.0f, "def->ratio != 0.0f") ||
        !CanJoin(world, a, b))
        return -1;
    Wake(a), Wake(b);
    b2GearJointDef def;
    def.bodyA = a;
    def.bodyB = b;
    // The gear keeps these two pointers for its whole life, which is why DeleteGearsOver runs
    // before either joint is destroyed.
    def.joint1 = first->m_pJoint;
    def.joint2 = second->m_pJoint;
    def.ratio = ratio;
    def.collideConnected = false;
    return Add(world, def, PhysicsJointKind::Gear);
}

// ---- Motor and parameter codes ---------------------------------------------------------------

void CPhysicsJoint::EnableMotor(CPhysicsJoint* record, bool enable) {
    b2Joint* joint = record->m_pJoint;
    switch (record->m_kind) {
        case PhysicsJointKind::Revolute:
            static_cast<b2RevoluteJoint*>(joint)->EnableMotor(enable);
            break;
        case PhysicsJointKind::Prismatic:
            static_cast<b2PrismaticJoint*>(joint)->EnableMotor(enable);
            break;
        case PhysicsJointKind::Wheel:
            static_cast<b2WheelJoint*>(joint)->EnableMotor(enable);
            break;
        default:
            // Returns instead of breaking, so a joint without a motor does not wake its bodies.
            return;
    }
    Wake(joint->GetBodyA()), Wake(joint->GetBodyB());
}

float CPhysicsJoint::GetValue(CPhysicsJoint* record, int32_t code) {
    b2Joint* joint = record->m_pJoint;
    const PhysicsJointKind kind = record->m_kind;
    const float s = Scale(record);
    // At most one of these pointers is set, chosen by the record's kind, so each static_cast
    // matches the joint's real type. Null means a code does not apply, and the answer is then 0.
    auto* revolute = kind == PhysicsJointKind::Revolute ? static_cast<b2RevoluteJoint*>(joint) : nullptr;
    auto* prismatic = kind == PhysicsJointKind::Prismatic ? static_cast<b2PrismaticJoint*>(joint) : nullptr;
    auto* wheel = kind == PhysicsJointKind::Wheel ? static_cast<b2WheelJoint*>(joint) : nullptr;
    // A rope is built as a distance joint with a different kind, so both share this pointer and
    // some codes below must still test the kind.
    auto* distance = kind == PhysicsJointKind::Distance || kind == PhysicsJointKind::Rope
                         ? static_cast<b2DistanceJoint*>(joint)
                         : nullptr;
    auto* pulley = kind == PhysicsJointKind::Pulley ? static_cast<b2PulleyJoint*>(joint) : nullptr;
    auto* friction = kind == PhysicsJointKind::Friction ? static_cast<b2FrictionJoint*>(joint) : nullptr;
    const bool spring = kind == PhysicsJointKind::Distance || kind == PhysicsJointKind::Wheel ||
                        kind == PhysicsJointKind::Weld;
    const CPhysicsWorld* current = Physics_CurrentWorld();
    // Reaction codes use the current world's rate where there is one; the motor codes 9 and 13 use
    // the joint's own world.
    const float currentInverse = current ? InverseStep(current) : InverseStep(record->m_pWorld);
    switch (code) {
        // Anchors are returned in room units: 5 metres at a scale of 0.1 reads as 50.
        case 0: return joint->GetAnchorA().x / s;
        case 1: return joint->GetAnchorA().y / s;
        case 2: return joint->GetAnchorB().x / s;
        case 3: return joint->GetAnchorB().y / s;
        // The library multiplies the last step's impulse by the rate: 0.5 at 60 steps per second
        // is a force of 30.
        case 4: return joint->GetReactionForce(currentInverse).x;
        case 5: return joint->GetReactionForce(currentInverse).y;
        case 6: return joint->GetReactionTorque(currentInverse);
        case 7:
            if (revolute) return revolute->GetMotorSpeed();
            if (wheel) return wheel->GetMotorSpeed();
            if (prismatic) return prismatic->GetMotorSpeed();
            return 0;
        case 8:
            // In radians, unlike the limits of codes 19 and 20, which are turned back into
            // degrees.
            if (revolute) return revolute->GetJointAngle();
            if (kind == PhysicsJointKind::Weld) return static_cast<b2WeldJoint*>(joint)->GetReferenceAngle();
            return 0;
        case 9:
            if (revolute) return revolute->GetMotorTorque(InverseStep(record->m_pWorld));
            if (wheel) return wheel->GetMotorTorque(InverseStep(record->m_pWorld));
            return 0;
        case 10:
            if (revolute) return revolute->GetMaxMotorTorque();
            if (wheel) return wheel->GetMaxMotorTorque();
            return 0;
        case 11:
            if (prismatic) return prismatic->GetJointTranslation() / s;
            if (wheel) return wheel->GetJointTranslation() / s;
            return 0;
        case 12:
            // Speeds stay in metres per second, while the translation of code 11 is divided by the
            // scale.
            if (prismatic) return prismatic->GetJointSpeed();
            if (wheel) return wheel->GetJointLinearSpeed();
            return 0;
        case 13: return prismatic ? prismatic->GetMotorForce(InverseStep(record->m_pWorld)) : 0;
        case 14: return prismatic ? prismatic->GetMaxMotorForce() : 0;
        case 15:
            // A rope gives 0 here, although it has the same library type; its length is read
            // through code 22.
            if (kind == PhysicsJointKind::Distance) return distance->GetLength() / s;
            if (pulley) return pulley->GetLengthA() / s;
            return 0;
        case 16: return pulley ? pulley->GetLengthB() / s : 0;
        // Read from the record, because the library joint knows only the derived damping.
        case 17: return spring ? record->m_dampingRatio : 0;
        case 18: return spring ? record->m_frequency : 0;
        case 19: return revolute ? revolute->GetLowerLimit() * 180.0f / kPhysicsPi : 0;
        case 20: return revolute ? revolute->GetUpperLimit() * 180.0f / kPhysicsPi : 0;
        case 21: return revolute && revolute->IsLimitEnabled() ? 1 : 0;
        case 22: return kind == PhysicsJointKind::Rope ? distance->GetMaxLength() / s : 0;
        case 23: return friction ? friction->GetMaxTorque() : 0;
        case 24: return friction ? friction->GetMaxForce() : 0;
        default: return 0;
    }
}

void CPhysicsJoint::SetValue(CPhysicsJoint* record, int32_t code, float value) {
    b2Joint* joint = record->m_pJoint;
    const PhysicsJointKind kind = record->m_kind;
    auto* revolute = kind == PhysicsJointKind::Revolute ? static_cast<b2RevoluteJoint*>(joint) : nullptr;
    auto* prismatic = kind == PhysicsJointKind::Prismatic ? static_cast<b2PrismaticJoint*>(joint) : nullptr;
    auto* wheel = kind == PhysicsJointKind::Wheel ? static_cast<b2WheelJoint*>(joint) : nullptr;
    auto* friction = kind == PhysicsJointKind::Friction ? static_cast<b2FrictionJoint*>(joint) : nullptr;
    const bool spring = kind == PhysicsJointKind::Distance || kind == PhysicsJointKind::Wheel ||
                        kind == PhysicsJointKind::Weld;
    auto wake = [&] { Wake(joint->GetBodyA()), Wake(joint->GetBodyB()); };
    // Only a code the joint takes sees its value, and refuses one the library would.
    auto takes = [&](bool applies) {
        // The order matters: when the code does not fit the joint, the value is not examined and
        // no message is raised.
        return applies && Physics_AssertHandler(Physics_Finite(value), "b2IsValid(value)");
    };
    switch (code) {
        case 7:
            // The break leaves the switch, so a refused value changes nothing and wakes nobody.
            if (!takes(revolute || wheel || prismatic)) break;
            if (revolute) revolute->SetMotorSpeed(value);
            if (wheel) wheel->SetMotorSpeed(value);
            if (prismatic) prismatic->SetMotorSpeed(value);
            wake();
            break;
        case 10:
            if (!takes(revolute || wheel)) break;
            if (revolute) revolute->SetMaxMotorTorque(value);
            if (wheel) wheel->SetMaxMotorTorque(value);
            wake();
            break;
        case 14:
            if (takes(prismatic)) {
                prismatic->SetMaxMotorForce(value);
                wake();
            }
            break;
        case 15:
            if (takes(kind == PhysicsJointKind::Distance)) {
                // A rigid distance joint keeps its limits at its length.
                auto* distance = static_cast<b2DistanceJoint*>(joint);
                // The library clamps each limit against the other, so the one in the way must move
                // first. Going from 5 to 8, setting the minimum first would stop it at 5; going
                // down to 3, the maximum would stop at 5.
                if (value > distance->GetMaxLength()) {
                    distance->SetMaxLength(value);
                    distance->SetMinLength(value);
                } else {
                    distance->SetMinLength(value);
                    distance->SetMaxLength(value);
                }
                distance->SetLength(value);
            }
            break;
        case 17:
            if (takes(spring)) {
                // Stored first, since ApplySpring works from the record and combines the new ratio
                // with the kept frequency.
                record->m_dampingRatio = value;
                ApplySpring(record);
            }
            break;
        case 18:
            if (takes(spring)) {
                record->m_frequency = value;
                ApplySpring(record);
            }
            break;
        case 19:
        case 20:
            if (takes(revolute)) {
                // Only the limit named by the code is replaced; the other is read back in radians,
                // so it needs no conversion.
                const float lower = code == 19 ? value * kPhysicsPi / 180.0f : revolute->GetLowerLimit();
                const float upper = code == 20 ? value * kPhysicsPi / 180.0f : revolute->GetUpperLimit();
                // Checked against the kept limit, so order matters when both move. From -45 and
                // 45, a lower limit of 90 is refused; setting the upper to 120 first makes it
                // acceptable.
                if (!Physics_AssertHandler(lower <= upper, "lower <= upper")) return;
                revolute->SetLimits(lower, upper);
            }
            break;
        case 21:
            // Any number above 0.5 switches the limit on. NaN compares false and switches it off,
            // so no finite check is needed.
            if (revolute) revolute->EnableLimit(value > 0.5f);
            break;
        case 22:
            if (takes(kind == PhysicsJointKind::Rope)) static_cast<b2DistanceJoint*>(joint)->SetMaxLength(value);
            break;
        case 23:
            // Bypasses takes because this condition also demands a value of at least 0; other
            // joint kinds are skipped before the check can raise anything.
            if (friction &&
                Physics_AssertHandler(Physics_Finite(value) && value >= 0.0f, "b2IsValid(torque) && torque >= 0.0f"))
                friction->SetMaxTorque(value);
            break;
        case 24:
            if (friction &&
                Physics_AssertHandler(Physics_Finite(value) && value >= 0.0f, "b2IsValid(force) && force >= 0.0f"))
                friction->SetMaxForce(value);
            break;
        // Codes that can only be read, such as the anchors and reaction forces, end here and are
        // ignored.
        default:
            break;
    }
}
