// Handle tables, DsMutex, the collector proxy and nested destruction shared
// by every data-structure kind.
#include "runtime/lib/ds.h"

#include <atomic>
#include <cmath>
#include <cstring>

#include "runtime/core/compare.h"
#include "runtime/core/gc_hooks.h"
#include "runtime/core/memory_manager.h"
#include "runtime/core/mutex.h"
#include "runtime/lib/ds_grid.h"
#include "runtime/lib/ds_list.h"
#include "runtime/lib/ds_map.h"
#include "runtime/lib/ds_queue.h"
#include "runtime/script/game_variables.h"

double g_DsPrecision = 1e-08;

namespace {

// Static storage starts as all zeros, so each table begins with no array, count 0 and capacity 0.
// Entry 0 belongs to no kind: Ds_Table hands it out for a kind out of range, so callers always get
// a table.
DsTable g_tables[DS_KIND_COUNT];
// Atomic because the first use, which creates the mutex, may come from more than one thread.
std::atomic<Mutex*> g_dsMutex{nullptr};
// The stamp and depth are plain variables, so clears and destroys must not run on two threads at
// once.
uint32_t g_visitStamp = 1;
int g_visitDepth = 0;

}  // namespace

double Ds_SetPrecision(double x) {
    // The sign is dropped, since a tolerance is a distance: -0.01 is stored as 0.01.
    g_DsPrecision = std::fabs(x);
    return g_DsPrecision;
}

int Ds_Compare(const RValue* left, const RValue* right) {
    return RValue_Compare(left, right, g_DsPrecision, false);
}

uint32_t Ds_TypeCode(int kind) {
    switch (kind) {
        case DS_KIND_MAP: return REFTYPE_DS_MAP;
        case DS_KIND_LIST: return REFTYPE_DS_LIST;
        case DS_KIND_STACK: return REFTYPE_DS_STACK;
        case DS_KIND_QUEUE: return REFTYPE_DS_QUEUE;
        case DS_KIND_GRID: return REFTYPE_DS_GRID;
        case DS_KIND_PRIORITY: return REFTYPE_DS_PRIORITY;
        default: return 0;
    }
}

// The old payload is released first, because the next line overwrites the only pointer to it.
void Ds_SetReference(RValue* value, int kind, int32_t index) {
    value->ReleaseIfHeap();
    // The type code fills the upper 32 bits and the index the lower 32. The cast to uint32_t keeps
    // a negative index from spreading its sign bits over the type code: -1 becomes 0xFFFFFFFF in
    // the lower half only.
    value->v64 = (int64_t)(((uint64_t)Ds_TypeCode(kind) << 32) | (uint32_t)index);
    value->flags = 0;
    value->kind = VALUE_REF;
}

// ---- collector proxy ----

DS_GCProxy::DS_GCProxy(int32_t kind, void* structure)
    : QVObjectBase(0, VALUE_UNSET), m_proxyKind(kind), m_pStructure(structure) {
    m_kind = OBJECT_KIND_CONTAINER;
    m_flags = 0;
    Register();
    // The structure holds its proxy by a plain pointer, so the permanent root is what keeps the
    // proxy from being collected while the structure lives.
    GCRoots_AddPermanent(this);
}

bool DS_GCProxy::Mark(uint32_t* bitmap, int bitmapSize) {
    // A false answer from the base ends the visit before the structure's values are walked.
    if (!QVObjectBase::Mark(bitmap, bitmapSize)) return false;
    // A released proxy can still be around until it is collected; it has nothing left to mark.
    if (!m_pStructure) return true;
    // The structure is held as void*, so m_proxyKind alone decides the cast and must match the
    // type given at construction.
    switch (m_proxyKind) {
        case DS_KIND_MAP: static_cast<CDS_Map*>(m_pStructure)->MarkValues(); break;
        case DS_KIND_LIST: static_cast<CDS_List*>(m_pStructure)->MarkValues(); break;
        case DS_KIND_STACK: static_cast<CDS_Stack*>(m_pStructure)->MarkValues(); break;
        case DS_KIND_QUEUE: static_cast<CDS_Queue*>(m_pStructure)->MarkValues(); break;
        case DS_KIND_GRID: static_cast<CDS_Grid*>(m_pStructure)->MarkValues(); break;
        case DS_KIND_PRIORITY: static_cast<CDS_Priority*>(m_pStructure)->MarkValues(); break;
        default: break;
    }
    return true;
}

