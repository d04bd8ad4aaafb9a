// Objects: the templates of game instances, each with its event map, its
// place in the parent tree and two lists of its instances.
//
// Invariants:
//  - After loading, an object's event map holds its own handlers and every
//    handler of its ancestors that it does not define itself (a nearer
//    ancestor wins over a farther one), plus collision events against a
//    parent object expanded to that object's descendants. Dispatch is one
//    table lookup and one map lookup; no parent walk happens then.
//  - A CEvent is shared by every map that inherited it; its owner is always
//    the object whose record defined it. CEvents live until Object_Free.
//  - Parent links never form a cycle: a link that would close one is refused
//    when the objects are linked, so every walk up the tree ends.
//  - The direct list holds the instances whose object is exactly this one; the
//    all-instances list also those of every descendant. Both keep joining order.
#pragma once

#include <cstdint>

#include "runtime/core/dispatch_epoch.h"
#include "runtime/core/hash_map.h"

class CCode;
class CInstance;
class CObject;

// Event types (the high 32 bits of an event key).
enum : int32_t {
    EVENT_CREATE = 0,
    EVENT_DESTROY = 1,
    EVENT_ALARM = 2,
    EVENT_STEP = 3,
    EVENT_COLLISION = 4,
    EVENT_KEYBOARD = 5,
    EVENT_MOUSE = 6,
    EVENT_OTHER = 7,
    EVENT_DRAW = 8,
    EVENT_KEYPRESS = 9,
    EVENT_KEYRELEASE = 10,
    EVENT_CLEANUP = 12,
    EVENT_GESTURE = 13,
    EVENT_PRECREATE = 14,
    EVENT_TYPE_COUNT = 15,
};

// Object flags.
enum : uint32_t {
    OBJECT_SOLID = 0x1,
    OBJECT_VISIBLE = 0x2,
    OBJECT_PERSISTENT = 0x4,
    OBJECT_HAS_COLLISION = 0x8,
    OBJECT_NEW = 0x10,
    OBJECT_COLLIDES_THROUGH_ANCESTOR = 0x20,
    OBJECT_COLLISIONS_EXPANDED = 0x40,
    OBJECT_MANAGED = 0x80,
};

constexpr int64_t Event_Key(int32_t type, int32_t number) {
    return int64_t(uint64_t(uint32_t(type)) << 32 | uint32_t(number));
}
constexpr int32_t Event_KeyType(int64_t key) {
    return int32_t(uint64_t(key) >> 32);
}
constexpr int32_t Event_KeyNumber(int64_t key) {
    return int32_t(uint32_t(uint64_t(key)));
}

// Fibonacci hashing of a 64-bit key: the high half of key x 0x9E3779B97F4A7C55, plus 1.
inline uint32_t Hash_Fibonacci(int64_t key) {
    return uint32_t((uint64_t(key) * 0x9E3779B97F4A7C55ull) >> 32) + 1u;
}
inline bool Event_KeyEquals(int64_t a, int64_t b) {
    return a == b;
}

// One handler.
class CEvent {
public:
    // Runs the code with self and other; true when it ran without leaving a
    // pending error.
    bool Execute(CInstance* self, CInstance* other);

    CCode* m_pCode = nullptr;  // null when the record gave no code
    int32_t m_owner = -1;      // the object whose record defined the event
};

// Counts the changes to every object's handlers (CEventMap): what is worked
// out from all of them holds while the count stands.
extern uint64_t g_EventMapChanges;

// An object's handlers by event key. Every change to it is one that a walk
// raising an event over many instances asks about (g_DispatchEpoch).
class CEventMap : public CHashMap<int64_t, CEvent*, Hash_Fibonacci, Event_KeyEquals> {
public:
    using CHashMap::CHashMap;
    void Insert(int64_t key, CEvent* value) {
        CHashMap::Insert(key, value);
        NoteChange();
    }
    bool Remove(int64_t key) {
        const bool removed = CHashMap::Remove(key);
        NoteChange();
        return removed;
    }
    void Shrink(int32_t minimum) {
        CHashMap::Shrink(minimum);
        NoteChange();
    }

private:
    static void NoteChange() {
        ++g_EventMapChanges;
        Dispatch_NoteChange();
    }
};
using CObjectChildMap = CHashMap<int32_t, CObject*, CHashMap_HashInt, CHashMap_KeyEqualsInt>;

struct CObjectPoint {
    float x, y;
};

struct CObjectListNode {
    CObjectListNode* m_pNext;
    CObjectListNode* m_pPrev;
    CInstance* m_pInstance;
};

// Numbers every change of any object's instance list (CObjectInstanceList).
uint64_t ObjectInstanceList_NextVersion();

