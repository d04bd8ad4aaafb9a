// Small helpers the graphics builtins share: results made of numbers, and
// matrix arguments read as 16 single-precision floats.
#pragma once

#include <cstdint>

struct RValue;

// result = a new array of the n numbers.
void GfxResult_Reals(RValue& result, const double* values, int32_t n);
void GfxResult_Floats(RValue& result, const float* values, int32_t n);
// The argument when it is an array; null otherwise.
bool GfxArg_IsArray(const RValue& value);
int32_t GfxArg_ArrayLength(const RValue& value);
// Element i of an array argument as a real (0 past its end).
double GfxArg_ArrayReal(const RValue& value, int32_t i);
// The first 16 elements of an array argument, each rounded to single precision.
void GfxArg_Matrix(const RValue& value, float out[16]);
