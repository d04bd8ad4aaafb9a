// Interim bodies of the entry points in js_seams.h.
#include "runtime/script/js_seams.h"

#include "runtime/script/script_world.h"

// Turns a target number into one instance: -1 is self, -2 other, 100000 and up goes to
// Instance_FindAlive, -3 takes the first eligible active instance, 0 to 99999 the first eligible
// one of that object, and the rest give null.
CInstance* Instance_FirstOfTarget(CInstance* self, CInstance* other, int32_t target) {
    if (target == -1) return self;
    if (target == -2) return other;
    if (target >= 100000) return Instance_FindAlive(target);
    CInstance* first = nullptr;
    ScriptWorldVisit takeFirst = [](CInstance* instance, void* context) {
        if (!Instance_IsEligible(instance)) return true;
        *static_cast<CInstance**>(context) = instance;
        return false;
    };
    if (target == -3) {
        if (ScriptWorld_HasRoom() && g_ScriptWorld.forEachRoomActive)
            g_ScriptWorld.forEachRoomActive(takeFirst, &first);
    } else if (target >= 0 && g_ScriptWorld.forEachObjectInstance) {
        g_ScriptWorld.forEachObjectInstance(target, takeFirst, &first);
    }
    return first;
}
