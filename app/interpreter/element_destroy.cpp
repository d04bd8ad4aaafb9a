// The element commands that ask whether elements exist and that destroy
// them: the trigger on a property or local variable, the existence test,
// the rule that ends an element when it leaves the window, the two area
// commands, the destruction of one element or of every element of an
// object, and of the elements standing on a point; and the step towards a
// point, which designates elements as they do.
//
// Every destruction is the runtime's instance_destroy with the element's
// destroy event, so its effect is shown and its name leaves the program's
// variables at once. A destroyed element is no longer visited, so a command
// that reaches it twice destroys it once. Only elements are ever destroyed
// here: a number that happens to be another object's index or another
// instance's id designates nothing, so a program cannot end the run
// controller or the room's other instances through these commands.
#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "app/interpreter/element_commands.h"
#include "app/interpreter/element_destroy.h"
#include "app/interpreter/statements_state.h"
#include "runtime/core/compare.h"
#include "runtime/core/instance.h"
#include "runtime/core/stack_trace.h"
#include "runtime/script/instance_select.h"
#include "runtime/script/script_world.h"

namespace {

bool Live(const CInstance* instance) {
    return instance && !(instance->m_instanceFlags &
                         (INSTANCE_DESTROYED | INSTANCE_DEACTIVATED | INSTANCE_AWAITING_MANAGED_DESTROY));
}

// The room's elements, taken before a command acts on any of them.
std::vector<CInstance*> Elements() {
    std::vector<CInstance*> found;
    g_ScriptWorld.forEachObjectInstance(
        kObjectEsemplare,
        [](CInstance* instance, void* context) {
            if (Live(instance)) static_cast<std::vector<CInstance*>*>(context)->push_back(instance);
            return true;
        },
        &found);
    return found;
}

void Destroy(CInstance* element) {
    if (Live(element)) Stmt_CallByName(element, "instance_destroy", {});
}

std::string TextOf(CInstance* self, const NameIdRecord& variable) {
    return std::string(Stmt_TextOf(Stmt_Member(self, variable)));
}

// The arguments of one statement, read as the family reads them: the
// counted triples only, a label given twice keeping its later value.
struct Arguments {
    std::vector<std::pair<std::string, std::string>> labelled;

