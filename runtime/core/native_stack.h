// How much native stack the calling thread has left. Code whose recursion
// follows its input (interpreted code entering the interpreter again, an
// expression's nested groups) stops before the stack's end by asking this,
// rather than by a fixed depth: the stack a thread gets (the shell's limit,
// a thread's own size, a sanitizer's larger frames) is not known beforehand.
#pragma once

#include <cstddef>

// Bytes between the caller's frame and the lowest address of this thread's
// stack; as good as unbounded when the system does not say where that is.
size_t NativeStack_Left();
