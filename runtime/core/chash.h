// CHash: a chained hash table with 32-bit keys (the instance-id table, the
// object table, the surface table). A key's bucket is key & mask, the key
// taken as a signed 32-bit integer; nodes are appended at the tail of their
// bucket, so a lookup finds the oldest node of a key first. The bucket array
// never grows. Nodes come from the memory manager; the table does not lock.
#pragma once

#include <cstdint>

struct CHashNode {
    CHashNode* prev;
    CHashNode* next;
    int32_t key;
    void* value;
};

struct CHashBucket {
    CHashNode* first;
    CHashNode* last;
};

class CHash {
public:
    CHashBucket* m_buckets;
    int32_t m_mask;
    int32_t m_count;

    // bucketCount is a power of two.
    explicit CHash(int32_t bucketCount);
    ~CHash();
    CHash(const CHash&) = delete;
    CHash& operator=(const CHash&) = delete;

    CHashNode* Insert(int32_t key, void* value);
    // Value of the first node whose key equals, or null.
    void* Find(int32_t key) const;
    CHashNode* FindNode(int32_t key) const;
    // Unlinks and frees the first node of the key; true when there was one.
    bool Delete(int32_t key);
    void DeleteNode(CHashNode* node);
    // Frees every node, last bucket first, handing each value to `deleteValue`
    // when it is given and the value is set.
    void Clear(void (*deleteValue)(void* value));

    CHashBucket& BucketOf(int32_t key) const { return m_buckets[key & m_mask]; }
};

class CInstance;
class CObject;
// The instance-id table and the object table, made by the runtime's start-up.
extern CHash* g_InstanceHash;
extern CHash* g_ObjectHash;
// Null for a negative id (without probing), for an id not in the table, or
// before the table exists.
CInstance* Instance_FindById(int32_t id);
CObject* Object_FindByIndex(int32_t index);
