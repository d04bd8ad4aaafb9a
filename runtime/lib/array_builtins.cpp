// Bindings of the array builtins of the maths module: creating, growing,
// shrinking, copying, sorting, shuffling, comparing, and the range walks that
// search, call a function per element or build sets.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "runtime/core/array.h"
#include "runtime/core/compare.h"
#include "runtime/core/convert.h"
#include "runtime/core/error_report.h"
#include "runtime/core/random.h"
#include "runtime/core/value.h"
#include "runtime/lib/array_ops.h"
#include "runtime/lib/array_range.h"
#include "runtime/lib/math_builtins.h"
#include "runtime/script/arg_getters.h"
#include "runtime/script/vm_interp.h"

namespace {

// Equality within g_MathEpsilon, shared by the searches and by ValueSet, which also wants equal
// hashes.
bool Equal(const RValue* a, const RValue* b) { return RValue_Compare(a, b, g_MathEpsilon, false) == 0; }

// Reads an optional offset at position first and an optional count right after it. Missing ones
// are passed on as flags, so Array_ResolveRange picks the defaults. The callers walk start, start
// + step and so on for count elements and index the array directly, so they depend on the range
// having been resolved against the present length.
ArrayRange RangeOf(const RValueArray* array, int argc, RValue* args, int first) {
    BuiltinArgs a{argc, args};
    bool hasOffset = a.Has(first);
    double offset = hasOffset ? a.Real(first) : 0;
    bool hasCount = a.Has(first + 1);
    double count = hasCount ? a.Real(first + 1) : 0;
    return Array_ResolveRange(array->m_length, hasOffset, offset, hasCount, count);
}

// A callback with the builtin's self and other.
struct Callback {
    CInstance* self;
    CInstance* other;
    // A copy of the function value, so the callback does not depend on the argument slot it was
    // read from.
    RValue function;

