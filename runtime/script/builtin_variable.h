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
struct NameIdRecord;
struct RValue;

using PFUNC_BUILTIN_GET = bool (*)(CInstance* self, int arrayIndex, RValue* result);
using PFUNC_BUILTIN_SET = bool (*)(CInstance* self, int arrayIndex, RValue* value);

struct RVariable {
    char* name;  // owned copy
    PFUNC_BUILTIN_GET getter;
    PFUNC_BUILTIN_SET setter;  // null: read-only
    uint8_t canSet;            // exactly when a setter is present
    // The instance's field the getter returns as a number and no more
    // (InstanceVariables_PlainField), kept with the getter; null for others.
    float CInstance::*plain;
};

constexpr int BUILTIN_VARIABLE_CAPACITY = 500;
// Indices above this (unsigned) are never builtin variables.
constexpr int BUILTIN_VARIABLE_INDEX_MAX = 9999;

extern int g_BuiltinInstanceVarCount;

// Clears the table and the name map, then registers every variable in the
// fixed start-up order, each with the accessors bound to it. Called once at
// start-up.
void Variable_BuiltIn_Init();
void Variable_BuiltIn_RegisterInstanceVars();
void Variable_BuiltIn_RegisterGlobalVars();

// Binding. The ordered list of names lives with the registry (the order fixes
// every slot id); a variable whose state another area owns comes with neutral
// accessors (reads undefined, writes dropped) until that area binds its own at
// install. A row's binding outlives runs and replaces the registered entry at
// once when the table is built already. Binding a name the list lacks, or
// giving a setter to a read-only name (or none to a writable one), is a wiring
// mistake: reported in the message box and ignored.
struct BuiltinVariableBinding {
    const char* name;
    PFUNC_BUILTIN_GET getter;
    PFUNC_BUILTIN_SET setter;  // null exactly for a read-only name
};
void Variable_BuiltIn_Bind(const BuiltinVariableBinding* rows, int count);
template <int N>
void Variable_BuiltIn_Bind(const BuiltinVariableBinding (&rows)[N]) {
    Variable_BuiltIn_Bind(rows, N);
}
// The names another area binds that are still unbound, and that area.
struct BuiltinVariableWaiting {
    const char* name;
    const char* owner;
};
int Variable_BuiltIn_WaitingCount();
BuiltinVariableWaiting Variable_BuiltIn_Waiting(int index);
// Every row back to its neutral or own accessors (tests).
void Variable_BuiltIn_ForgetBindings();

// The ordered list itself. A row names its variable, its accessors (the
// script runtime's own, or the neutral ones a row of another area starts
// with: a read-only row has no setter) and, for a row another area binds, that
// area.
struct BuiltinVariableRow {
    const char* name;
    PFUNC_BUILTIN_GET getter;
    PFUNC_BUILTIN_SET setter;
    const char* owner;  // null: the script runtime's own accessors
};
int Variable_BuiltIn_ListCount();
const BuiltinVariableRow& Variable_BuiltIn_ListRowAt(int index);
// The row of a name, null when the list has none.
const BuiltinVariableRow* Variable_BuiltIn_ListRow(const char* name);
// Registers a row with the accessors bound to it, or its own.
void Variable_BuiltIn_RegisterRow(const BuiltinVariableRow& row);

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
// How many times any entry's getter changed (a registration, a binding, the
// table emptied): a reader that keeps the answer of
// Variable_BuiltIn_PlainFields asks again once it moved.
uint32_t Variable_BuiltIn_GetterChanges();
// The instance's field each of `count` variables reads (RVariable::plain)
// into its place in `fields`, for a reader that reads those fields itself:
// false, the fields left unsaid, where any of them is no per-instance
// variable whose getter returns its field as it is.
bool Variable_BuiltIn_PlainFields(const NameIdRecord* const* variables, int count, float CInstance::** fields);
// Variable_BuiltIn_Get of each of `count` variables (no array index) into
// its place in `into`, for a reader of many at once: a per-instance
// variable of an instance whose getter returns a field as it is is read
// from the field, with the same value.
void Variable_BuiltIn_GetEach(CInstance* self, const NameIdRecord* const* variables, int count, RValue* into);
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
