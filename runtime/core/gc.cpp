// The garbage collector: incremental, generational mark and sweep over the
// object table.
//
// THE COLLECTOR NEVER SCANS THE C++ STACK. A slice runs only where the frame
// loop calls GC_Collect, at the end of a frame, when no builtin, script or
// runtime function is part-way through holding a collected reference in a C++
// local. Anything that must live across frames hangs off the global object, an
// instance or the root container. The write-target stack is not a root set.
//
// Colours: an object is black when its mark stamp equals the mark cycle, grey
// while it is on the grey list (flag 0x10), white otherwise. While a collection
// is in progress no black object may point to a white object of the collected
// range unless that white object is grey: the write barrier pushes the stored
// object grey when the writer is black or outside the collected range.
//
// Generations 0 (youngest) to 4. A collection of generation c covers 0..c and
// starts from c's remembered set, which holds the objects of generation c that
// older objects refer to and the older objects that refer to younger ones.
// New objects never take an index inside the range being collected, so a
// collection in progress can neither sweep them nor needs to mark them.
//
// Everything here runs on the main thread; the collector thread only frees
// what a sweep handed over (gc_thread.cpp).
#include "runtime/core/gc.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <utility>

#include "runtime/core/array.h"
#include "runtime/core/error_report.h"
#include "runtime/core/gc_internal.h"
#include "runtime/core/hash_map.h"
#include "runtime/core/js_object.h"
#include "runtime/core/memory_manager.h"
#include "runtime/core/object.h"
#include "runtime/core/service_census.h"

GCMarkState g_GCMark;
GCServices g_GCServices;
const bool g_gcServicesListed = (ServiceCensus_Add("GCServices", g_GCServices), true);
QVObjectBase* g_GCHeldLayerObject = nullptr;
QVObjectBase* g_GCHeldCameraObject = nullptr;
QVObjectBase* g_GCHeldWatchObject = nullptr;

