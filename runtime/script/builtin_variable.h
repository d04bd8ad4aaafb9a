// Builtin variables by name and index. Only the name side is here so far
// (registration, lookup by name, name of an index): enough for binding
// variable names to slots at load. Getters, setters and the start-up list
// come with the builtin variables themselves.
#pragma once

class CInstance;
struct RValue;

using PFUNC_BUILTIN_GET = bool (*)(CInstance* self, int arrayIndex, RValue* result);
using PFUNC_BUILTIN_SET = bool (*)(CInstance* self, int arrayIndex, RValue* value);

// Registers at index = count; more than 500 registrations are dropped.
void Variable_BuiltIn_Add(const char* name, PFUNC_BUILTIN_GET getter, PFUNC_BUILTIN_SET setter, bool flag);
// The index of a registered name, -1 when none.
int Variable_BuiltIn_Find(const char* name);
// "<unknown built-in variable>" outside 0..count-1.
const char* Variable_BuiltIn_GetName(int index);
int Variable_BuiltIn_Count();
void Variable_BuiltIn_Clear();
