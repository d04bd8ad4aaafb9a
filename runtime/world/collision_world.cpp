// The collision tree's bookkeeping and the per-step collision-event pass.
//
// Which instances are in the tree (the admission rule): those of objects that
// take part in collisions (flag 0x10) when every object collides because a
// query asked for all, or their object has collision events or was asked for
// by a query (flags 0x28), or they are solid; never managed instances while a
// rollback game runs. Their entries are refreshed lazily: a change puts the
// instance on the dirty list and the next pass or query re-files it.
//
// The check list holds the instances whose collisions the next pass looks
// for: those of objects with collision events that moved or changed shape,
// were made, were the second of a touching pair, or show an animated precise
// mask. A step in which nothing moved costs almost nothing.
#include <memory>
#include <vector>

#include "runtime/core/chash.h"
#include "runtime/core/instance.h"
#include "runtime/sprite/sprite.h"
#include "runtime/sprite/sprite_table.h"
#include "runtime/world/collision.h"
#include "runtime/world/event_dispatch.h"
#include "runtime/world/game_object.h"
#include "runtime/world/instance_commands.h"
#include "runtime/world/room.h"
#include "runtime/world/run_state.h"

uint32_t g_CollisionExcludeMask =
    INSTANCE_DESTROYED | INSTANCE_DEACTIVATED | INSTANCE_IN_COLLISION_TREE | INSTANCE_AWAITING_MANAGED_DESTROY;
bool g_AllObjectsCollide = false;

