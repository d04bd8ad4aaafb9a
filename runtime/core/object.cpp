// The collected object record: members by slot id, prototype fallback, the
// per-kind free lists, reclaiming and the member setters by name.
#include "runtime/core/object.h"

#include <cstring>

#include "runtime/core/array.h"
#include "runtime/core/error_report.h"
#include "runtime/core/frame_arena.h"
#include "runtime/core/gc_hooks.h"
#include "runtime/core/member_cells.h"
#include "runtime/core/memory_manager.h"
#include "runtime/core/service_census.h"

// Creates, looks up, marks and frees the runtime's collected objects. Allocate takes an object
// from its kind's free list or makes a new one, then registers it; Reclaim takes it out of the
// collector's table, empties it through Free and puts the recycled kinds back on their list. Names
// become slot ids through g_QVObjectServices, and a lookup that has to return a cell makes one
// when the slot is missing. Marking reads the shared g_GCMark state and passes an object's
// children on to the grey list. A stored object reference is followed by GC_WriteBarrier, an order
// that new setters have to keep.
QVObjectServices g_QVObjectServices;
// The bool exists for the side effect of its initializer, which lists the services table during
// static initialization. It has to stay below g_QVObjectServices, because variables of one source
// file are initialized in the order they are defined.
const bool g_objectServicesListed = (ServiceCensus_Add("QVObjectServices", g_QVObjectServices), true);

namespace {

// Passed with the line number as the origin of most allocations made here.
const char kSourceFile[] = "Files/Object/Object_Class.cpp";

// A list linked both ways through m_pFreeNext and m_pFreePrev of the objects themselves, so
// waiting objects need no extra memory. A null head means an empty list.
struct FreeList {
    QVObjectBase* head = nullptr;
};
FreeList g_freeLists[OBJECT_KIND_COUNT];

// Decides who owns an object after Free: true means the record survives and can go on a free list,
// false means Free has deleted it. Reclaim, Free and FreeFromGCThread must agree on the answer, so
// they share this test.
bool IsRecycledKind(int32_t kind) {
    return kind == OBJECT_KIND_STRUCT || kind == OBJECT_KIND_ACCESSOR || kind == OBJECT_KIND_PROPERTY;
}

// Puts the object at the front, so the one freed last is the first reused. The kind indexes the
// table unchecked and must be in range.
void PushFree(QVObjectBase* object) {
    FreeList& list = g_freeLists[object->m_kind];
    object->m_pFreePrev = nullptr;
    object->m_pFreeNext = list.head;
    if (list.head) list.head->m_pFreePrev = object;
    list.head = object;
}

// Takes the front object, or returns null when the list is empty. Both links of the object are
// cleared, so it carries no pointer into the list once it is in use again.
QVObjectBase* PopFree(int32_t kind) {
    FreeList& list = g_freeLists[kind];
    QVObjectBase* object = list.head;
    if (!object) return nullptr;
    list.head = object->m_pFreeNext;
    if (list.head) list.head->m_pFreePrev = nullptr;
    object->m_pFreeNext = object->m_pFreePrev = nullptr;
    return object;
}

// Writes the kind alone; payload and flags of the slots stay as they were.
void PresetKinds(RValue* slots, uint32_t count, uint32_t kind) {
    for (uint32_t i = 0; i < count; ++i) slots[i].kind = kind;
}

// A property getter's result lives in frame memory until the end of the frame.
RValue* ScratchValue() {
    RValue* cell = static_cast<RValue*>(FrameArena_Alloc(sizeof(RValue)));
    cell->v64 = 0;
    cell->flags = 0;
    cell->kind = VALUE_UNSET;
    return cell;
}

// The slot of the dispose member in the variable table in use; forgotten
// whenever that table is made afresh, where the name may number differently.
int g_disposeSlot = -1;

// Looks the name up once and keeps the id. While the name is unknown the cached value stays
// negative, so each call asks again and picks the name up once it has been registered.
int DisposeSlot() {
    if (g_disposeSlot < 0) g_disposeSlot = g_QVObjectServices.findSlot("@@Dispose@@");
    return g_disposeSlot;
}

}  // namespace

int QVObject_DisposeSlot() { return DisposeSlot(); }
void QVObject_ForgetDisposeSlot() { g_disposeSlot = -1; }

