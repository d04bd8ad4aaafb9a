// Lists and their engine operations.
#include "runtime/lib/ds_list.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "runtime/core/error_report.h"
#include "runtime/core/gc_hooks.h"
#include "runtime/core/memory_manager.h"
#include "runtime/core/random.h"
#include "runtime/script/arg_getters.h"

namespace {

// Keeps values in one block of records that grows on demand and stays allocated until the list is
// destroyed, and hands out lists by slot index. Growth goes through Reserve and may move the
// block. Writers share one order: make room if needed, call DsProxy_MakeFor, then Ds_Store with
// the list's proxy. An item with a structure mark owns the structure it indexes, and Clear, which
// the destructor also runs, destroys those.
int g_sortDirection = 1;

// qsort passes its comparator nothing but the two records, so the direction has to come from
// outside: with -1 a result of 1 becomes -1, while equal items stay at 0.
int CompareItems(const void* a, const void* b) {
    return Ds_Compare(static_cast<const RValue*>(a), static_cast<const RValue*>(b)) * g_sortDirection;
}

}  // namespace

CDS_List::CDS_List() = default;

CDS_List::~CDS_List() {
    Clear();
    // Clear stops at the count, but records up to the capacity can still hold values (CopyFrom
    // fills them too), so the whole block is released here before it is freed.
    Ds_ReleaseValues(m_pItems, m_capacity);
    MemoryManager::Free(m_pItems);
    m_pItems = nullptr;
    DsProxy_Release(m_pProxy);
}

namespace {
// As many records as a byte count in the int range can hold, the bound grids keep too.
constexpr int64_t kMaxListItems = INT32_MAX / (int64_t)sizeof(RValue);
}  // namespace

void CDS_List::Reserve(int32_t capacity) {
    m_pItems = Ds_GrowValues(m_pItems, m_capacity, capacity);
    // A request below the current capacity leaves the recorded capacity alone; it never shrinks.
    if (capacity > m_capacity) m_capacity = capacity;
}

void CDS_List::Add(const RValue* value) {
    if (m_count >= m_capacity) {
        int32_t step = m_capacity / 8;
        // Grows by an eighth, but by at least 16 records: a full list of 64 goes to 80 (64 / 8 is
        // only 8), a full list of 160 goes to 180.
        Reserve(m_count + (step > 16 ? step : 16));
    }
    DsProxy_MakeFor(m_pProxy, DS_KIND_LIST, this, value);
    Ds_Store(m_pProxy, &m_pItems[m_count], value);
    ++m_count;
}

// The pointer leads into the block itself, so it must not be kept across a call that can grow the
// list.
RValue* CDS_List::GetValue(int32_t pos) {
    return (pos >= 0 && pos < m_count) ? &m_pItems[pos] : nullptr;
}

void CDS_List::Insert(int32_t pos, const RValue* value) {
    if (pos < 0 || pos > m_count) return;
    // Leaves at least one record beyond the count, which the move below needs as the target of the
    // last item.
    if (m_count >= m_capacity) Reserve(m_count + 16);
    // The last record (beyond the count) may still hold a value; it is
    // overwritten by the move, so release it first.
    m_pItems[m_count].ReleaseIfHeap();
    // With 5 items and pos 2, records 2 to 4 move to 3 to 5. With pos equal to the count nothing
    // moves and this is an append.
    std::memmove(static_cast<void*>(&m_pItems[pos + 1]), &m_pItems[pos], (size_t)(m_count - pos) * sizeof(RValue));
    // After the move this record has the same bits as the one at pos + 1, which now owns the
    // value. Resetting the fields by hand drops the duplicate without releasing it.
    m_pItems[pos].v64 = 0;
    m_pItems[pos].flags = 0;
    m_pItems[pos].kind = VALUE_UNSET;
    DsProxy_MakeFor(m_pProxy, DS_KIND_LIST, this, value);
    Ds_Store(m_pProxy, &m_pItems[pos], value);
    ++m_count;
}

void CDS_List::Set(int32_t pos, const RValue* value, RValue* previous) {
    if (pos < 0) {
        Error_Report("DS_LIST index is negative (%d)\n", pos);
        return;
    }
    // Storage for the position and the step beyond it, counted in 64 bits:
    // near the int range the count would wrap and the write land past the
    // storage. What no allocation could hold fails as one that was refused.
    int64_t needed = std::max<int64_t>(m_count, int64_t(pos) + 1) + 16;
    // Checked before anything changes, so a refused position leaves the list as it was. For pos
    // 2147483647 the 64-bit sum is 2147483664, which is over the limit.
    if (needed > kMaxListItems) {
        Error_Report("Memory allocation failed: Attempting to allocate %llu bytes\n",
                     (unsigned long long)needed * sizeof(RValue));
        return;
    }
    // Writing to position 20 of a 5-item list makes the count 21; records 5 to 19 become items
    // with whatever they held as spare records.
    if (pos >= m_count) m_count = pos + 1;
    if (m_count >= m_capacity) Reserve(m_count + 16);
    // Must come before the store, which overwrites the old content, and after Reserve, which may
    // have moved the record.
    if (previous) RValue_Copy(previous, &m_pItems[pos]);
    DsProxy_MakeFor(m_pProxy, DS_KIND_LIST, this, value);
    Ds_Store(m_pProxy, &m_pItems[pos], value);
}

void CDS_List::Replace(int32_t pos, const RValue* value) {
    if (pos < 0 || pos >= m_count) {
        Error_Report("ds_list_replace :: Trying to access an out-of-bounds index [| %d]", pos);
        return;
    }
    DsProxy_MakeFor(m_pProxy, DS_KIND_LIST, this, value);
    Ds_Store(m_pProxy, &m_pItems[pos], value);
}

