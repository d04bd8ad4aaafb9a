// The call family `funzioni_esterne`: a statement start whose call name one
// of the program's declarations recorded runs that library function. Every
// declaration of the name runs, in declaration order (no early exit). The
// value form stores `string` of the result into the target; the statement
// form, which a call name holding "ottieni_" never takes, drops it.
//
// A given argument is evaluated as every other command's is, so a variable
// or an expression reaches the library as its value, and loses its double
// quotes; a number argument, given or left to its default, is
// `string_is_real` of that text. A text left to its default passes the
// default with its quotes, unevaluated. The family never sets `exx`: other
// families still see the statement.
#include <string>
#include <vector>

#include "app/interpreter/command_block.h"
#include "app/interpreter/expressions.h"
#include "app/interpreter/families/external/external_declarations.h"
#include "app/interpreter/family_guards.h"
#include "runtime/core/array.h"
#include "runtime/core/stack_trace.h"
#include "runtime/script/builtin_registry.h"

namespace {

// Cell k of row i of a table; null where the table has no such cell.
const RValue* CellValue(CInstance* self, const NameIdRecord& table, int i, int k) {
    const RValue* row = Stmt_ElementAt(self, table, i);
    return row && row->Kind() == VALUE_ARRAY ? RValue_ArrayElementPtr(row, k) : nullptr;
}

std::string_view Cell(CInstance* self, const NameIdRecord& table, int i, int k) {
    return Stmt_TextOf(CellValue(self, table, i, k));
}

bool IsText(CInstance* self, int i, int k) {
    const RValue* kind = CellValue(self, g_var_funzione_esterna_argtype, i, k);
    return kind && kind->Kind() == VALUE_NUMBER && kind->val == 1;
}

// The arguments of declaration i for the statement at j, and the call; the
// number 0 for a declaration without a definition, which calls nothing.
RValue Call(CInstance* self, CInstance* other, int i, int j, BlockForm form) {
    const RValue* count = Stmt_ElementAt(self, g_var_funzione_esterna_narg, i);
    const int declared = count && count->Kind() == VALUE_NUMBER ? int(count->val) : 0;
    const RValue* definition = Stmt_ElementAt(self, g_var_call_funzione_esterna, i);
    std::vector<std::string> texts(kExternalMaxArguments + 1);
    for (int k = 1; k <= kExternalMaxArguments; ++k) texts[size_t(k)] = Cell(self, g_var_funzione_esterna_argvalue, i, k);
    Block_WalkLabels(self, other, j, form, [&](BlockLabelToken label, int valueAt) {
        for (int k = 1; k <= kExternalMaxArguments; ++k)
            if (label == Cell(self, g_var_funzione_esterna, i, k))
                texts[size_t(k)] = Stmt_ReplaceAll(
                    Expr_ValueText(Stmt_Call(kxl_Script_calculate_string, self, other, {Stmt_TokValue(self, valueAt)})),
                    "\"", "");
    });
    if (declared < 1 || declared > kExternalMaxArguments || !definition || definition->Kind() != VALUE_NUMBER)
        return RValue(0);
    std::vector<RValue> values = {*definition};
    for (int k = 1; k <= declared; ++k)
        values.push_back(IsText(self, i, k) ? Stmt_Text(texts[size_t(k)]) : RValue(Expr_StringIsReal(texts[size_t(k)])));
    RValue result;
    Builtin_Call(g_fn_external_call.id, result, self, self, int(values.size()), values.data());
    return result;
}

}  // namespace

bool External_Idle(CInstance* self) {
    // The count as the script reads it: missing reads as 0; one that is no
    // number, whose reading could raise the conversion's error, is left to
    // the script.
    const RValue* declared = Stmt_Member(self, g_var_tot_funzioni_esterne);
    return !declared || (declared->Kind() == VALUE_NUMBER && declared->val < 1);
}

RValue& kxl_Script_funzioni_esterne(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
    StackTraceFrame frame("kxl_Script_funzioni_esterne", 0);
    ArrayOwnerScope owner;
    result.SetUndefined();
    const int j = Block_StatementIndex(argc, args);
    const int declarations = int(Stmt_Number(self, g_var_tot_funzioni_esterne));
    for (int i = 1; i <= declarations; ++i) {
        const std::string name(Cell(self, g_var_funzione_esterna, i, 0));
        if (Stmt_Tok(self, j + 1) == "f=" && Stmt_Tok(self, j + 2) == name) {
            const RValue returned = Call(self, other, i, j, BlockForm::Value);
            Stmt_Set(self, g_var_output_result, Block_String(self, returned));
            Stmt_Call(kxl_Script_aggiorna_variabile_tramite_funzione, self, other, {RValue(j)});
        }
        if (Stmt_Tok(self, j) == name && !Stmt_Contains(name, "ottieni_")) Call(self, other, i, j, BlockForm::Statement);
    }
    return result;
}