    void Call(RValue* result, int argc, RValue* args) const { Method_Call(self, other, result, &function, argc, args); }
    // function(element, index). The element goes as a counted copy: the
    // callback may change or shrink the array while it runs.
    bool Test(const RValue* element, int index, RValue* out = nullptr) const {
        RValue call[2];
        call[0] = *element;
        call[1] = (double)index;
        RValue result;
        // A callback that returns nothing thus yields undefined.
        result.kind = VALUE_UNDEFINED;
        Call(&result, 2, call);
        // With out given, the raw result is handed over and no conversion to bool takes place; the
        // returned false then says nothing about the callback.
        bool truth = out ? false : RValue_ToBool(&result);
        if (out) *out = result;
        return truth;
    }
};

// The element at i, or null once a callback has shrunk the array below it.
RValue* ElementAt(RValueArray* array, int i) { return i >= 0 && i < array->m_length ? &array->m_elements[i] : nullptr; }

// On false the callback is left as it was, and the callers return without a result of their own.
bool ReadCallback(Callback* callback, CInstance* self, CInstance* other, RValue* args, int position) {
    RValue* function = QVGetMethod(args, position, self, other);
    if (!function) return false;
    callback->self = self;
    callback->other = other;
    callback->function = *function;
    return true;
}

// What a walk over an array with a callback reads: (array, callback, ...)
// with its range from position rangeFirst.
struct ArrayWalk {
    RValueArray* array;
    Callback callback;
    // Resolved once, before the first call. Elements that a callback appends are not visited; if
    // it shrinks the array, ElementAt gives null and the walk ends early.
    ArrayRange range;
};

// False, with nothing more read, when the array or the callback is wrong.
bool ReadWalk(ArrayWalk* walk, CInstance* self, CInstance* other, int argc, RValue* args, bool writable,
              int rangeFirst) {
    // The in-place forms pass writable as true, the others only read. The range comes last because
    // it needs the array's length.
    walk->array = QVGetArray(args, 0, writable);
    if (!walk->array) return false;
    if (!ReadCallback(&walk->callback, self, other, args, 1)) return false;
    walk->range = RangeOf(walk->array, argc, args, rangeFirst);
    return true;
}

// An argument that is not an array leaves the result untouched, while an array value without
// storage counts as length 0.
BUILTIN_ROUTINE(F_array_length) {
    if (argc < 1 || args[0].Kind() != VALUE_ARRAY) return;
    result = (double)(args[0].pArray ? args[0].pArray->m_length : 0);
}

BUILTIN_ROUTINE(F_array_length_2d) {
    result = 0.0;
    if (argc < 2 || args[0].Kind() != VALUE_ARRAY || !args[0].pArray) return;
    // For [[1, 2], [3]] and n = 1 the answer is 1. An n outside the array, or a row that is not
    // itself an array, keeps the 0 set above.
    int n = QVGetInt32(args, 1);
    RValueArray* array = args[0].pArray;
    if (n < 0 || n >= array->m_length) return;
    const RValue* row = &array->m_elements[n];
    if (row->Kind() == VALUE_ARRAY && row->pArray) result = (double)row->pArray->m_length;
}

BUILTIN_ROUTINE(F_array_height_2d) {
    result = 0.0;
    if (argc == 1 && args[0].Kind() == VALUE_ARRAY && args[0].pArray) result = (double)args[0].pArray->m_length;
}

BUILTIN_ROUTINE(F_array_create) {
    int size = QVGetInt32(args, 0);
    RValue value;
    Array_NewValue(&value);
    RValue zero(0.0);
    const RValue* fill = argc > 1 ? &args[1] : &zero;
    // Filling from the last cell down makes the first store set the final length, so the buffer
    // need not grow step by step. A size of 0 or less runs no store and gives an empty array.
    for (int i = size - 1; i >= 0; --i) Array_Store(value.pArray, fill, i);
    result = value;
}

BUILTIN_ROUTINE(F_array_create_ext) {
    int size = QVGetInt32(args, 0);
    Callback callback;
    if (!ReadCallback(&callback, self, other, args, 1)) return;
    RValue value;
    Array_NewValue(&value);
    // The callback sees the indices in falling order: a size of 3 calls it with 2, 1 and 0. This
    // matters to callbacks with side effects, such as a running counter.
    for (int i = size - 1; i >= 0; --i) {
        RValue index((double)i);
        RValue cell;
        cell.kind = VALUE_UNDEFINED;
        callback.Call(&cell, 1, &index);
        Array_Store(value.pArray, &cell, i);
    }
    result = value;
}

void F_array_first_or_last(RValue& result, RValue* args, bool last) {
    RValueArray* array = QVGetArray(args, 0, false);
    // An empty array leaves the result untouched.
    if (!array || array->m_length == 0) return;
    RValue_Copy(&result, &array->m_elements[last ? array->m_length - 1 : 0]);
}

BUILTIN_ROUTINE(F_array_first) { F_array_first_or_last(result, args, false); }
BUILTIN_ROUTINE(F_array_last) { F_array_first_or_last(result, args, true); }

// Writes go through the array's own owner token, so they never copy it.
struct OwnerTokenScope {
    // The owner token found on entry. The destructor puts it back on each way out of the block, so
    // scopes can nest.
    void* saved;
    explicit OwnerTokenScope(RValueArray* array) : saved(g_CurrentArrayOwner) {
        // An array without a token is written under the current owner.
        if (array->m_ownerToken) g_CurrentArrayOwner = array->m_ownerToken;
    }
    ~OwnerTokenScope() { g_CurrentArrayOwner = saved; }
};

BUILTIN_ROUTINE(F_array_push) {
    RValueArray* array = QVGetArray(args, 0, true);
    if (!array) return;
    OwnerTokenScope owner(array);
    // Read before the loop, because the first store already changes m_length. Pushing x and y onto
    // 3 elements puts y at 3 + 2 - 1 = 4 and then x at 3.
    int base = array->m_length;
    // From the last new cell back, so the buffer grows once.
    for (int i = argc - 1; i >= 1; --i) Array_Store(array, &args[i], base + i - 1);
}

BUILTIN_ROUTINE(F_array_pop) {
    RValueArray* array = QVGetArray(args, 0, true);
    if (!array || array->m_length == 0) return;
    // The element must be copied out before the array is shortened, since its cell is gone
    // afterwards.
    RValue_Copy(&result, &array->m_elements[array->m_length - 1]);
    Array_SetLength(array, array->m_length - 1);
}

BUILTIN_ROUTINE(F_array_shift) {
    RValueArray* array = QVGetArray(args, 0, true);
    if (!array || array->m_length == 0) return;
    // Copied out first, because the deletion below takes this cell away.
    RValue_Copy(&result, &array->m_elements[0]);
    Array_DeleteRun(array, 0, 1);
}

BUILTIN_ROUTINE(F_array_insert) {
    if (argc < 3) return Error_Report("array_insert :: takes at least 3 arguments");
    RValueArray* array = QVGetArray(args, 0, true);
    if (!array) return;
    int index = QVGetInt32(args, 1);
    int length = array->m_length;
    // A negative index counts from the end and stops at the front: with 5 elements -2 becomes 3,
    // and -9 is first raised to -5 and then becomes 0. An index beyond the end is handed on
    // unchanged.
    if (index < -length) index = -length;
    if (index < 0) index += length;
    OwnerTokenScope owner(array);
    int count = argc - 2;
    // The gap must be open before the stores, which would otherwise overwrite the elements already
    // at these places.
    Array_OpenGap(array, index, count);
    for (int k = count - 1; k >= 0; --k) Array_Store(array, &args[2 + k], index + k);
}

BUILTIN_ROUTINE(F_array_delete) {
    if (argc < 3) return Error_Report("array_delete :: takes 3 arguments.");
    RValueArray* array = QVGetArray(args, 0, true);
    if (!array) return;
    double index = QVGetReal(args, 1);
    double number = QVGetReal(args, 2);
    int length = array->m_length;
    // With 5 elements, an index of 9 becomes 5, -1 becomes 4 and -9 becomes 0.
    double start = index >= 0 ? std::min<double>(index, length) : std::max<double>(index + length, 0.0);
    int s = (int)start;
    if (number >= 0) {
        // Cut to what is left after the start, so deleting 10 elements from index 3 of 5 removes
        // 2.
        int count = (int)std::min<double>(number, length - s);
        Array_DeleteRun(array, s, count);
    } else {
        // A negative number deletes backwards and includes the start itself: index 3 with -2 gives
        // a count of 2 and a run from 2, so elements 2 and 3 go.
        int count = (int)std::min<double>(-number, s + 1);
        Array_DeleteRun(array, s - count + 1, count);
    }
}

BUILTIN_ROUTINE(F_array_resize) {
    RValueArray* array = QVGetArray(args, 0, true);
    if (!array) return;
    Array_SetLength(array, QVGetInt64(args, 1));
}

BUILTIN_ROUTINE(F_array_copy) {
    if (argc != 5) return Error_Report("array_copy :: takes 5 arguments");
    RValueArray* dest = QVGetArray(args, 0, true);
    if (!dest) return;
    int destIndex = QVGetInt32(args, 1);
    RValueArray* source = QVGetArray(args, 2, false);
    if (!source) return;
    ArrayRange range = Array_ResolveRange(source->m_length, true, QVGetReal(args, 3), true, QVGetReal(args, 4));
    int destLength = dest->m_length;
    // Negative destinations count from the end of dest and stop at its front, as in array_insert.
    if (destIndex < -destLength) destIndex = -destLength;
    if (destIndex < 0) destIndex += destLength;
    // Taken first, so copying within one array works whichever way the ranges overlap.
    std::vector<RValue> values((size_t)range.count);
    // The values are taken in walk order, so a backward range arrives reversed: start 3, step -1
    // and count 2 over [10, 20, 30, 40] give 40, 30.
    for (int k = 0, i = range.start; k < range.count; ++k, i += range.step) values[(size_t)k] = source->m_elements[i];
    // Stored from the far end, so a copy that runs past the end of dest sets its new length with
    // the first store.
    for (int k = range.count - 1; k >= 0; --k) Array_Store(dest, &values[(size_t)k], destIndex + k);
}

BUILTIN_ROUTINE(F_array_concat) {
    if (argc < 2) return Error_Report("array_concat :: needs at least 2 arguments to operate on");
    std::vector<RValueArray*> arrays;
    int total = 0;
    for (int i = 0; i < argc; ++i) {
        RValueArray* array = QVGetArray(args, i, false);
        // One argument that is not an array ends the call before a result array exists.
        if (!array) return;
        arrays.push_back(array);
        total += array->m_length;
    }
    RValue value;
    Array_NewValue(&value);
    // The full length is set once, so the rising stores below stay inside the array.
    if (total > 0) Array_SetLength(value.pArray, total);
    int at = 0;
    for (RValueArray* array : arrays)
        for (int i = 0; i < array->m_length; ++i) Array_Store(value.pArray, &array->m_elements[i], at++);
    result = value;
}

BUILTIN_ROUTINE(F_array_equals) {
    if (argc != 2) return Error_Report("array_equals :: takes 2 arguments");
    RValueArray* a = QVGetArray(args, 0, false);
    RValueArray* b = QVGetArray(args, 1, false);
    result = Array_Compare(a, b);
}

// Comparator records of array_sort, one per sort under way, so a comparator
// may itself sort.
std::vector<Callback> g_SortComparatorStack;

int Array_CompareAscending(const void* a, const void* b) {
    // Values within the epsilon compare as equal, and qsort promises no order between equal
    // elements.
    return RValue_Compare((const RValue*)a, (const RValue*)b, g_MathEpsilon, false);
}
int Array_CompareDescending(const void* a, const void* b) { return -Array_CompareAscending(a, b); }
// qsort hands its comparator nothing but the two elements, so the script function is taken from
// the top of the stack, where ComparatorScope has put it.
int Array_CompareByFunction(const void* a, const void* b) {
    const Callback& callback = g_SortComparatorStack.back();
    RValue call[2];
    call[0] = *(const RValue*)a;
    call[1] = *(const RValue*)b;
    RValue result;
    result.kind = VALUE_UNDEFINED;
    callback.Call(&result, 2, call);
    // Only the sign matters to qsort: negative puts a first, positive puts b first.
    return RValue_ToInt32(&result);
}

struct ComparatorScope {
    explicit ComparatorScope(const Callback& callback) { g_SortComparatorStack.push_back(callback); }
    // The outer sort's callback is on top again once an inner sort ends.
    ~ComparatorScope() { g_SortComparatorStack.pop_back(); }
};

BUILTIN_ROUTINE(F_array_sort) {
    RValueArray* array = QVGetArray(args, 0, true);
    if (!array || argc < 2) return;
    // Only a real bool picks a built-in order; other values, the number 1 among them, are read as
    // a comparator function.
    if (args[1].kind == VALUE_BOOL) {
        // These orders sort the cells where they lie. qsort moves them as plain bytes, which only
        // rearranges the values, so no reference is gained or lost.
        std::qsort(array->m_elements, (size_t)array->m_length, sizeof(RValue),
                   args[1].val != 0 ? Array_CompareAscending : Array_CompareDescending);
        return;
    }
    Callback callback;
    if (!ReadCallback(&callback, self, other, args, 1)) return;
    ComparatorScope scope(callback);
    // The comparator is script code and may change the array while the sort
    // runs: sort counted copies, then store them back into what is left.
    std::vector<RValue> sorted(array->m_elements, array->m_elements + array->m_length);
    std::qsort(sorted.data(), sorted.size(), sizeof(RValue), Array_CompareByFunction);
    // The length is read again at each step: if the comparator cut 5 elements down to 3, only the
    // first 3 sorted values are stored. Elements it appended behind the original ones stay where
    // they are.
    for (size_t i = 0; i < sorted.size() && (int)i < array->m_length; ++i) Array_Store(array, &sorted[i], (int)i);
}

// Mixes by random swaps, eight for each cell, so 5 cells get 40. The swaps copy raw bytes and so
// leave the reference counts of the values alone.
void ShuffleCells(RValue* cells, int count) {
    for (int k = 0; k < 8 * count; ++k) {
        uint32_t i = Random_IntBelow(count);
        uint32_t j = Random_IntBelow(count);
        RValue t;
        std::memcpy(static_cast<void*>(&t), &cells[i], sizeof(RValue));
        std::memcpy(static_cast<void*>(&cells[i]), &cells[j], sizeof(RValue));
        std::memcpy(static_cast<void*>(&cells[j]), &t, sizeof(RValue));
        // The value's bytes now belong to cells[j]. Without this the destructor of t would release
        // a reference that the cell still holds.
        t.kind = VALUE_UNDEFINED;
    }
}

// The first index of the range in memory order.
int LowestIndex(const ArrayRange& range) { return range.step > 0 ? range.start : range.start - range.count + 1; }

BUILTIN_ROUTINE(F_array_shuffle) {
    RValueArray* array = QVGetArray(args, 0, false);
    if (!array) return;
    ArrayRange range = RangeOf(array, argc, args, 1);
    RValue value;
    Array_NewValue(&value);
    // Only the range is copied into the new array. Its direction is dropped, since the order is
    // about to be random.
    for (int k = range.count - 1; k >= 0; --k) Array_Store(value.pArray, &array->m_elements[LowestIndex(range) + k], k);
    if (range.count > 0) ShuffleCells(value.pArray->m_elements, range.count);
    result = value;
}

// Shuffles the range inside the array itself; the elements around it keep their places and the
// result is not set.
BUILTIN_ROUTINE(F_array_shuffle_ext) {
    RValueArray* array = QVGetArray(args, 0, true);
    if (!array) return;
    ArrayRange range = RangeOf(array, argc, args, 1);
    if (range.count > 0) ShuffleCells(array->m_elements + LowestIndex(range), range.count);
}

// The new array holds just the range: for [1, 2, 3, 4] with start 1, count 2 and step 1, cell 0
// takes element 2 and cell 1 takes element 1, giving [3, 2].
BUILTIN_ROUTINE(F_array_reverse) {
    RValueArray* array = QVGetArray(args, 0, false);
    if (!array) return;
    ArrayRange range = RangeOf(array, argc, args, 1);
    RValue value;
    Array_NewValue(&value);
    // Cell k holds the k-th element from the far end of the walk.
    for (int k = range.count - 1; k >= 0; --k)
        Array_Store(value.pArray, &array->m_elements[range.start + (range.count - 1 - k) * range.step], k);
    result = value;
}

BUILTIN_ROUTINE(F_array_reverse_ext) {
    RValueArray* array = QVGetArray(args, 0, true);
    if (!array) return;
    ArrayRange range = RangeOf(array, argc, args, 1);
    RValue* low = array->m_elements + LowestIndex(range);
    // The two ends move towards each other: 4 cells swap 0 with 3 and 1 with 2, and the middle of
    // an odd count stays. An empty range starts with j at -1 and swaps nothing.
    for (int i = 0, j = range.count - 1; i < j; ++i, --j) {
        RValue t;
        std::memcpy(static_cast<void*>(&t), &low[i], sizeof(RValue));
        std::memcpy(static_cast<void*>(&low[i]), &low[j], sizeof(RValue));
        std::memcpy(static_cast<void*>(&low[j]), &t, sizeof(RValue));
        // As in ShuffleCells, t gives up the bytes it lent so that its destructor releases
        // nothing.
        t.kind = VALUE_UNDEFINED;
    }
    result = (double)range.count;
}

BUILTIN_ROUTINE(F_array_set_owner) {
    // The number is kept as an opaque token and is not followed as a pointer here. Unlike
    // OwnerTokenScope, this change stays in force after the builtin returns.
    g_CurrentArrayOwner = (void*)(intptr_t)QVGetInt64(args, 0);
}

// ---- Range walks ----

BUILTIN_ROUTINE(F_array_get_index) {
    // Set first, so that a wrong argument and a value not found both answer -1.
    result = -1.0;
    RValueArray* array = QVGetArray(args, 0, false);
    if (!array || argc < 2) return;
    ArrayRange range = RangeOf(array, argc, args, 2);
    for (int k = 0, i = range.start; k < range.count; ++k, i += range.step)
        if (Equal(&array->m_elements[i], &args[1])) {
            // The index is the one in the whole array, not in the range. A backward range meets
            // the highest match first.
            result = (double)i;
            return;
        }
}

BUILTIN_ROUTINE(F_array_contains) {
    F_array_get_index(result, self, other, argc, args);
    // Offset and count sit at the same positions in both builtins, so the arguments pass through
    // unchanged. The test must be >= 0 because a match at index 0 is a success; -1 becomes false.
    result = result.val >= 0;
}

BUILTIN_ROUTINE(F_array_contains_ext) {
    RValueArray* array = QVGetArray(args, 0, false);
    if (!array) return;
    RValueArray* values = QVGetArray(args, 1, false);
    if (!values) return;
    bool all = argc > 2 ? QVGetBool(args, 2) : false;
    // An empty list of values answers true whether or not all is set.
    result = true;
    if (values->m_length == 0) return;
    ArrayRange range = RangeOf(array, argc, args, 3);
    int matched = 0;
    for (int k = 0, i = range.start; k < range.count; ++k, i += range.step) {
        bool any = false;
        for (int v = 0; v < values->m_length && !any; ++v) any = Equal(&array->m_elements[i], &values->m_elements[v]);
        // Without all, one match decides, and the true set above stands as the answer.
        if (any && !all) return;
        if (any) ++matched;
    }
    result = all && matched == values->m_length;
}

// The walks that stop at a deciding element: find_index, any, all, copy_while.
enum class Stop { FindIndex, Any, All, CopyWhile };

// Each walk ends at the first element that settles its answer. Over an empty range nothing does,
// so find_index gives -1, any gives false, all gives true and copy_while gives an empty array.
void Walk(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args, Stop stop) {
    ArrayWalk walk;
    if (!ReadWalk(&walk, self, other, argc, args, false, 2)) return;
    auto& [array, callback, range] = walk;
    std::vector<RValue> kept;
    for (int k = 0, i = range.start; k < range.count; ++k, i += range.step) {
        RValue* element = ElementAt(array, i);
        if (!element) break;
        // Copied before the call, so that copy_while keeps the value the callback was shown even
        // if the callback overwrites the cell.
        RValue held = *element;
        bool truth = callback.Test(&held, i);
        if (stop == Stop::FindIndex && truth) {
            result = (double)i;
            return;
        }
        if (stop == Stop::Any && truth) {
            result = true;
            return;
        }
        if (stop == Stop::All && !truth) {
            result = false;
            return;
        }
        if (stop == Stop::CopyWhile) {
            // Leaves the loop, not the function: what was kept so far is turned into the result
            // below.
            if (!truth) break;
            kept.push_back(held);
        }
    }
    // Reached when no element settled the answer, when copy_while stopped, or when a callback
    // shrank the array below the walk.
    switch (stop) {
    case Stop::FindIndex: result = -1.0; break;
    case Stop::Any: result = false; break;
    case Stop::All: result = true; break;
    case Stop::CopyWhile: {
        RValue value;
        Array_NewValue(&value);
        for (int k = (int)kept.size() - 1; k >= 0; --k) Array_Store(value.pArray, &kept[(size_t)k], k);
        result = value;
        break;
    }
    }
}

BUILTIN_ROUTINE(F_array_find_index) { Walk(result, self, other, argc, args, Stop::FindIndex); }
BUILTIN_ROUTINE(F_array_any) { Walk(result, self, other, argc, args, Stop::Any); }
BUILTIN_ROUTINE(F_array_all) { Walk(result, self, other, argc, args, Stop::All); }
BUILTIN_ROUTINE(F_array_copy_while) { Walk(result, self, other, argc, args, Stop::CopyWhile); }

BUILTIN_ROUTINE(F_array_foreach) {
    ArrayWalk walk;
    if (!ReadWalk(&walk, self, other, argc, args, false, 2)) return;
    auto& [array, callback, range] = walk;
    // Passing an out value makes Test skip the conversion to bool. What the callback returns is
    // dropped, so it cannot end the walk that way.
    RValue ignored;
    for (int k = 0, i = range.start; k < range.count; ++k, i += range.step) {
        RValue* element = ElementAt(array, i);
        if (!element) break;
        callback.Test(element, i, &ignored);
    }
}

void Map(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args, bool inPlace) {
    ArrayWalk walk;
    if (!ReadWalk(&walk, self, other, argc, args, inPlace, 2)) return;
    auto& [array, callback, range] = walk;
    RValue value;
    if (!inPlace) {
        Array_NewValue(&value);
        // Sized ahead, because the cells are filled in rising order while the callbacks run.
        if (range.count > 0) Array_SetLength(value.pArray, range.count);
    }
    for (int k = 0, i = range.start; k < range.count; ++k, i += range.step) {
        RValue* element = ElementAt(array, i);
        if (!element) break;
        RValue mapped;
        callback.Test(element, i, &mapped);
        // In place, the value returns to the cell it came from. Otherwise it goes to its position
        // in the walk: a range from 2 with count 3 fills cells 0, 1 and 2.
        Array_Store(inPlace ? array : value.pArray, &mapped, inPlace ? i : k);
    }
    if (inPlace)
        result = (double)range.count;
    else
        result = value;
}

BUILTIN_ROUTINE(F_array_map) { Map(result, self, other, argc, args, false); }
BUILTIN_ROUTINE(F_array_map_ext) { Map(result, self, other, argc, args, true); }

// The in-place form gathers the kept elements at the start of the range and answers how many there
// are, without shortening the array. Keeping the even numbers of [5, 6, 7, 8] leaves [6, 8, 7, 8]
// and answers 2, which the script can use to resize.
void Filter(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args, bool inPlace) {
    ArrayWalk walk;
    if (!ReadWalk(&walk, self, other, argc, args, inPlace, 2)) return;
    auto& [array, callback, range] = walk;
    std::vector<RValue> kept;
    // Moves only when an element is kept, so it does not overtake the reading position and no
    // unread element is overwritten.
    int write = range.start;
    for (int k = 0, i = range.start; k < range.count; ++k, i += range.step) {
        RValue* element = ElementAt(array, i);
        if (!element) break;
        // The value is held over the call, so what is stored is what the callback judged.
        RValue held = *element;
        if (!callback.Test(&held, i)) continue;
        if (inPlace) {
            Array_Store(array, &held, write);
            write += range.step;
        }
        kept.push_back(held);
    }
    if (inPlace) {
        result = (double)kept.size();
        return;
    }
    RValue value;
    Array_NewValue(&value);
    for (int k = (int)kept.size() - 1; k >= 0; --k) Array_Store(value.pArray, &kept[(size_t)k], k);
    result = value;
}

BUILTIN_ROUTINE(F_array_filter) { Filter(result, self, other, argc, args, false); }
BUILTIN_ROUTINE(F_array_filter_ext) { Filter(result, self, other, argc, args, true); }

BUILTIN_ROUTINE(F_array_reduce) {
    ArrayWalk walk;
    // The range starts at position 3 here, because position 2 holds the initial value.
    if (!ReadWalk(&walk, self, other, argc, args, false, 3)) return;
    auto& [array, callback, range] = walk;
    RValue accumulator;
    int k = 0;
    int i = range.start;
    // What counts is whether the argument was passed, not what it holds: an undefined passed here
    // is still the initial value. With an empty range it is returned as it is.
    if (argc >= 3) {
        accumulator = args[2];
    } else {
        if (range.count == 0) return Error_Report("array_reduce :: called with both empty array and no initial value");
        // The first element serves as the start and the calls begin with the second. Summing [1,
        // 2, 3] calls the function with (1, 2, 1) and (3, 3, 2) and gives 6.
        accumulator = array->m_elements[i];
        k = 1;
        i += range.step;
    }
    for (; k < range.count; ++k, i += range.step) {
        RValue call[3];
        call[0] = accumulator;
        RValue* element = ElementAt(array, i);
        if (!element) break;
        call[1] = *element;
        call[2] = (double)i;
        RValue next;
        // A callback that returns nothing makes the accumulator undefined for the next call.
        next.kind = VALUE_UNDEFINED;
        callback.Call(&next, 3, call);
        accumulator = next;
    }
    result = accumulator;
}

// A set of values: buckets by RValue_ToHash, members equal within the epsilon.
class ValueSet {
public:
    // The member equal to value, or null.
    int* Find(const RValue* value) {
        // Looks through the members one after another, so filling a large set takes time that
        // grows with the square of its size. The hashes must match before Equal is asked: two
        // values within the epsilon but with different hashes remain two members.
        for (Entry& e : m_entries)
            if (e.hash == RValue_ToHash(value) && Equal(&e.value, value)) return &e.mark;
        return nullptr;
    }
    // Does not look for an equal member, so callers ask Find first. The pointer leads into the
    // vector and holds only until the next Add, which may move the entries.
    int* Add(const RValue* value) {
        m_entries.push_back({RValue_ToHash(value), *value, 0});
        return &m_entries.back().mark;
    }

private:
    struct Entry {
        uint32_t hash;
        RValue value;
        // Starts at 0 and is used by array_intersection alone, to note how many arrays in a row
        // held the value.
        int mark;
    };
    std::vector<Entry> m_entries;
};

// Keeps the first occurrence of each value in walk order. For [3, 1, 3, 2] the new array is [3, 1,
// 2]; in place the array becomes [3, 1, 2, 2] and the answer is 3, the length being left alone.
void Unique(RValue& result, int argc, RValue* args, bool inPlace) {
    RValueArray* array = QVGetArray(args, 0, inPlace);
    if (!array) return;
    ArrayRange range = RangeOf(array, argc, args, 1);
    ValueSet seen;
    std::vector<RValue> distinct;
    for (int k = 0, i = range.start; k < range.count; ++k, i += range.step) {
        if (seen.Find(&array->m_elements[i])) continue;
        seen.Add(&array->m_elements[i]);
        distinct.push_back(array->m_elements[i]);
    }
    if (inPlace) {
        // Written only after the walk has finished reading. A backward range is filled from its
        // start downwards.
        for (size_t k = 0; k < distinct.size(); ++k) Array_Store(array, &distinct[k], range.start + (int)k * range.step);
        result = (double)distinct.size();
        return;
    }
    RValue value;
    Array_NewValue(&value);
    for (int k = (int)distinct.size() - 1; k >= 0; --k) Array_Store(value.pArray, &distinct[(size_t)k], k);
    result = value;
}

BUILTIN_ROUTINE(F_array_unique) { Unique(result, argc, args, false); }
BUILTIN_ROUTINE(F_array_unique_ext) { Unique(result, argc, args, true); }

BUILTIN_ROUTINE(F_array_union) {
    if (argc < 2) return Error_Report("array_union :: needs at least 2 arguments to operate on");
    // One set spans all the arguments, so a value is taken where it first appears: [1, 2] and [2,
    // 3] give [1, 2, 3].
    ValueSet seen;
    std::vector<RValue> out;
    for (int a = 0; a < argc; ++a) {
        RValueArray* array = QVGetArray(args, a, false);
        if (!array) return;
        for (int i = 0; i < array->m_length; ++i) {
            if (seen.Find(&array->m_elements[i])) continue;
            seen.Add(&array->m_elements[i]);
            out.push_back(array->m_elements[i]);
        }
    }
    RValue value;
    Array_NewValue(&value);
    for (int k = (int)out.size() - 1; k >= 0; --k) Array_Store(value.pArray, &out[(size_t)k], k);
    result = value;
}

BUILTIN_ROUTINE(F_array_intersection) {
    if (argc < 2) return Error_Report("array_intersection :: needs at least 2 arguments to operate on");
    std::vector<RValueArray*> arrays;
    for (int a = 0; a < argc; ++a) {
        RValueArray* array = QVGetArray(args, a, false);
        if (!array) return;
        arrays.push_back(array);
    }
    // Filled from the second array. A value's mark tells how many arrays, counted from the second,
    // have held it without a break, so a value in all of them ends at argc - 1. The first array is
    // left for last, as it gives the order of the result.
    ValueSet marks;
    for (int i = 0; i < arrays[1]->m_length; ++i) {
        int* mark = marks.Find(&arrays[1]->m_elements[i]);
        if (!mark) mark = marks.Add(&arrays[1]->m_elements[i]);
        *mark = 1;
    }
    for (int k = 3; k <= argc; ++k)
        for (int i = 0; i < arrays[(size_t)k - 1]->m_length; ++i) {
            int* mark = marks.Find(&arrays[(size_t)k - 1]->m_elements[i]);
            // Only a mark of exactly k - 2 rises, so a value missing from an earlier array cannot
            // catch up, and a repeat within one array does not count twice.
            if (mark && *mark == k - 2) *mark = k - 1;
        }
    std::vector<RValue> out;
    for (int i = 0; i < arrays[0]->m_length; ++i) {
        int* mark = marks.Find(&arrays[0]->m_elements[i]);
        // Clearing the mark after a hit keeps repeats out. For [1, 2, 2], [2, 3] and [2, 2] the
        // mark of 2 goes from 1 to 2, which is argc - 1; the first 2 is taken, the second finds 0,
        // and the result is [2].
        if (mark && *mark == argc - 1) {
            out.push_back(arrays[0]->m_elements[i]);
            *mark = 0;
        }
    }
    RValue value;
    Array_NewValue(&value);
    for (int k = (int)out.size() - 1; k >= 0; --k) Array_Store(value.pArray, &out[(size_t)k], k);
    result = value;
}

}  // namespace

