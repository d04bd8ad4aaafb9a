/*
 * Keeps four records of an instance in step: its room's active or inactive list, the instance-id
 * table, its object's lists and its collector root. Creation enters an instance in them and
 * removal takes it out again, while detaching or going dormant undoes some of them and leaves the
 * root, so the same instance can come back later. INSTANCE_ON_INACTIVE_LIST records which room
 * list holds an instance, so code that moves one between lists must change the flag too. Loading
 * takes two steps: Room_AddLoadedInstance fills the lists, then Room_RegisterInstances makes their
 * instances findable.
 */
#include "runtime/world/room_instances.h"

#include <algorithm>
#include <climits>

#include "runtime/core/chash.h"
#include "runtime/core/instance.h"
#include "runtime/world/game_object.h"
#include "runtime/world/room.h"
#include "runtime/world/run_state.h"
#include "runtime/world/run_world.h"

// Ids are incremented before use, so with this starting value the first generated id is 100001.
int32_t g_NextInstanceId = 100000;
int32_t g_NextTileId = 10000000;

namespace {

// Points at the room's own head, tail and count, so one set of list helpers serves both lists and
// passing this by value still edits the room.
struct RoomList {
    CInstance** first;
    CInstance** last;
    int32_t* count;
};

RoomList ActiveList(CRoom* room) {
    return {&room->m_pFirstActive, &room->m_pLastActive, &room->m_activeCount};
}
RoomList InactiveList(CRoom* room) {
    return {&room->m_pFirstInactive, &room->m_pLastInactive, &room->m_inactiveCount};
}

// On an empty list there is no old head to link back, so the conditional writes the tail instead
// and the instance becomes both ends.
void Prepend(RoomList list, CInstance* instance) {
    instance->m_pPrevious = nullptr;
    instance->m_pNext = *list.first;
    (*list.first ? (*list.first)->m_pPrevious : *list.last) = instance;
    *list.first = instance;
    ++*list.count;
}

void Append(RoomList list, CInstance* instance) {
    instance->m_pNext = nullptr;
    instance->m_pPrevious = *list.last;
    (*list.last ? (*list.last)->m_pNext : *list.first) = instance;
    *list.last = instance;
    ++*list.count;
}

// The instance must be on this very list. One with null links that is not on it would be taken for
// the sole element: head and tail would become null and the count would drop, losing the rest of
// the list. Hence the OnList checks before removal.
void Unlink(RoomList list, CInstance* instance) {
    (instance->m_pPrevious ? instance->m_pPrevious->m_pNext : *list.first) = instance->m_pNext;
    (instance->m_pNext ? instance->m_pNext->m_pPrevious : *list.last) = instance->m_pPrevious;
    instance->m_pNext = instance->m_pPrevious = nullptr;
    --*list.count;
}

bool OnList(RoomList list, const CInstance* instance) {
    for (CInstance* i = *list.first; i; i = i->m_pNext)
        if (i == instance) return true;
    return false;
}

// Goes by the list mark and not by INSTANCE_DEACTIVATED, because a newly deactivated instance
// stays on the active list until Room_UpdateActivation moves it.
RoomList ListOf(CRoom* room, const CInstance* instance) {
    return (instance->m_instanceFlags & INSTANCE_ON_INACTIVE_LIST) ? InactiveList(room) : ActiveList(room);
}

void RemoveFromHash(CInstance* instance) {
    if (!g_InstanceHash) return;
    // Matches the pointer, not just the id, so another instance filed under the same id keeps its
    // entry. The return after the deletion also keeps the loop from reading the deleted node's
    // next link.
    for (CHashNode* node = g_InstanceHash->BucketOf(instance->m_id).first; node; node = node->next) {
        if (node->value != instance) continue;
        g_InstanceHash->DeleteNode(node);
        return;
    }
}

void AddToHash(CInstance* instance) {
    if (g_InstanceHash) g_InstanceHash->Insert(instance->m_id, instance);
}

// A persistent instance that is destroyed or deactivated fails both this test and GoesDormant, so
// a room change neither carries it nor puts it to sleep.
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

// An object that takes part in collisions only through an ancestor is marked
// as taking part itself, so the collision pass looks at its instances.
void MarkCollidingThroughAncestor(CObject* object) {
    if (!object || (object->m_flags & (OBJECT_HAS_COLLISION | OBJECT_COLLIDES_THROUGH_ANCESTOR))) return;
    // Only the starting object is marked. If C descends from B and B from A, and A alone has
    // collisions, the walk from C passes B, finds A and marks C; B stays unmarked until it is
    // looked at itself.
    for (CObject* ancestor = object->m_pParent; ancestor; ancestor = ancestor->m_pParent) {
        if (ancestor->m_flags & (OBJECT_HAS_COLLISION | OBJECT_COLLIDES_THROUGH_ANCESTOR)) {
            object->m_flags |= OBJECT_COLLIDES_THROUGH_ANCESTOR;
            return;
        }
    }
}

void Detach(CInstance* instance) {
    instance->Unlink();
}

}  // namespace

