// The object record and the object table: lookups, run-time additions and
// removals, instance lists.
#include "runtime/world/game_object.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "runtime/core/chash.h"
#include "runtime/core/dispatch_epoch.h"
#include "runtime/core/instance.h"
#include "runtime/script/code.h"
#include "runtime/script/console_log.h"
#include "runtime/world/event_passes.h"
#include "runtime/world/instance_registry.h"

int32_t g_ObjectCount = 0;
int32_t g_InternalObjectIndex = 0;
bool g_AnyObjectManaged = false;

namespace {

constexpr int32_t kObjectTableBuckets = 512;
constexpr char kInternalObjectName[] = "__QVInternalObject__";

// Every handler made since Object_Init. Handlers outlive the objects that
// made them (object_delete leaves them for the maps that inherited them).
std::vector<CEvent*> g_events;

// Instances that outlive their object (the table goes before the instances
// at shutdown) must not reach back into it.
void ForgetInstances(CObject* object) {
    // The direct list is enough, since an instance's object is the one it was created from or
    // changed to. The pointer test spares an instance that already points at another object.
    for (CObjectListNode* node = object->m_directInstances.m_pFirst; node; node = node->m_pNext)
        if (node->m_pInstance->m_pObject == object) node->m_pInstance->m_pObject = nullptr;
}

// The instances are detached first because the destructor empties the lists through which they are
// found.
void DeleteObjectValue(void* value) {
    ForgetInstances(static_cast<CObject*>(value));
    delete static_cast<CObject*>(value);
}

}  // namespace

uint64_t g_EventMapChanges = 0;

// ---- instance lists ----------------------------------------------------------------------

uint64_t ObjectInstanceList_NextVersion() {
    // One counter serves the lists of all objects, which is what keeps versions unique across
    // lists. The first number given out is 1.
    static uint64_t versions = 0;
    Dispatch_NoteChange();
    return ++versions;
}

void CObjectInstanceList::Append(CInstance* instance) {
    m_version = ObjectInstanceList_NextVersion();
    auto* node = new CObjectListNode{nullptr, m_pLast, instance};
    if (m_pLast)
        m_pLast->m_pNext = node;
    else
        m_pFirst = node;
    m_pLast = node;
    ++m_count;
}

bool CObjectInstanceList::Remove(CInstance* instance) {
    for (CObjectListNode* node = m_pFirst; node; node = node->m_pNext) {
        // Past this test, a missing neighbour means the list's own end is updated instead, so
        // removing the only node leaves both ends null.
        if (node->m_pInstance != instance) continue;
        (node->m_pPrev ? node->m_pPrev->m_pNext : m_pFirst) = node->m_pNext;
        (node->m_pNext ? node->m_pNext->m_pPrev : m_pLast) = node->m_pPrev;
        // The version moves only when a node was unlinked; a miss leaves it standing, so copies of
        // the order stay valid.
        m_version = ObjectInstanceList_NextVersion();
        delete node;
        --m_count;
        return true;
    }
    return false;
}

void CObjectInstanceList::Clear() {
    for (CObjectListNode* node = m_pFirst; node;) {
        // The link is read before the node that holds it is freed.
        CObjectListNode* next = node->m_pNext;
        delete node;
        node = next;
    }
    m_pFirst = m_pLast = nullptr;
    m_count = 0;
    m_version = ObjectInstanceList_NextVersion();
}

// ---- the object record -------------------------------------------------------------------

CObject::CObject(int32_t index)
    : m_pChildren(new CObjectChildMap(4)), m_pEvents(new CEventMap(8)), m_index(index) {}

// Deleting the map frees its entries but not the handlers, which g_events owns and other maps may
// share. Links from the parent, the children and the instances must be cut beforehand, as
// Object_Delete does.
CObject::~CObject() {
    delete[] m_pName;
    delete[] m_pPhysicsPoints;
    delete m_pChildren;
    delete m_pEvents;
    m_directInstances.Clear();
    m_allInstances.Clear();
    Instance_NoteListChange();
}

CEvent* CObject::GetEvent(int32_t type, int32_t number) const {
    // Type and number share one key: alarm 3 is type 2, number 3, so the key is 2 * 4294967296 + 3
    // = 8589934595.
    CEventMap::Entry* entry = m_pEvents->Find(Event_Key(type, number));
    return entry ? entry->value : nullptr;
}

bool CObject::HasEvent(int32_t type, int32_t number) const {
    return m_pEvents->Find(Event_Key(type, number)) != nullptr;
}

CEvent* CObject::GetOwnEvent(int32_t type, int32_t number) const {
    CEvent* event = GetEvent(type, number);
    // An inherited entry is the ancestor's own CEvent and carries the ancestor's index, so it
    // fails this test.
    return event && event->m_owner == m_index ? event : nullptr;
}

