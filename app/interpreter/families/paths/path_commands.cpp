// The path family: paths built from a list of coordinates, elements sent
// along them, their arrival and their speed read, set and stopped.
//
// A statement that builds a path owns one path for the run: run again, it
// re-shapes that path (same name) rather than adding one per frame, and
// the run's end deletes every path the run built.
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/interpreter/command_block.h"
#include "app/interpreter/family_guards.h"
#include "app/interpreter/expressions.h"
#include "app/interpreter/families/elements/element_row_arguments.h"
#include "app/interpreter/families/paths/path_rows.h"
#include "app/interpreter/run_resources.h"
#include "runtime/core/instance.h"
#include "runtime/core/stack_trace.h"
#include "runtime/script/variable_access.h"

namespace {

std::vector<CInstance*> Designated(CInstance* other, const std::string& name) {
    std::vector<CInstance*> found;
    const RValue designation = Stmt_Text(name);
    for (CInstance* element : Elem_All())
        if (Elem_Designates(element, other, designation, false)) found.push_back(element);
    return found;
}

double Evaluated(CInstance* self, CInstance* other, const std::string& text) {
    return Expr_StringIsReal(Stmt_Call(kxl_Script_calculate_string, self, other, {Stmt_Text(text)}));
}

bool Answers(RValue answer) { return RValue_ToReal(&answer) != 0; }

void Store(CInstance* self, CInstance* other, int j, const RValue& value) {
    Stmt_Set(self, g_var_output_result, value);
    Stmt_Call(kxl_Script_aggiorna_variabile_tramite_funzione, self, other, {RValue(j)});
}

// The numbers of a COORDINATE text, split as the list always was: at every
// "v" the text has after its spaces went, its points became commas and its
// commas and slashes became "v". A decimal point therefore splits a number
// ("1.5,2" gives 1, 5 and 2). The list grows to hold every number.
std::vector<std::pair<double, double>> CoordinatePoints(const std::string& written) {
    std::string text = Stmt_ReplaceAll(written, " ", "");
    text = Stmt_ReplaceAll(text, ".", ",");
    text = Stmt_ReplaceAll(text, ",", "v");
    text = Stmt_ReplaceAll(text, "/", "v");
    // Cell 0 stays unused; every cell after the first starts with its "v".
    std::vector<std::string> cells(2);
    for (size_t i = 0; i < text.size(); ++i) {
        cells.back() += text[i];
        if (i + 1 < text.size() && text[i + 1] == 'v') cells.emplace_back();
    }
    auto number = [&](size_t k) { return k < cells.size() ? Expr_StringIsReal(Stmt_ReplaceFirst(cells[k], "v", "")) : 0.0; };
    // Points take the cells in pairs: an odd count ends with a y of 0, an
    // empty list gives the one point (0, 0).
    std::vector<std::pair<double, double>> points;
    for (size_t k = 1; k < cells.size(); k += 2) points.emplace_back(number(k), number(k + 1));
    return points;
}

void BuildPath(const CommandRow& row, CInstance* self, CInstance* other, int j) {
    const ElemRowArguments a(row, self, other, j, true);
    const std::string kindText = a.Get("(TIPO:");
    RValue path = RunResources_Held(self, j, RunResource::Path);
    if (path.Kind() != VALUE_UNSET && Answers(Stmt_Builtin(g_fn_path_exists, self, {path}))) {
        Stmt_Builtin(g_fn_path_clear_points, self, {path});
    } else {
        path = Stmt_Builtin(g_fn_path_add, self, {});
        RunResources_Keep(self, j, RunResource::Path, path);
    }
    Stmt_Builtin(g_fn_path_set_closed, self, {path, RValue(Evaluated(self, other, a.Get("(CHIUSO:")))});
    double kind = 0;
    if (kindText == "curve" || kindText == "\"curve\"") kind = 1;
    Stmt_Builtin(g_fn_path_set_kind, self, {path, RValue(kind)});
    for (const auto& [x, y] : CoordinatePoints(a.Get("(COORDINATE:")))
        Stmt_Builtin(g_fn_path_add_point, self, {path, RValue(x), RValue(y), RValue(100)});
    Store(self, other, j, Stmt_Builtin(g_fn_path_get_name, self, {path}));
}

struct EndAction {
    std::string_view quoted;
    int action;
};
constexpr EndAction kEndActions[] = {
    {"\"stai fermo\"", 0},
    {"\"torna al punto di partenza\"", 1},
    {"\"continua a muoverti in quella direzione\"", 2},
    {"\"torna indietro\"", 3},
};

// The path PERCORSO names: a path's name as written, or else the name held
// by the program variable of that name (which "ottieni un percorso" filled).
RValue PathNamed(CInstance* self, const std::string& written) {
    RValue index = Stmt_Builtin(g_fn_asset_get_index, self, {Stmt_Text(written)});
    if (RValue_ToReal(&index) >= 0) return index;
    if (const RValue* held = Stmt_ProgramValue(written)) {
        const std::string name = Stmt_ReplaceAll(Stmt_TextOf(held), "\"", "");
        if (!name.empty()) return Stmt_Builtin(g_fn_asset_get_index, self, {Stmt_Text(name)});
    }
    return index;
}

void AssignPath(const CommandRow& row, CInstance* self, CInstance* other, int j) {
    const ElemRowArguments a(row, self, other, j, false);
    const std::string velocity = a.Get("(VELOCITA:"), relative = a.Get("(RELATIVO:");
    const std::string endText = a.Get("(QUANDO_FINISCE:");
    double endAction = Expr_StringIsReal(endText);
    for (const EndAction& named : kEndActions)
        if (named.quoted == endText) endAction = named.action;
    const bool drawn = a.Get("(DISEGNA_PERCORSO:") == "1";
    const RValue path = PathNamed(self, a.Get("(PERCORSO:"));
    for (CInstance* element : Designated(other, a.Get("(ELEMENTO:"))) {
        const double speed = Evaluated(element, other, velocity);
        const bool absolute = !(Evaluated(element, other, relative) > 0.5);
        Stmt_Builtin(g_fn_path_start, element, {path, RValue(speed), RValue(endAction), RValue(absolute)});
        Stmt_Set(element, g_var_disegna_percorso, RValue(drawn));
        // A new path has not been travelled yet.
        Stmt_Set(element, g_var_end_of_path, RValue(0));
    }
}

RValue ReadBuiltin(CInstance* element, const NameIdRecord& variable) {
    RValue value;
    Variable_GetValueDirect(element, variable.id, ARRAY_INDEX_NONE, &value, false, false);
    return value;
}

// The end test and the speed: the last matching element answers; with none
// the number 0 is stored.
template <bool speed>
void ReadOfElement(const CommandRow& row, CInstance* self, CInstance* other, int j) {
    const ElemRowArguments a(row, self, other, j, true);
    RValue answer(0.0);
    for (CInstance* element : Designated(other, a.Get("(ELEMENTO:"))) {
        RValue value;
        if (speed) value = ReadBuiltin(element, g_var_path_speed);
        else if (const RValue* flag = Stmt_Member(element, g_var_end_of_path)) value = *flag;
        else value = RValue(0.0);
        answer = Stmt_Builtin(g_fn_string, self, {value});
    }
    Store(self, other, j, answer);
}

void SetSpeed(const CommandRow& row, CInstance* self, CInstance* other, int j) {
    const ElemRowArguments a(row, self, other, j, false);
    const std::string velocity = a.Get("(VELOCITA:");
    for (CInstance* element : Designated(other, a.Get("(ELEMENTO:")))
        Stmt_SetBuiltin(element, g_var_path_speed, Evaluated(element, other, velocity));
}

// The element keeps its path: a later speed sets it going again.
void Stop(const CommandRow& row, CInstance* self, CInstance* other, int j) {
    const ElemRowArguments a(row, self, other, j, false);
    for (CInstance* element : Designated(other, a.Get("(ELEMENTO:"))) {
        Stmt_SetBuiltin(element, g_var_path_speed, 0);
        Stmt_SetBuiltin(element, g_var_speed, 0);
    }
}

}  // namespace

