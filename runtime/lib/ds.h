// What the six data-structure kinds share: handle tables, the lock
// "DsMutex", the collector proxy, the owned-structure marks and their nested
// destruction, and the comparison precision.
//
// Invariants:
//  - A table's count is one past the highest slot ever handed out; it never
//    decreases and the slot array never shrinks. Slots between count and
//    capacity are null. An empty slot is null.
//  - A structure holds at most one DS_GCProxy; it exists only while the
//    structure has ever held a collectable value since its last clear, and it
//    stays a permanent root until the structure is cleared or destroyed.
//  - Structures are never reclaimed by the collector, only their proxies.
#pragma once

#include <cstdint>

#include "runtime/core/object.h"

class Mutex;

// Kind numbers of ds_exists and of the proxies.
enum : int32_t {
    DS_KIND_MAP = 1,
    DS_KIND_LIST = 2,
    DS_KIND_STACK = 3,
    DS_KIND_QUEUE = 4,
    DS_KIND_GRID = 5,
    DS_KIND_PRIORITY = 6,
    DS_KIND_COUNT = 7,
};

// Marks in the kind word of a value stored in a list or map: the value is the
// index of a map (or list) that the containing structure owns.
constexpr uint32_t DS_MARK_MAP = 0x80000000u;
constexpr uint32_t DS_MARK_LIST = 0x40000000u;

// Epsilon of every comparison made inside a data structure.
extern double g_DsPrecision;
// Stores |x| in g_DsPrecision and returns it.
double Ds_SetPrecision(double x);
// RValue_Compare with g_DsPrecision, never raising: 0 equal, < 0 less, > 0 greater.
int Ds_Compare(const RValue* left, const RValue* right);

// Reference type code of a kind (0 for a kind outside 1..6).
uint32_t Ds_TypeCode(int kind);
// A reference value (kind 15) to slot index of a kind.
void Ds_SetReference(RValue* value, int kind, int32_t index);

// The collector's stand-in for one structure: while reachable (it is a
// permanent root) it marks every value the structure holds.
class DS_GCProxy : public QVObjectBase {
public:
    DS_GCProxy(int32_t kind, void* structure);
    bool Mark(uint32_t* bitmap, int bitmapSize) override;

    int32_t m_proxyKind;  // -1 once the structure is gone
    void* m_pStructure;
};

// Array, struct or method, accessor: a value that keeps a collected object.
bool Ds_IsCollectable(const RValue* value);
// Makes the structure's proxy when it has none.
void DsProxy_Make(DS_GCProxy*& proxy, int32_t kind, void* structure);
// Makes the proxy when it has none and the value is collectable.
void DsProxy_MakeFor(DS_GCProxy*& proxy, int32_t kind, void* structure, const RValue* value);
// Lets the collector reclaim the proxy; the structure forgets it.
void DsProxy_Release(DS_GCProxy*& proxy);
// Copies value over slot (the old content released) with the proxy named as
// the writer, so the write barrier sees the structure's stand-in.
void Ds_Store(DS_GCProxy* proxy, RValue* slot, const RValue* value);

// One handle table per kind.
struct DsTable {
    void** m_items;
    int32_t m_count;
    int32_t m_capacity;
};
DsTable& Ds_Table(int kind);
// The lowest null slot below the count, else the count (grown by one; the
// array grows by 16 slots when full). Does not lock.
int32_t DsTable_AllocIndex(DsTable& table);
// The structure in a slot, or null outside 0..count-1.
void* DsTable_Get(const DsTable& table, int32_t index);
// Non-null slots; *highest is the highest live index (-1 when none).
int32_t DsTable_CountLive(const DsTable& table, int32_t* highest);

// The re-entrant lock of structures that code beside the main thread fills.
Mutex* Ds_Mutex();
class DsMutexLock {
public:
    DsMutexLock();
    ~DsMutexLock();
    DsMutexLock(const DsMutexLock&) = delete;
    DsMutexLock& operator=(const DsMutexLock&) = delete;

private:
    Mutex* m_mutex;
};

// Once-only bookkeeping of nested destruction: the outermost clear or destroy
// advances the stamp; every list and map it reaches is stamped before its
// contents are processed, so cycles end and a structure is destroyed once.
class DsVisitScope {
public:
    DsVisitScope();
    ~DsVisitScope();
    DsVisitScope(const DsVisitScope&) = delete;
    DsVisitScope& operator=(const DsVisitScope&) = delete;
    static uint32_t Stamp();
};
// The index a marked value names (its number, marks aside); -1 for a value
// whose kind holds a reference, which never names a structure.
int32_t Ds_MarkedIndex(const RValue* value);
// Destroys the map or list that a marked value owns (unless already reached
// in this pass) and empties its slot. Unmarked values are left alone.
void Ds_DestroyOwned(const RValue* value);

// Every structure destroyed (game end, game change); async_load's map -1.
// The tables keep their counts and capacities.
void Ds_FreeAll();
// Ds_FreeAll, then the slot arrays themselves go (process end): every
// table starts again from slot 0.
void Ds_ReleaseTables();

// Live-structure counters of debug_event.
int32_t DsMap_Count(int32_t* highest, int32_t* tableCount);
int32_t DsList_Count(int32_t* highest, int32_t* tableCount);
int32_t DsGrid_Count(int32_t* highest, int32_t* tableCount);
int32_t DsPriority_Count(int32_t* highest, int32_t* tableCount);
int32_t DsQueue_Count(int32_t* highest, int32_t* tableCount);
int32_t DsStack_Count(int32_t* highest, int32_t* tableCount);
void** DsGrid_GetTable(int32_t* count);
void** DsPriority_GetTable(int32_t* count);
void** DsQueue_GetTable(int32_t* count);
void** DsStack_GetTable(int32_t* count);

// Registers the data-structure builtins, in their fixed order.
void DsFunctions_Register();
// Lends the request list its event maps and the data-structure lock.
void DsFunctions_Install();

// Grows an array of value records to newCapacity, new records the number 0.
RValue* Ds_GrowValues(RValue* values, int32_t oldCapacity, int32_t newCapacity);
// Releases every record of an array of values.
void Ds_ReleaseValues(RValue* values, int32_t count);
