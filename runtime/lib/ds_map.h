// Maps: key/value pairs in a chained hash table of a fixed bucket count
// (never rehashed). Each node's key is DsMap_HashKey of its entry's key; nodes
// are appended at the tail of their bucket, so iteration ("bucket order") is
// bucket 0..mask and insertion order within a bucket.
#pragma once

#include <cstdint>

#include "runtime/lib/ds.h"

class CHash;
struct AsyncMapEntry;

struct DsMapEntry {
    RValue key;
    RValue value;
};

class CDS_Map {
public:
    CDS_Map();
    explicit CDS_Map(int32_t buckets);
    ~CDS_Map();
    CDS_Map(const CDS_Map&) = delete;
    CDS_Map& operator=(const CDS_Map&) = delete;

    // False (nothing changed) when the key exists.
    bool Add(const RValue* key, const RValue* value);
    bool AddCStr(const char* name, double number, const char* text);
    DsMapEntry* Find(const RValue* key);
    bool Exists(const RValue* key) { return Find(key) != nullptr; }
    bool Empty() const;
    int32_t Size() const;
    DsMapEntry* FindFirst();
    DsMapEntry* FindLast();
    DsMapEntry* FindNext(const RValue* key);
    DsMapEntry* FindPrevious(const RValue* key);
    // Raises "Illegal key type for ds_map" for keys that cannot be stored.
    void Set(const RValue* key, const RValue* value, RValue* out);
    // True when the key existed (value replaced), false when it was added.
    bool Replace(const RValue* key, const RValue* value);
    void Delete(const RValue* key);
    // Nested destruction of marked values, under DsMutex; buckets kept.
    void Clear();
    void CopyFrom(CDS_Map* source);
    void MarkValues();
    // Calls visit(entry) for every entry in bucket order.
    template <typename Visit>
    void ForEach(Visit&& visit);
    // Appends an entry without looking for the key first.
    void AppendEntry(const RValue* key, const RValue* value);

    // The text form; the caller frees it with MemoryManager::Free.
    char* WriteText();
    bool ReadText(const char* text);

    CHash* m_pHash;
    uint32_t m_stamp = 0;
    DS_GCProxy* m_pProxy = nullptr;

private:
    void FreeEntries();
};

uint32_t DsMap_HashKey(const RValue* key);

// Holding DsMutex: the map in slot i, or null.
CDS_Map* DsMap_Get(int32_t index);
int32_t DsMap_AllocIndex();
// When slot i holds a map, destroys it as ds_map_destroy does.
void DsMap_Destroy(int32_t index);
// The map of an asynchronous event from n (key, number, text or null)
// triples; the first of a repeated key wins. Safe beside the main thread.
int32_t DsMap_CreateFromPairs(int n, ...);
// The same from a table of entries (the request list's maps).
int32_t DsMap_CreateFromEntries(const AsyncMapEntry* entries, int32_t count);
bool DsMap_AddReal(int32_t index, const char* key, double number);
bool DsMap_AddBool(int32_t index, const char* key, bool flag);
// Hold DsMutex throughout; the map must be live.
bool DsMap_AddRealLocked(int32_t index, const char* key, double number);
bool DsMap_AddStringLocked(int32_t index, const char* key, const char* text);
bool DsMap_AddInt64Locked(int32_t index, const char* key, int64_t value);
// Extension entry points; handles are validated and raise.
bool DsMap_AddListExt(RValue* map, const char* key, RValue* list);
void DsMap_ClearExt(RValue* map);

#include "runtime/core/chash.h"

template <typename Visit>
void CDS_Map::ForEach(Visit&& visit) {
    for (int32_t b = 0; b <= m_pHash->m_mask; ++b)
        for (CHashNode* node = m_pHash->m_buckets[b].first; node;) {
            CHashNode* next = node->next;
            visit(static_cast<DsMapEntry*>(node->value));
            node = next;
        }
}
