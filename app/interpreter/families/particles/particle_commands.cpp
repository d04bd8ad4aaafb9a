// The particle and effect family: the ready-made animated effects, drawn at
// a point, on elements, or kept on elements for their creation or their
// destruction, and the entry that hands the particle commands to their
// files. Its faults are told the way every run-time error of a program is:
// the error sound, an Italian message box, the return to the Editor.
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "app/interpreter/command_block.h"
#include "app/interpreter/family_guards.h"
#include "app/interpreter/expressions.h"
#include "app/interpreter/families/particles/particle_commands.h"
#include "app/interpreter/families/particles/particle_rows.h"
#include "runtime/core/instance.h"
#include "runtime/core/stack_trace.h"
#include "runtime/script/variable_access.h"

namespace {

// The effect names as the program writes them, in double quotes, and the
// effect kind each makes.
struct EffectName {
    // The quotes are part of the key, so lookups need no stripping but must receive the name with
    // its quotes.
    std::string_view quoted;
    // Passed unchanged as the kind argument of the effect builtins, so the numbers have to keep
    // matching theirs.
    int kind;
};
constexpr EffectName kEffects[] = {
    {"\"esplosione\"", 0}, {"\"anello\"", 1},   {"\"ellisse\"", 2},   {"\"fuoco d'artificio\"", 3},
    {"\"fumo\"", 4},       {"\"fumo che sale\"", 5}, {"\"stella\"", 6}, {"\"scintilla\"", 7},
    {"\"bagliore\"", 8},   {"\"nuvola\"", 9},   {"\"pioggia\"", 10},  {"\"neve\"", 11},
};

// The comparison is exact, quotes and case included: "fumo" in quotes gives 4, the bare word gives
// -1. The rows' default for a left-out EFFETTO is 0 without quotes, which also gives -1 and is
// therefore reported as an unknown effect.
int EffectKind(std::string_view quoted) {
    for (const EffectName& effect : kEffects)
        if (effect.quoted == quoted) return effect.kind;
    return -1;
}

const char* const kUnknownEffect = "Errore: tipo d'effetto speciale non riconosciuto per l'argomento \r\n\t(EFFETTO: ";
const char* const kUnknownEffectEnd = " L'effetto non esiste oppure è scritto sbagliato (controlla l'ortografia).";

// The first constant ends inside an open bracket, so the written name must follow it directly and
// the closing bracket comes from here.
void ReportUnknownEffect(CInstance* self, const std::string& written, const char* command) {
    Part_Report(self, kUnknownEffect + written + ") della funzione " + command + "." + kUnknownEffectEnd);
}

// Above or below is a choice of builtin rather than an argument. The other five values go to
// either one in the same order.
void CreateEffect(CInstance* self, bool above, double kind, double x, double y, double size, double colour) {
    Stmt_Builtin(above ? g_fn_effect_create_above : g_fn_effect_create_below, self,
                 {RValue(kind), RValue(x), RValue(y), RValue(size), RValue(colour)});
}

// Draws one effect at a position. This command is more lenient than the element commands: it
// tidies spaces in the name, accepts a variable as the size, and finds the size and layer words
// anywhere in their text.
void EffectAtPoint(const CommandRow& row, CInstance* self, CInstance* other, int j) {
    const ElemRowArguments a(row, self, other, j, false);
    // A name written with a double space or with a space after its
    // apostrophe ("fuoco d' artificio") is still the name.
    std::string name = Stmt_ReplaceAll(Stmt_ReplaceAll(a.Get("(EFFETTO:"), "  ", " "), "' ", "'");
    const int kind = EffectKind(name);
    // The flag is set for known and unknown names alike, and before any report, so it never keeps
    // the value of an earlier command.
    Stmt_Set(self, g_var_type_ok, RValue(kind >= 0 ? 1 : 0));
    std::string size = a.Get("(DIMENSIONE:");
    // The size may be the name of a variable. The answer "no var" means it is not one, and the
    // text then stays as written; otherwise the variable's value replaces it, as text, so that the
    // word checks below apply to it too.
    RValue named = Stmt_Call(kxl_Script_calculate_var, self, other, {Stmt_Text(size)});
    if (Stmt_TextOf(&named) != "no var")
        size = named.Kind() == VALUE_STRING ? std::string(Stmt_TextOf(&named)) : Stmt_NumberText(RValue_ToReal(&named));
    // A substring search accepts the word with or without quotes. The replacement digits contain
    // none of the three words, so a later check cannot change an earlier result: "medio" becomes 1
    // and stays 1.
    if (Stmt_Contains(size, "piccolo")) size = "0";
    if (Stmt_Contains(size, "medio")) size = "1";
    if (Stmt_Contains(size, "grande")) size = "2";
    // An unknown effect stops here, before the position and colour expressions are evaluated.
    if (kind < 0) {
        ReportUnknownEffect(self, name, row.words);
        return;
    }
    const double x = Part_Number(self, other, a.Get("(X:"));
    const double y = Part_Number(self, other, a.Get("(Y:"));
    // Unlike the position and the colour, the size is not evaluated as an expression: by now it is
    // a digit from the words above, a variable's value, or the text as written.
    const double magnitude = Expr_StringIsReal(size);
    const double colour = Part_Number(self, other, a.Get("(COLORE:"));
    const std::string layer = a.Get("(Z:");
    // These are two separate tests: a layer text containing both words draws the effect twice, and
    // one containing neither draws nothing.
    if (Stmt_Contains(layer, "sopra")) CreateEffect(self, true, kind, x, y, magnitude, colour);
    if (Stmt_Contains(layer, "sotto")) CreateEffect(self, false, kind, x, y, magnitude, colour);
}

// What the three element commands read: the name exactly as written, the
// size word in double quotes or any text as it is. An ELEMENTO left out is
// its row's default, which names no element.
struct ElementEffect {
    int kind;
    // The colour is kept as unevaluated text so that each command can decide when, and for which
    // element, it is worked out. The size holds 0, 1 or 2 once one of the quoted words was
    // recognised.
    std::string element, size, layer, colour;
};

// Returns false after reporting an unknown effect; only the kind is filled in then, so callers
// must leave at once. The command name is a separate parameter because the marking commands report
// under a different wording from their row's.
bool ReadElementEffect(const CommandRow& row, CInstance* self, CInstance* other, int j, const char* command,
                       ElementEffect* effect) {
    const ElemRowArguments a(row, self, other, j, false);
    const std::string name = a.Get("(EFFETTO:");
    effect->kind = EffectKind(name);
    Stmt_Set(self, g_var_type_ok, RValue(effect->kind >= 0 ? 1 : 0));
    if (effect->kind < 0) {
        ReportUnknownEffect(self, name, command);
        return false;
    }
    effect->element = a.Get("(ELEMENTO:");
    effect->size = a.Get("(DIMENSIONE:");
    // The whole text must match, quotes included. A bare medio is left as it is, where the point
    // command would turn it into 1.
    if (effect->size == "\"piccolo\"") effect->size = "0";
    else if (effect->size == "\"medio\"") effect->size = "1";
    else if (effect->size == "\"grande\"") effect->size = "2";
    effect->layer = a.Get("(Z:");
    effect->colour = a.Get("(COLORE:");
    return true;
}

// Gathers the matches into a list first, so the callers' work on the elements does not happen
// while the full element list is being walked. No match gives an empty list, and the command then
// does nothing.
std::vector<CInstance*> Designated(CInstance* other, const std::string& name) {
    std::vector<CInstance*> found;
    const RValue designation = Stmt_Text(name);
    for (CInstance* element : Elem_All())
        if (Elem_Designates(element, other, designation, false)) found.push_back(element);
    return found;
}

// Draws the effect once for each designated element, at that element's current position.
void EffectOnElements(const CommandRow& row, CInstance* self, CInstance* other, int j) {
    ElementEffect effect;
    if (!ReadElementEffect(row, self, other, j, row.words, &effect)) return;
    // The layer must be exactly one of the two quoted words. Any other text ends the command
    // without a report, before any element is looked up.
    const bool above = effect.layer == "\"sopra\"", below = effect.layer == "\"sotto\"";
    if (!above && !below) return;
    for (CInstance* element : Designated(other, effect.element)) {
        // The colour is read with the element as the current instance.
        const double colour = Part_Number(element, other, effect.colour);
        // The builtin is called with the program's instance, while the position comes from the
        // element; only the colour expression sees the element as current.
        CreateEffect(self, above, effect.kind, element->m_x, element->m_y, Expr_StringIsReal(effect.size), colour);
    }
}

// The element plays the effect itself: its start-up alarm the creation's,
// its destroy event the destruction's.
template <bool Destruction>
void MarkElements(const CommandRow& row, CInstance* self, CInstance* other, int j) {
    ElementEffect effect;
    // The report names the command as it always has, "quando" misspelt.
    const char* command = Destruction ? "disegna effetto speciale su un elemento qaundo viene distrutto"
                                      : "disegna effetto speciale su un elemento qaundo viene creato";
    // The name is checked before any element is touched, so an unknown effect leaves earlier marks
    // as they were.
    if (!ReadElementEffect(row, self, other, j, command, &effect)) return;
    for (CInstance* element : Designated(other, effect.element)) {
        // Creation and destruction use separate sets of variables, so one element can carry both
        // marks. Marking again for the same event overwrites the earlier settings.
        Stmt_Set(element, Destruction ? g_var_eff_destroy : g_var_eff_create, RValue(1));
        Stmt_Set(element, Destruction ? g_var_eff_destroy_z : g_var_eff_create_z, Stmt_Text(effect.layer));
        Stmt_Set(element, Destruction ? g_var_eff_destroy_type : g_var_eff_create_type, RValue(effect.kind));
        Stmt_Set(element, Destruction ? g_var_eff_destroy_size : g_var_eff_create_size, Stmt_Text(effect.size));
        // Layer, size and colour are stored as text and only the kind as a number. The colour
        // expression is not evaluated here, so whatever plays the effect has to read it.
        Stmt_Set(element, Destruction ? g_var_eff_destroy_color : g_var_eff_create_color, Stmt_Text(effect.colour));
    }
}

}  // namespace

