// What the event passes share: the skip rule and the common walk over the
// instances of the objects that have an event. Used by the pass modules only.
#pragma once

#include <cstdint>

#include "runtime/core/chash.h"
#include "runtime/core/instance.h"
#include "runtime/world/event_passes.h"
#include "runtime/world/game_object.h"

// EventPass_Skipped for an instance known to be no newer than the pass.
inline bool EventPass_SkippedAlive(const CInstance* instance) {
    return instance->m_instanceFlags & (INSTANCE_DESTROYED | INSTANCE_DEACTIVATED | INSTANCE_AWAITING_MANAGED_DESTROY);
}

// Destroyed, deactivated and managed-destruction instances, and those created
// after the pass took its stamp, are skipped by every pass.
inline bool EventPass_Skipped(const CInstance* instance, int64_t stamp) {
    return EventPass_SkippedAlive(instance) || instance->m_creationStamp > stamp;
}

// The common walk: each object of the list (type, number), each of its direct
// instances, the next node taken before the visit.
// A handler may rebuild the lists (object_set_parent), so the list is read
// again for each object rather than kept across the calls.
// The objects for which `passOver` (given the object's index) is true are
// left out with all their instances.
template <class Visit, class PassOver>
void EventPass_ForEachInstanceWithEvent(int32_t type, int32_t number, int64_t stamp, Visit visit, PassOver passOver) {
    for (int32_t i = 0;; ++i) {
        int32_t count = 0;
        const int32_t* objects = ObjectLists_Get(type, number, &count);
        if (i >= count) break;
        if (passOver(objects[i])) continue;
        CObject* object = Object_FindByIndex(objects[i]);
        if (!object) continue;
        for (CObjectListNode* node = object->m_directInstances.m_pFirst; node;) {
            CObjectListNode* next = node->m_pNext;
            CInstance* instance = node->m_pInstance;
            if (instance && !EventPass_Skipped(instance, stamp)) visit(instance);
            node = next;
        }
    }
}

template <class Visit>
void EventPass_ForEachInstanceWithEvent(int32_t type, int32_t number, int64_t stamp, Visit visit) {
    EventPass_ForEachInstanceWithEvent(type, number, stamp, visit, [](int32_t) { return false; });
}

// An object with this many instances or more has the instances ahead of the
// one running fetched while it runs (EventPass_Raise).
constexpr int32_t kEventPassLookAheadFrom = 16384;

// The common walk raising (type, number) through PerformEventSafe, self and other the instance.
void EventPass_Raise(int32_t type, int32_t number, int64_t stamp);
