// The module functions behind the instance builtins (instance_commands.h).
//
// Two rules keep walks safe while events run inside them:
//  - a target is collected into a list of its own before anything acts on
//    it (Collect), each instance once, so what an event does to the room's
//    and objects' lists cannot make the walk skip, repeat or run away;
//  - an instance that is destroyed by an event it runs during creation,
//    copy or object change is left alone after that event returns: no
//    further event runs on it and no flag of it changes.
#include "runtime/world/instance_commands.h"

#include <cfloat>
#include <unordered_set>

#include "runtime/core/chash.h"
#include "runtime/core/error_report.h"
#include "runtime/core/gc_hooks.h"
#include "runtime/core/instance.h"
#include "runtime/core/instance_services.h"
#include "runtime/core/object.h"
#include "runtime/core/service_census.h"
#include "runtime/core/value.h"
#include "runtime/script/console_log.h"
#include "runtime/script/script_world.h"
#include "runtime/world/event_dispatch.h"
#include "runtime/world/game_object.h"
#include "runtime/world/instance_iterator.h"
#include "runtime/world/instance_registry.h"
#include "runtime/world/room.h"
#include "runtime/world/room_services.h"
#include "runtime/world/run_state.h"
#include "runtime/world/run_world.h"

// Layer lookup and the rollback state are reached through these entries. They have to be filled
// before an instance is created on a layer or a managed one is destroyed.
InstanceCommandServices g_InstanceCommandServices;

