// Builtins called by name as compiled code calls them, with raised errors
// turned into exceptions so a test reads their message.
#pragma once

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "runtime/core/error_report.h"
#include "runtime/core/value.h"
#include "runtime/script/builtin_registry.h"

struct RaisedError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

inline void RaiseErrorsAsExceptions() {
    Error_SetRaiseHandler([](const char* message) { throw RaisedError(message); });
}

// The message of a raised error, or "" when none; the result goes to out only
// when the call returned.
inline std::string CallBuiltin(const char* name, std::vector<RValue> args = {}, RValue* out = nullptr) {
    int index = Code_Function_FindBuiltin(name);
    EXPECT_GE(index, 0) << name;
    if (index < 0) return std::string("no builtin ") + name;
    RValue result;
    result.kind = VALUE_UNDEFINED;
    try {
        Code_Function_Entry(index)->m_routine(result, nullptr, nullptr, int(args.size()), args.data());
    } catch (const RaisedError& e) {
        return e.what();
    }
    if (out) *out = result;
    return "";
}
