// ORVENA's compiled code: the functions and name-id records of the list in
// compiled_code.def, and the descriptor that hands them to the runtime.
//   g_ref_<fn>    the record of entry fn (its script id once bound)
//   g_var_<name>  the slot id of a variable
//   g_fn_<name>   the index of a builtin function
#pragma once

#include "runtime/script/compiled_code.h"

#define KXL_SCRIPT(fn)                                                              \
    RValue& fn(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args); \
    extern NameIdRecord g_ref_##fn;
#define KXL_EVENT(fn)                                                      \
    void fn(CInstance* self, CInstance* other, CCode* code, RValue* result); \
    extern NameIdRecord g_ref_##fn;
#define KXL_VARIABLE(name) extern NameIdRecord g_var_##name;
#define KXL_BUILTIN_VARIABLE(name) extern NameIdRecord g_var_##name;
#define KXL_FUNCTION(name) extern NameIdRecord g_fn_##name;
#include "app/compiled_code.def"

// The descriptor to install with Code_SetCompiledCode before the runtime
// starts; the first call also wires the app's layers together.
const CompiledCodeInfo* App_CompiledCode();
