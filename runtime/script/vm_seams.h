// Entry points of the script-exception layer that the interpreter uses. Until
// that layer is on this branch, reference errors have a weak interim body in
// vm_seams.cpp (a runtime error) and try blocks are not seen.
#pragma once

#if __has_include("runtime/script/js_exception.h")
#include "runtime/script/js_exception.h"
#define VM_HAVE_SCRIPT_EXCEPTIONS 1
#else
#define VM_HAVE_SCRIPT_EXCEPTIONS 0
void JS_ThrowReferenceError(const char* message);
#endif
