/*
 * Holds the current room and three lists of instances whose change is waiting, with the steps that
 * take one instance off all three lists or empty them.
 */
#include "runtime/host/run_state.h"

#include "runtime/core/instance.h"

CRoom* g_pCurrentRoom = nullptr;
int32_t g_CurrentRoomIndex = -1;

PointerList g_PendingActivation = {};
PointerList g_PendingObjectChange = {};
PointerList g_PendingLayerMove = {};

namespace {

void RemoveFrom(PointerList& list, CInstance* instance) {
    for (int32_t i = 0; i < list.count; ++i) {
        if (list.items[i] != instance) continue;
        // Shifting keeps the order of the instances behind the gap; stopping at the first match
        // relies on each being listed once.
        for (int32_t j = i + 1; j < list.count; ++j) list.items[j - 1] = list.items[j];
        --list.count;
        return;
    }
}

}  // namespace

void Run_RemoveFromPendingLists(CInstance* instance) {
    RemoveFrom(g_PendingActivation, instance);
    RemoveFrom(g_PendingObjectChange, instance);
    RemoveFrom(g_PendingLayerMove, instance);
}

void Run_ClearPendingLists() {
    g_PendingActivation.count = 0;
    g_PendingObjectChange.count = 0;
    g_PendingLayerMove.count = 0;
}

int64_t Run_TakeCreationStamp() {
    return g_InstanceCreationStamp++;
}
