// Which tokens start a statement, decided once per tokenized code so that
// the dispatcher passes over every other token with one array read; and the
// labelled-argument count of a statement, remembered per token.
#include <string>
#include <string_view>
#include <vector>

#include "app/interpreter/statement_records.h"
#include "app/interpreter/statements_state.h"
#include "runtime/core/array.h"
#include "runtime/core/stack_trace.h"
#include "runtime/lib/string_ops.h"

namespace {

// A token holding one of these anywhere starts a statement, marks included.
constexpr std::string_view kStems[] = {
    "disegna_", "elimina_", "crea_",   "suona",     "_suono",    "distruggi_", "modifica_",  "imposta_", "muovi_",
    "_tabella", "_file",    "attiva_", "elemento_", "_elemento", "interrompi_", "_programma", "cambia_",
};
// A token equal to one of these starts a statement.
constexpr std::string_view kWords[] = {
    "salva_schermata", "usa_gioco_delle_direzioni", "CICLO_CONTINUO", "debug",    "invia_testo_ad_Arduino",
    "cancella_timbri", "copia_negli_appunti",       "aumenta",        "diminuisci", "finche", "ripeti", "se",
    "mostra_messaggio",
};
// A token followed by one of these is the target of an assignment or of a
// value command.
constexpr std::string_view kTargetFollowers[] = {"=", "<--d-->=", "f="};

// Only this many imported external functions are looked for.
constexpr int kExternalSlots = 21;
constexpr std::string_view kNoExternal = "!@ERROR@!";

bool StartsStatement(std::string_view token, std::string_view next, const std::string_view* externals, int count) {
    if (Stmt_IsText(token)) return false;
    for (std::string_view stem : kStems)
        if (Stmt_Contains(token, stem)) return true;
    for (std::string_view word : kWords)
        if (token == word) return true;
    for (std::string_view follower : kTargetFollowers)
        if (next == follower) return true;
    for (int k = 1; k < count; ++k)
        if (token == externals[k]) return true;
    return false;
}

}  // namespace

std::vector<uint8_t> Stmt_MarkStarts(const std::vector<std::string_view>& tok,
                                     const std::vector<std::string>& externals) {
    std::string_view names[kExternalSlots];
    for (int k = 0; k < kExternalSlots; ++k)
        names[k] = k >= 1 && size_t(k) <= externals.size() ? std::string_view(externals[size_t(k) - 1]) : kNoExternal;
    std::vector<uint8_t> starts(tok.size(), 0);
    for (size_t i = 0; i < tok.size(); ++i)
        starts[i] = StartsStatement(tok[i], i + 1 < tok.size() ? tok[i + 1] : std::string_view(), names, kExternalSlots);
    return starts;
}

namespace {

int IntArg(int argc, RValue** args, int k) {
    if (k >= argc || !args[k] || args[k]->Kind() == VALUE_UNDEFINED || args[k]->Kind() == VALUE_UNSET) return 0;
    return RValue_ToInt32(args[k]);
}

}  // namespace

RValue& kxl_Script_mem_function(CInstance* self, CInstance*, RValue& result, int argc, RValue** args) {
    StackTraceFrame frame("kxl_Script_mem_function", 0);
    ArrayOwnerScope owner;
    result.SetUndefined();
    const int from = IntArg(argc, args, 0), to = IntArg(argc, args, 1);

    Stmt_Set(self, g_var_vlen, RValue(Stmt_ArrayLength(self, g_var_vari)));

    Stmt_Set(self, g_var_fe, Stmt_Builtin(g_fn_array_create, self, {RValue(kExternalSlots), Stmt_Text(kNoExternal)}));
    const int externals = int(Stmt_Number(self, g_var_tot_funzioni_esterne));
    int fei = 1;
    for (; fei <= externals; ++fei) {
        const RValue* entry = Stmt_ElementAt(self, g_var_funzione_esterna, fei);
        RValue name;
        if (entry && entry->Kind() == VALUE_ARRAY && entry->pArray && Array_Length(entry->pArray) > 0)
            name = *Array_ElementAt(entry->pArray, 0);
        Stmt_SetElement(self, g_var_fe, fei, name);
    }
    Stmt_Set(self, g_var_fei, RValue(fei));
    // Names are compared as texts; slot 0 and unfilled slots hold the marker.
    std::string_view names[kExternalSlots];
    for (int k = 0; k < kExternalSlots; ++k) names[k] = Stmt_TextAt(self, g_var_fe, k);

    const int total = int(Stmt_Number(self, g_var_totale_tok));
    Stmt_Set(self, g_var_tok_ok, Stmt_Builtin(g_fn_array_create, self, {RValue(total > 0 ? total : 0), RValue(0)}));
    int i = from;
    for (; i < to; ++i) {
        if (i < 0) continue;
        if (StartsStatement(Stmt_Tok(self, i), Stmt_Tok(self, i + 1), names, kExternalSlots))
            Stmt_SetElement(self, g_var_tok_ok, i, RValue(1));
    }
    Stmt_Set(self, g_var_i, RValue(i));
    Stmt_CompileProgram(self);
    return result;
}

// Blanks the argument triple at tok[i + fai].
RValue& kxl_Script_svuota_tok(CInstance* self, CInstance*, RValue& result, int, RValue**) {
    StackTraceFrame frame("kxl_Script_svuota_tok", 0);
    ArrayOwnerScope owner;
    result.SetUndefined();
    const int at = int(Stmt_Number(self, g_var_i) + Stmt_Number(self, g_var_fai));
    for (int k = 0; k < 3; ++k)
        if (at + k >= 0) Stmt_SetElement(self, g_var_tok, at + k, Stmt_Text(""));
    return result;
}

// Counts the argument triples of the statement at j into arg_count, and
// remembers a count above 0 in mem_argn[j].
RValue& kxl_Script_conta_argomenti(CInstance* self, CInstance*, RValue& result, int argc, RValue** args) {
    StackTraceFrame frame("kxl_Script_conta_argomenti", 0);
    ArrayOwnerScope owner;
    result.SetUndefined();
    const int j = IntArg(argc, args, 0);
    if (j < 0) {
        Stmt_Set(self, g_var_arg_count, RValue(0));
        return result;
    }
    const RValue* remembered = Stmt_ElementAt(self, g_var_mem_argn, j);
    if (remembered && RValue_ToReal(remembered) != 0) {
        Stmt_Set(self, g_var_arg_count, *remembered);
        return result;
    }
    const double opening = Stmt_Number(self, g_var_aperta_tonda);
    const int length = Stmt_ArrayLength(self, g_var_tok);
    int count = 0;
    int as = Stmt_Tok(self, j + 1) == "f=" ? j + 4 : j + 2;
    for (;; ++count, as += 3) {
        if (as >= length) {
            Stmt_Set(self, g_var_as, RValue(as));
            Stmt_Set(self, g_var_arg_count, RValue(count));
            return result;
        }
        const std::string label(Stmt_Tok(self, as));
        if (String_OrdAt(label.c_str(), 1) != opening) break;
    }
    Stmt_Set(self, g_var_as, RValue(as));
    Stmt_Set(self, g_var_arg_count, RValue(count));
    Stmt_SetElement(self, g_var_mem_argn, j, RValue(count));
    return result;
}
