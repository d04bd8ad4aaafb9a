/*
 * Checks the RValue record at the level its other users depend on: the raw layout, the names, and
 * above all which operations raise or lower a count. The tests read m_count and the payload fields
 * directly, so they pin down the mechanism as well as the visible value. Destructors take part in
 * each result: inner scopes end so that copies give their counts back before the next check. Where
 * a test fills in a record by hand or copies it bitwise, it must change the kind before the scope
 * ends, or the destructor would release a count that was never taken.
 */
#include <cstring>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "runtime/core/array.h"
#include "runtime/core/code_alloc.h"
#include "runtime/core/value.h"

namespace {

// Zeroed memory has to read as the number 0, because TestArray below makes its elements with
// memset alone. A default-constructed value is different: its kind is VALUE_UNSET.
TEST(Value, LayoutAndZeroFill) {
    EXPECT_EQ(sizeof(RValue), 16u);
    alignas(RValue) unsigned char raw[sizeof(RValue)];
    std::memset(raw, 0, sizeof raw);
    const RValue* zero = reinterpret_cast<const RValue*>(raw);
    EXPECT_EQ(zero->Kind(), VALUE_NUMBER);
    EXPECT_EQ(zero->val, 0.0);
    RValue unset;
    EXPECT_EQ(unset.kind, VALUE_UNSET);
    EXPECT_EQ(unset.v64, 0);
}

// Kind_HoldsRef looks at the low 5 bits only, so VALUE_UNSET tests bit 31 of the mask, which is
// clear. The name lookup uses all 24 bits and answers "unknown" for anything above 15.
TEST(Value, KindNamesAndReferenceMask) {
    struct Row {
        uint32_t kind;
        const char* name;
        bool holdsRef;
    } rows[] = {
        {0, "number", false},    {1, "string", true},       {2, "array", true},   {3, "ptr", false},
        {4, "vec3", false},      {5, "undefined", false},   {6, "struct", true},  {7, "int32", false},
        {8, "vec4", false},      {9, "vec44", false},       {10, "int64", false}, {11, "accessor", false},
        {12, "null", false},     {13, "bool", false},       {14, "iterator", false}, {15, "ref", false},
        {16, "unknown", false},  {VALUE_UNSET, "unknown", false},
        {0x4000002, "array", true},  // the upper 8 bits are not part of the kind
    };
    for (const Row& row : rows) {
        RValue v;
        v.kind = row.kind;
        // A null payload keeps the struct row at "struct": the method check is made only for a
        // non-null object.
        v.v64 = 0;
        EXPECT_STREQ(RValue_KindName(&v), row.name) << row.kind;
        EXPECT_EQ(Kind_HoldsRef(row.kind), row.holdsRef) << row.kind;
        v.kind = VALUE_UNSET;  // nothing to release
    }
}

TEST(Value, RefTypeNames) {
    EXPECT_STREQ(RValue_RefTypeName(0x1000003), "room");
    EXPECT_STREQ(RValue_RefTypeName(0x100000d), "particle system resource");
    EXPECT_STREQ(RValue_RefTypeName(0x2000020), "ds_priority");
    EXPECT_STREQ(RValue_RefTypeName(0x4000010), "particle type");
    // The ds codes are single bits and are matched whole, so 3, which is 1 and 2 together, names
    // neither a list nor a map.
    EXPECT_STREQ(RValue_RefTypeName(0x2000003), "unknown");
}

TEST(Value, ConstructorsAndAssignments) {
    RValue n(3);
    EXPECT_EQ(n.Kind(), VALUE_NUMBER);
    EXPECT_EQ(n.val, 3.0);
    RValue b(true);
    EXPECT_EQ(b.Kind(), VALUE_BOOL);
    EXPECT_EQ(b.val, 1.0);
    // The cast comes before the shift, since 1 << 40 does not fit an int.
    RValue i((int64_t)1 << 40);
    EXPECT_EQ(i.Kind(), VALUE_INT64);
    RValue s;
    RValue_SetString(&s, "text");
    // Storing over a string first gives back its count; the flags and kind are then written anew
    // with the payload.
    s = 2.5f;
    EXPECT_EQ(s.Kind(), VALUE_NUMBER);
    EXPECT_EQ(s.val, 2.5);
    s = false;
    EXPECT_EQ(s.Kind(), VALUE_BOOL);
    EXPECT_EQ(s.val, 0.0);
    s = (int64_t)-7;
    EXPECT_EQ(s.Kind(), VALUE_INT64);
    EXPECT_EQ(s.v64, -7);
}

TEST(Value, InitAssetRef) {
    RValue v;
    // Top byte 3 is added to REFTYPE_ASSET, giving 0x1000003 in the payload's high half; the low
    // 24 bits, 5, become the low half that v32 reads.
    v.InitAssetRef((3u << 24) | 5u);
    EXPECT_EQ(v.Kind(), VALUE_REF);
    EXPECT_EQ((uint32_t)(v.v64 >> 32), 0x1000003u);
    EXPECT_EQ(v.v32, 5);
    EXPECT_STREQ(RValue_RefTypeName((int)(v.v64 >> 32)), "room");
}

TEST(Value, SelfAssignmentKeepsString) {
    RValue s;
    RValue_SetString(&s, "same");
    RValue& alias = s;
    // The string holds its only count here, so releasing before copying would free the record
    // about to be copied. AssignCounted and RValue_Copy each compare addresses first to prevent
    // that.
    s = alias;
    EXPECT_STREQ(s.CStrOrEmpty(), "same");
    EXPECT_EQ(s.pRefString->m_count, 1);
    RValue_Copy(&s, &s);
    EXPECT_STREQ(s.CStrOrEmpty(), "same");
}

TEST(Value, CopiesShareTheStringRecord) {
    RValue a;
    RValue_SetString(&a, "shared");
    {
        RValue b(a);
        RValue c;
        c = a;
        RValue d;
        RValue_Copy(&d, &a);
        EXPECT_EQ(b.pRefString, a.pRefString);
        // One count each for a, b, c and d. For strings the runtime copy raises the count just as
        // the compiled one does; only arrays differ.
        EXPECT_EQ(a.pRefString->m_count, 4);
    }
    EXPECT_EQ(a.pRefString->m_count, 1);
}

// Copies taken and dropped on several threads at once (the collector
// releases strings beside the main thread) lose no count: the record is
// left with its holder's one count and its text.
TEST(Value, StringCountsSurviveCopiesOnSeveralThreads) {
    RValue a;
    RValue_SetString(&a, "shared across threads");
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&a] {
            // Each round raises the count twice and lowers it twice, so the four threads make
            // 160000 raises and as many releases on one record.
            for (int i = 0; i < 20000; ++i) {
                RValue b(a);
                RValue c(b);
            }
        });
    // The joins must come before the checks, and before a goes away, because the threads hold it
    // by reference.
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(a.pRefString->m_count, 1);
    EXPECT_STREQ(a.pRefString->m_text, "shared across threads");
}