namespace {

// An instance is live when none of these three flags is set.
constexpr uint32_t kStateFlags = INSTANCE_DESTROYED | INSTANCE_DEACTIVATED | INSTANCE_AWAITING_MANAGED_DESTROY;
constexpr uint32_t kOwnedBySequence = INSTANCE_SEQUENCE_MADE | INSTANCE_IN_SEQUENCE | INSTANCE_SEQUENCE_MADE_2;

// Instances awaiting managed destruction, for the rollback link.
int32_t g_awaitingManagedDestroy = 0;

// One filtered list of a room's instances. The items hold for the stored room only, and only while
// dirty is false; it starts dirty so that the first request builds it.
struct ListCache {
    std::vector<CInstance*> items;
    const CRoom* room = nullptr;
    bool dirty = true;
};
ListCache g_activeCache;
ListCache g_deactivatedCache;

// A record may also be a plain struct or null, so the kind is tested before instance fields are
// touched.
bool IsInstance(const QVObjectBase* record) {
    return record && record->m_kind == OBJECT_KIND_INSTANCE;
}

// Gone for the rest of a creation or change: its own event destroyed it.
bool Gone(const CInstance* instance) {
    return (instance->m_instanceFlags & (INSTANCE_DESTROYED | INSTANCE_AWAITING_MANAGED_DESTROY)) != 0;
}

// Compares all state flags at once: an instance both deactivated and destroyed does not match, and
// so cannot be activated from the deactivated list.
bool OnlyDeactivated(const CInstance* instance) {
    return (instance->m_instanceFlags & kStateFlags) == INSTANCE_DEACTIVATED;
}

// Goes by the flag of the object, not by INSTANCE_MANAGED of the instance. The lock counts in
// depth, so it holds until its depth is back to zero.
bool ManagedLockHeld(const CInstance* instance) {
    return instance->m_pObject && (instance->m_pObject->m_flags & OBJECT_MANAGED) &&
           g_ManagedWriteCheck.lockDepth > 0;
}

// Every instance record the target selects, each once, in walk order. For an
// object, only instances that are of it (or a descendant) now: one that
// changed into another object this step still sits in the old object's
// lists until the flush.
std::vector<CInstance*> Collect(CInstance* self, CInstance* other, int32_t target) {
    std::vector<CInstance*> out;
    std::unordered_set<CInstance*> seen;
    // Target numbers fall into three ranges: negative keywords, object indexes from 0 up to the id
    // base, and instance ids from there on. Only an object index needs the test of what the
    // instance is now.
    bool byObject = target >= 0 && target < TARGET_INSTANCE_ID_BASE;
    CInstanceIterator it;
    CInstanceIterator::Init(&it, target, self, other, false);
    while (CInstance* candidate = CInstanceIterator::Next(&it)) {
        // The insert comes last, so only accepted instances are remembered, and it answers false
        // when the same one is met again. State is not tested here: destroyed or deactivated
        // instances can be in the list, and callers have to check before they act.
        if (IsInstance(candidate) && (!byObject || Instance_IsA(candidate, target)) && seen.insert(candidate).second)
            out.push_back(candidate);
        CInstanceIterator::Advance(&it);
    }
    return out;
}

// Refills a cache unless it is clean and already for this room. A visitor forces the walk even
// then, because it has to be called for each kept instance. activeFirst selects which of the
// room's two lists is walked first.
template <class Keep>
void Rebuild(ListCache& cache, CRoom* room, InstanceListVisit visit, Keep keep, bool activeFirst) {
    if (!cache.dirty && cache.room == room && !visit) return;
    cache.items.clear();
    if (cache.items.capacity() < 32) cache.items.reserve(32);
    cache.room = room;
    // Cleared before the walk, not after: if a visitor changes the instances and marks the cache
    // dirty, the mark survives and the next request builds the list anew.
    cache.dirty = false;
    if (!room) return;
    // Read once before visitors run, so an activation they queue does not widen this walk.
    bool pending = g_PendingActivation.count > 0;
    CInstance* own = activeFirst ? room->m_pFirstActive : room->m_pFirstInactive;
    CInstance* waiting = activeFirst ? room->m_pFirstInactive : room->m_pFirstActive;
    for (CInstance* instance = own; instance; instance = instance->m_pNext) {
        if (!keep(instance)) continue;
        cache.items.push_back(instance);
        if (visit) visit(instance);
    }
    // While activations are pending, flags and storage disagree: an instance can be live and still
    // sit on the inactive list. Only then is the second list worth walking; without it the active
    // cache would miss such instances.
    if (!pending) return;
    for (CInstance* instance = waiting; instance; instance = instance->m_pNext) {
        if (!keep(instance)) continue;
        cache.items.push_back(instance);
        if (visit) visit(instance);
    }
}

// Without an owner the instance is left as it is. Otherwise the flags and both pointers are set
// together, and the write barrier tells the collector about the new link from instance to owner.
void PutOwner(CInstance* instance, QVObjectBase* owner) {
    if (!owner) return;
    instance->m_instanceFlags |= kOwnedBySequence;
    instance->m_pOwningSequence = owner;
    instance->m_pHeldObject = owner;
    GC_WriteBarrier(instance, owner);
}

// Pre-create, the struct's members, create; then the creation is finished.
void RunCreation(CInstance* instance, CInstance* creator, QVObjectBase* creationStruct) {
    // When the creator is null or a plain struct, the new instance stands as its own other.
    CInstance* other = IsInstance(creator) ? creator : instance;
    PerformEventSafe(instance, other, EVENT_PRECREATE, 0);
    if (Gone(instance)) return;
    // Copied between the two events so that the create event already sees the struct's values, and
    // so that they replace what pre-create set under the same names.
    Instance_CopyStructVariables(instance, creationStruct);
    PerformEventSafe(instance, other, EVENT_CREATE, 0);
    if (Gone(instance)) return;
    // Reached only by an instance that survived both events; one destroyed by its own event never
    // gets this flag here.
    instance->m_instanceFlags |= INSTANCE_CREATED;
}

// The room and object checks every creation makes first; null when refused.
CRoom* CreationRoom(int32_t object) {
    CRoom* room = g_pCurrentRoom;
    if (!room) return nullptr;
    if (!Object_Exists(object)) {
        Error_Report("Creating instance for non-existing object: %d", object);
        return nullptr;
    }
    return room;
}

// The room's new instance, with its owner; null when the room refused it.
CInstance* Made(CInstance* instance, QVObjectBase* owner) {
    // Owner and cache marks are settled before the caller runs the creation events, so code in
    // those events already finds the new instance in the room's lists.
    if (!instance) return nullptr;
    PutOwner(instance, owner);
    Instance_MarkListCachesDirty();
    return instance;
}

// Ends one instance in one of three ways: put off as a managed destroy, handed to PerformDestroy,
// or cleaned up here without a destroy event. A held managed lock is reported, while one already
// destroyed or deactivated is passed over silently.
void DestroyOne(CInstance* instance, bool performEvent, bool immediate) {
    if (ManagedLockHeld(instance)) {
        Error_ReportText(
            "Unable to destroy managed object during draw or destroy event and before the rollback start event.");
        return;
    }
    if (instance->m_instanceFlags & (INSTANCE_DESTROYED | INSTANCE_DEACTIVATED)) return;
    // While rollback runs, a managed instance is only marked unless immediate is asked for. The
    // mark is one of the state flags, so the instance stops being live at once although it is not
    // yet destroyed.
    if (!immediate && (instance->m_instanceFlags & INSTANCE_MANAGED) && g_InstanceCommandServices.rollbackRunning()) {
        // A repeated request changes nothing: marked at frame 120 and asked again at 122, the
        // instance keeps frame 120 and is counted once.
        if (instance->m_instanceFlags & INSTANCE_AWAITING_MANAGED_DESTROY) return;
        instance->m_instanceFlags |= INSTANCE_AWAITING_MANAGED_DESTROY;
        ++g_awaitingManagedDestroy;
        instance->m_managedDestroyFrame = g_InstanceCommandServices.rollbackCurrentFrame();
        // The wish for a destroy event is kept as a flag for later. It is cleared explicitly in
        // the other case, so that an older setting cannot stay behind.
        if (performEvent)
            instance->m_instanceFlags |= INSTANCE_MANAGED_DESTROY_EVENT;
        else
            instance->m_instanceFlags &= ~INSTANCE_MANAGED_DESTROY_EVENT;
        Instance_MarkListCachesDirty();
        return;
    }
    if (performEvent) {
        CInstance::PerformDestroy(instance);
        return;
    }
    // Clean-up runs even when the destroy event is not wanted, and before the destroyed flag is
    // set, so the instance still counts as live inside its own clean-up event.
    PerformEventSafe(instance, instance, EVENT_CLEANUP, 0);
    instance->m_instanceFlags |= INSTANCE_DESTROYED;
    Instance_NoteDestroyed(instance);
}

// For self and other, which may be null or a struct: the kind is tested before the flags are read.
bool LiveSingle(const CInstance* instance) {
    return IsInstance(instance) && Instance_IsLive(instance);
}

// Squared distances in single precision; better(candidate, best) decides.
template <class Better>
CInstance* Extreme(float x, float y, int32_t target, float start, Better better) {
    CRoom* room = g_pCurrentRoom;
    if (!room) return nullptr;
    std::vector<CInstance*> candidates;
    if (target == TARGET_ALL) {
        for (CInstance* instance = room->m_pFirstActive; instance; instance = instance->m_pNext)
            candidates.push_back(instance);
    } else if (target >= 0 && target < TARGET_INSTANCE_ID_BASE) {
        CObject* object = Object_FindByIndex(target);
        if (!object) return nullptr;
        for (CObjectListNode* node = object->m_allInstances.m_pFirst; node; node = node->m_pNext)
            if (node->m_pInstance) candidates.push_back(node->m_pInstance);
    } else {
        // Single instance ids and keywords other than all are not searched and give no instance.
        return nullptr;
    }
    CInstance* found = nullptr;
    float best = start;
    for (CInstance* instance : candidates) {
        // Filtered here because the room's and the object's lists can still hold instances that
        // are no longer live.
        if (!Instance_IsLive(instance)) continue;
        float dx = instance->m_x - x, dy = instance->m_y - y;
        float distance = dx * dx + dy * dy;
        // The comparison is strict, so of two instances equally far away the one met first is
        // kept. Squares order the same as true distances, which saves the root: offsets 3 and 4
        // compare as 25.
        if (!better(distance, best)) continue;
        best = distance;
        found = instance;
    }
    return found;
}

struct Region {
    float x1, y1, x2, y2;
};

Region MakeRegion(float left, float top, float width, float height) {
    return {left, top, left + width, top + height};
}

// True only when the box lies wholly beyond one edge, so an overlap or a mere touch counts as
// inside. With left 100 and width 50 the right edge is 150: a box starting at 150 is still inside,
// one starting at 151 is outside.
bool BoxOutside(CInstance* instance, const Region& r) {
    // The box is computed lazily; testing a dirty one would use the bounds from before the last
    // move or change.
    if (instance->m_instanceFlags & INSTANCE_BBOX_DIRTY) instance->ComputeBoundingBox();
    return instance->m_bboxTop > r.y2 || r.y1 > instance->m_bboxBottom || instance->m_bboxLeft > r.x2 ||
           r.x1 > instance->m_bboxRight;
}

// Only the success of the lookup matters; the sprite details are thrown away.
bool HasSprite(int32_t sprite) {
    CInstanceSpriteInfo info{};
    return g_InstanceServices.spriteInfo(sprite, &info);
}

// The "not me" option works by bringing self back after the others, not by sparing it in the loop.
// A self that is destroyed or waiting for its managed destroy stays as it is.
void ActivateSelfAgain(CInstance* self) {
    if (!IsInstance(self)) return;
    if (self->m_instanceFlags & (INSTANCE_DESTROYED | INSTANCE_AWAITING_MANAGED_DESTROY)) return;
    if (self->m_instanceFlags & INSTANCE_DEACTIVATED) self->Activate();
}

void CompleteObjectChange(CInstance* instance) {
    instance->FinishObjectChange();
}

}  // namespace

