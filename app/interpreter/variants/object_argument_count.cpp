// conta_argomenti_ogg: the argument triples of a statement of a user
// object's code (`tok2`), counted from its command and remembered per token
// in `mem_argn`; and parsing_funzioni_sugli_oggetti, an object-command
// rewriter that has nothing to do yet.
//
// The scan looks at label positions only (3 tokens apart, from the arrow's
// successor), and only at each one's first character. It ends at the 26th
// position after the statement (not counted there) or at the end of `tok2`,
// where nothing is remembered, or at a token that does not begin with "(",
// where the count is remembered. A memo of 0 reads as not counted.
#include <string>

#include "app/interpreter/statements_state.h"
#include "runtime/core/array.h"
#include "runtime/core/error_report.h"
#include "runtime/core/stack_trace.h"
#include "runtime/lib/string_ops.h"

namespace {

constexpr int kScanBound = 80;

}  // namespace

RValue& kxl_Script_conta_argomenti_ogg(CInstance* self, CInstance*, RValue& result, int argc, RValue** args) {
    StackTraceFrame frame("kxl_Script_conta_argomenti_ogg", 0);
    ArrayOwnerScope owner;
    result.SetUndefined();
    RValue missing;
    missing.SetUndefined();
    const int j = RValue_ToInt32(argc >= 1 && args[0] ? args[0] : &missing);

    const RValue* remembered = Stmt_ElementAt(self, g_var_mem_argn, j);
    if (remembered && RValue_ToReal(remembered) != 0) {
        Stmt_Set(self, g_var_arg_count, *remembered);
        return result;
    }
    Stmt_Set(self, g_var_arg_count, RValue(0));
    const RValue* opening = Stmt_Member(self, g_var_aperta_tonda);
    if (!opening || opening->Kind() == VALUE_UNSET) {
        Error_ReportText("Cannot compare unset variables");
        return result;
    }
    const double open = RValue_ToReal(opening);
    const int length = Stmt_ArrayLength(self, g_var_tok2);
    int as = Stmt_TextAt(self, g_var_tok2, j + 1) == "f=" ? j + 4 : j + 2;
    int count = 0;
    for (;; as += 3) {
        Stmt_Set(self, g_var_as, RValue(as));
        // The bound, and the end of the array, end the scan unremembered.
        if (as >= j + kScanBound || as < 0 || as >= length) return result;
        const RValue* token = Stmt_ElementAt(self, g_var_tok2, as);
        const RValue text = Stmt_Builtin(g_fn_string, self, {token ? *token : RValue()});
        if (String_OrdAt(std::string(Stmt_TextOf(&text)).c_str(), 1) != open) break;
        Stmt_Set(self, g_var_arg_count, RValue(++count));
    }
    if (j >= 0) Stmt_SetElement(self, g_var_mem_argn, j, RValue(count));
    return result;
}

RValue& kxl_Script_parsing_funzioni_sugli_oggetti(CInstance*, CInstance*, RValue& result, int, RValue**) {
    StackTraceFrame frame("kxl_Script_parsing_funzioni_sugli_oggetti", 0);
    result.SetUndefined();
    return result;
}
