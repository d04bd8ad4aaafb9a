// Stacks, queues and priority queues.
#include "runtime/lib/ds_queue.h"

#include <cstring>

#include "runtime/core/gc_hooks.h"
#include "runtime/core/memory_manager.h"

namespace {

void SetZero(RValue* value) {
    value->ReleaseIfHeap();
    value->v64 = 0;
    value->flags = 0;
    value->kind = VALUE_NUMBER;
}

void FreeValues(RValue*& values, int32_t& capacity) {
    Ds_ReleaseValues(values, capacity);
    MemoryManager::Free(values);
    values = nullptr;
    capacity = 0;
}

// Stores value at slot at through the structure's proxy, growing the storage
// by 16 records when it is full.
void StoreGrowing(RValue*& items, int32_t& capacity, int32_t at, DS_GCProxy*& proxy, int32_t kind, void* owner,
                  const RValue* value) {
    if (at >= capacity) {
        items = Ds_GrowValues(items, capacity, at + 16);
        capacity = at + 16;
    }
    DsProxy_MakeFor(proxy, kind, owner, value);
    Ds_Store(proxy, &items[at], value);
}

// Makes dst's storage exactly the source's capacity and copies every record.
void CopyRecords(DS_GCProxy* proxy, RValue*& dst, int32_t& dstCapacity, const RValue* src, int32_t srcCapacity) {
    if (dstCapacity > srcCapacity) {
        Ds_ReleaseValues(dst + srcCapacity, dstCapacity - srcCapacity);
        std::memset(static_cast<void*>(dst + srcCapacity), 0, (size_t)(dstCapacity - srcCapacity) * sizeof(RValue));
    } else {
        dst = Ds_GrowValues(dst, dstCapacity, srcCapacity);
        dstCapacity = srcCapacity;
    }
    for (int32_t i = 0; i < srcCapacity; ++i) Ds_Store(proxy, &dst[i], &src[i]);
}

}  // namespace

// ---- stack ----

CDS_Stack::~CDS_Stack() { Clear(); }

void CDS_Stack::Push(const RValue* value) {
    StoreGrowing(m_pItems, m_capacity, m_count, m_pProxy, DS_KIND_STACK, this, value);
    ++m_count;
}

RValue* CDS_Stack::Pop() { return m_count > 0 ? &m_pItems[--m_count] : nullptr; }
RValue* CDS_Stack::Top() { return m_count > 0 ? &m_pItems[m_count - 1] : nullptr; }

void CDS_Stack::Clear() {
    FreeValues(m_pItems, m_capacity);
    m_count = 0;
    DsProxy_Release(m_pProxy);
}

void CDS_Stack::CopyFrom(CDS_Stack* source) {
    if (source == this) return;
    m_count = source->m_count;
    if (source->m_pProxy) DsProxy_Make(m_pProxy, DS_KIND_STACK, this);
    CopyRecords(m_pProxy, m_pItems, m_capacity, source->m_pItems, source->m_capacity);
}

void CDS_Stack::MarkValues() {
    for (int32_t i = 0; i < m_count; ++i) RValue_PushGrey(&m_pItems[i]);
}

// ---- queue ----

CDS_Queue::~CDS_Queue() {
    Clear();
    MemoryManager::Free(m_pItems);
    m_pItems = nullptr;
}

void CDS_Queue::Enqueue(const RValue* value) {
    StoreGrowing(m_pItems, m_capacity, m_tail, m_pProxy, DS_KIND_QUEUE, this, value);
    ++m_tail;
}

RValue* CDS_Queue::Dequeue() {
    if (m_head == m_tail) return nullptr;
    int32_t out = m_head++;
    if (m_head > 16 && m_head > m_tail / 2) {
        int32_t live = m_tail - m_head;
        for (int32_t i = 0; i < live; ++i) {
            Ds_Store(m_pProxy, &m_pItems[i], &m_pItems[m_head + i]);
            SetZero(&m_pItems[m_head + i]);
        }
        m_tail = live;
        m_head = 0;
        // head > tail / 2 keeps the moved run below the handed-out record.
    }
    return &m_pItems[out];
}

RValue* CDS_Queue::Head() { return m_head == m_tail ? nullptr : &m_pItems[m_head]; }
RValue* CDS_Queue::Tail() { return m_head == m_tail ? nullptr : &m_pItems[m_tail - 1]; }

void CDS_Queue::Clear() {
    m_head = m_tail = 0;
    FreeValues(m_pItems, m_capacity);
    DsProxy_Release(m_pProxy);
}

void CDS_Queue::CopyFrom(CDS_Queue* source) {
    if (source == this) return;
    m_head = source->m_head;
    m_tail = source->m_tail;
    if (source->m_pProxy) DsProxy_Make(m_pProxy, DS_KIND_QUEUE, this);
    CopyRecords(m_pProxy, m_pItems, m_capacity, source->m_pItems, source->m_capacity);
}