// Decided by flags alone, not by the list that stores the instance: one activated this step is
// live while it still waits on the inactive list. Null is not live.
bool Instance_IsLive(const CInstance* instance) {
    return instance && !(instance->m_instanceFlags & kStateFlags);
}

// ---- Creation --------------------------------------------------------------------------

CInstance* Instance_CreateDepth(int32_t object, float x, float y, int32_t depth, QVObjectBase* owner,
                                QVObjectBase* creationStruct, CInstance* creator) {
    CRoom* room = CreationRoom(object);
    if (!room) return nullptr;
    CInstance* instance = Made(room->CreateInstanceAtDepth(x, y, float(depth), object), owner);
    if (instance) RunCreation(instance, creator, creationStruct);
    // The instance is returned even when its own event destroyed it, so a result that is not null
    // does not prove it is live.
    return instance;
}

CInstance* Instance_CreateLayer(int32_t object, float x, float y, int32_t layerId, QVObjectBase* owner,
                                QVObjectBase* creationStruct, CInstance* creator) {
    CRoom* room = CreationRoom(object);
    if (!room) return nullptr;
    CLayer* layer = g_InstanceCommandServices.layerFind(room, layerId);
    // An unknown layer id only writes to the debug log, whereas an unknown layer name in the
    // function below raises an error.
    if (!layer) {
        Log_Debug("Specified layer does not exist\n");
        return nullptr;
    }
    CInstance* instance = Made(room->CreateInstanceOnLayer(x, y, layer, object), owner);
    if (instance) RunCreation(instance, creator, creationStruct);
    return instance;
}

