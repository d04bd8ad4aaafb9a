// The phy_ variables: an instance's body read and written in room pixels
// and degrees, and the points and normals of the contact whose collision
// events are running. A getter without what it needs answers undefined.
#include <cmath>
#include <cstdint>
#include <climits>

#include "runtime/core/error_report.h"
#include "runtime/core/instance.h"
#include "runtime/core/object.h"
#include "runtime/core/value.h"
#include "runtime/data/game_image.h"
#include "runtime/physics/physics_install.h"
#include "runtime/physics/physics_world.h"
#include "runtime/script/builtin_variable.h"
#include "runtime/world/game_object.h"
#include "runtime/world/room.h"
#include "runtime/world/run_state.h"

namespace {

// Reads and writes Box2D bodies for script variables through a few templates, each of which takes
// a small function as its template argument, checks what that function needs and then calls it.
// GetBody and SetBody need just the instance's body, while GetInWorld and SetInWorld also need the
// current room's world for its pixel-to-metre scale. The contact getters ask the world, which
// knows a contact only while its collision events run. The table kVariables ties names to these
// functions, and Physics_BindVariables hands it over.
b2Body* BodyOf(CInstance* self) {
    if (!self || self->m_kind != OBJECT_KIND_INSTANCE) return nullptr;
    CPhysicsObject* object = Physics_BodyOf(self);
    return object ? object->m_pBody : nullptr;
}

void SetUndefined(RValue* result) {
    result->kind = VALUE_UNDEFINED;
    result->v64 = 0;
}

void SetNumber(RValue* result, double value) {
    result->kind = VALUE_NUMBER;
    result->val = value;
}

// Converts between velocity per second and speed per game step. The phy_speed_x and phy_speed_y
// getters and setters must share this rate, or a written speed would read back as a different one.
double StepsPerSecond() {
    if (g_NewGameModel) return g_PhysicsServices.gameFps();
    return g_pCurrentRoom ? double(g_pCurrentRoom->m_speed) : 30.0;
}

// ---- Getters of the body alone ----------------------------------------------------------------------

template <double (*Read)(b2Body*)>
bool GetBody(CInstance* self, int, RValue* result) {
    // A missing body is an ordinary answer here, not an error: the result becomes undefined and
    // the getter still returns true.
    if (b2Body* body = BodyOf(self))
        SetNumber(result, Read(body));
    else
        SetUndefined(result);
    return true;
}
double Active(b2Body* b) { return b->IsEnabled() ? 1 : 0; }
// The body's own sign is kept, so this runs opposite to the image angle: a body at pi/2 reads as
// 90, while Update gives its instance an image angle of -90.
double Rotation(b2Body* b) { return double(b->GetAngle() * 180.0f / kPhysicsPi); }
double AngularVelocity(b2Body* b) { return double(b->GetAngularVelocity() * 180.0f / kPhysicsPi); }
// When this and Kinematic both answer 0, the body is static, the library's third type.
double Dynamic(b2Body* b) { return b->GetType() == b2_dynamicBody ? 1 : 0; }
double Kinematic(b2Body* b) { return b->GetType() == b2_kinematicBody ? 1 : 0; }
double Sleeping(b2Body* b) { return b->IsAwake() ? 0 : 1; }
double Bullet(b2Body* b) { return b->IsBullet() ? 1 : 0; }
double FixedRotation(b2Body* b) { return b->IsFixedRotation() ? 1 : 0; }
double AngularDamping(b2Body* b) { return double(b->GetAngularDamping()); }
double LinearDamping(b2Body* b) { return double(b->GetLinearDamping()); }
double Mass(b2Body* b) { return double(b->GetMass()); }
// About the body's origin (the library answers it so).
double Inertia(b2Body* b) { return double(b->GetInertia()); }

// ---- Getters that need the room and its world ------------------------------------------------------

template <double (*Read)(b2Body*, CPhysicsObject*, float)>
bool GetInWorld(CInstance* self, int, RValue* result) {
    CPhysicsWorld* world = Physics_CurrentWorld();
    b2Body* body = BodyOf(self);
    if (world && body)
        SetNumber(result, Read(body, Physics_BodyOf(self), world->m_scale));
    else
        SetUndefined(result);
    return true;
}
// Metres divided by the scale give room pixels: with a scale of 0.1, a body at 32 metres reads as
// 320.
double PositionX(b2Body* b, CPhysicsObject*, float s) { return double(b->GetPosition().x / s); }
double PositionY(b2Body* b, CPhysicsObject*, float s) { return double(b->GetPosition().y / s); }
// This is the centre of mass, not the body's origin that PositionX reads; the two differ when the
// mass is not centred on the origin.
double ComX(b2Body* b, CPhysicsObject*, float s) { return double(b->GetWorldCenter().x / s); }
double ComY(b2Body* b, CPhysicsObject*, float s) { return double(b->GetWorldCenter().y / s); }
double VelocityX(b2Body* b, CPhysicsObject*, float s) { return double(b->GetLinearVelocity().x / s); }
double VelocityY(b2Body* b, CPhysicsObject*, float s) { return double(b->GetLinearVelocity().y / s); }
double SpeedX(b2Body* b, CPhysicsObject*, float s) {
    // Metres per second become pixels per second, then pixels per step: 6 at a scale of 0.1 is 60,
    // and at 30 steps a second that reads as 2.
    return double(b->GetLinearVelocity().x / s / float(StepsPerSecond()));
}
double SpeedY(b2Body* b, CPhysicsObject*, float s) {
    return double(b->GetLinearVelocity().y / s / float(StepsPerSecond()));
}
double Speed(b2Body* b, CPhysicsObject* o, float s) {
    // Both parts are already in pixels per step, so the length is too: 3 and 4 give 5.
    const float x = float(SpeedX(b, o, s)), y = float(SpeedY(b, o, s));
    return double(std::sqrt(x * x + y * y));
}
// Update stores these in metres just before its sub-steps, hence the same division as for a
// position. While the world is paused they keep their last values.
double PreviousX(b2Body*, CPhysicsObject* o, float s) { return double(o->m_previousX / s); }
double PreviousY(b2Body*, CPhysicsObject* o, float s) { return double(o->m_previousY / s); }

bool GetCollisionPoints(CInstance* self, int, RValue* result) {
    // No body is needed: with a world but outside a collision event of this instance, the answer
    // is 0 rather than undefined.
    if (CPhysicsWorld* world = Physics_CurrentWorld())
        SetNumber(result, world->GetContactPointCount(self));
    else
        SetUndefined(result);
    return true;
}

// Point n of the running contact, or its normal; unset when there is none.
template <bool Normal, bool Y>
bool GetContact(CInstance* self, int index, RValue* result) {
    // This test comes before the index check, so without a room even a negative index passes
    // without an error.
    if (!g_pCurrentRoom) return true;
    // A negative index is an error and fails the read; an index past the last point returns true
    // and leaves the result untouched.
    if (index < 0) {
        static const char* const kNames[2][2] = {{"phy_collision_x", "phy_collision_y"},
                                                 {"phy_col_normal_x", "phy_col_normal_y"}};
        Error_Report("Invalid index passed to %s %d", kNames[Normal][Y], index);
        return false;
    }
    CPhysicsWorld* world = Physics_CurrentWorld();
    if (!world) return true;
    float x = 0, y = 0;
    // Both queries fill x and y together and the template argument picks one, so reading a whole
    // point takes two lookups.
    const bool found = Normal ? world->GetContactNormal(self, index, x, y) : world->GetContactPoint(self, index, x, y);
    if (found) SetNumber(result, double(Y ? y : x));
    return true;
}

// ---- Setters ------------------------------------------------------------------------------------

CPhysicsObject* SettableBody(CInstance* self) {
    // Shared gate of the setters: a null self, another kind of instance or a missing body ends in
    // the same error, and the caller must stop on null.
    CPhysicsObject* object = self && self->m_kind == OBJECT_KIND_INSTANCE ? Physics_BodyOf(self) : nullptr;
    if (object && object->m_pBody) return object;
    Error_Report(
        "Can not set the physics property for object \"%s\", as physics have not been enabled for this object.",
        Object_GetName(self && self->m_kind == OBJECT_KIND_INSTANCE ? self->m_objectIndex : -1));
    return nullptr;
}

float Value(RValue* value) {
    return float(BuiltinVariable_ReadReal(value));
}

template <void (*Write)(CPhysicsObject*, float)>
bool SetBody(CInstance* self, int, RValue* value) {
    // The body is checked before the value is converted, so a refused write never reads the value.
    CPhysicsObject* object = SettableBody(self);
    if (!object) return false;
    Write(object, Value(value));
    return true;
}
void WriteActive(CPhysicsObject* o, float v) {
    // SetEnabled asserts inside the library that the world is not stepping, so the lock is tested
    // first. Like the other switches, the value counts as on only above 0.5; exactly 0.5 is off.
    if (Physics_CheckUnlocked(o->m_pWorld->World())) o->m_pBody->SetEnabled(v > 0.5f);
}
void WriteRotation(CPhysicsObject* o, float v) { o->SetRotation(v); }
void WriteAngularVelocity(CPhysicsObject* o, float v) { o->SetAngularVelocity(v); }
void WriteAngularDamping(CPhysicsObject* o, float v) { o->m_pBody->SetAngularDamping(v); }
void WriteLinearDamping(CPhysicsObject* o, float v) { o->m_pBody->SetLinearDamping(v); }
void WriteBullet(CPhysicsObject* o, float v) { o->m_pBody->SetBullet(v > 0.5f); }
// When the setting changes, the library also zeroes the angular velocity and recomputes the body's
// mass data.
void WriteFixedRotation(CPhysicsObject* o, float v) { o->m_pBody->SetFixedRotation(v > 0.5f); }

// The room-world-body group: nothing outside a room; refused without a world or body.
template <void (*Write)(CPhysicsObject*, float value, float scale)>
bool SetInWorld(CInstance* self, int, RValue* value) {
    // Without a room the write is dropped and still counts as handled; the two refusals below
    // report an error and return false.
    if (!g_pCurrentRoom) return true;
    CPhysicsWorld* world = Physics_CurrentWorld();
    if (!world) {
        Error_Report("Can not set any physics properties as physics has not been in this room.");
        return false;
    }
    CPhysicsObject* object = SettableBody(self);
    if (!object) return false;
    Write(object, Value(value), world->m_scale);
    return true;
}
// SetPosition takes both axes in metres, so the other one is read back from the body unscaled. At
// a scale of 0.1, writing 320 moves x to 32 metres and leaves y alone.
void WritePositionX(CPhysicsObject* o, float v, float s) { o->SetPosition(v * s, o->m_pBody->GetPosition().y); }
void WritePositionY(CPhysicsObject* o, float v, float s) { o->SetPosition(o->m_pBody->GetPosition().x, v * s); }
void WriteVelocityX(CPhysicsObject* o, float v, float s) {
    o->SetLinearVelocity(v * s, o->m_pBody->GetLinearVelocity().y);
}
void WriteVelocityY(CPhysicsObject* o, float v, float s) {
    o->SetLinearVelocity(o->m_pBody->GetLinearVelocity().x, v * s);
}
// The reverse of SpeedX: 2 pixels per step at 30 steps a second is 60 pixels per second, which
// WriteVelocityX turns into 6 metres per second at a scale of 0.1.
void WriteSpeedX(CPhysicsObject* o, float v, float s) { WriteVelocityX(o, v * float(StepsPerSecond()), s); }
void WriteSpeedY(CPhysicsObject* o, float v, float s) { WriteVelocityY(o, v * float(StepsPerSecond()), s); }

// Each row holds a name, its getter and its setter, with nullptr where there is no setter. The
// flags of GetContact are Normal, then Y, so <true, false> is the x of a normal.
const BuiltinVariableBinding kVariables[] = {
    {"phy_rotation", GetBody<Rotation>, SetBody<WriteRotation>},
    {"phy_position_x", GetInWorld<PositionX>, SetInWorld<WritePositionX>},
    {"phy_position_y", GetInWorld<PositionY>, SetInWorld<WritePositionY>},
    {"phy_angular_velocity", GetBody<AngularVelocity>, SetBody<WriteAngularVelocity>},
    {"phy_linear_velocity_x", GetInWorld<VelocityX>, SetInWorld<WriteVelocityX>},
    {"phy_linear_velocity_y", GetInWorld<VelocityY>, SetInWorld<WriteVelocityY>},
    {"phy_speed_x", GetInWorld<SpeedX>, SetInWorld<WriteSpeedX>},
    {"phy_speed_y", GetInWorld<SpeedY>, SetInWorld<WriteSpeedY>},
    {"phy_angular_damping", GetBody<AngularDamping>, SetBody<WriteAngularDamping>},
    {"phy_linear_damping", GetBody<LinearDamping>, SetBody<WriteLinearDamping>},
    {"phy_bullet", GetBody<Bullet>, SetBody<WriteBullet>},
    {"phy_fixed_rotation", GetBody<FixedRotation>, SetBody<WriteFixedRotation>},
    {"phy_active", GetBody<Active>, SetBody<WriteActive>},
    {"phy_mass", GetBody<Mass>, nullptr},
    {"phy_inertia", GetBody<Inertia>, nullptr},
    {"phy_com_x", GetInWorld<ComX>, nullptr},
    {"phy_com_y", GetInWorld<ComY>, nullptr},
    {"phy_speed", GetInWorld<Speed>, nullptr},
    {"phy_dynamic", GetBody<Dynamic>, nullptr},
    {"phy_kinematic", GetBody<Kinematic>, nullptr},
    {"phy_sleeping", GetBody<Sleeping>, nullptr},
    {"phy_position_xprevious", GetInWorld<PreviousX>, nullptr},
    {"phy_position_yprevious", GetInWorld<PreviousY>, nullptr},
    {"phy_collision_points", GetCollisionPoints, nullptr},
    {"phy_collision_x", GetContact<false, false>, nullptr},
    {"phy_collision_y", GetContact<false, true>, nullptr},
    {"phy_col_normal_x", GetContact<true, false>, nullptr},
    {"phy_col_normal_y", GetContact<true, true>, nullptr},
};

}  // namespace

void Physics_BindVariables() {
    Variable_BuiltIn_Bind(kVariables);
}
