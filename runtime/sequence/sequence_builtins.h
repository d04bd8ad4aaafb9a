// The sequence, track, keyframe and animation-curve builtins.
#pragma once

#include <cstdint>

#include "runtime/script/builtin_registry.h"

struct SequenceBuiltin {
    const char* name;
    TRoutine routine;
    int32_t argc;
};

// The module's rows, in registration order.
const SequenceBuiltin* SequenceBuiltins_Table(int* count);
// Registers every row (the resource module's registration calls it).
void SequenceBuiltins_Register();