CInstance* Instance_CreateLayerByName(int32_t object, float x, float y, const char* layerName, QVObjectBase* owner,
                                      QVObjectBase* creationStruct, CInstance* creator) {
    CRoom* room = CreationRoom(object);
    if (!room) return nullptr;
    CLayer* layer = g_InstanceCommandServices.layerFindByName(room, layerName ? layerName : "");
    if (!layer) {
        Error_Report("instance_create_layer :: specified layer \"%s\" does not exist", layerName ? layerName : "");
        return nullptr;
    }
    CInstance* instance = Made(room->CreateInstanceOnLayer(x, y, layer, object), owner);
    if (instance) RunCreation(instance, creator, creationStruct);
    return instance;
}

CInstance* Command_InstanceCopy(CInstance* self, bool performEvent) {
    CRoom* room = g_pCurrentRoom;
    if (!room) return nullptr;
    if (!IsInstance(self)) {
        Error_ReportText("instance_copy : source is not an instance");
        return nullptr;
    }
    // The copy takes every state of self but the next free id, then the room
    // registers it at the end of its active list.
    int32_t id = Instance_TakeNextId();
    auto* copy = new CInstance(self->m_x, self->m_y, id, self->m_objectIndex, false);
    copy->CopyFrom(self, true);
    // Set again because CopyFrom has just written the state of self over the copy.
    copy->m_id = id;
    // These flags say where self is stored or queued. The copy is in none of those places yet, and
    // keeping them would make later code look for it there.
    copy->m_instanceFlags &= ~(INSTANCE_ON_LAYER | INSTANCE_ON_INACTIVE_LIST | INSTANCE_OBJECT_CHANGED |
                               INSTANCE_CARRIED | INSTANCE_IN_COLLISION_TREE);
    room->AddInstanceCopy(copy);
    Instance_MarkListCachesDirty();
    if (performEvent) {
        // The flag came over from self and would claim a finished creation; RunCreation sets it
        // again if the copy survives its events. Without events the copy keeps the value of self.
        copy->m_instanceFlags &= ~INSTANCE_CREATED;
        RunCreation(copy, self, nullptr);
    }
    return copy;
}

