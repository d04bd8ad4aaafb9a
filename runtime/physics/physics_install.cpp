// Installs physics into the program: rooms make, copy and free their
// worlds through it, instances get and lose their bodies, and the motion
// pass of a room with a world steps that world instead of moving instances.
#include "runtime/physics/physics_install.h"

#include "runtime/core/instance.h"
#include "runtime/core/object.h"
#include "runtime/core/service_census.h"
#include "runtime/data/game_image.h"
#include "runtime/physics/physics_fixture.h"
#include "runtime/physics/physics_world.h"
#include "runtime/script/builtin_registry.h"
#include "runtime/world/game_object.h"
#include "runtime/world/instance_commands.h"
#include "runtime/world/room.h"
#include "runtime/world/room_services.h"
#include "runtime/world/run_state.h"
#include "runtime/world/run_world.h"

PhysicsServices g_PhysicsServices;

namespace {

// The comma expression runs the registration during static initialisation; g_PhysicsServices is
// defined above it, so it is initialised first.
const bool g_physicsServicesListed = (ServiceCensus_Add("PhysicsServices", g_PhysicsServices), true);

// Deleting through this cast runs CPhysicsWorld's destructor. A null room and a room without a
// world both give null, which delete accepts.
CPhysicsWorld* WorldOf(const CRoom* room) {
    return room ? static_cast<CPhysicsWorld*>(room->m_pPhysicsWorld) : nullptr;
}

// Replaces the world the room may already have. Scale and gravity are read from the room now, so
// they must be set before the call.
void CreateWorld(CRoom* room, int32_t updateSpeed) {
    delete WorldOf(room);
    auto* world = new CPhysicsWorld(room->m_physicsPixelsToMetres, updateSpeed);
    world->SetGravity(float(room->m_physicsGravityX), float(room->m_physicsGravityY));
    room->m_pPhysicsWorld = world;
}

// The source must have a world, since it is dereferenced, and must not be the target, whose own
// world is deleted before the copy is made.
void CopyWorld(CRoom* target, const CRoom* source) {
    delete WorldOf(target);
    target->m_pPhysicsWorld = new CPhysicsWorld(*WorldOf(source));
}

void DeleteWorld(CRoom* room) {
    delete WorldOf(room);
    // Cleared so that later calls find no world instead of a deleted one.
    room->m_pPhysicsWorld = nullptr;
}

// The body an object's physics settings describe: a circle of the second
// point's x as radius, or the points as a polygon, scaled by the image
// scales (in reverse order when they mirror the shape).
void CreateObjectBody(CRoom* room, CInstance* instance, float offsetX, float offsetY) {
    CPhysicsWorld* world = WorldOf(room);
    const CObject* object = instance->m_pObject;
    // Leaves before a definition is created, so nothing needs dropping.
    if (!world || !object) return;
    const float s = world->m_scale;
    CPhysicsFixture* def = CPhysicsFixture::Create();
    const int32_t id = def->m_id;
    // The definition lives only for this call: the destructor removes it from the table on every
    // way out. Each object body still uses up one fixture id.
    struct Drop {
        int32_t id;
        ~Drop() { CPhysicsFixture::Delete(id); }
    } drop{id};
    constexpr int32_t kShapeCircle = 0;
    const CObjectPoint* points = object->m_pPhysicsPoints;
    const int32_t count = object->m_physicsPointCount;
    if (object->m_physicsShape == kShapeCircle) {
        // Only the x scale enters the radius. With points[1].x of 16, an image scale of 2 and a
        // world scale of 0.1 it is 3.2.
        def->SetCircleShape(points[1].x * instance->m_imageXScale * s);
    } else {
        def->SetPolygonShape();
        const float xs = instance->m_imageXScale, ys = instance->m_imageYScale;
        // One negative scale flips the winding, which AddPoint would refuse; reading the points
        // backwards restores it. With scales -1 and 1 four points go in as 3, 2, 1, 0. Two
        // negatives are a half turn and keep the order.
        const bool mirrored = xs * ys < 0.0f;
        for (int32_t i = 0; i < count; ++i) {
            const CObjectPoint& p = points[mirrored ? count - 1 - i : i];
            def->AddPoint(p.x * xs * s, p.y * ys * s);
        }
    }
    def->m_density = object->m_physicsDensity;
    def->m_restitution = object->m_physicsRestitution;
    def->m_friction = object->m_physicsFriction;
    def->m_linearDamping = object->m_physicsLinearDamping;
    def->m_angularDamping = object->m_physicsAngularDamping;
    // The library's filter group is a 16-bit number.
    def->m_group = int16_t(object->m_physicsGroup);
    def->m_sensor = object->m_physicsSensor;
    def->m_awake = object->m_physicsAwake;
    def->m_kinematic = object->m_physicsKinematic;
    // Comes last because the definition must carry all its settings by the time it is bound.
    world->BindFixture(def, instance, offsetX, offsetY, true);
}


}  // namespace

// The cast drops any fraction, so 59.94 counts as 59. Without a current room the older model falls
// back to 30.
int32_t Physics_GameSpeed() {
    if (g_NewGameModel) return int32_t(g_PhysicsServices.gameFps());
    return g_pCurrentRoom ? g_pCurrentRoom->m_speed : 30;
}

// Must run before rooms create worlds or instances ask for bodies, as both reach physics through
// the function pointers set here. Both body removal hooks lead to the same function.
void Physics_Install() {
    Physics_SetAssertHandler();
    Physics_BindVariables();
    RoomServices& rooms = g_RoomServices;
    rooms.physicsCreateWorld = CreateWorld;
    rooms.physicsCopyWorld = CopyWorld;
    rooms.physicsDeleteWorld = DeleteWorld;
    rooms.deletePhysicsBody = Physics_RemoveInstanceBody;
    g_QVObjectServices.instanceRemovePhysics = Physics_RemoveInstanceBody;
    g_InstanceCommandServices.physicsCreateBody = CreateObjectBody;
}

void Physics_StepWorld() {
    // A missing room or a room without a world makes this a no-op.
    if (CPhysicsWorld* world = WorldOf(g_pCurrentRoom)) world->Update(Physics_GameSpeed(), g_PhysicsServices.anyPath());
}

void Physics_Shutdown() {
    CPhysicsFixture::ClearTable();
}