namespace {

constexpr int32_t kInitialTableCapacity = 1024;
constexpr int32_t kRememberedInitial = 16;
constexpr int32_t kRememberedRecreated = 1024;
constexpr int32_t kClockCheckInterval = 32;
constexpr float kQuotaFactor = 3.0f;
constexpr float kQuotaSmoothing = 0.02f;
constexpr int32_t kPromoteMinTouched = 200;
constexpr int64_t kPromoteMinTime = 500;
constexpr float kPromoteGrowthLimit = 2.0f;
constexpr float kPromoteRatioLimit = 4.0f;
constexpr float kPromoteRatioDrop = 0.5f;
constexpr float kPromoteRatioStep = 1.1f;
constexpr float kPromoteTimeRatio = 2.0f;
constexpr float kInitialBaselineRatio = 4096.0f;

template <typename T>
void GrowTo(T*& items, int32_t& capacity, int32_t wanted, int line) {
    if (wanted <= capacity) return;
    int32_t grown = capacity ? capacity : 1;
    while (grown < wanted) grown *= 2;
    items = static_cast<T*>(MemoryManager::Realloc(items, sizeof(T) * (size_t)grown, "Files/Object/GCObject.cpp", line));
    capacity = grown;
}

struct ObjectTable {
    QVObjectBase** objects = nullptr;
    int32_t capacity = 0;
    int32_t live = 0;
    int32_t lowestFree = 0;
    int32_t* freeStack = nullptr;
    int32_t freeCount = 0;
};
ObjectTable g_table;

struct Generation {
    CHashMapPtrPtr* remembered = nullptr;
    QVObjectBase** roots = nullptr;
    int32_t rootCount = 0;
    int32_t rootCapacity = 0;
    int32_t rootFilter = 0;
    int32_t lowIndex = INT_MAX;
    int32_t highIndex = -1;
    int32_t lastCollection = -1;
    int32_t baselineTouched = 0;
    int32_t baselineCollected = 0;
    int32_t objectsTouched = 0;
    int32_t objectsCollected = 0;
    float baselineRatio = kInitialBaselineRatio;
    int64_t traversalTime = 0;
};
Generation g_generations[GC_GENERATION_COUNT];

struct GreyEntry {
    QVObjectBase* object;
    uint8_t forced;
};
struct GreyList {
    GreyEntry* entries = nullptr;
    int32_t count = 0;
    int32_t capacity = 0;
    int32_t resume = 0;
};
GreyList g_grey;

// Objects whose large member maps are pushed grey a chunk of slots at a time.
// A scan resumes at `next` only while the map's layout is unchanged since it
// paused (no entry can have moved past it); otherwise the rest is done in one
// go from the first slot. The object itself is already marked, so the write
// barrier greys whatever is stored into it meanwhile.
struct MemberScan {
    QVObjectBase* object;
    const QVMemberMap* map;
    uint32_t layout;
    int32_t next;
};
constexpr int32_t kMemberScanChunk = 64;
constexpr int32_t kGreyPrefetch = 8;
constexpr int32_t kTablePrefetch = 8;
MemberScan* g_scans = nullptr;
int32_t g_scanCount = 0;
int32_t g_scanCapacity = 0;
bool g_draining = false;

uint32_t* g_bitmap = nullptr;
int32_t g_bitmapWords = 0;
int32_t g_bitmapCapacity = 0;

// Collector state.
bool g_inProgress = false;
int32_t g_rangeLow = 0;    // collected range [low, high)
int32_t g_rangeHigh = 0;
int32_t g_collecting = 0;  // generation of the collection in progress
int32_t g_currentGeneration = 0;
int32_t g_gcFrame = 0;
int32_t g_generationCollected = 0;
bool g_collectedThisFrame = false;
bool g_collectRequested = false;
float g_smoothedQuota = 0.0f;
int32_t g_lastLiveCount = -1;
// The game data loader sets 4 while it loads and 0 afterwards.
int32_t g_allocGeneration = 0;

// Settings.
bool g_enabled = true;
int64_t g_targetFrameTime = 100;
bool g_useThread = true;
bool g_useThreadRequested = true;

int64_t (*g_sliceClock)() = nullptr;
int64_t SliceNow() { return g_sliceClock ? g_sliceClock() : GC_NowMicros(); }

// A collection passes through these phases in order; each later phase resumes
// where the previous slice stopped, so a slice overruns its budget by at most
// one unit of work (one object's Mark, or one object freed or moved). Only
// marking is fed by the write barrier. Between the end of marking and the
// sweep, the unmarked objects of the collected range are condemned: nothing
// can reach them but a weak reference, which reads them as gone.
// Ageing and compaction raise generations: until compaction has passed an
// object, the barrier treats it as already promoted (EffectiveGeneration), and
// objects made meanwhile are born in the generation they would have been
// promoted to, so no old-to-young reference escapes the remembered sets.
struct Work {
    GCPhase phase = GCPhase::Idle;
    // New objects never take these indices: the collected range until the
    // sweep has passed it, then the part of the compaction range not yet compacted.
    int32_t avoidLow = 0;
    int32_t avoidHigh = 0;
    int32_t disposeIndex = 0;
    int32_t disposeCalled = 0;
    int32_t sweepIndex = 0;
    int32_t sweepSeen = 0;
    int32_t sweepLive = 0;
    // The remembered sets still to be poured into generation c - 1's, and
    // the objects freed at once since (never to be poured).
    CHashMapPtrPtr* agePending[2] = {nullptr, nullptr};
    CHashMapPtrPtr* ageForgotten = nullptr;
    int32_t ageSlot = 0;
    int32_t compLow = 0;
    int32_t compHigh = -1;
    int32_t compScan = 0;
    int32_t compNext = 0;
    // The thread was still freeing the previous batch when marking ended:
    // this collection frees on the main thread rather than wait for it, so
    // garbage never piles up behind a busy thread.
    bool freeHere = false;
};
Work g_work;

// What a sweep frees on the main thread defers, as the thread's record does:
// a dead array may be swept before a dead object that holds it, and the
// holder's release lowers the array's count, so the values are released and
// the arrays deleted only when the sweep is over.
GCDeferredRelease g_sweepRecord{};

// Units of work between two clock reads in the phases after marking.
constexpr int32_t kUnitsPerClockRead = 32;
// Pacing, against what the last completed collection of generation 2 or more
// left (the live count then, less the objects made while it ran: those were
// never its to free); younger collections leave their elders' garbage, so
// they say little about what is really alive. While the live count stays
// within half again of that, slices keep to the time budget. Beyond it,
// garbage is piling up faster than the budget clears it, and slices work up
// to 1.3 times the budget (the clock is read between units of work, so a
// slice ends a little past its deadline: the rest of twice the budget is the
// margin for that). Beyond four times it the heap would run away: every slice then
// also does, whatever that costs the frame, twice the work (units: a grey
// entry, an index swept, an object freed or moved...) that the last completed
// collection spent per object it freed, for every object made since the
// previous slice, so collections outpace allocation.
constexpr int32_t kUnitsPerAllocation = 16;  // at least, per object made
constexpr int32_t kUnitsPerAllocationMax = 256;
int64_t g_collectionUnits = 0;  // work units spent by the collection in progress
int32_t g_unitsPerFreed = kUnitsPerAllocation;
constexpr int32_t kPacingMinimumLive = 4096;
constexpr int32_t kRunawayFactor = 4;
constexpr int32_t kPacingGeneration = 2;
int32_t g_allocatedSinceSlice = 0;
int32_t g_allocatedInCollection = 0;
int32_t g_liveAfterCollection = 0;

struct Slice {
    int64_t start;
    int64_t deadline;      // the budget, or more of it when behind
    int64_t hardDeadline;  // 1.3 times the budget: the marking quota yields here
    int32_t floorUnits;    // work owed to allocation, whatever the clock says
    bool full;
    bool Expired() const { return !full && SliceNow() > deadline; }
};

// Counts work units and reads the clock every kUnitsPerClockRead of them,
// once the slice's floor is paid.
struct Budget {
    const Slice& slice;
    int32_t spent = 0;
    int32_t units = 0;
    // Counts n units; true when the slice must stop before the next unit.
    bool Spend(int32_t n) {
        Charge(n);
        if (units < kUnitsPerClockRead || spent < slice.floorUnits) return false;
        units = 0;
        return slice.Expired();
    }
    // Counts work already done; the next Spend weighs it.
    void Charge(int32_t n) {
        spent += n;
        units += n;
        g_collectionUnits += n;
    }
};

bool Promoting() { return g_work.phase == GCPhase::Age || g_work.phase == GCPhase::Compact; }
bool PastMarking() { return g_work.phase == GCPhase::Sweep || Promoting(); }

// The generation an object has once the compaction in progress is over.
int EffectiveGeneration(const QVObjectBase* object) {
    const int generation = object->m_generation;
    if (!Promoting() || generation >= g_collecting - 1) return generation;
    const int32_t index = object->m_tableIndex;
    return index >= g_work.compScan && index <= g_work.compHigh ? generation + 1 : generation;
}

CHashMapPtrPtr* Remembered(int generation) {
    Generation& g = g_generations[generation];
    if (!g.remembered) g.remembered = new CHashMapPtrPtr(kRememberedInitial);
    return g.remembered;
}

// The collected range, as the write barrier sees it: only while marking.
bool InRange(int32_t index) { return g_work.phase == GCPhase::Mark && index >= g_rangeLow && index < g_rangeHigh; }
bool Avoided(int32_t index) { return index >= g_work.avoidLow && index < g_work.avoidHigh; }

bool IsMarked(const QVObjectBase* object) { return object->m_markStamp == g_GCMark.cycle; }

void PushRoot(Generation& g, QVObjectBase* object) {
    if (!object) return;
    GrowTo(g.roots, g.rootCapacity, g.rootCount + 1, __LINE__);
    g.roots[g.rootCount++] = object;
}

// ---------------------------------------------------------------- object table

void TableGrow(int32_t collectedSize) {
    const int32_t oldCapacity = g_table.capacity;
    int32_t capacity = oldCapacity ? (oldCapacity + collectedSize) * 3 / 2 : kInitialTableCapacity;
    if (capacity <= g_table.live) capacity = g_table.live + 1;
    g_table.objects = static_cast<QVObjectBase**>(
        MemoryManager::Realloc(g_table.objects, sizeof(QVObjectBase*) * (size_t)capacity, "Files/Object/GCObject.cpp", __LINE__));
    std::memset(g_table.objects + oldCapacity, 0, sizeof(QVObjectBase*) * (size_t)(capacity - oldCapacity));
    g_table.freeStack = static_cast<int32_t*>(
        MemoryManager::Realloc(g_table.freeStack, sizeof(int32_t) * (size_t)capacity, "Files/Object/GCObject.cpp", __LINE__));
    // Highest first, so the lowest new index is taken first.
    for (int32_t index = capacity - 1; index >= oldCapacity; --index) g_table.freeStack[g_table.freeCount++] = index;
    g_table.capacity = capacity;
}

int32_t TableFindSlot() {
    while (g_table.freeCount > 0) {
        const int32_t index = g_table.freeStack[--g_table.freeCount];
        if (!Avoided(index) && !g_table.objects[index]) return index;
    }
    const bool avoiding = g_work.avoidHigh > g_work.avoidLow;
    const int32_t capacity = g_table.capacity;
    const int32_t rangeLow = avoiding ? g_work.avoidLow : capacity;
    const int32_t rangeHigh = avoiding ? g_work.avoidHigh : 0;
    const int32_t rangeSize = avoiding ? g_work.avoidHigh - g_work.avoidLow : 0;
    for (int32_t index = g_table.lowestFree; index < rangeLow && index < capacity; ++index) {
        if (!g_table.objects[index]) {
            g_table.lowestFree = index + 1;
            return index;
        }
    }
    int32_t index = rangeHigh > g_table.lowestFree ? rangeHigh : g_table.lowestFree;
    for (int32_t visited = 0; visited < capacity - rangeSize;) {
        if (index >= capacity) index = 0;
        if (!Avoided(index)) {
            if (!g_table.objects[index]) {
                g_table.lowestFree = index + 1;
                return index;
            }
            ++visited;
        }
        ++index;
    }
    for (int32_t i = rangeHigh; i < g_table.lowestFree && i < capacity; ++i)
        if (!g_table.objects[i]) return i;
    return -1;
}

void DropGreyEntries(QVObjectBase* object);

void ForgetUpTo(int generation, QVObjectBase* object);

void TableGiveBack(QVObjectBase* object) {
    // An object deleted outside a sweep (an instance deleted at once, a test's
    // own object) leaves the remembered sets too: the next collection would
    // otherwise start by marking freed memory.
    if (object->m_flags & OBJECT_FLAG_REMEMBERED) ForgetUpTo(object->m_generation, object);
    // Remembered objects wait on the grey list unflagged while marking.
    if ((object->m_flags & OBJECT_FLAG_GREY) ||
        (g_work.phase == GCPhase::Mark && (object->m_flags & OBJECT_FLAG_REMEMBERED)))
        DropGreyEntries(object);
    for (int32_t i = 0; i < g_scanCount; ++i)
        if (g_scans[i].object == object) g_scans[i].object = nullptr;
    if (object->m_kind == OBJECT_KIND_PROTOTYPE) JS_ForgetFreedPrototype(object);
    if (object->m_flags & OBJECT_FLAG_HELD) g_GCServices.forgetHeld(object);
    const int32_t index = object->m_tableIndex;
    if (index >= 0 && index < g_table.capacity && g_table.objects[index] == object) {
        g_table.objects[index] = nullptr;
        if (g_table.freeCount < g_table.capacity) g_table.freeStack[g_table.freeCount++] = index;
        if (index < g_table.lowestFree) g_table.lowestFree = index;
        --g_table.live;
    }
    object->m_tableIndex = -1;
}

// ---------------------------------------------------------------- marking

void ClearBitmapFor(bool newCollection) {
    const int32_t words = (g_table.capacity + 31) / 32;
    const int32_t oldWords = g_bitmapWords;
    GrowTo(g_bitmap, g_bitmapCapacity, words, __LINE__);
    if (words == 0) {
        g_bitmapWords = 0;  // an empty table: no bitmap yet to clear
        return;
    }
    if (newCollection)
        std::memset(g_bitmap, 0, sizeof(uint32_t) * (size_t)words);
    else if (words > oldWords)
        std::memset(g_bitmap + oldWords, 0, sizeof(uint32_t) * (size_t)(words - oldWords));
    g_bitmapWords = words;
}

bool BitSet(int32_t index) { return (g_bitmap[index >> 5] >> (index & 31)) & 1u; }

void StartCollection(int generation) {
    ++g_GCMark.cycle;
    g_GCMark.markingGeneration = generation;
    g_collecting = generation;
    g_generations[generation].traversalTime = 0;

    int32_t low = INT_MAX, high = -1;
    for (int g = 0; g <= generation; ++g) {
        if (g_generations[g].lowIndex < low) low = g_generations[g].lowIndex;
        if (g_generations[g].highIndex > high) high = g_generations[g].highIndex;
    }
    if (high < 0) {
        g_rangeLow = g_rangeHigh = 0;
    } else {
        g_rangeLow = low;
        g_rangeHigh = high + 1;
    }

    for (int32_t i = g_grey.resume; i < g_grey.count; ++i)
        if (QVObjectBase* object = g_grey.entries[i].object) object->m_flags &= ~OBJECT_FLAG_GREY;
    g_grey.count = 0;
    g_grey.resume = 0;
    g_scanCount = 0;
    g_inProgress = true;
    g_work.phase = GCPhase::Mark;
    g_work.avoidLow = g_rangeLow;
    g_work.avoidHigh = g_rangeHigh;
    g_GCMark.markedCount = 0;
    g_collectionUnits = 0;

    // The remembered set goes onto the grey list as forced entries without
    // touching the objects: reading each one would cost the start of a
    // collection a cache miss per entry, unbudgeted. Marking weeds out the
    // duplicates and the already marked. Entries the set takes in later need
    // no scan: the write barrier greys what their stores referred to.
    const CHashMapPtrPtr* set = Remembered(generation);
    GrowTo(g_grey.entries, g_grey.capacity, set->m_used, __LINE__);
    for (int32_t slot = 0; slot < set->m_capacity; ++slot) {
        const CHashMapPtrPtr::Entry& entry = set->m_entries[slot];
        if (entry.hash == 0) continue;
        g_grey.entries[g_grey.count++] = {static_cast<QVObjectBase*>(const_cast<void*>(entry.key)), 1};
    }
}

// An object freed at once while marking may still wait on the grey list,
// flagged grey or as one of the remembered entries put there unflagged: its
// entries are emptied (DrainGrey skips empty entries) so it is never marked.
void DropGreyEntries(QVObjectBase* object) {
    for (int32_t i = g_grey.resume; i < g_grey.count; ++i)
        if (g_grey.entries[i].object == object) g_grey.entries[i].object = nullptr;
    object->m_flags &= ~OBJECT_FLAG_GREY;
}

// Pushes grey the members of the last deferred scan, one chunk of slots.
void MemberScanStep() {
    MemberScan& scan = g_scans[g_scanCount - 1];
    const QVMemberMap* map = scan.object ? scan.object->m_pMembers : nullptr;
    if (!map) {
        --g_scanCount;
        return;
    }
    int32_t end = scan.next + kMemberScanChunk;
    if (map != scan.map || map->m_layout != scan.layout) {
        scan.next = 0;
        end = map->m_capacity;
    }
    if (end > map->m_capacity) end = map->m_capacity;
    for (int32_t slot = scan.next; slot < end; ++slot)
        if (map->m_entries[slot].hash != 0) RValue_PushGrey(map->m_entries[slot].value);
    if (end >= map->m_capacity) {
        --g_scanCount;
        return;
    }
    scan.map = map;
    scan.layout = map->m_layout;
    scan.next = end;
}

// Marks from the grey list (and the deferred member scans) until both are
// empty or the slice's time is up. The quota holds a slice to its entries up
// to the hard deadline, never beyond; at least `floorEntries` are marked
// whatever the clock says. The entries marked, or -1 when the slice ended
// with work left.
int32_t DrainGrey(const Slice& slice, int32_t quota, int32_t floorEntries) {
    int32_t processed = 0;
    int32_t sinceClock = 0;
    g_draining = true;
    for (;;) {
        if (g_grey.resume < g_grey.count) {
            // Marking waits on memory: the object a few entries on is
            // fetched while this one is marked.
            if (g_grey.resume + kGreyPrefetch < g_grey.count)
                if (const QVObjectBase* ahead = g_grey.entries[g_grey.resume + kGreyPrefetch].object) {
                    __builtin_prefetch(ahead);
                    __builtin_prefetch(ahead->m_pMembers);
                }
            GreyEntry entry = g_grey.entries[g_grey.resume++];
            if (!entry.object) continue;
            if (entry.forced) g_GCMark.force = true;
            entry.object->Mark(g_bitmap, g_table.capacity);
            entry.object->m_flags &= ~OBJECT_FLAG_GREY;
            ++processed;
            ++g_collectionUnits;
            ++sinceClock;
        } else if (g_scanCount > 0) {
            MemberScanStep();
            sinceClock = kClockCheckInterval;
        } else {
            break;
        }
        if (!slice.full && processed >= floorEntries && sinceClock >= kClockCheckInterval) {
            sinceClock = 0;
            const int64_t now = SliceNow();
            if (now > slice.hardDeadline || (now > slice.deadline && processed >= quota)) {
                g_draining = false;
                return -1;
            }
        }
    }
    g_draining = false;
    return processed;
}

// Calls the dispose method of every unreachable object not yet disposed.
// False when the slice's time ran out first.
bool DisposeStep(int generation, Budget& budget) {
    if (QVObject_DisposeSlot() < 0) return true;
    for (; g_work.disposeIndex < g_rangeHigh; ++g_work.disposeIndex) {
        if (budget.Spend(1)) return false;
        const int32_t index = g_work.disposeIndex;
        if (BitSet(index)) continue;
        QVObjectBase* object = g_table.objects[index];
        if (!object || object->m_generation > generation || (object->m_flags & OBJECT_FLAG_DISPOSED)) continue;
        budget.Charge(4);
        RValue* method = object->GetDisposeMethod();
        if (!method || method->Kind() == VALUE_UNSET) continue;
        g_GCServices.callValue(method, object);
        object->m_flags |= OBJECT_FLAG_DISPOSED;
        ++g_work.disposeCalled;
    }
    return true;
}

void ForgetUpTo(int generation, QVObjectBase* object) {
    if (g_work.phase == GCPhase::Mark && (object->m_flags & OBJECT_FLAG_REMEMBERED)) DropGreyEntries(object);
    // While generations are raised the object may already sit in the set of
    // the generation it is being promoted to.
    int top = Promoting() ? generation + 1 : generation;
    if (top >= GC_GENERATION_COUNT) top = GC_GENERATION_COUNT - 1;
    for (int g = 0; g <= top; ++g)
        if (g_generations[g].remembered) g_generations[g].remembered->Remove(object);
    if (g_work.agePending[0] || g_work.agePending[1]) {
        if (!g_work.ageForgotten) g_work.ageForgotten = new CHashMapPtrPtr(kRememberedInitial);
        if (!g_work.ageForgotten->Find(object)) g_work.ageForgotten->Insert(object, object);
    }
    object->m_flags &= ~OBJECT_FLAG_REMEMBERED;
}

void SweepOne(int32_t index, QVObjectBase* object, int generation) {
    if (object->m_tableIndex != index)
        Debug_Printf("Entry in wrong slot - entry = %d, actual = %d\n", object->m_tableIndex, index);
    if (object->m_flags & OBJECT_FLAG_REMEMBERED) ForgetUpTo(generation, object);
    if (g_useThread) {
        object->ClearWeakRefs();
        TableGiveBack(object);
        if (!g_work.freeHere) {
            GCHandOver_Append(object);
            return;
        }
        // What the thread would do, done here; the thread's queue, record
        // and hand-back lists stay untouched.
        const int32_t kind = object->m_kind;
        const bool recycled = kind == OBJECT_KIND_STRUCT || kind == OBJECT_KIND_ACCESSOR || kind == OBJECT_KIND_PROPERTY;
        object->FreeFromGCThread(true, &g_sweepRecord);
        if (recycled) QVObjectBase::SpliceFreeList(kind, object, object);
    } else if (object->m_kind == OBJECT_KIND_ARRAY) {
        // Deleted when the sweep is over, as after a hand-over: a dead holder
        // swept after the array still finds the array's record.
        object->ClearWeakRefs();
        TableGiveBack(object);
        object->FreeFromGCThread(true, &g_sweepRecord);
    } else {
        QVObjectBase::Reclaim(object, false);
        // Reclaim gives the index back for every kind it keeps; make sure.
        if (g_table.objects[index] == object) TableGiveBack(object);
    }
}

// Sweeps the collected range from where the last slice stopped; whole marked
// words are skipped, and the sweep ends once every object alive when it began
// has been accounted for. New objects stay out of the part not yet swept.
bool SweepStep(int generation, Budget& budget) {
    Generation& g = g_generations[generation];
    int32_t& index = g_work.sweepIndex;
    while (index < g_rangeHigh) {
        if (budget.Spend(1)) return false;
        if ((index & 31) == 0 && index + 32 <= g_rangeHigh && g_bitmap[index >> 5] == 0xffffffffu) {
            g_work.sweepSeen += 32;
            index += 32;
        } else {
            // An unmarked object is read for its generation: fetched ahead.
            const int32_t ahead = index + kTablePrefetch;
            if (ahead < g_rangeHigh && !BitSet(ahead))
                if (const QVObjectBase* next = g_table.objects[ahead]) __builtin_prefetch(next);
            QVObjectBase* object = g_table.objects[index];
            const bool marked = BitSet(index);
            if (marked || object) ++g_work.sweepSeen;
            if (!marked && object && object->m_generation <= generation) {
                SweepOne(index, object, generation);
                ++g.objectsCollected;
                budget.Charge(4);
            }
            ++index;
        }
        g_work.avoidLow = index;
        if ((index & 31) == 0 && g_work.sweepSeen >= g_work.sweepLive) break;
    }
    g_work.avoidLow = g_work.avoidHigh = 0;
    return true;
}

// A large set emptied by a pour is kept for the next union: a new table of
// that size costs the slice a page fault for every page it zero-fills.
CHashMapPtrPtr* g_spareSet = nullptr;

void RetireSet(CHashMapPtrPtr* set) {
    if (set->m_used != 0 || (g_spareSet && g_spareSet->m_capacity >= set->m_capacity)) {
        delete set;
        return;
    }
    delete g_spareSet;
    g_spareSet = set;
}

// An empty set of at least `capacity` entries.
CHashMapPtrPtr* TakeSpareSet(int32_t capacity) {
    CHashMapPtrPtr* set = g_spareSet;
    if (!set || set->m_capacity < capacity || set->m_capacity > 4 * capacity) return new CHashMapPtrPtr(capacity);
    g_spareSet = nullptr;
    return set;
}

// Ageing and promotion, for a collection of generation 2 or more: the sets
// of generations 0 to c - 2 move up one generation each (their objects do
// too), and generation c - 1's set takes in generation c - 2's. Only that one
// union costs time: it is poured, smaller set into larger, by AgeStep. The
// compaction range is fixed here, before new objects can widen it.
void BeginPromotion(int generation) {
    int32_t low = INT_MAX, high = -1;
    for (int g = 0; g <= generation; ++g) {
        Generation& gen = g_generations[g];
        if (gen.lowIndex < low) low = gen.lowIndex;
        if (gen.highIndex > high) high = gen.highIndex;
        gen.lowIndex = INT_MAX;
        gen.highIndex = -1;
    }
    g_work.compLow = high < 0 ? 0 : low;
    g_work.compHigh = high;
    g_work.compScan = g_work.compNext = g_work.compLow;
    g_work.avoidLow = g_work.compLow;
    g_work.avoidHigh = high + 1;
    g_table.freeCount = 0;

    for (int g = generation - 2; g >= 0; --g) {
        CHashMapPtrPtr* set = Remembered(g);
        // Re-created small: zero-filling a large table here would cost the
        // slice as much as the pour it saves; the set grows back as needed.
        g_generations[g].remembered = new CHashMapPtrPtr(std::min(set->m_capacity, kRememberedRecreated));
        if (g + 1 <= generation - 2) {
            // g + 1's set was detached just before: this one simply takes its place.
            delete g_generations[g + 1].remembered;
            g_generations[g + 1].remembered = set;
            continue;
        }
        CHashMapPtrPtr*& into = g_generations[g + 1].remembered;
        if (!into) into = new CHashMapPtrPtr(kRememberedInitial);
        if (set->m_used > into->m_used) std::swap(set, into);
        g_work.ageSlot = 0;
        if (set->m_used == 0) {
            delete set;
        } else if (into->m_used + set->m_used <= into->m_growThreshold) {
            g_work.agePending[0] = set;
        } else {
            // The union would make the larger set grow, and a grow rehashes
            // it whole in one go: both are poured into a new set instead,
            // made large enough at once.
            int32_t capacity = kRememberedInitial;
            while ((int32_t)((float)capacity * 0.6f) < into->m_used + set->m_used) capacity *= 2;
            g_work.agePending[0] = into;
            g_work.agePending[1] = set;
            into = TakeSpareSet(capacity);
        }
    }
    g_work.phase = GCPhase::Age;
}

bool AgeStep(int generation, Budget& budget) {
    for (CHashMapPtrPtr*& from : g_work.agePending) {
        if (!from) continue;
        CHashMapPtrPtr* into = Remembered(generation - 1);
        for (; g_work.ageSlot < from->m_capacity; ++g_work.ageSlot) {
            if (budget.Spend(1)) return false;
            const CHashMapPtrPtr::Entry& entry = from->m_entries[g_work.ageSlot];
            if (entry.hash == 0) continue;
            budget.Charge(2);
            const void* key = entry.key;
            void* value = entry.value;
            // Emptied as it is poured: the set is then ready for another use.
            from->m_entries[g_work.ageSlot].hash = 0;
            --from->m_used;
            if (g_work.ageForgotten && g_work.ageForgotten->Find(key)) continue;
            if (!into->Find(key)) into->Insert(key, value);
        }
        RetireSet(from);
        from = nullptr;
        g_work.ageSlot = 0;
    }
    delete g_work.ageForgotten;
    g_work.ageForgotten = nullptr;
    return true;
}

// Every object of the compaction range, in index order, moves down into the
// lowest free index above the previous one's and is promoted when below
// c - 1. Objects made meanwhile take only indices below the scan (or outside
// the range) and are born promoted, so the scan never meets them.
bool CompactStep(int generation, Budget& budget) {
    int32_t& scan = g_work.compScan;
    int32_t& next = g_work.compNext;
    for (; scan <= g_work.compHigh; ++scan) {
        if (budget.Spend(1)) return false;
        if (scan + kTablePrefetch <= g_work.compHigh)
            if (const QVObjectBase* ahead = g_table.objects[scan + kTablePrefetch]) __builtin_prefetch(ahead, 1);
        QVObjectBase* object = g_table.objects[scan];
        g_work.avoidLow = scan;
        if (!object) continue;
        if (object->m_generation < generation - 1) ++object->m_generation;
        while (next < scan && g_table.objects[next]) ++next;
        if (next < scan) {
            g_table.objects[next] = object;
            g_table.objects[scan] = nullptr;
            object->m_tableIndex = next;
        }
        GCGeneration::TrackIndex(object->m_generation, object->m_tableIndex);
        next = object->m_tableIndex + 1;
        if (budget.Spend(2)) {
            // The holes left behind are where new objects go meanwhile.
            if (next < g_table.lowestFree) g_table.lowestFree = next;
            ++scan;
            g_work.avoidLow = scan;
            return false;
        }
    }
    g_table.freeCount = 0;
    if (next < g_table.lowestFree) g_table.lowestFree = next;
    g_work.avoidLow = g_work.avoidHigh = 0;
    return true;
}

void RecordStatistics(int generation) {
    Generation& g = g_generations[generation];
    const int32_t marked = g_GCMark.markedCount;
    if (g.lastCollection == -1) {
        g.baselineTouched = marked;
        g.baselineCollected = g.objectsCollected;
    } else if (g_gcFrame > g.lastCollection + 1) {
        for (int older = generation + 1; older < GC_GENERATION_COUNT; ++older) {
            if (g_generations[older].lastCollection > g.lastCollection) {
                g.baselineTouched = marked;
                g.baselineRatio = marked ? (float)g.objectsCollected / (float)marked : kInitialBaselineRatio;
            }
        }
    }
    g.lastCollection = g_gcFrame;
    g.objectsTouched = marked;
}

void EndCollection() {
    // A collection cut short leaves grey entries, some of them unflagged: none
    // may outlive it, since the objects can be freed at once from now on.
    for (int32_t i = g_grey.resume; i < g_grey.count; ++i)
        if (QVObjectBase* object = g_grey.entries[i].object) object->m_flags &= ~OBJECT_FLAG_GREY;
    g_grey.count = g_grey.resume = 0;
    g_inProgress = false;
    g_rangeLow = g_rangeHigh = 0;
    delete g_work.agePending[0];
    delete g_work.agePending[1];
    delete g_work.ageForgotten;
    g_work = Work{};
    g_scanCount = 0;
}

int ChooseNextGeneration(int collected) {
    Generation& g = g_generations[collected];
    if (g.baselineTouched == 0 || (g.objectsTouched <= kPromoteMinTouched && g.traversalTime <= kPromoteMinTime))
        return 0;
    bool promote = false;
    const int32_t baselineSurvivors = g.baselineTouched - g.baselineCollected;
    const float growth =
        baselineSurvivors > 0 ? (float)(g.objectsTouched - g.objectsCollected) / (float)baselineSurvivors : 0.0f;
    if (growth > kPromoteGrowthLimit) promote = true;
    if (!promote && collected < 3 && g.objectsTouched > 0) {
        if (g.baselineRatio == 0.0f) {
            promote = true;
        } else if (g.baselineRatio > 0.0f) {
            const float ratio = (float)g.objectsCollected / (float)g.objectsTouched;
            const float oldBaseline = g.baselineRatio;
            g.baselineRatio *= kPromoteRatioStep;
            if (ratio < kPromoteRatioLimit && ratio / oldBaseline < kPromoteRatioDrop) promote = true;
        }
    }
    if (!promote && (collected == 1 || collected == 2)) {
        const int64_t younger = g_generations[collected - 1].traversalTime;
        if (younger > 0 && (float)g.traversalTime / (float)younger > kPromoteTimeRatio) promote = true;
    }
    if (!promote) return 0;
    if (collected + 1 >= 4) {
        g_generations[3].baselineTouched = g_generations[3].objectsTouched;
        return 3;
    }
    return collected + 1;
}

}  // namespace