// ---- Destruction -----------------------------------------------------------------------

void Instance_Destroy(CInstance* self, CInstance* other, int32_t target, bool performEvent, bool immediate) {
    // The list is complete before the first event runs. If destroying one instance also destroys a
    // later one, DestroyOne sees its flag and passes over it.
    for (CInstance* instance : Collect(self, other, target)) DestroyOne(instance, performEvent, immediate);
}

// Uses the same defaults as the script builtin, self and with event; a change to one belongs in
// the other too.
void F_InstanceDestroy_Direct(CInstance* self, CInstance* other, int argc, RValue* args) {
    int32_t target = argc >= 1 ? RValue_ToInt32(&args[0]) : TARGET_SELF;
    bool performEvent = argc >= 2 ? RValue_ToBool(&args[1]) : true;
    Instance_Destroy(self, other, target, performEvent, false);
}

// Any answer but 0 means it exists: for an object this is the count, so three live instances give
// 3 rather than 1.
int32_t F_InstanceExists_Direct(CInstance* self, CInstance* other, int32_t target) {
    if (target == TARGET_OTHER) return LiveSingle(other) ? 1 : 0;
    if (target == TARGET_SELF) return LiveSingle(self) ? 1 : 0;
    return Command_InstanceNumber(self, other, target);
}

// ---- Queries ---------------------------------------------------------------------------

