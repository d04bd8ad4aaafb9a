// What the value core and the object model need of the collector: the write
// barrier, the write-target stack, registration in the object table, the grey
// list and the marking state. The collector itself is gc.h. Every store of a collected reference into a
// collected object is followed by GC_WriteBarrier(writer, stored).
#pragma once

#include <cstdint>

#include "runtime/core/memory_manager.h"

class GCArrayThing;
class QVObjectBase;
struct RValue;

void GC_WriteBarrier(QVObjectBase* writer, QVObjectBase* stored);
// True when the object is unreachable and waits for the sweep of the
// collection in progress. A weak reference to it reads as gone: handing it
// out would let a script keep an object the sweep is about to free.
bool GC_IsCondemned(const QVObjectBase* object);
// The object into which a value is being copied, so that the copy's write
// barrier knows its writer. It is not a root set.
void GCRoots_Push(QVObjectBase* object);
// Removes n entries (never below empty) and gives the new count; exception
// unwinding pops the entries of the frames it leaves with GCRoots_PopOne.
int GCRoots_Pop(int n = 1);
void GCRoots_PopOne();
int GCRoots_Count();
QVObjectBase* GCRoots_Top();
// Names the write target for a scope; the pop also happens when an error unwinds.
struct GCRootsScope {
    explicit GCRootsScope(QVObjectBase* object) { GCRoots_Push(object); }
    ~GCRootsScope() { GCRoots_Pop(); }
    GCRootsScope(const GCRootsScope&) = delete;
    GCRootsScope& operator=(const GCRootsScope&) = delete;
};

// True when the object is a function object (a value holding it is a "method").
bool QVObject_IsMethod(const QVObjectBase* object);

// Registration: gives the object a table index, the allocation generation,
// the current creation cycle and widens its generation's index range.
void GC_RegisterObject(QVObjectBase* object);
// Gives the table index back (slot cleared, index reusable); the object's index becomes -1.
void GC_UnregisterObject(QVObjectBase* object);
int32_t GC_GetAllocGeneration();

// Marking state that QVObjectBase::Mark reads and updates. The collector owns it.
struct GCMarkState {
    uint32_t cycle = 1;               // an object is marked when its stamp equals the cycle
    int32_t markingGeneration = 5;    // 5: none
    bool force = true;                // the next Mark skips the generation test
    int32_t markedCount = 0;
};
extern GCMarkState g_GCMark;

// While the collector drains its grey list, a Mark whose object has a large
// member map leaves the members to the collector, which pushes them grey a
// part at a time (one object's members must not make one slice overrun).
// True when the collector took them over.
bool GC_DeferMemberScan(QVObjectBase* object);

// Grey of a value's collected object: the GCArrayThing of an array, the object
// of a struct or accessor; nothing for other kinds or null payloads.
void RValue_PushGrey(const RValue* value);

// Work the collector thread hands back to the main thread: cells to return to
// the ValuePool, values whose release must happen on the main thread (strings
// and arrays), array owners to delete and other releases of main-thread state.
// A deferred value's storage: kept by its owner, a member cell returned to
// the ValuePool, or a block of its own freed.
enum GCDeferredValue : uint8_t {
    GC_DEFERRED_HELD = 0,
    GC_DEFERRED_CELL = 1,
    GC_DEFERRED_OWNED = 2,
};

// Something a freed object held whose owner lives on the main thread (a
// skeleton animation roots its skin and shares its kit's state): the collector
// thread may not let go of it, so it hands the release to the main thread.
struct GCMainThreadRelease {
    void (*release)(void* what);
    void* what;
};

struct GCDeferredRelease {
    ValueCellList cells;
    RValue** values;
    uint8_t* valueIsCell;   // GCDeferredValue: what becomes of the value's own storage afterwards
    int32_t valueCount;
    int32_t valueCapacity;
    GCArrayThing** arrays;
    int32_t arrayCapacity;
    int32_t arrayCount;
    GCMainThreadRelease* releases;
    int32_t releaseCount;
    int32_t releaseCapacity;
};
void GCDeferredRelease_AddValue(GCDeferredRelease* record, RValue* value, bool isCell);
// A value moved out of an object's inline cell into a memory-manager block of
// its own, which is freed once the value is released.
void GCDeferredRelease_AddOwnedValue(GCDeferredRelease* record, RValue* value);
void GCDeferredRelease_AddArray(GCDeferredRelease* record, GCArrayThing* array);
// Queues release(what) for the main thread, run when the record is flushed
// or settled (before its values are released).
void GCDeferredRelease_AddMainThreadRelease(GCDeferredRelease* record, void (*release)(void*), void* what);
