// Builtins that reach variables and struct members by name or by name hash:
// existence, reads, writes, listing, removal, visiting, static structs and
// deep copies. They sit on variable access by slot: a name becomes a slot id
// and the access goes through Variable_GetValueDirect / Variable_SetValueDirect.
#pragma once

class CInstance;
class QVObjectBase;
struct RValue;

// Registers the builtins in their fixed order (the misc module's variable rows).
void VariableBuiltins_Register();

// The object a target argument designates: a struct value's object, else the
// first instance the target code selects (self, other, all, global, an object
// index or an instance id); null when none.
QVObjectBase* VariableBuiltins_TargetObject(const RValue* target, CInstance* self, CInstance* other);
