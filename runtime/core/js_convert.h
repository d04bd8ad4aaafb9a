// Script value conversions under the object model: to primitives, numbers,
// texts and truth values. Status answers: 0 done, 1 failed without a script
// exception, 2 a script exception is pending (callers pass 1 and 2 on).
//
// What is here is what the value conversions and printing need: every
// primitive kind converts fully; a struct converts as an object whose
// "valueOf" and "toString" cannot be found yet, because reading members by
// name and calling function objects arrive with the script-object layer.
#pragma once

#include <cstdint>

struct RValue;

// Conversion hints: 1 string; 0, 7 and 10 number; anything else default.
enum : int { JS_HINT_NUMBER = 0, JS_HINT_STRING = 1, JS_HINT_DEFAULT = 2 };

int F_JS_ToPrimitive(RValue* out, const RValue* value, int hint);
// out becomes a number (an int64 for a hexadecimal text that needs one, or
// for any hexadecimal text with int64Preference); kinds without a number
// leave out as the caller set it.
int JS_ToNumber(RValue* out, const RValue* value, bool int64Preference);
// out becomes a string: "NaN", "Infinity", "-Infinity", "0" for both zeros,
// else the shortest round-trip text of the number.
int JS_ToString(RValue* out, const RValue* value);
bool JS_IsCallable(const RValue* value);