int32_t Command_InstanceNumber(CInstance* self, CInstance* other, int32_t target) {
    if (target == TARGET_SELF) return LiveSingle(self) ? 1 : 0;
    if (target == TARGET_OTHER) return LiveSingle(other) ? 1 : 0;
    CRoom* room = g_pCurrentRoom;
    if (!room) return 0;
    int32_t count = 0;
    if (target == TARGET_ALL) {
        for (CInstance* instance = room->m_pFirstActive; instance; instance = instance->m_pNext)
            if (Instance_IsLive(instance)) ++count;
        return count;
    }
    // An id names one instance at most, so the count is 1 or 0.
    if (target >= TARGET_INSTANCE_ID_BASE) {
        CInstance* instance = Instance_FindById(target);
        return instance && Instance_IsLive(instance) ? 1 : 0;
    }
    if (target < 0) return 0;
    CObject* object = Object_FindByIndex(target);
    if (!object) return 0;
    // Instances that changed object this step are left out here and judged by their present object
    // in the next loop. Say object 5 lists four live ones and one has just become object 9: this
    // loop gives 3 for object 5, and the next adds the fourth only if 9 descends from 5.
    for (CObjectListNode* node = object->m_allInstances.m_pFirst; node; node = node->m_pNext) {
        CInstance* instance = node->m_pInstance;
        if (instance && Instance_IsLive(instance) && !(instance->m_instanceFlags & INSTANCE_OBJECT_CHANGED)) ++count;
    }
    for (int32_t i = 0; i < g_PendingObjectChange.count; ++i) {
        auto* instance = static_cast<CInstance*>(g_PendingObjectChange.items[i]);
        if (Instance_IsLive(instance) && Instance_IsA(instance, target)) ++count;
    }
    for (int32_t i = 0; i < g_PendingActivation.count; ++i) {
        auto* instance = static_cast<CInstance*>(g_PendingActivation.items[i]);
        // One that also changed object this step was counted just above.
        if (instance->m_instanceFlags & INSTANCE_OBJECT_CHANGED) continue;
        // The inactive-list flag shows that the move is still to come; one already moved is not
        // added by this loop.
        if (Instance_IsLive(instance) && (instance->m_instanceFlags & INSTANCE_ON_INACTIVE_LIST) &&
            Instance_IsA(instance, target))
            ++count;
    }
    return count;
}

// The walk of Collect, stopped at the instance asked for: the first one of
// an object, which code asks for "the" controller many times a frame, is
// found without a list and a set of the rest.
CInstance* Command_InstanceFind(CInstance* self, CInstance* other, int32_t target, int32_t n) {
    // n counts from 0, and a negative one finds nothing.
    if (n < 0) return nullptr;
    std::unordered_set<CInstance*> live;
    const bool byObject = target >= 0 && target < TARGET_INSTANCE_ID_BASE;
    CInstanceIterator it;
    CInstanceIterator::Init(&it, target, self, other, false);
    while (CInstance* candidate = CInstanceIterator::Next(&it)) {
        if (IsInstance(candidate) && (!byObject || Instance_IsA(candidate, target)) && Instance_IsLive(candidate)) {
            if (n == 0) return candidate;
            // The set counts different live instances, since the walk may meet one twice. For n =
            // 2 the third new one brings the size to 3, which is n + 1, and is the answer.
            if (live.insert(candidate).second && int32_t(live.size()) == n + 1) return candidate;
        }
        CInstanceIterator::Advance(&it);
    }
    return nullptr;
}

CInstance* Command_InstanceNearest(float x, float y, int32_t target) {
    return Extreme(x, y, target, FLT_MAX, [](float distance, float best) { return distance < best; });
}

// Starting from -1 lets an instance exactly at the point win, as its distance 0 is still greater;
// a start of 0 would find nothing there.
CInstance* Command_InstanceFurthest(float x, float y, int32_t target) {
    return Extreme(x, y, target, -1.0f, [](float distance, float best) { return distance > best; });
}

// ---- Object change ---------------------------------------------------------------------

void Command_InstanceChange(CInstance* instance, int32_t object, bool performEvents) {
    // The kind is tested first because the lock check reads the instance's object. A record that
    // is no instance falls through to its own error below.
    if (IsInstance(instance) && ManagedLockHeld(instance)) {
        Error_Report("Unable to change managed object: %s", g_ManagedWriteCheck.reason);
        return;
    }
    if (!Object_Exists(object)) {
        Error_Report("Asking to change into non-existing object: %d", object);
        return;
    }
    if (!IsInstance(instance)) {
        Error_ReportText("not an instance");
        return;
    }
    // Changing into the same object does nothing at all, so no events run either.
    if (instance->m_objectIndex == object) return;
    if (!performEvents) {
        instance->ChangeObject(object);
        return;
    }
    // An instance whose destroy is already marked as done does not run the destroy and clean-up
    // events a second time.
    if (!(instance->m_instanceFlags & INSTANCE_DESTROY_DONE)) {
        PerformEventSafe(instance, instance, EVENT_DESTROY, 0);
        if (Gone(instance)) return;
        PerformEventSafe(instance, instance, EVENT_CLEANUP, 0);
        if (Gone(instance)) return;
    }
    // The events above run as the old object and those below as the new one, so the change has to
    // stay between them.
    instance->ChangeObject(object);
    PerformEventSafe(instance, instance, EVENT_PRECREATE, 0);
    if (Gone(instance)) return;
    PerformEventSafe(instance, instance, EVENT_CREATE, 0);
}

