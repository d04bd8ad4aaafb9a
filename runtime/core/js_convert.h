// Script value conversions and comparisons under the object model: to
// primitives, numbers, texts, truth values and 32-bit integers; loose, strict
// and relational comparison. Status answers: 0 done, 1 failed without a
// script exception, 2 a script exception is pending (callers pass 1 and 2 on).
//
// Objects convert through their "valueOf" and "toString" methods, read along
// the prototype chain (accessors through their getters) and called with the
// object as self and other.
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
bool JS_ToBoolean(const RValue* value);
bool JS_IsCallable(const RValue* value);
// out becomes a number: ECMAScript ToInt32 and ToUint32 of JS_ToNumber's answer.
int JS_ToInt32(RValue* out, const RValue* value);
int JS_ToUint32(RValue* out, const RValue* value);
// *out becomes 1.0 or 0.0.
int JS_LooseEquals(double* out, const RValue* left, const RValue* right);
bool JS_StrictEquals(const RValue* left, const RValue* right);
// out becomes the number 1 (true) or 0 (false), or undefined when a number is NaN.
int JS_RelationalCompare(RValue* out, const RValue* left, const RValue* right, bool leftFirst);

class QVObjectBase;
// The member of that name on the object or along its prototype chain, without
// adding anything; null when there is none.
RValue* JS_FindMember(QVObjectBase* object, const char* name);
// Calls a function object with self as self and other and no arguments;
// false when the value is not a function object.
bool JS_CallWithoutArguments(const RValue* function, QVObjectBase* self, RValue* result);