// words, labels (default, kind; read by their names, into no argument
// variable), hint, hint key, palette text, keyword place, colouring step and
// form | run, form; in the order the family tries them. "***" names every
// element. The arrival test keeps its colouring, and stopping its two
// colouring steps (a red span in a red span), which a row does not say.
const std::vector<PhraseRow>& Path_Rows() {
    constexpr WordColour Red = WordColour::Red;
    constexpr ArgKind N = ArgKind::Number, X = ArgKind::Text, K = ArgKind::Choice, F = ArgKind::Flag;
    constexpr BlockForm Statement = BlockForm::Statement, Value = BlockForm::Value;
    static const std::vector<PhraseRow> kRows = {
        {{cmd::OttieniUnPercorso, {{"(TIPO:", 0, "1", K}, {"(CHIUSO:", 0, "0", F}, {"(COORDINATE:", 0, "", X}},
          "percorso = ottieni un percorso --> (TIPO:) (CHIUSO:) (COORDINATE: x,y / x,y / …,… )", nullptr,
          "percorso = ottieni un percorso --> (COORDINATE: )", Red},
         BuildPath, Value},
        {{cmd::AssegnaUnPercorsoDaSeguireAUnElemento,
          {{"(ELEMENTO:", 0, "***", X}, {"(PERCORSO:", 0, "99", X}, {"(VELOCITA:", 0, "1", N},
           {"(RELATIVO:", 0, "0", F}, {"(QUANDO_FINISCE:", 0, "0", K}, {"(DISEGNA_PERCORSO:", 0, "", F}},
          "assegna un percorso da seguire a un elemento --> (ELEMENTO:) (PERCORSO:) (VELOCITA:) (RELATIVO:) "
          "(QUANDO FINISCE:) (DISEGNA PERCORSO:)",
          nullptr, nullptr, Red},
         AssignPath, Statement},
        {{cmd::OttieniRisultatoControlloSeQuestoElementoEArrivatoAllaFineDelPercorsoAssegnato,
          {{"(ELEMENTO:", 0, "***", X}}, nullptr, nullptr, nullptr},
         ReadOfElement<false>, Value},
        {{cmd::OttieniVelocitaPercorrenzaPercorso, {{"(ELEMENTO:", 0, "***", X}},
          "ottieni velocità percorrenza percorso --> (ELEMENTO:)", nullptr,
          "ottieni velocità percorrenza percorso --> (ELEMENTO:)", Red},
         ReadOfElement<true>, Value},
        {{cmd::ImpostaVelocitaPercorrenzaPercorso, {{"(ELEMENTO:", 0, "***", X}, {"(VELOCITA:", 0, "***", N}},
          "imposta velocità percorrenza percorso --> (ELEMENTO:) (VELOCITA:)", nullptr,
          "imposta velocità percorrenza percorso --> (ELEMENTO:) (VELOCITA:)", Red},
         SetSpeed, Statement},
        {{cmd::FermaMovimentoDiUnElemento, {{"(ELEMENTO:", 0, "***", X}},
          "ferma movimento di un elemento --> (ELEMENTO:)", nullptr, "ferma movimento di un elemento --> (ELEMENTO:)"},
         Stop, Statement},
    };
    return kRows;
}

// Every command but stopping, the last row, names a path.
bool Paths_Takes(const StmtHead& head) {
    static const std::string kStop = Command_Token(Path_Rows().back().row);
    return Guard_Mentions(head, "percorso") || head.first == kStop;
}

// The path family: offered every statement start at j.
RValue& kxl_Script_funzioni_sui_percorsi(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
    StackTraceFrame frame("kxl_Script_funzioni_sui_percorsi", 0);
    ArrayOwnerScope owner;
    result.SetUndefined();
    const int j = Block_StatementIndex(argc, args);
    if (!Paths_Takes(Stmt_Head(self, j))) return result;
    if (const PhraseRow* row = Block_FindRow(Path_Rows(), self, j)) {
        row->run(row->row, self, other, j);
        Stmt_Set(self, g_var_exx, RValue(1));
    }
    return result;
}