// ---- Activation ------------------------------------------------------------------------

void Command_DeactivateAll(CInstance* self, bool notMe) {
    // Copied on purpose: the function returns the shared cache, and a rebuild while the loop runs
    // would clear the list being walked. The activation functions below copy for the same reason.
    std::vector<CInstance*> active = Room_GetActiveInstances(g_pCurrentRoom);
    for (CInstance* instance : active)
        if (Instance_IsLive(instance)) instance->Deactivate();
    if (notMe) ActivateSelfAgain(self);
}

void Command_DeactivateObject(CInstance* self, CInstance* other, int32_t target) {
    for (CInstance* instance : Collect(self, other, target))
        if (Instance_IsLive(instance)) instance->Deactivate();
}

// Works from bounding boxes, with inside choosing whether those in the region or those out of it
// are deactivated. Candidates are gathered first, so that deactivating one cannot disturb the walk
// along the room's links.
void Command_DeactivateRegion(CInstance* self, float left, float top, float width, float height, bool inside,
                              bool notMe) {
    CRoom* room = g_pCurrentRoom;
    if (!room) return;
    Region region = MakeRegion(left, top, width, height);
    std::vector<CInstance*> candidates;
    for (CInstance* instance = room->m_pFirstActive; instance; instance = instance->m_pNext)
        candidates.push_back(instance);
    // Instances with a pending activation are live but still linked in the inactive list, so that
    // list is searched as well.
    if (g_PendingActivation.count > 0)
        for (CInstance* instance = room->m_pFirstInactive; instance; instance = instance->m_pNext)
            candidates.push_back(instance);
    for (CInstance* instance : candidates) {
        if (!Instance_IsLive(instance)) continue;
        // With inside true this picks boxes that are not outside (false != true); with inside
        // false it picks those that are (true != false).
        if (BoxOutside(instance, region) != inside) instance->Deactivate();
    }
    if (notMe) ActivateSelfAgain(self);
}

void Command_ActivateAll() {
    std::vector<CInstance*> deactivated = Room_GetDeactivatedInstances(g_pCurrentRoom);
    for (CInstance* instance : deactivated) {
        if (!OnlyDeactivated(instance)) continue;
        // Only one stored on the inactive list has a move to make.
        if (instance->m_instanceFlags & INSTANCE_ON_INACTIVE_LIST)
            PointerList_AddUnique(&g_PendingActivation, instance);
        // The flag drops at once, so the instance counts as live for the rest of the step while
        // its move between lists waits in the pending list.
        instance->SetDeactivated(false);
    }
}

// Self, other and single ids are activated directly without walking the room; only an object or
// all needs the list of deactivated instances.
void Instance_ActivateTarget(CInstance* self, CInstance* other, int32_t target) {
    auto activate = [](CInstance* instance) {
        if (IsInstance(instance) && !(instance->m_instanceFlags & INSTANCE_DESTROYED) &&
            (instance->m_instanceFlags & INSTANCE_DEACTIVATED))
            instance->Activate();
    };
    if (target == TARGET_SELF || target == TARGET_OTHER) {
        activate(target == TARGET_SELF ? self : other);
        return;
    }
    if (target >= TARGET_INSTANCE_ID_BASE) {
        activate(Instance_FindById(target));
        return;
    }
    // Other keywords and unknown object indexes are ignored without a report.
    if (target != TARGET_ALL && (target < 0 || !Object_Exists(target))) return;
    std::vector<CInstance*> deactivated = Room_GetDeactivatedInstances(g_pCurrentRoom);
    for (CInstance* instance : deactivated)
        if (target == TARGET_ALL || Instance_IsA(instance, target)) activate(instance);
}