// Climbs by index, not by pointer. After a parent is deleted its index still matches here, but the
// climb ends there because the lookup finds nothing. An object is not its own child.
bool CObject::IsChildOf(int32_t objectIndex) const {
    for (const CObject* object = this;;) {
        if (object->m_parentIndex < 0) return false;
        if (object->m_parentIndex == objectIndex) return true;
        object = Object_FindByIndex(object->m_parentIndex);
        if (!object) return false;
    }
}

void CObject::AddInstance(CInstance* instance) {
    Instance_NoteListChange();
    m_directInstances.Append(instance);
    // The loop starts at this object, so its own all-instances list is included. With 5 a child of
    // 3, an instance of 5 joins the direct list of 5 and the all-instances lists of 5 and 3.
    for (CObject* object = this; object; object = object->m_pParent) object->m_allInstances.Append(instance);
}

void CObject::RemoveInstance(CInstance* instance) {
    Instance_NoteListChange();
    m_directInstances.Remove(instance);
    for (CObject* object = this; object; object = object->m_pParent) object->m_allInstances.Remove(instance);
}

void CObject::RemoveInheritedEvents() {
    // The keys are collected first so that the map does not change while ForEach is walking it.
    std::vector<int64_t> inherited;
    m_pEvents->ForEach([&](CEventMap::Entry& e) {
        if (e.value->m_owner != m_index) inherited.push_back(e.key);
    });
    for (int64_t key : inherited) m_pEvents->Remove(key);
}

void CObject::InheritEvents() {
    // Going upwards and inserting only absent keys is what lets the nearest definition win: if
    // parent and grandparent both have a step event, the parent's is in the map before the
    // grandparent's is looked at. Only the pointer is copied, so the owner stays the ancestor.
    for (CObject* ancestor = m_pParent; ancestor; ancestor = ancestor->m_pParent) {
        ancestor->m_pEvents->ForEach([&](CEventMap::Entry& e) {
            if (!m_pEvents->Find(e.key)) m_pEvents->Insert(e.key, e.value);
        });
    }
}

void CObject::MarkCollisionSubtree() {
    // A worklist takes the place of recursion. An object that already has either flag ends its
    // branch, so calling this on one that has OBJECT_HAS_COLLISION changes nothing below it
    // either.
    std::vector<CObject*> pending{this};
    while (!pending.empty()) {
        CObject* object = pending.back();
        pending.pop_back();
        if (object->m_flags & (OBJECT_HAS_COLLISION | OBJECT_COLLIDES_THROUGH_ANCESTOR)) continue;
        object->AddCollisionFlags(OBJECT_COLLIDES_THROUGH_ANCESTOR);
        object->m_pChildren->ForEach([&](CObjectChildMap::Entry& e) { pending.push_back(e.value); });
    }
}

void CObject::AddCollisionFlags(uint32_t flags) {
    g_InstanceCollisionMarks = true;
    m_flags |= flags;
}

void CObject::SetName(const char* name) {
    // The old name is freed before the new text is read, so the text must not be this object's own
    // m_pName.
    delete[] m_pName;
    m_pName = nullptr;
    if (!name || !*name) return;
    size_t length = std::strlen(name) + 1;
    m_pName = new char[length];
    std::memcpy(m_pName, name, length);
}

bool CObject::SetParent(int32_t parentIndex) {
    CObject* parent = parentIndex >= 0 && parentIndex < 100000 ? Object_FindByIndex(parentIndex) : nullptr;
    // Starting at the new parent also catches an object made its own parent. If 5 is a child of 3,
    // giving 3 the parent 5 climbs from 5 to 3 and is refused. This precedes every change, so a
    // refusal leaves the links intact.
    for (CObject* up = parent; up; up = up->m_pParent)
        if (up == this) return false;
    if (m_pParent) m_pParent->m_pChildren->Remove(m_index);
    // Which instances a walk over an ancestor meets changes with it.
    Instance_NoteListChange();
    m_pParent = parent;
    // The index is stored even when no object was found for it. Event maps are left alone here;
    // RemoveInheritedEvents and InheritEvents rebuild them.
    m_parentIndex = parentIndex;
    if (parent) parent->m_pChildren->Insert(m_index, this);
    return true;
}

// ---- the object table --------------------------------------------------------------------

void Object_Init() {
    // Each run of a game works out again whether its objects want joystick events.
    Joystick_Reset();
    // Frees the previous run's objects and handlers before the table pointer is overwritten.
    Object_Free();
    g_ObjectHash = new CHash(kObjectTableBuckets);
    g_ObjectCount = 0;
}

bool Object_Prepare() {
    Log_Verbose("Preparing %d objects:\n", int(g_ObjectCount));
    // Every handler must name code the program has; the packer only writes
    // names it has, so a miss means the game data belongs to another program.
    for (const CEvent* event : g_events) {
        // A handler without code is accepted; only code lacking an entry fails the preparation.
        if (!event->m_pCode || event->m_pCode->m_pEntry) continue;
        Log_Runner("Object %s: code index %d names no compiled entry\n", Object_GetName(event->m_owner),
                   int(event->m_pCode->m_index));
        return false;
    }
    return true;
}

