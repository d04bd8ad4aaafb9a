// Physics builtin variables over an instance's body.
#include "runtime/script/physics_variables.h"

#include <cmath>

#include "runtime/core/error_report.h"
#include "runtime/core/instance.h"
#include "runtime/core/value.h"
#include "runtime/script/builtin_results.h"
#include "runtime/script/builtin_variable.h"
#include "runtime/script/room_variables.h"
#include "runtime/script/script_world.h"
#include "runtime/world/room.h"

// Answers and stores the phy_ variables through the hooks of g_PhysicsVariableWorld, with the room
// and the clock taken from g_RoomVariableWorld. Body getters copy the body into a PhysicsBodyState
// and hand a field or small formula of it to BodyGet or WorldGet, which answer undefined when
// something they need is lacking. Setters pass through BodySet or WorldSet, which check for the
// body, and for the latter the room and world, before a write hook runs. Room lengths are
// multiplied by the scale on the way in and divided by it on the way out. The table starts zeroed,
// so each hook is tested before it is called.
PhysicsVariableWorld g_PhysicsVariableWorld = {};

namespace {

constexpr float kPi = 3.14159265358979f;

CRoom* Room() {
    return g_RoomVariableWorld.currentRoom ? g_RoomVariableWorld.currentRoom() : nullptr;
}

// False while no hook is installed; world getters then answer undefined and world setters report
// an error, provided there is a room.
bool HasWorld() {
    return g_PhysicsVariableWorld.hasWorld && g_PhysicsVariableWorld.hasWorld();
}

// Without the hook the scale is 1, so room units and physics units coincide and the divisions by
// it stay valid.
float Scale() {
    return g_PhysicsVariableWorld.worldScale ? g_PhysicsVariableWorld.worldScale() : 1.0f;
}

// The game clock's rate in the layer-and-camera model, else the room speed.
float StepsPerSecond() {
    // Both clock hooks must be present and the model switched on; otherwise the room's speed
    // counts, and 30 when there is no room.
    if (g_RoomVariableWorld.newGameModel && g_RoomVariableWorld.newGameModel() && g_RoomVariableWorld.clockFps)
        return (float)g_RoomVariableWorld.clockFps();
    CRoom* room = Room();
    return room ? (float)room->m_speed : 30.0f;
}

// The state is zeroed before the body is asked, so a caller that goes on after a false return
// reads zeros and not leftover stack values. A null self is accepted and gives false.
bool State(CInstance* self, PhysicsBodyState* state) {
    *state = {};
    return self && self->m_pPhysicsBody && g_PhysicsVariableWorld.bodyState &&
           g_PhysicsVariableWorld.bodyState(self, state);
}

// The getters' answers, by short names.
constexpr auto Number = BuiltinResult_Number;
constexpr auto Undefined = BuiltinResult_Undefined;

// A getter that needs only the body.
template <typename Read>
bool BodyGet(CInstance* self, RValue* result, Read read) {
    PhysicsBodyState state;
    if (!State(self, &state)) return Undefined(result);
    return Number(result, (double)read(state));
}

// A getter that needs the current room, its world and the body; read gets
// the state and the world's scale.
template <typename Read>
bool WorldGet(CInstance* self, RValue* result, Read read) {
    PhysicsBodyState state;
    // Evaluated left to right: the body is not queried until a room and a world are known, and
    // Scale() is called only after all three checks pass.
    if (!Room() || !HasWorld() || !State(self, &state)) return Undefined(result);
    return Number(result, (double)read(state, Scale()));
}

// Returns false so that a setter can report and fail in one statement.
bool NotEnabled(CInstance* self) {
    Error_Report("Can not set the physics property for object \"%s\", as physics have not been enabled for this object.",
                 Object_GetName(self->m_objectIndex));
    return false;
}

// Narrowed to float here, so the arithmetic that follows is done in single precision.
float ValueOf(RValue* value) {
    return (float)BuiltinVariable_ReadReal(value);
}

// A setter that needs the body.
template <typename Write>
bool BodySet(CInstance* self, Write write) {
    // The instance is read at once, so setters need a non-null self, unlike State.
    if (!self->m_pPhysicsBody) return NotEnabled(self);
    write();
    return true;
}

// A setter that needs the current room, its world and the body; write gets
// the body's state and the world's scale.
template <typename Write>
bool WorldSet(CInstance* self, Write write) {
    // With no room the write is dropped and still counts as done, whereas a missing world or body
    // is reported and returns false.
    if (!Room()) return true;
    if (!HasWorld()) {
        Error_Report("Can not set any physics properties as physics has not been in this room.");
        return false;
    }
    if (!self->m_pPhysicsBody) return NotEnabled(self);
    PhysicsBodyState state;
    // Read afresh for each write, because the position and velocity hooks take both coordinates
    // and the one not being set must be passed back as it is.
    State(self, &state);
    write(state, Scale());
    return true;
}

// The test is strict and does not round: 0.5 gives false, 0.51 gives true.
bool Above(RValue* value) {
    return BuiltinVariable_ReadReal(value) > 0.5;
}

// Degrees in, radians out: 180 gives kPi and 90 gives about 1.5708.
float Radians(RValue* value) {
    return ValueOf(value) * kPi / 180.0f;
}

// A setter of one body property through its hook, given the value as read
// converts it; without the hook the value is not read at all.
template <typename Hook, typename Read>
bool BodyHookSet(CInstance* self, Hook PhysicsVariableWorld::*hook, RValue* value, Read read) {
    // The member pointer lets one template serve hooks taking a bool and hooks taking a float. The
    // body is checked first, so an instance without one gets the error even when the hook is
    // missing.
    return BodySet(self, [&] {
        if (Hook set = g_PhysicsVariableWorld.*hook) set(self, read(value));
    });
}

// A contact point or normal coordinate of point n (the array index).
bool ContactGet(CInstance* self, int arrayIndex, RValue* result, const char* name, bool normal, bool x) {
    // The order of checks decides the answer: without a room even a negative index gives
    // undefined, with a room it is an error, and only then does a missing world give undefined.
    if (!Room()) return Undefined(result);
    if (arrayIndex < 0) {
        Error_Report("Invalid index passed to %s %d", name, arrayIndex);
        return false;
    }
    if (!HasWorld()) return Undefined(result);
    auto get = normal ? g_PhysicsVariableWorld.contactNormal : g_PhysicsVariableWorld.contactPoint;
    // Left uninitialised on purpose of the call below: the values are read only when the hook
    // returned true.
    float point[2];
    // Without such a point the answer stays unset.
    if (get && get(self, arrayIndex, &point[0], &point[1])) Number(result, x ? point[0] : point[1]);
    return true;
}

}  // namespace

