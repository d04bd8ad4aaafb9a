// Calls by function id: 100000 + n is script n, anything below the builtin
// count a builtin, anything else (negative ids too) a script that does not
// exist. The argument count a called script reads is the one passed on, for
// the length of the call only.
#include "runtime/assets/script_builtins.h"

#include <cstring>
#include <vector>

#include "runtime/core/array.h"
#include "runtime/core/error_report.h"
#include "runtime/core/object.h"
#include "runtime/core/script_args.h"
#include "runtime/core/value.h"
#include "runtime/script/arg_getters.h"
#include "runtime/script/builtin_registry.h"
#include "runtime/script/script.h"
#include "runtime/script/vm_interp.h"

namespace {

int32_t FunctionId(RValue* args) {
    return QVGetRefIndex(args, 0, REFTYPE_SCRIPT, Script_Count(), nullptr, true);
}

bool IsBuiltinId(int32_t id) {
    return id >= 0 && id < FUNCTION_ID_SCRIPT_BASE && id < Code_Function_Count();
}

// Puts the argument count back however the call ends.
struct ArgCountScope {
    int32_t saved = g_VMArgCount;
    explicit ArgCountScope(int32_t count) { g_VMArgCount = count; }
    ~ArgCountScope() { g_VMArgCount = saved; }
};

void Dispatch(int32_t id, RValue& result, CInstance* self, CInstance* other, int argc, RValue* args,
              bool asRunningBuiltin) {
    if (!IsBuiltinId(id)) {
        if (!Script_Exists(id < FUNCTION_ID_SCRIPT_BASE ? -1 : id)) {
            Error_Report("Trying to execute non-existing script.");
            return;
        }
        ArgCountScope count(argc);
        RValue called;
        Script_Perform(id, self, other, argc, &called, args);
        result = called;
        return;
    }
    if (asRunningBuiltin) {
        Builtin_Call(id, result, self, other, argc, args);
        return;
    }
    // Through the one call path, so a builtin called short still reads only
    // slots it was lent.
    const RFunction* entry = Code_Function_Entry(id);
    if (entry && entry->m_routine) Native_CallBuiltin(entry->m_routine, entry->m_argc, result, self, other, argc, args);
}

BUILTIN_ROUTINE(F_ScriptExecute) {
    // Without an id there is nothing to call.
    int32_t id = argc >= 1 ? FunctionId(args) : -1;
    int n = argc > 1 ? argc - 1 : 0;
    Dispatch(id, result, self, other, n, args + 1, true);
}

BUILTIN_ROUTINE(F_ScriptExecuteExt) {
    int32_t id = argc >= 1 ? FunctionId(args) : -1;
    RValue* elements = nullptr;
    int length = 0;
    bool isArray = argc >= 2 && args[1].Kind() == VALUE_ARRAY;
    if (isArray && args[1].pArray) {
        elements = args[1].pArray->m_elements;
        length = Array_Length(args[1].pArray);
    }
    int n = length;
    if (argc >= 3) {
        int32_t offset = QVGetInt32(args, 2);
        if (offset < 0 || offset > length) {
            Error_Report("array base offset %d is out of range 0..%d", int(offset), length);
            return;
        }
        if (elements) elements += offset;
        n = length - offset;
    }
    if (argc >= 4) {
        int32_t count = QVGetInt32(args, 3);
        n = count < 0 ? 0 : (count < n ? count : n);
    }
    if (!isArray) {
        Error_Report("script_execute_ext : argument 2 is not an array");
        return;
    }
    // Copies, so the callee may change the array without moving what it reads.
    std::vector<RValue> passed(elements, elements + n);
    Dispatch(id, result, self, other, n, passed.data(), false);
}

BUILTIN_ROUTINE(F_ScriptExists) {
    result = Script_Exists(FunctionId(args)) ? 1.0 : 0.0;
}

BUILTIN_ROUTINE(F_ScriptGetName) {
    if (args[0].Kind() == VALUE_STRUCT && args[0].pObj && args[0].pObj->m_kind == OBJECT_KIND_SCRIPTREF) {
        auto* function = static_cast<CScriptRef*>(args[0].pObj);
        if (!function->m_name && function->m_compiled)
            if (CScript* script = Script_FindByFunction(function->m_compiled)) {
                int id = -1;
                for (int i = 0; i < Script_Count(); ++i)
                    if (Script_GetByIndex(i) == script) id = FUNCTION_ID_SCRIPT_BASE + i;
                if (id >= 0) function->m_name = Script_GetName(id);
            }
        if (function->m_name) RValue_SetString(&result, function->m_name);
        return;
    }
    int32_t id = FunctionId(args);
    const char* name = "<unknown>";
    if (id < 0) {
        name = "<undefined>";
    } else if (id >= FUNCTION_ID_SCRIPT_BASE) {
        name = Script_GetName(id);
    } else if (IsBuiltinId(id)) {
        name = Code_Function_Entry(id)->m_name;
    }
    RValue_SetString(&result, name);
}

struct ScriptBuiltin {
    const char* name;
    TRoutine routine;
    int32_t argc;
};

const ScriptBuiltin kScriptBuiltins[] = {
    {"script_exists", F_ScriptExists, 1},
    {"script_get_name", F_ScriptGetName, 1},
    {"script_execute", F_ScriptExecute, -1},
    {"script_execute_ext", F_ScriptExecuteExt, -1},
};

}  // namespace

void ScriptBuiltins_Register() {
    for (const ScriptBuiltin& b : kScriptBuiltins) Code_Function_Add(b.name, b.routine, b.argc, 0);
}
