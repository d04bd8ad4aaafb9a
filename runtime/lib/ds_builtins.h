// Shared pieces of the data-structure builtins (the bindings): reading a
// handle argument and writing results.
#pragma once

#include <cstdint>

#include "runtime/core/value.h"
#include "runtime/lib/ds.h"
#include "runtime/script/arg_getters.h"
#include "runtime/script/builtin_registry.h"

// The structure named by argument pos, reporting a wrong type or an invalid
// reference; null (after a suppressed report) when there is none.
void* DsArg_Structure(RValue* args, int pos, int kind);
// The slot index named by argument pos, validated the same way.
int32_t DsArg_Index(RValue* args, int pos, int kind);

// A copy of value with the top byte of its kind word cleared (no marks).
void DsResult_Plain(RValue& result, const RValue* value);
// A copy of value, or undefined when there is none.
void DsResult_CopyOrUndefined(RValue& result, const RValue* value);
void DsResult_Text(RValue& result, char* text);  // takes the text and frees it

template <class T, int Kind>
T* DsArg(RValue* args, int pos = 0) {
    return static_cast<T*>(DsArg_Structure(args, pos, Kind));
}

// The builtins that every structure kind T (of handle kind Kind) has alike.

// Adds each argument after the handle to the structure, in order.
template <class T, int Kind, void (T::*Add)(const RValue*)>
BUILTIN_ROUTINE(DsBuiltin_AddEach) {
    if (argc < 2) return;
    T* structure = DsArg<T, Kind>(args);
    if (!structure) return;
    for (int i = 1; i < argc; ++i) (structure->*Add)(&args[i]);
}

template <class T, int Kind>
BUILTIN_ROUTINE(DsBuiltin_Copy) {
    T* destination = DsArg<T, Kind>(args, 0);
    T* source = DsArg<T, Kind>(args, 1);
    if (destination && source) destination->CopyFrom(source);
}

template <class T, int Kind>
BUILTIN_ROUTINE(DsBuiltin_Size) {
    if (T* structure = DsArg<T, Kind>(args)) result = (double)structure->Size();
}

template <class T, int Kind>
BUILTIN_ROUTINE(DsBuiltin_Empty) {
    if (T* structure = DsArg<T, Kind>(args)) result = structure->Empty() ? 1.0 : 0.0;
}

template <class T, int Kind>
BUILTIN_ROUTINE(DsBuiltin_Write) {
    if (T* structure = DsArg<T, Kind>(args)) DsResult_Text(result, structure->WriteText());
}

// (handle, text [, legacy]): a priority queue's legacy flag is a boolean, the
// others' a number above 0.
template <class T, int Kind>
BUILTIN_ROUTINE(DsBuiltin_Read) {
    T* structure = DsArg<T, Kind>(args);
    const char* text = QVGetString(args, 1);
    bool legacy = argc > 2 && (Kind == DS_KIND_PRIORITY ? QVGetBool(args, 2) : QVGetInt32(args, 2) > 0);
    if (structure) structure->ReadText(text, legacy);
}

// Registration of the builtins defined in the second file, in table order.
void DsBuiltins_RegisterStacks();
void DsBuiltins_RegisterQueues();
void DsBuiltins_RegisterPriorities();
void DsBuiltins_RegisterGrids();
