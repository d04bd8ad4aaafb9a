// The particle and effect family: the ready-made animated effects, drawn at
// a point, on elements, or kept on elements for their creation or their
// destruction, and the entry that hands the particle commands to their
// files. Its faults are told the way every run-time error of a program is:
// the error sound, an Italian message box, the return to the Editor.
#include <string>
#include <cstdlib>
#include <string_view>

#include "app/interpreter/command_block.h"
#include "app/interpreter/family_guards.h"
#include "app/interpreter/expressions.h"
#include "app/interpreter/families/particles/particle_commands.h"
#include "runtime/core/instance.h"
#include "runtime/core/stack_trace.h"
#include "runtime/script/variable_access.h"

namespace {

// The effect names as the program writes them, in double quotes, and the
// effect kind each makes.
struct EffectName {
    std::string_view quoted;
    int kind;
};
constexpr EffectName kEffects[] = {
    {"\"esplosione\"", 0}, {"\"anello\"", 1},   {"\"ellisse\"", 2},   {"\"fuoco d'artificio\"", 3},
    {"\"fumo\"", 4},       {"\"fumo che sale\"", 5}, {"\"stella\"", 6}, {"\"scintilla\"", 7},
    {"\"bagliore\"", 8},   {"\"nuvola\"", 9},   {"\"pioggia\"", 10},  {"\"neve\"", 11},
};

int EffectKind(std::string_view quoted) {
    for (const EffectName& effect : kEffects)
        if (effect.quoted == quoted) return effect.kind;
    return -1;
}

const char* const kUnknownEffect = "Errore: tipo d'effetto speciale non riconosciuto per l'argomento \r\n\t(EFFETTO: ";
const char* const kUnknownEffectEnd = " L'effetto non esiste oppure è scritto sbagliato (controlla l'ortografia).";

void ReportUnknownEffect(CInstance* self, const std::string& written, const char* command) {
    Part_Report(self, kUnknownEffect + written + ") della funzione " + command + "." + kUnknownEffectEnd);
}

void CreateEffect(CInstance* self, bool above, double kind, double x, double y, double size, double colour) {
    Stmt_Builtin(above ? g_fn_effect_create_above : g_fn_effect_create_below, self,
                 {RValue(kind), RValue(x), RValue(y), RValue(size), RValue(colour)});
}

void EffectAtPoint(CInstance* self, CInstance* other, int j) {
    const ElemArguments a = Elem_ReadArguments(self, other, j, false);
    // A name written with a double space or with a space after its
    // apostrophe ("fuoco d' artificio") is still the name.
    std::string name = Stmt_ReplaceAll(Stmt_ReplaceAll(a.Get("(EFFETTO:", "0"), "  ", " "), "' ", "'");
    const int kind = EffectKind(name);
    Stmt_Set(self, g_var_type_ok, RValue(kind >= 0 ? 1 : 0));
    std::string size = a.Get("(DIMENSIONE:", "\"medio\"");
    RValue named = Stmt_Call(kxl_Script_calculate_var, self, other, {Stmt_Text(size)});
    if (Stmt_TextOf(&named) != "no var")
        size = named.Kind() == VALUE_STRING ? std::string(Stmt_TextOf(&named)) : Stmt_NumberText(RValue_ToReal(&named));
    if (Stmt_Contains(size, "piccolo")) size = "0";
    if (Stmt_Contains(size, "medio")) size = "1";
    if (Stmt_Contains(size, "grande")) size = "2";
    if (kind < 0) {
        ReportUnknownEffect(self, name, "disegna effetto speciale animato predefinito");
        return;
    }
    const double x = Part_Number(self, other, a.Get("(X:", "100"));
    const double y = Part_Number(self, other, a.Get("(Y:", "100"));
    const double magnitude = Expr_StringIsReal(size);
    const double colour = Part_Number(self, other, a.Get("(COLORE:", "0"));
    const std::string layer = a.Get("(Z:", "\"sopra\"");
    if (Stmt_Contains(layer, "sopra")) CreateEffect(self, true, kind, x, y, magnitude, colour);
    if (Stmt_Contains(layer, "sotto")) CreateEffect(self, false, kind, x, y, magnitude, colour);
}

// What the three element commands read: the name exactly as written, the
// size word in double quotes or any text as it is.
struct ElementEffect {
    int kind;
    std::string element, size, layer, colour;
};

bool ReadElementEffect(CInstance* self, CInstance* other, int j, const char* missing, const char* command,
                       ElementEffect* effect) {
    const ElemArguments a = Elem_ReadArguments(self, other, j, false);
    const std::string name = a.Get("(EFFETTO:", "0");
    effect->kind = EffectKind(name);
    Stmt_Set(self, g_var_type_ok, RValue(effect->kind >= 0 ? 1 : 0));
    if (effect->kind < 0) {
        ReportUnknownEffect(self, name, command);
        return false;
    }
    effect->element = a.Get("(ELEMENTO:", missing);
    effect->size = a.Get("(DIMENSIONE:", "\"medio\"");
    if (effect->size == "\"piccolo\"") effect->size = "0";
    else if (effect->size == "\"medio\"") effect->size = "1";
    else if (effect->size == "\"grande\"") effect->size = "2";
    effect->layer = a.Get("(Z:", "\"sopra\"");
    effect->colour = a.Get("(COLORE:", "0");
    return true;
}

std::vector<CInstance*> Designated(CInstance* other, const std::string& name) {
    std::vector<CInstance*> found;
    const RValue designation = Stmt_Text(name);
    for (CInstance* element : Elem_All())
        if (Elem_Designates(element, other, designation, false)) found.push_back(element);
    return found;
}

void EffectOnElements(CInstance* self, CInstance* other, int j) {
    ElementEffect effect;
    if (!ReadElementEffect(self, other, j, "*_*_*", "disegna effetto speciale su un elemento", &effect)) return;
    const bool above = effect.layer == "\"sopra\"", below = effect.layer == "\"sotto\"";
    if (!above && !below) return;
    for (CInstance* element : Designated(other, effect.element)) {
        // The colour is read with the element as the current instance.
        const double colour = Part_Number(element, other, effect.colour);
        CreateEffect(self, above, effect.kind, element->m_x, element->m_y, Expr_StringIsReal(effect.size), colour);
    }
}

// The element plays the effect itself: its start-up alarm the creation's,
// its destroy event the destruction's.
template <bool Destruction>
void MarkElements(CInstance* self, CInstance* other, int j) {
    ElementEffect effect;
    const char* command = Destruction ? "disegna effetto speciale su un elemento qaundo viene distrutto"
                                      : "disegna effetto speciale su un elemento qaundo viene creato";
    if (!ReadElementEffect(self, other, j, "***", command, &effect)) return;
    for (CInstance* element : Designated(other, effect.element)) {
        Stmt_Set(element, Destruction ? g_var_eff_destroy : g_var_eff_create, RValue(1));
        Stmt_Set(element, Destruction ? g_var_eff_destroy_z : g_var_eff_create_z, Stmt_Text(effect.layer));
        Stmt_Set(element, Destruction ? g_var_eff_destroy_type : g_var_eff_create_type, RValue(effect.kind));
        Stmt_Set(element, Destruction ? g_var_eff_destroy_size : g_var_eff_create_size, Stmt_Text(effect.size));
        Stmt_Set(element, Destruction ? g_var_eff_destroy_color : g_var_eff_create_color, Stmt_Text(effect.colour));
    }
}

struct DrawingCommand {
    std::string_view phrase;
    void (*run)(CInstance*, CInstance*, int);
};
void DirectParticles(CInstance* self, CInstance* other, int j) { Part_RunDirectCommand(self, other, j); }
// The commands whose phrase holds "disegna", in the order they are compared.
constexpr DrawingCommand kDrawing[] = {
    {"disegna_effetto_speciale_animato_predefinito", EffectAtPoint},
    {"disegna_effetto_speciale_su_un_elemento", EffectOnElements},
    {"disegna_effetto_speciale_su_un_elemento_quando_viene_distrutto", MarkElements<true>},
    {"disegna_effetto_speciale_su_un_elemento_quando_viene_creato", MarkElements<false>},
    {"disegna_direttamente_delle_particelle", DirectParticles},
};

bool RunCommand(CInstance* self, CInstance* other, int j) {
    const std::string_view first = Stmt_Tok(self, j);
    if (Stmt_Contains(first, "disegna"))
        for (const DrawingCommand& command : kDrawing)
            if (first == command.phrase) {
                command.run(self, other, j);
                return true;
            }
    if (!Stmt_Contains(first, "particell") && !Stmt_Contains(Stmt_Tok(self, j + 2), "particell")) return false;
    return Part_RunGeneratorCommand(self, other, j) || Part_RunTypeCommand(self, other, j);
}

}  // namespace

