// The joint builtins: the two instances an argument pair names, their
// bodies, the checks and messages, then the joint operations.
#include <cstdint>
#include <cstdio>

#include "runtime/core/chash.h"
#include "runtime/core/error_report.h"
#include "runtime/core/instance.h"
#include "runtime/core/value.h"
#include "runtime/physics/physics_install.h"
#include "runtime/physics/physics_joints.h"
#include "runtime/physics/physics_world.h"
#include "runtime/script/arg_getters.h"
#include "runtime/script/builtin_registry.h"
#include "runtime/world/game_object.h"

namespace {

const char kNoWorld[] = "The current room does not have a physics world representation";
const char kNoJoint[] = "A joint does not exist";

// -1 self, -2 other, an id from 100000, else the first instance of an object
// (its descendants' included). Destroyed ones still in the tables count.
CInstance* Physics_FindInstance(int32_t value, CInstance* self, CInstance* other) {
    // The two negative names resolve to whatever the caller passed, which may be null. A value
    // such as 3 is taken as an object index and gives the head of that object's instance list, or
    // null when the list is empty.
    if (value == -1) return self;
    if (value == -2) return other;
    if (value >= 100000) return Instance_FindById(value);
    const CObject* object = Object_FindByIndex(value);
    const CObjectListNode* first = object ? object->m_allInstances.m_pFirst : nullptr;
    return first ? first->m_pInstance : nullptr;
}

// Physics_BodyOf is asked only for real instances of the expected kind. Null passes straight
// through, so callers test just the final body.
b2Body* BodyOf(CInstance* instance) {
    CPhysicsObject* object = instance && instance->m_kind == OBJECT_KIND_INSTANCE ? Physics_BodyOf(instance) : nullptr;
    return object ? object->m_pBody : nullptr;
}

// The shared start of the creators: both instances, both bodies (and the
// gear's two joints), then the world; null after reporting.
struct Pair {
    CPhysicsWorld* world = nullptr;
    b2Body* a = nullptr;
    b2Body* b = nullptr;
};
// Arguments 0 and 1 are always the instances; with gear given, 2 and 3 are joint ids. The order of
// the checks decides which single message a script sees when several things are wrong.
bool FindPair(CInstance* self, CInstance* other, RValue* args, const char* bodyName, Pair& pair,
              CPhysicsJoint** gear = nullptr) {
    CInstance* instances[2];
    for (int i = 0; i < 2; ++i) {
        instances[i] = Physics_FindInstance(QVGetInt32(args, i), self, other);
        // The first missing instance ends the search, so the second is not looked up or reported.
        if (!instances[i]) {
            char text[256];
            std::snprintf(text, sizeof text, "Unable to find instance: %d", int(QVGetInt32(args, i)));
            Error_ReportText(text);
            return false;
        }
    }
    pair.world = Physics_CurrentWorld();
    pair.a = BodyOf(instances[0]);
    pair.b = BodyOf(instances[1]);
    // A missing body in a room without a world is blamed on the world, the more basic cause. With
    // a world present the message names the builtin instead.
    if (!pair.a || !pair.b) {
        if (!pair.world) {
            Error_ReportText(kNoWorld);
        } else {
            Error_Report("%s: An instance does not have an associated physics representation", bodyName);
        }
        return false;
    }
    if (gear) {
        // Joint ids are looked up only once both bodies are known, and one message serves for
        // either missing joint.
        gear[0] = CPhysicsJoint::Find(QVGetInt32(args, 2));
        gear[1] = CPhysicsJoint::Find(QVGetInt32(args, 3));
        if (!gear[0] || !gear[1]) {
            Error_ReportText(kNoJoint);
            return false;
        }
    }
    // Still needed here, because both bodies may have been found while the current room has no
    // world.
    if (!pair.world) {
        Error_ReportText(kNoWorld);
        return false;
    }
    return true;
}

float F(RValue* args, int i) {
    return QVGetFloat(args, i);
}
bool B(RValue* args, int i) {
    return QVGetBool(args, i);
}
// 90 becomes about 1.5708. Only the revolute limits pass through this; the weld angle is converted
// by its creator.
float Radians(RValue* args, int i) {
    return QVGetFloat(args, i) * (kPhysicsPi / 180.0f);
}

BUILTIN_ROUTINE(F_JointDistance) {
    // Set before any check, so each early return leaves the script with -1 instead of a joint id.
    // The other creators do the same.
    result = -1.0;
    Pair p;
    if (!FindPair(self, other, args, "physics_joint_distance_create", p)) return;
    // Arguments from 2 on belong to the joint. Coordinates go over in room units, and the creator
    // applies the world's scale.
    result = double(PhysicsJoint_CreateDistance(p.world, p.a, p.b, F(args, 2), F(args, 3), F(args, 4), F(args, 5),
                                                B(args, 6)));
}
BUILTIN_ROUTINE(F_JointRope) {
    result = -1.0;
    Pair p;
    if (!FindPair(self, other, args, "physics_rope_distance_create", p)) return;
    // One number more than the distance joint: argument 6 is the maximum length, which moves the
    // collision flag to 7.
    result = double(PhysicsJoint_CreateRope(p.world, p.a, p.b, F(args, 2), F(args, 3), F(args, 4), F(args, 5),
                                            F(args, 6), B(args, 7)));
}
BUILTIN_ROUTINE(F_JointRevolute) {
    result = -1.0;
    Pair p;
    if (!FindPair(self, other, args, "physics_joint_revolute_create", p)) return;
    // Limits arrive in degrees and leave in radians, the unit PhysicsJoint_CreateRevolute hands to
    // the library.
    result = double(PhysicsJoint_CreateRevolute(p.world, p.a, p.b, F(args, 2), F(args, 3), Radians(args, 4),
                                                Radians(args, 5), B(args, 6), F(args, 7), F(args, 8), B(args, 9),
                                                B(args, 10)));
}
BUILTIN_ROUTINE(F_JointPrismatic) {
    result = -1.0;
    Pair p;
    if (!FindPair(self, other, args, "physics_joint_prismatic_create", p)) return;
    // Arguments 4 and 5 are the axis and 6 and 7 the travel limits in room units, so no angle
    // conversion is needed.
    result = double(PhysicsJoint_CreatePrismatic(p.world, p.a, p.b, F(args, 2), F(args, 3), F(args, 4), F(args, 5),
                                                 F(args, 6), F(args, 7), B(args, 8), F(args, 9), F(args, 10),
                                                 B(args, 11), B(args, 12)));
}
BUILTIN_ROUTINE(F_JointPulley) {
    result = -1.0;
    Pair p;
    if (!FindPair(self, other, args, "physics_joint_pulley_create", p)) return;
    // Nine numbers in a row: two ground anchors, two body anchors, then the ratio. The creator
    // treats the two kinds of anchor differently.
    result = double(PhysicsJoint_CreatePulley(p.world, p.a, p.b, F(args, 2), F(args, 3), F(args, 4), F(args, 5),
                                              F(args, 6), F(args, 7), F(args, 8), F(args, 9), F(args, 10),
                                              B(args, 11)));
}
BUILTIN_ROUTINE(F_JointWheel) {
    result = -1.0;
    Pair p;
    if (!FindPair(self, other, args, "physics_joint_wheel_create", p)) return;
    // The motor flag at 6 comes before its torque and speed, unlike the revolute and prismatic
    // joints, where it follows them.
    result = double(PhysicsJoint_CreateWheel(p.world, p.a, p.b, F(args, 2), F(args, 3), F(args, 4), F(args, 5),
                                             B(args, 6), F(args, 7), F(args, 8), F(args, 9), F(args, 10),
                                             B(args, 11)));
}
BUILTIN_ROUTINE(F_JointGear) {
    result = -1.0;
    Pair p;
    // Filled by FindPair from arguments 2 and 3. Both are non-null once it returns true, which
    // PhysicsJoint_CreateGear relies on.
    CPhysicsJoint* joints[2] = {nullptr, nullptr};
    if (!FindPair(self, other, args, "physics_joint_gear_create", p, joints)) return;
    result = double(PhysicsJoint_CreateGear(p.world, p.a, p.b, joints[0], joints[1], F(args, 4)));
}
BUILTIN_ROUTINE(F_JointWeld) {
    result = -1.0;
    Pair p;
    if (!FindPair(self, other, args, "physics_joint_weld_create", p)) return;
    // Argument 4 is the reference angle, passed in degrees because the creator converts it and
    // turns its sign.
    result = double(PhysicsJoint_CreateWeld(p.world, p.a, p.b, F(args, 2), F(args, 3), F(args, 4), F(args, 5),
                                            F(args, 6), B(args, 7)));
}
BUILTIN_ROUTINE(F_JointFriction) {
    result = -1.0;
    Pair p;
    if (!FindPair(self, other, args, "physics_joint_friction_create", p)) return;
    // Arguments 4 and 5 are the greatest force and torque; the creator refuses negative ones.
    result = double(PhysicsJoint_CreateFriction(p.world, p.a, p.b, F(args, 2), F(args, 3), F(args, 4), F(args, 5),
                                                B(args, 6)));
}

// Shared by the builtins that act on one existing joint. It reports a missing id itself, so
// callers only skip their work on null.
CPhysicsJoint* Joint(RValue* args) {
    CPhysicsJoint* joint = CPhysicsJoint::Find(QVGetInt32(args, 0));
    if (!joint) Error_ReportText(kNoJoint);
    return joint;
}
BUILTIN_ROUTINE(F_JointEnableMotor) {
    // A joint kind without a motor is left alone, with no message.
    if (CPhysicsJoint* joint = Joint(args)) CPhysicsJoint::EnableMotor(joint, QVGetBool(args, 1));
}
BUILTIN_ROUTINE(F_JointGetValue) {
    // The answer for a missing joint, the same number a code that does not apply gives.
    result = 0.0;
    if (CPhysicsJoint* joint = Joint(args)) result = double(CPhysicsJoint::GetValue(joint, QVGetInt32(args, 1)));
}
BUILTIN_ROUTINE(F_JointSetValue) {
    if (CPhysicsJoint* joint = Joint(args)) {
        const int32_t code = QVGetInt32(args, 1);
        CPhysicsJoint::SetValue(joint, code, QVGetFloat(args, 2));
    }
}
BUILTIN_ROUTINE(F_JointDelete) {
    // The world is checked before the id. An id that names no joint is then ignored silently,
    // because the result of the delete is not looked at.
    if (!Physics_CurrentWorld()) return Error_ReportText(kNoWorld);
    PhysicsJoint_Delete(QVGetInt32(args, 0));
}

struct Row {
    const char* name;
    TRoutine routine;
    // Has to cover the highest argument index its routine reads: the prismatic creator reads up to
    // args[12], so its row says 13.
    int32_t argc;
};

// In this order: builtin indices follow from it.
const Row kBuiltins[] = {
    {"physics_joint_distance_create", F_JointDistance, 7},
    {"physics_joint_rope_create", F_JointRope, 8},
    {"physics_joint_revolute_create", F_JointRevolute, 11},
    {"physics_joint_prismatic_create", F_JointPrismatic, 13},
    {"physics_joint_pulley_create", F_JointPulley, 12},
    {"physics_joint_wheel_create", F_JointWheel, 12},
    {"physics_joint_gear_create", F_JointGear, 5},
    {"physics_joint_weld_create", F_JointWeld, 8},
    {"physics_joint_friction_create", F_JointFriction, 7},
    {"physics_joint_enable_motor", F_JointEnableMotor, 2},
    {"physics_joint_get_value", F_JointGetValue, 2},
    {"physics_joint_set_value", F_JointSetValue, 3},
    {"physics_joint_delete", F_JointDelete, 1},
};

}  // namespace

// Registers in table order, so inserting or moving a row shifts the index of every later builtin.
void Physics_RegisterJointBuiltins() {
    for (const Row& row : kBuiltins) Code_Function_Add(row.name, row.routine, row.argc, 0);
}
