#include "runtime/lib/ds_json.h"
#include "runtime/lib/ds_list.h"
#include "runtime/lib/ds_map.h"
#include "runtime/lib/tests/ds_fixture.h"
#include "runtime/script/game_variables.h"

namespace {

int32_t Slot(const RValue& reference) { return (int32_t)(reference.v64 & 0xffffffff); }

using DsHandles = DsTest;

TEST_F(DsHandles, LowestFreeSlotIsReusedAndReferencesCarryTheTypeCode) {
    RValue a = Call("ds_list_create"), b = Call("ds_list_create"), c = Call("ds_list_create");
    EXPECT_EQ(a.kind, (uint32_t)VALUE_REF);
    EXPECT_EQ((uint64_t)c.v64, (0x2000001ull << 32) | 2);
    Call("ds_list_destroy", {b});
    EXPECT_EQ(Slot(Call("ds_list_create")), 1);
    EXPECT_EQ(Slot(Call("ds_list_create")), 3);
    EXPECT_EQ(Ds_Table(DS_KIND_LIST).m_capacity, 16);
}

TEST_F(DsHandles, ExistsTellsKindsApart) {
    RValue list = Call("ds_list_create");
    RValue map = Call("ds_map_create");  // same slot number 0
    struct Case {
        RValue handle;
        int kind;
        bool exists;
    } cases[] = {
        {list, 2, true}, {list, 1, false}, {Num(0), 1, true}, {map, 1, true},
        {Num(0), 7, false}, {Num(5), 2, false}, {Num(-1), 2, false}, {Str("x"), 2, false},
    };
    for (Case& c : cases) EXPECT_EQ(N(Call("ds_exists", {c.handle, Num(c.kind)})) != 0, c.exists) << c.kind;
    Call("ds_list_destroy", {list});
    EXPECT_EQ(N(Call("ds_exists", {list, Num(2)})), 0);
}

TEST_F(DsHandles, BadHandlesRaiseWithTheBuiltinsNameAndTheTypeName) {
    RValue map = Call("ds_map_create");
    EXPECT_EQ(Raises("ds_list_size", {Num(0)}), "ds_list_size argument 1 invalid reference to (ds_list)");
    EXPECT_EQ(Raises("ds_list_size", {map}), "ds_list_size argument 1 incorrect type (ds_map) expecting a ds_list");
    EXPECT_EQ(Raises("ds_grid_width", {Num(3)}), "ds_grid_width argument 1 invalid reference to (ds_grid)");
    RValue list = Call("ds_list_create");
    EXPECT_EQ(Raises("ds_list_copy", {list, Num(7)}), "ds_list_copy argument 2 invalid reference to (ds_list)");
    // Destroying a destroyed map is silent; its range is still checked.
    Call("ds_map_destroy", {map});
    EXPECT_EQ(Raises("ds_map_destroy", {map}), "");
    EXPECT_EQ(Raises("ds_map_destroy", {Num(9)}), "ds_map_destroy argument 1 invalid reference to (ds_map)");
}

TEST_F(DsHandles, NestedDestructionFollowsMarksOnceAndEndsOnCycles) {
    RValue list = Call("ds_list_create");
    RValue map = Call("ds_map_create");
    RValue inner = Call("ds_list_create");
    Call("ds_list_add", {list, Num(Slot(map))});
    Call("ds_list_mark_as_map", {list, Num(0)});
    Call("ds_map_add_list", {map, Str("back"), list});  // the map owns the list: a cycle
    Call("ds_map_add_list", {map, Str("inner"), inner});
    Call("ds_list_destroy", {list});
    EXPECT_EQ(N(Call("ds_exists", {map, Num(1)})), 0);
    EXPECT_EQ(N(Call("ds_exists", {inner, Num(2)})), 0);
    EXPECT_EQ(N(Call("ds_exists", {list, Num(2)})), 0);
}

TEST_F(DsHandles, PrecisionIsItsOwnEpsilon) {
    Call("ds_set_precision", {Num(-0.5)});
    EXPECT_EQ(g_DsPrecision, 0.5);
    RValue list = Call("ds_list_create");
    Call("ds_list_add", {list, Num(7), Num(1.4)});
    EXPECT_EQ(N(Call("ds_list_find_index", {list, Num(1)})), 1);
}

TEST_F(DsHandles, FreeAllEmptiesEveryTableAndForgetsTheEventMap) {
    const char* creates[] = {"ds_map_create", "ds_list_create", "ds_stack_create", "ds_queue_create",
                             "ds_priority_create"};
    std::vector<std::pair<RValue, int>> made;
    int kinds[] = {1, 2, 3, 4, 6};
    for (int i = 0; i < 5; ++i) made.emplace_back(Call(creates[i]), kinds[i]);
    made.emplace_back(Call("ds_grid_create", {Num(2), Num(2)}), 5);
    g_GameVariables.asyncMap = 0;
    Ds_FreeAll();
    EXPECT_EQ(g_GameVariables.asyncMap, -1);
    for (auto& [handle, kind] : made) EXPECT_EQ(N(Call("ds_exists", {handle, Num(kind)})), 0) << kind;
    int32_t highest = 0, count = 0;
    EXPECT_EQ(DsList_Count(&highest, &count), 0);
    EXPECT_EQ(highest, -1);
    EXPECT_EQ(count, 1);  // counts are kept
}

TEST_F(DsHandles, ProxyExistsOnlyWhileACollectableValueWasStored) {
    CDS_List* list = DsList_Find(DsList_Create());
    RValue number = Num(1);
    list->Add(&number);
    EXPECT_EQ(list->m_pProxy, nullptr);
    RValue array = Array({1, 2});
    list->Add(&array);
    DS_GCProxy* proxy = list->m_pProxy;
    ASSERT_NE(proxy, nullptr);
    EXPECT_EQ(proxy->m_proxyKind, DS_KIND_LIST);
    EXPECT_EQ(proxy->m_pStructure, list);
    list->Clear();
    EXPECT_EQ(list->m_pProxy, nullptr);
    EXPECT_EQ(proxy->m_proxyKind, -1);
}

TEST_F(DsHandles, RegistersEveryNameOnceInOrder) {
    const char* firstAndLast[][2] = {{"ds_set_precision", "ds_grid_to_mp_grid"}};
    EXPECT_EQ(Code_Function_FindBuiltin(firstAndLast[0][0]), 0);
    EXPECT_EQ(Code_Function_FindBuiltin(firstAndLast[0][1]), 136);
    EXPECT_EQ(Code_Function_Count(), 137);
    EXPECT_EQ(Code_Function_FindBuiltin("ds_list_create"), 25);
    EXPECT_EQ(Code_Function_FindBuiltin("ds_map_create"), 48);
    EXPECT_EQ(Code_Function_FindBuiltin("ds_priority_create"), 80);
    EXPECT_EQ(Code_Function_FindBuiltin("ds_grid_create"), 96);
    EXPECT_EQ(Code_Function_CheckNames(nullptr), 0);
}

// ---- lists ----

using DsLists = DsTest;

TEST_F(DsLists, InsertSetAndDeleteKeepPositions) {
    RValue l = Call("ds_list_create");
    Call("ds_list_add", {l, Num(1), Num(2), Num(3)});
    Call("ds_list_insert", {l, Num(3), Num(4)});
    Call("ds_list_insert", {l, Num(5), Num(9)});  // past the end: nothing
    Call("ds_list_insert", {l, Num(0), Num(0)});
    Call("ds_list_delete", {l, Num(2)});
    Call("ds_list_delete", {l, Num(10)});
    std::vector<double> items;
    for (int i = 0; i < N(Call("ds_list_size", {l})); ++i) items.push_back(N(Call("ds_list_find_value", {l, Num(i)})));
    EXPECT_EQ(items, (std::vector<double>{0, 1, 3, 4}));
    EXPECT_TRUE(IsUndefined(Call("ds_list_find_value", {l, Num(4)})));
    EXPECT_TRUE(IsUndefined(Call("ds_list_find_value", {l, Num(-1)})));
}

TEST_F(DsLists, SetGrowsWithZerosAndNegativePositionsPrintOrRaise) {
    RValue l = Call("ds_list_create");
    Call("ds_list_set", {l, Num(5), Str("x")});
    EXPECT_EQ(N(Call("ds_list_size", {l})), 6);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(Call("ds_list_find_value", {l, Num(i)}).kind, (uint32_t)VALUE_NUMBER);
    EXPECT_EQ(N(Call("ds_list_set_post", {l, Num(7), Num(1)})), 0);
    EXPECT_EQ(N(Call("ds_list_size", {l})), 8);
    EXPECT_EQ(N(Call("ds_list_set_pre", {l, Num(0), Num(4)})), 4);
    EXPECT_EQ(Raises("ds_list_set", {l, Num(-1), Num(1)}), "");
    EXPECT_TRUE(Said("LIST 0 index is negative (-1)\n"));
    EXPECT_EQ(Raises("ds_list_set_pre", {l, Num(-1), Num(1)}), "DS_LIST index is negative (-1)\n");
    EXPECT_EQ(Raises("ds_list_replace", {l, Num(8), Num(1)}),
              "ds_list_replace :: Trying to access an out-of-bounds index [| 8]");
}

// A position no storage could hold is refused as an allocation that cannot
// be made, never counted past the int range into a write beyond the storage.
TEST_F(DsLists, PositionsBeyondAnyStorageAreRefused) {
    RValue l = Call("ds_list_create");
    Call("ds_list_add", {l, Num(1)});
    for (double pos : {2147483647.0, 2147483646.0, 2147483631.0, 1e9}) {
        for (const char* name : {"ds_list_set", "ds_list_set_post", "ds_list_set_pre"})
            EXPECT_EQ(Raises(name, {l, Num(pos), Num(2)}).rfind("Memory allocation failed", 0), 0u) << name << pos;
        EXPECT_EQ(N(Call("ds_list_size", {l})), 1);
    }
    EXPECT_EQ(N(Call("ds_list_find_value", {l, Num(0)})), 1);
}

TEST_F(DsLists, FindUsesThePrecision) {
    RValue l = Call("ds_list_create");
    Call("ds_list_add", {l, Str("a"), Num(0.1 + 0.2)});
    EXPECT_EQ(N(Call("ds_list_find_index", {l, Num(0.3)})), 1);
    EXPECT_EQ(N(Call("ds_list_find_index", {l, Num(0.3001)})), -1);
    EXPECT_EQ(N(Call("ds_list_find_index", {l, Str("a")})), 0);
}

TEST_F(DsLists, MarksAreReportedStrippedFromReadsAndCopied) {
    RValue l = Call("ds_list_create");
    RValue m = Call("ds_map_create");
    Call("ds_list_add", {l, Num(Slot(m))});
    RValue marked = Call("ds_list_mark_as_map", {l, Num(0)});
    EXPECT_EQ(marked.kind, (uint32_t)VALUE_NUMBER);
    EXPECT_EQ(N(Call("ds_list_mark_as_map", {l, Num(3)})), -1);
    EXPECT_TRUE(RValue_ToBool(&(const RValue&)Call("ds_list_is_map", {l, Num(0)})));
    EXPECT_FALSE(RValue_ToBool(&(const RValue&)Call("ds_list_is_list", {l, Num(0)})));
    EXPECT_TRUE(IsUndefined(Call("ds_list_is_map", {l, Num(1)})));
    EXPECT_EQ(Call("ds_list_find_value", {l, Num(0)}).kind, (uint32_t)VALUE_NUMBER);
    RValue copy = Call("ds_list_create");
    Call("ds_list_copy", {copy, l});
    EXPECT_TRUE(RValue_ToBool(&(const RValue&)Call("ds_list_is_map", {copy, Num(0)})));
    Call("ds_list_destroy", {l});
    EXPECT_EQ(N(Call("ds_exists", {m, Num(1)})), 0);
}

TEST_F(DsLists, SortBothWaysAndShuffleKeepsTheItems) {
    RValue l = Call("ds_list_create");
    Call("ds_list_add", {l, Num(3), Num(1), Num(2), Num(5), Num(4)});
    auto items = [&] {
        std::vector<double> v;
        for (int i = 0; i < 5; ++i) v.push_back(N(Call("ds_list_find_value", {l, Num(i)})));
        return v;
    };
    Call("ds_list_sort", {l, Num(1)});
    EXPECT_EQ(items(), (std::vector<double>{1, 2, 3, 4, 5}));
    Call("ds_list_sort", {l, Num(0)});
    EXPECT_EQ(items(), (std::vector<double>{5, 4, 3, 2, 1}));
    Call("ds_list_shuffle", {l});
    std::vector<double> shuffled = items();
    std::sort(shuffled.begin(), shuffled.end());
    EXPECT_EQ(shuffled, (std::vector<double>{1, 2, 3, 4, 5}));
}

TEST_F(DsLists, GrowthStepsAndCopyOfItself) {
    CDS_List* list = DsList_Find(DsList_Create());
    RValue one = Num(1);
    std::vector<int32_t> capacities;
    for (int i = 0; i < 150; ++i) {
        list->Add(&one);
        if (capacities.empty() || capacities.back() != list->m_capacity) capacities.push_back(list->m_capacity);
    }
    EXPECT_EQ(capacities, (std::vector<int32_t>{16, 32, 48, 64, 80, 96, 112, 128, 144, 162}));
    list->CopyFrom(list);
    EXPECT_EQ(list->Size(), 150);
    EXPECT_THROW(DsList_Get(5), DsRaised);
    ErrorSuppressScope quiet;
    EXPECT_EQ(DsList_Get(5), nullptr);
}

TEST_F(DsLists, ExtensionEntryPoints) {
    RValue l;
    Ds_SetReference(&l, DS_KIND_LIST, DsList_CreateExt());
    DsList_AddInt64Ext(&l, 5);
    int32_t map = DsMap_CreateFromPairs(0);
    DsList_AddMapExt(&l, map);
    EXPECT_EQ(DsList_Find(0)->m_pItems[0].kind, (uint32_t)VALUE_INT64);
    EXPECT_TRUE((DsList_Find(0)->m_pItems[1].kind & DS_MARK_MAP) != 0);
    DsList_ClearExt(&l);
    EXPECT_EQ(DsMap_Get(map), nullptr);
}

// ---- maps ----

using DsMaps = DsTest;

TEST_F(DsMaps, AddKeepsTheFirstValueAndSetReplacesIt) {
    RValue m = Call("ds_map_create");
    EXPECT_EQ(N(Call("ds_map_add", {m, Str("a"), Num(1)})), 1);
    EXPECT_EQ(N(Call("ds_map_add", {m, Str("a"), Num(2)})), 0);
    EXPECT_EQ(N(Call("ds_map_find_value", {m, Str("a")})), 1);
    Call("ds_map_set", {m, Str("a"), Num(2)});
    EXPECT_EQ(N(Call("ds_map_find_value", {m, Str("a")})), 2);
    EXPECT_EQ(N(Call("ds_map_size", {m})), 1);
    EXPECT_TRUE(IsUndefined(Call("ds_map_find_value", {m, Str("b")})));
    Call("ds_map_delete", {m, Str("a")});
    EXPECT_EQ(N(Call("ds_map_empty", {m})), 1);
}

TEST_F(DsMaps, NumericKeysOfAnyKindMeetByValue) {
    RValue m = Call("ds_map_create");
    Call("ds_map_set", {m, Num(5), Str("x")});
    RValue int32Key;
    int32Key.v64 = 0;
    int32Key.v32 = 5;
    int32Key.kind = VALUE_INT32;
    EXPECT_EQ(Text(Call("ds_map_find_value", {m, Num(5.0)})), "x");
    EXPECT_EQ(Text(Call("ds_map_find_value", {m, int32Key})), "x");
    EXPECT_EQ(Text(Call("ds_map_find_value", {m, RValue((int64_t)5)})), "x");
}

TEST_F(DsMaps, SetPostPreAndReplaceResults) {
    RValue m = Call("ds_map_create");
    EXPECT_EQ(N(Call("ds_map_set_post", {m, Str("new"), Num(7)})), 7);
    EXPECT_EQ(N(Call("ds_map_set_post", {m, Str("new"), Num(8)})), 7);
    EXPECT_EQ(N(Call("ds_map_set_pre", {m, Str("new"), Num(9)})), 9);
    EXPECT_EQ(N(Call("ds_map_replace", {m, Str("new"), Num(1)})), 1);
    EXPECT_EQ(N(Call("ds_map_replace", {m, Str("other"), Num(1)})), 0);
    EXPECT_EQ(N(Call("ds_map_size", {m})), 2);
}

TEST_F(DsMaps, KeyKindsAndOwnedReplacements) {
    RValue m = Call("ds_map_create");
    EXPECT_EQ(Raises("ds_map_set", {m, Undef(), Num(1)}), "");
    EXPECT_EQ(N(Call("ds_map_find_value", {m, Undef()})), 1);
    RValue null;
    null.kind = VALUE_NULL;
    EXPECT_EQ(Raises("ds_map_set", {m, null, Num(1)}), "Illegal key type for ds_map");
    EXPECT_EQ(Raises("ds_map_replace_map", {m, Str("k"), m}), "Unable to use same map for replace");
    EXPECT_EQ(Raises("ds_map_replace_map", {m, Str("k"), Num(40)}), "Invalid map index for value");
    EXPECT_EQ(Raises("ds_map_replace_list", {m, Str("k"), Num(0)}), "Invalid list index for value");
    RValue l = Call("ds_list_create");
    Call("ds_map_replace_list", {m, Str("k"), l});
    EXPECT_TRUE(RValue_ToBool(&(const RValue&)Call("ds_map_is_list", {m, Str("k")})));
    EXPECT_TRUE(IsUndefined(Call("ds_map_is_map", {m, Str("absent")})));
    Call("ds_map_clear", {m});
    EXPECT_EQ(N(Call("ds_exists", {l, Num(2)})), 0);
}

TEST_F(DsMaps, IterationVisitsEveryKeyOnceInBucketOrder) {
    RValue m = Call("ds_map_create");
    for (int i = 0; i < 20; ++i) Call("ds_map_add", {m, Num(i), Num(i * 10)});
    std::vector<double> seen;
    RValue key = Call("ds_map_find_first", {m});
    EXPECT_TRUE(IsUndefined(Call("ds_map_find_previous", {m, key})));
    while (!IsUndefined(key)) {
        seen.push_back(N(key));
        key = Call("ds_map_find_next", {m, key});
    }
    ASSERT_EQ(seen.size(), 20u);
    EXPECT_EQ(N(Call("ds_map_find_last", {m})), seen.back());
    EXPECT_EQ(N(Call("ds_map_find_previous", {m, Num(seen[5])})), seen[4]);
    std::sort(seen.begin(), seen.end());
    for (int i = 0; i < 20; ++i) EXPECT_EQ(seen[i], i);
}

TEST_F(DsMaps, KeysAndValuesToArrays) {
    RValue m = Call("ds_map_create");
    EXPECT_TRUE(IsUndefined(Call("ds_map_keys_to_array", {m})));
    RValue given = Array({8, 9});
    RValue same = Call("ds_map_values_to_array", {m, given});
    EXPECT_EQ(same.pArray, given.pArray);
    for (int i = 0; i < 3; ++i) Call("ds_map_add", {m, Num(i), Num(i + 100)});
    RValue values = Call("ds_map_values_to_array", {m, given});
    ASSERT_EQ(values.kind, (uint32_t)VALUE_ARRAY);
    ASSERT_EQ(values.pArray->m_length, 5);
    EXPECT_EQ(values.pArray->m_elements[0].val, 8);
    EXPECT_GE(values.pArray->m_elements[2].val, 100);
    RValue keys = Call("ds_map_keys_to_array", {m});
    EXPECT_EQ(keys.pArray->m_length, 3);
    EXPECT_EQ(Raises("ds_map_keys_to_array", {m, Num(1)}), "expected array got number\n");
}

TEST_F(DsMaps, EventMapsTakeTheFirstOfARepeatedKey) {
    int32_t index = DsMap_CreateFromPairs(3, "id", 3.0, (const char*)nullptr, "id", 4.0, (const char*)nullptr,
                                          "url", 0.0, "http://x");
    CDS_Map* map = DsMap_Get(index);
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->Size(), 2);
    RValue id = Str("id"), url = Str("url");
    EXPECT_EQ(map->Find(&id)->value.val, 3);
    EXPECT_STREQ(map->Find(&url)->value.CStrOrEmpty(), "http://x");
    EXPECT_TRUE(DsMap_AddReal(index, "n", 2));
    EXPECT_FALSE(DsMap_AddReal(index + 5, "n", 2));
    EXPECT_TRUE(DsMap_AddStringLocked(index, "s", "t"));
    EXPECT_FALSE(DsMap_AddInt64Locked(index, "s", 1));
    DsMap_Destroy(index);
    EXPECT_EQ(DsMap_Get(index), nullptr);
}