bool Ds_IsCollectable(const RValue* value) {
    // The mask removes the ownership marks kept in the same word, which would otherwise spoil the
    // comparisons.
    uint32_t kind = value->kind & KIND_MASK;
    return kind == VALUE_ARRAY || kind == VALUE_STRUCT || kind == VALUE_ACCESSOR;
}

void DsProxy_Make(DS_GCProxy*& proxy, int32_t kind, void* structure) {
    if (!proxy) proxy = new DS_GCProxy(kind, structure);
}

// A structure of only numbers and texts gets no proxy and costs the collector nothing. Call it
// before Ds_Store for the same value, which takes the proxy as it is and does not make one.
void DsProxy_MakeFor(DS_GCProxy*& proxy, int32_t kind, void* structure, const RValue* value) {
    if (!proxy && Ds_IsCollectable(value)) proxy = new DS_GCProxy(kind, structure);
}

void DsProxy_Release(DS_GCProxy*& proxy) {
    if (!proxy) return;
    // The proxy is not deleted here; it is cut off from the structure before its root goes, so a
    // later Mark cannot reach freed memory.
    proxy->m_proxyKind = -1;
    proxy->m_pStructure = nullptr;
    GCRoots_RemovePermanent(proxy);
    proxy = nullptr;
}

void Ds_Store(DS_GCProxy* proxy, RValue* slot, const RValue* value) {
    // Only a collected reference needs the write target the barrier reads. A
    // text or a number is stored without naming one, so the map of texts and
    // numbers an event's thread builds (a video's start, under the
    // data-structure lock) never touches the main thread's write-target stack.
    if (!Ds_IsCollectable(value)) {
        RValue_Copy(slot, value);
        return;
    }
    // The scope must be open during the copy and closes on return, so the proxy is the named
    // writer for this one store.
    GCRootsScope writer(proxy);
    RValue_Copy(slot, value);
}

// The array may move, so the caller must keep the returned pointer and drop the old one. A request
// that is not larger returns the array untouched.
RValue* Ds_GrowValues(RValue* values, int32_t oldCapacity, int32_t newCapacity) {
    if (newCapacity <= oldCapacity) return values;
    values = static_cast<RValue*>(
        MemoryManager::Realloc(values, (size_t)newCapacity * sizeof(RValue), __FILE__, __LINE__));
    // Only the new tail is cleared: growing from 4 to 8 zeroes records 4 to 7.
    std::memset(static_cast<void*>(values + oldCapacity), 0, (size_t)(newCapacity - oldCapacity) * sizeof(RValue));
    return values;
}

void Ds_ReleaseValues(RValue* values, int32_t count) {
    // Releases what the records hold, not the array itself, which stays the caller's to free.
    for (int32_t i = 0; i < count; ++i) values[i].ReleaseIfHeap();
}

// ---- handle tables ----

DsTable& Ds_Table(int kind) { return g_tables[(kind > 0 && kind < DS_KIND_COUNT) ? kind : 0]; }

