#include "runtime/world/room_lifecycle.h"

#include "runtime/core/chash.h"
#include "runtime/core/instance.h"
#include "runtime/core/object.h"
#include "runtime/gfx/background.h"
#include "runtime/world/game_object.h"
#include "runtime/world/instance_registry.h"
#include "runtime/world/room.h"
#include "runtime/world/room_services.h"
#include "runtime/world/run_state.h"
#include "runtime/world/run_world.h"

namespace {

bool Travels(const CInstance* instance) {
    return (instance->m_instanceFlags & INSTANCE_PERSISTENT) &&
           !(instance->m_instanceFlags &
             (INSTANCE_DESTROYED | INSTANCE_DEACTIVATED | INSTANCE_AWAITING_MANAGED_DESTROY));
}

// What a kept room's end puts to sleep and its next visit wakes: every active
// instance that neither travels on nor is on its way out.
bool GoesDormant(const CInstance* instance) {
    return !(instance->m_instanceFlags &
             (INSTANCE_PERSISTENT | INSTANCE_DESTROYED | INSTANCE_DEACTIVATED | INSTANCE_AWAITING_MANAGED_DESTROY));
}

CRoom* NewRoom() {
    return new CRoom;
}
void DeleteRoom(CRoom* room) {
    delete room;
}
void LoadRoom(CRoom* room, const RoomRecord& record) {
    room->LoadFromData(record);
}
void CopyRoom(CRoom* target, const CRoom* source, bool clearFirst, bool createInstances) {
    target->CopyFrom(source, clearFirst, createInstances);
}

}  // namespace

CInstance* Room_CreateInstance(CRoom* room, float x, float y, int32_t objectIndex, int32_t id) {
    if (id <= 0) return room->CreateInstance(x, y, objectIndex);
    CInstance* instance = CRoom::MakeInstance(x, y, objectIndex, id);
    room->AddInstanceCopy(instance);
    return instance;
}

void Room_RemoveInstance(CRoom* room, CInstance* instance) {
    room->RemoveInstance(instance, true);
}

void Room_UpdateActivation(CRoom* room) {
    room->UpdateActivation();
}

void Room_AddLoadedInstance(CRoom* room, CInstance* instance, bool inactive) {
    instance->m_instanceFlags &= ~INSTANCE_IN_COLLISION_TREE;
    GCRoots_AddPermanent(instance);
    room->AppendInstance(instance, inactive);
}

void Room_RegisterInstances(CRoom* room) {
    for (CInstance* instance = room->m_pFirstActive; instance; instance = instance->m_pNext) {
        Instance_AddToHash(instance);
        if (instance->m_pObject && !(instance->m_instanceFlags & INSTANCE_DEACTIVATED))
            instance->m_pObject->AddInstance(instance);
        instance->CollisionMarkDirty();
    }
    for (CInstance* instance = room->m_pFirstInactive; instance; instance = instance->m_pNext)
        Instance_AddToHash(instance);
}

void Room_CollectCarried(CRoom* room) {
    for (CInstance* instance = room->m_pFirstActive; instance; instance = instance->m_pNext) {
        g_RoomServices.deletePhysicsBody(instance);
        if (Travels(instance)) Run_AddCarriedInstance(instance, g_RoomServices.instanceLayerName(room, instance));
    }
}

void Room_DetachInstance(CRoom* room, CInstance* instance) {
    room->DetachInstance(instance);
}

void Room_TakeCarried(CRoom* room, CInstance* instance, const char* layerName) {
    // The carried instance's state wins over a copy the room kept under its id.
    CInstance* kept = Instance_FindById(instance->m_id);
    if (kept && kept != instance) room->RemoveInstance(kept, true);
    if (instance->m_pObject) instance->m_pObject->AddInstance(instance);
    Instance_MarkCollidingThroughAncestor(instance);
    instance->m_instanceFlags &= ~(INSTANCE_ON_LAYER | INSTANCE_IN_COLLISION_TREE);
    instance->m_instanceFlags |= INSTANCE_CARRIED | INSTANCE_BBOX_DIRTY;
    room->PrependInstance(instance);
    Instance_AddToHash(instance);
    // The layer it left belonged to the other room.
    g_RoomServices.placeCarried(room, instance, layerName);
    instance->CollisionMarkDirty();
}