// A doubly linked list of instances.
struct CObjectInstanceList {
    CObjectListNode* m_pFirst = nullptr;
    CObjectListNode* m_pLast = nullptr;
    int32_t m_count = 0;
    // Changes with every append, removal and clearing, and no two lists ever
    // share one: a copy of the list's order made at one version is the list
    // for as long as the version stands.
    uint64_t m_version = ObjectInstanceList_NextVersion();

    void Append(CInstance* instance);
    // Unlinks and frees the first node holding the instance; false when none does.
    bool Remove(CInstance* instance);
    void Clear();
};

class CObject {
public:
    explicit CObject(int32_t index);
    ~CObject();
    CObject(const CObject&) = delete;
    CObject& operator=(const CObject&) = delete;

    // Own or inherited handler of (type, number), or null.
    CEvent* GetEvent(int32_t type, int32_t number) const;
    bool HasEvent(int32_t type, int32_t number) const;
    // The handler only when this object defined it.
    CEvent* GetOwnEvent(int32_t type, int32_t number) const;
    // True when the index is the parent, grandparent ... of this object.
    bool IsChildOf(int32_t objectIndex) const;
    void AddInstance(CInstance* instance);
    void RemoveInstance(CInstance* instance);
    // Drops every map entry this object did not define.
    void RemoveInheritedEvents();
    // Copies in the ancestors' handlers that this object lacks, nearest first.
    void InheritEvents();
    // Sets 0x20 on this object and its descendants, stopping at objects that
    // already have 0x08 or 0x20.
    void MarkCollisionSubtree();
    // Gives the object OBJECT_HAS_COLLISION or OBJECT_COLLIDES_THROUGH_ANCESTOR,
    // the only way either is set: its instances may be admitted to the
    // collision tree from now on, so moves start asking for marks.
    void AddCollisionFlags(uint32_t flags);
    // Replaces the name by a copy; an empty or null text leaves no name.
    void SetName(const char* name);
    // Makes this object's parent the object of that index (or none), keeping
    // the children maps right. Refused (false, nothing changed) when the
    // object is this one or one of its descendants.
    bool SetParent(int32_t parentIndex);

    char* m_pName = nullptr;
    CObject* m_pParent = nullptr;
    CObjectChildMap* m_pChildren;
    CEventMap* m_pEvents;
    CObjectPoint* m_pPhysicsPoints = nullptr;
    bool m_physicsUses = false;
    bool m_physicsSensor = false;
    bool m_physicsAwake = true;
    bool m_physicsKinematic = false;
    int32_t m_physicsShape = 0;
    int32_t m_physicsGroup = 0;
    float m_physicsDensity = 0.5f;
    float m_physicsRestitution = 0.1f;
    float m_physicsLinearDamping = 0.1f;
    float m_physicsAngularDamping = 0.1f;
    float m_physicsFriction = 0.2f;
    int32_t m_physicsPointCount = 0;
    CObjectInstanceList m_directInstances;
    CObjectInstanceList m_allInstances;
    uint32_t m_flags = OBJECT_VISIBLE | OBJECT_NEW;
    int32_t m_spriteIndex = -1;
    int32_t m_depth = 0;
    int32_t m_parentIndex = -1;
    int32_t m_maskIndex = -1;
    int32_t m_index;
};

// The object table; the object count is one more than the highest index in use.
extern int32_t g_ObjectCount;
extern int32_t g_InternalObjectIndex;
// Some object of the game data is managed by the rollback link.
extern bool g_AnyObjectManaged;

void Object_Init();
bool Object_Prepare();
bool Object_Exists(int32_t index);
// The name, or "<undefined>" (through the script runtime's world services,
// which Events_InstallScriptWorld points at the object table).
const char* Object_GetName(int32_t index);
// The index of the first object (table order) named exactly so, or -1.
int32_t Object_FindByName(const char* name);
// A new empty object at the next index; returns the index.
int32_t Object_Add();
bool Object_Delete(int32_t index);
// Whether the table still holds this very object (looked up by the index it
// is expected under first, then among all): an instance that no list of its
// object holds (a deactivated one, one being destroyed) is not told when the
// object goes, and its pointer may name a freed object.
bool Object_InTable(const CObject* object, int32_t expectedIndex);
void Object_ClearInstanceLists();
void Object_Free();
// Makes and remembers a handler owned by the object (freed by Object_Free).
CEvent* Object_NewEvent(int32_t owner, CCode* code);
// Visits every object in table order: visit(CObject*).
void Object_ForEach(void (*visit)(CObject* object, void* context), void* context);

// True when the instance's object, or one of its ancestors, has that index.
bool Instance_IsA(const CInstance* instance, int32_t objectIndex);
// Points the script runtime's world services (objects, the current room, the
// pending lists) at the host's tables. Object_Init does it.
void Events_InstallScriptWorld();
