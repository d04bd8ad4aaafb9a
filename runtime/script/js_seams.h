// Entry points of parts of the script runtime that are not built yet, with
// interim bodies in js_seams.cpp. Each is declared as its owner will define
// it; the owner replaces the interim body, and nothing else here changes.
#pragma once

#include <cstdint>

class CCode;
class CInstance;
class QVObjectBase;
struct RValue;

// The interpreter: runs a code object's bytecode with self, other, the Locals
// struct, the arguments and the arguments object (undefined when none),
// writing the function's result into result when it is not null.
// Defined by the interpreter.
void VM_ExecCode(CCode* code, CInstance* self, CInstance* other, RValue* result, QVObjectBase* locals, int argc,
                 RValue* args, RValue* argumentsObject);

// Instance iteration: the first instance a target code selects (-1 self,
// -2 other, -3 all, an object index with its descendants, an instance id),
// or null. Interim: self, other, an alive instance by id, and the first
// eligible instance of the room or of an object's list; the changed-object
// and activation-change lists are not looked at.
CInstance* Instance_FirstOfTarget(CInstance* self, CInstance* other, int32_t target);