bool GV_PhyActive(CInstance* self, int, RValue* result) {
    return BodyGet(self, result, [](const PhysicsBodyState& s) { return s.active ? 1 : 0; });
}
bool GV_PhyRotation(CInstance* self, int, RValue* result) {
    // Inverse of Radians: an angle of kPi / 2 reads as 90.
    return BodyGet(self, result, [](const PhysicsBodyState& s) { return s.angle * 180.0f / kPi; });
}
bool GV_PhyAngularVelocity(CInstance* self, int, RValue* result) {
    return BodyGet(self, result, [](const PhysicsBodyState& s) { return s.angularVelocity * 180.0f / kPi; });
}
bool GV_PhyDynamic(CInstance* self, int, RValue* result) {
    return BodyGet(self, result, [](const PhysicsBodyState& s) { return s.type == 2 ? 1 : 0; });
}
bool GV_PhyKinematic(CInstance* self, int, RValue* result) {
    return BodyGet(self, result, [](const PhysicsBodyState& s) { return s.type == 1 ? 1 : 0; });
}
bool GV_PhySleeping(CInstance* self, int, RValue* result) {
    return BodyGet(self, result, [](const PhysicsBodyState& s) { return s.awake ? 0 : 1; });
}
bool GV_PhyBullet(CInstance* self, int, RValue* result) {
    return BodyGet(self, result, [](const PhysicsBodyState& s) { return s.bullet ? 1 : 0; });
}
bool GV_PhyFixedRotation(CInstance* self, int, RValue* result) {
    return BodyGet(self, result, [](const PhysicsBodyState& s) { return s.fixedRotation ? 1 : 0; });
}
bool GV_PhyAngularDamping(CInstance* self, int, RValue* result) {
    return BodyGet(self, result, [](const PhysicsBodyState& s) { return s.angularDamping; });
}
bool GV_PhyLinearDamping(CInstance* self, int, RValue* result) {
    return BodyGet(self, result, [](const PhysicsBodyState& s) { return s.linearDamping; });
}
bool GV_PhyMass(CInstance* self, int, RValue* result) {
    return BodyGet(self, result, [](const PhysicsBodyState& s) { return s.mass; });
}
bool GV_PhyInertia(CInstance* self, int, RValue* result) {
    return BodyGet(self, result, [](const PhysicsBodyState& s) {
        // Parallel axis theorem: the stored inertia is about the centre of mass, and adding mass
        // times the squared offset moves it to the body's origin. With inertia 2, mass 3 and a
        // centre at (1, 2) the result is 2 + 3 * 5 = 17.
        return s.inertia + s.mass * (s.localCenterX * s.localCenterX + s.localCenterY * s.localCenterY);
    });
}