// ---------------------------------------------------------------- table and generations

int32_t GCObjectTable::Add(QVObjectBase* object) {
    // Room is made ahead for the collected range while it is marked; the
    // sweep and the compaction only shrink what new objects must avoid, so
    // then the table grows only when no index is left outside it.
    const bool marking = g_work.phase == GCPhase::Mark || g_work.phase == GCPhase::Flush || g_work.phase == GCPhase::Dispose;
    const int32_t collectedSize = marking ? g_work.avoidHigh - g_work.avoidLow : 0;
    if (g_table.capacity == 0 || g_table.live >= g_table.capacity - collectedSize) TableGrow(collectedSize);
    int32_t index = TableFindSlot();
    if (index < 0) {
        TableGrow(collectedSize);
        index = TableFindSlot();
    }
    g_table.objects[index] = object;
    ++g_table.live;
    ++g_allocatedSinceSlice;
    g_table.lowestFree = index;
    object->m_tableIndex = index;
    return index;
}

void GCObjectTable::Remove(QVObjectBase* object) { TableGiveBack(object); }

QVObjectBase* GCObjectTable::At(int32_t index) {
    return index >= 0 && index < g_table.capacity ? g_table.objects[index] : nullptr;
}

int32_t GCObjectTable::Capacity() { return g_table.capacity; }
int32_t GCObjectTable::LiveCount() { return g_table.live; }

