// parsing_funzioni_sulle_stringhe: the parse-time form of the eleven text
// value commands of a program (`tok`). Every argument defaults to "0"; the
// command word is kept in arg0. The token array's end is a quiet end: a
// triple cut short by it ends the scan, and a missing token after the
// statement is neither "." nor empty.
#include <vector>

#include "app/interpreter/variants/statement_rewriter.h"
#include "runtime/core/array.h"
#include "runtime/core/stack_trace.h"

namespace {

RewriteRow TextRow(const char* command, std::vector<const char*> labels) {
    RewriteRow row;
    row.command = command;
    row.arg0 = RewriteArg0::AfterDefaults;
    for (size_t k = 0; k < labels.size(); ++k) {
        const int slot = int(k) + 1;
        row.defaults.push_back(RwText(slot, "0"));
        row.labels.push_back({labels[k], slot});
        row.values.push_back({slot});
    }
    return row;
}

const std::vector<RewriteRow>& Rows() {
    static const std::vector<RewriteRow> rows = {
        TextRow("ottieni_numero_da_testo", {"(TESTO:"}),
        TextRow("ottieni_il_simbolo_di_un_testo_a_una_determinata_posizione", {"(TESTO:", "(POSIZIONE:"}),
        TextRow("ottieni_il_numero_di_parole_specificate_in_un_testo", {"(TESTO:", "(PAROLA:"}),
        TextRow("ottieni_lunghezza_testo", {"(TESTO:"}),
        TextRow("ottieni_testo_con_parola_sostituita", {"(TESTO:", "(PAROLA:", "(NUOVA_PAROLA:"}),
        TextRow("ottieni_testo_con_parola_sostituita_solo_la_prima_volta", {"(TESTO:", "(PAROLA:", "(NUOVA_PAROLA:"}),
        TextRow("ottieni_testo_con_inserito_altro_testo_a_una_determinata_posizione",
                {"(TESTO:", "(TESTO_INSERITO:", "(POSIZIONE:"}),
        TextRow("ottieni_un_pezzo_di_questo_testo", {"(TESTO:", "(LUNGHEZZA:", "(POSIZIONE:"}),
        TextRow("ottieni_posizione_parola", {"(TESTO:", "(PAROLA:"}),
        TextRow("ottieni_testo_maiuscolo", {"(TESTO:"}),
        TextRow("ottieni_testo_minuscolo", {"(TESTO:"}),
    };
    return rows;
}

}  // namespace

RValue& kxl_Script_parsing_funzioni_sulle_stringhe(CInstance* self, CInstance* other, RValue& result, int, RValue**) {
    StackTraceFrame frame("kxl_Script_parsing_funzioni_sulle_stringhe", 0);
    ArrayOwnerScope owner;
    result.SetUndefined();
    static const RewriteSetting kSetting{&g_var_tok, kxl_Script_conta_argomenti, true, true};
    Rewrite_Statement(kSetting, Rows(), self, other);
    return result;
}