bool Object_Exists(int32_t index) {
    return Object_FindByIndex(index) != nullptr;
}

void Object_ForEach(void (*visit)(CObject* object, void* context), void* context) {
    if (!g_ObjectHash) return;
    // The mask is itself the last bucket's index, hence the inclusive bound.
    for (int32_t b = 0; b <= g_ObjectHash->m_mask; ++b)
        for (CHashNode* node = g_ObjectHash->m_buckets[b].first; node; node = node->next)
            visit(static_cast<CObject*>(node->value), context);
}

int32_t Object_FindByName(const char* name) {
    if (!name || !g_ObjectHash) return -1;
    for (int32_t b = 0; b <= g_ObjectHash->m_mask; ++b)
        for (CHashNode* node = g_ObjectHash->m_buckets[b].first; node; node = node->next) {
            const CObject* object = static_cast<const CObject*>(node->value);
            if (object->m_pName && std::strcmp(object->m_pName, name) == 0) return object->m_index;
        }
    return -1;
}

int32_t Object_Add() {
    if (!g_ObjectHash) g_ObjectHash = new CHash(kObjectTableBuckets);
    // The count doubles as the next index: at 7, the new object gets index 7 and the count becomes
    // 8. Object_Delete does not lower it, so a deleted index is not handed out again.
    int32_t index = g_ObjectCount++;
    auto* object = new CObject(index);
    // The sizeof already counts the terminator, and 12 more bytes hold any 32-bit number.
    char name[sizeof kInternalObjectName + 12];
    std::snprintf(name, sizeof name, "%s%d", kInternalObjectName, int(index));
    object->SetName(name);
    g_ObjectHash->Insert(index, object);
    return index;
}

bool Object_InTable(const CObject* object, int32_t expectedIndex) {
    if (!object || !g_ObjectHash) return false;
    if (Object_FindByIndex(expectedIndex) == object) return true;
    // The fallback compares addresses only and never reads through the given pointer, which may
    // name a freed object.
    for (int32_t b = 0; b <= g_ObjectHash->m_mask; ++b)
        for (const CHashNode* node = g_ObjectHash->m_buckets[b].first; node; node = node->next)
            if (node->value == object) return true;
    return false;
}

bool Object_Delete(int32_t index) {
    CObject* object = Object_FindByIndex(index);
    // Deleting an index that names no object counts as success.
    if (!object) return true;
    // Nothing may keep pointing at the record: its children lose their parent
    // pointer (their parent index stays and names no object from now on), its
    // parent forgets the child, and its instances lose their object.
    if (object->m_pParent) object->m_pParent->m_pChildren->Remove(index);
    object->m_pChildren->ForEach([](CObjectChildMap::Entry& e) { e.value->m_pParent = nullptr; });
    Instance_NoteListChange();
    while (object->m_directInstances.m_pFirst) {
        CInstance* instance = object->m_directInstances.m_pFirst->m_pInstance;
        // RemoveInstance frees the first node, so the loop ends, and the instance had to be read
        // from the node before. It also takes the instance out of the ancestors' lists, which
        // works because m_pParent is still set.
        object->RemoveInstance(instance);
        if (instance->m_pObject == object) instance->m_pObject = nullptr;
    }
    g_ObjectHash->Delete(index);
    delete object;
    return true;
}

void Object_ClearInstanceLists() {
    // Only the lists are emptied; the instances keep their object pointers.
    Object_ForEach(
        [](CObject* object, void*) {
            object->m_directInstances.Clear();
            object->m_allInstances.Clear();
            Instance_NoteListChange();
        },
        nullptr);
}

// Takes ownership of the code, which Object_Free deletes with the event, so no two events may be
// given the same code.
CEvent* Object_NewEvent(int32_t owner, CCode* code) {
    auto* event = new CEvent;
    event->m_owner = owner;
    event->m_pCode = code;
    g_events.push_back(event);
    return event;
}

void Object_Free() {
    if (g_ObjectHash) {
        // The internal object leaves the table before it is destroyed, so the Clear below cannot
        // delete it a second time.
        if (CObject* internal = Object_FindByIndex(g_InternalObjectIndex)) {
            g_ObjectHash->Delete(g_InternalObjectIndex);
            DeleteObjectValue(internal);
        }
        g_ObjectHash->Clear(DeleteObjectValue);
        delete g_ObjectHash;
        g_ObjectHash = nullptr;
    }
    g_InternalObjectIndex = 0;
    g_ObjectCount = 0;
    g_AnyObjectManaged = false;
    // Handlers go after the objects whose maps point at them. Emptying the list afterwards lets
    // this function run again without harm.
    for (CEvent* event : g_events) {
        delete event->m_pCode;
        delete event;
    }
    g_events.clear();
}