void CDS_List::Delete(int32_t pos) {
    if (pos < 0 || pos >= m_count) return;
    // Releases the value alone; a structure owned through a mark is not destroyed here, unlike in
    // Clear.
    m_pItems[pos].ReleaseIfHeap();
    std::memmove(static_cast<void*>(&m_pItems[pos]), &m_pItems[pos + 1], (size_t)(m_count - pos - 1) * sizeof(RValue));
    // The last record's bits now also live one place lower, or were just released when pos was the
    // last position. It is therefore reset to the number 0 without a release.
    RValue* last = &m_pItems[m_count - 1];
    last->v64 = 0;
    last->flags = 0;
    last->kind = VALUE_NUMBER;
    --m_count;
}

// Linear search that gives the lowest matching position, or -1 when no item compares equal.
int32_t CDS_List::FindIndex(const RValue* value) {
    for (int32_t i = 0; i < m_count; ++i)
        if (Ds_Compare(&m_pItems[i], value) == 0) return i;
    return -1;
}

void CDS_List::Sort(bool ascending) {
    if (m_count < 2) return;
    g_sortDirection = ascending ? 1 : -1;
    // qsort moves the records as raw bytes and promises no order among items that compare equal.
    std::qsort(static_cast<void*>(m_pItems), (size_t)m_count, sizeof(RValue), CompareItems);
}

void CDS_List::Shuffle() {
    if (m_count <= 0) return;
    // Eight rounds per item, so 10 items take 80 rounds; a round that draws the same position
    // twice changes nothing.
    for (int32_t i = 1; i <= 8 * m_count; ++i) {
        uint32_t a = Random_IntBelow(m_count);
        uint32_t b = Random_IntBelow(m_count);
        if (a == b) continue;
        RValue swap;
        // The records trade places as bytes, so ownership moves with them and no value is copied
        // or released.
        std::memcpy(static_cast<void*>(&swap), &m_pItems[a], sizeof(RValue));
        std::memcpy(static_cast<void*>(&m_pItems[a]), &m_pItems[b], sizeof(RValue));
        std::memcpy(static_cast<void*>(&m_pItems[b]), &swap, sizeof(RValue));
        swap.kind = VALUE_NUMBER;  // moved out, nothing to release
    }
}

void CDS_List::Clear() {
    DsMutexLock lock;
    DsVisitScope visit;
    // Set before the first item is destroyed, so the stamp is already in place whatever structures
    // Ds_DestroyOwned reaches.
    m_stamp = DsVisitScope::Stamp();
    for (int32_t i = 0; i < m_count; ++i) {
        Ds_DestroyOwned(&m_pItems[i]);
        m_pItems[i].SetUndefined();
    }
    m_count = 0;
    DsProxy_Release(m_pProxy);
}

void CDS_List::CopyFrom(CDS_List* source) {
    if (source == this) return;
    // The loop below copies the source's spare records as well, so room for its full capacity is
    // needed, not just for its count.
    Reserve(source->m_capacity);
    m_count = source->m_count;
    if (source->m_pProxy) DsProxy_Make(m_pProxy, DS_KIND_LIST, this);
    for (int32_t i = 0; i < source->m_capacity; ++i) Ds_Store(m_pProxy, &m_pItems[i], &source->m_pItems[i]);
}

void CDS_List::MarkValues() {
    for (int32_t i = 0; i < m_count; ++i) RValue_PushGrey(&m_pItems[i]);
}

// ---- slots ----

CDS_List* DsList_Find(int32_t index) { return static_cast<CDS_List*>(DsTable_Get(Ds_Table(DS_KIND_LIST), index)); }

CDS_List* DsList_Get(int32_t index) {
    CDS_List* list = DsList_Find(index);
    if (!list) Error_Report("Data structure with index does not exist.");
    return list;
}

int32_t DsList_AllocIndex() { return DsTable_AllocIndex(Ds_Table(DS_KIND_LIST)); }

int32_t DsList_Create() {
    // Held until the slot is filled, since a slot that is still empty could be given to another
    // caller.
    DsMutexLock lock;
    int32_t index = DsList_AllocIndex();
    Ds_Table(DS_KIND_LIST).m_items[index] = new CDS_List();
    return index;
}

void DsList_Destroy(int32_t index) {
    CDS_List* list = DsList_Find(index);
    if (!list) return;
    delete list;
    Ds_Table(DS_KIND_LIST).m_items[index] = nullptr;
}

// ---- extension entry points ----

namespace {
CDS_List* ExtList(RValue* list) {
    DsTable& table = Ds_Table(DS_KIND_LIST);
    return static_cast<CDS_List*>(
        DsTable_Get(table, QVGetRefIndex(list, 0, REFTYPE_DS_LIST, table.m_count, table.m_items, false)));
}
}  // namespace

int32_t DsList_CreateExt() { return DsList_Create(); }

void DsList_AddInt64Ext(RValue* list, int64_t value) {
    if (CDS_List* l = ExtList(list)) {
        RValue item(value);
        l->Add(&item);
    }
}

void DsList_AddMapExt(RValue* list, int32_t map) {
    DsMutexLock lock;
    if (CDS_List* l = ExtList(list)) {
        RValue item((double)map);
        l->Add(&item);
        // Add has just raised the count, so the new item is at count - 1. The mark makes the list
        // own the map; the lock keeps adding and marking together.
        l->m_pItems[l->m_count - 1].kind |= DS_MARK_MAP;
    }
}

void DsList_ClearExt(RValue* list) {
    DsMutexLock lock;
    if (CDS_List* l = ExtList(list)) l->Clear();
}