// SetUndefined gives back the value's own count; the no-release form leaves
// every count alone, because the record it overwrites never held one.
TEST(Value, SetUndefinedReleasesOnlyWhenAskedTo) {
    RValue owner;
    RValue_SetString(&owner, "counted");
    RValue copy(owner);
    ASSERT_EQ(owner.pRefString->m_count, 2);

    RValue view;
    std::memcpy(static_cast<void*>(&view), &owner, sizeof view);  // a bitwise view: no count of its own
    // The view now has a kind that holds no reference, so its destructor will not touch the
    // owner's count either.
    view.SetUndefinedNoRelease();
    EXPECT_EQ(view.Kind(), VALUE_UNDEFINED);
    EXPECT_EQ(owner.pRefString->m_count, 2);

    copy.SetUndefined();
    EXPECT_EQ(copy.Kind(), VALUE_UNDEFINED);
    EXPECT_EQ(copy.v64, 0);
    EXPECT_EQ(copy.flags, 0u);
    EXPECT_EQ(owner.pRefString->m_count, 1);

    RValue number(4.5);
    // Nonzero flags on a plain number show that they are cleared even when there is nothing to
    // release.
    number.flags = 3;
    number.SetUndefined();
    EXPECT_EQ(number.kind, (uint32_t)VALUE_UNDEFINED);
    EXPECT_EQ(number.flags, 0u);
}