    // The raw value of `label`, or `fallback` when the statement does not give it.
    std::string Get(std::string_view label, std::string fallback) const {
        for (const auto& [name, value] : labelled)
            if (name == label) fallback = value;
        return fallback;
    }
};

Arguments Read(CInstance* self, CInstance* other, int j, bool valueForm) {
    Stmt_Call(kxl_Script_conta_argomenti, self, other, {RValue(j)});
    const int triples = int(Stmt_Number(self, g_var_arg_count));
    const int first = valueForm ? j + 4 : j + 2;
    Arguments arguments;
    for (int k = 0; k < triples; ++k)
        arguments.labelled.emplace_back(std::string(Stmt_Tok(self, first + 3 * k)),
                                        std::string(Stmt_Tok(self, first + 3 * k + 1)));
    return arguments;
}

// string_is_real of calculate_string of the text, evaluated on `on`; false
// when the result is no number.
bool Evaluated(CInstance* on, CInstance* other, const std::string& text, double* number) {
    RValue value = Stmt_Call(kxl_Script_string_is_real, on, other,
                             {Stmt_Call(kxl_Script_calculate_string, on, other, {Stmt_Text(text)})});
    return Stmt_TryReal(value, number);
}

enum class Tests { NameObjectId, NameObject };

bool Designates(CInstance* element, CInstance* other, const std::string& text, Tests tests) {
    return Elem_Designates(element, other, Stmt_Text(text), tests == Tests::NameObjectId);
}

// An area bound as written in the statement. Only a number gives a bound:
// a bound that is missing or spells no number gives no area at all.
bool Bound(const Arguments& arguments, std::string_view label, double* number) {
    const std::string text = arguments.Get(label, "");
    return !text.empty() && Stmt_TryReal(Stmt_Text(text), number);
}

void ExistenceTest(CInstance* self, CInstance* other, int j) {
    const Arguments arguments = Read(self, other, j, true);
    Stmt_Set(self, g_var_arg0, Stmt_Text("?"));
    Stmt_Set(self, g_var_arg0, Stmt_TokValue(self, j));
    const std::string designation = arguments.Get("(ELEMENTO:", "***");
    bool exists = false;
    for (CInstance* element : Elements())
        if (Designates(element, other, designation, Tests::NameObjectId)) exists = true;
    Stmt_Set(self, g_var_output_result, Stmt_Text(exists ? "1" : "0"));
    Stmt_Call(kxl_Script_aggiorna_variabile_tramite_funzione, self, other, {RValue(j)});
}

void DestroyWhenOutside(CInstance* self, CInstance* other, int j) {
    const std::string designation = Read(self, other, j, false).Get("(ELEMENTO:", "***");
    for (CInstance* element : Elements())
        if (designation == "tutti" || Designates(element, other, designation, Tests::NameObjectId))
            Stmt_Set(element, g_var_outside_room_destroy, RValue(1));
}

// The rectangle's corner is (X, Y); BASE and ALTEZZA are its width and
// height, bounds included.
void DestroyInRectangle(CInstance* self, CInstance* other, int j) {
    const Arguments arguments = Read(self, other, j, false);
    const std::string designation = arguments.Get("(ESEMPLARE:", "***");
    double left = 0, top = 0, width = 0, height = 0;
    if (!Bound(arguments, "(X:", &left) || !Bound(arguments, "(Y:", &top) || !Bound(arguments, "(BASE:", &width) ||
        !Bound(arguments, "(ALTEZZA:", &height))
        return;
    for (CInstance* element : Elements()) {
        const double x = element->m_x, y = element->m_y;
        const bool inside = x >= left && y >= top && x <= left + width && y <= top + height;
        if (inside && (designation == "tutti" || Designates(element, other, designation, Tests::NameObject)))
            Destroy(element);
    }
}

// The elements whose position lies within RAGGIO of (X, Y), the edge included.
void DestroyInCircle(CInstance* self, CInstance* other, int j) {
    const Arguments arguments = Read(self, other, j, false);
    const std::string designation = arguments.Get("(ESEMPLARE:", "***");
    double cx = 0, cy = 0, radius = 0;
    if (!Bound(arguments, "(X:", &cx) || !Bound(arguments, "(Y:", &cy) || !Bound(arguments, "(RAGGIO:", &radius))
        return;
    for (CInstance* element : Elements()) {
        const bool inside = std::hypot(double(element->m_x) - cx, double(element->m_y) - cy) <= radius;
        if (inside && (designation == "tutti" || Designates(element, other, designation, Tests::NameObjectId)))
            Destroy(element);
    }
}

void DestroyOfObject(const std::string& object) {
    for (CInstance* element : Elements()) {
        const std::string own = TextOf(element, g_var_ogg);
        if ((!own.empty() && own == object) || object == "tutti") Destroy(element);
    }
}

// The designation is evaluated first: an element's name is a program
// variable holding its id, so a name, an id or an instance reference ends
// that one element; anything else is taken as an object's name.
void DestroyOne(CInstance* self, CInstance* other, int j) {
    const std::string designation = Read(self, other, j, false).Get("(ESEMPLARE:", "***");
    double id = 0;
    if (Evaluated(self, other, designation, &id) && id >= 0 && id <= 2147483647.0) {
        CInstance* target = Instance_FirstOfTarget(self, other, int32_t(id));
        if (target && target->m_id == int32_t(id) && target->m_objectIndex == kObjectEsemplare && Live(target)) {
            Destroy(target);
            return;
        }
    }
    DestroyOfObject(designation);
}

void DestroyAllOf(CInstance* self, CInstance* other, int j) {
    DestroyOfObject(Read(self, other, j, false).Get("(OGGETTO:", "***"));
}

// The runtime's value equality: texts as texts, a number and a numeric text
// as numbers.
bool SameValue(const RValue& left, const RValue& right) {
    return RValue_Compare(&left, &right, g_MathEpsilon, false) == COMPARE_EQUAL;
}

// The property a trigger's VARIABILE can name, as the element stores it.
struct TriggerRow {
    std::string_view label;
    const NameIdRecord& field;
    bool timer;  // frames in the field, seconds in VALORE
};
const TriggerRow kTriggerRows[] = {
    {"X", g_var_xx, false},           {"Y", g_var_yy, false},          {"SCALA_ASSE_X", g_var_xscale, false},
    {"SCALA_ASSE_Y", g_var_yscale, false}, {"IMMAGINE", g_var_immagine, false}, {"TRASPARENZA", g_var_alpha, false},
    {"COLORE", g_var_blend, false},   {"VELOCITA", g_var_sp, false},   {"DIREZIONE", g_var_dir, false},
    {"ROTAZIONE", g_var_angle, false}, {"Z", g_var_z, false},          {"TIMER_1", g_var_timer_1, true},
    {"TIMER_2", g_var_timer_2, true}, {"TIMER_3", g_var_timer_3, true}, {"TIMER_4", g_var_timer_4, true},
};
// Only the first entries of an element's own table can trigger.
constexpr int kTriggerEntries = 20;

// Whether the element's property or one of its first local variables named
// `variable` holds `value`. A timer counts frames and is compared in whole
// seconds; a timer that holds no number matches nothing.
bool Triggered(CInstance* element, const std::string& variable, const RValue& value) {
    for (const TriggerRow& row : kTriggerRows) {
        if (row.label != variable) continue;
        const RValue* held = Stmt_Member(element, row.field);
        if (!held) continue;
        if (!row.timer) {
            if (SameValue(*held, value)) return true;
            continue;
        }
        double frames = 0;
        if (Stmt_TryReal(*held, &frames) && SameValue(RValue(std::round(frames / 30)), value)) return true;
    }
    const int entries = std::min({Stmt_ArrayLength(element, g_var_vari), Stmt_ArrayLength(element, g_var_val),
                                  kTriggerEntries});
    for (int k = 0; k < entries; ++k)
        if (Stmt_TextAt(element, g_var_vari, k) == variable && SameValue(*Stmt_ElementAt(element, g_var_val, k), value))
            return true;
    return false;
}

// The designated elements whose VARIABILE holds VALORE, evaluated once
// where the statement runs. A statement without VARIABILE or VALORE
// destroys nothing.
void DestroyWhenLocalEquals(CInstance* self, CInstance* other, int j) {
    const Arguments arguments = Read(self, other, j, false);
    Stmt_Set(self, g_var_arg0, Stmt_Text("?"));
    Stmt_Set(self, g_var_arg0, Stmt_TokValue(self, j));
    const std::string designation = arguments.Get("(ELEMENTO:", "***");
    const std::string variable = arguments.Get("(VARIABILE:", ""), valueText = arguments.Get("(VALORE:", "");
    if (variable.empty() || valueText.empty()) return;
    const RValue value = Stmt_Call(kxl_Script_calculate_string, self, other, {Stmt_Text(valueText)});
    for (CInstance* element : Elements())
        if (Designates(element, other, designation, Tests::NameObjectId) && Triggered(element, variable, value))
            Destroy(element);
}

// Every element whose origin is the point, whatever its name or object;
// the point is evaluated with each element as the current instance, so it
// may name the element's own properties.
void DestroyAtPoint(CInstance* self, CInstance* other, int j) {
    const Arguments arguments = Read(self, other, j, false);
    const std::string textX = arguments.Get("(X:", "***"), textY = arguments.Get("(Y:", "***");
    const auto near = [](double a, double b) { return std::fabs(a - b) <= g_MathEpsilon; };
    for (CInstance* element : Elements()) {
        double x = 0, y = 0;
        if (!Evaluated(element, other, textX, &x) || !near(element->m_x, x)) continue;
        if (Evaluated(element, other, textY, &y) && near(element->m_y, y)) Destroy(element);
    }
}

// One step of V towards the point on each axis, the horizontal first. The
// element's X and Y texts (which its draw rewrites from its place every
// frame) decide the direction, and are rewritten after each move, so a step
// that would pass the point from below is taken back within the statement.
// A place still holding a creation text that is no number stays as it is.
void StepAxis(CInstance* element, CInstance* other, const NameIdRecord& text, const NameIdRecord& place,
              const std::string& target, const std::string& speed) {
    const auto here = [&](double* at) {
        const RValue* held = Stmt_Member(element, text);
        return held && Stmt_TryReal(*held, at);
    };
    const auto move = [&](double sign) {
        double by = 0;
        if (!Evaluated(element, other, speed, &by)) return;
        const double now = place.id == g_var_x.id ? element->m_x : element->m_y;
        Stmt_SetBuiltin(element, place, now + sign * by);
        const double moved = place.id == g_var_x.id ? element->m_x : element->m_y;
        Stmt_Set(element, text, Stmt_Builtin(g_fn_string, element, {RValue(moved)}));
    };
    double at = 0, goal = 0;
    if (here(&at) && Evaluated(element, other, target, &goal) && at < goal) move(1);
    if (here(&at) && Evaluated(element, other, target, &goal) && at > goal) move(-1);
}

void MoveTowardsPoint(CInstance* self, CInstance* other, int j) {
    const Arguments arguments = Read(self, other, j, false);
    const std::string designation = arguments.Get("(ELEMENTO:", "***"), targetX = arguments.Get("(X:", "***"),
                      targetY = arguments.Get("(Y:", "***"), speed = arguments.Get("(VELOCITA:", "***");
    for (CInstance* element : Elements()) {
        if (!Designates(element, other, designation, Tests::NameObjectId)) continue;
        StepAxis(element, other, g_var_xx, g_var_x, targetX, speed);
        StepAxis(element, other, g_var_yy, g_var_y, targetY, speed);
    }
}

struct Command {
    std::string_view name;
    bool valueForm;
    void (*run)(CInstance*, CInstance*, int);
};
const Command kCommands[] = {
    {"distruggi_elemento_quando_questa_sua_variabile_locale_equivale_a", false, DestroyWhenLocalEquals},
    {"ottieni_risultato_controllo_se_esistono_esemplari_di", true, ExistenceTest},
    {"distruggi_elemento_quando_esce_dalla_finestra", false, DestroyWhenOutside},
    {"distruggi_elementi_che_si_trovano_in_quest’area_rettangolare", false, DestroyInRectangle},
    {"distruggi_elementi_che_si_trovano_in_quest’area_circolare", false, DestroyInCircle},
    {"distruggi_un_esemplare", false, DestroyOne},
    {"distruggi_tutti_gli_esemplari_di", false, DestroyAllOf},
    {"muovi_un_elemento_verso_un_punto", false, MoveTowardsPoint},
    {"distruggi_elementi_che_si_trovano_in_questo_punto", false, DestroyAtPoint},
};

}  // namespace

bool ElementDestroy_Commands(CInstance* self, CInstance* other, int j) {
    StackTraceFrame frame("ElementDestroy_Commands", 0);
    const std::string_view first = Stmt_Tok(self, j);
    const bool valueForm = Stmt_Tok(self, j + 1) == "f=";
    const std::string_view named = valueForm ? Stmt_Tok(self, j + 2) : first;
    for (const Command& command : kCommands) {
        if (command.valueForm != valueForm || command.name != named) continue;
        command.run(self, other, j);
        return true;
    }
    return false;
}
