// CHashMap: open addressing with Robin Hood probing.
//
// Invariants:
//  - capacity is a power of two; mask = capacity - 1; a stored hash is the hash
//    function's result with bit 31 cleared, and 0 marks an empty entry, so no
//    hash function may give 0 for a key in use (all of ours add 1).
//  - Along any probe run, entries sit no nearer their home slot than the
//    entry before them would allow: an entry's probe distance, (capacity +
//    slot - (hash & mask)) & mask, is at most one more than its predecessor's.
//    Find relies on it to stop early, Remove keeps it by shifting back.
//  - used <= grow threshold + 1 after any insert; the table grows (doubles)
//    before an insert that finds used above int(capacity x 0.6).
//
// A map belongs to one thread, or its owner locks around it. Its table comes
// from the memory manager.
#pragma once

#include <cstdint>

#include "runtime/core/memory_manager.h"
#include "runtime/core/support.h"

inline uint32_t CHashMap_HashInt(int32_t key) { return 1u + (uint32_t)key * 0x9E3779B1u; }
inline uint32_t CHashMap_HashPointer(const void* key) {
    return (uint32_t)(((uint64_t)(uintptr_t)key >> 6) * 7u + 1u);
}
inline uint32_t CHashMap_HashString(const char* key) { return murmur3_32_string(key); }
inline bool CHashMap_KeyEqualsInt(int32_t a, int32_t b) { return a == b; }
inline bool CHashMap_KeyEqualsFunc(const void* a, const void* b) { return a == b; }
inline bool CHashMap_KeyEqualsString(const char* a, const char* b) { return str_equal(a, b); }

// A starting value for a new map's layout counter, different for every map.
uint32_t CHashMap_NewLayout();

template <typename K, typename V>
struct CHashMapEntry {
    V value;
    K key;
    uint32_t hash;
};

template <typename K, typename V, uint32_t (*HashFn)(K), bool (*EqualFn)(K, K)>
class CHashMap {
public:
    using Entry = CHashMapEntry<K, V>;
    using DeleteCallback = void (*)(K* key, Entry* entry);

    int32_t m_capacity;
    int32_t m_used;
    int32_t m_mask;
    int32_t m_growThreshold;
    Entry* m_entries;
    DeleteCallback m_deleteCallback;
    // Changes whenever an entry may have moved to another slot (a new key,
    // a removal, a new table), so a walk over the slots that pauses can tell
    // whether it may resume where it stopped. Every map starts from its own
    // value, so a new map at a freed one's address is not mistaken for it.
    uint32_t m_layout;

    explicit CHashMap(int32_t capacity = 8)
        : m_capacity(capacity), m_entries(nullptr), m_deleteCallback(nullptr), m_layout(CHashMap_NewLayout()) {
        Init();
    }
    ~CHashMap() { FreeEntries(); }
    CHashMap(const CHashMap&) = delete;
    CHashMap& operator=(const CHashMap&) = delete;

    static uint32_t StoredHash(K key) { return HashFn(key) & 0x7fffffffu; }

    // A fresh zero-filled table of m_capacity entries (a power of two).
    void Init() {
        ++m_layout;
        m_entries = static_cast<Entry*>(
            MemoryManager::Alloc(sizeof(Entry) * (size_t)m_capacity, "Platform/MemoryManager.h", 72, true));
        m_mask = m_capacity - 1;
        m_used = 0;
        m_growThreshold = (int32_t)((float)m_capacity * 0.6f);
    }

    // Frees the table (the layer-effect map passes its entries to the delete
    // callback first, with `callDelete`).
    void FreeEntries(bool callDelete = false) {
        if (!m_entries) return;
        if (callDelete && m_deleteCallback) {
            for (int32_t i = 0; i < m_capacity; ++i)
                if (m_entries[i].hash > 0) m_deleteCallback(&m_entries[i].key, &m_entries[i]);
        }
        MemoryManager::Free(m_entries);
        m_entries = nullptr;
        m_used = 0;
    }

    int32_t ProbeDistance(int32_t slot) const {
        return (m_capacity + slot - (int32_t)(m_entries[slot].hash & (uint32_t)m_mask)) & m_mask;
    }

