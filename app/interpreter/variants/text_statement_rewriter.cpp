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
RewriteRow TextRow(const CommandName& name) {
    const CommandRow& command = Command_Of(name);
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
        TextRow(cmd::OttieniNumeroDaTesto),
        TextRow(cmd::OttieniIlSimboloDiUnTestoAUnaDeterminataPosizione),
        TextRow(cmd::OttieniIlNumeroDiParoleSpecificateInUnTesto),
        TextRow(cmd::OttieniLunghezzaTesto),
        TextRow(cmd::OttieniTestoConParolaSostituita),
        TextRow(cmd::OttieniTestoConParolaSostituitaSoloLaPrimaVolta),
        TextRow(cmd::OttieniTestoConInseritoAltroTestoAUnaDeterminataPosizione),
        TextRow(cmd::OttieniUnPezzoDiQuestoTesto),
        TextRow(cmd::OttieniPosizioneParola),
        TextRow(cmd::OttieniTestoMaiuscolo),
        TextRow(cmd::OttieniTestoMinuscolo),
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
