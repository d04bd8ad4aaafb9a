// Two small text scripts: one field of a separated text, and a pair of
// codes side by side.
#include <string>

#include "app/interpreter/statements_state.h"
#include "runtime/core/stack_trace.h"
#include "runtime/core/array.h"
#include "runtime/core/value_print.h"
#include "runtime/lib/string_ops.h"
#include "runtime/lib/utf8.h"

namespace {

std::string ArgText(int argc, RValue** args, int k) {
    if (k >= argc || !args[k]) return {};
    return std::string(Stmt_TextOf(args[k]));
}

}  // namespace

// Field n of text cut at separator, counted from 0, by the string builtins'
// rules: a missing separator removes its length minus one characters per
// field skipped, and an empty separator gives the empty text.
RValue& kxl_Script_string_extract(CInstance*, CInstance*, RValue& result, int argc, RValue** args) {
    StackTraceFrame frame("kxl_Script_string_extract", 0);
    std::string text = ArgText(argc, args, 0);
    const std::string separator = ArgText(argc, args, 1);
    const double count = argc > 2 && args[2] ? RValue_ToReal(args[2]) : 0;
    const int d = utf8_strlen(separator.c_str()) - 1;
    for (long long n = (long long)count; n >= 1; --n)
        text = String_Delete(text.c_str(), 1, String_Pos(separator.c_str(), text.c_str(), 1) + d);
    text = String_Delete(text.c_str(), String_Pos(separator.c_str(), text.c_str(), 1), utf8_strlen(text.c_str()));
    RValue_SetString(&result, text.c_str());
    return result;
}

// 1 when the codes l1 and l2 stand side by side within the first 43
// characters of the text, else 0; leaves l1, l2, len and i on the caller.
RValue& kxl_Script_string_ord_find(CInstance* self, CInstance*, RValue& result, int argc, RValue** args) {
    StackTraceFrame frame("kxl_Script_string_ord_find", 0);
    RValue l1 = argc > 0 && args[0] ? *args[0] : RValue();
    RValue l2 = argc > 1 && args[1] ? *args[1] : RValue();
    const std::string text = argc > 2 && args[2] ? RValue_ToText(args[2]) : std::string();
    Stmt_Set(self, g_var_l1, l1);
    Stmt_Set(self, g_var_l2, l2);
    constexpr int kLen = 44;
    Stmt_Set(self, g_var_len, RValue(kLen));
    const double first = RValue_ToReal(&l1), second = RValue_ToReal(&l2);
    int i = 1;
    for (; i < kLen - 1; ++i) {
        if (String_OrdAt(text.c_str(), i) == first && String_OrdAt(text.c_str(), i + 1) == second) {
            Stmt_Set(self, g_var_i, RValue(i));
            result = 1.0;
            return result;
        }
    }
    Stmt_Set(self, g_var_i, RValue(i));
    result = 0.0;
    return result;
}
