/*
 * Edits and compares array records directly on their cells. Cells that drop out are released one
 * by one, while cells that only change position are moved as raw bits, so their heap values need
 * no count change. Resizing goes through Array_Grow and Array_Shrink, and m_elements is read
 * afresh after a grow. Comparison walks two arrays in step and descends where both cells hold
 * arrays.
 */
#include "runtime/lib/array_ops.h"

#include <cstring>

#include "runtime/core/array.h"
#include "runtime/core/compare.h"
#include "runtime/core/memory_manager.h"
#include "runtime/core/value.h"

namespace {

// An array value that holds the record without a count of its own.
struct ArrayHandle {
    RValue value;
    explicit ArrayHandle(RValueArray* array) {
        value.pArray = array;
        value.flags = 0;
        value.kind = VALUE_ARRAY;
    }
    // Drops the kind first, so tearing down value cannot take the borrowed array for one it owns.
    ~ArrayHandle() { value.kind = VALUE_UNDEFINED; }
    ArrayHandle(const ArrayHandle&) = delete;
    ArrayHandle& operator=(const ArrayHandle&) = delete;
};

}  // namespace

void Array_NewValue(RValue* out) {
    out->ReleaseIfHeap();
    out->pArray = Array_New();
    out->pArray->m_ownerToken = g_CurrentArrayOwner;
    out->flags = 0;
    out->kind = VALUE_ARRAY;
}

void Array_Store(RValueArray* array, const RValue* value, int index) {
    ArrayHandle handle(array);
    RValue_StoreArrayElement(&handle.value, value, nullptr, index);
}

void Array_SetLength(RValueArray* array, int64_t n) {
    if (n < 0) n = 0;
    if (n == array->m_length) return;
    if (n > array->m_length) {
        Array_Grow(array, n);
        return;
    }
    for (int i = (int)n; i < array->m_length; ++i) {
        RValue_Release(&array->m_elements[i]);
        array->m_elements[i].kind = VALUE_UNDEFINED;
    }
    Array_Shrink(array, (int32_t)n);
}

void Array_DeleteRun(RValueArray* array, int start, int count) {
    int length = array->m_length;
    // A run that begins before the array loses the part in front: start -2 with count 5 removes
    // cells 0 to 2.
    if (start < 0) {
        count += start;
        start = 0;
    }
    if (start >= length || count <= 0) return;
    if (count > length - start) count = length - start;
    for (int i = start; i < start + count; ++i) RValue_Release(&array->m_elements[i]);
    std::memmove(static_cast<void*>(array->m_elements + start), array->m_elements + start + count,
                 sizeof(RValue) * (size_t)(length - start - count));
    // The tail can still hold bit copies of cells that moved down; zeroing it leaves those values
    // a single holder before the shrink.
    std::memset(static_cast<void*>(array->m_elements + length - count), 0, sizeof(RValue) * (size_t)count);
    Array_Shrink(array, length - count);
}

void Array_OpenGap(RValueArray* array, int index, int count) {
    int length = array->m_length;
    if (count <= 0) return;
    // Nothing needs shifting here: length 3, index 5 and count 2 simply grow the array to 7.
    if (index >= length) {
        Array_Grow(array, (int64_t)index + count);
        return;
    }
    if (!Array_Grow(array, (int64_t)length + count)) return;
    std::memmove(static_cast<void*>(array->m_elements + index + count), array->m_elements + index,
                 sizeof(RValue) * (size_t)(length - index));
    std::memset(static_cast<void*>(array->m_elements + index), 0, sizeof(RValue) * (size_t)count);
}

namespace {

struct ComparePair {
    const RValueArray* a;
    const RValueArray* b;
    const ComparePair* outer;
};

bool CompareNested(const RValueArray* a, const RValueArray* b, const ComparePair* outer) {
    if (a == b) return true;
    if (!a || !b || a->m_length != b->m_length) return false;
    // A pair already under comparison further out (arrays that hold themselves)
    // is taken as equal rather than recursing without end.
    for (const ComparePair* p = outer; p; p = p->outer)
        if (p->a == a && p->b == b) return true;
    // Lives on the call stack and links to the enclosing pairs. If a and b each hold only
    // themselves, the nested call finds this pair and returns true.
    ComparePair here{a, b, outer};
    for (int i = 0; i < a->m_length; ++i) {
        const RValue* x = &a->m_elements[i];
        const RValue* y = &b->m_elements[i];
        if (x->Kind() == VALUE_ARRAY && y->Kind() == VALUE_ARRAY) {
            if (!CompareNested(x->pArray, y->pArray, &here)) return false;
        } else if (RValue_Compare(x, y, g_MathEpsilon, false) != 0) {
            return false;
        }
    }
    return true;
}

}  // namespace

bool Array_Compare(const RValueArray* a, const RValueArray* b) { return CompareNested(a, b, nullptr); }