bool QVObject_IsMethod(const QVObjectBase* object) { return QVObjectBase::IsMethod(object); }

// Sets the slot counts without allocating a slot array; m_pSlots stays null until Allocate is
// asked for one.
QVObjectBase::QVObjectBase(uint32_t slotCount, uint32_t defaultSlotKind)
    : m_slotCount(slotCount), m_slotCapacity(slotCount), m_creationCycle(g_GCMark.cycle),
      m_defaultSlotKind(defaultSlotKind) {}

// Copes with an object that Free has already emptied: ClearWeakRefs and ReleaseMembers leave null
// pointers and zero counts behind, so the loops here find nothing and no value is released twice.
QVObjectBase::~QVObjectBase() {
    // Neither a holder nor the collector's table may keep pointing at a
    // deleted object, whichever path deleted it.
    if (m_tableIndex >= 0) GC_UnregisterObject(this);
    for (uint32_t i = 0; i < m_weakRefCount; ++i)
        if (m_pWeakRefs[i]) m_pWeakRefs[i]->m_pTarget = nullptr;
    if (m_pSlots) {
        for (uint32_t i = 0; i < m_slotCount; ++i) m_pSlots[i].SetUndefined();
        MemoryManager::Free(m_pSlots);
        m_pSlots = nullptr;
    }
    if (m_pMembers) {
        m_pMembers->ForEach([this](QVMemberMap::Entry& e) {
            // The value is released before its cell is given back, since FreeMemberCell does not
            // look at what the cell holds.
            e.value->SetUndefined();
            FreeMemberCell(e.value);
        });
        delete m_pMembers;
        m_pMembers = nullptr;
    }
    MemoryManager::Free(m_pWeakRefs);
    m_pWeakRefs = nullptr;
    m_weakRefCount = 0;
    m_pPrototype = nullptr;
}

std::atomic<uint32_t> g_MemberCellsFreed{0};

void QVObjectBase::CreateMemberMap() { m_pMembers = new QVMemberMap(8); }

// Adds a cell without checking for an existing member, so callers look the slot up first. It
// prefers a free inline cell and falls back to the pool. With m_slotCount 10 and a slot array
// present, id 4 gets a pool cell, while id 12 may go inline. The id kFree is kept out as well,
// because storing it would leave the cell looking unused.
RValue* QVObjectBase::NewMemberCell(int slot) {
    if (!m_pMembers) CreateMemberMap();
    RValue* cell = nullptr;
    // An id of the slot array stays out of the inline cells, which are asked
    // before the slot array.
    if (m_pInline && slot != QVInlineMembers::kFree && !(m_pSlots && slot >= 0 && (uint32_t)slot < m_slotCount)) {
        for (int i = 0; i < QVInlineMembers::kCount && !cell; ++i)
            if (m_pInline->slots[i] == QVInlineMembers::kFree) {
                m_pInline->slots[i] = slot;
                cell = &m_pInline->cells[i];
            }
    }
    if (!cell) cell = static_cast<RValue*>(ValuePool_Alloc());
    cell->v64 = 0;
    cell->flags = 0;
    cell->kind = m_defaultSlotKind;
    // Inline cells are entered in the map too, so walks over the map and the release code reach
    // them.
    m_pMembers->Insert(slot, cell);
    return cell;
}

void QVObjectBase::FreeMemberCell(RValue* cell) {
    // Counts for inline and pool cells alike, before the cell becomes available again.
    g_MemberCellsFreed.fetch_add(1, std::memory_order_relaxed);
    if (m_pInline && m_pInline->Holds(cell)) {
        // The distance from the first cell is the index of the matching slot, so giving back
        // &cells[2] frees slots[2]. The cell is part of the object and must not reach the pool.
        m_pInline->slots[cell - m_pInline->cells] = QVInlineMembers::kFree;
        return;
    }
    ValuePool_Free(cell, nullptr);
}

// Needs m_pInline to be set, which the callers test. Although const, it can change the object: the
// service writes the owed members, hence the const_cast.
void QVObjectBase::SettleMembers() const {
    m_pInline->due = 0;
    g_QVObjectServices.settleMembers(const_cast<QVObjectBase*>(this));
}

