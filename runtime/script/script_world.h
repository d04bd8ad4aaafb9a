// What variable access and `with` iteration ask of the layers that hold the
// room, the objects and the running interpreter. Each layer fills in its
// entries when it starts; while an entry is null its stated fallback applies,
// so the script runtime works (and is tested) before rooms exist.
#pragma once

#include <cstdint>

class CInstance;
class QVObjectBase;

// Called for each instance of a list in list order; false stops the walk.
using ScriptWorldVisit = bool (*)(CInstance* instance, void* context);

struct ScriptWorldServices {
    // True while there is a current room (fallback: false).
    bool (*hasRoom)();
    // The current room's active-instance list (fallback: empty).
    void (*forEachRoomActive)(ScriptWorldVisit visit, void* context);
    // True when the object table has that index (fallback: false).
    bool (*objectExists)(int32_t objectIndex);
    // The object's instance list, which holds the instances of its children
    // too (fallback: empty).
    void (*forEachObjectInstance)(int32_t objectIndex, ScriptWorldVisit visit, void* context);
    // Instances that changed object this step, and those whose activation
    // changed this step (fallback: empty).
    void (*forEachChangedObject)(ScriptWorldVisit visit, void* context);
    void (*forEachActivationChanged)(ScriptWorldVisit visit, void* context);
    // True when the instance's object or one of its ancestors has that index
    // (fallback: the instance's own object index equals it).
    bool (*instanceIsA)(CInstance* instance, int32_t objectIndex);
    // The object's name, null when no object has that index (fallback: null).
    const char* (*objectName)(int32_t objectIndex);
    // True when the instance's object is managed by the rollback link
    // (fallback: false).
    bool (*instanceIsManaged)(CInstance* instance);
    // Self, and the static struct of the code, of the running interpreter
    // frame (fallback: null).
    CInstance* (*frameSelf)();
    QVObjectBase* (*frameStaticStruct)();
    // The command-line option "-oldexec": code objects do not run (fallback: off).
    bool (*oldExec)();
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