// An array record built by hand: enough to see counts and owners move.
struct TestArray {
    // Value-initialised, so m_ownerToken starts null and the first counted copy can adopt an
    // owner.
    RValueArray record{};
    TestArray(int length) {
        record.m_length = length;
        record.m_capacity = length;
        // This one count stands for the holder value that a test sets up by writing kind and
        // pArray itself, which raises nothing.
        record.m_count = 1;
        record.m_elements = static_cast<RValue*>(Code_Alloc(sizeof(RValue) * length));
        // Elements that a test never stores to are then the number 0, so the destructor can go
        // over the whole length.
        std::memset(static_cast<void*>(record.m_elements), 0, sizeof(RValue) * length);
    }
    ~TestArray() {
        for (int i = 0; i < record.m_length; ++i) record.m_elements[i].ReleaseIfHeap();
        Code_Free(record.m_elements);
    }
};

TEST(Value, ArrayCountsForCompiledAndRuntimeCopies) {
    TestArray array(1);
    int token;
    // token is a local, so the global has to be put back before the test returns.
    void* saved = g_CurrentArrayOwner;
    g_CurrentArrayOwner = &token;
    RValue holder;
    holder.kind = VALUE_ARRAY;
    holder.pArray = &array.record;
    {
        RValue compiled(holder);  // compiled copy: count raised, owner adopted
        EXPECT_EQ(array.record.m_count, 2);
        EXPECT_EQ(array.record.m_ownerToken, &token);
        RValue runtime;
        RValue_Copy(&runtime, &holder);  // runtime copy: count untouched
        EXPECT_EQ(array.record.m_count, 2);
        // The runtime copy took no count; left as an array, its destructor would lower the count
        // once too often.
        runtime.kind = VALUE_UNSET;
    }
    EXPECT_EQ(array.record.m_count, 1);
    holder.kind = VALUE_UNSET;
    g_CurrentArrayOwner = saved;
}

TEST(Value, AssigningAnElementOverItsArrayKeepsTheValue) {
    TestArray array(2);
    RValue_SetString(&array.record.m_elements[1], "kept");
    RValue holder;
    holder.kind = VALUE_ARRAY;
    holder.pArray = &array.record;
    // The source is a string, so AssignCounted lowers the array's count from 1 to 0 and then
    // raises the string's from 1 to 2. The elements stay in place meanwhile, as an array's release
    // frees nothing.
    holder = array.record.m_elements[1];
    EXPECT_EQ(holder.Kind(), VALUE_STRING);
    EXPECT_STREQ(holder.CStrOrEmpty(), "kept");
    EXPECT_EQ(array.record.m_count, 0);  // the holder's count went with the old content
}

// Counts deletions in a static, which can still be read after the object is gone.
struct Counted : OwnedPointee {
    static int deleted;
    ~Counted() override { ++deleted; }
};
int Counted::deleted = 0;

TEST(Value, OwnedPointerIsDeletedOnlyByExplicitRelease) {
    RValue p;
    p.kind = VALUE_PTR;
    p.flags = VALUE_FLAG_OWNED_PTR;
    p.ptr = new Counted;
    { RValue copy(p); }  // ordinary copies never delete
    // The copy carried the same pointer and owned flag, but VALUE_PTR is outside REF_KIND_MASK, so
    // its destructor makes no release call.
    EXPECT_EQ(Counted::deleted, 0);
    RValue_Release(&p);
    EXPECT_EQ(Counted::deleted, 1);
    // The first release set ptr to null, so a second one finds nothing to delete.
    RValue_Release(&p);
    EXPECT_EQ(Counted::deleted, 1);
}

}  // namespace
