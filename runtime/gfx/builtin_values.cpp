/*
 * Turns C++ numbers into script arrays and reads script arrays back; the readers answer 0 for
 * whatever is absent, so callers need no checks of their own.
 */
#include "runtime/gfx/builtin_values.h"

#include "runtime/core/array.h"
#include "runtime/core/value.h"

void GfxResult_Reals(RValue& result, const double* values, int32_t n) {
    RValue array;
    array.pArray = Array_New();
    array.flags = 0;
    array.kind = VALUE_ARRAY;
    // Stored from the last element so the array grows once.
    for (int32_t i = n - 1; i >= 0; --i) {
        RValue element(values[i]);
        RValue_StoreArrayElement(&array, &element, nullptr, i);
    }
    result = array;
}

void GfxResult_Floats(RValue& result, const float* values, int32_t n) {
    double reals[64];
    // The stack buffer holds 64 reals, so a longer input is cut: 70 floats give an array of 64.
    if (n > 64) n = 64;
    for (int32_t i = 0; i < n; ++i) reals[i] = values[i];
    GfxResult_Reals(result, reals, n);
}

bool GfxArg_IsArray(const RValue& value) { return value.Kind() == VALUE_ARRAY && value.pArray; }

int32_t GfxArg_ArrayLength(const RValue& value) { return GfxArg_IsArray(value) ? Array_Length(value.pArray) : 0; }

double GfxArg_ArrayReal(const RValue& value, int32_t i) {
    // A value that isn't an array has length 0, so it ends here too.
    if (i < 0 || i >= GfxArg_ArrayLength(value)) return 0.0;
    const RValue* element = Array_ElementAt(value.pArray, i);
    if (element->kind == VALUE_NUMBER) return element->val;
    return RValue_ToReal(element);
}

void GfxArg_Matrix(const RValue& value, float out[16]) {
    // An array of 10 elements fills out[0] to out[9] and leaves the last six at 0.
    for (int32_t i = 0; i < 16; ++i) out[i] = float(GfxArg_ArrayReal(value, i));
}
