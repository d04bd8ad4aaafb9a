// Builtin variables: names such as x, room or argument0 that scripts use like
// variables while their storage is the runtime's own state. Each has a fixed
// index, its slot id, handed out in registration order; the per-instance
// variables come first, so a slot id below g_BuiltinInstanceVarCount is a
// per-instance variable.
//
// Getter and setter contract:
//  - self is the instance (or struct) of the access; variables that are not
//    per-instance ignore it.
//  - The array index is INT_MIN when the name carries none; an indexed variable
//    clamps it itself, an out-of-range index meaning index 0.
//  - A getter receives the result unset and stores one value; a setter reads
//    the new value. Both return true unless they reported an error.
//  - Setters read numbers through BuiltinVariable_ReadReal and round with
//    BuiltinVariable_Round (nearest, halves to even).
#pragma once

#include <cstdint>

class CInstance;
struct RValue;

using PFUNC_BUILTIN_GET = bool (*)(CInstance* self, int arrayIndex, RValue* result);
using PFUNC_BUILTIN_SET = bool (*)(CInstance* self, int arrayIndex, RValue* value);

struct RVariable {
    char* name;  // owned copy
    PFUNC_BUILTIN_GET getter;
    PFUNC_BUILTIN_SET setter;  // null: read-only
    uint8_t canSet;            // exactly when a setter is present
};

constexpr int BUILTIN_VARIABLE_CAPACITY = 500;
// Indices above this (unsigned) are never builtin variables.
constexpr int BUILTIN_VARIABLE_INDEX_MAX = 9999;

extern int g_BuiltinInstanceVarCount;

// Clears the table and the name map, then registers every variable in the
// fixed start-up order. Called once at start-up.
void Variable_BuiltIn_Init();
void Variable_BuiltIn_RegisterInstanceVars();
void Variable_BuiltIn_RegisterGlobalVars();

// Registers at index = count. A registration beyond 500 is dropped with
// "INTERNAL ERROR: Adding too many variables" in a message box. The flag is
// not used. A name registered again maps to its later index.
void Variable_BuiltIn_Add(const char* name, PFUNC_BUILTIN_GET getter, PFUNC_BUILTIN_SET setter, bool flag);
// The index of a registered name, -1 when none.
int Variable_BuiltIn_Find(const char* name);
// "<unknown built-in variable>" outside 0..count-1.
const char* Variable_BuiltIn_GetName(int index);
int Variable_BuiltIn_Count();
// The entry of a registered index, null otherwise.
const RVariable* Variable_BuiltIn_Entry(int index);
// Result unset first; false for an index above 9999 (negative ones too) or
// one that names no entry; else the getter's answer.
bool Variable_BuiltIn_Get(CInstance* self, int index, int arrayIndex, RValue* result);
// False for an index above 9999, one that names no entry, or a read-only
// entry; else the setter's answer.
bool Variable_BuiltIn_Set(CInstance* self, int index, int arrayIndex, RValue* value);
// Frees every name, empties the table and frees the global-slot flag table.
void Variable_BuiltIn_Clear();

// Where the registry's message box goes; the dialog layer installs its own.
// Returns the previous one; null restores the default (the debug console).
using BuiltinVariableMessageFn = void (*)(const char* text);
BuiltinVariableMessageFn Variable_BuiltIn_SetMessageBox(BuiltinVariableMessageFn show);

// A number value unchanged, any other kind through the conversion to a real
// (which reports its own errors).
double BuiltinVariable_ReadReal(const RValue* value);
// Nearest integer, halves to even (2.5 -> 2, 3.5 -> 4, -2.5 -> -2).
double BuiltinVariable_Round(double value);
int32_t BuiltinVariable_RoundInt(const RValue* value);
