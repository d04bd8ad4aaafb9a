// Calls a builtin by name as a script would, with no instance; a name the
// registry does not know fails the test.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "runtime/core/value.h"
#include "runtime/script/builtin_registry.h"

inline RValue CallBuiltin(const char* name, std::vector<RValue> args) {
    RValue result;
    int index = Code_Function_FindBuiltin(name);
    EXPECT_GE(index, 0) << name;
    Builtin_Call(index, result, nullptr, nullptr, int(args.size()), args.data());
    return result;
}