// The result may be a string or a number. Callers that need a number go through Part_Number, and
// those that need only its digits through Part_Digits.
RValue Part_Evaluate(CInstance* self, CInstance* other, const std::string& text) {
    return Stmt_Call(kxl_Script_calculate_string, self, other, {Stmt_Text(text)});
}

double Part_Number(CInstance* self, CInstance* other, const std::string& text) {
    return Expr_StringIsReal(Part_Evaluate(self, other, text));
}

// Evaluates the text and joins every decimal digit in the result into one number, dropping all
// else: a result of "a1b2" gives 12, and the string "-12.5" gives 125, since sign and point are
// dropped too.
bool Part_Digits(CInstance* self, CInstance* other, const std::string& text, double* number) {
    const RValue evaluated = Part_Evaluate(self, other, text);
    // A numeric result is turned into text first, so both kinds of value pass through the same
    // digit filter.
    const std::string written =
        evaluated.Kind() == VALUE_STRING ? std::string(Stmt_TextOf(&evaluated)) : Stmt_NumberText(Expr_StringIsReal(evaluated));
    std::string digits;
    for (char c : written)
        if (c >= '0' && c <= '9') digits += c;
    // Without a single digit the output is left untouched, so callers must test the return value
    // before using it.
    if (digits.empty()) return false;
    *number = std::strtod(digits.c_str(), nullptr);
    return true;
}

