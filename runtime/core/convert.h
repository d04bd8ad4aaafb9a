// Conversions of values to numbers, integers and truth values.
#pragma once

#include <cstdint>

struct RValue;

double RValue_ToReal(const RValue* value);
int32_t RValue_ToInt32(const RValue* value);
int64_t RValue_ToInt64(const RValue* value);
bool RValue_ToBool(const RValue* value);
