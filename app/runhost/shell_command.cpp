// Hands a command to the shell-execute library of the running system. Ours
// (built beside the program) starts the named program with an argument
// vector and never through a shell, so no text of the command can make it
// run something else.
#include "app/compiled_code.h"
#include "app/base/runhost_glue.h"
#include "runtime/core/stack_trace.h"

RValue& kxl_Script_ExecuteShell(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
    StackTraceFrame frame("kxl_Script_ExecuteShell", 0);
    RValue command, flag;
    if (argc > 0 && args[0]) command = *args[0];
    if (argc > 1 && args[1]) flag = *args[1];
    if (command.Kind() == VALUE_UNSET) command.SetUndefined();
    if (flag.Kind() == VALUE_UNSET) flag.SetUndefined();
    const double os = Rh_Number(Rh_GetBuiltin(self, g_var_os_type));
    const struct {
        double os;
        const char* library;
    } libraries[] = {{0, "ExecuteShell.dll"}, {1, "ExecuteShell.dylib"}, {6, "ExecuteShell.so"}};
    for (const auto& entry : libraries) {
        if (os != entry.os) continue;
        RValue function = Rh_Call(self, other, g_fn_external_define,
                                  {Rh_Text(entry.library), Rh_Text("ExecuteShell"), RValue(0), RValue(0), RValue(2),
                                   RValue(1), RValue(0)});
        const bool noFlag = flag.Kind() == VALUE_UNDEFINED;
        Rh_Call(self, other, g_fn_external_call, {function, command, RValue(noFlag ? 0.0 : double(flag))});
    }
    result.SetUndefined();
    return result;
}

// Opens a file or folder for the user through the shell-execute extension,
// with the optional arguments filled in: no program arguments, the action
// "open" and a visible window.
RValue& kxl_Script_execute_shell_simple(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
    StackTraceFrame frame("kxl_Script_execute_shell_simple", 0);
    const RValue path = Rh_Argument(argc, args, 0);
    const RValue arguments = argc > 1 ? Rh_Argument(argc, args, 1) : Rh_Text("");
    const RValue action = argc > 2 ? Rh_Argument(argc, args, 2) : Rh_Text("open");
    const RValue show = argc > 3 ? Rh_Argument(argc, args, 3) : RValue(5);
    result = Rh_CallExtension(self, other, "execute_shell_simple_raw", {path, arguments, action, show});
    return result;
}