void GCGeneration::Remember(int generation, QVObjectBase* object) {
    object->m_flags |= OBJECT_FLAG_REMEMBERED;
    CHashMapPtrPtr* set = Remembered(generation);
    if (!set->Find(object)) set->Insert(object, object);
}

void GCGeneration::Forget(int generation, QVObjectBase* object) {
    if (g_generations[generation].remembered) g_generations[generation].remembered->Remove(object);
}

bool GCGeneration::IsRemembered(int generation, const QVObjectBase* object) {
    return g_generations[generation].remembered && g_generations[generation].remembered->Find(object);
}

void GCGeneration::TrackIndex(int generation, int32_t index) {
    Generation& g = g_generations[generation];
    if (index < g.lowIndex) g.lowIndex = index;
    if (index > g.highIndex) g.highIndex = index;
}

void GCGeneration::Reset(int generation) {
    Generation& g = g_generations[generation];
    const int32_t capacity = g.remembered ? g.remembered->m_capacity : kRememberedInitial;
    delete g.remembered;
    g.remembered = new CHashMapPtrPtr(capacity);
    g.rootCount = 0;
    g.lowIndex = INT_MAX;
    g.highIndex = -1;
    g.baselineTouched = g.baselineCollected = 0;
    g.objectsTouched = g.objectsCollected = 0;
    g.baselineRatio = kInitialBaselineRatio;
}

