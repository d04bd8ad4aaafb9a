// Interim bodies of what the interpreter needs from layers still to come.
#include "runtime/script/vm_seams.h"

#include "runtime/core/error_report.h"

#if !VM_HAVE_SCRIPT_EXCEPTIONS
// Interim: a reference error is reported as a runtime error.
__attribute__((weak)) void JS_ThrowReferenceError(const char* message) { Error_Report("%s", message); }
#endif