// Returns the particle system shared through one global variable, creating it when needed. Callers
// should ask again each time rather than keep the handle, because the stored system may have
// ceased to exist and been replaced.
RValue Part_System(CInstance* self) {
    RValue system;
    Variable_GetValueDirect(g_GlobalObject, g_var_pt_system.id, ARRAY_INDEX_NONE, &system, false, false);
    RValue exists = Stmt_Builtin(g_fn_part_system_exists, self, {system});
    // The stored handle alone proves nothing, so the runtime is asked whether the system still
    // exists.
    if (RValue_ToReal(&exists) != 0) return system;
    // As the run controller does: a room without the particle layer puts
    // the system at depth 0.
    RValue layer = Stmt_Builtin(g_fn_layer_get_id, self, {Stmt_Text("part_layer")});
    // A layer that is not found has the id -1, hence the test for zero or more. The second
    // argument of the layer form makes the system persistent, so it outlasts a change of room.
    system = RValue_ToReal(&layer) >= 0 ? Stmt_Builtin(g_fn_part_system_create_layer, self, {layer, RValue(true)})
                                        : Stmt_Builtin(g_fn_part_system_create, self, {});
    // Without storing the new handle, the next call would find the old one dead and create yet
    // another system.
    Variable_SetValueDirect(g_GlobalObject, g_var_pt_system.id, ARRAY_INDEX_NONE, &system);
    return system;
}