void Room_KeepForNextVisit(CRoom* room) {
    for (CInstance* instance = room->m_pFirstActive; instance; instance = instance->m_pNext) {
        if (!GoesDormant(instance)) continue;
        if (instance->m_pObject) instance->m_pObject->RemoveInstance(instance);
        Instance_RemoveFromHash(instance);
        instance->CollisionRemove();
        instance->m_instanceFlags &= ~INSTANCE_IN_COLLISION_TREE;
    }
}

void Room_Reenter(CRoom* room) {
    for (CInstance* instance = room->m_pFirstActive; instance; instance = instance->m_pNext) {
        if (!GoesDormant(instance)) continue;
        if (instance->m_pObject) instance->m_pObject->AddInstance(instance);
        if (Instance_FindById(instance->m_id) != instance) Instance_AddToHash(instance);
        instance->m_instanceFlags &= ~INSTANCE_IN_COLLISION_TREE;
        instance->CollisionMarkDirty();
    }
    for (CInstance* instance = room->m_pFirstInactive; instance; instance = instance->m_pNext)
        instance->m_instanceFlags &= ~INSTANCE_IN_COLLISION_TREE;
}

void Room_Install() {
    RunWorld& w = g_RunWorld;
    w.roomNew = NewRoom;
    w.roomDelete = DeleteRoom;
    w.roomCleanUpInstances = [](CRoom* room) { room->RunCleanUpEvents(); };
    w.roomLoad = LoadRoom;
    w.roomCopyFrom = CopyRoom;
    w.roomCreateEmptyData = [](CRoom* room) { room->CreateEmptyRoomData(); };
    w.roomSetOwnsData = [](CRoom* room) { room->m_ownsRoomData = true; };
    w.roomSpeed = [](const CRoom* room) { return room->m_speed; };
    w.roomSetSpeed = [](CRoom* room, int32_t speed) { room->m_speed = speed; };
    w.roomPersistent = [](const CRoom* room) { return room->m_persistent; };
    w.roomHasPhysicsWorld = [](const CRoom* room) { return room->m_pPhysicsWorld != nullptr; };
    w.roomRunCreationCode = [](CRoom* room, CInstance* self) { return room->RunCreationCode(self); };
    w.roomCreateInstances = [](CRoom* room) { room->RunCreationEvents(); };
    // Every frame removes what was destroyed; most frames nothing was, and
    // the walk over all the room's instances is skipped.
    w.roomRemoveDestroyed = [](CRoom* room, bool roomEnd) {
        if (roomEnd) room->RemoveDestroyedInstances(true);
        else room->RemoveDestroyedInstancesIfAny();
    };
    w.roomCleanUpPersistent = [](CRoom* room) { room->CleanUpPersistentInstances(); };
    w.scrollFrame = [](CRoom* room) { room->ScrollBackgrounds(); };
    w.applyActivation = Room_UpdateActivation;
    w.roomCollectCarried = Room_CollectCarried;
    w.roomDetachInstance = Room_DetachInstance;
    w.roomTakeCarried = Room_TakeCarried;
    w.roomKeepForNextVisit = Room_KeepForNextVisit;
    w.roomReenter = Room_Reenter;
    w.releaseInstance = Instance_Release;

    // A definition that room_assign built holds instances (made from the
    // source's room data, no event run); a room built from it takes copies
    // of them, each with all their state. The copy keeps the id the room gave
    // it, so the id table never holds two instances under one id, and it is
    // placed on a layer by the room, not by the source's layer mark.
    g_RoomServices.copyInstance = [](CInstance* copy, const CInstance* source) {
        int32_t id = copy->m_id;
        copy->CopyFrom(source, !(source->m_instanceFlags & INSTANCE_ON_INACTIVE_LIST));
        copy->m_id = id;
        copy->m_instanceFlags &= ~(INSTANCE_ON_LAYER | INSTANCE_CARRIED);
    };

    // A stretched legacy background is scaled to the room by its image's size.
    g_RoomServices.backgroundSize = [](int32_t index, int32_t& width, int32_t& height) {
        const CBackground* background = Background_Get(index);
        if (!background) return false;
        width = background->GetWidth(), height = background->GetHeight();
        return true;
    };
}
