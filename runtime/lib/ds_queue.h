// Stacks, queues and priority queues. None owns nested structures or locks.
#pragma once

#include <cstdint>

#include "runtime/lib/ds.h"

class CDS_Stack {
public:
    CDS_Stack() = default;
    virtual ~CDS_Stack();
    CDS_Stack(const CDS_Stack&) = delete;
    CDS_Stack& operator=(const CDS_Stack&) = delete;

    void Push(const RValue* value);
    // The removed top record (still holding its value), or null when empty.
    RValue* Pop();
    RValue* Top();
    int32_t Size() const { return m_count; }
    bool Empty() const { return m_count == 0; }
    void Clear();
    void CopyFrom(CDS_Stack* source);
    void MarkValues();
    char* WriteText();  // freed with MemoryManager::Free
    bool ReadText(const char* text, bool legacy);

    int32_t m_count = 0;
    int32_t m_capacity = 0;
    RValue* m_pItems = nullptr;
    DS_GCProxy* m_pProxy = nullptr;
};

// Items are positions head..tail-1 of the storage; consumed records are kept
// until a compaction moves the live run down to 0.
class CDS_Queue {
public:
    CDS_Queue() = default;
    virtual ~CDS_Queue();
    CDS_Queue(const CDS_Queue&) = delete;
    CDS_Queue& operator=(const CDS_Queue&) = delete;

    void Enqueue(const RValue* value);
    // The handed-out record (the caller copies it, then sets it to 0), or null.
    RValue* Dequeue();
    RValue* Head();
    RValue* Tail();
    int32_t Size() const { return m_tail - m_head; }
    bool Empty() const { return m_head == m_tail; }
    void Clear();
    void CopyFrom(CDS_Queue* source);
    void MarkValues();
    char* WriteText();  // freed with MemoryManager::Free
    bool ReadText(const char* text, bool legacy);

    int32_t m_tail = 0;
    int32_t m_head = 0;
    int32_t m_capacity = 0;
    RValue* m_pItems = nullptr;
    DS_GCProxy* m_pProxy = nullptr;
};

// Entry i is value i with priority i; a removal moves the last entry into the gap.
class CDS_Priority {
public:
    CDS_Priority() = default;
    virtual ~CDS_Priority();
    CDS_Priority(const CDS_Priority&) = delete;
    CDS_Priority& operator=(const CDS_Priority&) = delete;

    void Add(const RValue* value, const RValue* priority);
    RValue* FindMax();
    RValue* FindMin();
    // out becomes the removed value, or the number 0 when empty.
    void DeleteMax(RValue* out);
    void DeleteMin(RValue* out);
    RValue* FindPriority(const RValue* value);
    void DeleteValue(const RValue* value);
    void ChangePriority(const RValue* value, const RValue* priority);
    int32_t Size() const { return m_count; }
    bool Empty() const { return m_count == 0; }
    void Clear();
    void CopyFrom(CDS_Priority* source);
    void MarkValues();
    char* WriteText();  // freed with MemoryManager::Free
    bool ReadText(const char* text, bool legacy);

    int32_t m_count = 0;
    int32_t m_valueCapacity = 0;
    RValue* m_pValues = nullptr;
    int32_t m_priorityCapacity = 0;
    RValue* m_pPriorities = nullptr;
    DS_GCProxy* m_pProxy = nullptr;

private:
    int32_t Best(int sign) const;
    void RemoveAt(int32_t i);
};
