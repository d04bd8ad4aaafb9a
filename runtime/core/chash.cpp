/*
 * Stores values under 32-bit keys in buckets of doubly linked nodes, and serves the global lookups
 * through two such tables. Insert adds duplicates rather than replacing, so deleting a key's
 * oldest node uncovers the next one. DeleteNode picks the bucket again from the node's key, so
 * that key must not change while the node is linked. Deleting a node or the table leaves the
 * values alone; Clear hands them on only when given a function.
 */
#include "runtime/core/chash.h"

#include "runtime/core/memory_manager.h"

CHash* g_InstanceHash = nullptr;
CHash* g_ObjectHash = nullptr;

CHash::CHash(int32_t bucketCount) : m_mask(bucketCount - 1), m_count(0) {
    m_buckets = static_cast<CHashBucket*>(
        MemoryManager::Alloc(sizeof(CHashBucket) * (size_t)bucketCount, "Platform/Hash.h", 0, true));
}

CHash::~CHash() {
    Clear(nullptr);
    MemoryManager::Free(m_buckets);
    m_buckets = nullptr;
}

CHashNode* CHash::Insert(int32_t key, void* value) {
    auto* node = static_cast<CHashNode*>(MemoryManager::Alloc(sizeof(CHashNode), "Platform/Hash.h", 0, true));
    node->key = key;
    node->value = value;
    CHashBucket& bucket = BucketOf(key);
    node->prev = bucket.last;
    node->next = nullptr;
    if (bucket.last)
        bucket.last->next = node;
    else
        bucket.first = node;
    bucket.last = node;
    ++m_count;
    return node;
}

CHashNode* CHash::FindNode(int32_t key) const {
    for (CHashNode* node = BucketOf(key).first; node; node = node->next)
        if (node->key == key) return node;
    return nullptr;
}

void* CHash::Find(int32_t key) const {
    CHashNode* node = FindNode(key);
    return node ? node->value : nullptr;
}

void CHash::DeleteNode(CHashNode* node) {
    CHashBucket& bucket = BucketOf(node->key);
    if (node->prev)
        node->prev->next = node->next;
    else
        bucket.first = node->next;
    if (node->next)
        node->next->prev = node->prev;
    else
        bucket.last = node->prev;
    MemoryManager::Free(node);
    --m_count;
}

bool CHash::Delete(int32_t key) {
    CHashNode* node = FindNode(key);
    if (!node) return false;
    DeleteNode(node);
    return true;
}

void CHash::Clear(void (*deleteValue)(void* value)) {
    for (int32_t b = m_mask; b >= 0; --b) {
        CHashNode* node = m_buckets[b].first;
        while (node) {
            // Read first, because the node is freed below. The callback runs while its node is
            // still linked, so it must not delete nodes from this table.
            CHashNode* next = node->next;
            if (deleteValue && node->value) deleteValue(node->value);
            MemoryManager::Free(node);
            --m_count;
            node = next;
        }
        m_buckets[b].first = m_buckets[b].last = nullptr;
    }
}

CInstance* Instance_FindById(int32_t id) {
    if (id < 0 || !g_InstanceHash) return nullptr;
    return static_cast<CInstance*>(g_InstanceHash->Find(id));
}

// Unlike an instance id, a negative index is probed like any other key: -1 & mask selects the last
// bucket.
CObject* Object_FindByIndex(int32_t index) {
    if (!g_ObjectHash) return nullptr;
    return static_cast<CObject*>(g_ObjectHash->Find(index));
}