void Part_Report(CInstance* self, const std::string& message) { Stmt_ReportRunError(self, message, kRoomEditor); }

// The order matters: the storing script receives only the statement index, so the value has to be
// in output_result before the call.
void Part_Store(CInstance* self, CInstance* other, int j, const RValue& text) {
    Stmt_Set(self, g_var_output_result, text);
    Stmt_Call(kxl_Script_aggiorna_variabile_tramite_funzione, self, other, {RValue(j)});
}

// Writes one cell of a global array. The copy is needed because the setter takes a pointer to a
// value it may modify, and the parameter is const.
void Part_SetGlobalCell(const NameIdRecord& variable, int index, const RValue& value) {
    RValue copy = value;
    Variable_SetValueDirect(g_GlobalObject, variable.id, index, &copy);
}


// words, labels (default, kind; read by their names, into no argument
// variable), hint, hint key, palette text, keyword place, colouring step and
// form | run, form; in the order the family tries them. The generator's
// value command keeps its colouring: a red span in a red span, which a row
// does not say.
// The effects' choices, as every hint that names them shows them: adjacent
// literals join at compile time, so a macro keeps the one list.
#define ORVENA_EFFECT_CHOICES                                                                   \
    "(EFFETTO: \"nuvola\"|\"esplosione\"|\"ellisse\"|\"pixel\"|\"sfera\"|\"anello\"|\"fumo\"|" \
    "\"fumo che sale\"|\"fuoco d'artificio\"|\"bagliore\"|\"pioggia\"|\"neve\"|\"scintilla\"|\"stella\")"