// Searches this object, then each prototype in turn, and adds a member here if none has the slot.
// The cell returned may therefore belong to a prototype, and writing through it would change that
// shared object; GetOwnVarRef is the one for writes.
RValue* QVObjectBase::GetVarRef(int slot) {
    if (!m_pMembers) CreateMemberMap();
    RValue* found = FindMember(slot);
    for (QVObjectBase* proto = m_pPrototype; !found && proto; proto = proto->m_pPrototype)
        found = proto->FindMember(slot);
    if (!found) found = NewMemberCell(slot);
    // A native property is replaced by its getter's result. The getter runs with this object as
    // self, even if the property was found on a prototype, and the scratch cell is not linked to
    // the member.
    if (NativeProperty_Is(found)) {
        RValue* result = ScratchValue();
        NativeProperty_Get(found->pObj, result, this, ARRAY_INDEX_NONE);
        return result;
    }
    return found;
}

RValue* QVObjectBase::GetOwnVarRef(int slot) {
    RValue* found = FindMember(slot);
    return found ? found : NewMemberCell(slot);
}

// Gives an unknown name a new slot id and adds the member if the object lacks it. Null comes back
// only when the registry returns a negative id.
RValue* QVObjectBase::GetMemberByName(const char* name) {
    int slot = g_QVObjectServices.findAllocSlot(name);
    return slot < 0 ? nullptr : GetMemberRef(slot);
}

// Does not allocate an id for an unknown name, but a known name this object lacks still gets a
// member, because GetMemberRef adds one. HasMember is the test that adds nothing.
RValue* QVObjectBase::FindMemberByName(const char* name) {
    int slot = g_QVObjectServices.findSlotForObject(this, name);
    return slot < 0 ? nullptr : GetMemberRef(slot);
}

bool QVObjectBase::HasMember(const char* name) const {
    if (!m_pMembers) return false;
    int slot = g_QVObjectServices.findSlot(name);
    if (slot < 0) return false;
    RValue* member = FindMember(slot);
    // A cell that exists but is still VALUE_UNSET counts as absent, such as one added by a read
    // that missed on an object with that default kind.
    return member && (member->kind & KIND_MASK) != VALUE_UNSET;
}

void QVObjectBase::SetPrototype(QVObjectBase* prototype) {
    m_pPrototype = prototype;
    GC_WriteBarrier(this, prototype);
}

// ---- Member setters by name ----

namespace {
// Prepares a cell for overwriting: the old value is released here, so the setters can write
// payload and kind directly. Null means the object is not extensible or the name has no slot id,
// and the setters then do nothing.
RValue* MemberForSet(QVObjectBase* object, const char* name) {
    if (!(object->m_flags & OBJECT_FLAG_EXTENSIBLE)) return nullptr;
    RValue* member = object->GetMemberByName(name);
    if (member) member->ReleaseIfHeap();
    return member;
}
}  // namespace

void QVObjectBase::SetMemberString(const char* name, const char* text, uint32_t attributes) {
    RValue* member = MemberForSet(this, name);
    if (!member) return;
    // The old value is already released, so the kind is reset before RValue_SetString sees the
    // cell.
    member->kind = VALUE_UNDEFINED;
    RValue_SetString(member, text);
    // Attributes replace the whole flags word, as in the other setters, and come last so that
    // storing the value cannot disturb them.
    member->flags = attributes;
}

void QVObjectBase::SetMemberValue(const char* name, const RValue* value, uint32_t attributes) {
    RValue* member = MemberForSet(this, name);
    if (!member) return;
    // Keeps this object rooted while the payload is copied. The early return stands above the
    // push, so push and pop stay balanced.
    GCRoots_Push(this);
    member->kind = value->kind;
    if (Kind_HoldsRef(value->kind))
        RValue_CopyPayload(member, value);
    else
        member->v64 = value->v64;
    GCRoots_Pop();
    member->flags = attributes;
}

void QVObjectBase::SetMemberInt(const char* name, int32_t value, uint32_t attributes) {
    // Integers are stored as numbers; a double holds every int32_t exactly. SetMemberInt64 keeps
    // its own kind instead.
    SetMemberReal(name, (double)value, attributes);
}

void QVObjectBase::SetMemberReal(const char* name, double value, uint32_t attributes) {
    RValue* member = MemberForSet(this, name);
    if (!member) return;
    member->val = value;
    member->kind = VALUE_NUMBER;
    member->flags = attributes;
}