void Command_ActivateRegion(float left, float top, float width, float height, bool inside) {
    Region r = MakeRegion(left, top, width, height);
    std::vector<CInstance*> deactivated = Room_GetDeactivatedInstances(g_pCurrentRoom);
    for (CInstance* instance : deactivated) {
        bool outside;
        // With neither sprite nor mask there is no box to test, so the position is tested as a
        // point. The edges count as inside here too.
        if (HasSprite(instance->m_spriteIndex) || HasSprite(instance->m_maskIndex))
            outside = BoxOutside(instance, r);
        else
            outside = instance->m_y > r.y2 || r.y1 > instance->m_y || instance->m_x > r.x2 || instance->m_x < r.x1;
        // The same choice as in Command_DeactivateRegion. Gone is asked again because the list was
        // taken before the loop began.
        if (outside != inside && !Gone(instance)) instance->Activate();
    }
}

// ---- The room's cached lists -----------------------------------------------------------

const std::vector<CInstance*>& Room_GetActiveInstances(CRoom* room, InstanceListVisit visit) {
    // The reference points into the shared cache and its contents last only until the next
    // rebuild, so callers that change instances while looping need a copy.
    Rebuild(g_activeCache, room, visit, Instance_IsLive, true);
    return g_activeCache.items;
}

const std::vector<CInstance*>& Room_GetDeactivatedInstances(CRoom* room, InstanceListVisit visit) {
    Rebuild(g_deactivatedCache, room, visit, OnlyDeactivated, false);
    return g_deactivatedCache.items;
}

// Marks both lists, since creating, copying or postponing the end of an instance calls for no
// knowledge of which one holds it.
void Instance_MarkListCachesDirty() {
    Instance_NoteListChange();
    g_activeCache.dirty = true;
    g_deactivatedCache.dirty = true;
}

// The lists are kept for one room at a time and know it by its address: a
// room that ends (or goes) marks the ones it holds, so neither its next visit
// nor a room given its memory is handed the instances it had then.
void Room_MarkListCachesDirty(const CRoom* room) {
    Instance_NoteListChange();
    for (ListCache* cache : {&g_activeCache, &g_deactivatedCache})
        if (cache->room == room) cache->dirty = true;
}

namespace {
// Raised by Instance_NoteDestroyed and lowered only through Instance_ClearDestroyedNote.
bool g_destroyedSinceSweep = false;
}  // namespace

// Only the cache that can hold the instance is marked, chosen by its deactivated flag; the other
// list is unaffected and keeps its contents.
void Instance_NoteDestroyed(CInstance* instance) {
    Instance_NoteListChange();
    (instance->m_instanceFlags & INSTANCE_DEACTIVATED ? g_deactivatedCache : g_activeCache).dirty = true;
    g_destroyedSinceSweep = true;
}

bool Instance_DestroyedSinceSweep() { return g_destroyedSinceSweep; }
void Instance_ClearDestroyedNote() { g_destroyedSinceSweep = false; }

// Hooks this module into the run world and room services, which reach object changes, cache marks
// and physics bodies through these entries.
void InstanceCommands_Install() {
    ServiceCensus_Add("InstanceCommandServices", g_InstanceCommandServices);
    g_RunWorld.completeObjectChange = CompleteObjectChange;
    g_RunWorld.roomMarkCachesDirty = [](CRoom* room) { Room_MarkListCachesDirty(room); };
    g_RoomServices.createPhysicsBody = [](CInstance* instance, CRoom* room) { instance->CreatePhysicsBody(room); };
    // A new start must not be given lists or a waiting count left from the one before.
    Instance_MarkListCachesDirty();
    g_awaitingManagedDestroy = 0;
}