// Two names may share a routine, as array_length and array_length_1d do.
const MathBuiltinRow g_MathArrayBuiltins[] = {
    {"array_length", F_array_length}, {"array_length_1d", F_array_length},
    {"array_length_2d", F_array_length_2d}, {"array_height_2d", F_array_height_2d},
    {"array_equals", F_array_equals}, {"array_create", F_array_create}, {"array_copy", F_array_copy},
    {"array_resize", F_array_resize}, {"array_push", F_array_push}, {"array_pop", F_array_pop},
    {"array_shift", F_array_shift}, {"array_insert", F_array_insert}, {"array_delete", F_array_delete},
    {"array_sort", F_array_sort}, {"array_shuffle", F_array_shuffle}, {"array_shuffle_ext", F_array_shuffle_ext},
    {"array_first", F_array_first}, {"array_last", F_array_last}, {"array_create_ext", F_array_create_ext},
    {"array_find_index", F_array_find_index}, {"array_get_index", F_array_get_index},
    {"array_contains", F_array_contains}, {"array_contains_ext", F_array_contains_ext}, {"array_any", F_array_any},
    {"array_all", F_array_all}, {"array_foreach", F_array_foreach}, {"array_reduce", F_array_reduce},
    {"array_filter", F_array_filter}, {"array_filter_ext", F_array_filter_ext}, {"array_map", F_array_map},
    {"array_map_ext", F_array_map_ext}, {"array_copy_while", F_array_copy_while}, {"array_unique", F_array_unique},
    {"array_unique_ext", F_array_unique_ext}, {"array_reverse", F_array_reverse},
    {"array_reverse_ext", F_array_reverse_ext}, {"array_concat", F_array_concat}, {"array_union", F_array_union},
    {"array_intersection", F_array_intersection}, {"@@array_set_owner@@", F_array_set_owner},
};
// Worked out from the table, so a new row needs no change here.
const int g_MathArrayBuiltinCount = (int)(sizeof g_MathArrayBuiltins / sizeof g_MathArrayBuiltins[0]);