void QVObjectBase::SetMemberObject(const char* name, QVObjectBase* object, uint32_t attributes) {
    RValue* member = MemberForSet(this, name);
    if (!member) return;
    member->pObj = object;
    member->kind = VALUE_STRUCT;
    member->flags = attributes;
    GC_WriteBarrier(this, object);
}

void QVObjectBase::SetMemberPtr(const char* name, void* pointer, uint32_t attributes) {
    RValue* member = MemberForSet(this, name);
    if (!member) return;
    member->ptr = pointer;
    member->kind = VALUE_PTR;
    member->flags = attributes;
}

void QVObjectBase::SetMemberInt64(const char* name, int64_t value, uint32_t attributes) {
    RValue* member = MemberForSet(this, name);
    if (!member) return;
    member->v64 = value;
    member->kind = VALUE_INT64;
    member->flags = attributes;
}

void QVObjectBase::SetMemberBool(const char* name, bool value, uint32_t attributes) {
    RValue* member = MemberForSet(this, name);
    if (!member) return;
    // A bool is kept as the double 1.0 or 0.0 in val, with the kind telling it from a number.
    member->val = (double)(uint8_t)value;
    member->kind = VALUE_BOOL;
    member->flags = attributes;
}

// ---- Marking ----

bool QVObjectBase::Mark(uint32_t* bitmap, int bitmapSize) {
    // An object of a generation above the one being marked is skipped: generation 2 fails while
    // markingGeneration is 1. The force flag lifts this test for one object and is taken down
    // right after, even if that object turns out to be marked already.
    if (!g_GCMark.force && m_generation > g_GCMark.markingGeneration) return false;
    g_GCMark.force = false;
    // The stamp makes marking happen once per cycle, which also ends cycles of references.
    if (m_markStamp >= g_GCMark.cycle) return false;
    m_markStamp = g_GCMark.cycle;
    ++g_GCMark.markedCount;
    // An object found reachable again loses the mark that its dispose method has run.
    m_flags &= ~OBJECT_FLAG_DISPOSED;
    if (bitmap && m_tableIndex >= 0 && m_tableIndex < bitmapSize)
        bitmap[m_tableIndex >> 5] |= 1u << (m_tableIndex & 31);
    PushChildrenGrey();
    return true;
}

void QVObjectBase::PushChildrenGrey() {
    if (m_pPrototype) PushGrey(m_pPrototype, false);
    // When GC_DeferMemberScan returns true, the members are not walked here.
    if (!GC_DeferMemberScan(this)) ForEachMember([](int, RValue* value) { RValue_PushGrey(value); });
    if (m_pSlots)
        for (uint32_t i = 0; i < m_slotCount; ++i) RValue_PushGrey(&m_pSlots[i]);
    // The object holds raw pointers to its weak references, so it keeps those records alive for as
    // long as it is reachable itself.
    for (uint32_t i = 0; i < m_weakRefCount; ++i) PushGrey(m_pWeakRefs[i], false);
}

// Stamps without pushing children. Since Mark skips an object that carries the current stamp, one
// stamped here first will not have its children pushed by Mark in the same cycle.
void QVObjectBase::MarkSelf(uint32_t* bitmap, int bitmapSize) {
    if (m_markStamp == g_GCMark.cycle) return;
    m_markStamp = g_GCMark.cycle;
    if (bitmap && m_tableIndex >= 0 && m_tableIndex < bitmapSize)
        bitmap[m_tableIndex >> 5] |= 1u << (m_tableIndex & 31);
}

void QVObjectBase::MarkChildren(uint32_t* bitmap, int bitmapSize) {
    auto markValue = [&](const RValue* value) {
        // The kind is masked before comparing, so extra bits in the kind word do not hide a
        // reference.
        uint32_t kind = value->kind & KIND_MASK;
        if ((kind == VALUE_STRUCT || kind == VALUE_ACCESSOR) && value->pObj)
            value->pObj->MarkSelf(bitmap, bitmapSize);
    };
    if (m_pPrototype) m_pPrototype->MarkSelf(bitmap, bitmapSize);
    ForEachMember([&](int, RValue* value) { markValue(value); });
    if (m_pSlots)
        for (uint32_t i = 0; i < m_slotCount; ++i) markValue(&m_pSlots[i]);
}

// ---- Freeing ----

