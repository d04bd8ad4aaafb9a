// The check of interpreter code that comes from outside the program (the
// debugger link's watches and breakpoint conditions) before any of it runs.
//
// The interpreter trusts its code: the type bits of an instruction say what
// the items it pops are, and a handler reads them as that (a pointer, a
// string record, a with-block's record). Code of the game was made by its
// compiler; code from a peer may say anything, so it runs only when every
// path through it keeps what the handlers assume:
//  - every instruction is one of the forms listed in vm_verify.cpp, whole
//    inside the code, with the operand its handler reads;
//  - every item an instruction pops is there and of the type it names, and
//    a path reaching an instruction again brings the same stack;
//  - what a with-block pushes is popped only by its end, and nothing else
//    reads or copies it;
//  - every branch lands on an instruction or on the code's end, and only a
//    with-block's end branches back (it visits each instance once), so the
//    code always comes to its end;
//  - the code ends (by a return, an exit or its last instruction) with
//    nothing but its result on the stack;
//  - the stack never holds more than a bounded number of items;
//  - no instruction reads a variable kept per instance without an instance
//    (the builtin push reads its variable for none).
// Forms whose stack effect depends on values seen only while running (a
// scope taken from the stack that was not pushed as a constant, a function
// id from the stack, the array-pointer instructions) are refused whole.
#pragma once

#include <cstdint>
#include <string>

// True when the code may run; otherwise why names the first fault found
// (its offset and what is wrong).
bool VM_VerifyCode(const uint8_t* code, int32_t size, std::string* why = nullptr);
