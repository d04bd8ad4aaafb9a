/*
 * Keeps each instance's memberships in step: the room's active or inactive list, its object's
 * lists, the instance-id table, the pending lists and the collector's roots. Creation enters an
 * instance in the lists it needs, and removal takes it out of them and drops its root instead of
 * deleting it. Deactivation works in two stages: a flag marks the instance, and
 * Room_UpdateActivation later moves it. Until then INSTANCE_ON_INACTIVE_LIST, not
 * INSTANCE_DEACTIVATED, tells which list holds it.
 */
#include "runtime/host/room_instances.h"

#include "runtime/core/chash.h"
#include "runtime/core/instance.h"
#include "runtime/host/game_object.h"
#include "runtime/host/run_state.h"
#include "runtime/world/room.h"

// Incremented before use, so the first instance created here gets 100001.
int32_t g_NextInstanceId = 100000;

namespace {

// Points at the room's own head, tail and count fields, so Append and Unlink serve both lists and
// change the room directly.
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

void Append(RoomList list, CInstance* instance) {
    instance->m_pNext = nullptr;
    // On an empty list the tail is null, so the instance becomes the head as well; otherwise the
    // old tail links to it.
    instance->m_pPrevious = *list.last;
    (*list.last ? (*list.last)->m_pNext : *list.first) = instance;
    *list.last = instance;
    ++*list.count;
}

// The instance must be on this list. One with no neighbours is taken for the sole entry, so
// unlinking a stranger would null both ends and lose the whole list.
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

// Also installed as the instanceDetach hook. A second call finds the object pointer null and
// leaves the object's lists alone.
void Detach(CInstance* instance) {
    if (instance->m_pObject) instance->m_pObject->RemoveInstance(instance);
    instance->m_pObject = nullptr;
    Run_RemoveFromPendingLists(instance);
}

void SetFlag(CInstance* instance, uint32_t flag, bool on) {
    if (on)
        instance->m_instanceFlags |= flag;
    else
        instance->m_instanceFlags &= ~flag;
}

}  // namespace

void Instance_InstallObjectHooks() {
    g_QVObjectServices.instanceSetObjectIndex = Instance_SetObjectIndex;
    g_QVObjectServices.instanceDetach = Detach;
}

void Instance_SetObjectIndex(CInstance* instance, int32_t objectIndex, bool join) {
    instance->m_objectIndex = objectIndex;
    if (instance->m_pObject) {
        instance->m_pObject->RemoveInstance(instance);
        instance->m_pObject = nullptr;
    }
    // The index -1 is turned into object 0, both in the stored field and in the lookup.
    if (objectIndex == -1) instance->m_objectIndex = objectIndex = 0;
    CObject* object = Object_FindByIndex(objectIndex);
    if (!object) return;
    instance->m_pObject = object;
    if (join) object->AddInstance(instance);
    instance->m_maskIndex = object->m_maskIndex;
    instance->m_depth = float(object->m_depth);
    SetFlag(instance, INSTANCE_SOLID, object->m_flags & OBJECT_SOLID);
    SetFlag(instance, INSTANCE_VISIBLE, object->m_flags & OBJECT_VISIBLE);
    SetFlag(instance, INSTANCE_PERSISTENT, object->m_flags & OBJECT_PERSISTENT);
    SetFlag(instance, INSTANCE_MANAGED, object->m_flags & OBJECT_MANAGED);
    instance->m_spriteIndex = object->m_spriteIndex;
    // Mask and sprite may have changed, so the bounding box must be computed again.
    instance->m_instanceFlags |= INSTANCE_BBOX_DIRTY;
}

CInstance* Room_CreateInstance(CRoom* room, float x, float y, int32_t objectIndex) {
    int32_t id = ++g_NextInstanceId;
    auto* instance = new CInstance(x, y, id, objectIndex, true);
    // Without this root the collector could free an instance that nothing but the room's lists
    // refers to.
    GCRoots_AddPermanent(instance);
    Append(ActiveList(room), instance);
    if (g_InstanceHash) g_InstanceHash->Insert(id, instance);
    return instance;
}

void Room_RemoveInstance(CRoom* room, CInstance* instance) {
    if (g_InstanceHash) {
        for (CHashNode* node = g_InstanceHash->BucketOf(instance->m_id).first; node; node = node->next) {
            // Matches by pointer, not by id, so another instance in the same bucket stays. The
            // break matters as well: the node is gone after DeleteNode and its next must not be
            // read.
            if (node->value != instance) continue;
            g_InstanceHash->DeleteNode(node);
            break;
        }
    }
    RoomList list =
        (instance->m_instanceFlags & INSTANCE_ON_INACTIVE_LIST) ? InactiveList(room) : ActiveList(room);
    // Checked by a walk of the list, because Unlink would damage a list that does not contain the
    // instance.
    if (OnList(list, instance)) Unlink(list, instance);
    Detach(instance);
    GCRoots_RemovePermanent(instance);
}

void InstanceHash_DeleteAll() {
    if (!g_InstanceHash) return;
    // The mask is itself the last bucket index, hence the inclusive bound: a mask of 63 means 64
    // buckets.
    for (int32_t b = 0; b <= g_InstanceHash->m_mask; ++b) {
        CHashBucket& bucket = g_InstanceHash->m_buckets[b];
        // Takes the first node again each time, since deleting it moves the next one to the front.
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

void Room_UpdateActivation(CRoom* room) {
    for (CInstance* instance = room->m_pFirstInactive; instance;) {
        // Read first, because Append clears the instance's own next pointer.
        CInstance* next = instance->m_pNext;
        if (!(instance->m_instanceFlags & INSTANCE_DEACTIVATED)) {
            Unlink(InactiveList(room), instance);
            Append(ActiveList(room), instance);
            instance->m_instanceFlags &= ~INSTANCE_ON_INACTIVE_LIST;
            if (instance->m_pObject) instance->m_pObject->AddInstance(instance);
        }
        instance = next;
    }
    // This pass also meets the instances just reactivated at the end of the list; their
    // deactivated flag is clear, so they stay.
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
