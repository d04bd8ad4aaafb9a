// The expression and condition scripts published under their own names: each
// binder is its script's global code, run once at start, which sets the
// global variable named like the script to a method value of the script
// bound to the global object. The interpreter's scripts call one another
// directly; the variables make each reachable as a value by its name.
#include "app/compiled_code.h"
#include "runtime/core/object.h"
#include "runtime/core/stack_trace.h"
#include "runtime/script/variable_access.h"
#include "runtime/script/vm_exec.h"

namespace {

void Bind(CInstance* self, const NameIdRecord& variable, PFUNC_COMPILED_SCRIPT script) {
    RValue function;
    function.SetUndefinedNoRelease();
    VM_CreateScriptRef(&function, script, self);
    Variable_SetValueDirect(g_GlobalObject, variable.id, ARRAY_INDEX_NONE, &function);
}

}  // namespace

#define EXPR_BINDER(name)                                                                         \
    RValue& kxl_GlobalScript_##name(CInstance* self, CInstance*, RValue& result, int, RValue**) { \
        StackTraceFrame frame("kxl_GlobalScript_" #name, 1);                                      \
        result.SetUndefined();                                                                    \
        Bind(self, g_var_##name, kxl_Script_##name);                                              \
        return result;                                                                            \
    }
EXPR_BINDER(cal_var_and_const)
EXPR_BINDER(tokenizza_espressione)
EXPR_BINDER(calculate_bl)
EXPR_BINDER(remove_empty_cells)
EXPR_BINDER(string_is_real)
EXPR_BINDER(calculate_string_permessive)
EXPR_BINDER(calculate_expression_in_string)
EXPR_BINDER(tokenizza_boolean)
EXPR_BINDER(deactivate_while)
EXPR_BINDER(tokenizza_boolean_while)
EXPR_BINDER(boolean_parse)
EXPR_BINDER(calculate_boolean)
EXPR_BINDER(window_command_hook_init)