void CDS_Queue::MarkValues() {
    for (int32_t i = m_head; i < m_tail; ++i) RValue_PushGrey(&m_pItems[i]);
}

// ---- priority queue ----

CDS_Priority::~CDS_Priority() { Clear(); }

void CDS_Priority::Add(const RValue* value, const RValue* priority) {
    if (m_count >= m_valueCapacity) {
        m_pValues = Ds_GrowValues(m_pValues, m_valueCapacity, m_count + 16);
        m_valueCapacity = m_count + 16;
        m_pPriorities = Ds_GrowValues(m_pPriorities, m_priorityCapacity, m_count + 16);
        m_priorityCapacity = m_count + 16;
    }
    DsProxy_MakeFor(m_pProxy, DS_KIND_PRIORITY, this, value);
    DsProxy_MakeFor(m_pProxy, DS_KIND_PRIORITY, this, priority);
    Ds_Store(m_pProxy, &m_pValues[m_count], value);
    Ds_Store(m_pProxy, &m_pPriorities[m_count], priority);
    ++m_count;
}

int32_t CDS_Priority::Best(int sign) const {
    int32_t best = 0;
    for (int32_t i = 1; i < m_count; ++i)
        if (Ds_Compare(&m_pPriorities[i], &m_pPriorities[best]) * sign > 0) best = i;
    return best;
}

RValue* CDS_Priority::FindMax() { return m_count ? &m_pValues[Best(1)] : nullptr; }
RValue* CDS_Priority::FindMin() { return m_count ? &m_pValues[Best(-1)] : nullptr; }

void CDS_Priority::RemoveAt(int32_t i) {
    m_pValues[i].ReleaseIfHeap();
    m_pPriorities[i].ReleaseIfHeap();
    int32_t last = m_count - 1;
    std::memcpy(static_cast<void*>(&m_pValues[i]), &m_pValues[last], sizeof(RValue));
    std::memcpy(static_cast<void*>(&m_pPriorities[i]), &m_pPriorities[last], sizeof(RValue));
    m_pValues[last].kind = VALUE_NUMBER;
    m_pPriorities[last].kind = VALUE_NUMBER;
    m_pValues[last].v64 = 0;
    m_pPriorities[last].v64 = 0;
    --m_count;
}

void CDS_Priority::DeleteMax(RValue* out) {
    SetZero(out);
    if (!m_count) return;
    int32_t best = Best(1);
    RValue_Copy(out, &m_pValues[best]);
    RemoveAt(best);
}

void CDS_Priority::DeleteMin(RValue* out) {
    SetZero(out);
    if (!m_count) return;
    int32_t best = Best(-1);
    RValue_Copy(out, &m_pValues[best]);
    RemoveAt(best);
}

RValue* CDS_Priority::FindPriority(const RValue* value) {
    for (int32_t i = 0; i < m_count; ++i)
        if (Ds_Compare(&m_pValues[i], value) == 0) return &m_pPriorities[i];
    return nullptr;
}

void CDS_Priority::DeleteValue(const RValue* value) {
    for (int32_t i = 0; i < m_count; ++i)
        if (Ds_Compare(&m_pValues[i], value) == 0) {
            RemoveAt(i);
            return;
        }
}

void CDS_Priority::ChangePriority(const RValue* value, const RValue* priority) {
    for (int32_t i = 0; i < m_count; ++i)
        if (Ds_Compare(&m_pValues[i], value) == 0) {
            DsProxy_MakeFor(m_pProxy, DS_KIND_PRIORITY, this, priority);
            Ds_Store(m_pProxy, &m_pPriorities[i], priority);
            return;
        }
}

void CDS_Priority::Clear() {
    m_count = 0;
    FreeValues(m_pValues, m_valueCapacity);
    FreeValues(m_pPriorities, m_priorityCapacity);
    DsProxy_Release(m_pProxy);
}

void CDS_Priority::CopyFrom(CDS_Priority* source) {
    if (source == this) return;
    if (source->m_pProxy) DsProxy_Make(m_pProxy, DS_KIND_PRIORITY, this);
    m_count = source->m_count;
    CopyRecords(m_pProxy, m_pValues, m_valueCapacity, source->m_pValues, source->m_valueCapacity);
    CopyRecords(m_pProxy, m_pPriorities, m_priorityCapacity, source->m_pPriorities, source->m_priorityCapacity);
}

void CDS_Priority::MarkValues() {
    for (int32_t i = 0; i < m_count; ++i) RValue_PushGrey(&m_pValues[i]);
    for (int32_t i = 0; i < m_count; ++i) RValue_PushGrey(&m_pPriorities[i]);
}
