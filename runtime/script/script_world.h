// What variable access and `with` iteration ask of the layers that hold the
// room, the objects and the running interpreter. Every entry starts at the
// answer of a world with no room and no objects, written beside it, so the
// script runtime works (and is tested) before rooms exist; each layer fills
// in its entries at install.
#pragma once

#include <cstdint>

class CInstance;
class QVObjectBase;

// Called for each instance of a list in list order; false stops the walk.
using ScriptWorldVisit = bool (*)(CInstance* instance, void* context);

// The fallback of instanceIsA: the instance's own object index equals it.
bool ScriptWorld_OwnObjectIs(CInstance* instance, int32_t objectIndex);

struct ScriptWorldServices {
    // True while there is a current room (false).
    bool (*hasRoom)() = [] { return false; };
    // The current room's active-instance list (empty).
    void (*forEachRoomActive)(ScriptWorldVisit visit, void* context) = [](ScriptWorldVisit, void*) {};
    // True when the object table has that index (false).
    bool (*objectExists)(int32_t objectIndex) = [](int32_t) { return false; };
    // The object's instance list, which holds the instances of its children
    // too (empty).
    void (*forEachObjectInstance)(int32_t objectIndex, ScriptWorldVisit visit, void* context) =
        [](int32_t, ScriptWorldVisit, void*) {};
    // Instances that changed object this step, and those whose activation
    // changed this step (empty).
    void (*forEachChangedObject)(ScriptWorldVisit visit, void* context) = [](ScriptWorldVisit, void*) {};
    void (*forEachActivationChanged)(ScriptWorldVisit visit, void* context) = [](ScriptWorldVisit, void*) {};
    // True when the instance's object or one of its ancestors has that index.
    bool (*instanceIsA)(CInstance* instance, int32_t objectIndex) = ScriptWorld_OwnObjectIs;
    // The object's name, null when no object has that index (null).
    const char* (*objectName)(int32_t objectIndex) = [](int32_t) -> const char* { return nullptr; };
    // True when the instance's object is managed by the rollback link (false).
    bool (*instanceIsManaged)(CInstance* instance) = [](CInstance*) { return false; };
    // Self, and the static struct of the code, of the running interpreter
    // frame (none: null).
    CInstance* (*frameSelf)() = []() -> CInstance* { return nullptr; };
    QVObjectBase* (*frameStaticStruct)() = []() -> QVObjectBase* { return nullptr; };
    // The command-line option "-oldexec": code objects do not run (off).
    bool (*oldExec)() = [] { return false; };
    // Performs an event on every active instance (no instances: nothing).
    void (*performEventAll)(int32_t type, int32_t number) = [](int32_t, int32_t) {};
};
extern ScriptWorldServices g_ScriptWorld;

// The managed-write check of the rollback link: while the flag is on, writes
// into instances of managed objects are refused when the lock depth is above
// 0 (with the reason text), or when they store a reference to an unmanaged
// instance.
struct ManagedWriteCheck {
    bool check = false;
    int32_t lockDepth = 0;
    const char* reason = "No error";
};
extern ManagedWriteCheck g_ManagedWriteCheck;

// Conveniences over the services, with their fallbacks applied.
bool ScriptWorld_HasRoom();
// The object's name; "<undefined>" when no object has that index.
const char* Object_GetName(int32_t objectIndex);
bool ScriptWorld_InstanceIsA(CInstance* instance, int32_t objectIndex);
CInstance* ScriptWorld_FrameSelf();
// Neither destroyed, deactivated nor awaiting managed destruction.
bool Instance_IsEligible(const CInstance* instance);
// Neither destroyed nor awaiting managed destruction (reachable by its id).
bool Instance_IsAlive(const CInstance* instance);
// The instance of an id while it is alive, else null.
CInstance* Instance_FindAlive(int32_t id);
