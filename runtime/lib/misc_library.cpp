/*
 * Turns the arguments of the debug message builtins into one text and writes it out. Both builtins
 * end in Debug_WriteMessage, which queues the text for the debug log and then prints it through
 * WriteLine, in pieces if it is long. Registration of the module's other builtins also starts
 * here.
 */
#include "runtime/lib/misc_library.h"

#include <cstdio>
#include <vector>

#include "runtime/core/array.h"
#include "runtime/core/error_report.h"
#include "runtime/core/value.h"
#include "runtime/core/value_print.h"
#include "runtime/lib/date_time.h"
#include "runtime/lib/debug_builtins.h"
#include "runtime/lib/gc_builtins.h"
#include "runtime/lib/string_builtins.h"
#include "runtime/lib/string_ops.h"
#include "runtime/script/arg_getters.h"
#include "runtime/script/builtin_registry.h"
#include "runtime/script/console.h"
#include "runtime/script/debug_log.h"
#include "runtime/script/vm_interp.h"

namespace {

// The format must hold exactly one %s. Message text goes in as the argument, so percent signs in
// it are printed as they are.
void WriteLine(const char* format, const char* text) {
    if (g_pRunnerConsole)
        g_pRunnerConsole->Output(format, text);
    else
        std::printf(format, text);
}

BUILTIN_ROUTINE(F_show_debug_message) {
    if (argc < 1) return;
    // Placeholders are filled only when a string is followed by more arguments. A lone string is
    // written unchanged, and after a first argument that is not a string the rest are ignored.
    if (argc > 1 && args[0].Kind() == VALUE_STRING) {
        std::vector<std::string> texts;
        for (int i = 1; i < argc; ++i) texts.emplace_back(QVGetString(args, i));
        return Debug_WriteMessage(String_FormatPlaceholders(args[0].CStrOrEmpty(), texts));
    }
    Debug_WriteMessage(args[0].Kind() == VALUE_STRING ? std::string(args[0].CStrOrEmpty()) : RValue_ToText(&args[0]));
}

BUILTIN_ROUTINE(F_show_debug_message_ext) {
    if (argc < 1 || args[0].Kind() != VALUE_STRING) return Error_Report("string_build_ext :: argument 0 is not a string");
    if (argc < 2 || args[1].Kind() != VALUE_ARRAY) return Error_Report("string_build_ext :: argument 1 is not an array");
    std::vector<std::string> texts;
    RValueArray* array = args[1].pArray;
    // The array pointer may be null even when the kind is array; the text is then formatted with
    // no values.
    for (int i = 0; array && i < array->m_length; ++i) texts.emplace_back(QVGetString(array->m_elements + i, 0));
    Debug_WriteMessage(String_FormatPlaceholders(args[0].CStrOrEmpty(), texts));
}

}  // namespace

void Debug_WriteMessage(const std::string& text) {
    Debug_QueueLogMessage(DebugLogKind::Program, "%s", text.c_str());
    size_t length = text.size();
    if (length <= 1024) return WriteLine("%s\n", text.c_str());
    // Taking 1 off the length keeps the last piece from being empty. A length of 2046 gives one
    // full piece and a last one of 1023 characters; 2047 gives two and a last one of 1. Only the
    // last ends the line.
    size_t pieces = (length - 1) / 1023;
    for (size_t i = 0; i < pieces; ++i) WriteLine("%s", text.substr(i * 1023, 1023).c_str());
    WriteLine("%s\n", text.substr(pieces * 1023).c_str());
}

void MiscLibrary_Register() {
    // Comes first, so whether the collector's names are added affects the indices of everything
    // registered below.
    GcBuiltins_Register();
    Code_Function_Add("show_debug_message", F_show_debug_message, -1, 0);
    Code_Function_Add("show_debug_message_ext", F_show_debug_message_ext, 2, 0);
    Code_Function_Add("debug_get_callstack", F_DebugGetCallstack, -1, 0);
    DebugBuiltins_Register();
    Date_RegisterBuiltins();
}