// Order is significant where one phrase begins another: the generator command ending in "solo per
// un istante" stands before the shorter "attiva generatore di particelle", which would otherwise
// match its statements first. The table is built once and lives until exit, so pointers to its
// rows stay valid.
const std::vector<PhraseRow>& Particle_Rows() {
    constexpr WordColour Red = WordColour::Red, Over = WordColour::RedOverEarlier;
    constexpr ArgKind N = ArgKind::Number, C = ArgKind::Colour, X = ArgKind::Text, K = ArgKind::Choice;
    constexpr BlockForm Statement = BlockForm::Statement, Value = BlockForm::Value;
    // The three element commands share their labels and defaults and differ only in the name used
    // when ELEMENTO is left out, which is the parameter.
    const auto onElements = [](const char* missing) {
        return std::vector<CommandArg>{{"(ELEMENTO:", 0, missing, X}, {"(EFFETTO:", 0, "0", K},
                                       {"(DIMENSIONE:", 0, "\"medio\"", K}, {"(COLORE:", 0, "0", C},
                                       {"(Z:", 0, "\"sopra\"", K}};
    };
    // Shared by the one-instant and the continuous generator commands, which take the same three
    // arguments.
    static const std::vector<CommandArg> kStream = {
        {"(NOME:", 0, "...?", X}, {"(PARTICELLA:", 0, "...?", X}, {"(NUMERO:", 0, "25", N}};
    static const std::vector<PhraseRow> kRows = {
        {{cmd::DisegnaEffettoSpecialeAnimatoPredefinito,
          {{"(X:", 0, "100", N}, {"(Y:", 0, "100", N}, {"(Z:", 0, "\"sopra\"", K},
           {"(DIMENSIONE:", 0, "\"medio\"", K}, {"(COLORE:", 0, "0", C}, {"(EFFETTO:", 0, "0", K}},
          "disegna effetto speciale animato predefinito --> (X:) (Y:) (Z:\"sopra\"|\"sotto\") "
          "(DIMENSIONE: \"piccolo\"|\"medio\"|\"grande\") (COLORE:) "
          ORVENA_EFFECT_CHOICES,
          nullptr, nullptr, Red},
         EffectAtPoint, Statement},
        {{cmd::DisegnaEffettoSpecialeSuUnElemento, onElements("*_*_*"),
          "disegna effetto speciale su un elemento --> (ELEMENTO:) "
          ORVENA_EFFECT_CHOICES
          " (DIMENSIONE: \"piccolo\"|\"medio\"|\"grande\") (COLORE:) (Z: \"sopra\"|\"sotto\")",
          nullptr, nullptr, Red},
         EffectOnElements, Statement},
        {{cmd::DisegnaEffettoSpecialeSuUnElementoQuandoVieneDistrutto, onElements("***"),
          "disegna effetto speciale su un elemento quando viene distrutto --> (ELEMENTO:) "
          ORVENA_EFFECT_CHOICES
          " (DIMENSIONE: \"piccolo\"|\"medio\"|\"grande\") (COLORE:) (Z: \"sopra\"|\"sotto\")",
          "su un elemento quando viene distrutto", nullptr, Over},
         MarkElements<true>, Statement},
        {{cmd::DisegnaEffettoSpecialeSuUnElementoQuandoVieneCreato, onElements("***"),
          "disegna effetto speciale su un elemento quando viene creato --> (ELEMENTO:) "
          ORVENA_EFFECT_CHOICES
          " (DIMENSIONE:  \"piccolo\"|\"medio\"|\"grande\") (COLORE:) (Z: \"sopra\"|\"sotto\")",
          "su un elemento quando viene creato", nullptr, Over},
         MarkElements<false>, Statement},
        {{cmd::DisegnaDirettamenteDelleParticelle,
          {{"(NOME:", 0, "...?", X}, {"(X:", 0, "200", N}, {"(Y:", 0, "200", N}, {"(NUMERO:", 0, "20", N}},
          "disegna direttamente delle particelle --> (NOME:) (X:) (Y:) (NUMERO:)", nullptr, nullptr, Red},
         Part_Direct, Statement},
        {{cmd::AttivaGeneratoreDiParticelleSoloPerUnIstante, kStream,
          "attiva generatore di particelle solo per un istante --> (NOME:) (PARTICELLA:) (NUMERO:)",
          "di particelle solo per un istante", nullptr, Over},
         Part_Burst, Statement},
        {{cmd::AttivaGeneratoreDiParticelle, kStream,
          "attiva generatore di particelle --> (NOME:) (PARTICELLA:) (NUMERO:)", nullptr, nullptr, Over},
         Part_Stream, Statement},
        {{cmd::OttieniGeneratoreDiParticelle,
          {{"(X:", 0, "100", N}, {"(Y:", 0, "100", N}, {"(ALTEZZA:", 0, "400", N}, {"(LARGHEZZA:", 0, "400", N},
           {"(FORMA:", 0, "0", K}, {"(DISTRIBUZIONE:", 0, "0", K}},
          "generatore = ottieni generatore di particelle --> (X:) (Y:) (ALTEZZA:) (LARGHEZZA:) "
          "(FORMA: \"rettangolo\",\"ellisse\",\"rombo\",\"linea\") "
          "(DISTRIBUZIONE: \"omogenea\",\"verso il centro\",\"verso il bordo\")", nullptr, nullptr},
         Part_Generator, Value},
        {{cmd::OttieniParticella,
          {{"(FORMA:", 0, "\"pixel\"", K}, {"(DIMENSIONE_MINIMA:", 0, "0.75", N},
           {"(DIMENSIONE_MASSIMA:", 0, "1.25", N}, {"(CRESCITA:", 0, "0", N}, {"(VARIAZIONE_CRESCITA:", 0, "0", N}, {"(SCALA_ASSE_X:", 0, "1", N},
           {"(SCALA_ASSE_Y:", 0, "1", N}, {"(COLORE_INIZiale:", 0, "", C}, {"(COLORE_MEDIANO:", 0, "", C},
           {"(COLORE_FINALE:", 0, "", C}, {"(TRASPARENZA_INIZiale:", 0, "*", N}, {"(TRASPARENZA_MEDIANA:", 0, "*", N},
           {"(TRASPARENZA_FINALE:", 0, "*", N}, {"(VELOCITA_MINIMA:", 0, "1", N}, {"(VELOCITA_MASSIMA:", 0, "10", N},
           {"(ACCELERAZIONE:", 0, "0", N}, {"(VARIAZIONE_VELOCITA:", 0, "0", N}, {"(DIREZIONE_MINIMA:", 0, "0", N},
           {"(DIREZIONE_MASSIMA:", 0, "360", N}, {"(INCREMENTO_DIREZIONE:", 0, "0", N},
           {"(VARIAZIONE_DIREZIONE:", 0, "0", N}, {"(ROTAZIONE_MINIMA:", 0, "1", N}, {"(ROTAZIONE_MASSIMA:", 0, "5", N},
           {"(INCREMENTO_ROTAZIONE:", 0, "0", N}, {"(VARIAZIONE_ROTAZIONE:", 0, "0", N},
           {"(COLORE_ADDITIVO:", 0, "1", ArgKind::Flag}, {"(DURATA_MINIMA:", 0, "10", N},
           {"(DURATA_MASSIMA:", 0, "30", N}},
          "particella = ottieni particella --> (FORMA:\"pixel\"|\"nuvola\"|\"cerchio\"|\"disco\"|\"esplosione\"|"
          "\"bagliore\"|\"linea\"|\"anello\"|\"fumo\"|\"neve\"|\"scintilla\"|\"sfera\"|\"quadrato\"|\"stella\") "
          "(DIMENSIONE MINIMA:) (DIMENSIONE MASSIMA:) (DIREZIONE MINIMA:) (DIREZIONE MASSIMA:) (ROTAZIONE MINIMA:) "
          "(ROTAZIONE MASSIMA:) (VELOCITA MINIMA:) (VELOCITA MASSIMA:) (SCALA ASSE X:) (SCALA ASSE Y:) "
          "(TRASPARENZA INIZIALE:) (TRASPARENZA MEDIANA:) (TRASPARENZA FINALE:) (COLORE INIZIALE:) "
          "(COLORE MEDIANO:) (COLORE FINALE:) (CRESCITA:) (ACCELERAZIONE:) (DURATA MINIMA:) (DURATA MASSIMA:) "
          "(VARIAZIONE VELOCITA:) (VARIAZIONE DIREZIONE:) (VARIAZIONE ROTAZIONE:) (INCREMENTO ROTAZIONE:) "
          "(INCREMENTO DIREZIONE:) (COLORE ADDITIVO: vero|falso)", nullptr, nullptr, Red},
         Part_Type, Value},
    };
    return kRows;
}
#undef ORVENA_EFFECT_CHOICES

