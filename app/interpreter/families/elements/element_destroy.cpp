// The element commands that ask whether elements exist and that destroy
// them: the trigger on a property or local variable (and the swap, which
// replaces what the trigger would destroy), the existence test,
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
#include <iterator>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/interpreter/families/elements/element_commands.h"
#include "app/interpreter/command_block.h"
#include "app/interpreter/expressions.h"
#include "app/interpreter/families/elements/element_destroy.h"
#include "app/interpreter/statements_state.h"
#include "gamedata/asset_indices.h"
#include "runtime/core/chash.h"
#include "runtime/core/compare.h"
#include "runtime/core/instance.h"
#include "runtime/core/stack_trace.h"
#include "runtime/script/instance_select.h"
#include "runtime/script/script_world.h"

namespace {

constexpr int kObjectOggetto = game_object::oggetto;

std::string TextOf(CInstance* self, const NameIdRecord& variable) {
    return std::string(Stmt_TextOf(Stmt_Member(self, variable)));
}

using Arguments = ElemArguments;

std::vector<CInstance*> Elements() { return Elem_All(); }
void Destroy(CInstance* element) { Elem_Destroy(element); }

Arguments Read(CInstance* self, CInstance* other, int j, bool valueForm) {
    return Elem_ReadArguments(self, other, j, valueForm);
}

// string_is_real of calculate_string of the text, evaluated on `on` by the
// statement's kept expression for the argument `at`; false when the result
// is no number.
bool Evaluated(const BlockArgument& at, CInstance* on, CInstance* other, const std::string& text, double* number) {
    RValue value = Stmt_Call(kxl_Script_string_is_real, on, other, {Block_EvaluateText(at, on, other, text)});
    return Stmt_TryReal(value, number);
}
// The keys of the arguments these commands evaluate.
enum ArgumentKey { kKeyX = 1, kKeyY, kKeySpeed };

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
    // The editor's hint names the designation OGGETTO: both are taken.
    const std::string designation = arguments.Get("(ELEMENTO:", "(OGGETTO:", "***");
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

// The rectangle's corners are (X, Y) and (BASE, ALTEZZA): BASE and ALTEZZA
// are its right and bottom edges, not its width and height; every edge
// belongs to it.
void DestroyInRectangle(CInstance* self, CInstance* other, int j) {
    const Arguments arguments = Read(self, other, j, false);
    // The editor's hint names the designation ELEMENTO: both are taken.
    const std::string designation = arguments.Get("(ESEMPLARE:", "(ELEMENTO:", "***");
    double left = 0, top = 0, right = 0, bottom = 0;
    if (!Bound(arguments, "(X:", &left) || !Bound(arguments, "(Y:", &top) || !Bound(arguments, "(BASE:", &right) ||
        !Bound(arguments, "(ALTEZZA:", &bottom))
        return;
    for (CInstance* element : Elements()) {
        const double x = element->m_x, y = element->m_y;
        const bool inside = x >= left && y >= top && x <= right && y <= bottom;
        if (inside && (designation == "tutti" || Designates(element, other, designation, Tests::NameObject)))
            Destroy(element);
    }
}

// The circle keeps what lies within it: the designated elements farther
// than RAGGIO from (X, Y) are destroyed, one exactly at RAGGIO stays.
void DestroyInCircle(CInstance* self, CInstance* other, int j) {
    const Arguments arguments = Read(self, other, j, false);
    // The editor's hint names the designation ELEMENTO: both are taken.
    const std::string designation = arguments.Get("(ESEMPLARE:", "(ELEMENTO:", "***");
    double cx = 0, cy = 0, radius = 0;
    if (!Bound(arguments, "(X:", &cx) || !Bound(arguments, "(Y:", &cy) || !Bound(arguments, "(RAGGIO:", &radius))
        return;
    for (CInstance* element : Elements()) {
        const bool outside = std::hypot(double(element->m_x) - cx, double(element->m_y) - cy) > radius;
        if (outside && (designation == "tutti" || Designates(element, other, designation, Tests::NameObjectId)))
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
    if (CInstance* target = Elem_ById(self, other, designation)) {
        Destroy(target);
        return;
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

// How a trigger reads a timer row: the destroy trigger in whole seconds of
// the frames the field counts, the swap in the frames themselves.
enum class TimerIn { Seconds, Frames };

// Whether the element's property or one of its first local variables named
// `variable` holds `value`; the number of such hits (the swap replaces an
// element once per hit). A timer that holds no number matches nothing.
int Triggered(CInstance* element, const std::string& variable, const RValue& value, TimerIn timers) {
    int hits = 0;
    for (const TriggerRow& row : kTriggerRows) {
        if (row.label != variable) continue;
        const RValue* held = Stmt_Member(element, row.field);
        if (!held) continue;
        if (!row.timer) {
            if (SameValue(*held, value)) ++hits;
            continue;
        }
        double frames = 0;
        if (!Stmt_TryReal(*held, &frames)) continue;
        // Whole seconds as the runtime's `round` makes them, half to even:
        // 45 frames are 2 seconds, 75 frames 2 as well.
        const RValue counted =
            timers == TimerIn::Seconds ? Stmt_Builtin(g_fn_round, element, {RValue(frames / 30)}) : RValue(frames);
        if (SameValue(counted, value)) ++hits;
    }
    const int entries = std::min({Stmt_ArrayLength(element, g_var_vari), Stmt_ArrayLength(element, g_var_val),
                                  kTriggerEntries});
    for (int k = 0; k < entries; ++k)
        if (Stmt_TextAt(element, g_var_vari, k) == variable && SameValue(*Stmt_ElementAt(element, g_var_val, k), value))
            ++hits;
    return hits;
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
        if (Designates(element, other, designation, Tests::NameObjectId) &&
            Triggered(element, variable, value, TimerIn::Seconds) > 0)
            Destroy(element);
}

// What a swap gives the element it makes: the properties an object
// definition has set ("*" is a property not given), the later definition
// of the name winning, and the last one's local variables.
struct CapturedField {
    const NameIdRecord& field;
    const NameIdRecord* live;  // the runtime state it stands for, if any
};
const CapturedField kCapturedFields[] = {
    {g_var_xscale, &g_var_image_xscale}, {g_var_yscale, &g_var_image_yscale}, {g_var_immagine, &g_var_sprite_index},
    {g_var_alpha, &g_var_image_alpha},   {g_var_blend, &g_var_image_blend},   {g_var_sp, &g_var_speed},
    {g_var_dir, &g_var_direction},       {g_var_angle, &g_var_image_angle},   {g_var_z, &g_var_depth},
    {g_var_timer_1, nullptr},            {g_var_timer_2, nullptr},            {g_var_timer_3, nullptr},
    {g_var_timer_4, nullptr}};
constexpr size_t kCaptured = std::size(kCapturedFields);

struct Captured {
    bool given[kCaptured] = {};
    RValue value[kCaptured];
    std::vector<std::pair<RValue, RValue>> locals;
};

Captured Capture(const std::string& object) {
    Captured captured;
    if (object.empty()) return captured;
    std::vector<CInstance*> definitions;
    g_ScriptWorld.forEachObjectInstance(
        kObjectOggetto,
        [](CInstance* instance, void* context) {
            if (Elem_Live(instance)) static_cast<std::vector<CInstance*>*>(context)->push_back(instance);
            return true;
        },
        &definitions);
    for (CInstance* definition : definitions) {
        const RValue* name = Stmt_Member(definition, g_var_nome);
        if (!name || !SameValue(*name, Stmt_Text(object))) continue;
        for (size_t f = 0; f < kCaptured; ++f) {
            const RValue* held = Stmt_Member(definition, kCapturedFields[f].field);
            if (!held || held->Kind() == VALUE_UNDEFINED || held->Kind() == VALUE_UNSET) continue;
            if (held->Kind() == VALUE_STRING && Stmt_TextOf(held) == "*") continue;
            captured.given[f] = true;
            captured.value[f] = *held;
        }
        captured.locals.clear();
        const int size = int(Stmt_Number(definition, g_var_vari_size));
        for (int v = 1; v <= size; ++v) {
            const RValue* variable = Stmt_ElementAt(definition, g_var_vari, v);
            const RValue* value = Stmt_ElementAt(definition, g_var_val, v);
            captured.locals.emplace_back(variable ? *variable : Stmt_Text(""), value ? *value : Stmt_Text(""));
        }
    }
    return captured;
}

// The new element takes the captured properties on its texts and on the
// live state they stand for (its draw rewrites the texts from that state
// every frame), and the definition's local variables before its own
// start-up declares its properties after them.
void GiveCaptured(CInstance* self, CInstance* other, CInstance* made, const Captured& captured) {
    for (size_t f = 0; f < kCaptured; ++f) {
        if (!captured.given[f]) continue;
        if (&kCapturedFields[f].field == &g_var_immagine) {
            // As an element made of the definition takes it: a loaded
            // picture or the definition's missing one read as a number would
            // be sprite 0, which no element draws.
            const RValue picture = Elem_PictureOf(self, other, captured.value[f]);
            Stmt_Set(made, g_var_immagine, picture);
            const std::string written = Expr_ValueText(picture);
            const RValue sprite = Stmt_Call(kxl_Script_string_is_real, self, other, {picture});
            if (written.find_first_of("0123456789") != std::string::npos)
                Stmt_SetBuiltin(made, g_var_sprite_index, RValue_ToReal(&sprite));
            continue;
        }
        Stmt_Set(made, kCapturedFields[f].field, captured.value[f]);
        double number = 0;
        if (kCapturedFields[f].live &&
            Stmt_TryReal(Stmt_Call(kxl_Script_string_is_real, self, other, {captured.value[f]}), &number))
            Stmt_SetBuiltin(made, *kCapturedFields[f].live, number);
    }
    for (size_t n = 0; n < captured.locals.size(); ++n) {
        Stmt_SetElement(made, g_var_vari, int(n) + 1, captured.locals[n].first);
        Stmt_SetElement(made, g_var_val, int(n) + 1, captured.locals[n].second);
    }
    Stmt_Set(made, g_var_vari_size, RValue(int(captured.locals.size())));
}

// Each designated element whose VARIABILE holds VALORE (a timer compared in
// frames) is replaced, once per hit, by a new element at its place, which
// has no name and no object: a later statement reaches it by its id only.
// Without VARIABILE or VALORE nothing is replaced; without OGGETTO the new
// element keeps what its creation gives it.
void SwapWhenLocalEquals(CInstance* self, CInstance* other, int j) {
    const Arguments arguments = Read(self, other, j, false);
    Stmt_Set(self, g_var_arg0, Stmt_Text("?"));
    Stmt_Set(self, g_var_arg0, Stmt_TokValue(self, j));
    const std::string designation = arguments.Get("(ELEMENTO:", "***");
    const std::string variable = arguments.Get("(VARIABILE:", ""), valueText = arguments.Get("(VALORE:", "");
    const RValue value = valueText.empty() ? RValue()
                                           : Stmt_Call(kxl_Script_calculate_string, self, other, {Stmt_Text(valueText)});
    const Captured captured = Capture(arguments.Get("(OGGETTO:", ""));
    for (CInstance* element : Elements()) {
        Stmt_Set(element, g_var__new, RValue(-4));
        if (variable.empty() || valueText.empty()) continue;
        if (!Designates(element, other, designation, Tests::NameObjectId)) continue;
        const int hits = Triggered(element, variable, value, TimerIn::Frames);
        CInstance* made = nullptr;
        for (int hit = 0; hit < hits; ++hit) {
            const RValue id = Stmt_Call(kxl_Script_instance_create, self, other,
                                        {RValue(double(element->m_x)), RValue(double(element->m_y)),
                                         RValue(kObjectEsemplare)});
            Stmt_Set(element, g_var__new, id);
            made = Instance_FindById(RValue_ToInt32(&id));
            Destroy(element);
        }
        if (Elem_Live(made)) GiveCaptured(self, other, made, captured);
    }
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
        if (!Evaluated({self, j, kKeyX}, element, other, textX, &x) || !near(element->m_x, x)) continue;
        if (Evaluated({self, j, kKeyY}, element, other, textY, &y) && near(element->m_y, y)) Destroy(element);
    }
}

// One step of V towards the point on each axis, the horizontal first. The
// element's X and Y texts (which its draw rewrites from its place every
// frame) decide the direction, and are rewritten after each move, so a step
// that would pass the point from below is taken back within the statement.
// A place still holding a creation text that is no number stays as it is.
void StepAxis(CInstance* element, CInstance* other, const NameIdRecord& text, const NameIdRecord& place,
              const BlockArgument& targetAt, const std::string& target, const BlockArgument& speedAt,
              const std::string& speed) {
    const auto here = [&](double* at) {
        const RValue* held = Stmt_Member(element, text);
        return held && Stmt_TryReal(*held, at);
    };
    const auto move = [&](double sign) {
        double by = 0;
        if (!Evaluated(speedAt, element, other, speed, &by)) return;
        const double now = place.id == g_var_x.id ? element->m_x : element->m_y;
        Stmt_SetBuiltin(element, place, now + sign * by);
        const double moved = place.id == g_var_x.id ? element->m_x : element->m_y;
        Stmt_Set(element, text, Stmt_Builtin(g_fn_string, element, {RValue(moved)}));
    };
    double at = 0, goal = 0;
    if (here(&at) && Evaluated(targetAt, element, other, target, &goal) && at < goal) move(1);
    if (here(&at) && Evaluated(targetAt, element, other, target, &goal) && at > goal) move(-1);
}

void MoveTowardsPoint(CInstance* self, CInstance* other, int j) {
    const Arguments arguments = Read(self, other, j, false);
    const std::string designation = arguments.Get("(ELEMENTO:", "***"), targetX = arguments.Get("(X:", "***"),
                      targetY = arguments.Get("(Y:", "***"), speed = arguments.Get("(VELOCITA:", "***");
    for (CInstance* element : Elements()) {
        if (!Designates(element, other, designation, Tests::NameObjectId)) continue;
        StepAxis(element, other, g_var_xx, g_var_x, {self, j, kKeyX}, targetX, {self, j, kKeySpeed}, speed);
        StepAxis(element, other, g_var_yy, g_var_y, {self, j, kKeyY}, targetY, {self, j, kKeySpeed}, speed);
    }
}

// A command of these: its language row, the form it is written in and its
// handler; it answers the row's token.
struct Command {
    CommandRow row;
    bool valueForm;
    void (*run)(CInstance*, CInstance*, int);
    std::string name = Command_Token(row);
};

constexpr int L = kArgByLabel;
constexpr WordColour Red = WordColour::Red, None = WordColour::None;

// words, labels read, hint, hint key, palette text, keyword place, colouring
// step and form, the colouring's text, the palette item, the keyword entry |
// form and handler. The area commands are typed with the plain apostrophe
// and joined with the typographic one of their entries.
std::span<const Command> Commands() {
    static const Command kCommands[] = {
        {{cmd::DistruggiElementoQuandoQuestaSuaVariabileLocaleEquivaleA,
          {{"(ELEMENTO:", L, nullptr}, {"(VARIABILE:", L, nullptr}, {"(VALORE:", L, nullptr}},
          "distruggi elemento quando questa sua variabile locale equivale a --> (ELEMENTO:) (VARIABILE:) (VALORE:);",
          nullptr, nullptr, Red},
         false, DestroyWhenLocalEquals},
        // Reached only by its joined name, which nothing of the editor writes.
        {{cmd::ScambiaElementoQuandoQuestaSuaVariabileLocaleEquivaleA,
          {{"(ELEMENTO:", L, nullptr}, {"(VARIABILE:", L, nullptr}, {"(VALORE:", L, nullptr},
           {"(OGGETTO:", L, nullptr}},
          nullptr, nullptr, nullptr, None},
         false, SwapWhenLocalEquals},
        {{cmd::OttieniRisultatoControlloSeEsistonoEsemplariDi, {{"(ELEMENTO:", L, nullptr}, {"(OGGETTO:", L, nullptr}},
          "ottieni risultato controllo se esistono esemplari di --> (OGGETTO:)", nullptr,
          "variabile = ottieni risultato controllo se esistono esemplari di", Red,
          "ottieni risultato controllo [$=16711935]se [$=0]esistono esemplari di", "controllo se esistono esemplari di"},
         true, ExistenceTest},
        {{cmd::DistruggiElementoQuandoEsceDallaFinestra, {{"(ELEMENTO:", L, nullptr}},
          "distruggi elemento quando esce dalla finestra --> (ELEMENTO:)", nullptr, nullptr, Red},
         false, DestroyWhenOutside},
        {{cmd::DistruggiElementiCheSiTrovanoInQuestAreaRettangolare,
          {{"(ESEMPLARE:", L, nullptr}, {"(ELEMENTO:", L, nullptr}, {"(X:", L, nullptr}, {"(Y:", L, nullptr},
           {"(BASE:", L, nullptr}, {"(ALTEZZA:", L, nullptr}},
          "distruggi elementi che si trovano in quest'area rettangolare --> (ELEMENTO:) (X:) (Y:) (BASE:) (ALTEZZA:)",
          nullptr, nullptr, Red, nullptr, nullptr,
          "distruggi elementi che si trovano in quest\u2019area rettangolare"},
         false, DestroyInRectangle},
        {{cmd::DistruggiElementiCheSiTrovanoInQuestAreaCircolare,
          {{"(ESEMPLARE:", L, nullptr}, {"(ELEMENTO:", L, nullptr}, {"(X:", L, nullptr}, {"(Y:", L, nullptr},
           {"(RAGGIO:", L, nullptr}},
          "distruggi elementi che si trovano in quest'area circolare --> (ELEMENTO:) (X:) (Y:) (RAGGIO:)", nullptr,
          nullptr, Red, nullptr, nullptr, "distruggi elementi che si trovano in quest\u2019area circolare"},
         false, DestroyInCircle},
        {{cmd::DistruggiUnEsemplare, {{"(ESEMPLARE:", L, nullptr}}, "distruggi un esemplare -->  (ESEMPLARE:)", nullptr,
          "distruggi un esemplare -->  (ESEMPLARE :)", Red},
         false, DestroyOne},
        {{cmd::DistruggiTuttiGliEsemplariDi, {{"(OGGETTO:", L, nullptr}},
          "distruggi tutti gli esemplari di --> (OGGETTO:)", nullptr, nullptr, Red},
         false, DestroyAllOf},
        {{cmd::MuoviUnElementoVersoUnPunto,
          {{"(ELEMENTO:", L, nullptr}, {"(X:", L, nullptr}, {"(Y:", L, nullptr}, {"(VELOCITA:", L, nullptr}},
          "muovi un elemento verso un punto --> (ELEMENTO:) (X:) (Y:) (VELOCITA:)", nullptr, nullptr, Red},
         false, MoveTowardsPoint},
        {{cmd::DistruggiElementiCheSiTrovanoInQuestoPunto, {{"(X:", L, nullptr}, {"(Y:", L, nullptr}}, nullptr,
          nullptr, nullptr, Red},
         false, DestroyAtPoint},
    };
    return kCommands;
}

const Command* Find(const StmtHead& head) {
    const std::string_view named = head.valueForm ? head.phrase : head.first;
    for (const Command& command : Commands())
        if (command.valueForm == head.valueForm && command.name == named) return &command;
    return nullptr;
}

}  // namespace

bool ElementDestroy_Takes(const StmtHead& head) { return Find(head) != nullptr; }

std::vector<const CommandRow*> ElementDestroy_Rows() { return Elem_RowsOf(Commands()); }

bool ElementDestroy_Commands(CInstance* self, CInstance* other, int j) {
    StackTraceFrame frame("ElementDestroy_Commands", 0);
    const Command* command = Find(Stmt_Head(self, j));
    if (!command) return false;
    command->run(self, other, j);
    return true;
}

bool Elem_Live(const CInstance* instance) {
    return instance && !(instance->m_instanceFlags &
                         (INSTANCE_DESTROYED | INSTANCE_DEACTIVATED | INSTANCE_AWAITING_MANAGED_DESTROY));
}

std::vector<CInstance*> Elem_All() {
    std::vector<CInstance*> found;
    g_ScriptWorld.forEachObjectInstance(
        kObjectEsemplare,
        [](CInstance* instance, void* context) {
            if (Elem_Live(instance)) static_cast<std::vector<CInstance*>*>(context)->push_back(instance);
            return true;
        },
        &found);
    return found;
}

void Elem_Destroy(CInstance* element) {
    if (Elem_Live(element)) Stmt_CallByName(element, "instance_destroy", {});
}

std::string ElemArguments::Get(std::string_view label, std::string fallback) const {
    for (const auto& [name, value] : labelled)
        if (name == label) fallback = value;
    return fallback;
}

std::string ElemArguments::Get(std::string_view label, std::string_view otherLabel, std::string fallback) const {
    for (const auto& [name, value] : labelled)
        if (name == label || name == otherLabel) fallback = value;
    return fallback;
}

bool ElemArguments::Has(std::string_view label) const {
    for (const auto& entry : labelled)
        if (entry.first == label) return true;
    return false;
}

ElemArguments Elem_ReadArguments(CInstance* self, CInstance* other, int j, bool valueForm) {
    ElemArguments arguments;
    Block_WalkLabels(self, other, j, valueForm ? BlockForm::Value : BlockForm::Statement,
                     [&](BlockLabelToken label, int at) {
                         arguments.labelled.emplace_back(BlockLabelText{std::string(label.Text())},
                                                         std::string(Stmt_Tok(self, at)));
                     });
    return arguments;
}

CInstance* Elem_ById(CInstance* self, CInstance* other, const std::string& text) {
    double id = 0;
    if (!Evaluated({}, self, other, text, &id) || id < 0 || id > 2147483647.0) return nullptr;
    CInstance* target = Instance_FirstOfTarget(self, other, int32_t(id));
    if (target && target->m_id == int32_t(id) && target->m_objectIndex == kObjectEsemplare && Elem_Live(target))
        return target;
    return nullptr;
}