namespace {

// Strings and arrays are released on the main thread only. A cell that goes
// with its object's storage (an inline cell, a slot) hands its value over in
// a block of its own, released and freed there.
bool DeferHeldValue(GCDeferredRelease* record, RValue* cell) {
    // False leaves the value in place for the caller to release, which is what happens to every
    // kind when there is no record.
    const uint32_t kind = cell->kind & KIND_MASK;
    if (!record || (kind != VALUE_STRING && kind != VALUE_ARRAY)) return false;
    auto* moved = static_cast<RValue*>(MemoryManager::Alloc(sizeof(RValue), __FILE__, __LINE__, false));
    // The bits are moved, not copied as a value: the original cell is reset below, so the payload
    // keeps a single owner and a later release of the cell finds nothing.
    std::memcpy(static_cast<void*>(moved), cell, sizeof(RValue));
    cell->v64 = 0;
    cell->flags = 0;
    cell->kind = VALUE_UNSET;
    GCDeferredRelease_AddOwnedValue(record, moved);
    return true;
}

}  // namespace

// Empties the object of slots, members and prototype. Without a record every value is released
// here; with one, strings and arrays are handed over and the other kinds are still released at
// once.
void QVObjectBase::ReleaseMembers(bool keepSmallMap, GCDeferredRelease* record) {
    g_MemberCellsFreed.fetch_add(1, std::memory_order_relaxed);
    if (m_pSlots) {
        for (uint32_t i = 0; i < m_slotCount; ++i)
            if (!DeferHeldValue(record, &m_pSlots[i])) m_pSlots[i].SetUndefined();
        MemoryManager::Free(m_pSlots);
        m_pSlots = nullptr;
        // Count and capacity go to zero with the array, so a later Allocate sees an object without
        // slots.
        m_slotCount = 0;
        m_slotCapacity = 0;
    }
    if (m_pMembers) {
        QVMemberMap* map = m_pMembers;
        ValueCellList* cells = record ? &record->cells : nullptr;
        // Stops once all used entries have been seen: with 3 members in a table of 64 the walk
        // ends at the third. m_used bounds the loop, so it is reset only afterwards.
        for (int32_t i = 0, seen = 0; i < map->m_capacity && seen < map->m_used; ++i) {
            QVMemberMap::Entry& entry = map->m_entries[i];
            // A zero hash marks an empty entry; clearing the hash below is what empties a map that
            // is kept.
            if (entry.hash == 0) continue;
            ++seen;
            RValue* cell = entry.value;
            if (keepSmallMap) entry.hash = 0;
            uint32_t kind = cell->kind & KIND_MASK;
            const bool inlineCell = m_pInline && m_pInline->Holds(cell);
            if (record && (kind == VALUE_STRING || kind == VALUE_ARRAY)) {
                if (inlineCell) DeferHeldValue(record, cell);
                else GCDeferredRelease_AddValue(record, cell, true);
            } else {
                cell->SetUndefined();
                if (!inlineCell) ValuePool_Free(cell, cells);
            }
        }
        // The inline cells are marked free together, after their values were released or handed
        // over. Without this, Find would still return them for the old ids.
        if (m_pInline)
            for (int32_t& slot : m_pInline->slots) slot = QVInlineMembers::kFree;
        if (keepSmallMap) map->m_used = 0;
        // With keepSmallMap, a map of capacity 8 stays and one of 16 is deleted, so a free object
        // does not hold on to a large table.
        if (keepSmallMap && map->m_capacity < 9) {
            // The emptied small map stays for the object's next life.
        } else {
            delete map;
            m_pMembers = nullptr;
        }
    }
    m_pPrototype = nullptr;
}

// Plain records of the recycled kinds survive for the free lists; a plain
// record of any other kind (a shared prototype) is deleted like the subclasses.
void QVObjectBase::Free(bool keepSmallMap) {
    ClearWeakRefs();
    ReleaseMembers(keepSmallMap, nullptr);
    if (!IsRecycledKind(m_kind)) delete this;
}

// Unlike Free, this does not call ClearWeakRefs, so a recycled object keeps its holder array
// across the call.
void QVObjectBase::FreeFromGCThread(bool keepSmallMap, GCDeferredRelease* record) {
    ReleaseMembers(keepSmallMap, record);
    if (!IsRecycledKind(m_kind)) delete this;
}

