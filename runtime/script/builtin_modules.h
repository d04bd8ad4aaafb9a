// Start-up registration of every builtin. InitKXLFunctions runs the steps of
// an order it is handed, each step's registration functions in the order they
// are listed, because a builtin's index follows from the order of registration.
// The program's order is written once, in its composition root.
#pragma once

#include <vector>

#include "runtime/script/builtin_registry.h"

// A function that registers one module's builtins (or a family of them).
using BuiltinRegistration = void (*)();

// One start-up step: the line written before it and what it registers.
struct BuiltinStep {
    const char* log;
    std::vector<BuiltinRegistration> registrations;
};
using BuiltinOrder = std::vector<BuiltinStep>;

// Set by "-steam" or the game header's flag bit 12: the misc module then leaves
// out external_define, external_call and external_free.
extern bool g_WithholdExternalBuiltins;

// Where InitKXLFunctions writes its step lines (the verbose console); returns
// the previous sink. Null writes nothing.
using BuiltinLogSink = void (*)(const char* text);
BuiltinLogSink Builtin_SetLogSink(BuiltinLogSink sink);

// Registers every step of the order, writing each step's line first and
// "Fini\n" last; a name registered twice is written as a warning line.
void InitKXLFunctions(const BuiltinOrder& order);

// Checking mode. A few builtins come in a validating and a fast variant; their
// module registers the validating one and hands both here. Only the names of
// the fixed checked list are accepted (false otherwise).
bool Builtin_AddCheckedVariants(const char* name, TRoutine checked, TRoutine fast);
// Stores the mode and puts the matching variant of each listed builtin in place.
void Builtin_SetCheckedMode(bool checked);
bool Builtin_IsCheckedMode();
