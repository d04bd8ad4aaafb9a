// Lists: a growable array of values addressed by position 0..count-1.
// Records between count and capacity read as the number 0 (never used, or
// vacated by a delete) or undefined (after a clear).
#pragma once

#include <cstdint>

#include "runtime/lib/ds.h"

class CDS_List {
public:
    CDS_List();
    virtual ~CDS_List();
    CDS_List(const CDS_List&) = delete;
    CDS_List& operator=(const CDS_List&) = delete;

    void Add(const RValue* value);
    RValue* GetValue(int32_t pos);
    int32_t Size() const { return m_count; }
    bool Empty() const { return m_count == 0; }
    void Insert(int32_t pos, const RValue* value);
    // Grows the list to reach pos; previous (when given) gets the old content.
    void Set(int32_t pos, const RValue* value, RValue* previous);
    void Replace(int32_t pos, const RValue* value);
    void Delete(int32_t pos);
    int32_t FindIndex(const RValue* value);
    void Sort(bool ascending);
    void Shuffle();
    // Nested destruction of marked items, under DsMutex; storage kept.
    void Clear();
    void CopyFrom(CDS_List* source);
    void MarkValues();

    // The text form; the caller frees it with MemoryManager::Free.
    char* WriteText();
    bool ReadText(const char* text, bool legacy);

    int32_t m_count = 0;
    int32_t m_capacity = 0;
    RValue* m_pItems = nullptr;
    uint32_t m_stamp = 0;
    DS_GCProxy* m_pProxy = nullptr;

private:
    void Reserve(int32_t capacity);
};

// The list in slot i; raises "Data structure with index does not exist." and
// gives null when there is none.
CDS_List* DsList_Get(int32_t index);
// The list in slot i, or null (no report).
CDS_List* DsList_Find(int32_t index);
int32_t DsList_AllocIndex();
// A new list's slot, as ds_list_create makes it.
int32_t DsList_Create();
// Destroys the list in slot i (nested destruction) and empties the slot.
void DsList_Destroy(int32_t index);

// Entry points for native extensions; list handles are validated as argument 1.
int32_t DsList_CreateExt();
void DsList_AddInt64Ext(RValue* list, int64_t value);
void DsList_AddMapExt(RValue* list, int32_t map);
void DsList_ClearExt(RValue* list);
