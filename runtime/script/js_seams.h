// Entry points the object layer's calls reach in the script runtime, declared
// as their owners define them.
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