// Each holder loses its target before the array is freed, and the null pointer and zero count make
// a second call harmless.
void QVObjectBase::ClearWeakRefs() {
    for (uint32_t i = 0; i < m_weakRefCount; ++i)
        if (m_pWeakRefs[i]) m_pWeakRefs[i]->m_pTarget = nullptr;
    MemoryManager::Free(m_pWeakRefs);
    m_pWeakRefs = nullptr;
    m_weakRefCount = 0;
}

// Looks at this object's own members; a dispose method found on a prototype is not returned. The
// kind must be exactly VALUE_STRUCT.
RValue* QVObjectBase::GetDisposeMethod() {
    if (!g_QVObjectServices.gameRunning()) return nullptr;
    int slot = DisposeSlot();
    if (slot < 0) return nullptr;
    RValue* member = FindMember(slot);
    return (member && member->kind == VALUE_STRUCT) ? member : nullptr;
}

// Grows the array by one entry per call and does not look for duplicates, so adding a holder twice
// lists it twice.
void QVObjectBase::AddWeakRef(CWeakRef* weakRef) {
    m_pWeakRefs = static_cast<CWeakRef**>(MemoryManager::Realloc(
        m_pWeakRefs, sizeof(CWeakRef*) * (m_weakRefCount + 1), kSourceFile, __LINE__));
    m_pWeakRefs[m_weakRefCount++] = weakRef;
    GC_WriteBarrier(this, weakRef);
}

void QVObjectBase::RemoveWeakRef(CWeakRef* weakRef) {
    for (uint32_t i = 0; i < m_weakRefCount; ++i) {
        if (m_pWeakRefs[i] != weakRef) continue;
        // The last entry fills the gap, so order is not kept: removing A from A, B, C leaves C, B.
        // The array keeps its size, and a holder that is not listed changes nothing.
        m_pWeakRefs[i] = m_pWeakRefs[--m_weakRefCount];
        return;
    }
}

// ---- Allocation, reclaiming and the free lists ----

void QVObjectBase::Register() {
    GC_RegisterObject(this);
}

// A kind outside the table skips the free lists and gets a new object. On a reused object the slot
// count, default kind and prototype are set again, since they belong to its previous life.
QVObjectBase* QVObjectBase::Allocate(uint32_t slotCount, uint32_t defaultSlotKind, int32_t objectKind,
                                     bool withSlotArray) {
    QVObjectBase* object =
        (objectKind >= 0 && objectKind < OBJECT_KIND_COUNT) ? PopFree(objectKind) : nullptr;
    if (object) {
        if (object->m_slotCapacity < slotCount) {
            object->m_slotCapacity = slotCount;
            if (object->m_pSlots)
                object->m_pSlots = static_cast<RValue*>(MemoryManager::Realloc(
                    object->m_pSlots, sizeof(RValue) * slotCount, kSourceFile, __LINE__));
        }
        object->m_slotCount = slotCount;
        object->m_defaultSlotKind = defaultSlotKind;
        object->m_kind = objectKind;
        object->m_pPrototype = nullptr;
        if (object->m_pSlots && defaultSlotKind != VALUE_UNDEFINED)
            PresetKinds(object->m_pSlots, slotCount, defaultSlotKind);
    } else {
        object = new QVObjectBase(slotCount, defaultSlotKind);
        object->m_kind = objectKind;
    }
    // Covers new and reused objects alike, as ReleaseMembers frees the slot array. A slotCount of
    // zero gets no array even when one is asked for.
    if (withSlotArray && !object->m_pSlots && slotCount > 0) {
        object->m_pSlots =
            static_cast<RValue*>(MemoryManager::Alloc(sizeof(RValue) * slotCount, kSourceFile, __LINE__, true));
        object->m_slotCapacity = slotCount;
        if (defaultSlotKind != VALUE_UNDEFINED) PresetKinds(object->m_pSlots, slotCount, defaultSlotKind);
    }
    object->Register();
    object->m_flags = OBJECT_FLAG_EXTENSIBLE;
    return object;
}

