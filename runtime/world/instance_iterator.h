// Walking the instances a target selects: -1 self, -2 other, -3 every active
// instance of the current room, -4 noone, -5 the global struct, an object
// index (its instances and its descendants'), an instance id. The iterator
// lives on the caller's stack and changes nothing.
//
// For an object the order is: the object's all-instances list (joining
// order), then instances that changed into the object (or a descendant)
// during this step, then instances activated during this step that still wait
// on the inactive list, then, when asked, the deactivated ones.
//
// The walk stays linear in the lists it reads: `examined` counts the entries
// of this step's lists and of the inactive list that it looked at, so that
// can be checked without a clock.
//
// Next does not skip destroyed or deactivated candidates of the single, room
// and object-list stages: each caller applies its own test.
//
//   CInstanceIterator it;
//   CInstanceIterator::Init(&it, target, self, other, false);
//   while (CInstance* i = CInstanceIterator::Next(&it)) { ...; CInstanceIterator::Advance(&it); }
#pragma once

#include <cstdint>
#include <unordered_set>

class CInstance;
class CObject;
struct CObjectListNode;

struct CInstanceIterator {
    CObjectListNode* node;
    CInstance* activeCursor;
    CInstance* inactiveCursor;
    CObject* object;
    CInstance* single;  // the one instance (or the global struct) of a single target
    int32_t target;
    int32_t stage;  // -1 single, -2 room's active list, 0 object list, 1 changed, 2 activated, 3 inactive
    int32_t position;
    bool includeDeactivated;
    int64_t examined;
    // This step's activated instances, gathered once when the deactivated
    // ones are walked: stage 2 gave them, and looking each inactive candidate
    // up in the pending list made that walk quadratic.
    std::unordered_set<const CInstance*> activatedThisStep;

    static void Init(CInstanceIterator* it, int32_t target, CInstance* self, CInstance* other,
                     bool includeDeactivated);
    static CInstance* Next(CInstanceIterator* it);
    static void Advance(CInstanceIterator* it);
};

// Target codes.
enum : int32_t {
    TARGET_SELF = -1,
    TARGET_OTHER = -2,
    TARGET_ALL = -3,
    TARGET_NOONE = -4,
    TARGET_GLOBAL = -5,
    TARGET_INSTANCE_ID_BASE = 100000,
};
