// Conversions of values to numbers, integers, truth values, pointers and hash
// keys, and the text parsers they use. Each conversion reports a value it
// cannot convert through Error_Report; when reporting returns (errors
// suppressed) it answers 0 or false. A string without a record or text
// converts to 0 (false) without an error.
#pragma once

#include <cstdint>

struct RValue;

double RValue_ToReal(const RValue* value);
int32_t RValue_ToInt32(const RValue* value);
int64_t RValue_ToInt64(const RValue* value);
bool RValue_ToBool(const RValue* value);
int64_t RValue_ToPtr(const RValue* value);
// A 32-bit key for hash tables.
uint32_t RValue_ToHash(const RValue* value);

// Parsers: each reads a prefix of a NUL-terminated text, ignores what follows
// it, and returns whether anything was parsed. A text starting with "0b" is
// read in base 2 from its third character.
bool Text_ToReal(const char* text, double* out);
bool Text_ToInt32(const char* text, int32_t* out);
bool Text_ToInt64(const char* text, int64_t* out);
// A number is true above 0.5; else "true" or "false" in any letter case.
bool Text_ToBool(const char* text, bool* out);

// Truncation toward zero of a double; a value outside the int32 range and NaN
// give INT32_MIN (the hardware's answer, which scripts rely on).
inline int32_t Real_ToInt32(double value) {
    if (value > -2147483649.0 && value < 2147483648.0) return (int32_t)value;
    return INT32_MIN;
}
// Truncation toward zero; NaN gives 0 and values beyond the int64 range
// (infinities included) the nearest limit.
inline int64_t Real_ToInt64(double value) {
    if (value != value) return 0;
    if (value >= 9223372036854775808.0) return INT64_MAX;
    if (value < -9223372036854775808.0) return INT64_MIN;
    return (int64_t)value;
}

// Reads one typed constant of interpreter code at position into value and
// returns the position after it: 0 double, 1 float, 2 int32, 3 int64 (all
// numbers), 4 int32 as a bool, 5 a whole 16-byte value, 6 a string record
// (its count is not raised), 9 undefined. Flags are left as they are, and an
// unknown type reads nothing.
const uint8_t* VM_LoadTypedValue(RValue* value, int type, const uint8_t* position);