void QVObjectBase::Reclaim(QVObjectBase* object, bool keepSmallMap) {
    // Function objects take their own way out: no dispose call and no Free, as the destructor
    // releases their members.
    if (object->m_kind == OBJECT_KIND_SCRIPTREF) {
        GC_UnregisterObject(object);
        object->ClearWeakRefs();
        delete object;
        return;
    }
    if (object->m_tableIndex >= 0) GC_UnregisterObject(object);
    object->m_generation = 0;
    // Dispose runs while the members are still in place, before Free empties the object. It is
    // asked for structs without a slot array.
    if (object->m_kind == OBJECT_KIND_STRUCT && !object->m_pSlots)
        g_QVObjectServices.callDispose(object);
    object->m_className = nullptr;
    object->m_pPrototype = nullptr;
    object->m_flags = OBJECT_FLAG_EXTENSIBLE;
    // Read before Free, because the object no longer exists afterwards unless its kind is
    // recycled.
    bool recycled = IsRecycledKind(object->m_kind);
    object->Free(keepSmallMap);  // deletes every kind that is not recycled
    if (recycled) PushFree(object);
}

void QVObjectBase::PurgeFreeLists() {
    for (int32_t kind = 0; kind < OBJECT_KIND_COUNT; ++kind)
        while (QVObjectBase* object = PopFree(kind)) delete object;
}

// Joins a ready-made chain in constant time. The caller links head through to tail beforehand, and
// tail must be valid whenever head is; for a single object both are the same. A null head or a
// kind out of range does nothing.
void QVObjectBase::SpliceFreeList(int32_t kind, QVObjectBase* head, QVObjectBase* tail) {
    if (!head || kind < 0 || kind >= OBJECT_KIND_COUNT) return;
    FreeList& list = g_freeLists[kind];
    head->m_pFreePrev = nullptr;
    tail->m_pFreeNext = list.head;
    if (list.head) list.head->m_pFreePrev = tail;
    list.head = head;
}

QVObjectBase* QVObjectBase::TakeFreeListHead(int32_t kind) {
    return (kind >= 0 && kind < OBJECT_KIND_COUNT) ? PopFree(kind) : nullptr;
}

QVObjectBase* QVObjectBase::FreeListHead(int32_t kind) {
    return (kind >= 0 && kind < OBJECT_KIND_COUNT) ? g_freeLists[kind].head : nullptr;
}

// ---- Native classes ----

void QVObjectBase::InitNativeClass(QVObjectBase* object, QVObjectBase** prototypeHolder, const char* className,
                                   const char* prototypeClassName, const NativeClassProperty* properties,
                                   int propertyCount) {
    const QVObjectServices& s = g_QVObjectServices;
    object->m_flags |= OBJECT_FLAG_EXTENSIBLE;
    object->m_getOwnProperty = s.getOwnProperty;
    object->m_deleteProperty = s.deleteProperty;
    object->m_defineOwnProperty = s.defineOwnProperty;
    object->m_className = className;
    if (!prototypeHolder) return;
    if (!*prototypeHolder) {
        QVObjectBase* root = s.objectPrototype();
        QVObjectBase* proto = Allocate(0, VALUE_UNSET, OBJECT_KIND_STRUCT, false);
        proto->m_flags |= OBJECT_FLAG_EXTENSIBLE;
        proto->SetPrototype(root);
        proto->m_className = prototypeClassName;
        // Allocated as a struct, then renamed: a prototype is not a recycled kind, so it will be
        // deleted instead of going to a free list.
        proto->m_kind = OBJECT_KIND_PROTOTYPE;
        proto->m_getOwnProperty = s.getOwnProperty;
        for (int i = 0; i < propertyCount; ++i) {
            // A builtin variable's index wins; otherwise the name gets an ordinary slot id. A
            // property with neither is left out.
            int slot = s.builtinVariableFind(properties[i].name);
            if (slot < 0) slot = s.findAllocSlot(properties[i].name);
            if (slot < 0) continue;
            RValue* member = proto->GetMemberRef(slot);
            member->SetUndefined();
            // Created with a null target, so the getter works on whichever object is being read,
            // not on the prototype.
            QVObjectBase* property = NativeProperty_Create(nullptr, properties[i].getter, properties[i].setter);
            member->pObj = property;
            member->kind = VALUE_STRUCT;
            GC_WriteBarrier(proto, property);
        }
        GCRoots_AddPermanent(proto);
        *prototypeHolder = proto;
    }
    object->SetPrototype(*prototypeHolder);
}
