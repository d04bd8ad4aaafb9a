// Script value conversions under the object model: to primitives, numbers,
// texts and truth values. Status answers: 0 done, 1 failed without a script
// exception, 2 a script exception is pending (callers pass 1 and 2 on).
//
// Every primitive kind converts fully. A struct's "valueOf" and "toString"
// are found on the object or its prototypes and called when they are
// function objects of compiled scripts or builtins; interpreted functions
// need the interpreter's call path and count as not callable here until then.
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

class QVObjectBase;
// The member of that name on the object or along its prototype chain, without
// adding anything; null when there is none.
RValue* JS_FindMember(QVObjectBase* object, const char* name);
// Calls a function object with self as self and other and no arguments;
// false when it cannot be called here.
bool JS_CallWithoutArguments(const RValue* function, QVObjectBase* self, RValue* result);
