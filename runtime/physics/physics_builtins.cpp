// The physics builtins of the world, the calling instance's body and the
// fixture definitions. Each finds the current room's world or the calling
// instance's body, reads its arguments, converts room pixels to metres where
// its row says so, calls the engine and answers a number. A result is first
// set to its preset, so a failing check under suppressed errors leaves it.
#include <cstdint>
#include <iterator>

#include "runtime/core/error_report.h"
#include "runtime/core/instance.h"
#include "runtime/core/object.h"
#include "runtime/core/value.h"
#include "runtime/physics/physics_debug_draw.h"
#include "runtime/physics/physics_fixture.h"
#include "runtime/physics/physics_install.h"
#include "runtime/physics/physics_world.h"
#include "runtime/script/arg_getters.h"
#include "runtime/script/builtin_registry.h"
#include "runtime/world/instance_iterator.h"
#include "runtime/world/room.h"
#include "runtime/world/run_state.h"

namespace {

const char kNoRoom[] = "No room is available to create a physics world for";
const char kNoWorld[] = "The current room does not have a physics world representation";
const char kNoBody[] = "The instance does not have an associated physics representation";
const char kNoFixture[] = "The physics fixture does not exist";
const char kBindWithoutWorld[] = "Cannot bind a fixture if no physics world exists for the current room";
// One text serves for each refusal, since AddPoint answers only true or false. It therefore lists
// all the conditions on a polygon instead of the one that failed.
const char kBadPoint[] = "The fixture must be a polygon shape, convex, ordered clockwise and have no more than 8 points";

// Reporting need not end the builtin: with errors suppressed, control comes back here and null is
// returned. So callers test the pointer before they touch m_scale or another member.
CPhysicsWorld* World() {
    CPhysicsWorld* world = Physics_CurrentWorld();
    if (!world) Error_ReportText(kNoWorld);
    return world;
}
// Asked before World() by the gravity and update builtins, so that a missing room is reported with
// its own text and not as a missing world.
bool HasRoom() {
    if (g_pCurrentRoom) return true;
    Error_ReportText(kNoRoom);
    return false;
}
// Null covers four cases: no caller, a caller of another kind, an instance without a physics
// object, and a physics object whose m_pBody is null. The null and kind tests come first, so
// Physics_BodyOf is asked only about instances. A non-null answer has a non-null m_pBody.
CPhysicsObject* Body(CInstance* self) {
    CPhysicsObject* body = self && self->m_kind == OBJECT_KIND_INSTANCE ? Physics_BodyOf(self) : nullptr;
    if (!body || !body->m_pBody) {
        Error_ReportText(kNoBody);
        return nullptr;
    }
    return body;
}
// Scripts hold a fixture by its number, so the pointer is looked up anew on each call. An unknown
// number is reported and gives null.
CPhysicsFixture* Fixture(RValue* args, int i) {
    CPhysicsFixture* fixture = CPhysicsFixture::Find(QVGetInt32(args, i));
    if (!fixture) Error_ReportText(kNoFixture);
    return fixture;
}

// Visits the live instances a target selects until visit answers true.
template <class Visit>
void ForEachTarget(int32_t target, CInstance* self, CInstance* other, Visit visit) {
    // One of these bits is enough to pass an instance over, so visitors do not see one that is
    // destroyed, deactivated or waiting for its managed destroy.
    constexpr uint32_t kSkip = INSTANCE_DESTROYED | INSTANCE_DEACTIVATED | INSTANCE_AWAITING_MANAGED_DESTROY;
    CInstanceIterator it;
    CInstanceIterator::Init(&it, target, self, other, false);
    while (CInstance* instance = CInstanceIterator::Next(&it)) {
        // The tests stop at the first failure, so visit comes last and runs only for live
        // instances. Its answer of true ends the walk at once, while false goes on to the next
        // target.
        if (instance->m_kind == OBJECT_KIND_INSTANCE && !(instance->m_instanceFlags & kSkip) && visit(instance))
            return;
        CInstanceIterator::Advance(&it);
    }
}

// ---- World -----------------------------------------------------------------------------------

BUILTIN_ROUTINE(F_PhysicsWorldCreate) {
    if (!HasRoom()) return;
    const float scale = QVGetFloat(args, 0);
    const int32_t speed = Physics_GameSpeed();
    // A room that already has a world keeps it: only the scale and the speed are overwritten, so
    // pointers to the world stay valid and a second create acts as a change of settings.
    if (CPhysicsWorld* world = Physics_CurrentWorld()) {
        world->m_scale = scale;
        world->m_updateSpeed = speed;
        return;
    }
    g_pCurrentRoom->m_pPhysicsWorld = new CPhysicsWorld(scale, speed);
}
BUILTIN_ROUTINE(F_PhysicsWorldGravity) {
    if (!HasRoom()) return;
    if (CPhysicsWorld* world = World()) {
        const float x = QVGetFloat(args, 0), y = QVGetFloat(args, 1);
        // A NaN or an infinity in either component makes the condition false, and SetGravity runs
        // only if the handler answers true. The components are passed on without the pixel scale.
        if (Physics_AssertHandler(Physics_Finite(x) && Physics_Finite(y), "gravity.IsValid()"))
            world->SetGravity(x, y);
    }
}
BUILTIN_ROUTINE(F_PhysicsWorldUpdateSpeed) {
    if (!HasRoom()) return;
    if (CPhysicsWorld* world = World()) world->m_updateSpeed = QVGetInt32(args, 0);
}
BUILTIN_ROUTINE(F_PhysicsWorldUpdateIterations) {
    if (!HasRoom()) return;
    if (CPhysicsWorld* world = World()) world->m_iterations = QVGetInt32(args, 0);
}
BUILTIN_ROUTINE(F_PhysicsWorldDrawDebug) {
    if (CPhysicsWorld* world = World()) world->DrawDebug(QVGetUint32(args, 0));
}
BUILTIN_ROUTINE(F_PhysicsPauseEnable) {
    CPhysicsWorld* world = Physics_CurrentWorld();
    // This text carries the builtin's name in front, so the world is looked up directly; World()
    // would report the general text.
    if (!world) return Error_ReportText("physics_pause_enable() The current room does not have a physics world representation");
    world->m_paused = QVGetBool(args, 0);
}

// ---- Body -------------------------------------------------------------------------------------

// Body first, then the world: the checks' order is the builtins' own.
template <class Apply>
void WithBodyAndWorld(CInstance* self, Apply apply) {
    // Both checks finish before apply runs, so the lambdas use the body untested and read no
    // argument if a check fails. Builtins that ignore the scale still need a world when they go
    // through here.
    CPhysicsObject* body = Body(self);
    if (!body) return;
    CPhysicsWorld* world = World();
    if (!world) return;
    apply(body, world->m_scale);
}

BUILTIN_ROUTINE(F_PhysicsApplyForce) {
    // Only the point of application is a length, so only arguments 0 and 1 are scaled: with
    // m_scale 0.1 the room point (200, 50) becomes (20, 5) metres. The force components go on as
    // the script gave them.
    WithBodyAndWorld(self, [&](CPhysicsObject* b, float s) {
        b->ApplyForce(QVGetFloat(args, 0) * s, QVGetFloat(args, 1) * s, QVGetFloat(args, 2), QVGetFloat(args, 3));
    });
}
BUILTIN_ROUTINE(F_PhysicsApplyImpulse) {
    WithBodyAndWorld(self, [&](CPhysicsObject* b, float s) {
        b->ApplyImpulse(QVGetFloat(args, 0) * s, QVGetFloat(args, 1) * s, QVGetFloat(args, 2), QVGetFloat(args, 3));
    });
}
BUILTIN_ROUTINE(F_PhysicsApplyAngularImpulse) {
    WithBodyAndWorld(self, [&](CPhysicsObject* b, float) { b->ApplyAngularImpulse(QVGetFloat(args, 0)); });
}
BUILTIN_ROUTINE(F_PhysicsApplyLocalForce) {
    WithBodyAndWorld(self, [&](CPhysicsObject* b, float s) {
        b->ApplyLocalForce(QVGetFloat(args, 0) * s, QVGetFloat(args, 1) * s, QVGetFloat(args, 2), QVGetFloat(args, 3));
    });
}
BUILTIN_ROUTINE(F_PhysicsApplyLocalImpulse) {
    WithBodyAndWorld(self, [&](CPhysicsObject* b, float s) {
        b->ApplyLocalImpulse(QVGetFloat(args, 0) * s, QVGetFloat(args, 1) * s, QVGetFloat(args, 2),
                             QVGetFloat(args, 3));
    });
}
BUILTIN_ROUTINE(F_PhysicsApplyTorque) {
    if (CPhysicsObject* body = Body(self)) body->ApplyTorque(QVGetFloat(args, 0));
}
BUILTIN_ROUTINE(F_PhysicsMassProperties) {
    WithBodyAndWorld(self, [&](CPhysicsObject* b, float s) {
        // The two middle arguments are lengths, so 32 pixels at a scale of 0.1 become 3.2 metres;
        // the first and last pass unchanged.
        b->SetMassProperties(QVGetFloat(args, 0), QVGetFloat(args, 1) * s, QVGetFloat(args, 2) * s,
                             QVGetFloat(args, 3));
    });
}
BUILTIN_ROUTINE(F_PhysicsDrawDebug) {
    CPhysicsWorld* world = World();
    if (!world) return;
    // Silent for an instance without a body.
    CPhysicsObject* body = self && self->m_kind == OBJECT_KIND_INSTANCE ? Physics_BodyOf(self) : nullptr;
    // The scale turns pixels into metres, so its inverse turns the body's metres back into pixels:
    // 0.1 gives a factor of 10.
    if (body && body->m_pBody) PhysicsDebug_DrawBody(body->m_pBody, 1.0f / world->m_scale);
}
BUILTIN_ROUTINE(F_PhysicsTestOverlap) {
    result = 0.0;
    // This check also proves self non-null, which the read of self->m_id below relies on.
    if (!Body(self)) return;
    int32_t target = QVGetInt32(args, 3);
    // A target of -1 stands for the caller and is replaced by its id before the iterator resolves
    // it.
    if (target == -1) target = self->m_id;
    CPhysicsWorld* world = World();
    if (!world) return;
    // The pose comes in pixels and degrees and is tested in metres and radians: at scale 0.1,
    // (100, 60) at 90 degrees becomes (10, 6) at about 1.5708.
    const float x = QVGetFloat(args, 0) * world->m_scale, y = QVGetFloat(args, 1) * world->m_scale;
    const float angle = QVGetFloat(args, 2) * (kPhysicsPi / 180.0f);
    ForEachTarget(target, self, other, [&](CInstance* instance) {
        if (!world->TestOverlap(self, instance, x, y, angle)) return false;
        result = 1.0;
        return true;
    });
}
BUILTIN_ROUTINE(F_PhysicsRemoveFixture) {
    result = -1.0;
    if (!Physics_CurrentWorld()) return Error_ReportText(kBindWithoutWorld);
    const int32_t target = QVGetInt32(args, 0), index = QVGetInt32(args, 1);
    ForEachTarget(target, self, other, [&](CInstance* instance) {
        // The walk covers all live targets, and each one with a physics object overwrites result.
        // With several targets the answer is that of the last such instance; -1 remains if none
        // had one.
        if (CPhysicsObject* body = Physics_BodyOf(instance)) result = body->RemoveFixture(index) ? 1.0 : 0.0;
        return false;
    });
}
BUILTIN_ROUTINE(F_PhysicsGetFriction) {
    result = -1.0;
    if (CPhysicsObject* body = Body(self)) result = double(body->GetFriction(QVGetInt32(args, 0)));
}
BUILTIN_ROUTINE(F_PhysicsGetDensity) {
    result = -1.0;
    if (CPhysicsObject* body = Body(self)) result = double(body->GetDensity(QVGetInt32(args, 0)));
}
BUILTIN_ROUTINE(F_PhysicsGetRestitution) {
    result = -1.0;
    if (CPhysicsObject* body = Body(self)) result = double(body->GetRestitution(QVGetInt32(args, 0)));
}
BUILTIN_ROUTINE(F_PhysicsSetFriction) {
    result = 0.0;
    if (CPhysicsObject* body = Body(self)) {
        const int32_t index = QVGetInt32(args, 0);
        const float friction = QVGetFloat(args, 1);
        // A negative friction is raised to 0, so -0.5 is passed on as 0; the fixture definition's
        // setter clamps the same way. Density and restitution are not clamped here.
        body->SetFriction(index, friction < 0.0f ? 0.0f : friction);
    }
}
BUILTIN_ROUTINE(F_PhysicsSetDensity) {
    result = 0.0;
    if (CPhysicsObject* body = Body(self)) {
        // Read in a statement of its own because C++ does not fix the order in which the arguments
        // of one call are evaluated; this way the index is converted before the density.
        const int32_t index = QVGetInt32(args, 0);
        body->SetDensity(index, QVGetFloat(args, 1));
    }
}
BUILTIN_ROUTINE(F_PhysicsSetRestitution) {
    result = 0.0;
    if (CPhysicsObject* body = Body(self)) {
        const int32_t index = QVGetInt32(args, 0);
        body->SetRestitution(index, QVGetFloat(args, 1));
    }
}

// ---- Fixture definitions --------------------------------------------------------------------------

BUILTIN_ROUTINE(F_PhysicsFixtureCreate) {
    result = double(CPhysicsFixture::Create()->m_id);
}
BUILTIN_ROUTINE(F_PhysicsFixtureSetKinematic) {
    if (CPhysicsFixture* f = Fixture(args, 0)) f->m_kinematic = true;
}
BUILTIN_ROUTINE(F_PhysicsFixtureSetAwake) {
    // Settings without lengths need only the fixture, so they can be made before a world exists.
    // The circle, box, edge and point builtins also need a world, for its scale.
    if (CPhysicsFixture* f = Fixture(args, 0)) f->m_awake = QVGetBool(args, 1);
}
BUILTIN_ROUTINE(F_PhysicsFixtureSetDensity) {
    if (CPhysicsFixture* f = Fixture(args, 0)) f->m_density = QVGetFloat(args, 1);
}
BUILTIN_ROUTINE(F_PhysicsFixtureSetRestitution) {
    if (CPhysicsFixture* f = Fixture(args, 0)) f->m_restitution = QVGetFloat(args, 1);
}
BUILTIN_ROUTINE(F_PhysicsFixtureSetFriction) {
    if (CPhysicsFixture* f = Fixture(args, 0)) {
        const float friction = QVGetFloat(args, 1);
        f->m_friction = friction < 0.0f ? 0.0f : friction;
    }
}
BUILTIN_ROUTINE(F_PhysicsFixtureSetCollisionGroup) {
    // Keeps the low 16 bits and reads them as signed: 3 and -1 stay as they are, while 70000
    // becomes 4464 and 40000 becomes -25536.
    if (CPhysicsFixture* f = Fixture(args, 0)) f->m_group = int16_t(uint16_t(QVGetInt32(args, 1)));
}
BUILTIN_ROUTINE(F_PhysicsFixtureSetSensor) {
    if (CPhysicsFixture* f = Fixture(args, 0)) f->m_sensor = QVGetBool(args, 1);
}
BUILTIN_ROUTINE(F_PhysicsFixtureSetLinearDamping) {
    if (CPhysicsFixture* f = Fixture(args, 0)) f->m_linearDamping = QVGetFloat(args, 1);
}
BUILTIN_ROUTINE(F_PhysicsFixtureSetAngularDamping) {
    if (CPhysicsFixture* f = Fixture(args, 0)) f->m_angularDamping = QVGetFloat(args, 1);
}
BUILTIN_ROUTINE(F_PhysicsFixtureSetCircleShape) {
    CPhysicsFixture* f = Fixture(args, 0);
    if (!f) return;
    CPhysicsWorld* world = World();
    // The radius is converted with the scale of this moment: 16 pixels at 0.1 are passed on as 1.6
    // metres.
    if (world) f->SetCircleShape(QVGetFloat(args, 1) * world->m_scale);
}
BUILTIN_ROUTINE(F_PhysicsFixtureSetBoxShape) {
    CPhysicsFixture* f = Fixture(args, 0);
    if (!f) return;
    CPhysicsWorld* world = World();
    if (!world) return;
    const float s = world->m_scale;
    f->SetBoxShape(QVGetFloat(args, 1) * s, QVGetFloat(args, 2) * s);
}
BUILTIN_ROUTINE(F_PhysicsFixtureSetEdgeShape) {
    CPhysicsFixture* f = Fixture(args, 0);
    if (!f) return;
    CPhysicsWorld* world = World();
    if (!world) return;
    const float s = world->m_scale;
    f->SetEdgeShape(QVGetFloat(args, 1) * s, QVGetFloat(args, 2) * s, QVGetFloat(args, 3) * s,
                    QVGetFloat(args, 4) * s);
}
BUILTIN_ROUTINE(F_PhysicsFixtureSetPolygonShape) {
    if (CPhysicsFixture* f = Fixture(args, 0)) f->SetPolygonShape();
}
BUILTIN_ROUTINE(F_PhysicsFixtureSetChainShape) {
    if (CPhysicsFixture* f = Fixture(args, 0)) f->SetChainShape(QVGetBool(args, 1));
}
BUILTIN_ROUTINE(F_PhysicsFixtureAddPoint) {
    CPhysicsFixture* f = Fixture(args, 0);
    if (!f) return;
    CPhysicsWorld* world = World();
    if (!world) return;
    const float s = world->m_scale;
    // Points arrive one per call and are judged as they come, so the report is raised at the call
    // whose point was refused.
    if (!f->AddPoint(QVGetFloat(args, 1) * s, QVGetFloat(args, 2) * s)) Error_ReportText(kBadPoint);
}

// Serves both bind builtins, which differ only in the offsets. The answer is -1 for an unknown
// fixture, a missing world or a target that selects no live instance.
double BindFixture(CInstance* self, RValue* args, float offsetX, float offsetY) {
    CPhysicsFixture* f = Fixture(args, 0);
    if (!f) return -1.0;
    CPhysicsWorld* world = Physics_CurrentWorld();
    if (!world) {
        Error_ReportText(kBindWithoutWorld);
        return -1.0;
    }
    double answer = -1.0;
    ForEachTarget(QVGetInt32(args, 1), self, self, [&](CInstance* instance) {
        // The fixture is bound to each selected instance, as false keeps the walk going, but only
        // the last answer is returned. A script that needs each answer has to bind one instance at
        // a time.
        answer = double(world->BindFixture(f, instance, offsetX, offsetY, false));
        return false;
    });
    return answer;
}
BUILTIN_ROUTINE(F_PhysicsFixtureBind) {
    result = -1.0;
    result = BindFixture(self, args, 0.0f, 0.0f);
}
BUILTIN_ROUTINE(F_PhysicsFixtureBindExt) {
    result = -1.0;
    // The offsets are read before the fixture is looked up, since a call's arguments are evaluated
    // first. Unlike the lengths of the shape builtins, they are not scaled here.
    result = BindFixture(self, args, QVGetFloat(args, 2), QVGetFloat(args, 3));
}
BUILTIN_ROUTINE(F_PhysicsFixtureDelete) {
    // The number goes straight to Delete without Fixture(), so this routine itself raises no
    // report about a missing fixture.
    CPhysicsFixture::Delete(QVGetInt32(args, 0));
}

// One builtin as it is registered. argc has to cover the highest argument the routine reads:
// physics_fixture_bind_ext reads up to args[3], so its row says 4.
struct Row {
    const char* name;
    TRoutine routine;
    int32_t argc;
};

// In this order: builtin indices follow from it.
const Row kBuiltins[] = {
    {"physics_world_create", F_PhysicsWorldCreate, 1},
    {"physics_world_gravity", F_PhysicsWorldGravity, 2},
    {"physics_world_update_speed", F_PhysicsWorldUpdateSpeed, 1},
    {"physics_world_update_iterations", F_PhysicsWorldUpdateIterations, 1},
    {"physics_world_draw_debug", F_PhysicsWorldDrawDebug, 1},
    {"physics_pause_enable", F_PhysicsPauseEnable, 1},
    {"physics_apply_force", F_PhysicsApplyForce, 4},
    {"physics_apply_impulse", F_PhysicsApplyImpulse, 4},
    {"physics_apply_angular_impulse", F_PhysicsApplyAngularImpulse, 1},
    {"physics_apply_local_force", F_PhysicsApplyLocalForce, 4},
    {"physics_apply_local_impulse", F_PhysicsApplyLocalImpulse, 4},
    {"physics_apply_torque", F_PhysicsApplyTorque, 1},
    {"physics_mass_properties", F_PhysicsMassProperties, 4},
    {"physics_draw_debug", F_PhysicsDrawDebug, 0},
    {"physics_test_overlap", F_PhysicsTestOverlap, 4},
    {"physics_remove_fixture", F_PhysicsRemoveFixture, 2},
    {"physics_get_friction", F_PhysicsGetFriction, 1},
    {"physics_get_density", F_PhysicsGetDensity, 1},
    {"physics_get_restitution", F_PhysicsGetRestitution, 1},
    {"physics_set_friction", F_PhysicsSetFriction, 2},
    {"physics_set_density", F_PhysicsSetDensity, 2},
    {"physics_set_restitution", F_PhysicsSetRestitution, 2},
    {"physics_fixture_create", F_PhysicsFixtureCreate, 0},
    {"physics_fixture_set_kinematic", F_PhysicsFixtureSetKinematic, 1},
    {"physics_fixture_set_awake", F_PhysicsFixtureSetAwake, 2},
    {"physics_fixture_set_density", F_PhysicsFixtureSetDensity, 2},
    {"physics_fixture_set_restitution", F_PhysicsFixtureSetRestitution, 2},
    {"physics_fixture_set_friction", F_PhysicsFixtureSetFriction, 2},
    {"physics_fixture_set_collision_group", F_PhysicsFixtureSetCollisionGroup, 2},
    {"physics_fixture_set_sensor", F_PhysicsFixtureSetSensor, 2},
    {"physics_fixture_set_linear_damping", F_PhysicsFixtureSetLinearDamping, 2},
    {"physics_fixture_set_angular_damping", F_PhysicsFixtureSetAngularDamping, 2},
    {"physics_fixture_set_circle_shape", F_PhysicsFixtureSetCircleShape, 2},
    {"physics_fixture_set_box_shape", F_PhysicsFixtureSetBoxShape, 3},
    {"physics_fixture_set_edge_shape", F_PhysicsFixtureSetEdgeShape, 5},
    {"physics_fixture_set_polygon_shape", F_PhysicsFixtureSetPolygonShape, 1},
    {"physics_fixture_set_chain_shape", F_PhysicsFixtureSetChainShape, 2},
    {"physics_fixture_add_point", F_PhysicsFixtureAddPoint, 3},
    {"physics_fixture_bind", F_PhysicsFixtureBind, 2},
    {"physics_fixture_bind_ext", F_PhysicsFixtureBindExt, 4},
    {"physics_fixture_delete", F_PhysicsFixtureDelete, 1},
};

}  // namespace

void Physics_RegisterBuiltins() {
    // The table goes first, then the joints, then the particles. Since indices follow from the
    // order, a row inserted in the middle or a moved call shifts the builtins after it.
    for (const Row& row : kBuiltins) Code_Function_Add(row.name, row.routine, row.argc, 0);
    Physics_RegisterJointBuiltins();
    Physics_RegisterParticleBuiltins();
}
