/*
 * Exercises an open-addressing hash map, a chained hash table and a growable pointer list through
 * their public fields as well as their calls. The map tests pin exact capacities, growth
 * thresholds and hash values, then check after removals that each probe run is still unbroken. A
 * seeded random run compares the map with std::map as a reference model. Expected numbers are
 * written out by hand, so a change to a hash multiplier, load factor or growth rule shows up here
 * as a failure.
 */
#include <algorithm>
#include <cstdint>
#include <map>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "runtime/core/chash.h"
#include "runtime/core/hash_map.h"
#include "runtime/core/pointer_list.h"

namespace {

// Turns a small number into a distinct pointer value. The tests compare these pointers and do not
// read through them.
void* P(intptr_t n) { return reinterpret_cast<void*>(n); }

// Every live entry is reachable: no gap inside a probe run and no entry
// further from home than the run allows.
template <typename Map>
void ExpectRobinHoodRuns(const Map& map) {
    for (int32_t slot = 0; slot < map.m_capacity; ++slot) {
        if (map.m_entries[slot].hash == 0) continue;
        int32_t distance = map.ProbeDistance(slot);
        // The table is circular: for slot 0, -1 & m_mask gives the last slot, so runs that cross
        // the end are checked too.
        int32_t previous = (slot - 1) & map.m_mask;
        if (distance > 0) {
            ASSERT_NE(map.m_entries[previous].hash, 0u) << "gap before slot " << slot;
            // Distance may rise by at most one per slot. An entry at distance 2 needs a
            // predecessor at distance 1 or more; otherwise it could have sat one slot earlier.
            ASSERT_GE(map.ProbeDistance(previous) + 1, distance) << "slot " << slot;
        }
    }
}

// Keys whose home slot in a map of `capacity` is `home`.
std::vector<int32_t> KeysWithHome(int32_t capacity, uint32_t home, size_t count) {
    std::vector<int32_t> keys;
    // `home` must be below `capacity`, and `capacity` a power of two, or the mask test may never
    // match and the loop would not end.
    for (int32_t k = 1; keys.size() < count; ++k)
        if ((CHashMapIntPtr::StoredHash(k) & (uint32_t)(capacity - 1)) == home) keys.push_back(k);
    return keys;
}

TEST(HashMap, HashFunctions) {
    // The added 1 keeps key 0 away from hash 0, which marks an empty slot.
    EXPECT_EQ(CHashMap_HashInt(0), 1u);
    EXPECT_EQ(CHashMap_HashInt(1), 0x9E3779B2u);
    EXPECT_EQ(CHashMap_HashInt(-1), 1u - 0x9E3779B1u);
    EXPECT_EQ(CHashMap_HashPointer(P(0x1000)), (0x1000u >> 6) * 7 + 1);
    EXPECT_EQ(Hash_Pointer(P(0x1234500)), 0x12345u + 1);
}

TEST(HashMap, GrowsAtTheSixthInsertOfEight) {
    CHashMapIntPtr map(8);
    EXPECT_EQ(map.m_growThreshold, 4);
    for (int k = 0; k < 5; ++k) map.Insert(k, P(k + 1));
    EXPECT_EQ(map.m_capacity, 8);
    EXPECT_EQ(map.m_used, 5);
    // The threshold is 8 * 0.6 cut to 4, and it is compared with the count before the insert. The
    // fifth insert sees 4, which is not above 4; the sixth sees 5 and doubles the table. The new
    // threshold is 9.6 cut to 9.
    map.Insert(5, P(6));
    EXPECT_EQ(map.m_capacity, 16);
    EXPECT_EQ(map.m_mask, 15);
    EXPECT_EQ(map.m_growThreshold, 9);
    EXPECT_EQ(map.m_used, 6);
    for (int k = 0; k < 6; ++k) {
        ASSERT_NE(map.Find(k), nullptr);
        EXPECT_EQ(map.Find(k)->value, P(k + 1));
    }
    EXPECT_EQ(map.Find(6), nullptr);
}

// Shared by the callback, which has no context argument, so a test must clear it before use.
std::vector<std::pair<int32_t, void*>> g_deleted;
void RecordDelete(int32_t* key, CHashMapIntPtr::Entry* entry) { g_deleted.emplace_back(*key, entry->value); }

TEST(HashMap, InsertOfPresentKeyReplacesAndCallsDelete) {
    g_deleted.clear();
    CHashMapIntPtr map(8);
    map.m_deleteCallback = RecordDelete;
    map.Insert(7, P(1));
    map.Insert(9, P(2));
    map.Insert(7, P(3));
    EXPECT_EQ(map.m_used, 2);
    EXPECT_EQ(map.Find(7)->value, P(3));
    ASSERT_EQ(g_deleted.size(), 1u);
    // The recorded value is the old one, so the callback has to run before the entry is
    // overwritten.
    EXPECT_EQ(g_deleted[0], std::make_pair(7, P(1)));
    EXPECT_TRUE(map.Remove(9));
    EXPECT_FALSE(map.Remove(9));
    EXPECT_EQ(g_deleted.size(), 2u);
    EXPECT_EQ(map.m_used, 1);
}

TEST(HashMap, RemoveInsideACollidingRunKeepsEveryOtherKey) {
    // Four keys share home slot 3 and two more sit right after them, so the
    // run wraps past its neighbours' homes; remove each position in turn.
    std::vector<int32_t> run = KeysWithHome(16, 3, 4);
    std::vector<int32_t> next = KeysWithHome(16, 4, 2);
    run.insert(run.end(), next.begin(), next.end());
    for (size_t victim = 0; victim < run.size(); ++victim) {
        CHashMapIntPtr map(16);
        for (int32_t k : run) map.Insert(k, P(k));
        // Six entries stay below the threshold of 9. Growth would change the mask, and the chosen
        // keys would no longer share a home.
        ASSERT_EQ(map.m_capacity, 16);
        ASSERT_TRUE(map.Remove(run[victim]));
        // The run fills slots 3 to 8. Emptying slot 3 alone would strand the entry in slot 4,
        // whose distance is 1, so removal has to close the hole.
        ExpectRobinHoodRuns(map);
        EXPECT_EQ(map.Find(run[victim]), nullptr);
        for (size_t i = 0; i < run.size(); ++i)
            if (i != victim) {
                EXPECT_NE(map.Find(run[i]), nullptr) << "victim " << victim << " lost " << i;
            }
    }
}

TEST(HashMap, RandomOperationsAgreeWithAReferenceMap) {
    std::mt19937 random(12345);
    CHashMapIntPtr map(8);
    std::map<int32_t, void*> reference;
    for (int step = 0; step < 20000; ++step) {
        // Keys span -150 to 149, few enough that replacements and removals of present keys are
        // frequent.
        int32_t key = (int32_t)(random() % 300) - 150;
        if (random() % 3 == 0) {
            EXPECT_EQ(map.Remove(key), reference.erase(key) == 1);
        } else {
            map.Insert(key, P(step + 1));
            reference[key] = P(step + 1);
        }
        if (step % 97 == 0 && map.m_capacity > 16 && map.m_used * 16 < map.m_capacity) map.Shrink(16);
        ASSERT_EQ(map.m_used, (int32_t)reference.size());
    }
    ExpectRobinHoodRuns(map);
    for (int32_t key = -150; key < 150; ++key) {
        auto* entry = map.Find(key);
        auto it = reference.find(key);
        ASSERT_EQ(entry != nullptr, it != reference.end()) << key;
        if (entry) {
            EXPECT_EQ(entry->value, it->second);
        }
    }
    int visited = 0;
    map.ForEach([&](CHashMapIntPtr::Entry& e) {
        ++visited;
        EXPECT_EQ(reference.at(e.key), e.value);
    });
    EXPECT_EQ(visited, map.m_used);
}

TEST(HashMap, ShrinkToTheMinimum) {
    struct Case {
        int32_t minimum;
        int32_t capacity;
    };
    for (Case c : {Case{8, 8}, Case{16, 16}}) {
        CHashMapPtrPtr map(64);
        // 4096, 8192 and 12288 hash to 449, 897 and 1345, which all end in the same low four bits,
        // so the keys collide at either final size.
        for (intptr_t k = 1; k <= 3; ++k) map.Insert(P(k * 4096), P(k));
        map.Shrink(c.minimum);
        EXPECT_EQ(map.m_capacity, c.capacity);
        EXPECT_EQ(map.m_growThreshold, (int32_t)(c.capacity * 0.6f));
        EXPECT_EQ(map.m_used, 3);
        for (intptr_t k = 1; k <= 3; ++k) EXPECT_EQ(map.Find(P(k * 4096))->value, P(k));
    }
    CHashMapIntPtr small(8);
    small.Insert(1, P(1));
    small.Shrink(16);
    EXPECT_EQ(small.m_capacity, 8) << "a shrink never grows the table";
}

TEST(HashMap, KeysSharingAHashStayApart) {
    // Pointers inside one 64-byte line, and integers 2^31 apart, share their
    // stored hash; each must still find its own value.
    CHashMapPtrPtr pointers(8);
    // Without the alignment the array could straddle two lines, and the addresses could hash
    // differently.
    alignas(64) static char line[64];
    pointers.Insert(line, P(1));
    pointers.Insert(line + 8, P(2));
    EXPECT_EQ(pointers.m_used, 2);
    EXPECT_EQ(pointers.Find(line)->value, P(1));
    EXPECT_EQ(pointers.Find(line + 8)->value, P(2));
    // Same hash as the stored keys but never inserted, so a lookup must compare keys and not just
    // hashes.
    EXPECT_EQ(pointers.Find(line + 16), nullptr);
    EXPECT_TRUE(pointers.Remove(line));
    EXPECT_EQ(pointers.Find(line + 8)->value, P(2));

    CHashMapIntInt ints(8);
    ints.Insert(5, 50);
    // The odd multiplier leaves the two products differing only in bit 31.
    ints.Insert(5 + INT32_MIN, 60);
    EXPECT_EQ(ints.Find(5)->value, 50);
    EXPECT_EQ(ints.Find(5 + INT32_MIN)->value, 60);
    EXPECT_GE(ints.FindIndex(5), 0);
    EXPECT_EQ(ints.FindIndex(6), -1);
}

TEST(HashMap, StringKeys) {
    CHashMapString<int> names(128);
    EXPECT_EQ(names.m_growThreshold, 76);
    char built[] = "x";
    names.Insert("x", 1);
    names.Insert("y", 2);
    // `built` has its own address, so replacing the entry for "x" proves that keys are compared by
    // content.
    names.Insert(built, 3);
    EXPECT_EQ(names.m_used, 2);
    EXPECT_EQ(names.Find("x")->value, 3);
    EXPECT_EQ(names.Find("y")->value, 2);
    EXPECT_EQ(names.Find("z"), nullptr);
}

TEST(CHash, ChainsKeysByMaskAndFindsTheOldestFirst) {
    CHash table(4);
    table.Insert(1, P(10));
    table.Insert(5, P(50));  // same bucket as 1
    // Unlike the map, a repeated key adds a second node, so the count reaches 4.
    table.Insert(1, P(11));
    table.Insert(-3, P(30));  // -3 & 3 = 1
    EXPECT_EQ(table.m_count, 4);
    EXPECT_EQ(table.Find(1), P(10));
    EXPECT_EQ(table.Find(5), P(50));
    EXPECT_EQ(table.Find(-3), P(30));
    // 9 & 3 is also 1, so this walks a populated chain to its end.
    EXPECT_EQ(table.Find(9), nullptr);
    EXPECT_EQ(table.BucketOf(1).first->key, 1);
    EXPECT_EQ(table.BucketOf(1).last->key, -3);
    EXPECT_TRUE(table.Delete(1));
    EXPECT_EQ(table.Find(1), P(11));
    EXPECT_TRUE(table.Delete(-3));
    // Deleting the tail must move `last` back to the remaining node for key 1; a stale `last`
    // would point at a removed node.
    EXPECT_EQ(table.BucketOf(1).last->key, 1);
    EXPECT_EQ(table.m_count, 2);
    int freed = 0;
    // The lambda captures nothing, so it reaches the local counter through a static pointer.
    static int* s_freed;
    s_freed = &freed;
    table.Clear([](void*) { ++*s_freed; });
    EXPECT_EQ(freed, 2);
    EXPECT_EQ(table.m_count, 0);
    EXPECT_EQ(table.Find(5), nullptr);
}

TEST(CHash, InstanceLookup) {
    CHash instances(512);
    CHash* saved = g_InstanceHash;
    g_InstanceHash = &instances;
    instances.Insert(100001, P(0x100));
    EXPECT_EQ(Instance_FindById(100001), P(0x100));
    EXPECT_EQ(Instance_FindById(-1), nullptr);
    instances.Delete(100001);
    EXPECT_EQ(Instance_FindById(100001), nullptr);
    // The checks above are EXPECT, which continue after a failure, so this restore still runs and
    // the global does not keep pointing at a dead local.
    g_InstanceHash = saved;
}

TEST(PointerList, AddUniqueKeepsOneIndexPerPointer) {
    PointerList list{};
    EXPECT_EQ(PointerList_AddUnique(&list, P(1)), 0);
    EXPECT_EQ(PointerList_AddUnique(&list, P(2)), 1);
    EXPECT_EQ(list.capacity, 2);
    // Count and capacity are both 2 here, so the call doubles the storage even though it then
    // finds the pointer at index 0.
    EXPECT_EQ(PointerList_AddUnique(&list, P(1)), 0);
    EXPECT_EQ(list.count, 2);
    EXPECT_EQ(list.capacity, 4) << "a full list grows before it searches";
    EXPECT_EQ(PointerList_AddUnique(&list, P(3)), 2);
    EXPECT_EQ(list.items[2], P(3));
    PointerList_Free(&list);
}

}  // namespace
