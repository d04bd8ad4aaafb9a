/*
 * Holds the running game's shared state as file-level globals: the current room, the frame number,
 * three pending lists and the instances carried between rooms. Frame scopes drive the number that
 * Run_CurrentFrame reports. Carried instances are added one by one, read back by index or id, and
 * then dropped together by Run_ClearCarried.
 */
#include "runtime/world/run_state.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "runtime/core/instance.h"

DispatchWatched<CRoom*> g_pCurrentRoom = nullptr;
int32_t g_CurrentRoomIndex = -1;
int64_t g_FrameDelta = 0;

namespace {
int64_t g_frameNumber = 0;
int g_framesRunning = 0;
}  // namespace

int64_t Run_CurrentFrame() { return g_framesRunning > 0 ? g_frameNumber : -1; }

RunFrameScope::RunFrameScope() {
    // Only the outermost scope starts a new number: with a depth of 0 and number 4 the frame
    // becomes 5, and a scope nested inside it still reads 5.
    if (g_framesRunning++ == 0) ++g_frameNumber;
}

RunFrameScope::~RunFrameScope() { --g_framesRunning; }

PointerList g_PendingActivation = {};
PointerList g_PendingObjectChange = {};
PointerList g_PendingLayerMove = {};

namespace {

// The persistent instances carried from the ending room into the next, with
// the names of the layers they leave (null: none); the two stay in step.
struct PersistentInstances {
    std::vector<CInstance*> instances;
    // Entry i names the layer of instances[i], so each add or clear must touch both vectors.
    std::vector<std::unique_ptr<std::string>> layers;
};
PersistentInstances g_PersistentInstances;

void RemoveFrom(PointerList& list, CInstance* instance) {
    for (int32_t i = 0; i < list.count; ++i) {
        if (list.items[i] != instance) continue;
        // Closes the gap by shifting, so the remaining entries keep their order: removing B from
        // A, B, C leaves A, C. Stopping at the first match relies on an instance being listed
        // once.
        for (int32_t j = i + 1; j < list.count; ++j) list.items[j - 1] = list.items[j];
        --list.count;
        return;
    }
}

}  // namespace

void Run_RemoveFromPendingLists(CInstance* instance) {
    Instance_NoteListChange();
    RemoveFrom(g_PendingActivation, instance);
    RemoveFrom(g_PendingObjectChange, instance);
    RemoveFrom(g_PendingLayerMove, instance);
}

void Run_ClearPendingLists() {
    Instance_NoteListChange();
    g_PendingActivation.count = 0;
    g_PendingObjectChange.count = 0;
    g_PendingLayerMove.count = 0;
}

int64_t Run_TakeCreationStamp() {
    // Post-increment: a counter at 7 returns 7 and stands at 8 afterwards.
    return g_InstanceCreationStamp++;
}

void Run_AddCarriedInstance(CInstance* instance, const char* layerName) {
    g_PersistentInstances.instances.push_back(instance);
    // The name is copied, so the caller's string need not outlive this call.
    g_PersistentInstances.layers.push_back(layerName ? std::make_unique<std::string>(layerName) : nullptr);
}

int Run_CarriedCount() {
    return int(g_PersistentInstances.instances.size());
}

bool Run_IsCarried(const CInstance* instance) {
    return std::find(g_PersistentInstances.instances.begin(), g_PersistentInstances.instances.end(), instance) != g_PersistentInstances.instances.end();
}

CInstance* Run_FindCarried(int32_t id) {
    for (CInstance* instance : g_PersistentInstances.instances)
        if (instance && instance->m_id == id) return instance;
    return nullptr;
}

CInstance* Run_CarriedInstance(int index) {
    return g_PersistentInstances.instances[size_t(index)];
}

const char* Run_CarriedLayer(int index) {
    const std::unique_ptr<std::string>& layer = g_PersistentInstances.layers[size_t(index)];
    // The text belongs to the list and is valid until Run_ClearCarried.
    return layer ? layer->c_str() : nullptr;
}

void Run_ClearCarried() {
    // Drops the pointers only; the instances themselves are not deleted here.
    g_PersistentInstances.instances.clear();
    g_PersistentInstances.layers.clear();
    g_PersistentInstances.instances.reserve(10);
    g_PersistentInstances.layers.reserve(10);
}