void GC_ForgetObject(QVObjectBase* object) {
    if (object) ForgetUpTo(object->m_generation, object);
}

// ---------------------------------------------------------------- hooks of the object model

void GC_RegisterObject(QVObjectBase* object) {
    GCObjectTable::Add(object);
    // While a compaction raises generations, a new object starts where its
    // elders are going (see EffectiveGeneration).
    object->m_generation = Promoting() && g_allocGeneration < g_collecting - 1 ? g_allocGeneration + 1 : g_allocGeneration;
    object->m_creationCycle = g_GCMark.cycle;
    GCGeneration::TrackIndex(object->m_generation, object->m_tableIndex);
}

void GC_UnregisterObject(QVObjectBase* object) { TableGiveBack(object); }

bool GC_DeferMemberScan(QVObjectBase* object) {
    const QVMemberMap* map = object->m_pMembers;
    if (!g_draining || !map || map->m_capacity <= kMemberScanChunk) return false;
    GrowTo(g_scans, g_scanCapacity, g_scanCount + 1, __LINE__);
    g_scans[g_scanCount++] = {object, map, map->m_layout, 0};
    return true;
}

int32_t GC_GetAllocGeneration() { return g_allocGeneration; }
void GC_SetAllocGeneration(int32_t generation) { g_allocGeneration = generation; }