// Getters of a body coordinate or velocity, in room units.
#define ORVENA_WORLD_FIELD_GETTER(Name, field)                                                   \
    bool GV_##Name(CInstance* self, int, RValue* result) {                                       \
        return WorldGet(self, result,                                                            \
                        [](const PhysicsBodyState& s, float scale) { return s.field / scale; }); \
    }
// Each line expands to one getter built on WorldGet. At a scale of 0.1 a stored position of 5
// reads as 50; velocities stay per second and only their length unit changes.
ORVENA_WORLD_FIELD_GETTER(PhyPositionX, positionX)
ORVENA_WORLD_FIELD_GETTER(PhyPositionY, positionY)
ORVENA_WORLD_FIELD_GETTER(PhyComX, worldCenterX)
ORVENA_WORLD_FIELD_GETTER(PhyComY, worldCenterY)
ORVENA_WORLD_FIELD_GETTER(PhyLinearVelocityX, linearVelocityX)
ORVENA_WORLD_FIELD_GETTER(PhyLinearVelocityY, linearVelocityY)
ORVENA_WORLD_FIELD_GETTER(PhyPositionXprevious, previousX)
ORVENA_WORLD_FIELD_GETTER(PhyPositionYprevious, previousY)
#undef ORVENA_WORLD_FIELD_GETTER

bool GV_PhySpeedX(CInstance* self, int, RValue* result) {
    return WorldGet(self, result, [](const PhysicsBodyState& s, float scale) {
        // Turns physics units per second into room units per step: a velocity of 6 at scale 0.1 is
        // 60 per second, and at 30 steps per second that reads as 2.
        return s.linearVelocityX / scale / StepsPerSecond();
    });
}
bool GV_PhySpeedY(CInstance* self, int, RValue* result) {
    return WorldGet(self, result, [](const PhysicsBodyState& s, float scale) {
        return s.linearVelocityY / scale / StepsPerSecond();
    });
}
bool GV_PhySpeed(CInstance* self, int, RValue* result) {
    return WorldGet(self, result, [](const PhysicsBodyState& s, float scale) {
        // Both parts are converted before the length is taken, so x = 3 and y = 4 per step read as
        // 5, and the result is never negative.
        float x = s.linearVelocityX / scale / StepsPerSecond();
        float y = s.linearVelocityY / scale / StepsPerSecond();
        return std::sqrt(x * x + y * y);
    });
}
bool GV_PhyCollisionPoints(CInstance* self, int, RValue* result) {
    // Needs the room and its world but does not check for a body; without the count hook the
    // answer is 0.
    if (!Room() || !HasWorld()) return Undefined(result);
    return Number(result, g_PhysicsVariableWorld.contactPointCount ? g_PhysicsVariableWorld.contactPointCount(self) : 0);
}
bool GV_PhyCollisionX(CInstance* self, int arrayIndex, RValue* result) {
    // The two flags choose normal over point and x over y; the name serves only the error message.
    return ContactGet(self, arrayIndex, result, "phy_collision_x", false, true);
}
bool GV_PhyCollisionY(CInstance* self, int arrayIndex, RValue* result) {
    return ContactGet(self, arrayIndex, result, "phy_collision_y", false, false);
}
bool GV_PhyColNormalX(CInstance* self, int arrayIndex, RValue* result) {
    return ContactGet(self, arrayIndex, result, "phy_col_normal_x", true, true);
}
bool GV_PhyColNormalY(CInstance* self, int arrayIndex, RValue* result) {
    return ContactGet(self, arrayIndex, result, "phy_col_normal_y", true, false);
}

