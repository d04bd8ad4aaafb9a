// The scripts' view of native functions and extension packages:
// external_define, external_call, external_free and the extension_ queries,
// registered with the miscellaneous builtins; and the interpreter's hooks
// that find and call extension functions by id.
#include <vector>

#include "runtime/core/error_report.h"
#include "runtime/core/value.h"
#include "runtime/ext/extension.h"
#include "runtime/ext/external_functions.h"
#include "runtime/ext/window_extensions.h"
#include "runtime/script/arg_getters.h"
#include "runtime/script/builtin_modules.h"
#include "runtime/script/builtin_registry.h"
#include "runtime/script/vm_exec.h"

namespace {

BUILTIN_ROUTINE(F_ExternalDefine) {
    if (argc <= 4 || argc != QVGetInt32(args, 4) + 5) return Error_Report("Wrong number of arguments to external_define()");
    int32_t count = QVGetInt32(args, 4);
    if (count > DLL_MAX_ARGUMENTS) return Error_Report("DLL functions can have at most 16 arguments");
    int32_t isText[DLL_MAX_ARGUMENTS] = {};
    for (int32_t i = 0; i < count; ++i) {
        isText[i] = QVGetInt32(args, 5 + i) == 1 ? 1 : 0;
        if (count > DLL_MAX_TEXT_ARGUMENTS && QVGetInt32(args, 5 + i) != 0)
            return Error_Report("DLL functions with more than 4 arguments cannot have string arguments");
    }
    int32_t index = DLL_Define(QVGetString(args, 0), QVGetString(args, 1), QVGetInt32(args, 2), count, isText,
                               QVGetInt32(args, 3) == 1);
    if (index == -1) return Error_Report("Error defining an external function.");
    result = double(index);
}

BUILTIN_ROUTINE(F_ExternalCall) {
    int32_t index = argc > 0 ? QVGetInt32(args, 0) : -1;
    if (index < 0) {
        result = -1.0;
        return;
    }
    DLL_Call(self, other, index, argc - 1, args + 1, &result);
}

BUILTIN_ROUTINE(F_ExternalFree) {
    DLL_Free(QVGetString(args, 0));
}

// The package named by the builtin's one argument.
int32_t PackageArgument(RValue* args) { return Extension_FindPackage(QVGetString(args, 0)); }

BUILTIN_ROUTINE(F_ExtensionExists) {
    if (argc != 1) return Error_Report("extension_exists() - requires one argument to be passed in");
    result = PackageArgument(args) >= 0 ? 1.0 : 0.0;
}

BUILTIN_ROUTINE(F_ExtensionGetVersion) {
    if (argc != 1) return Error_Report("extension_get_version() - requires one argument to be passed in");
    Extension_GetVersion(PackageArgument(args), &result);
}

BUILTIN_ROUTINE(F_ExtensionGetOptionCount) {
    if (argc != 1) return Error_Report("extension_get_option_count() - requires one argument to be passed in");
    Extension_GetOptionCount(PackageArgument(args), &result);
}

BUILTIN_ROUTINE(F_ExtensionGetOptionNames) {
    if (argc != 1) return Error_Report("extension_get_option_names() - requires one argument to be passed in");
    Extension_GetOptionNames(PackageArgument(args), &result);
}

BUILTIN_ROUTINE(F_ExtensionGetOptions) {
    if (argc != 1) return Error_Report("extension_get_options() - requires one argument to be passed in");
    Extension_GetOptions(PackageArgument(args), &result);
}

BUILTIN_ROUTINE(F_ExtensionGetOptionValue) {
    if (argc != 2) return Error_Report("extension_get_option_value() - requires two arguments to be passed in");
    Extension_GetOptionValueByIndex(PackageArgument(args), QVGetString(args, 1), &result);
}

}  // namespace

void ExtensionBuiltins_Register() {
    if (!g_WithholdExternalBuiltins) {
        Code_Function_Add("external_define", F_ExternalDefine, -1, 0);
        Code_Function_Add("external_call", F_ExternalCall, -1, 0);
        Code_Function_Add("external_free", F_ExternalFree, 1, 0);
    }
    Code_Function_Add("extension_exists", F_ExtensionExists, -1, 0);
    Code_Function_Add("extension_get_version", F_ExtensionGetVersion, -1, 0);
    Code_Function_Add("extension_get_option_count", F_ExtensionGetOptionCount, -1, 0);
    Code_Function_Add("extension_get_option_names", F_ExtensionGetOptionNames, -1, 0);
    Code_Function_Add("extension_get_options", F_ExtensionGetOptions, -1, 0);
    Code_Function_Add("extension_get_option_value", F_ExtensionGetOptionValue, -1, 0);
}

namespace {

void CallExtension(int index, CInstance* self, CInstance* other, RValue* result, int argc, RValue* args) {
    Extension_CallById(self, other, index, argc, args, result);
}

}  // namespace

void Extension_Install() {
    WindowExtensions_Install();
    g_VMCallServices.callExtension = CallExtension;
    Code_Function_SetExtensionLookup(Extension_FindFunctionId);
}
