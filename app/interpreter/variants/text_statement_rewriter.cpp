// parsing_funzioni_sulle_stringhe: the parse-time form of the eleven text
// value commands of a program (`tok`). Every argument takes the family's
// default, "0"; the command word is kept in arg0. The token array's end is a quiet end: a
// triple cut short by it ends the scan, and a missing token after the
// statement is neither "." nor empty.
#include <vector>

#include "app/interpreter/command_rows.h"
#include "app/interpreter/variants/statement_rewriter.h"
#include "runtime/core/array.h"
#include "runtime/core/stack_trace.h"

namespace {

// The family's row of the words: its labels in the row's order, each filling
// its variable with the family's default, and the values in the variables'
// order.
RewriteRow TextRow(const char* words) {
    const CommandRow& command = Command_Named(words);
    RewriteRow row;
    row.command = Command_Token(command);
    row.arg0 = RewriteArg0::AfterDefaults;
    for (const CommandArg& arg : command.args) {
        row.defaults.push_back(Rewrite_DefaultOf(command, arg.label, arg.arg));
        row.labels.push_back({arg.label, arg.arg});
        row.values.push_back({arg.arg});
    }
    return row;
}

}  // namespace

const std::vector<RewriteRow>& Rewrite_TextRows() {
    static const std::vector<RewriteRow> rows = {
        TextRow("ottieni numero da testo"),
        TextRow("ottieni il simbolo di un testo a una determinata posizione"),
        TextRow("ottieni il numero di parole specificate in un testo"),
        TextRow("ottieni lunghezza testo"),
        TextRow("ottieni testo con parola sostituita"),
        TextRow("ottieni testo con parola sostituita solo la prima volta"),
        TextRow("ottieni testo con inserito altro testo a una determinata posizione"),
        TextRow("ottieni un pezzo di questo testo"),
        TextRow("ottieni posizione parola"),
        TextRow("ottieni testo maiuscolo"),
        TextRow("ottieni testo minuscolo"),
    };
    return rows;
}

RValue& kxl_Script_parsing_funzioni_sulle_stringhe(CInstance* self, CInstance* other, RValue& result, int, RValue**) {
    StackTraceFrame frame("kxl_Script_parsing_funzioni_sulle_stringhe", 0);
    ArrayOwnerScope owner;
    result.SetUndefined();
    static const RewriteSetting kSetting{&g_var_tok, kxl_Script_conta_argomenti, true, true};
    Rewrite_Statement(kSetting, Rewrite_TextRows(), self, other);
    return result;
}