TEST_F(DsMaps, CreateWithABucketCountAndCopy) {
    RValue small = Call("ds_map_create", {Num(4)});
    for (int i = 0; i < 9; ++i) Call("ds_map_add", {small, Num(i), Num(i)});
    RValue other = Call("ds_map_create", {Num(3)});  // not a power of two: the usual 256
    Call("ds_map_copy", {other, small});
    EXPECT_EQ(N(Call("ds_map_size", {other})), 9);
    for (int i = 0; i < 9; ++i) EXPECT_EQ(N(Call("ds_map_find_value", {other, Num(i)})), i);
}

}  // namespace

#include "runtime/core/gc.h"

namespace {

class DsCollector : public DsTest {
protected:
    void SetUp() override {
        DsTest::SetUp();
        m_savedContainer = g_GCRootContainer;
        g_GCRootContainer = nullptr;
        // The container is old: collections of the young generation take it as a root.
        GC_SetAllocGeneration(4);
        GCRoots_CreateContainer();
        GC_SetAllocGeneration(0);
        GC_Enable(true);
    }
    void TearDown() override {
        DsTest::TearDown();
        Collect();
        g_GCRootContainer = m_savedContainer;
    }
    static void Collect() {
        for (int pass = 0; pass < 2; ++pass) {
            int slices = 0;
            do GC_Collect(0);
            while (GC_InProgress() && ++slices < 100000);
            GC_WaitForThread();
            GC_FlushDeferredReleases();
        }
    }
    // A struct value, watched through a permanently rooted weak reference.
    static RValue Watched(CWeakRef** watch) {
        RValue value;
        value.kind = VALUE_STRUCT;
        value.pObj = QVObjectBase::Allocate(0, VALUE_UNSET, OBJECT_KIND_STRUCT, false);
        *watch = WeakRef_Create(value.pObj);
        GCRoots_AddPermanent(*watch);
        return value;
    }
    GCObjectContainer* m_savedContainer = nullptr;
};

TEST_F(DsCollector, ValuesHeldOnlyByAStructureLiveAsLongAsItHoldsThem) {
    CWeakRef *inList, *inMap, *inGrid, *inPriority, *loose;
    CDS_List* list = DsList_Find(DsList_Create());
    list->Add(&(const RValue&)Watched(&inList));
    RValue m = Call("ds_map_create");
    Call("ds_map_set", {m, Str("k"), Watched(&inMap)});
    RValue g = Call("ds_grid_create", {Num(2), Num(2)});
    Call("ds_grid_set", {g, Num(1), Num(1), Watched(&inGrid)});
    RValue p = Call("ds_priority_create");
    Call("ds_priority_add", {p, Str("v"), Watched(&inPriority)});
    { RValue dropped = Watched(&loose); }
    Collect();
    EXPECT_EQ(loose->m_pTarget, nullptr);
    for (CWeakRef* kept : {inList, inMap, inGrid, inPriority}) EXPECT_NE(kept->m_pTarget, nullptr);
    Call("ds_map_clear", {m});
    Call("ds_grid_destroy", {g});
    Call("ds_list_clear", {RValue(0.0)});
    Collect();
    for (CWeakRef* gone : {inList, inMap, inGrid}) EXPECT_EQ(gone->m_pTarget, nullptr);
    EXPECT_NE(inPriority->m_pTarget, nullptr);
}

}  // namespace

namespace {

TEST_F(DsLists, MarkedStringsAreNeverTakenForIndices) {
    RValue l = Call("ds_list_create");
    RValue m = Call("ds_map_create");
    Call("ds_list_add", {l, Str("not an index"), Num(0)});
    Call("ds_list_mark_as_map", {l, Num(0)});
    Call("ds_map_add_list", {m, Str("l"), l});
    char* json = DsMap_ToJsonText(0);
    EXPECT_STREQ(json, "{\"l\":[\"not an index\",0.0]}");
    MemoryManager::Free(json);
    Call("ds_map_destroy", {m});
    EXPECT_EQ(N(Call("ds_exists", {l, Num(2)})), 0);
}

}  // namespace
