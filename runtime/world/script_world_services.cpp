// The script runtime asks the host about objects, the current room and the
// pending lists through its world services; these are the host's answers.
#include "runtime/core/chash.h"
#include "runtime/core/instance.h"
#include "runtime/core/runner_flags.h"
#include "runtime/script/script_world.h"
#include "runtime/world/event_dispatch.h"
#include "runtime/world/game_object.h"
#include "runtime/world/room.h"
#include "runtime/world/run_state.h"

namespace {

// Lists are walked with the next link taken before the visit, so a visit may
// unlink the instance it is given.
void VisitRoomActive(ScriptWorldVisit visit, void* context) {
    // Without a current room nothing is visited. A visit that returns false ends the walk early,
    // here and in the two walks below.
    if (!g_pCurrentRoom) return;
    for (CInstance* instance = g_pCurrentRoom->m_pFirstActive; instance;) {
        CInstance* next = instance->m_pNext;
        if (!visit(instance, context)) return;
        instance = next;
    }
}

void VisitObjectInstances(int32_t objectIndex, ScriptWorldVisit visit, void* context) {
    CObject* object = Object_FindByIndex(objectIndex);
    if (!object) return;
    for (CObjectListNode* node = object->m_allInstances.m_pFirst; node;) {
        CObjectListNode* next = node->m_pNext;
        // A node without an instance is stepped over and does not end the walk.
        if (node->m_pInstance && !visit(node->m_pInstance, context)) return;
        node = next;
    }
}

void VisitList(const PointerList& list, ScriptWorldVisit visit, void* context) {
    // The count is read again on each turn, so an entry appended during a visit is reached too.
    for (int32_t i = 0; i < list.count; ++i)
        if (!visit(static_cast<CInstance*>(list.items[i]), context)) return;
}

}  // namespace

bool Instance_IsA(const CInstance* instance, int32_t objectIndex) {
    if (!instance) return false;
    // The instance's own object is compared first, so an exact match needs no object lookup.
    // Otherwise the object must exist and have objectIndex among its parents, as IsChildOf
    // decides.
    if (instance->m_objectIndex == objectIndex) return true;
    const CObject* object = Object_FindByIndex(instance->m_objectIndex);
    return object && object->IsChildOf(objectIndex);
}

// Fills the script runtime's table with this file's walks and small adapters. The adapters read
// the globals when they are called, not at install, so later changes of room, lists or flags show
// in the answers.
void Events_InstallScriptWorld() {
    ScriptWorldServices& s = g_ScriptWorld;
    s.hasRoom = [] { return g_pCurrentRoom != nullptr; };
    s.forEachRoomActive = VisitRoomActive;
    s.objectExists = Object_Exists;
    s.forEachObjectInstance = VisitObjectInstances;
    s.forEachChangedObject = [](ScriptWorldVisit visit, void* context) {
        VisitList(g_PendingObjectChange, visit, context);
    };
    s.forEachActivationChanged = [](ScriptWorldVisit visit, void* context) {
        VisitList(g_PendingActivation, visit, context);
    };
    s.instanceIsA = [](CInstance* instance, int32_t objectIndex) {
        return Instance_IsA(instance, objectIndex);
    };
    s.objectName = [](int32_t objectIndex) -> const char* {
        CObject* object = Object_FindByIndex(objectIndex);
        // An index that names no object gives null; otherwise this is the object's own name
        // pointer, not a copy.
        return object ? object->m_pName : nullptr;
    };
    s.instanceIsManaged = [](CInstance* instance) {
        // Goes by the object the instance points to, not by a lookup of its index; a null
        // instance, or one without an object, counts as not managed.
        return instance && instance->m_pObject && (instance->m_pObject->m_flags & OBJECT_MANAGED) != 0;
    };
    // The flag is inverted: the old way is reported exactly while newCodeExecution is off.
    s.oldExec = [] { return !g_RunnerFlags.newCodeExecution; };
    s.performEventAll = PerformEventAll;
}
