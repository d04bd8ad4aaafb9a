// The write-target stack and the deferred-release record. The barrier,
// registration and grey pushes are the collector's (gc.cpp).
#include "runtime/core/gc_hooks.h"

#include "runtime/core/memory_manager.h"

namespace {

// Growable stack behind the GCRoots functions: live entries are items[0] to items[count - 1], and
// popping lowers count but keeps the block for later pushes.
struct WriteTargetStack {
    QVObjectBase** items = nullptr;
    int32_t count = 0;
    int32_t capacity = 0;
};
WriteTargetStack g_writeTargets;

// Capacity comes in by value, so the caller must store the doubled figure itself afterwards, by
// the same rule: 0 becomes 1, 4 becomes 8.
template <typename T>
void GrowDoubling(T*& items, int32_t capacity, int32_t count) {
    if (count < capacity) return;
    const int32_t grown = capacity ? capacity * 2 : 1;
    items = static_cast<T*>(MemoryManager::Realloc(items, sizeof(T) * (size_t)grown, "Files/Object/GCObject.cpp", __LINE__));
}

}  // namespace

void GCRoots_Push(QVObjectBase* object) {
    WriteTargetStack& s = g_writeTargets;
    if (s.count >= s.capacity) {
        GrowDoubling(s.items, s.capacity, s.count);
        s.capacity = s.capacity ? s.capacity * 2 : 1;
    }
    s.items[s.count++] = object;
}

int GCRoots_Pop(int n) {
    WriteTargetStack& s = g_writeTargets;
    // Clamped at both ends: with 3 entries, n = 5 leaves 0, and n = -2 removes nothing.
    s.count = n >= s.count ? 0 : s.count - (n > 0 ? n : 0);
    return s.count;
}

void GCRoots_PopOne() { GCRoots_Pop(1); }

// An empty stack gives null, so callers can ask without checking the count.
QVObjectBase* GCRoots_Top() { return g_writeTargets.count ? g_writeTargets.items[g_writeTargets.count - 1] : nullptr; }

int GCRoots_Count() { return g_writeTargets.count; }

namespace {
void AddDeferredValue(GCDeferredRelease* record, RValue* value, GCDeferredValue storage) {
    if (record->valueCount >= record->valueCapacity) {
        // The two arrays run in parallel under one capacity, so both must grow before
        // valueCapacity changes; otherwise the second call would see room and skip its growth.
        GrowDoubling(record->values, record->valueCapacity, record->valueCount);
        GrowDoubling(record->valueIsCell, record->valueCapacity, record->valueCount);
        record->valueCapacity = record->valueCapacity ? record->valueCapacity * 2 : 1;
    }
    record->values[record->valueCount] = value;
    record->valueIsCell[record->valueCount] = storage;
    ++record->valueCount;
}
}  // namespace

void GCDeferredRelease_AddValue(GCDeferredRelease* record, RValue* value, bool isCell) {
    AddDeferredValue(record, value, isCell ? GC_DEFERRED_CELL : GC_DEFERRED_HELD);
}

// The flush hands this pointer to MemoryManager::Free, so it must be the start of a block nobody
// else frees.
void GCDeferredRelease_AddOwnedValue(GCDeferredRelease* record, RValue* value) {
    AddDeferredValue(record, value, GC_DEFERRED_OWNED);
}

// The record takes over the array: DeleteDeferredArrays deletes it, after the flush has lowered
// counts through values that still point to it.
void GCDeferredRelease_AddArray(GCDeferredRelease* record, GCArrayThing* array) {
    if (record->arrayCount >= record->arrayCapacity) {
        GrowDoubling(record->arrays, record->arrayCapacity, record->arrayCount);
        record->arrayCapacity = record->arrayCapacity ? record->arrayCapacity * 2 : 1;
    }
    record->arrays[record->arrayCount++] = array;
}

void GCDeferredRelease_AddMainThreadRelease(GCDeferredRelease* record, void (*release)(void*), void* what) {
    if (record->releaseCount >= record->releaseCapacity) {
        GrowDoubling(record->releases, record->releaseCapacity, record->releaseCount);
        record->releaseCapacity = record->releaseCapacity ? record->releaseCapacity * 2 : 1;
    }
    // Only the pointer is kept, so `what` must stay valid until RunMainThreadReleases calls the
    // entries, in queue order.
    record->releases[record->releaseCount++] = GCMainThreadRelease{release, what};
}