namespace {

constexpr int32_t kNodesPerBlock = 1024;
// Object flags: collision events (its own or as the other object), takes
// part in collisions at all, a query asked for its instances.
constexpr uint32_t kObjectHasCollision = OBJECT_HAS_COLLISION;
constexpr uint32_t kObjectCollides = OBJECT_NEW;
constexpr uint32_t kObjectQueried = OBJECT_COLLIDES_THROUGH_ANCESTOR;
constexpr uint32_t kObjectInTree = kObjectHasCollision | kObjectQueried;
constexpr uint32_t kNotLive = INSTANCE_DESTROYED | INSTANCE_DEACTIVATED | INSTANCE_AWAITING_MANAGED_DESTROY;

std::unique_ptr<RTree> g_tree;

// A doubly linked list through one of the instance's collision links; adding
// puts an instance at the front, after taking it off if it was on already.
class InstanceList {
public:
    explicit InstanceList(CInstanceCollisionLink CInstance::*link) : m_link(link) {}
    CInstance* First() const { return m_first; }
    CInstance* Next(const CInstance* instance) const { return (instance->*m_link).next; }
    int32_t Count() const { return m_count; }
    void PushFront(CInstance* instance) {
        Unlink(instance);
        CInstanceCollisionLink& l = instance->*m_link;
        l.prev = nullptr;
        l.next = m_first;
        if (m_first) (m_first->*m_link).prev = instance;
        m_first = instance;
        l.linked = true;
        ++m_count;
    }
    void Unlink(CInstance* instance) {
        CInstanceCollisionLink& l = instance->*m_link;
        if (!l.linked) return;
        if (l.prev)
            (l.prev->*m_link).next = l.next;
        else
            m_first = l.next;
        if (l.next) (l.next->*m_link).prev = l.prev;
        l = CInstanceCollisionLink{};
        --m_count;
    }
    void Clear() {
        while (m_first) Unlink(m_first);
    }

private:
    CInstanceCollisionLink CInstance::*m_link;
    CInstance* m_first = nullptr;
    int32_t m_count = 0;
};

InstanceList g_dirty(&CInstance::m_collisionDirtyLink);
InstanceList g_check(&CInstance::m_collisionCheckLink);
int32_t g_passNumber = 0;

struct Pair {
    CInstance* a;
    CInstance* b;
};
std::vector<Pair> g_pairs;

bool Admitted(const CInstance* instance) {
    const CObject* object = instance->m_pObject;
    if (!object || !(object->m_flags & kObjectCollides)) return false;
    if (!g_AllObjectsCollide && !(object->m_flags & kObjectInTree) && !(instance->m_instanceFlags & INSTANCE_SOLID))
        return false;
    return !((instance->m_instanceFlags & INSTANCE_MANAGED) && Collision_RollbackActive());
}

void** LeafSlot(CInstance* instance) {
    return &instance->m_collisionTreeLeaf;
}

std::unique_ptr<RTree> MakeTree() {
    return std::make_unique<RTree>(kNodesPerBlock, LeafSlot);
}

void RemoveEntry(CInstance* instance) {
    g_tree->Remove(instance);
    instance->m_collisionTreeEntry = false;
}

void InsertEntry(CInstance* instance) {
    Collision_Tree()->Insert(instance, Collision_InstanceBox(instance));
    instance->m_collisionTreeEntry = true;
    instance->m_instanceFlags |= INSTANCE_IN_COLLISION_TREE;
}

// An empty tree; the instances the old one held know they have no entry.
void NewTree() {
    if (g_tree)
        g_tree->Search(
            g_tree->Cover(),
            [](CInstance* instance, void*) {
                instance->m_collisionTreeEntry = false;
                instance->m_collisionTreeLeaf = nullptr;
                return true;
            },
            nullptr);
    g_tree = MakeTree();
}

// Whether a pair of objects has a collision event either way, kept for the
// last pair asked: neighbours in the tree are mostly instances of the same
// few objects. Gathering runs no events, so no object changes under it.
struct PairEvents {
    int32_t firstIndex = -1, secondIndex = -1;
    bool any = false;
    bool Any(const CInstance* e, const CInstance* v) {
        if (e->m_objectIndex != firstIndex || v->m_objectIndex != secondIndex) {
            firstIndex = e->m_objectIndex, secondIndex = v->m_objectIndex;
            any = (e->m_pObject && e->m_pObject->GetEvent(EVENT_COLLISION, secondIndex)) ||
                  (v->m_pObject && v->m_pObject->GetEvent(EVENT_COLLISION, firstIndex));
        }
        return any;
    }
};

bool AnimatedPreciseMask(const CInstance* instance) {
    if (!(instance->m_instanceFlags & INSTANCE_PRECISE)) return false;
    const CSprite* sprite =
        Sprite_Get(instance->m_maskIndex >= 0 ? instance->m_maskIndex : instance->m_spriteIndex);
    return sprite && sprite->m_numFrames > 1;
}

// Instances taken off the check list to be searched together, and what
// each search found. Two, used in turn by the pass (see Collision_Process),
// kept so that their lists keep their storage from pass to pass; a pass run
// by an event starts after its caller has sifted its last batch.
struct SearchBatch {
    CInstance* self[RTree::kMaxBatch];
    std::vector<CInstance*> found[RTree::kMaxBatch];
    int32_t count = 0;
};
SearchBatch g_batches[2];

// Takes the next live instances off the check list and searches them; false
// when the list had none left.
bool TakeAndSearch(SearchBatch& batch) {
    CollisionBox boxes[RTree::kMaxBatch];
    batch.count = 0;
    while (batch.count < RTree::kMaxBatch) {
        CInstance* e = g_check.First();
        if (!e) break;
        g_check.Unlink(e);
        if (e->m_instanceFlags & kNotLive) continue;
        boxes[batch.count] = Collision_InstanceBox(e);
        batch.self[batch.count++] = e;
    }
    if (!batch.count) return false;
    g_tree->SearchBatch(boxes, batch.count, batch.found);
    for (int32_t k = 0; k < batch.count; ++k)
        for (CInstance* v : batch.found[k]) __builtin_prefetch(&v->m_collisionPassStamp);
    return true;
}

void PutBack(CInstance* instance) {
    instance->SetPosition(instance->m_xprevious, instance->m_yprevious);
    if (CInstancePathTimeline* path = instance->m_pPathTimeline)
        instance->SetPathPosition(path->path_positionprevious);
}

bool EitherSolid(const CInstance* a, const CInstance* b) {
    return ((a->m_instanceFlags | b->m_instanceFlags) & INSTANCE_SOLID) != 0;
}

void HandlePair(CInstance* a, CInstance* b) {
    if (!Collision_Instance(a, b, false)) return;
    if ((a->m_instanceFlags | b->m_instanceFlags) & INSTANCE_DEACTIVATED) return;
    // Two instances that stay in contact keep their events in later steps.
    Collision_MarkForCheck(b);
    if (EitherSolid(a, b)) {
        PutBack(a);
        PutBack(b);
    }
    PerformEventSafe(a, b, EVENT_COLLISION, b->m_objectIndex);
    PerformEventSafe(b, a, EVENT_COLLISION, a->m_objectIndex);
    if (!EitherSolid(a, b)) return;
    a->AdvancePath();
    b->AdvancePath();
    a->SetPosition(a->m_x + a->m_hspeed, a->m_y + a->m_vspeed);
    b->SetPosition(b->m_x + b->m_hspeed, b->m_y + b->m_vspeed);
    if (Collision_Instance(a, b, false)) {
        PutBack(a);
        PutBack(b);
    }
}

}  // namespace