RValue Part_Evaluate(CInstance* self, CInstance* other, const std::string& text) {
    return Stmt_Call(kxl_Script_calculate_string, self, other, {Stmt_Text(text)});
}

double Part_Number(CInstance* self, CInstance* other, const std::string& text) {
    return Expr_StringIsReal(Part_Evaluate(self, other, text));
}

bool Part_Digits(CInstance* self, CInstance* other, const std::string& text, double* number) {
    const RValue evaluated = Part_Evaluate(self, other, text);
    const std::string written =
        evaluated.Kind() == VALUE_STRING ? std::string(Stmt_TextOf(&evaluated)) : Stmt_NumberText(Expr_StringIsReal(evaluated));
    std::string digits;
    for (char c : written)
        if (c >= '0' && c <= '9') digits += c;
    if (digits.empty()) return false;
    *number = std::strtod(digits.c_str(), nullptr);
    return true;
}

RValue Part_System(CInstance* self) {
    RValue system;
    Variable_GetValueDirect(g_GlobalObject, g_var_pt_system.id, ARRAY_INDEX_NONE, &system, false, false);
    RValue exists = Stmt_Builtin(g_fn_part_system_exists, self, {system});
    if (RValue_ToReal(&exists) != 0) return system;
    // As the run controller does: a room without the particle layer puts
    // the system at depth 0.
    RValue layer = Stmt_Builtin(g_fn_layer_get_id, self, {Stmt_Text("part_layer")});
    system = RValue_ToReal(&layer) >= 0 ? Stmt_Builtin(g_fn_part_system_create_layer, self, {layer, RValue(true)})
                                        : Stmt_Builtin(g_fn_part_system_create, self, {});
    Variable_SetValueDirect(g_GlobalObject, g_var_pt_system.id, ARRAY_INDEX_NONE, &system);
    return system;
}