void QVObjectBase::PushGrey(QVObjectBase* object, bool forced) {
    if (!object || (object->m_flags & OBJECT_FLAG_GREY) || IsMarked(object)) return;
    if (!forced && object->m_generation > g_GCMark.markingGeneration) return;
    GrowTo(g_grey.entries, g_grey.capacity, g_grey.count + 1, __LINE__);
    g_grey.entries[g_grey.count++] = {object, (uint8_t)(forced ? 1 : 0)};
    object->m_flags |= OBJECT_FLAG_GREY;
}

void RValue_PushGrey(const RValue* value) {
    switch (value->kind & KIND_MASK) {
        case VALUE_ARRAY:
            if (value->pArray) QVObjectBase::PushGrey(value->pArray->m_owner, false);
            break;
        case VALUE_STRUCT:
        case VALUE_ACCESSOR:
            if (value->pObj) QVObjectBase::PushGrey(value->pObj, false);
            break;
        default:
            break;
    }
}

void RValue_CopyWithBarrier(RValue* dst, const RValue* src) {
    if (Kind_HoldsRef(src->kind)) RValue_CopyPayload(dst, src);
}

void GC_WriteBarrier(QVObjectBase* writer, QVObjectBase* stored) {
    if (!writer || !stored) return;
    if (Promoting()) {
        const int storedGeneration = EffectiveGeneration(stored);
        const int writerGeneration = EffectiveGeneration(writer);
        if (storedGeneration < writerGeneration) {
            GCGeneration::Remember(storedGeneration, stored);
            for (int g = storedGeneration + 1; g < writerGeneration; ++g) GCGeneration::Remember(g, writer);
        }
        return;
    }
    const bool storedWhite =
        InRange(stored->m_tableIndex) && !IsMarked(stored) && stored->m_generation <= g_collecting;
    bool pushed = false;
    if (storedWhite && (IsMarked(writer) || !InRange(writer->m_tableIndex))) {
        QVObjectBase::PushGrey(stored, false);
        pushed = true;
    }
    if (stored->m_generation < writer->m_generation) {
        GCGeneration::Remember(stored->m_generation, stored);
        if (storedWhite && !pushed) QVObjectBase::PushGrey(stored, false);
        for (int g = stored->m_generation + 1; g < writer->m_generation; ++g) GCGeneration::Remember(g, writer);
    }
}

