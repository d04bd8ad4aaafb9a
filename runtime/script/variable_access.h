// Variable access by slot id and target: the one road from a slot id and a
// target to a value, for compiled code and the interpreter alike.
//
// Slot ids below g_BuiltinInstanceVarCount are per-instance builtin variables
// when the object is an instance (their getter and setter run); every other
// slot id is a member of the object. An array index of INT_MIN means the
// whole value.
//
// Targets: a struct value (instances included) is the object itself; any
// other value is a target code: -1 self, -2 other, -3 all, -4 noone, -5
// global, 0..99999 an object index, 100000 and above an instance id.
//
// Write mode and grow go unchanged to the element access: in write mode the
// result becomes a reference to the element, for nested array writes.
#pragma once

#include <cstdint>

class CInstance;
class QVObjectBase;
struct RValue;

constexpr int32_t TARGET_SELF = -1;
constexpr int32_t TARGET_OTHER = -2;
constexpr int32_t TARGET_ALL = -3;
constexpr int32_t TARGET_NOONE = -4;
constexpr int32_t TARGET_GLOBAL = -5;
constexpr int32_t TARGET_INSTANCE_BASE = 100000;

// Set when a target selected no instance; read to choose an error message.
extern bool g_VariableInstanceNotFound;

bool Variable_GetValueDirect(QVObjectBase* object, int slot, int arrayIndex, RValue* result, bool writeMode,
                             bool grow);
// Builtin setters, read-only refusal and the managed-write check apply.
bool Variable_SetValueDirect(QVObjectBase* object, int slot, int arrayIndex, RValue* value);

bool Variable_GetValue(RValue* target, int slot, int arrayIndex, RValue* result, bool writeMode, bool grow);
bool Variable_GetValueById(int target, int slot, int arrayIndex, RValue* result, bool writeMode, bool grow);
bool Variable_GetValueByObject(int objectIndex, int slot, int arrayIndex, RValue* result, bool writeMode,
                               bool grow);
bool Variable_GetValueSelfOther(RValue* target, int slot, int arrayIndex, RValue* result, CInstance* self,
                                CInstance* other);
// As the by-id read, but reports nothing: a target that selects nothing sets
// g_VariableInstanceNotFound and fails.
bool Variable_TryGetValueById(int target, int slot, int arrayIndex, RValue* result, bool writeMode, bool grow);
bool Variable_TryGetValueByObject(int objectIndex, int slot, int arrayIndex, RValue* result, bool writeMode,
                                  bool grow);

bool Variable_SetValue(RValue* target, int slot, int arrayIndex, RValue* value);
// Writes the member itself into every selected instance: no builtin setters,
// no managed-write check.
bool Variable_SetValueById(int target, int slot, int arrayIndex, RValue* value);
bool Variable_SetValueChecked(RValue* target, int slot, int arrayIndex, RValue* value);
// Variable_SetValueDirect on every selected instance; the last write's answer.
bool Variable_SetValueByIdChecked(int target, int slot, int arrayIndex, RValue* value);

// The object that dot access through a numeric target reaches; null after a report.
QVObjectBase* Variable_ResolveTarget(int target);
// Text naming what the target selects, for the interpreter's messages.
const char* Variable_GetTargetName(CInstance* self, CInstance* other, int target, int slot);

// The checked read of compiled code: a target code (self and other already
// made ids), reported on failure with the by-id messages.
bool VM_GetVariableChecked(int target, int slot, int arrayIndex, RValue* result);

// The value drops its old content and holds a new empty array; the write
// barrier names the writer.
void Variable_MakeEmptyArray(RValue* value, QVObjectBase* writer);

// The own member of an object for a slot (slot array or member map), without
// adding one; null when there is none.
RValue* Variable_FindOwnMember(QVObjectBase* object, int slot);