void Part_Report(CInstance* self, const std::string& message) { Stmt_ReportRunError(self, message, kRoomEditor); }

void Part_Store(CInstance* self, CInstance* other, int j, const RValue& text) {
    Stmt_Set(self, g_var_output_result, text);
    Stmt_Call(kxl_Script_aggiorna_variabile_tramite_funzione, self, other, {RValue(j)});
}

void Part_SetGlobalCell(const NameIdRecord& variable, int index, const RValue& value) {
    RValue copy = value;
    Variable_SetValueDirect(g_GlobalObject, variable.id, index, &copy);
}

// The particle and effect family: offered every statement start at j.
bool Particles_Takes(const StmtHead& head) {
    // The drawing family keeps every other "disegna" statement: only these
    // phrases of it are the family's.
    for (const DrawingCommand& command : kDrawing)
        if (head.first == command.phrase) return true;
    return Guard_Mentions(head, "particell");
}

RValue& kxl_Script_funzioni_particelle(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
    StackTraceFrame frame("kxl_Script_funzioni_particelle", 0);
    ArrayOwnerScope owner;
    result.SetUndefined();
    const int j = Block_StatementIndex(argc, args);
    if (!Particles_Takes(Stmt_Head(self, j))) return result;
    if (RunCommand(self, other, j)) Stmt_Set(self, g_var_exx, RValue(1));
    return result;
}
