/*
 * Hands out instance ids, keeps the table that finds an instance by id, and undoes an instance's
 * ties when it goes. Ids noted from room data act as a floor under the counters, and taking an id
 * steps past those still in use. Release and the shutdown sweep both take the table entry out,
 * detach the instance and drop its collector root.
 */
#include "runtime/world/instance_registry.h"

#include <algorithm>
#include <climits>

#include "runtime/core/chash.h"
#include "runtime/core/object.h"
#include "runtime/core/instance.h"
#include "runtime/world/game_object.h"
#include "runtime/world/run_state.h"

int32_t g_NextInstanceId = 100000;
int32_t g_NextTileId = 10000000;

namespace {

// Half of the 32-bit maximum is 1073741823: a given 3000000000 is held to that, and -5 to 0,
// before narrowing.
constexpr int64_t kIdCeiling = INT32_MAX / 2;
int32_t g_highestDataId = 0;
int32_t g_highestDataTileId = 0;

int32_t Held(int64_t id) {
    return int32_t(std::clamp<int64_t>(id, 0, kIdCeiling));
}

void Detach(CInstance* instance) {
    instance->Unlink();
}

}  // namespace

// This may lower a counter, but not below the noted ids: with 100250 noted and 100200 given, it
// becomes 100250 and the next id tried is 100251.
void Instance_SetIdCounters(int64_t lastInstanceId, int64_t lastTileId) {
    g_NextInstanceId = std::max(Held(lastInstanceId), g_highestDataId);
    g_NextTileId = std::max(Held(lastTileId), g_highestDataTileId);
}

void Instance_NoteDataId(int64_t instanceId) {
    g_highestDataId = std::max(g_highestDataId, Held(instanceId));
    g_NextInstanceId = std::max(g_NextInstanceId, g_highestDataId);
}

void Instance_NoteDataTileId(int64_t tileId) {
    g_highestDataTileId = std::max(g_highestDataTileId, Held(tileId));
    g_NextTileId = std::max(g_NextTileId, g_highestDataTileId);
}

// The counters keep their values; only the floor for the next Instance_SetIdCounters goes.
void Instance_ForgetDataIds() {
    g_highestDataId = 0;
    g_highestDataTileId = 0;
}

// With the counter at 100004 and 100005 still held, this returns 100006.
int32_t Instance_TakeNextId() {
    // An id still held by a live instance (one a saved game brought back with
    // a counter behind it) is passed over: the id table must stay unambiguous.
    do ++g_NextInstanceId;
    while (Instance_FindById(g_NextInstanceId));
    return g_NextInstanceId;
}

void Instance_AddToHash(CInstance* instance) {
    if (g_InstanceHash) g_InstanceHash->Insert(instance->m_id, instance);
}

// The bucket comes from the present m_id, so the id must not change while the instance is in the
// table. Matching the record, not the id, spares another instance's entry under the same id.
void Instance_RemoveFromHash(CInstance* instance) {
    if (!g_InstanceHash) return;
    for (CHashNode* node = g_InstanceHash->BucketOf(instance->m_id).first; node; node = node->next) {
        if (node->value != instance) continue;
        g_InstanceHash->DeleteNode(node);
        return;
    }
}

void Instance_InstallObjectHooks() {
    g_QVObjectServices.instanceSetObjectIndex = Instance_SetObjectIndex;
    g_QVObjectServices.instanceDetach = Detach;
}

void Instance_SetObjectIndex(CInstance* instance, int32_t objectIndex, bool join) {
    instance->SetObjectIndex(objectIndex, join);
}

void Instance_MarkCollidingThroughAncestor(CInstance* instance) {
    CObject* object = instance->m_pObject;
    if (!object || (object->m_flags & (OBJECT_HAS_COLLISION | OBJECT_COLLIDES_THROUGH_ANCESTOR))) return;
    for (CObject* ancestor = object->m_pParent; ancestor; ancestor = ancestor->m_pParent) {
        if (ancestor->m_flags & (OBJECT_HAS_COLLISION | OBJECT_COLLIDES_THROUGH_ANCESTOR)) {
            // The flag goes on the object, so its other instances leave at the first test.
            object->AddCollisionFlags(OBJECT_COLLIDES_THROUGH_ANCESTOR);
            return;
        }
    }
}

void Instance_Release(CInstance* instance) {
    Instance_RemoveFromHash(instance);
    Detach(instance);
    GCRoots_RemovePermanent(instance);
}

void InstanceHash_DeleteAll() {
    if (!g_InstanceHash) return;
    for (int32_t b = 0; b <= g_InstanceHash->m_mask; ++b) {
        CHashBucket& bucket = g_InstanceHash->m_buckets[b];
        // Taking the bucket's first node afresh each time avoids reading a link from a deleted
        // one.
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