void Instance_SetIdCounters(int64_t lastInstanceId, int64_t lastTileId) {
    // Clamping happens in 64 bits, before the narrowing: 3000000000 becomes 1073741823 and -5
    // becomes 0, where a plain cast could wrap to an unrelated id.
    constexpr int64_t kCeiling = INT32_MAX / 2;
    g_NextInstanceId = int32_t(std::clamp<int64_t>(lastInstanceId, 0, kCeiling));
    g_NextTileId = int32_t(std::clamp<int64_t>(lastTileId, 0, kCeiling));
}

void Instance_InstallObjectHooks() {
    g_QVObjectServices.instanceSetObjectIndex = Instance_SetObjectIndex;
    g_QVObjectServices.instanceDetach = Detach;
}

void Instance_SetObjectIndex(CInstance* instance, int32_t objectIndex, bool join) {
    instance->SetObjectIndex(objectIndex, join);
}

CInstance* Room_CreateInstance(CRoom* room, float x, float y, int32_t objectIndex, int32_t id) {
    // Two live instances under one id would make the id table ambiguous, so a
    // room-data id already in use gives way to a new one.
    if (id <= 0 || Instance_FindById(id)) {
        // The counter may run into ids that room data claimed, since those do not advance it. With
        // the counter at 100000 and 100001 in use, the new instance gets 100002.
        do id = ++g_NextInstanceId;
        while (Instance_FindById(id));
    }
    auto* instance = new CInstance(x, y, id, objectIndex, true);
    GCRoots_AddPermanent(instance);
    Append(ActiveList(room), instance);
    AddToHash(instance);
    return instance;
}

void Room_RemoveInstance(CRoom* room, CInstance* instance) {
    RoomList list = ListOf(room, instance);
    // The list links are undone here because Instance_Release does not touch the room's list.
    if (OnList(list, instance)) Unlink(list, instance);
    Instance_Release(instance);
}

// Sets or clears the list mark to agree with the list chosen, whatever the saved flags said, as
// ListOf relies on it later. The collision tree mark is cleared because a loaded instance has not
// been entered in the tree.
void Room_AddLoadedInstance(CRoom* room, CInstance* instance, bool inactive) {
    if (inactive)
        instance->m_instanceFlags |= INSTANCE_ON_INACTIVE_LIST;
    else
        instance->m_instanceFlags &= ~INSTANCE_ON_INACTIVE_LIST;
    instance->m_instanceFlags &= ~INSTANCE_IN_COLLISION_TREE;
    GCRoots_AddPermanent(instance);
    Append(inactive ? InactiveList(room) : ActiveList(room), instance);
}

void Room_RegisterInstances(CRoom* room) {
    for (CInstance* instance = room->m_pFirstActive; instance; instance = instance->m_pNext) {
        AddToHash(instance);
        // A deactivated instance can still be on the active list, awaiting its move, and is kept
        // out of its object's lists.
        if (instance->m_pObject && !(instance->m_instanceFlags & INSTANCE_DEACTIVATED))
            instance->m_pObject->AddInstance(instance);
        instance->CollisionMarkDirty();
    }
    for (CInstance* instance = room->m_pFirstInactive; instance; instance = instance->m_pNext) AddToHash(instance);
}

// The root is dropped last, so the instance stays rooted while the table and lists still refer to
// it.
void Instance_Release(CInstance* instance) {
    RemoveFromHash(instance);
    Detach(instance);
    GCRoots_RemovePermanent(instance);
}

void InstanceHash_DeleteAll() {
    if (!g_InstanceHash) return;
    for (int32_t b = 0; b <= g_InstanceHash->m_mask; ++b) {
        CHashBucket& bucket = g_InstanceHash->m_buckets[b];
        // Deleting the head node brings the next one forward, so the loop rereads bucket.first
        // until it is null. The instance is read out before its node goes.
        while (CHashNode* node = bucket.first) {
            auto* instance = static_cast<CInstance*>(node->value);
            g_InstanceHash->DeleteNode(node);
            if (!instance) continue;
            Detach(instance);
            GCRoots_RemovePermanent(instance);
        }
    }
    g_InstanceHash->Clear(nullptr);
}

void Room_CollectCarried(CRoom* room) {
    // Rooms have no layers yet, so an instance travels without a layer name.
    for (CInstance* instance = room->m_pFirstActive; instance; instance = instance->m_pNext)
        if (Travels(instance)) Run_AddCarriedInstance(instance, nullptr);
}

