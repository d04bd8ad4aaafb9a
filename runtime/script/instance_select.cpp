/*
 * Resolves a target code to one instance by walking the lists that g_ScriptWorld's callbacks
 * expose, ending each walk at the first eligible hit. Instance_FirstOfTarget sorts the code by
 * range and sends object indexes to Instance_FirstOfObject, which tries three lists in a fixed
 * order; Instance_LatestOfObject tries the same three in reverse. Nothing is cached, so a call
 * sees the lists as they stand.
 */
#include "runtime/script/instance_select.h"

#include "runtime/script/script_world.h"
#include "runtime/script/variable_access.h"

namespace {

// The walk takes a plain function pointer, which can't capture, so the match travels through the
// void context. Returning true moves on to the next instance, false ends the walk.
template <typename Match>
CInstance* FirstEligible(void (*walk)(ScriptWorldVisit, void*), Match&& match) {
    struct Search {
        Match* match;
        CInstance* found;
    } search{&match, nullptr};
    // An unset walk counts as an empty list.
    if (!walk) return nullptr;
    walk(
        [](CInstance* instance, void* context) {
            auto* s = static_cast<Search*>(context);
            if (!Instance_IsEligible(instance) || !(*s->match)(instance)) return true;
            s->found = instance;
            return false;
        },
        &search);
    return search.found;
}

// The object's own list is only walked for an object that exists.
CInstance* FirstInObjectList(int32_t objectIndex) {
    if (!g_ScriptWorld.objectExists(objectIndex)) return nullptr;
    CInstance* found = nullptr;
    g_ScriptWorld.forEachObjectInstance(
        objectIndex,
        [](CInstance* instance, void* context) {
            if (!Instance_IsEligible(instance)) return true;
            *static_cast<CInstance**>(context) = instance;
            return false;
        },
        &found);
    return found;
}

CInstance* FirstChangedMatch(int32_t objectIndex) {
    return FirstEligible(g_ScriptWorld.forEachChangedObject,
                         [objectIndex](CInstance* i) { return ScriptWorld_InstanceIsA(i, objectIndex); });
}

CInstance* FirstActivationMatch(int32_t objectIndex) {
    return FirstEligible(g_ScriptWorld.forEachActivationChanged,
                         [objectIndex](CInstance* i) { return ScriptWorld_InstanceIsA(i, objectIndex); });
}

}  // namespace

CInstance* Instance_FirstActive() {
    if (!ScriptWorld_HasRoom()) return nullptr;
    return FirstEligible(g_ScriptWorld.forEachRoomActive, [](CInstance*) { return true; });
}

CInstance* Instance_FirstOfObject(int32_t objectIndex) {
    if (CInstance* found = FirstInObjectList(objectIndex)) return found;
    if (CInstance* found = FirstChangedMatch(objectIndex)) return found;
    return FirstActivationMatch(objectIndex);
}

CInstance* Instance_LatestOfObject(int32_t objectIndex) {
    if (CInstance* found = FirstActivationMatch(objectIndex)) return found;
    if (CInstance* found = FirstChangedMatch(objectIndex)) return found;
    return FirstInObjectList(objectIndex);
}

// Ids must be tested before object indexes, since an id also passes target >= 0: 99999 is an
// object index, 100000 an id.
CInstance* Instance_FirstOfTarget(CInstance* self, CInstance* other, int32_t target) {
    if (target == TARGET_SELF) return self;
    if (target == TARGET_OTHER) return other;
    if (target == TARGET_ALL) return Instance_FirstActive();
    if (target >= TARGET_INSTANCE_BASE) return Instance_FindAlive(target);
    if (target >= 0) return Instance_FirstOfObject(target);
    return nullptr;
}
