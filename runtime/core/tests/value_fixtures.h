// Small makers of values for the core tests.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "runtime/core/array.h"
#include "runtime/core/value.h"

// Stores the payload bits and the kind as given. A pointer kind with payload 0 therefore has no
// record behind it, which the tests use for recordless arrays and null structs.
inline RValue MakeValue(uint32_t kind, int64_t payload = 0) {
    RValue v;
    v.v64 = payload;
    v.kind = kind;
    return v;
}
inline RValue MakeInt32(int32_t i) {
    RValue v = MakeValue(VALUE_INT32);
    v.v32 = i;
    return v;
}
// The type fills the upper half: type 0x1000003 with index 5 gives 0x0100000300000005. The cast of
// the index keeps the sign bits of a negative one out of the type.
inline RValue MakeRef(uint32_t type, int32_t index) {
    return MakeValue(VALUE_REF, (int64_t)(((uint64_t)type << 32) | (uint32_t)index));
}
inline RValue MakeString(const char* text) {
    RValue v;
    RValue_SetString(&v, text);
    return v;
}
inline RValue MakeBool(double payload) {
    RValue v(true);
    v.val = payload;
    return v;
}
// A new array value holding runtime copies of the given values.
inline RValue MakeArray(std::initializer_list<RValue> elements) {
    RValue v = MakeValue(VALUE_ARRAY);
    v.pArray = Array_New();
    // The elements must exist before the loop copies into them.
    Array_Grow(v.pArray, (int64_t)elements.size());
    int i = 0;
    for (const RValue& element : elements) RValue_Copy(&v.pArray->m_elements[i++], &element);
    return v;
}