bool Collision_RollbackActive() {
    return g_InstanceCommandServices.rollbackRunning();
}

void Collision_ExcludeManaged() {
    g_CollisionExcludeMask |= INSTANCE_MANAGED;
    Collision_RebuildTree(g_pCurrentRoom, true);
}

void Collision_IncludeManaged() {
    g_CollisionExcludeMask &= ~uint32_t(INSTANCE_MANAGED);
    Collision_RebuildTree(g_pCurrentRoom, true);
}

RTree* Collision_Tree() {
    if (!g_tree) g_tree = MakeTree();
    return g_tree.get();
}

RTree* Collision_TreeIfAny() {
    return g_tree.get();
}

CollisionBox Collision_InstanceBox(const CInstance* i) {
    return {std::min(i->m_bboxLeft, i->m_bboxRight), std::min(i->m_bboxTop, i->m_bboxBottom),
            std::max(i->m_bboxLeft, i->m_bboxRight), std::max(i->m_bboxTop, i->m_bboxBottom)};
}

void Collision_ResetTree() {
    NewTree();
    g_dirty.Clear();
    g_check.Clear();
}

void Collision_UpdateTree(CInstance* instance) {
    const bool inTree = instance->m_collisionTreeEntry;
    if (!inTree && (instance->m_instanceFlags & kNotLive)) return;
    if (!Admitted(instance)) return;
    if (inTree) {
        Collision_Tree()->Move(instance, Collision_InstanceBox(instance));
        instance->m_instanceFlags |= INSTANCE_IN_COLLISION_TREE;
        return;
    }
    InsertEntry(instance);
}

void Collision_MarkDirty(CInstance* instance) {
    const CObject* object = instance->m_pObject;
    if (!object) return;
    if (!(object->m_flags & kObjectInTree) && !(instance->m_instanceFlags & INSTANCE_SOLID)) return;
    g_dirty.PushFront(instance);
    Collision_MarkForCheck(instance);
}

void Collision_MarkForCheck(CInstance* instance) {
    if (instance->m_pObject && (instance->m_pObject->m_flags & kObjectHasCollision)) g_check.PushFront(instance);
}

void Collision_Remove(CInstance* instance) {
    if (g_tree && instance->m_collisionTreeEntry) RemoveEntry(instance);
    instance->m_instanceFlags &= ~uint32_t(INSTANCE_IN_COLLISION_TREE);
    g_dirty.Unlink(instance);
    g_check.Unlink(instance);
}

void Collision_InsertForQuery(CInstance* instance) {
    if (instance->m_instanceFlags & INSTANCE_BBOX_DIRTY) Collision_ComputeBoundingBox(instance, false);
    Collision_Tree();
    if (instance->m_collisionTreeEntry) RemoveEntry(instance);
    InsertEntry(instance);
}

void Collision_FlushDirty() {
    // Every box first, then every entry re-filed, both in the list's order:
    // working out a box reads nothing of the tree, and re-filing reads no box
    // but its own entry's, so this gives what doing both for one instance at
    // a time gives, and each loop has the caches and the processor's queue
    // to its own work. A box dirtied again on the way is worked out again.
    for (CInstance* instance = g_dirty.First(); instance; instance = g_dirty.Next(instance))
        if (!(instance->m_instanceFlags & kNotLive)) Collision_ComputeBoundingBox(instance, false);
    while (CInstance* instance = g_dirty.First()) {
        if (!(instance->m_instanceFlags & kNotLive)) {
            if (instance->m_instanceFlags & INSTANCE_BBOX_DIRTY)
                Collision_ComputeBoundingBox(instance, true);
            else
                Collision_UpdateTree(instance);
        }
        g_dirty.Unlink(instance);
    }
}