// Freed slots are used again, lowest first: with 0, 1 and 3 occupied the answer is 2. The slot
// stays null until the caller fills it, so a second call before that can return the same index.
int32_t DsTable_AllocIndex(DsTable& table) {
    for (int32_t i = 0; i < table.m_count; ++i)
        if (!table.m_items[i]) return i;
    if (table.m_count >= table.m_capacity) {
        int32_t capacity = table.m_count + 16;
        table.m_items = static_cast<void**>(
            MemoryManager::Realloc(table.m_items, (size_t)capacity * sizeof(void*), __FILE__, __LINE__));
        // Realloc leaves the added part undefined, and a null slot is what marks an empty one.
        // With 16 slots full, the capacity becomes 32, slots 16 to 31 are cleared, and index 16 is
        // returned.
        std::memset(table.m_items + table.m_capacity, 0, (size_t)(capacity - table.m_capacity) * sizeof(void*));
        table.m_capacity = capacity;
    }
    return table.m_count++;
}

void* DsTable_Get(const DsTable& table, int32_t index) {
    // A number out of range and a slot already emptied both give null, so callers need one test.
    return (index >= 0 && index < table.m_count) ? table.m_items[index] : nullptr;
}

int32_t DsTable_CountLive(const DsTable& table, int32_t* highest) {
    int32_t live = 0;
    int32_t top = -1;
    for (int32_t i = 0; i < table.m_count; ++i)
        if (table.m_items[i]) {
            ++live;
            // The loop climbs, so the last live slot seen is the highest.
            top = i;
        }
    if (highest) *highest = top;
    return live;
}

namespace {
int32_t CountOf(int kind, int32_t* highest, int32_t* tableCount) {
    const DsTable& table = Ds_Table(kind);
    // This is the number of slots handed out so far, empty ones included, not the capacity that
    // debug_event reports.
    if (tableCount) *tableCount = table.m_count;
    return DsTable_CountLive(table, highest);
}
// The returned array is the table's own. A later DsTable_AllocIndex may move it, so the pointer
// must not be kept across one.
void** TableOf(int kind, int32_t* count) {
    DsTable& table = Ds_Table(kind);
    if (count) *count = table.m_count;
    return table.m_items;
}
}  // namespace

int32_t DsMap_Count(int32_t* h, int32_t* c) { return CountOf(DS_KIND_MAP, h, c); }
int32_t DsList_Count(int32_t* h, int32_t* c) { return CountOf(DS_KIND_LIST, h, c); }
int32_t DsGrid_Count(int32_t* h, int32_t* c) { return CountOf(DS_KIND_GRID, h, c); }
int32_t DsPriority_Count(int32_t* h, int32_t* c) { return CountOf(DS_KIND_PRIORITY, h, c); }
int32_t DsQueue_Count(int32_t* h, int32_t* c) { return CountOf(DS_KIND_QUEUE, h, c); }
int32_t DsStack_Count(int32_t* h, int32_t* c) { return CountOf(DS_KIND_STACK, h, c); }
void** DsGrid_GetTable(int32_t* count) { return TableOf(DS_KIND_GRID, count); }
void** DsPriority_GetTable(int32_t* count) { return TableOf(DS_KIND_PRIORITY, count); }
void** DsQueue_GetTable(int32_t* count) { return TableOf(DS_KIND_QUEUE, count); }
void** DsStack_GetTable(int32_t* count) { return TableOf(DS_KIND_STACK, count); }

// ---- DsMutex ----

Mutex* Ds_Mutex() { return Mutex_CreateOnce(g_dsMutex, "DsMutex"); }

// Since the lock is re-entrant, a function holding it may call another that takes it, as long as
// each scope ends on its own thread.
DsMutexLock::DsMutexLock() : m_mutex(Ds_Mutex()) { m_mutex->Lock(); }
DsMutexLock::~DsMutexLock() { m_mutex->Unlock(); }

// ---- nested destruction ----

DsVisitScope::DsVisitScope() {
    // Only the outermost scope starts a new pass. If the stamp was 7, it becomes 8, and scopes
    // opened inside also work with 8, so a structure stamped 8 has been reached in this pass.
    if (g_visitDepth++ == 0) ++g_visitStamp;
}
DsVisitScope::~DsVisitScope() { --g_visitDepth; }
uint32_t DsVisitScope::Stamp() { return g_visitStamp; }

