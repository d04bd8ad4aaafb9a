// Variable references of the interpreter: decoding the 32-bit reference with
// its popped index and scope, and reading or writing by scope.
//
// Reference bits: 0-26 slot, 28 write mode, 29 scope in the word's immediate
// (else an int32 popped), 30 instance id counted from 100000, 31 clear: an
// array index is popped (reads with bits 31 and 28 set pop one and may grow).
#pragma once

#include <cstdint>

class CInstance;
struct RValue;
struct VMFrame;

// Scope codes.
enum : int32_t {
    VM_SCOPE_SELF = -1,
    VM_SCOPE_OTHER = -2,
    VM_SCOPE_ALL = -3,
    VM_SCOPE_NOONE = -4,
    VM_SCOPE_GLOBAL = -5,
    VM_SCOPE_BUILTIN = -6,
    VM_SCOPE_LOCAL = -7,
    VM_SCOPE_IMPLICIT = -8,
    VM_SCOPE_STACK_TARGET = -9,
    VM_SCOPE_STACK_CONTAINER = -10,
    VM_SCOPE_ENCLOSING_ARGUMENT = -13,
    VM_SCOPE_UNSET = -14,
    VM_SCOPE_ARGUMENTS = -15,
    VM_SCOPE_STATIC = -16,
};

// Pushes the value a reference names (Push of type 5).
uint8_t* VM_PushVariable(uint32_t reference, uint32_t word, uint8_t* sp, VMFrame* frame);
// Stores into what a reference names. value null: the reference's pops come
// first and the value (by the word's second type) is popped after them.
uint8_t* VM_StoreVariable(uint32_t reference, uint32_t word, uint8_t* sp, VMFrame* frame, RValue* value,
                          bool);
// Writes value (consumed) into a local's slot or element.
void VM_StoreLocal(VMFrame* frame, int32_t slot, int32_t index, RValue* value);
bool VM_PopAssignedValue(int type, uint8_t** sp, RValue* out);

// A builtin variable's getter (self may be null); false when it failed.
bool VM_BuiltinGet(int index, CInstance* self, int arrayIndex, RValue* out);
// The name of a variable slot for messages ("<unknown>" when none).
const char* VM_SlotName(int32_t slot);
