// The program's compiled-script table, built from the one list of entries.
#include "app/compiled_code.h"

#include "runtime/core/stack_trace.h"

namespace {

constexpr bool StartsWith(const char* text, const char* prefix) {
    while (*prefix && *text == *prefix) ++text, ++prefix;
    return !*prefix;
}

}  // namespace

// Records. Entry records start unbound; the runtime numbers them.
#define KXL_SCRIPT(fn)                                                                   \
    NameIdRecord g_ref_##fn{#fn, 0};                                                     \
    static_assert(Code_IsScriptStyleName(#fn), #fn " is listed as a script but named as an event");
#define KXL_EVENT(fn)                                                                      \
    NameIdRecord g_ref_##fn{#fn, 0};                                                       \
    static_assert(StartsWith(#fn, "kxl_Object_") || StartsWith(#fn, "kxl_Room_"),         \
                  #fn " is listed as an event but named otherwise");
#define KXL_VARIABLE(name) NameIdRecord g_var_##name{#name, -1};
#define KXL_BUILTIN_VARIABLE(name) NameIdRecord g_var_##name{#name, -1};
#define KXL_FUNCTION(name) NameIdRecord g_fn_##name{#name, 0};
#include "app/compiled_code.def"

namespace {

const CompiledScriptEntry kEntries[] = {
#define KXL_SCRIPT(fn) {#fn, fn, &g_ref_##fn},
#define KXL_EVENT(fn) {#fn, Code_EventAsEntry(fn), &g_ref_##fn},
#include "app/compiled_code.def"
    {nullptr, nullptr, nullptr},
};

// The game's variables first, then the builtin variables.
NameIdRecord* kVariables[] = {
#define KXL_VARIABLE(name) &g_var_##name,
#include "app/compiled_code.def"
#define KXL_BUILTIN_VARIABLE(name) &g_var_##name,
#include "app/compiled_code.def"
    nullptr,
};

NameIdRecord* kFunctions[] = {
#define KXL_FUNCTION(name) &g_fn_##name,
#include "app/compiled_code.def"
    nullptr,
};

constexpr int kGameVariables = 0
#define KXL_VARIABLE(name) +1
#include "app/compiled_code.def"
    ;

const CompiledCodeInfo kProgram{
    nullptr,
    0,
    kGameVariables,
    kGameVariables,
    (int)(sizeof kEntries / sizeof kEntries[0]) - 1,
    kVariables,
    kFunctions,
    kEntries,
    &g_StackTraceTop,
};

}  // namespace

const CompiledCodeInfo* App_CompiledCode() { return &kProgram; }