bool GC_IsCondemned(const QVObjectBase* object) {
    const GCPhase phase = g_work.phase;
    if (!object || (phase != GCPhase::Flush && phase != GCPhase::Dispose && phase != GCPhase::Sweep)) return false;
    const int32_t index = object->m_tableIndex;
    const int32_t first = phase == GCPhase::Sweep ? g_work.sweepIndex : g_rangeLow;
    return index >= first && index < g_rangeHigh && g_table.objects[index] == object && !BitSet(index) &&
           object->m_generation <= g_collecting;
}

// ---------------------------------------------------------------- slices

void GC_MarkAndSweep(int generation, int /*collectionCounter*/, bool full) {
    const bool newCollection = g_work.phase == GCPhase::Idle;
    if (newCollection && (generation < 0 || generation > 4)) return;
    const int64_t budgetTime = g_targetFrameTime;
    const int32_t pacingBase = std::max(g_liveAfterCollection, kPacingMinimumLive);
    const bool behind = g_table.live > pacingBase + pacingBase / 2;
    const bool runaway = g_table.live > pacingBase * kRunawayFactor;
    Slice slice;
    slice.start = SliceNow();
    if (newCollection) StartCollection(generation);
    const int c = g_collecting;
    Generation& g = g_generations[c];
    slice.hardDeadline = slice.start + budgetTime * 13 / 10;
    slice.deadline = behind ? slice.hardDeadline : slice.start + budgetTime;
    slice.full = full;
    slice.floorUnits = runaway ? g_allocatedSinceSlice * 2 * g_unitsPerFreed : 0;
    if (!newCollection) g_allocatedInCollection += g_allocatedSinceSlice;
    g_allocatedSinceSlice = 0;
    // Every slice of the collection counts towards its traversal time.
    struct Timed {
        Generation& g;
        int64_t start;
        ~Timed() { g.traversalTime += SliceNow() - start; }
    } timed{g, slice.start};

    int32_t quota = 0;
    if (g_lastLiveCount != -1) {
        const int32_t growth = g_table.live > g_lastLiveCount ? g_table.live - g_lastLiveCount : 0;
        g_smoothedQuota = (float)growth * kQuotaFactor * kQuotaSmoothing + (1.0f - kQuotaSmoothing) * g_smoothedQuota;
        quota = (int32_t)g_smoothedQuota;
    }
    g_lastLiveCount = g_table.live;

    if (g_work.phase == GCPhase::Mark) {
        ClearBitmapFor(newCollection);
        g.rootCount = 0;
        if (g_GCServices.roomIsCurrent()) {
            PushRoot(g, g_GCHeldLayerObject);
            PushRoot(g, g_GCHeldCameraObject);
            PushRoot(g, g_GCHeldWatchObject);
        }
        for (int32_t i = 0; i < g.rootCount; ++i) QVObjectBase::PushGrey(g.roots[i], true);

        const int32_t marked = DrainGrey(slice, quota, std::max(kClockCheckInterval, slice.floorUnits));
        if (marked < 0) return;
        // What is left of the floor passes to the phases below.
        slice.floorUnits -= std::min(marked, slice.floorUnits);
        if (g_useThread && g_useThreadRequested && !full && !GCHandOver_Idle() && GCHandOver_ThreadRunning()) {
            // The thread still frees the previous batch: its queue is not ours
            // to refill, and waiting for it would let garbage pile up.
            g_work.freeHere = true;
        } else {
            if (g_useThread) GC_WaitForThread();
            g_useThread = g_useThreadRequested;
        }
        g_GCMark.markingGeneration = 5;
        g_grey.count = g_grey.resume = 0;
        g_work.phase = GCPhase::Flush;
    }

    Budget budget{slice};
    if (g_work.phase == GCPhase::Flush && g_work.freeHere) {
        // The deferred releases belong to the busy thread until it is done.
        g_work.phase = GCPhase::Dispose;
        g_work.disposeIndex = g_rangeLow;
        g_work.disposeCalled = 0;
    }
    if (g_work.phase == GCPhase::Flush) {
        // The thread is idle from here until this collection's sweep hands over.
        const int32_t released = GCHandOver_FlushStep(full ? -1 : slice.deadline, slice.floorUnits);
        if (released < 0) return;
        budget.Charge(released);
        g_work.phase = GCPhase::Dispose;
        g_work.disposeIndex = g_rangeLow;
        g_work.disposeCalled = 0;
    }
    if (g_work.phase == GCPhase::Dispose) {
        if (!DisposeStep(c, budget)) return;
        if (g_work.disposeCalled > 0) {
            // The disposed objects survive; the next collection marks afresh.
            g_allocatedInCollection = 0;
            EndCollection();
            return;
        }
        g_work.phase = GCPhase::Sweep;
        g_work.sweepIndex = g_rangeLow;
        g_work.sweepSeen = 0;
        g_work.sweepLive = g_table.live;
        g.objectsCollected = 0;
    }
    if (g_work.phase == GCPhase::Sweep) {
        if (!SweepStep(c, budget)) return;
        GCDeferredRelease_Settle(&g_sweepRecord);
        if (g_useThread && !g_work.freeHere) {
            if (g_GCHandOver.count > 0) {
                g_GCHandOver.handedOver = g_GCHandOver.count;
                GCHandOver_Submit();
            } else {
                g_GCHandOver.collectionTime.store(0, std::memory_order_relaxed);
            }
        }
        if (c >= 2) BeginPromotion(c);
    }
    if (g_work.phase == GCPhase::Age) {
        if (!AgeStep(c, budget)) return;
        g_work.phase = GCPhase::Compact;
    }
    if (g_work.phase == GCPhase::Compact && !CompactStep(c, budget)) return;

    if (g.objectsCollected > 0)
        g_unitsPerFreed = (int32_t)std::clamp<int64_t>(g_collectionUnits / g.objectsCollected, kUnitsPerAllocation,
                                                       kUnitsPerAllocationMax);
    RecordStatistics(c);
    EndCollection();
    g_collectedThisFrame = true;
    if (c >= kPacingGeneration || g_liveAfterCollection == 0)
        g_liveAfterCollection = g_table.live - g_allocatedInCollection;
    g_allocatedInCollection = 0;
}

