// The physics particle and particle group builtins. Each first needs the
// current room's world, and without one reports its own name before the
// common text; then it converts room units and calls the particle layer.
#include <cmath>
#include <cstdint>
#include <vector>

#include "runtime/core/error_report.h"
#include "runtime/core/value.h"
#include "runtime/io/buffer.h"
#include "runtime/io/buffer_table.h"
#include "runtime/lib/ds_list.h"
#include "runtime/physics/physics_fixture.h"
#include "runtime/physics/physics_install.h"
#include "runtime/physics/physics_particles.h"
#include "runtime/physics/physics_world.h"
#include "runtime/script/arg_getters.h"
#include "runtime/script/builtin_registry.h"
#include "runtime/sprite/sprite_table.h"

namespace {

// The error text is already reported when this returns null, so callers only have to return.
// Setters then leave everything as it was, and getters keep the -1 they stored in result
// beforehand. The name serves only the message.
CPhysicsWorld* World(const char* name) {
    CPhysicsWorld* world = Physics_CurrentWorld();
    if (!world) Error_Report("%s() The current room does not have a physics world representation", name);
    return world;
}
// Like World, this reports the failure itself and hands back null. Callers ask for the world
// first, so a call that lacks both gives only the world error.
Buffer_Standard* BufferArg(RValue* args, int i) {
    Buffer_Standard* buffer = Buffer_Get(QVGetInt32(args, i));
    if (!buffer) Error_ReportText("Illegal Buffer Index");
    return buffer;
}
// A plain function, so that its address can go to QVGetRefIndexChecked as the check for a sprite
// index.
bool ValidSprite(int32_t index) {
    return Sprite_Exists(index);
}

// ---- Particles ----------------------------------------------------------------------------------

BUILTIN_ROUTINE(F_ParticleCreate) {
    // Set before the world check, so that the early return still leaves -1 as the answer.
    result = -1.0;
    CPhysicsWorld* w = World("physics_particle_create");
    if (!w) return;
    const uint32_t flags = QVGetUint32(args, 0);
    // Position and velocity go to Create as the script gave them. The scale is not applied here,
    // unlike in the region builtins below, which build their shapes in world units themselves.
    const float x = QVGetFloat(args, 1), y = QVGetFloat(args, 2), vx = QVGetFloat(args, 3), vy = QVGetFloat(args, 4);
    const int32_t colour = QVGetInt32(args, 5);
    const float alpha = QVGetFloat(args, 6);
    result = double(w->Particles().Create(flags, x, y, vx, vy, colour, alpha, QVGetInt32(args, 7)));
}
BUILTIN_ROUTINE(F_ParticleDelete) {
    if (CPhysicsWorld* w = World("physics_particle_delete")) w->Particles().Delete(QVGetInt32(args, 0));
}
BUILTIN_ROUTINE(F_ParticleDeleteCircle) {
    CPhysicsWorld* w = World("physics_particle_delete_region_circle");
    if (!w) return;
    const float s = w->m_scale;
    b2CircleShape circle;
    // The centre sits in the shape itself, so the transform passed below is the identity. The
    // radius needs the scale as much as the position does: with a scale of 0.1, a circle at (100,
    // 50) with radius 20 becomes (10, 5) with radius 2.
    circle.m_p.Set(QVGetFloat(args, 0) * s, QVGetFloat(args, 1) * s);
    circle.m_radius = QVGetFloat(args, 2) * s;
    w->Particles().DeleteInShape(circle, b2Transform(b2Vec2(0, 0), b2Rot(0)));
}
BUILTIN_ROUTINE(F_ParticleDeleteBox) {
    CPhysicsWorld* w = World("physics_particle_delete_region_box");
    if (!w) return;
    const float s = w->m_scale;
    const float x = QVGetFloat(args, 0) * s, y = QVGetFloat(args, 1) * s;
    b2PolygonShape box;
    // SetAsBox takes half the width and half the height, so arguments 2 and 3 are half sizes: 30
    // and 10 cover an area 60 by 20 room units. The box is built around the origin, and the
    // transform moves its centre to (x, y).
    box.SetAsBox(QVGetFloat(args, 2) * s, QVGetFloat(args, 3) * s);
    w->Particles().DeleteInShape(box, b2Transform(b2Vec2(x, y), b2Rot(0)));
}
BUILTIN_ROUTINE(F_ParticleDeletePoly) {
    CPhysicsWorld* w = World("physics_particle_delete_region_poly");
    if (!w) return;
    // The list holds the corners as a flat run of x, y, x, y. A list that does not exist, or an
    // empty one, ends the call without deleting anything and without a message from here.
    CDS_List* list = DsList_Get(QVGetInt32(args, 0));
    if (!list) return;
    const int32_t n = list->Size();
    if (n <= 0) return;
    std::vector<b2Vec2> points;
    const float s = w->m_scale;
    // Only whole pairs count, so an odd last value is ignored: 7 values give 3 points. Points
    // after the eighth are dropped, since a b2PolygonShape holds at most 8 vertices by default.
    for (int32_t j = 0; j < n / 2 && j < 8; ++j)
        points.emplace_back(float(RValue_ToReal(list->GetValue(2 * j))) * s,
                            float(RValue_ToReal(list->GetValue(2 * j + 1))) * s);
    // Both checks must come before Set, which expects a usable polygon. A list of 5 values gives 2
    // points and stops at the first check, so Physics_CheckPolygon sees only lists of three points
    // or more.
    if (!Physics_AssertHandler(points.size() >= 3, "count >= 3") || !Physics_CheckPolygon(points)) return;
    b2PolygonShape polygon;
    polygon.Set(points.data(), int32(points.size()));
    w->Particles().DeleteInShape(polygon, b2Transform(b2Vec2(0, 0), b2Rot(0)));
}
BUILTIN_ROUTINE(F_ParticleSetFlags) {
    if (CPhysicsWorld* w = World("physics_particle_set_flags")) {
        // Read into a local before the call, so argument 0 is converted before argument 1. C++
        // does not fix the order in which the arguments of one call are evaluated.
        const int32_t index = QVGetInt32(args, 0);
        w->Particles().SetFlags(index, QVGetUint32(args, 1));
    }
}
BUILTIN_ROUTINE(F_ParticleSetCategoryFlags) {
    if (CPhysicsWorld* w = World("physics_particle_set_category_flags")) {
        // The category is converted first, ahead of the flags, for the same reason as the index in
        // F_ParticleSetFlags.
        const int32_t category = QVGetInt32(args, 0);
        w->Particles().SetCategoryFlags(category, QVGetUint32(args, 1));
    }
}
BUILTIN_ROUTINE(F_ParticleDraw) {
    CPhysicsWorld* w = World("physics_particles_draw");
    if (!w) return;
    const int32_t sprite = QVGetRefIndexChecked(args, 2, REFTYPE_SPRITE, ValidSprite, false);
    // If no sprite comes back for the index, nothing is drawn and the other arguments are not read
    // at all.
    if (!Sprite_Get(sprite)) return;
    const uint32_t mask = QVGetUint32(args, 0);
    const int32_t category = QVGetInt32(args, 1);
    w->Particles().Draw(mask, category, sprite, QVGetInt32(args, 3));
}
BUILTIN_ROUTINE(F_ParticleDrawExt) {
    CPhysicsWorld* w = World("physics_particles_draw");
    if (!w) return;
    const int32_t sprite = QVGetRefIndexChecked(args, 2, REFTYPE_SPRITE, ValidSprite, false);
    if (!Sprite_Get(sprite)) return;
    const uint32_t mask = QVGetUint32(args, 0);
    const int32_t category = QVGetInt32(args, 1), frame = QVGetInt32(args, 3);
    // Scripts give the angle in degrees and DrawExt gets radians, so 90 becomes about 1.571. The
    // sign is kept here, while the start angle in F_GroupBegin is negated. The two scale factors
    // are plain ratios and take no world scale.
    const float xs = QVGetFloat(args, 4), ys = QVGetFloat(args, 5), angle = QVGetFloat(args, 6) * (kPhysicsPi / 180.0f);
    const int32_t colour = QVGetInt32(args, 7);
    w->Particles().DrawExt(mask, category, sprite, frame, xs, ys, angle, colour, QVGetFloat(args, 8));
}
BUILTIN_ROUTINE(F_ParticleCount) {
    // The preset separates a room without a world, which gives -1, from a world whose count is 0.
    result = -1.0;
    if (CPhysicsWorld* w = World("physics_particle_count")) result = double(w->Particles().Count());
}
BUILTIN_ROUTINE(F_ParticleGetData) {
    result = -1.0;
    CPhysicsWorld* w = World("physics_particle_data");
    if (!w) return;
    Buffer_Standard* buffer = BufferArg(args, 0);
    if (!buffer) return;
    // WriteData takes a first index and an end index that is not included, so 0 to Count() covers
    // the whole particle list. The data goes into the buffer and result keeps its -1.
    w->Particles().WriteData(buffer, QVGetUint32(args, 1), 0, w->Particles().Count());
}
BUILTIN_ROUTINE(F_ParticleGetDataParticle) {
    result = -1.0;
    CPhysicsWorld* w = World("physics_particle_get_data_particle");
    if (!w) return;
    Buffer_Standard* buffer = BufferArg(args, 1);
    if (!buffer) return;
    const uint32_t fields = QVGetUint32(args, 2);
    const int32_t index = QVGetInt32(args, 0);
    // A range of one particle: index 5 is passed as 5 to 6, with the end not included.
    w->Particles().WriteData(buffer, fields, index, index + 1);
}

// The setting is a template argument, a pointer to a float member, so one body serves each of the
// float getters below. With scaled set, the stored world length is divided by the scale to give
// room units: 0.5 at a scale of 0.1 reads back as 5. It is the inverse of what Set does.
template <float PhysicsParticles::*Setting>
void Get(RValue& result, const char* name, bool scaled) {
    result = -1.0;
    if (CPhysicsWorld* w = World(name))
        result = double(scaled ? w->Particles().*Setting / w->m_scale : w->Particles().*Setting);
}
BUILTIN_ROUTINE(F_ParticleGetMaxCount) {
    result = -1.0;
    // Read directly instead of through Get, and without the scale, because this is a number of
    // particles and not a length.
    if (CPhysicsWorld* w = World("physics_particle_max_count")) result = double(w->Particles().m_maxCount);
}
BUILTIN_ROUTINE(F_ParticleGetRadius) {
    // The radius is the only one of these settings that is a length, so only it asks for the
    // scale. Density, damping and gravity scale are returned just as they are stored.
    Get<&PhysicsParticles::m_radius>(result, "physics_particle_radius", true);
}
BUILTIN_ROUTINE(F_ParticleGetDensity) {
    Get<&PhysicsParticles::m_density>(result, "physics_particle_density", false);
}
BUILTIN_ROUTINE(F_ParticleGetDamping) {
    Get<&PhysicsParticles::m_damping>(result, "physics_particle_damping", false);
}
BUILTIN_ROUTINE(F_ParticleGetGravityScale) {
    Get<&PhysicsParticles::m_gravityScale>(result, "physics_particle_gravity_scale", false);
}
BUILTIN_ROUTINE(F_ParticleSetMaxCount) {
    if (CPhysicsWorld* w = World("physics_particle_set_max_count")) w->Particles().m_maxCount = QVGetInt32(args, 0);
}
// A setting the step divides by or multiplies with must be a finite number.
template <float PhysicsParticles::*Setting>
void Set(RValue* args, const char* name, bool scaled) {
    CPhysicsWorld* w = World(name);
    if (!w) return;
    // The scale is applied before the check, so a product that overflows to infinity is refused
    // too, not just a bad argument. A refused value leaves the old setting in place.
    const float value = QVGetFloat(args, 0) * (scaled ? w->m_scale : 1.0f);
    if (Physics_AssertHandler(Physics_Finite(value), "b2IsValid(value)")) w->Particles().*Setting = value;
}
BUILTIN_ROUTINE(F_ParticleSetRadius) {
    // This has to pass the same scaled flag as F_ParticleGetRadius, or a radius that is set and
    // read back would differ by the scale.
    Set<&PhysicsParticles::m_radius>(args, "physics_particle_set_radius", true);
}
BUILTIN_ROUTINE(F_ParticleSetDensity) {
    Set<&PhysicsParticles::m_density>(args, "physics_particle_set_density", false);
}
BUILTIN_ROUTINE(F_ParticleSetDamping) {
    Set<&PhysicsParticles::m_damping>(args, "physics_particle_set_damping", false);
}
BUILTIN_ROUTINE(F_ParticleSetGravityScale) {
    Set<&PhysicsParticles::m_gravityScale>(args, "physics_particle_set_gravity_scale", false);
}

// ---- Groups ---------------------------------------------------------------------------------------

BUILTIN_ROUTINE(F_GroupBegin) {
    CPhysicsWorld* w = World("physics_particle_group_begin");
    if (!w) return;
    const float s = w->m_scale;
    // The group is built up in m_pending, which belongs to the world's particle layer and is kept
    // between builtin calls. A script calls begin, then one of the shape builtins, then adds
    // points if it chose a polygon, then calls end. Begin writes neither the shape nor the
    // polygon's points, so whatever m_pending already holds for them stays until a shape builtin
    // replaces it.
    PhysicsParticleGroupDef& def = w->Particles().m_pending;
    def.flags = QVGetUint32(args, 0);
    def.groupFlags = QVGetUint32(args, 1);
    def.position.Set(QVGetFloat(args, 2) * s, QVGetFloat(args, 3) * s);
    // Degrees to radians with the sign turned, so 90 is stored as about -1.571. The angular
    // velocity two lines below is converted without the change of sign.
    def.angle = -QVGetFloat(args, 4) * kPhysicsPi / 180.0f;
    def.linearVelocity.Set(QVGetFloat(args, 5) * s, QVGetFloat(args, 6) * s);
    def.angularVelocity = QVGetFloat(args, 7) * kPhysicsPi / 180.0f;
    const int32_t colour = QVGetInt32(args, 8);
    const float alpha = QVGetFloat(args, 9);
    // Red is the lowest byte of the colour and blue the third: 0xFF8000 gives r 0, g 128, b 255.
    // Bits above the third byte are ignored.
    def.r = uint8_t(colour & 0xFF), def.g = uint8_t((colour >> 8) & 0xFF), def.b = uint8_t((colour >> 16) & 0xFF);
    // The product is cut, not rounded, so 0.5 gives 127 and 1.0 gives 255. The mask keeps only the
    // low byte, so values above 1 wrap around: 2.0 gives 510, which becomes 254.
    def.a = uint8_t(int32_t(alpha * 255.0f) & 0xFF);
    def.strength = QVGetFloat(args, 10);
    def.category = QVGetInt32(args, 11);
}
BUILTIN_ROUTINE(F_GroupCircle) {
    CPhysicsWorld* w = World("physics_particle_group_circle");
    if (!w) return;
    PhysicsParticleGroupDef& def = w->Particles().m_pending;
    def.shape = PhysicsParticleGroupDef::Shape::Circle;
    // The circle is centred on its own origin, because the place of the group is held apart in
    // def.position. A negative radius counts as its positive value.
    def.circle.m_p.SetZero();
    def.circle.m_radius = std::fabs(QVGetFloat(args, 0) * w->m_scale);
}
BUILTIN_ROUTINE(F_GroupBox) {
    CPhysicsWorld* w = World("physics_particle_group_box");
    if (!w) return;
    float hw = QVGetFloat(args, 0), hh = QVGetFloat(args, 1);
    // A half size of exactly zero becomes one room unit, so the box keeps an area. This must
    // happen before the scale is applied, or the 1 would mean one world unit.
    if (hw == 0.0f) hw = 1.0f;
    if (hh == 0.0f) hh = 1.0f;
    PhysicsParticleGroupDef& def = w->Particles().m_pending;
    def.shape = PhysicsParticleGroupDef::Shape::Box;
    def.box.SetAsBox(hw * w->m_scale, hh * w->m_scale);
}
BUILTIN_ROUTINE(F_GroupPolygon) {
    CPhysicsWorld* w = World("physics_particle_group_polygon");
    if (!w) return;
    PhysicsParticleGroupDef& def = w->Particles().m_pending;
    def.shape = PhysicsParticleGroupDef::Shape::Polygon;
    // Dropping the old points lets a script start a polygon afresh. Otherwise new points would be
    // added to those of an earlier polygon and would soon reach the limit of 8.
    def.polygon.clear();
}
BUILTIN_ROUTINE(F_GroupAddPoint) {
    CPhysicsWorld* w = World("physics_particle_group_add_point");
    if (!w) return;
    PhysicsParticleGroupDef& def = w->Particles().m_pending;
    const float x = QVGetFloat(args, 0) * w->m_scale, y = QVGetFloat(args, 1) * w->m_scale;
    // A point counts only while the pending shape is a polygon, so the polygon builtin has to come
    // first. Points added to a circle or box, and any after the eighth, are dropped without a
    // message.
    if (def.shape == PhysicsParticleGroupDef::Shape::Polygon && def.polygon.size() < 8) def.polygon.emplace_back(x, y);
}
BUILTIN_ROUTINE(F_GroupEnd) {
    result = -1.0;
    // EndGroup works on what the earlier group calls left in m_pending, and its return value goes
    // to the script as the group number.
    if (CPhysicsWorld* w = World("physics_particle_group_end")) result = double(w->Particles().EndGroup());
}
BUILTIN_ROUTINE(F_GroupJoin) {
    CPhysicsWorld* w = World("physics_particle_group_join");
    if (!w) return;
    // The first argument is the group passed as the target and the second the one joined to it.
    // The local fixes the order in which they are converted.
    const int32_t to = QVGetInt32(args, 0);
    w->Particles().JoinGroups(to, QVGetInt32(args, 1));
}
BUILTIN_ROUTINE(F_GroupDelete) {
    if (CPhysicsWorld* w = World("physics_particle_group_delete")) w->Particles().DeleteGroup(QVGetInt32(args, 0));
}
BUILTIN_ROUTINE(F_GroupGetData) {
    result = -1.0;
    CPhysicsWorld* w = World("physics_particle_group_get_data");
    if (!w) return;
    Buffer_Standard* buffer = BufferArg(args, 1);
    if (!buffer) return;
    const uint32_t fields = QVGetUint32(args, 2);
    // A number that names no group writes nothing. Otherwise the group's own range is written: its
    // particles lie side by side from first up to, but not including, last.
    if (const PhysicsParticleGroup* group = w->Particles().Group(QVGetInt32(args, 0)))
        w->Particles().WriteData(buffer, fields, group->first, group->last);
}

// A group getter: preset -1, 0 for a number that names no group.
template <class Read>
void GroupValue(RValue& result, RValue* args, const char* name, Read read) {
    result = -1.0;
    CPhysicsWorld* w = World(name);
    if (!w) return;
    const PhysicsParticleGroup* group = w->Particles().Group(QVGetInt32(args, 0));
    // The reader runs only for a group that exists, so the lambdas below need no null check. A
    // script sees -1 for a missing world and 0 for a missing group, and that 0 looks the same as a
    // true value of 0.
    result = group ? double(read(*w, *group)) : 0.0;
}
using W = CPhysicsWorld;
using G = PhysicsParticleGroup;
BUILTIN_ROUTINE(F_GroupCount) {
    // As last is not included, the difference is the count: a group from 10 to 14 has 4 particles.
    // The float holds each count up to 16,777,216 exactly.
    GroupValue(result, args, "physics_particle_group_count", [](W&, const G& g) { return float(g.last - g.first); });
}
BUILTIN_ROUTINE(F_GroupMass) {
    // Mass and inertia are returned in the units of the particle layer, without conversion to room
    // units.
    GroupValue(result, args, "physics_particle_group_get_mass",
               [](W& w, const G& g) { return w.Particles().GroupMass(g); });
}
BUILTIN_ROUTINE(F_GroupInertia) {
    GroupValue(result, args, "physics_particle_group_get_inertia",
               [](W& w, const G& g) { return w.Particles().GroupInertia(g); });
}
BUILTIN_ROUTINE(F_GroupCentreX) {
    // This is the centre that GroupCentre works out, in world units and divided by the scale for
    // the script. F_GroupX instead returns the position stored in the group.
    GroupValue(result, args, "physics_particle_group_get_centre_x",
               [](W& w, const G& g) { return w.Particles().GroupCentre(g).x / w.m_scale; });
}
BUILTIN_ROUTINE(F_GroupCentreY) {
    GroupValue(result, args, "physics_particle_group_get_centre_y",
               [](W& w, const G& g) { return w.Particles().GroupCentre(g).y / w.m_scale; });
}
BUILTIN_ROUTINE(F_GroupVelX) {
    // Velocity is a length per time, so it is divided by the scale just as a position is.
    GroupValue(result, args, "physics_particle_group_get_vel_x",
               [](W& w, const G& g) { return w.Particles().GroupVelocity(g).x / w.m_scale; });
}
BUILTIN_ROUTINE(F_GroupVelY) {
    GroupValue(result, args, "physics_particle_group_get_vel_y",
               [](W& w, const G& g) { return w.Particles().GroupVelocity(g).y / w.m_scale; });
}
BUILTIN_ROUTINE(F_GroupAngVel) {
    // Radians to degrees, the inverse of the conversion in F_GroupBegin: pi is returned as 180.
    // Angles have no length in them, so the scale plays no part.
    GroupValue(result, args, "physics_particle_group_get_ang_vel",
               [](W& w, const G& g) { return w.Particles().GroupAngularVelocity(g) * 180.0f / kPhysicsPi; });
}
BUILTIN_ROUTINE(F_GroupX) {
    GroupValue(result, args, "physics_particle_group_get_x", [](W& w, const G& g) { return g.position.x / w.m_scale; });
}
BUILTIN_ROUTINE(F_GroupY) {
    GroupValue(result, args, "physics_particle_group_get_y", [](W& w, const G& g) { return g.position.y / w.m_scale; });
}
BUILTIN_ROUTINE(F_GroupAngle) {
    GroupValue(result, args, "physics_particle_group_get_angle",
               [](W&, const G& g) { return g.angle * 180.0f / kPhysicsPi; });
}
BUILTIN_ROUTINE(F_GroupSetFlags) {
    CPhysicsWorld* w = World("physics_particle_set_group_flags");
    if (!w) return;
    PhysicsParticleGroup* group = w->Particles().Group(QVGetInt32(args, 0));
    // The flags are converted even when the group does not exist, so a bad second argument is
    // handled the same way in both cases. Only the write depends on the group.
    const uint32_t flags = QVGetUint32(args, 1);
    if (group) w->Particles().SetGroupFlags(*group, flags);
}
BUILTIN_ROUTINE(F_GroupGetFlags) {
    // This reader returns a double, not a float like the others, because a float has just 24 bits
    // of precision and could lose low bits of a 32-bit flag word.
    GroupValue(result, args, "physics_particle_get_group_flags", [](W&, const G& g) { return double(PhysicsParticles::VisibleGroupFlags(g)); });
}

// One entry of the table below: the script name, the routine behind it and the argument count,
// handed unchanged to Code_Function_Add.
struct Row {
    const char* name;
    TRoutine routine;
    int32_t argc;
};

// In this order: builtin indices follow from it.
const Row kBuiltins[] = {
    {"physics_particle_create", F_ParticleCreate, 8},
    {"physics_particle_delete", F_ParticleDelete, 1},
    {"physics_particle_delete_region_circle", F_ParticleDeleteCircle, 3},
    {"physics_particle_delete_region_box", F_ParticleDeleteBox, 4},
    {"physics_particle_delete_region_poly", F_ParticleDeletePoly, 1},
    {"physics_particle_set_flags", F_ParticleSetFlags, 2},
    {"physics_particle_set_category_flags", F_ParticleSetCategoryFlags, 2},
    {"physics_particle_draw", F_ParticleDraw, 4},
    {"physics_particle_draw_ext", F_ParticleDrawExt, 9},
    {"physics_particle_count", F_ParticleCount, 0},
    {"physics_particle_get_data", F_ParticleGetData, 2},
    {"physics_particle_get_data_particle", F_ParticleGetDataParticle, 2},
    {"physics_particle_get_max_count", F_ParticleGetMaxCount, 0},
    {"physics_particle_get_radius", F_ParticleGetRadius, 0},
    {"physics_particle_get_density", F_ParticleGetDensity, 0},
    {"physics_particle_get_damping", F_ParticleGetDamping, 0},
    {"physics_particle_get_gravity_scale", F_ParticleGetGravityScale, 0},
    {"physics_particle_set_max_count", F_ParticleSetMaxCount, 1},
    {"physics_particle_set_radius", F_ParticleSetRadius, 1},
    {"physics_particle_set_density", F_ParticleSetDensity, 1},
    {"physics_particle_set_damping", F_ParticleSetDamping, 1},
    {"physics_particle_set_gravity_scale", F_ParticleSetGravityScale, 1},
    {"physics_particle_group_begin", F_GroupBegin, 12},
    {"physics_particle_group_circle", F_GroupCircle, 2},
    {"physics_particle_group_box", F_GroupBox, 3},
    {"physics_particle_group_polygon", F_GroupPolygon, 1},
    {"physics_particle_group_add_point", F_GroupAddPoint, 3},
    {"physics_particle_group_end", F_GroupEnd, 0},
    {"physics_particle_group_join", F_GroupJoin, 2},
    {"physics_particle_group_delete", F_GroupDelete, 1},
    {"physics_particle_group_count", F_GroupCount, 1},
    {"physics_particle_group_get_data", F_GroupGetData, 3},
    {"physics_particle_group_get_mass", F_GroupMass, 1},
    {"physics_particle_group_get_inertia", F_GroupInertia, 1},
    {"physics_particle_group_get_centre_x", F_GroupCentreX, 1},
    {"physics_particle_group_get_centre_y", F_GroupCentreY, 1},
    {"physics_particle_group_get_vel_x", F_GroupVelX, 1},
    {"physics_particle_group_get_vel_y", F_GroupVelY, 1},
    {"physics_particle_group_get_ang_vel", F_GroupAngVel, 1},
    {"physics_particle_group_get_x", F_GroupX, 1},
    {"physics_particle_group_get_y", F_GroupY, 1},
    {"physics_particle_group_get_angle", F_GroupAngle, 1},
    {"physics_particle_set_group_flags", F_GroupSetFlags, 2},
    {"physics_particle_get_group_flags", F_GroupGetFlags, 1},
};

}  // namespace

// Goes through the table from first row to last, so the rows are registered in exactly the order
// they are written. A row put in the middle therefore moves the ones after it.
void Physics_RegisterParticleBuiltins() {
    for (const Row& row : kBuiltins) Code_Function_Add(row.name, row.routine, row.argc, 0);
}
