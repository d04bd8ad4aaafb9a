// An argument list that compiled code builds for a call: at least one slot,
// in one block holding the array of value pointers followed by the values.
// Slots past the given count are undefined.
#pragma once

#include <cstdint>

struct RValue;

struct ScriptArgs {
    int32_t m_count;    // slots, at least 1
    RValue** m_values;  // m_count pointers, then the m_count values they point to

    ScriptArgs(int32_t count, const RValue* const* values);
    ~ScriptArgs();
    ScriptArgs(const ScriptArgs&) = delete;
    ScriptArgs& operator=(const ScriptArgs&) = delete;

    RValue* const* Pointers() const { return m_values; }
};