void Collision_RebuildTree(CRoom* room, bool clearQueryMarks) {
    NewTree();
    if (!room) return;
    // The objects' query marks and the all-objects mark go together: with
    // one kept and the other cleared, instances would sit in the tree
    // without their moves ever re-filing them.
    if (clearQueryMarks) {
        Object_ForEach([](CObject* object, void*) { object->m_flags &= ~kObjectQueried; }, nullptr);
        g_AllObjectsCollide = false;
    }
    for (CInstance* instance = room->m_pFirstActive; instance; instance = instance->m_pNext) {
        instance->m_instanceFlags |= INSTANCE_BBOX_DIRTY;
        instance->m_instanceFlags &= ~uint32_t(INSTANCE_IN_COLLISION_TREE);
        const CObject* object = instance->m_pObject;
        if (object && ((object->m_flags & kObjectInTree) || (instance->m_instanceFlags & INSTANCE_SOLID))) {
            g_dirty.PushFront(instance);
            Collision_MarkForCheck(instance);
        }
        if (!(instance->m_instanceFlags & g_CollisionExcludeMask) && object && (object->m_flags & kObjectCollides))
            Collision_ComputeBoundingBox(instance, true);
    }
    for (CInstance* instance = room->m_pFirstInactive; instance; instance = instance->m_pNext)
        instance->m_instanceFlags &= ~uint32_t(INSTANCE_IN_COLLISION_TREE);
}

int32_t Collision_CheckListCount() {
    return g_check.Count();
}

void Collision_Process() {
    g_pairs.clear();
    if (g_tree) {
        Collision_FlushDirty();
        std::vector<CInstance*> again;
        PairEvents events;
        // The check list is searched a few instances at a time, as one
        // search waits at every step of its walk for the step before, and a
        // batch is searched before the one before it is sifted, so the
        // records of what it found are on their way by the time they are
        // read. The pairs come out as if each instance were searched and
        // sifted in turn: searching reads no stamp, and an instance already
        // sifted in this pass (its stamp) found its pairs with the others then.
        int32_t current = 0;
        bool more = TakeAndSearch(g_batches[0]);
        while (more) {
            more = TakeAndSearch(g_batches[1 - current]);
            const SearchBatch& batch = g_batches[current];
            for (int32_t k = 0; k < batch.count; ++k) {
                CInstance* e = batch.self[k];
                for (CInstance* v : batch.found[k])
                    if (v != e && v->m_collisionPassStamp != g_passNumber && events.Any(e, v)) g_pairs.push_back({e, v});
                // An animated precise mask can start touching without moving.
                if (AnimatedPreciseMask(e)) again.push_back(e);
                e->m_collisionPassStamp = g_passNumber;
            }
            current = 1 - current;
        }
        ++g_passNumber;
        for (CInstance* instance : again) g_check.PushFront(instance);
    } else {
        ++g_passNumber;
    }
    // Events may make, destroy or move instances; destroyed ones stay in
    // memory until the phase ends and take part in no later pair.
    std::vector<Pair> pairs;
    pairs.swap(g_pairs);
    // The pairs' instances are scattered records, of which their events read
    // a few lines each: those of a pair a little ahead are asked for first.
    constexpr size_t kPairsAhead = 8;
    for (size_t p = 0; p < pairs.size(); ++p) {
        if (p + kPairsAhead < pairs.size()) {
            const Pair& ahead = pairs[p + kPairsAhead];
            __builtin_prefetch(&ahead.a->m_kind);
            __builtin_prefetch(&ahead.b->m_kind);
            __builtin_prefetch(&ahead.a->m_bboxLeft);
            __builtin_prefetch(&ahead.b->m_bboxLeft);
            __builtin_prefetch(&ahead.b->m_collisionCheckLink);
        }
        HandlePair(pairs[p].a, pairs[p].b);
    }
    // The list's storage goes back for the next pass, so a pass allocates
    // nothing once the list has grown (unless an event ran a pass of its own).
    pairs.clear();
    if (pairs.capacity() > g_pairs.capacity()) pairs.swap(g_pairs);
}
