// An argument list that compiled code builds for a call: at least one slot,
// in one block holding the array of value pointers followed by the values.
// Slots past the given count are undefined.
#pragma once

#include <cstdint>

struct RValue;
class CInstance;

struct ScriptArgs {
    int32_t m_count;    // slots, at least 1
    RValue** m_values;  // m_count pointers, then the m_count values they point to

    ScriptArgs(int32_t count, const RValue* const* values);
    ~ScriptArgs();
    ScriptArgs(const ScriptArgs&) = delete;
    ScriptArgs& operator=(const ScriptArgs&) = delete;

    RValue* const* Pointers() const { return m_values; }
};

// Builtins read their arguments straight from the array, and some read
// positions past the count they were given: an optional argument of a builtin
// that takes any number read without a look at the count, a fixed count
// called short through a function value. Every call of a builtin goes through
// Native_CallBuiltin, which lends the builtin at least its declared count of
// slots (NATIVE_ARGUMENT_FLOOR when it takes any number, -1, or the caller
// does not know), those past the caller's count undefined, so such a read sees
// undefined instead of whatever lies beyond the caller's array. A call with
// enough arguments gets the caller's array itself; a short one gets a bitwise
// copy that is copied back afterwards (also when an error unwinds), so the
// caller still owns, and releases, exactly the values it passed. The floor is
// the sixteen argument variables a script can name.
constexpr int NATIVE_ARGUMENT_FLOOR = 16;
using NativeBuiltinRoutine = void (*)(RValue& result, CInstance* self, CInstance* other, int argc,
                                      RValue* args);
void Native_CallBuiltin(NativeBuiltinRoutine function, int declaredCount, RValue& result, CInstance* self,
                        CInstance* other, int argc, RValue* args);