namespace {

// Bookkeeping once a slice has completed a collection: the next generation.
void AfterCollection() {
    g_generationCollected = g_currentGeneration;
    g_currentGeneration = ChooseNextGeneration(g_generationCollected);
    ++g_gcFrame;
}

// A request or an explicit generation cuts the collection in progress short.
// Marking and the dispose pass are simply dropped, as if never started; once
// the sweep has begun, the table and the generations are half-way through a
// change that must be finished, so the rest runs now without a budget.
void SettleCollectionInProgress() {
    if (PastMarking()) {
        const int32_t current = g_currentGeneration;
        GC_MarkAndSweep(g_collecting, g_gcFrame, true);
        AfterCollection();
        g_currentGeneration = current;
    }
    EndCollection();
}

}  // namespace

void GC_Collect(int generation) {
    g_collectedThisFrame = false;
    if (!g_enabled && !g_collectRequested) return;
    bool full = false;
    if (g_collectRequested || generation >= 0) {
        g_collectRequested = false;
        SettleCollectionInProgress();
        full = true;
    }
    if (!g_inProgress) {
        if (generation >= 0) g_currentGeneration = generation;
        for (int g = 0; g < g_currentGeneration && g < GC_GENERATION_COUNT; ++g) {
            CHashMapPtrPtr* set = g_generations[g].remembered;
            if (set && set->m_capacity > kRememberedInitial && set->m_capacity > 16 * set->m_used)
                set->Shrink(kRememberedInitial);
        }
    }
    GC_MarkAndSweep(g_currentGeneration, g_gcFrame, full);
    if (g_inProgress) return;
    AfterCollection();
}

void GC_CollectAll() {
    if (g_GCServices.isHeadless()) return;
    GC_CollectAllEvenHeadless();
}

void GC_CollectAllEvenHeadless() {
    const bool saved = g_enabled;
    g_enabled = true;
    GC_Collect(4);
    if (g_useThread) {
        GC_WaitForThread();
        GC_FlushDeferredReleases();
    }
    g_enabled = saved;
}

// ---------------------------------------------------------------- settings and state

void GC_SetClock(int64_t (*now)()) { g_sliceClock = now; }
int64_t GC_SliceNow() { return SliceNow(); }

void GC_Enable(bool enabled) { g_enabled = enabled; }
bool GC_IsEnabled() { return g_enabled; }
void GC_SetTargetFrameTime(int64_t micros) { g_targetFrameTime = micros < 0 ? 0 : micros; }
int64_t GC_GetTargetFrameTime() { return g_targetFrameTime; }

void GC_RequestCollect() {
    g_collectRequested = true;
    g_currentGeneration = 3;
}

void GC_RequestUseThread(bool useThread) { g_useThreadRequested = useThread; }
bool GC_UsesThread() { return g_useThread; }
bool GC_InProgress() { return g_inProgress; }
GCPhase GC_CurrentPhase() { return g_work.phase; }

void GC_ResetRoots() {
    GC_WaitForThread();
    GC_FlushDeferredReleases();
    // Both roots were remembered in the oldest generation's set whatever their
    // own generation: they leave every set, or the set keeps them (and what
    // hangs from them) alive past the collection that should free them.
    if (g_GlobalObject) ForgetUpTo(GC_GENERATION_COUNT - 1, g_GlobalObject);
    if (g_GCRootContainer) ForgetUpTo(GC_GENERATION_COUNT - 1, g_GCRootContainer);
    g_GlobalObject = nullptr;
    g_GCRootContainer = nullptr;
    g_GCServices.resetRoots();
}

void GC_ResetGenerations() {
    SettleCollectionInProgress();
    GC_WaitForThread();
    GC_FlushDeferredReleases();
    g_currentGeneration = 0;
    g_gcFrame = 0;
    for (int g = 0; g < GC_GENERATION_COUNT; ++g) GCGeneration::Reset(g);
}

bool GC_CollectedThisFrame() { return g_collectedThisFrame; }
int32_t GC_GenerationCollected() { return g_generationCollected; }

// Generations already built are kept as they are, as the object table is:
// building them anew would drop their sets and roots without freeing them.
// Unbuilt ones hold their first state (GC_FreeGenerations leaves it too).
void GC_ConstructGenerations() {
    for (int g = 0; g < GC_GENERATION_COUNT; ++g) Remembered(g);
}

void GC_FreeGenerations() {
    for (Generation& g : g_generations) {
        delete g.remembered;
        MemoryManager::Free(g.roots);
        g = Generation{};
    }
    MemoryManager::Free(g_grey.entries);
    g_grey = GreyList{};
    delete g_spareSet;
    g_spareSet = nullptr;
    MemoryManager::Free(g_scans);
    g_scans = nullptr;
    g_scanCount = g_scanCapacity = 0;
    MemoryManager::Free(g_bitmap);
    g_bitmap = nullptr;
    g_bitmapWords = g_bitmapCapacity = 0;
    EndCollection();
}

void GC_ConstructObjectTable() {
    if (g_table.capacity == 0) TableGrow(0);
}

void GC_FreeObjectTable() {
    GC_StopThread();
    MemoryManager::Free(g_table.objects);
    MemoryManager::Free(g_table.freeStack);
    g_table = ObjectTable{};
    GCHandOver& h = g_GCHandOver;
    MemoryManager::Free(h.queue);
    h.queue = nullptr;
    h.count = h.capacity = h.handedOver = 0;
    for (GCDeferredRelease* record : {&h.record, &g_sweepRecord}) {
        MemoryManager::Free(record->values);
        MemoryManager::Free(record->valueIsCell);
        MemoryManager::Free(record->arrays);
        MemoryManager::Free(record->releases);
        *record = GCDeferredRelease{};
    }
}

void GC_GetStats(GCStats* stats) {
    const Generation& g = g_generations[g_generationCollected];
    stats->objectsTouched = g_collectedThisFrame ? g.objectsTouched : 0;
    stats->objectsCollected = g_collectedThisFrame ? g.objectsCollected : 0;
    stats->traversalTime = g_collectedThisFrame ? g.traversalTime : 0;
    stats->collectionTime = g_GCHandOver.collectionTime.load(std::memory_order_relaxed);
    stats->gcFrame = g_gcFrame;
    stats->generationCollected = g_generationCollected;
    stats->generationCount = GC_GENERATION_COUNT;
    for (int i = 0; i < GC_GENERATION_COUNT; ++i) stats->objectsInGeneration[i] = 0;
    for (int32_t i = 0; i < g_table.capacity; ++i)
        if (QVObjectBase* object = g_table.objects[i])
            if (object->m_generation >= 0 && object->m_generation < GC_GENERATION_COUNT)
                ++stats->objectsInGeneration[object->m_generation];
}