#define ORVENA_BODY_HOOK_SETTER(Name, hook, read)                           \
    bool SV_##Name(CInstance* self, int, RValue* value) {                   \
        return BodyHookSet(self, &PhysicsVariableWorld::hook, value, read); \
    }
// The last argument is the conversion: Above for on/off values, Radians for degrees, ValueOf for
// plain numbers. The hook's parameter type has to accept what it returns.
ORVENA_BODY_HOOK_SETTER(PhyActive, setActive, Above)
ORVENA_BODY_HOOK_SETTER(PhyRotation, setRotation, Radians)
ORVENA_BODY_HOOK_SETTER(PhyAngularVelocity, setAngularVelocity, Radians)
ORVENA_BODY_HOOK_SETTER(PhyAngularDamping, setAngularDamping, ValueOf)
ORVENA_BODY_HOOK_SETTER(PhyLinearDamping, setLinearDamping, ValueOf)
ORVENA_BODY_HOOK_SETTER(PhyBullet, setBullet, Above)
ORVENA_BODY_HOOK_SETTER(PhyFixedRotation, setFixedRotation, Above)
#undef ORVENA_BODY_HOOK_SETTER

bool SV_PhyPositionX(CInstance* self, int, RValue* value) {
    return WorldSet(self, [&](const PhysicsBodyState& s, float scale) {
        // The hook sets both coordinates at once, so the body's current y goes back in physics
        // units, without scaling. SV_PhyPositionY does the same with x.
        if (g_PhysicsVariableWorld.setPosition) g_PhysicsVariableWorld.setPosition(self, ValueOf(value) * scale, s.positionY);
    });
}
bool SV_PhyPositionY(CInstance* self, int, RValue* value) {
    return WorldSet(self, [&](const PhysicsBodyState& s, float scale) {
        if (g_PhysicsVariableWorld.setPosition) g_PhysicsVariableWorld.setPosition(self, s.positionX, ValueOf(value) * scale);
    });
}
bool SV_PhyLinearVelocityX(CInstance* self, int, RValue* value) {
    return WorldSet(self, [&](const PhysicsBodyState& s, float scale) {
        // Only x is converted from room units; the y velocity from the state is already in physics
        // units and must not be scaled again.
        if (g_PhysicsVariableWorld.setLinearVelocity)
            g_PhysicsVariableWorld.setLinearVelocity(self, ValueOf(value) * scale, s.linearVelocityY);
    });
}
bool SV_PhyLinearVelocityY(CInstance* self, int, RValue* value) {
    return WorldSet(self, [&](const PhysicsBodyState& s, float scale) {
        if (g_PhysicsVariableWorld.setLinearVelocity)
            g_PhysicsVariableWorld.setLinearVelocity(self, s.linearVelocityX, ValueOf(value) * scale);
    });
}
bool SV_PhySpeedX(CInstance* self, int, RValue* value) {
    return WorldSet(self, [&](const PhysicsBodyState& s, float scale) {
        // Inverse of GV_PhySpeedX: 2 per step at scale 0.1 and 30 steps per second becomes 2 * 0.1
        // * 30 = 6 physics units per second.
        if (g_PhysicsVariableWorld.setLinearVelocity)
            g_PhysicsVariableWorld.setLinearVelocity(self, ValueOf(value) * scale * StepsPerSecond(), s.linearVelocityY);
    });
}
bool SV_PhySpeedY(CInstance* self, int, RValue* value) {
    return WorldSet(self, [&](const PhysicsBodyState& s, float scale) {
        if (g_PhysicsVariableWorld.setLinearVelocity)
            g_PhysicsVariableWorld.setLinearVelocity(self, s.linearVelocityX, ValueOf(value) * scale * StepsPerSecond());
    });
}
