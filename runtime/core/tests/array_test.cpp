/*
 * Checks how arrays held by RValue are written, read, copied, grown and shrunk, both through the
 * reference that compiled code writes into (RValue_ArrayWriteRef) and through the runtime calls
 * (RValue_SetArrayElement, RValue_GetArrayElement). The outcome depends on global state: the
 * current owner token, the copy-on-write switch and the last bounds report. ArrayScope therefore
 * comes first in a test, MakeArray then builds an array belonging to script A, and a later change
 * of g_CurrentArrayOwner to script B makes the next access come from a different owner. Errors are
 * read back as text through ReportedBy while a RaiseCaptureScope is alive.
 */
#include <climits>
#include <cstring>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "runtime/core/array.h"
#include "runtime/core/gc_hooks.h"
#include "runtime/core/memory_manager.h"
#include "runtime/core/object.h"
#include "runtime/core/string_set.h"
#include "runtime/core/tests/raise_capture.h"

namespace {

// The addresses serve as the tokens; the integer values are not read.
int kScriptA, kScriptB;  // owner tokens of two pieces of code

// Runs with copy-on-write on and the owner token of script A; restores both.
struct ArrayScope {
    // These initialisers run before the constructor body, so they save the globals before the body
    // overwrites them.
    void* savedOwner = g_CurrentArrayOwner;
    bool savedCow = g_ArrayCopyOnWrite;
    ArrayScope() {
        g_CurrentArrayOwner = &kScriptA;
        g_ArrayCopyOnWrite = true;
        // Clears a report left by an earlier test, so a pending of 1 seen later comes from the
        // test itself. The destructor does not bring the old report back.
        ArrayBoundsError = {0, 0, 0, 0, -1};
    }
    ~ArrayScope() {
        g_CurrentArrayOwner = savedOwner;
        g_ArrayCopyOnWrite = savedCow;
    }
};

// [values...] made as compiled code makes it: the holder owns one count.
void MakeArray(RValue* value, std::initializer_list<double> items) {
    // The first write turns the undefined value into an array and the later ones append, so {1, 2,
    // 3} ends with length 3. The array belongs to the token current at that moment, which is why
    // tests switch owner after this call.
    int i = 0;
    for (double item : items) *RValue_ArrayWriteRef(value, i++) = item;
}

// Checks neither kind nor range: the value must hold an array, the index must lie below m_length
// and the element must be a number.
double At(const RValue& value, int index) { return value.pArray->m_elements[index].val; }

// The cases are lambdas, so a failed ASSERT leaves just that lambda and the following cases still
// run. A new ArrayScope around each one undoes a changed owner or copy-on-write switch.
TEST(Array, EdgeCases) {
    struct Case {
        const char* name;
        std::function<void()> run;
    } cases[] = {
        {"writing a[5] into a new array gives length 6 of zeros",
         [] {
             // Starts undefined. The single write at index 5 has to create the array, and cells 0
             // to 4 must become real numbers of value 0 rather than undefined cells.
             RValue a;
             *RValue_ArrayWriteRef(&a, 5) = 9.0;
             ASSERT_EQ(a.Kind(), VALUE_ARRAY);
             ASSERT_EQ(a.pArray->m_length, 6);
             for (int i = 0; i < 5; ++i) {
                 EXPECT_EQ(a.pArray->m_elements[i].kind, VALUE_NUMBER);
                 EXPECT_EQ(At(a, i), 0.0);
             }
             EXPECT_EQ(At(a, 5), 9.0);
         }},
        {"a write from a second holder leaves the first's array unchanged",
         [] {
             RValue first;
             MakeArray(&first, {1, 2, 3});
             RValue second(first);  // count 2
             // The shared count alone does not cause a copy; the token must differ as well. From
             // script A this same write would land in the array both holders see.
             g_CurrentArrayOwner = &kScriptB;
             *RValue_ArrayWriteRef(&second, 0) = 100.0;
             EXPECT_NE(first.pArray, second.pArray);
             EXPECT_EQ(At(first, 0), 1.0);
             EXPECT_EQ(At(second, 0), 100.0);
             EXPECT_EQ(At(second, 2), 3.0);
         }},
        {"with copy-on-write off the write changes the shared array",
         [] {
             // ArrayScope puts the switch back when the case ends, so the next case copies again.
             g_ArrayCopyOnWrite = false;
             RValue first;
             MakeArray(&first, {1, 2, 3});
             RValue second(first);
             g_CurrentArrayOwner = &kScriptB;
             *RValue_ArrayWriteRef(&second, 0) = 100.0;
             EXPECT_EQ(first.pArray, second.pArray);
             EXPECT_EQ(At(first, 0), 100.0);
         }},
        {"an immutable array with count 1 refuses every writer; count 2 from another owner copies",
         [] {
             RaiseCaptureScope raise;
             RValue a;
             MakeArray(&a, {1, 2});
             // Set after the array is filled, because the flag would make the filling writes fail
             // too.
             a.pArray->m_flags |= RValueArray::FLAG_IMMUTABLE;
             const std::string message = "Unable to write to immutable array";
             EXPECT_EQ(ReportedBy([&] { RValue_ArrayWriteRef(&a, 0); }), message);
             // With count 1 a foreign owner gets no copy, so its write still meets the immutable
             // array and is refused like script A's.
             g_CurrentArrayOwner = &kScriptB;
             EXPECT_EQ(ReportedBy([&] { RValue_ArrayWriteRef(&a, 0); }), message);
             RValue newValue(5.0);
             EXPECT_EQ(ReportedBy([&] { RValue_SetArrayElement(&a, &newValue, nullptr, 0); }), message);
             EXPECT_EQ(ReportedBy([&] { RValue_StoreArrayElement(&a, &newValue, nullptr, 0); }), message);
             // Now count is 2 and the current owner is still script B, so the write goes to a
             // copy. The copy starts with flags 0 and is writable, while the frozen array keeps
             // its 2.
             RValue holder(a);  // count 2
             RValueArray* frozen = a.pArray;
             RValue* element = RValue_ArrayWriteRef(&holder, 1);
             ASSERT_NE(element, nullptr);
             *element = 7.0;
             EXPECT_NE(holder.pArray, frozen);
             EXPECT_EQ(holder.pArray->m_flags, 0u);
             EXPECT_EQ(frozen->m_elements[1].val, 2.0);
         }},
        {"runtime access at -1 and at the length reports bounds and gives 0",
         [] {
             RValue a;
             MakeArray(&a, {1, 2, 3});
             for (int index : {-1, 3}) {
                 RValue result;
                 // A text is put in first to show that a failed read overwrites the result with
                 // the number 0 instead of leaving the old value in place.
                 RValue_SetString(&result, "prima");
                 EXPECT_FALSE(RValue_GetArrayElement(&result, &a, nullptr, index, false, false)) << index;
                 EXPECT_EQ(result.Kind(), VALUE_NUMBER);
                 EXPECT_EQ(result.val, 0.0);
                 EXPECT_EQ(ArrayBoundsError.pending, 1);
                 EXPECT_EQ(ArrayBoundsError.index, index);
                 EXPECT_EQ(ArrayBoundsError.length, 3);
                 EXPECT_EQ(ArrayBoundsError.minusOne, -1);
             }
         }},
        {"row access for writing at 2 of [1,2,3] replaces the 3 with an empty array",
         [] {
             RValue a;
             MakeArray(&a, {1, 2, 3});
             RValue row;
             // Access for writing yields a pointer to the cell, not its value. The 3 is replaced
             // by an empty array so that a following write of the form a[2][j] has a row to go
             // into.
             EXPECT_TRUE(RValue_GetArrayElement(&row, &a, nullptr, 2, true, false));
             ASSERT_EQ(row.Kind(), VALUE_PTR);
             auto* element = static_cast<RValue*>(row.ptr);
             EXPECT_EQ(element, &a.pArray->m_elements[2]);
             EXPECT_EQ(element->Kind(), VALUE_ARRAY);
             EXPECT_EQ(element->pArray->m_length, 0);
             EXPECT_EQ(g_LastElementOwner, a.pArray->m_owner);
         }},
        {"a[5] = a[1] through the runtime write, growing the array, stores the old a[1]",
         [] {
             RValue a;
             MakeArray(&a, {10, 11, 12});
             // The source lies in the array's own storage, which growing from 3 to 6 cells may
             // move. The write must take the 11 before the old cells go away, or it would read
             // released memory.
             RValue_SetArrayElement(&a, &a.pArray->m_elements[1], nullptr, 5);
             ASSERT_EQ(a.pArray->m_length, 6);
             EXPECT_EQ(At(a, 5), 11.0);
             EXPECT_EQ(At(a, 4), 0.0);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ArrayScope scope;
        c.run();
    }
}

// The two write paths must follow one rule: copy when the array is shared and the token differs,
// otherwise write in place. Path 0 is the compiled write, path 1 the runtime one.
TEST(Array, CopyOnWriteFollowsOwnerAndCount) {
    struct Row {
        const char* name;
        bool sameOwner;
        bool shared;  // a second compiled holder: count 2
        bool copies;
    } rows[] = {
        {"same owner, shared", true, true, false},
        {"other owner, shared", false, true, true},
        {"other owner, count 1", false, false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        for (int path = 0; path < 2; ++path) {
            ArrayScope scope;
            RValue a;
            MakeArray(&a, {1, 2});
            // Declared outside the condition so that its count lasts through the write. After a
            // copy it is also what keeps the old array alive for the checks on `before`.
            RValue holder;
            if (row.shared) holder = a;
            RValueArray* before = a.pArray;
            if (!row.sameOwner) g_CurrentArrayOwner = &kScriptB;
            RValue newValue(9.0);
            if (path == 0)
                *RValue_ArrayWriteRef(&a, 0) = 9.0;
            else
                RValue_SetArrayElement(&a, &newValue, nullptr, 0);
            EXPECT_EQ(a.pArray != before, row.copies) << "path " << path;
            EXPECT_EQ(At(a, 0), 9.0);
            // A copy leaves the old 1 in the first array; a write in place shows the 9 there.
            EXPECT_EQ(before->m_elements[0].val, row.copies ? 1.0 : 9.0);
            if (row.copies) {
                EXPECT_EQ(a.pArray->m_ownerToken, &kScriptB);
                EXPECT_EQ(a.pArray->m_count, 1);
                EXPECT_EQ(before->m_count, 1) << "the copy gave back the writer's count";
            }
        }
    }
}

// Differs from element writes, where a foreign owner with count 1 writes in place: fetching a row
// for writing copies on a different token alone.
TEST(Array, RuntimeRowWriteCopiesWheneverTheOwnerDiffers) {
    ArrayScope scope;
    RValue a;
    MakeArray(&a, {1, 2});
    RValueArray* before = a.pArray;
    ASSERT_EQ(before->m_count, 1);
    g_CurrentArrayOwner = &kScriptB;
    RValue row;
    // Index 3 lies past the two elements, so the copy grows to length 4 while the original stays
    // at 2.
    EXPECT_TRUE(RValue_GetArrayElement(&row, &a, nullptr, 3, true, true));
    EXPECT_NE(a.pArray, before) << "runtime copies keep no counts, so the count does not protect";
    EXPECT_EQ(a.pArray->m_length, 4);
    EXPECT_EQ(before->m_length, 2);
}

TEST(Array, CopyRangeCopiesElementsAndLowersTheSourceCount) {
    ArrayScope scope;
    RValue a;
    *RValue_ArrayWriteRef(&a, 0) = 1.0;
    RValue_SetString(RValue_ArrayWriteRef(&a, 1), "testo");
    RValue holder(a);
    ASSERT_EQ(a.pArray->m_count, 2);
    // The limit far beyond the end is cut to the array, giving both elements. One count of the
    // source is given back, from 2 to 1, as when a writer leaves a shared array for its own copy.
    RValueArray* copy = Array_CopyRange(a.pArray, &kScriptB, 0, 0x7fffffff);
    EXPECT_EQ(copy->m_length, 2);
    EXPECT_EQ(copy->m_ownerToken, &kScriptB);
    EXPECT_EQ(copy->m_count, 1);
    EXPECT_EQ(a.pArray->m_count, 1);
    // Elements are copied shallowly: both arrays point at one string record, whose count rises to
    // 2.
    EXPECT_EQ(copy->m_elements[1].pRefString, a.pArray->m_elements[1].pRefString);
    EXPECT_EQ(copy->m_elements[1].pRefString->m_count, 2);
    EXPECT_EQ(copy->m_owner->m_kind, OBJECT_KIND_ARRAY);
    RValueArray* middle = Array_CopyRange(a.pArray, nullptr, 1, 5);
    EXPECT_EQ(middle->m_length, 1) << "a range past the end is cut to the array";
}

// The read paths fail differently. Indexing with [] reports an error for a bad index or a
// non-array, while RValue_ArrayElementPtr returns null for both and reports only an unset value.
TEST(Array, ReadsAndTheirErrors) {
    ArrayScope scope;
    RaiseCaptureScope raise;
    RValue a;
    MakeArray(&a, {4, 5});
    EXPECT_EQ(a[1].val, 5.0);
    EXPECT_EQ(ReportedBy([&] { a[2]; }), "index out of bounds request 2 maximum size is 2");
    EXPECT_EQ(ReportedBy([&] { a[-1]; }), "index out of bounds request -1 maximum size is 2");
    RValue number(3.0);
    EXPECT_EQ(ReportedBy([&] { number[0]; }), "trying to index variable that is not an array");
    RValue result;
    EXPECT_EQ(ReportedBy([&] { RValue_GetArrayElement(&result, &number, nullptr, 0, false, false); }),
              "trying to index a variable which is not an array");
    // ARRAY_INDEX_NONE asks for the value as a whole, so a plain number is acceptable here and
    // comes back unchanged as 3.
    EXPECT_TRUE(RValue_GetArrayElement(&result, &number, nullptr, ARRAY_INDEX_NONE, false, false));
    EXPECT_EQ(result.val, 3.0);
    RValue unset;
    EXPECT_EQ(ReportedBy([&] { RValue_ArrayElementPtr(&unset, 0); }), "ARRAY argument is unset");
    EXPECT_EQ(RValue_ArrayElementPtr(&a, 2), nullptr);
    EXPECT_EQ(RValue_ArrayElementPtr(&number, 0), nullptr);
    EXPECT_EQ(RValue_ArrayElementPtr(&a, 0)->val, 4.0);

    RValue ownerless;
    // Array_New sets no owner token, unlike a write through RValue_ArrayWriteRef. The kind is set
    // after the pointer, so the value does not claim to be an array before it has one.
    ownerless.pArray = Array_New();
    ownerless.kind = VALUE_ARRAY;
    EXPECT_EQ(ownerless.pArray->m_ownerToken, nullptr);
    RValue whole;
    RValue_GetArrayElement(&whole, &ownerless, nullptr, ARRAY_INDEX_NONE, false, false);
    EXPECT_EQ(ownerless.pArray->m_ownerToken, &kScriptA) << "first runtime access adopts the owner";
    // Drops the array kind before the destructor runs, so the destructor finds no array to
    // release.
    ownerless.kind = VALUE_UNDEFINED;
}

TEST(Array, RuntimeWritesToOtherKindsAndNegativeIndices) {
    ArrayScope scope;
    RValue value;
    RValue_SetString(&value, "non un array");
    RValue seven(7.0);
    // A text cannot be indexed for writing, so it is replaced by a new array; index 2 gives length
    // 3.
    RValue_SetArrayElement(&value, &seven, nullptr, 2);
    ASSERT_EQ(value.Kind(), VALUE_ARRAY);
    EXPECT_EQ(value.pArray->m_length, 3);
    EXPECT_EQ(At(value, 2), 7.0);

    // A negative index leaves a bounds report and changes nothing. The compiled path answers the
    // same mistake with a null pointer, as checked below.
    RValue_SetArrayElement(&value, &seven, nullptr, -4);
    EXPECT_EQ(ArrayBoundsError.pending, 1);
    EXPECT_EQ(ArrayBoundsError.index, -4);
    EXPECT_EQ(value.pArray->m_length, 3);
    EXPECT_EQ(RValue_ArrayWriteRef(&value, -1), nullptr);

    RValue whole;
    RValue_SetArrayElement(&whole, &seven, nullptr, ARRAY_INDEX_NONE);
    EXPECT_EQ(whole.val, 7.0) << "no index on a non-array assigns the value";
    RValue_SetArrayElement(&value, &whole, nullptr, ARRAY_INDEX_NONE);
    EXPECT_EQ(value.Kind(), VALUE_NUMBER) << "no index on an array replaces it";
}

// The setter is a plain function and cannot capture locals, so it leaves its arguments here for
// the test to inspect.
RValue g_setArgs[2];
// args[0] is the new value and args[1] the element index, although argc counts just the value.
RValue& RecordSetter(CInstance* self, CInstance*, RValue& result, int argc, RValue** args) {
    EXPECT_EQ(argc, 1);
    EXPECT_NE(self, nullptr);
    g_setArgs[0] = *args[0];
    g_setArgs[1] = *args[1];
    return result;
}

TEST(Array, NativePropertyElementsCallTheirSetter) {
    ArrayScope scope;
    RaiseCaptureScope raise;
    QVObjectBase* self = QVObjectBase::Allocate(0, VALUE_UNSET, OBJECT_KIND_STRUCT, false);
    RValue slot;
    // The property has a setter but no getter and no bound object, so the caller's self has to be
    // passed along on every access. Without it the call is reported instead of reaching the
    // setter.
    slot.pObj = NativeProperty_Create(nullptr, nullptr, RecordSetter);
    slot.kind = VALUE_STRUCT;
    RValue newValue(42.0);
    RValue_SetArrayElement(&slot, &newValue, self, 3);
    EXPECT_EQ(g_setArgs[0].val, 42.0);
    EXPECT_EQ(g_setArgs[1].v64, 3);
    EXPECT_EQ(slot.Kind(), VALUE_STRUCT) << "the slot keeps its property";
    EXPECT_EQ(ReportedBy([&] { RValue_AssignProperty(&slot, &newValue, nullptr, 0); }),
              "Dynamically bound property called with NULL self");
    RValue result;
    EXPECT_EQ(ReportedBy([&] { RValue_GetArrayElement(&result, &slot, self, ARRAY_INDEX_NONE, false, false); }),
              "Unable to get property");
    // Here the function stands in the getter's place. With neither a bound object nor a self from
    // the caller, the error must come before the getter is called.
    QVObjectBase* unbound = NativeProperty_Create(nullptr, RecordSetter, nullptr);
    EXPECT_EQ(ReportedBy([&] { NativeProperty_Get(unbound, &result, nullptr, 0); }),
              "Dynamically bound property called with NULL self");
    RValue readOnly;
    // Bound to an object but without a setter, so reading is possible and assigning is refused.
    readOnly.pObj = NativeProperty_Create(self, RecordSetter, nullptr);
    readOnly.kind = VALUE_STRUCT;
    EXPECT_EQ(ReportedBy([&] { RValue_AssignProperty(&readOnly, &newValue, self, 0); }), "Unable to set property");
}

// An array filled one index at a time (as a program's per-token tables are)
// moves its storage a few dozen times, not once per element, while its
// length stays exactly what was written; cells regained after a shrink read
// as 0, never as the values released.
TEST(Array, FillingIndexByIndexMovesTheStorageLogarithmicallyOften) {
    ArrayScope scope;
    RValue a;
    int moves = 0;
    const RValue* storage = nullptr;
    constexpr int kCount = 100000;
    for (int i = 0; i < kCount; ++i) {
        RValue value(static_cast<double>(i));
        RValue_SetArrayElement(&a, &value, nullptr, i);
        ASSERT_EQ(a.pArray->m_length, i + 1);
        // A changed address counts as a move. The first allocation counts too, since `storage`
        // starts as null.
        if (a.pArray->m_elements != storage) ++moves;
        storage = a.pArray->m_elements;
    }
    // Doubling from one cell reaches 131072 after 18 allocations, so 40 leaves space for a gentler
    // growth factor. Growing by one cell at a time could need up to 100000.
    EXPECT_LE(moves, 40);
    EXPECT_GE(a.pArray->m_capacity, kCount);
    for (int i = 0; i < kCount; i += 9999) EXPECT_EQ(At(a, i), double(i));

    RValue b;
    MakeArray(&b, {1, 2, 3, 4, 5, 6, 7, 8});
    // Texts instead of numbers make a stale cell visible: its kind would still be a string after
    // the array grows back.
    for (int i = 0; i < 8; ++i) RValue_SetString(&b.pArray->m_elements[i], "testo");
    // Shrinking to 6 keeps the room; growing back into it clears each cell.
    for (int i = 6; i < 8; ++i) b.pArray->m_elements[i].SetUndefined();
    // Cells 6 and 7 were set to undefined just before, so their texts are released while the cells
    // still belong to the array.
    Array_Shrink(b.pArray, 6);
    EXPECT_EQ(b.pArray->m_length, 6);
    ASSERT_TRUE(Array_Grow(b.pArray, 8));
    for (int i = 6; i < 8; ++i) {
        EXPECT_EQ(b.pArray->m_elements[i].kind, VALUE_NUMBER);
        EXPECT_EQ(At(b, i), 0.0);
    }
    // Shrinking to half the room or less gives the memory back.
    for (int i = 1; i < 8; ++i) b.pArray->m_elements[i].SetUndefined();
    // One cell is far below half of the room for eight, so the capacity must fall to 1 along with
    // the length.
    Array_Shrink(b.pArray, 1);
    EXPECT_EQ(b.pArray->m_length, 1);
    EXPECT_EQ(b.pArray->m_capacity, 1);
}

TEST(Array, GrowthThatCannotBeSatisfiedIsOutOfMemory) {
    ArrayScope scope;
    RaiseCaptureScope raise;
    // Turns a failed allocation into a captured report. The handler is global, so the previous one
    // must be put back at the end of the test.
    MemoryManager::FailureHandler previous = MemoryManager::SetFailureHandler(Error_ReportText);
    struct Row {
        const char* name;
        // Index 2000000000 still gives a length that fits an int, while INT_MAX + 1 does not. Both
        // must end in the same report rather than in a wrapped, small or negative size.
        int index;
    } rows[] = {{"a[2e9]", 2000000000}, {"a[INT_MAX]", INT_MAX}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        RValue a;
        MakeArray(&a, {1, 2});
        RValue one(1.0);
        std::string compiled = ReportedBy([&] { RValue_ArrayWriteRef(&a, row.index); });
        std::string runtime = ReportedBy([&] { RValue_SetArrayElement(&a, &one, nullptr, row.index); });
        EXPECT_NE(compiled.find("Memory allocation failed"), std::string::npos) << compiled;
        EXPECT_NE(runtime.find("Memory allocation failed"), std::string::npos) << runtime;
        // A failed growth must leave the array as it was: length 2 and its elements intact.
        EXPECT_EQ(a.pArray->m_length, 2);
        EXPECT_EQ(At(a, 1), 2.0);
    }
    MemoryManager::SetFailureHandler(previous);
}

// An element's text grows where it lies only where nothing but the element
// holds it, the array is written in place and the buffer has the room: a
// text someone else holds, or an array another owner shares, keeps its bytes.
TEST(Array, AnElementsTextGrowsInPlaceOnlyWhereNoOneElseCanSeeIt) {
    ArrayScope scope;
    struct Case {
        const char* name;
        // Byte offset at which the piece is inserted: 2 is the end of "ab" and still allowed, 3 is
        // past it.
        size_t at;
        const char* piece;
        // Passed separately from the piece, so that a zero byte inside it, as in "X\0" with length
        // 2, can be noticed and refused.
        size_t pieceLength;
        size_t room;          // bytes the buffer keeps after "ab" and its zero
        bool heldElsewhere;   // a second count of the text
        bool sharedArray;     // another owner's copy of the array
        bool grows;
        const char* after;
    } cases[] = {
        {"at the end", 2, "XY", 2, 2, false, false, true, "abXY"},
        {"inside", 1, "XY", 2, 2, false, false, true, "aXYb"},
        {"no room left", 2, "XYZ", 3, 2, false, false, false, "ab"},
        {"past the end", 3, "X", 1, 2, false, false, false, "ab"},
        {"a zero byte in the piece", 2, "X\0", 2, 2, false, false, false, "ab"},
        {"the text held by another", 2, "X", 1, 2, true, false, false, "ab"},
        {"the array shared by another owner", 2, "X", 1, 2, false, true, false, "ab"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RValue array;
        MakeArray(&array, {0});
        RValue text;
        RValue_SetStringOfPieces(&text, {"a", "b"}, c.room);
        RValue_SetArrayElement(&array, &text, nullptr, 0);
        const RefCountedString* record = array.pArray->m_elements[0].pRefString;
        // Storing the text gave the element a second count on the same record. Dropping this one
        // leaves the element as the sole holder, which growing in place requires.
        if (!c.heldElsewhere) text = RValue();
        RValue other;
        if (c.sharedArray) {
            other = array;  // count 2, and the write comes from the other owner
            g_CurrentArrayOwner = &kScriptB;
        }
        // The last argument is the buffer's whole size: 2 bytes of text, 1 for the zero and the
        // room. With room 2 that is 5, so "abXY" and its zero fit exactly, while "abXYZ" would
        // need 6.
        EXPECT_EQ(RValue_GrowPlainElementTextInPlace(&array, 0, c.at, c.piece, c.pieceLength, 2 + 1 + c.room), c.grows);
        // One ArrayScope covers the whole loop, so the owner is reset by hand; otherwise the next
        // array would be made as script B's.
        g_CurrentArrayOwner = &kScriptA;
        const RValue& element = array.pArray->m_elements[0];
        // The record stays the same in all cases, whether the text grew or was refused; growing
        // must not swap in a new one.
        EXPECT_EQ(element.pRefString, record);
        EXPECT_STREQ(element.CStrOrEmpty(), c.after);
        EXPECT_EQ(element.pRefString->Length(), std::strlen(c.after));
        if (c.heldElsewhere) {
            EXPECT_STREQ(text.CStrOrEmpty(), "ab");
        }
    }
    // A constant text is never written.
    RValue array;
    MakeArray(&array, {0});
    RValue constant;
    RValue_InitConstString(&constant, "ab");
    RValue_SetArrayElement(&array, &constant, nullptr, 0);
    // With the other holder gone and 64 bytes claimed as available, the text being constant is the
    // reason left for refusing.
    constant = RValue();
    EXPECT_FALSE(RValue_GrowPlainElementTextInPlace(&array, 0, 2, "X", 1, 64));
    EXPECT_STREQ(array.pArray->m_elements[0].CStrOrEmpty(), "ab");
}

}  // namespace