// The particle and effect family: offered every statement start at j.
bool Particles_Takes(const StmtHead& head) {
    // The drawing family keeps every other "disegna" statement: only these
    // phrases of it are the family's.
    static const std::vector<std::string> kDrawing = [] {
        std::vector<std::string> tokens;
        // Only statement rows give tokens. A value command starts with the variable being
        // assigned, so its first word cannot identify it; the word check at the end catches those
        // lines instead.
        for (const PhraseRow& row : Particle_Rows())
            if (row.form == BlockForm::Statement) tokens.push_back(Command_Token(row.row));
        return tokens;
    }();
    for (const std::string& token : kDrawing)
        if (head.first == token) return true;
    // The stem covers both "particella" and "particelle". This makes the guard wider than the
    // table: a line can be accepted here and still match no row.
    return Guard_Mentions(head, "particell");
}

// Entry point of the family: the guard cheaply turns away foreign statements, the table finds the
// command, and the row's function does the work. Nothing comes back through the result, which
// stays undefined on every path.
RValue& kxl_Script_funzioni_particelle(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
    StackTraceFrame frame("kxl_Script_funzioni_particelle", 0);
    ArrayOwnerScope owner;
    result.SetUndefined();
    const int j = Block_StatementIndex(argc, args);
    if (!Particles_Takes(Stmt_Head(self, j))) return result;
    // A null row is a normal outcome, since the guard also accepts lines that merely mention
    // particles; the statement is then left alone and exx is not set.
    if (const PhraseRow* row = Block_FindRow(Particle_Rows(), self, j)) {
        row->run(row->row, self, other, j);
        // Set whenever a row's function returns, even if it drew nothing, for example because the
        // layer word was not recognised. It therefore says that a command was found, not that it
        // had an effect.
        Stmt_Set(self, g_var_exx, RValue(1));
    }
    return result;
}