// Unlike Room_RemoveInstance, this leaves the collector root in place, which keeps the instance
// alive between rooms while no room list holds it.
void Room_DetachInstance(CRoom* room, CInstance* instance) {
    RoomList list = ListOf(room, instance);
    if (OnList(list, instance)) Unlink(list, instance);
    if (instance->m_pObject) instance->m_pObject->RemoveInstance(instance);
    RemoveFromHash(instance);
}

void Room_TakeCarried(CRoom* room, CInstance* instance, const char*) {
    // The carried instance's state wins over a copy the room kept under its id.
    CInstance* kept = Instance_FindById(instance->m_id);
    // This must come before the arrival is added to the id table, or the two would share an id
    // there. Room_KeepForNextVisit takes dormant copies out of the table, so one is found here
    // only after Room_Reenter has put it back.
    if (kept && kept != instance) Room_RemoveInstance(room, kept);
    if (instance->m_pObject) {
        instance->m_pObject->AddInstance(instance);
        MarkCollidingThroughAncestor(instance->m_pObject);
    }
    instance->m_instanceFlags &= ~(INSTANCE_ON_INACTIVE_LIST | INSTANCE_ON_LAYER | INSTANCE_IN_COLLISION_TREE);
    instance->m_instanceFlags |= INSTANCE_CARRIED | INSTANCE_BBOX_DIRTY;
    // Each arrival goes in front of the one before: taking A and then B leaves B, A, then the
    // room's own instances.
    Prepend(ActiveList(room), instance);
    AddToHash(instance);
    // The layer it left belonged to the other room; this room has no layers yet.
    instance->m_layer = -1;
    instance->CollisionMarkDirty();
}

// Dormant instances stay linked in the active list, which is how Room_Reenter finds them. Both
// apply GoesDormant, so the flags it tests must not change in between if the same instances are to
// wake.
void Room_KeepForNextVisit(CRoom* room) {
    for (CInstance* instance = room->m_pFirstActive; instance; instance = instance->m_pNext) {
        if (!GoesDormant(instance)) continue;
        if (instance->m_pObject) instance->m_pObject->RemoveInstance(instance);
        RemoveFromHash(instance);
        instance->CollisionRemove();
        instance->m_instanceFlags &= ~INSTANCE_IN_COLLISION_TREE;
    }
}

void Room_Reenter(CRoom* room) {
    for (CInstance* instance = room->m_pFirstActive; instance; instance = instance->m_pNext) {
        if (!GoesDormant(instance)) continue;
        if (instance->m_pObject) instance->m_pObject->AddInstance(instance);
        // An instance that is already in the table is not inserted a second time.
        if (Instance_FindById(instance->m_id) != instance) AddToHash(instance);
        instance->m_instanceFlags &= ~INSTANCE_IN_COLLISION_TREE;
        instance->CollisionMarkDirty();
    }
    for (CInstance* instance = room->m_pFirstInactive; instance; instance = instance->m_pNext)
        instance->m_instanceFlags &= ~INSTANCE_IN_COLLISION_TREE;
}

void Room_UpdateActivation(CRoom* room) {
    for (CInstance* instance = room->m_pFirstInactive; instance;) {
        // The next link is saved first because Unlink clears it and Append then points the
        // instance into the other list.
        CInstance* next = instance->m_pNext;
        if (!(instance->m_instanceFlags & INSTANCE_DEACTIVATED)) {
            Unlink(InactiveList(room), instance);
            Append(ActiveList(room), instance);
            instance->m_instanceFlags &= ~INSTANCE_ON_INACTIVE_LIST;
            if (instance->m_pObject) instance->m_pObject->AddInstance(instance);
        }
        instance = next;
    }
    // Instances woken by the first loop are now at the end of this list, but their deactivated
    // flag is clear, so they stay. Those moved out here are not visited again, as the inactive
    // walk is already over.
    for (CInstance* instance = room->m_pFirstActive; instance;) {
        CInstance* next = instance->m_pNext;
        if (instance->m_instanceFlags & INSTANCE_DEACTIVATED) {
            Unlink(ActiveList(room), instance);
            Append(InactiveList(room), instance);
            if (instance->m_pObject) instance->m_pObject->RemoveInstance(instance);
            instance->m_instanceFlags |= INSTANCE_ON_INACTIVE_LIST;
        }
        instance = next;
    }
}

// Sets just the entries for carrying, dormancy and release; the other entries of the run-world
// table keep their values.
void Room_InstallPersistence() {
    RunWorld& w = g_RunWorld;
    w.roomCollectCarried = Room_CollectCarried;
    w.roomDetachInstance = Room_DetachInstance;
    w.roomTakeCarried = Room_TakeCarried;
    w.roomKeepForNextVisit = Room_KeepForNextVisit;
    w.roomReenter = Room_Reenter;
    w.releaseInstance = Instance_Release;
}