    void Insert(K key, V value) {
        if (m_used > m_growThreshold) Grow();
        ++m_used;
        ++m_layout;
        Entry carried{value, key, StoredHash(key)};
        int32_t slot = (int32_t)(carried.hash & (uint32_t)m_mask);
        int32_t distance = 0;
        for (;;) {
            Entry& resident = m_entries[slot];
            if (resident.hash == 0) {
                resident = carried;
                return;
            }
            int32_t residentDistance = ProbeDistance(slot);
            if (residentDistance < distance) {
                Entry displaced = resident;
                resident = carried;
                carried = displaced;
                distance = residentDistance;
            } else if (residentDistance == distance && resident.hash == carried.hash &&
                       EqualFn(resident.key, carried.key)) {
                if (m_deleteCallback) m_deleteCallback(&resident.key, &resident);
                resident = carried;
                --m_used;
                return;
            }
            slot = (slot + 1) & m_mask;
            ++distance;
        }
    }

    // The slot holding the key, or -1. Compares keys, not hashes alone: two
    // different keys may share a 31-bit hash (pointers in one 64-byte line,
    // integers 2^31 apart).
    int32_t FindIndex(K key) const {
        uint32_t hash = StoredHash(key);
        int32_t slot = (int32_t)(hash & (uint32_t)m_mask);
        for (int32_t distance = 0;; ++distance) {
            const Entry& resident = m_entries[slot];
            if (resident.hash == 0) return -1;
            if (resident.hash == hash && EqualFn(resident.key, key)) return slot;
            if (distance > ProbeDistance(slot)) return -1;
            slot = (slot + 1) & m_mask;
        }
    }

    Entry* Find(K key) const {
        int32_t index = FindIndex(key);
        return index < 0 ? nullptr : &m_entries[index];
    }

    // True when the key was there. Later entries of the run shift back one slot
    // each, until an empty slot or an entry at its home slot.
    bool Remove(K key) {
        int32_t slot = FindIndex(key);
        if (slot < 0) return false;
        if (m_deleteCallback) m_deleteCallback(&m_entries[slot].key, &m_entries[slot]);
        for (;;) {
            int32_t next = (slot + 1) & m_mask;
            if (m_entries[next].hash == 0 || ProbeDistance(next) == 0) break;
            m_entries[slot] = m_entries[next];
            slot = next;
        }
        m_entries[slot].hash = 0;
        --m_used;
        ++m_layout;
        return true;
    }

    // Rebuilds the table at the smallest power of two not below
    // max(minimum, int(used x 1.6666666)), when that is not larger than now.
    void Shrink(int32_t minimum) {
        int32_t wanted = (int32_t)((double)m_used * 1.6666666);
        if (wanted < minimum) wanted = minimum;
        int32_t capacity = 1;
        while (capacity < wanted) capacity <<= 1;
        if (capacity > m_capacity) return;
        Entry* old = m_entries;
        int32_t oldCapacity = m_capacity;
        m_capacity = capacity;
        Init();
        for (int32_t i = 0; i < oldCapacity; ++i) {
            if (old[i].hash == 0) continue;
            Insert(old[i].key, old[i].value);
            if (m_deleteCallback) m_deleteCallback(&old[i].key, &old[i]);
        }
        MemoryManager::Free(old);
    }

    // Visits live entries in table order: f(Entry&).
    template <typename F>
    void ForEach(F&& f) {
        int32_t seen = 0;
        for (int32_t i = 0; i < m_capacity && seen < m_used; ++i) {
            if (m_entries[i].hash == 0) continue;
            ++seen;
            f(m_entries[i]);
        }
    }

private:
    void Grow() {
        Entry* old = m_entries;
        int32_t oldCapacity = m_capacity;
        m_capacity *= 2;
        Init();
        for (int32_t i = 0; i < oldCapacity; ++i)
            if (old[i].hash > 0) Insert(old[i].key, old[i].value);
        MemoryManager::Free(old);
    }
};

// The map kinds the runtime uses.
using CHashMapIntPtr = CHashMap<int32_t, void*, CHashMap_HashInt, CHashMap_KeyEqualsInt>;
using CHashMapPtrPtr = CHashMap<const void*, void*, CHashMap_HashPointer, CHashMap_KeyEqualsFunc>;
using CHashMapIntInt = CHashMap<int32_t, int32_t, CHashMap_HashInt, CHashMap_KeyEqualsInt>;
template <typename V>
using CHashMapString = CHashMap<const char*, V, CHashMap_HashString, CHashMap_KeyEqualsString>;
