/*
 * Checks how objects, instances, weak references and root containers gain and lose members, and
 * how their memory is released. Where member names matter, a test builds an ObjectServicesScope
 * first, since that empties the service table, and sets further callbacks on top of it. Tests of
 * what the collector thread defers call FreeFromGCThread directly with an empty record, then do
 * the main thread's part by hand: release the deferred values, give back their cells and free the
 * record's arrays. The free lists, the root container pointer and the mark state outlive a single
 * test, which is why several tests purge, save or restore them.
 */
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "runtime/core/array.h"
#include "runtime/core/gc.h"
#include "runtime/core/gc_hooks.h"
#include "runtime/core/instance.h"
#include "runtime/core/object.h"
#include "runtime/core/tests/object_fixture.h"
#include "runtime/core/tests/raise_capture.h"

namespace {

// The old content is released before the fields change: once kind says number, ReleaseIfHeap could
// no longer tell that the cell held a string or array, and its count would stay too high.
RValue* Number(RValue* cell, double value) {
    cell->ReleaseIfHeap();
    cell->val = value;
    cell->flags = 0;
    cell->kind = VALUE_NUMBER;
    return cell;
}

// A read through GetVarRef is not free of side effects: a name found nowhere on the chain becomes
// a member of the object that was read, with that object's default slot kind.
TEST(Object, MissingMemberReadAddsUnsetOwnMemberOnly) {
    ObjectServicesScope names;
    QVObjectBase* proto = NewStruct();
    QVObjectBase* object = NewStruct();
    object->SetPrototype(proto);
    int slot = names.Slot("assente");

    RValue* read = object->GetVarRef(slot);
    EXPECT_EQ(read->kind, VALUE_UNSET);
    EXPECT_EQ(object->FindMember(slot), read);
    EXPECT_EQ(proto->FindMember(slot), nullptr);
    // The cell exists, yet HasMember goes by its kind: unset counts as absent, while the undefined
    // default further down counts as present.
    EXPECT_FALSE(object->HasMember("assente"));
    EXPECT_EQ(object->GetVarRef(slot), read) << "a second read finds the same member";

    QVObjectBase* undefinedByDefault = QVObjectBase::Allocate(0, VALUE_UNDEFINED, OBJECT_KIND_STRUCT, false);
    EXPECT_EQ(undefinedByDefault->GetVarRef(slot)->kind, VALUE_UNDEFINED);
    EXPECT_TRUE(undefinedByDefault->HasMember("assente"));
}

// GetVarRef searches the object and then its prototypes; GetOwnVarRef looks at the object alone
// and adds the member there if needed. Writers must use the second, or they would change the value
// for every object sharing the prototype.
TEST(Object, ReadsFallBackAlongPrototypesAndWritesShadow) {
    ObjectServicesScope names;
    QVObjectBase* root = NewStruct();
    QVObjectBase* middle = NewStruct();  // has no member map: skipped
    QVObjectBase* object = NewStruct();
    middle->SetPrototype(root);
    object->SetPrototype(middle);
    int slot = names.Slot("valore");
    // The slot is given a value on the root alone, two steps up, so the read has to pass both the
    // object and the empty middle.
    Number(root->GetOwnVarRef(slot), 7);

    EXPECT_EQ(object->GetVarRef(slot)->val, 7.0);
    EXPECT_EQ(object->FindMember(slot), nullptr) << "a hit on a prototype adds nothing";

    RValue* own = object->GetOwnVarRef(slot);
    EXPECT_NE(own, root->FindMember(slot));
    // The new own member starts unset and does not copy the 7 it now hides.
    EXPECT_EQ(own->kind, VALUE_UNSET);
    Number(own, 3);
    EXPECT_EQ(object->GetVarRef(slot)->val, 3.0);
    EXPECT_EQ(root->GetVarRef(slot)->val, 7.0);
}

// Packs two facts into one number so that a single comparison checks both: the kind of self times
// 100, plus 1 when no index was given. A struct of kind 0 read without an index gives 0 * 100 + 1
// = 1; with an index it would give 0.
RValue& DoubleTheIndexGetter(CInstance* self, CInstance*, RValue& result, int argc, RValue** args) {
    EXPECT_EQ(argc, 1);
    EXPECT_EQ(args[0]->Kind(), VALUE_INT64);
    result = (double)(reinterpret_cast<QVObjectBase*>(self)->m_kind * 100) + (double)(args[0]->v64 == ARRAY_INDEX_NONE);
    return result;
}

TEST(Object, NativePropertyMemberReadsThroughItsGetter) {
    ObjectServicesScope names;
    QVObjectBase* object = NewStruct();
    int slot = names.Slot("calcolato");
    QVObjectBase* property = NativeProperty_Create(nullptr, DoubleTheIndexGetter, nullptr);
    EXPECT_EQ(property->m_kind, OBJECT_KIND_PROPERTY);
    EXPECT_STREQ(property->m_className, "Property");
    RValue* member = object->GetOwnVarRef(slot);
    // The property is stored like any struct value; it is the kind of the object behind it that
    // makes a read call the getter.
    member->pObj = property;
    member->kind = VALUE_STRUCT;

    RValue* read = object->GetVarRef(slot);
    // The getter's result comes back in a cell apart from the member, so the property stays in
    // place for the next read.
    EXPECT_NE(read, member);
    EXPECT_EQ(read->Kind(), VALUE_NUMBER);
    EXPECT_EQ(read->val, 1.0) << "self is the reading struct (kind 0) and no index is given";
}

// The last argument of each setter becomes the member's flags, and the rows compare it unchanged.
// Kinds follow the value passed, except that an int is stored as a plain number.
TEST(Object, MemberSettersByName) {
    ObjectServicesScope names;
    QVObjectBase* object = NewStruct();
    QVObjectBase* other = NewStruct();
    RValue text;
    RValue_SetString(&text, "condiviso");

    object->SetMemberString("s", "ciao", 7);
    object->SetMemberValue("v", &text, 6);
    object->SetMemberInt("i", -4, 1);
    object->SetMemberReal("r", 2.5, 0);
    object->SetMemberObject("o", other, 0);
    object->SetMemberPtr("p", &text, 0);
    // 1 << 40 needs more than 32 bits.
    object->SetMemberInt64("l", (int64_t)1 << 40, 0);
    object->SetMemberBool("b", true, 0);

    struct Row {
        const char* name;
        uint32_t kind;
        uint32_t flags;
    } rows[] = {{"s", VALUE_STRING, 7}, {"v", VALUE_STRING, 6}, {"i", VALUE_NUMBER, 1}, {"r", VALUE_NUMBER, 0},
                {"o", VALUE_STRUCT, 0}, {"p", VALUE_PTR, 0},    {"l", VALUE_INT64, 0},  {"b", VALUE_BOOL, 0}};
    for (const Row& row : rows) {
        // The setters have already registered these names, so Slot returns the same ids. A name
        // that a setter missed would get a new id here and FindMember would give null.
        RValue* member = object->FindMember(names.Slot(row.name));
        ASSERT_NE(member, nullptr) << row.name;
        EXPECT_EQ(member->kind, row.kind) << row.name;
        EXPECT_EQ(member->flags, row.flags) << row.name;
    }
    EXPECT_STREQ(object->FindMember(names.Slot("s"))->CStrOrEmpty(), "ciao");
    // One count belongs to text, the other to member v; both share one string record.
    EXPECT_EQ(text.pRefString->m_count, 2) << "a copied string is counted";
    EXPECT_EQ(object->FindMember(names.Slot("i"))->val, -4.0);
    EXPECT_EQ(object->FindMember(names.Slot("o"))->pObj, other);
    // A bool keeps its value in val, as a double.
    EXPECT_EQ(object->FindMember(names.Slot("b"))->val, 1.0);

    object->SetMemberString("s", "di nuovo", 0);
    EXPECT_STREQ(object->FindMember(names.Slot("s"))->CStrOrEmpty(), "di nuovo");

    // Without the extensible flag the setters do nothing: no member is added, and the existing r
    // keeps 2.5 instead of taking 9. Neither case is reported.
    object->m_flags &= ~OBJECT_FLAG_EXTENSIBLE;
    object->SetMemberReal("nuovo", 1, 0);
    object->SetMemberReal("r", 9, 0);
    EXPECT_EQ(object->FindMember(names.Slot("nuovo")), nullptr);
    EXPECT_EQ(object->FindMember(names.Slot("r"))->val, 2.5);
}

// A reclaimed object goes on the free list of its kind and the next Allocate of that kind takes
// it. Whatever describes the old life has to be reset then, while memory that is large enough is
// kept.
TEST(Object, AllocateRecyclesByKindAndKeepsLargerCapacity) {
    ObjectServicesScope names;
    QVObjectBase* first = QVObjectBase::Allocate(10, VALUE_UNSET, OBJECT_KIND_ACCESSOR, false);
    EXPECT_GE(first->m_tableIndex, 0);
    first->SetMemberReal("x", 1, 0);
    // Passing true keeps the emptied member map; the dispose test below passes false and finds the
    // map pointer null.
    QVObjectBase::Reclaim(first, true);
    EXPECT_EQ(first->m_tableIndex, -1);
    EXPECT_EQ(QVObjectBase::FreeListHead(OBJECT_KIND_ACCESSOR), first);
    EXPECT_EQ(first->MemberCount(), 0);
    ASSERT_NE(first->m_pMembers, nullptr) << "a small map stays for the next life";

    // This must come while first heads the accessor list, otherwise the check would prove nothing
    // about the lists being separate.
    EXPECT_NE(QVObjectBase::Allocate(4, VALUE_UNSET, OBJECT_KIND_STRUCT, false), first) << "lists are per kind";
    QVObjectBase* again = QVObjectBase::Allocate(4, VALUE_UNDEFINED, OBJECT_KIND_ACCESSOR, false);
    EXPECT_EQ(again, first);
    // The count follows the new request for 4 slots, but the capacity stays at the 10 of the first
    // life, so a later request for up to 10 could fit without growing.
    EXPECT_EQ(again->m_slotCount, 4u);
    EXPECT_EQ(again->m_slotCapacity, 10u);
    EXPECT_EQ(again->m_defaultSlotKind, VALUE_UNDEFINED);
    EXPECT_EQ(again->m_flags, OBJECT_FLAG_EXTENSIBLE);
    EXPECT_GE(again->m_tableIndex, 0);
    // The kept map must hold no entry from the earlier life, or the new object would appear with a
    // member x nobody gave it.
    EXPECT_EQ(again->FindMember(names.Slot("x")), nullptr);

    QVObjectBase* withSlots = QVObjectBase::Allocate(3, VALUE_UNSET, OBJECT_KIND_STRUCT, true);
    ASSERT_NE(withSlots->m_pSlots, nullptr);
    EXPECT_EQ(withSlots->m_pSlots[2].kind, VALUE_UNSET);
    // Ids below the slot count index the slot array directly: with 3 slots, id 1 is m_pSlots[1].
    // Named members start at 100000 in these tests, so they land in the map.
    EXPECT_EQ(withSlots->GetMemberRef(1), &withSlots->m_pSlots[1]);
    EXPECT_NE(withSlots->GetMemberRef(100000), nullptr) << "an id beyond the slots goes to the map";

    QVObjectBase::PurgeFreeLists();
    EXPECT_EQ(QVObjectBase::FreeListHead(OBJECT_KIND_ACCESSOR), nullptr);
}

// CountDispose receives nothing but the object, so the slot to look up and what it found travel
// through these globals; the test sets the count and the slot before use.
int g_disposeCalls;
bool g_disposeSawMember;
int g_disposeSlot;
// Looks the member up during the call itself, which proves that the members are still there when
// dispose runs, not merely that it runs.
void CountDispose(QVObjectBase* object) {
    ++g_disposeCalls;
    RValue* member = object->FindMember(g_disposeSlot);
    g_disposeSawMember = member && member->kind == VALUE_NUMBER;
}

// The dispose callback runs script code on an object that must still be whole, so it comes before
// the members are released and on the main thread alone. The second half repeats the release along
// the collector-thread path and expects the count to stay at 1.
TEST(Object, ReclaimOnMainThreadCallsDisposeOnceBeforeRelease) {
    ObjectServicesScope names;
    g_QVObjectServices.callDispose = CountDispose;
    g_disposeCalls = 0;
    g_disposeSlot = names.Slot("dato");
    QVObjectBase* object = NewStruct();
    Number(object->GetOwnVarRef(g_disposeSlot), 1);
    QVObjectBase::Reclaim(object, false);
    EXPECT_EQ(g_disposeCalls, 1);
    EXPECT_TRUE(g_disposeSawMember);
    EXPECT_EQ(object->m_pMembers, nullptr);

    GCDeferredRelease record = {};
    QVObjectBase* threaded = NewStruct();
    Number(threaded->GetOwnVarRef(g_disposeSlot), 1);
    // FreeFromGCThread is called here without a collection around it, so the object is taken out
    // of the collector's table by hand first.
    GC_UnregisterObject(threaded);
    threaded->FreeFromGCThread(false, &record);
    EXPECT_EQ(g_disposeCalls, 1) << "the collector thread never calls it";
    // A number owns nothing that needs counting, so it is no deferred value; its pool cell alone
    // is passed on.
    EXPECT_EQ(record.valueCount, 0);
    EXPECT_NE(record.cells.head, nullptr) << "the number's cell goes back through the record";
    ValuePool_FreeList(&record.cells);
    // The emptied record goes back to its free list, as the collector hands it back.
    QVObjectBase::SpliceFreeList(OBJECT_KIND_STRUCT, threaded, threaded);
    QVObjectBase::PurgeFreeLists();
}

// String counts are changed on the main thread, so the collector thread puts a string member into
// the record with its cell and leaves the count alone. The number beside it needs no release,
// hence one deferred value for two members.
TEST(Object, CollectorThreadDefersStringsAndArraysToTheMainThread) {
    ObjectServicesScope names;
    QVObjectBase* object = NewStruct();
    object->SetMemberString("testo", "x", 0);
    object->SetMemberReal("numero", 1, 0);
    GCDeferredRelease record = {};
    GC_UnregisterObject(object);
    object->FreeFromGCThread(false, &record);
    ASSERT_EQ(record.valueCount, 1);
    // 1 marks a value that still sits in its pool cell, so whoever drains the record has to return
    // the cell as well.
    EXPECT_EQ(record.valueIsCell[0], 1);
    EXPECT_STREQ(record.values[0]->CStrOrEmpty(), "x") << "not released on this thread";
    // The string goes first: the pointer to it lives in the cell, which must not be read once it
    // is back in the pool.
    record.values[0]->ReleaseIfHeap();
    ValuePool_Free(record.values[0], nullptr);
    ValuePool_FreeList(&record.cells);
    // The two arrays belong to the record and are freed by whoever drained it.
    MemoryManager::Free(record.values);
    MemoryManager::Free(record.valueIsCell);
    // Passing the object as both ends splices a chain of one into the struct list, from which the
    // purge then takes it.
    QVObjectBase::SpliceFreeList(OBJECT_KIND_STRUCT, object, object);
    QVObjectBase::PurgeFreeLists();
}

// Calls the property directly instead of going through GetVarRef, because that is the way to hand
// it an index. No reading object is passed, and the getter still answers with the target.
RValue ReadRef(CWeakRef* weakRef, int index = ARRAY_INDEX_NONE) {
    RValue* member = weakRef->FindMemberByName("ref");
    EXPECT_TRUE(NativeProperty_Is(member));
    RValue result;
    NativeProperty_Get(member->pObj, &result, nullptr, index);
    return result;
}

// Each target lists its holders, so reclaiming it can null every holder's pointer at once. Reading
// ref afterwards gives undefined, not an error, and that is how a script learns that the target is
// gone.
TEST(WeakRef, RefGivesTargetUntilTheTargetIsReclaimed) {
    ObjectServicesScope names;
    RaiseCaptureScope raise;
    QVObjectBase* target = NewStruct();
    CWeakRef* first = WeakRef_Create(target);
    CWeakRef* second = WeakRef_Create(target);
    EXPECT_STREQ(first->m_className, "WeakRef");
    EXPECT_EQ(first->m_kind, OBJECT_KIND_WEAKREF);
    EXPECT_EQ(target->m_weakRefCount, 2u);

    RValue alive = ReadRef(first);
    EXPECT_EQ(alive.kind, VALUE_STRUCT);
    EXPECT_EQ(alive.pObj, target);
    // Even index 0 is refused: ref is a single value, and the getter tells a given index from
    // ARRAY_INDEX_NONE.
    EXPECT_EQ(ReportedBy([&] { ReadRef(first, 0); }), "trying to index a property which is not an array");

    QVObjectBase::Reclaim(target, false);
    EXPECT_EQ(first->m_pTarget, nullptr);
    EXPECT_EQ(second->m_pTarget, nullptr);
    EXPECT_EQ(ReadRef(first).kind, VALUE_UNDEFINED);
    EXPECT_EQ(ReadRef(second).kind, VALUE_UNDEFINED);
    QVObjectBase::PurgeFreeLists();
}

TEST(WeakRef, RefIsUndefinedOnceACollectionFreedTheTarget) {
    ObjectServicesScope names;
    // With the thread off, GC_Collect finishes before it returns, which the check on GC_InProgress
    // confirms; otherwise the pointer could be read in the middle of a collection.
    GC_RequestUseThread(false);
    // The generation is raised just while the container is made, so the container is older than
    // what GC_Collect(0) collects; the target and its holder are made in generation 0.
    GC_SetAllocGeneration(4);  // as while the game data loads
    g_GCRootContainer = nullptr;
    GCRoots_CreateContainer();
    GC_SetAllocGeneration(0);
    QVObjectBase* target = NewStruct();
    CWeakRef* weakRef = WeakRef_Create(target);
    // The holder is rooted and the target is not, so the weak reference is the target's one link.
    // Surviving the collection would mean that it was marked through the holder.
    GCRoots_AddPermanent(weakRef);
    EXPECT_EQ(ReadRef(weakRef).pObj, target);
    GC_Collect(0);
    ASSERT_FALSE(GC_InProgress());
    EXPECT_EQ(weakRef->m_pTarget, nullptr);
    EXPECT_EQ(ReadRef(weakRef).kind, VALUE_UNDEFINED);
    // The ordinary member read must agree with the direct call of the property.
    EXPECT_EQ(weakRef->GetVarRef(names.Slot("ref"))->kind, VALUE_UNDEFINED);
    g_GCRootContainer = nullptr;
}

// Covers the ways a holder leaves a list while both objects live, then a target deleted directly.
TEST(WeakRef, RetargetAndClearLeaveTheHolderList) {
    ObjectServicesScope names;
    QVObjectBase* a = NewStruct();
    QVObjectBase* b = NewStruct();
    CWeakRef* one = WeakRef_Create(a);
    CWeakRef* two = WeakRef_Create(a);
    // The list of a is {one, two}. Taking out one at place 0 moves the last entry, two, into its
    // place instead of shifting the rest, so the order of holders is not kept.
    one->Retarget(b);
    b->AddWeakRef(one);
    ASSERT_EQ(a->m_weakRefCount, 1u);
    EXPECT_EQ(a->m_pWeakRefs[0], two) << "the last holder moves into the freed place";
    // Called on a holder, this takes it off its target's list and nulls its own pointer.
    two->ClearWeakRefs();
    EXPECT_EQ(a->m_weakRefCount, 0u);
    EXPECT_EQ(two->m_pTarget, nullptr);

    // A target deleted outright (not through the collector) must not leave a
    // holder pointing at freed memory.
    CInstance* instance = new CInstance(1, 2, 100001, 0, false);
    CWeakRef* toInstance = WeakRef_Create(instance);
    delete instance;
    EXPECT_EQ(toInstance->m_pTarget, nullptr);
}

// The links run both ways, so either side going first has to clean up the other: a stale entry in
// the list would make the target write to a freed holder later, and a stale pointer would let a
// holder read a freed target.
TEST(WeakRef, FreedHoldersAndTargetsForgetEachOther) {
    ObjectServicesScope names;
    // A freed holder leaves its target's list, on either thread.
    QVObjectBase* target = NewStruct();
    CWeakRef* freedOnMain = WeakRef_Create(target);
    CWeakRef* freedByCollector = WeakRef_Create(target);
    GC_UnregisterObject(freedOnMain);
    freedOnMain->Free(false);
    ASSERT_EQ(target->m_weakRefCount, 1u);
    // The holder freed first stood at place 0, so the remaining one has moved there from place 1.
    EXPECT_EQ(target->m_pWeakRefs[0], freedByCollector);
    GC_UnregisterObject(freedByCollector);
    freedByCollector->FreeFromGCThread(false, nullptr);
    EXPECT_EQ(target->m_weakRefCount, 0u);

    // A freed function object leaves no holder pointing at it.
    auto* function = new CScriptRef(0, VALUE_UNSET);
    // The function object is released through Free, not Reclaim, and the holder must be cleared on
    // that path too.
    CWeakRef* toFunction = WeakRef_Create(function);
    GC_UnregisterObject(function);
    function->Free(false);
    EXPECT_EQ(toFunction->m_pTarget, nullptr);
}

// Follows an instance from construction to release on the collector thread, with the prototype and
// detach services supplied by the test.
TEST(Instance, ObjectPartOfTheRecord) {
    ObjectServicesScope names;
    static QVObjectBase* shared = NewStruct();
    g_QVObjectServices.instancePrototype = [] { return shared; };
    static int detaches;
    // A static is initialised once per process, so the count is reset by hand in case the test is
    // repeated.
    detaches = 0;
    g_QVObjectServices.instanceDetach = [](CInstance*) { ++detaches; };
    // Must be set before the constructor runs, which sizes the slot array from it; the last line
    // sets it back to 0 so that later instances get no slots.
    g_InstanceVariableCount = 12;
    // The arguments are x, y, id, object index and whether a sequence draws it. The position also
    // seeds the previous and start coordinates checked below.
    auto* instance = new CInstance(3.5f, -1, 100007, 4, true);
    EXPECT_EQ(instance->m_kind, OBJECT_KIND_INSTANCE);
    EXPECT_GE(instance->m_tableIndex, 0);
    EXPECT_EQ(instance->m_slotCount, 12u);
    EXPECT_EQ(instance->m_pPrototype, shared);
    EXPECT_EQ(instance->m_id, 100007);
    EXPECT_EQ(instance->m_objectIndex, 4);
    EXPECT_EQ(instance->m_xprevious, 3.5f);
    EXPECT_EQ(instance->m_ystart, -1.0f);
    // An alarm that was not set reads -1.
    EXPECT_EQ(instance->GetAlarm(11), -1);
    EXPECT_EQ(instance->m_instanceFlags, (uint32_t)INSTANCE_DRAWN_BY_SEQUENCE);
    // The detach service runs here, while the instance is whole; the later release must notice
    // that it has been done.
    instance->ClearWeakRefs();
    EXPECT_EQ(detaches, 1);
    GC_UnregisterObject(instance);
    instance->FreeFromGCThread(false, nullptr);
    EXPECT_EQ(detaches, 1) << "detached once, never again on the collector thread";
    g_InstanceVariableCount = 0;
}

// The first members an instance gets take its inline cells, the rest pool
// cells; the map lists them all, a freed inline cell takes the next new
// member, and a release on the collector thread moves an inline string out of
// the record that is about to be deleted.
TEST(Instance, InlineCellsHoldTheFirstMembersAndTheMapListsEveryOne) {
    ObjectServicesScope names;
    auto* instance = new CInstance(0, 0, 100008, 0, false);
    const char* begin = reinterpret_cast<const char*>(instance);
    // Compares addresses without reading the cell, so it still works after the instance has been
    // deleted.
    auto inside = [&](const RValue* cell) {
        const char* at = reinterpret_cast<const char*>(cell);
        return at >= begin && at < begin + sizeof(CInstance);
    };
    // Four cases against three inline cells leave exactly one pooled; if the count changes, the
    // table has to change with it.
    static_assert(QVInlineMembers::kCount == 3, "the table below overflows the inline cells by one");
    struct Case {
        int slot;
        bool inlineCell;
    };
    const Case cases[] = {{100000, true}, {100001, true}, {100002, true}, {100003, false}};
    for (const Case& c : cases) {
        RValue* cell = instance->GetMemberRef(c.slot);
        // Each member stores its own slot number as its value, so the walk over the map below can
        // check that every slot comes with the right cell.
        Number(cell, c.slot);
        EXPECT_EQ(instance->m_inlineMembers.Holds(cell), c.inlineCell) << c.slot;
        EXPECT_EQ(inside(cell), c.inlineCell) << c.slot;
        EXPECT_EQ(instance->GetMemberRef(c.slot), cell) << c.slot;
        EXPECT_EQ(instance->FindMember(c.slot), cell) << c.slot;
        EXPECT_EQ(instance->GetOwnVarRef(c.slot), cell) << c.slot;
    }
    int visited = 0;
    instance->ForEachMember([&](int slot, RValue* value) {
        ++visited;
        EXPECT_EQ(value->val, slot);
        EXPECT_EQ(instance->FindMember(slot), value);
    });
    EXPECT_EQ(visited, 4);

    RValue* freed = instance->FindMember(100001);
    // Giving up a member takes two steps: the cell is released and made available, then the map
    // entry goes. With the first step alone the map would still lead to a cell that the next
    // member takes over.
    instance->FreeMemberCell(freed);
    instance->m_pMembers->Remove(100001);
    EXPECT_EQ(instance->FindMember(100001), nullptr);
    EXPECT_EQ(instance->GetMemberRef(100004), freed) << "the freed inline cell is taken again";
    // Four members, one removed and one added.
    EXPECT_EQ(instance->MemberCount(), 4);

    // One inline and one pooled member turn into strings. The other two stay numbers, so exactly
    // two values are deferred.
    RValue_SetString(instance->GetMemberRef(100000), "inline");
    RValue_SetString(instance->GetMemberRef(100003), "pooled");
    GCDeferredRelease record = {};
    GC_UnregisterObject(instance);
    // The instance is gone after this call; from here on its address serves for range checks
    // alone.
    instance->FreeFromGCThread(false, &record);
    ASSERT_EQ(record.valueCount, 2);
    int owned = 0;
    for (int32_t i = 0; i < record.valueCount; ++i) {
        RValue* value = record.values[i];
        EXPECT_FALSE(inside(value)) << "no deferred value lives in the deleted instance";
        // Told apart by text, so the test relies on no order of the deferred values.
        const bool isInline = std::strcmp(value->CStrOrEmpty(), "inline") == 0;
        // The inline string was moved into a block of its own, because its cell goes with the
        // instance; the pooled one stays in its cell. Each has to go back to where its memory came
        // from, after its string is released.
        EXPECT_EQ(record.valueIsCell[i], isInline ? GC_DEFERRED_OWNED : GC_DEFERRED_CELL) << value->CStrOrEmpty();
        value->ReleaseIfHeap();
        if (record.valueIsCell[i] == GC_DEFERRED_OWNED) {
            ++owned;
            MemoryManager::Free(value);
        } else {
            ValuePool_Free(value, nullptr);
        }
    }
    EXPECT_EQ(owned, 1);
    ValuePool_FreeList(&record.cells);
    MemoryManager::Free(record.values);
    MemoryManager::Free(record.valueIsCell);
}

// Adding a root without a container does nothing, so early is not picked up when the container is
// made afterwards.
TEST(RootContainer, PermanentRootsAndShrinking) {
    GCObjectContainer* saved = g_GCRootContainer;
    g_GCRootContainer = nullptr;  // as after the roots are reset at game end
    QVObjectBase* early = NewStruct();
    GCRoots_AddPermanent(early);  // before the container exists: nothing
    GCObjectContainer* container = GCRoots_CreateContainer();
    EXPECT_EQ(container->m_kind, OBJECT_KIND_CONTAINER);
    EXPECT_FALSE(container->Contains(early));

    QVObjectBase* objects[40];
    for (QVObjectBase*& object : objects) {
        object = NewStruct();
        GCRoots_AddPermanent(object);
    }
    EXPECT_EQ(container->Count(), 40);
    EXPECT_EQ(container->Capacity(), 128);
    // Emptying the container has to give the memory back too: the capacity falls from 128 to 8.
    for (QVObjectBase* object : objects) GCRoots_RemovePermanent(object);
    EXPECT_EQ(container->Count(), 0);
    EXPECT_EQ(container->Capacity(), 8);
    // Removing an object that was not added changes nothing.
    GCRoots_RemovePermanent(early);
    EXPECT_EQ(container->Capacity(), 8);
    g_GCRootContainer = saved;
}

TEST(Object, InitNativeClassMakesOnePrototype) {
    ObjectServicesScope names;
    // A container of this test's own, let go at its end: nothing roots it,
    // and a later collection would free it under the global pointer.
    GCObjectContainer* saved = g_GCRootContainer;
    g_GCRootContainer = nullptr;
    GCRoots_CreateContainer();
    static QVObjectBase* root = NewStruct();
    g_QVObjectServices.objectPrototype = [] { return root; };
    // Starts null, so the first InitNativeClass makes the prototype and stores it here; the second
    // finds it and just links b to it.
    QVObjectBase* holder = nullptr;
    const QVObjectBase::NativeClassProperty props[] = {{"larghezza", DoubleTheIndexGetter, nullptr},
                                                       {"altezza", DoubleTheIndexGetter, nullptr}};
    QVObjectBase* a = NewStruct();
    QVObjectBase* b = NewStruct();
    QVObjectBase::InitNativeClass(a, &holder, "Nine", "[[Nine]]", props, 2);
    // Kept from between the two calls, so a prototype made anew by the second would show as a
    // difference.
    QVObjectBase* proto = holder;
    QVObjectBase::InitNativeClass(b, &holder, "Nine", "[[Nine]]", props, 2);
    ASSERT_NE(proto, nullptr);
    EXPECT_EQ(holder, proto);
    EXPECT_EQ(a->m_pPrototype, proto);
    EXPECT_EQ(b->m_pPrototype, proto);
    EXPECT_STREQ(a->m_className, "Nine");
    EXPECT_STREQ(proto->m_className, "[[Nine]]");
    EXPECT_EQ(proto->m_kind, OBJECT_KIND_PROTOTYPE);
    EXPECT_EQ(proto->m_pPrototype, root);
    // Being a permanent root keeps the prototype through collections.
    EXPECT_TRUE(g_GCRootContainer->Contains(proto));
    EXPECT_TRUE(NativeProperty_Is(proto->FindMember(names.Slot("altezza"))));
    // A property met on a shared prototype object is not called on it.
    RValue result(5.0);
    // A getter call would have replaced the 5 with the kind of proto times 100 plus 1.
    NativeProperty_Get(proto->FindMember(names.Slot("altezza"))->pObj, &result, proto, ARRAY_INDEX_NONE);
    EXPECT_EQ(result.val, 5.0);
    g_GCRootContainer = saved;
}

TEST(Object, MarkStampsOncePerCycleWithinTheMarkedGenerations) {
    GCMarkState saved = g_GCMark;
    QVObjectBase* old = NewStruct();
    QVObjectBase* young = NewStruct();
    QVObjectBase* other = NewStruct();
    old->m_generation = 2;
    young->m_generation = 0;
    // Set by hand so that the test can see Mark clear it.
    old->m_flags |= OBJECT_FLAG_DISPOSED;
    // A bit for every table index up to the three objects': what ran before
    // in the process may have filled the table's first places.
    const int32_t highest = std::max({old->m_tableIndex, young->m_tableIndex, other->m_tableIndex});
    // The highest index decides the size: 70 needs 70 / 32 + 1 = 3 words, and its bit is number 6
    // of word 2.
    std::vector<uint32_t> words(size_t(highest / 32 + 1), 0);
    uint32_t* bitmap = words.data();
    const int size = int(words.size() * 32);
    auto bit = [&](const QVObjectBase* o) { return (bitmap[o->m_tableIndex >> 5] >> (o->m_tableIndex & 31)) & 1; };
    // A cycle past every stamp, as a collection's start makes it: an object
    // may come from the free list with the stamp of its earlier life.
    const uint32_t cycle = saved.cycle + 1;
    // A fresh state starts markedCount at 0; the real one is put back at the end.
    g_GCMark = GCMarkState{};
    g_GCMark.cycle = cycle;
    g_GCMark.markingGeneration = 0;
    g_GCMark.force = false;

    EXPECT_FALSE(old->Mark(bitmap, size)) << "older than the marked generations";
    EXPECT_NE(old->m_markStamp, cycle);
    // The flag serves one call: Mark uses it up, so the generation test applies again to the next
    // object.
    g_GCMark.force = true;
    EXPECT_TRUE(old->Mark(bitmap, size)) << "a forced entry skips the generation test";
    EXPECT_FALSE(g_GCMark.force);
    EXPECT_EQ(old->m_markStamp, cycle);
    EXPECT_EQ(bit(old), 1u);
    EXPECT_FALSE(old->m_flags & OBJECT_FLAG_DISPOSED) << "marking clears the disposed flag";
    EXPECT_TRUE(young->Mark(bitmap, size));
    EXPECT_FALSE(young->Mark(bitmap, size)) << "once per cycle";
    // Counts old and young once each; the refused calls add nothing.
    EXPECT_EQ(g_GCMark.markedCount, 2);

    other->MarkSelf(bitmap, size);
    EXPECT_EQ(other->m_markStamp, cycle);
    EXPECT_EQ(bit(other), 1u);
    EXPECT_EQ(g_GCMark.markedCount, 2) << "MarkSelf marks no children and counts nothing";
    g_GCMark = saved;
}

TEST(Object, SlotsFreedOnTheCollectorThreadHandTheirStringsAndArraysToTheMainThread) {
    // A function's locals keep its arguments array in a slot, an error object
    // its message: their counts must not change on the collector thread.
    RValue text;
    RValue_SetString(&text, "messaggio");
    RValue list;
    *RValue_ArrayWriteRef(&list, 0) = 1.0;
    QVObjectBase* object = QVObjectBase::Allocate(3, VALUE_UNSET, OBJECT_KIND_STRUCT, true);
    ASSERT_NE(object->m_pSlots, nullptr);
    // RValue_Copy adds a count for the slot, which gives the string its 2.
    RValue_Copy(&object->m_pSlots[0], &text);
    RValue_Copy(&object->m_pSlots[1], &list);
    Number(&object->m_pSlots[2], 3);
    const int32_t textCount = text.pRefString->m_count, listCount = list.pArray->m_count;
    ASSERT_EQ(textCount, 2);

    GCDeferredRelease record = {};
    GC_UnregisterObject(object);
    object->FreeFromGCThread(false, &record);
    EXPECT_EQ(text.pRefString->m_count, textCount) << "not released on this thread";
    EXPECT_EQ(list.pArray->m_count, listCount) << "not released on this thread";
    // The number in slot 2 holds nothing counted and is left out.
    ASSERT_EQ(record.valueCount, 2);
    for (int32_t i = 0; i < record.valueCount; ++i) {
        EXPECT_EQ(record.valueIsCell[i], GC_DEFERRED_OWNED) << "the slot array goes with its object";
        // Drops the slot's count; the block that carried the value is freed after it.
        record.values[i]->ReleaseIfHeap();
        MemoryManager::Free(record.values[i]);
    }
    EXPECT_EQ(text.pRefString->m_count, 1) << "released once, on the main thread";
    ValuePool_FreeList(&record.cells);
    MemoryManager::Free(record.values);
    MemoryManager::Free(record.valueIsCell);
    QVObjectBase::SpliceFreeList(OBJECT_KIND_STRUCT, object, object);
    QVObjectBase::PurgeFreeLists();
    text.ReleaseIfHeap();
    list.ReleaseIfHeap();
}

// An array's elements live in its own storage, so a deferred element is neither a pool cell nor a
// block of its own, and the owner is deferred as well to keep that storage alive until the strings
// are released.
TEST(Object, ArrayOwnerFreedOnTheCollectorThreadDefersItsStringsAndItself) {
    RValue a;
    RValue_SetString(RValue_ArrayWriteRef(&a, 0), "elemento");
    *RValue_ArrayWriteRef(&a, 1) = 2.0;
    GCArrayThing* owner = static_cast<GCArrayThing*>(a.pArray->m_owner);
    GCDeferredRelease record = {};
    GC_UnregisterObject(owner);
    owner->FreeFromGCThread(false, &record);
    ASSERT_EQ(record.valueCount, 1);
    EXPECT_EQ(record.valueIsCell[0], 0);
    EXPECT_STREQ(record.values[0]->CStrOrEmpty(), "elemento");
    ASSERT_EQ(record.arrayCount, 1);
    EXPECT_EQ(record.arrays[0], owner);
    EXPECT_EQ(owner->m_pArray->m_length, 0);
    // Must precede the delete, since the value still lies in the array's storage; for the same
    // reason it is not freed by itself.
    record.values[0]->ReleaseIfHeap();
    delete owner;
    // a still points at the array, so its kind is changed to stop anything from releasing it
    // through a.
    a.kind = VALUE_UNDEFINED;
    MemoryManager::Free(record.values);
    MemoryManager::Free(record.valueIsCell);
    MemoryManager::Free(record.arrays);
}

TEST(Object, IsFunction) {
    ObjectServicesScope names;
    // Indexes 0 to 9 are functions; the rows test 9 and 10, either side of the limit.
    g_QVObjectServices.builtinCount = [] { return 10; };
    // Script ids start at 100000, so 100003 asks for script 3, which exists, and 100004 for script
    // 4, which does not.
    g_QVObjectServices.scriptExists = [](int index) { return index == 3; };
    auto* method = new CScriptRef(0, VALUE_UNSET);
    RValue methodValue;
    methodValue.pObj = method;
    methodValue.kind = VALUE_STRUCT;
    RValue structValue;
    structValue.pObj = NewStruct();
    structValue.kind = VALUE_STRUCT;
    RValue scriptRef;
    scriptRef.v64 = ((int64_t)REFTYPE_SCRIPT << 32) | 100003;
    scriptRef.kind = VALUE_REF;
    // The reference type sits in the upper 32 bits. Index 1 alone would pass as a builtin, so this
    // shows that the type decides.
    RValue spriteRef;
    spriteRef.v64 = ((int64_t)REFTYPE_SPRITE << 32) | 1;
    spriteRef.kind = VALUE_REF;
    RValue text;
    // As a number, 5 would be a builtin index; strings are not converted here.
    RValue_SetString(&text, "5");

    struct Row {
        const char* what;
        RValue value;
        bool function;
    } rows[] = {
        {"function object", methodValue, true},
        {"plain struct", structValue, false},
        {"builtin index", RValue(9), true},
        {"builtin count", RValue(10), false},
        {"negative", RValue(-1), false},
        {"existing script", RValue((int64_t)100003), true},
        {"missing script", RValue(100004.0), false},
        {"bool as builtin 1", RValue(true), true},
        {"script reference", scriptRef, true},
        {"sprite reference", spriteRef, false},
        {"string", text, false},
    };
    for (const Row& row : rows) EXPECT_EQ(RValue_IsFunction(&row.value), row.function) << row.what;
    // Both values have kind VALUE_STRUCT; the name comes from the object behind them.
    EXPECT_STREQ(RValue_KindName(&methodValue), "method");
    EXPECT_STREQ(RValue_KindName(&structValue), "struct");
}

}  // namespace
