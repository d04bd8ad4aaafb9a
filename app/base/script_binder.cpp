/*
 * Wraps a compiled script as a method value bound to the given instance and stores it whole in the
 * global variable's slot.
 */
#include "app/base/script_binder.h"

#include "runtime/core/object.h"
#include "runtime/script/variable_access.h"
#include "runtime/script/vm_exec.h"

void App_BindScript(CInstance* self, const NameIdRecord& variable, PFUNC_COMPILED_SCRIPT script) {
    RValue function;
    function.SetUndefinedNoRelease();
    VM_CreateScriptRef(&function, script, self);
    Variable_SetValueDirect(g_GlobalObject, variable.id, ARRAY_INDEX_NONE, &function);
}
