// The records of the one compiled-code list: every layer of the app reads
// and writes variables and calls builtins through these, so they lie below
// all of them; the table of entries, which names every layer's functions,
// lies above all of them (app/compiled_code.cpp).
#include "app/compiled_code.h"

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