int32_t Ds_MarkedIndex(const RValue* value) {
    uint32_t kind = value->kind & KIND_MASK;
    // A copy with the marks cleared; a counted payload is never copied
    // uncounted, because the copy's destructor would release it.
    if (Kind_HoldsRef(kind)) return -1;
    RValue plain;
    plain.v64 = value->v64;
    plain.flags = 0;
    plain.kind = kind;
    return RValue_ToInt32(&plain);
}

// Needs an open DsVisitScope, or the stamp compared would be that of the last pass. If both marks
// are set, the map mark wins.
void Ds_DestroyOwned(const RValue* value) {
    bool ownsMap = (value->kind & DS_MARK_MAP) != 0;
    bool ownsList = !ownsMap && (value->kind & DS_MARK_LIST) != 0;
    if (!ownsMap && !ownsList) return;
    int32_t index = Ds_MarkedIndex(value);
    DsTable& table = Ds_Table(ownsMap ? DS_KIND_MAP : DS_KIND_LIST);
    void* target = DsTable_Get(table, index);
    // The owned structure may already have been destroyed by its own handle; then there is nothing
    // to do.
    if (!target) return;
    if (ownsMap) {
        CDS_Map* map = static_cast<CDS_Map*>(target);
        // Already being handled further up in this pass, so it is left, slot included, to that
        // level. This is what ends a cycle such as a map that holds itself.
        if (map->m_stamp == DsVisitScope::Stamp()) return;
        delete map;
    } else {
        CDS_List* list = static_cast<CDS_List*>(target);
        if (list->m_stamp == DsVisitScope::Stamp()) return;
        delete list;
    }
    // Emptied only after the delete, so that values inside which point back still find the
    // structure and stop at its stamp.
    table.m_items[index] = nullptr;
}

// ---- game end ----

void Ds_FreeAll() {
    DsMutexLock lock;
    DsTable& maps = Ds_Table(DS_KIND_MAP);
    // Maps and lists go through their own destroy functions, as they can own one another; the
    // other four kinds are simply deleted below.
    for (int32_t i = 0; i < maps.m_count; ++i) DsMap_Destroy(i);
    DsTable& lists = Ds_Table(DS_KIND_LIST);
    for (int32_t i = 0; i < lists.m_count; ++i) DsList_Destroy(i);
    auto destroyAll = [](int kind, auto deleter) {
        DsTable& table = Ds_Table(kind);
        for (int32_t i = 0; i < table.m_count; ++i)
            if (table.m_items[i]) {
                void* item = table.m_items[i];
                // Emptied before the delete here, so nothing run by a destructor can find the
                // dying structure in the table.
                table.m_items[i] = nullptr;
                deleter(item);
            }
    };
    // Each deleter restores the real type, because deleting through void* would not run the
    // destructor.
    destroyAll(DS_KIND_STACK, [](void* p) { delete static_cast<CDS_Stack*>(p); });
    destroyAll(DS_KIND_QUEUE, [](void* p) { delete static_cast<CDS_Queue*>(p); });
    destroyAll(DS_KIND_GRID, [](void* p) { delete static_cast<CDS_Grid*>(p); });
    destroyAll(DS_KIND_PRIORITY, [](void* p) { delete static_cast<CDS_Priority*>(p); });
    // Its map has just been destroyed, and a later structure could take the same index.
    g_GameVariables.asyncMap = -1;
}

void Ds_ReleaseTables() {
    // Must come before the arrays are freed, as they hold the only pointers used to find the
    // structures. It takes and releases the lock itself.
    Ds_FreeAll();
    DsMutexLock lock;
    for (DsTable& table : g_tables) {
        MemoryManager::Free(table.m_items);
        // Clearing the count and capacity along with the pointer lets the next DsTable_AllocIndex
        // allocate afresh instead of writing to freed memory.
        table = DsTable{};
    }
}
