// The application's scripts published under their own names: each binder
// is a script's global code, run once at start, which sets the global
// variable named like the script to a method value of the script bound to
// the global object. The scripts call one another directly; the variables
// make each reachable as a value by its name. Each layer binds its own
// scripts, one line each, in its script_bindings.cpp.
#pragma once

#include "app/compiled_code.h"
#include "runtime/core/stack_trace.h"

// Sets the global `variable` to a method value of `script` bound to self.
void App_BindScript(CInstance* self, const NameIdRecord& variable, PFUNC_COMPILED_SCRIPT script);

#define KXL_BINDER(name)                                                                                    \
    RValue& kxl_GlobalScript_##name(CInstance* self, CInstance*, RValue& result, int, RValue**) {           \
        StackTraceFrame frame("kxl_GlobalScript_" #name, 1);                                                \
        result.SetUndefined();                                                                              \
        App_BindScript(self, g_var_##name, kxl_Script_##name);                                              \
        return result;                                                                                      \
    }
