// Operand resolution: one piece of an expression becomes its value text. The
// rules run in a fixed order and the first that gives a value ends it: the
// interpreting element's own properties, operators and number forms as
// written, the element form "<name>_del_<element>" that reads another
// element, the program variables (the interpreter's own table before the run
// controller's), and last the named values. No rule reports an error: what
// nothing resolves becomes "0".
#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "app/compiled_code.h"
#include "app/interpreter/expressions.h"
#include "app/interpreter/statements_state.h"
#include "app/interpreter/expressions_internal.h"
#include "app/interpreter/expressions_scope.h"
#include "runtime/core/array.h"
#include "runtime/core/instance.h"
#include "runtime/script/instance_select.h"
#include "runtime/script/script_world.h"
#include "runtime/script/variable_access.h"
#include "runtime/script/vm_exec.h"

namespace {

enum class Property {
    X, Y, Depth, XScale, YScale, Alpha, Speed, Direction, Angle, Sprite,
    Timer1, Timer2, Timer3, Timer4, Duration, Id,
};

struct PropertyRow {
    std::string_view suffix;
    Property property;
};

// The element property suffixes. Every suffix is compared whole, so the
// order of the rows decides nothing; "se_stesso" belongs to the
// interpreting element only.
constexpr PropertyRow kProperties[] = {
    {"|x", Property::X},
    {"|scala_asse_x", Property::XScale},
    {"|scala_asse_y", Property::YScale},
    {"|y", Property::Y},
    {"|z", Property::Depth},
    {"|trasparenza", Property::Alpha},
    {"|velocita", Property::Speed},
    {"|direzione", Property::Direction},
    {"|rotazione", Property::Angle},
    {"|immagine", Property::Sprite},
    {"|timer1", Property::Timer1},
    {"|timer2", Property::Timer2},
    {"|timer3", Property::Timer3},
    {"|timer4", Property::Timer4},
    {"|durata", Property::Duration},
    {"se_stesso", Property::Id},
};

// Steps in a second: timers and the remaining lifetime count steps.
constexpr double kStepsPerSecond = 30;

// Texts that hold "_del_" but name the mouse, never another element.
constexpr std::string_view kMousePhrases[] = {
    "x_del_mouse",
    "y_del_mouse",
    "tasto_sinistro_del_mouse_e_premuto",
    "tasto_destro_del_mouse_e_premuto",
    "tasto_centrale_del_mouse_e_premuto",
    "tasto_sinistro_del_mouse_e_stato_premuto",
    "tasto_destro_del_mouse_e_stato_premuto",
    "tasto_centrale_del_mouse_e_stato_premuto",
    "tasto_sinistro_del_mouse_e_stato_rilasciato",
    "tasto_destro_del_mouse_e_stato_rilasciato",
    "tasto_centrale_del_mouse_e_stato_rilasciato",
};

const PropertyRow* FindProperty(std::string_view text, bool withSelf) {
    if (text.empty() || (text[0] != '|' && !withSelf)) return nullptr;
    for (const PropertyRow& row : kProperties) {
        if (row.property == Property::Id && !withSelf) continue;
        if (row.suffix == text) return &row;
    }
    return nullptr;
}

double TimerSeconds(CInstance* element, const NameIdRecord& timer) {
    return Expr_StringIsReal(Expr_Member(element, timer)) / kStepsPerSecond;
}

// The built-in variables are read as numbers: an id or a sprite that the
// runtime hands over as a reference gives its index.
std::string BuiltinText(CInstance* element, const NameIdRecord& variable) {
    const RValue value = Expr_Builtin(element, variable);
    return Expr_NumberText(RValue_ToReal(&value));
}

std::string PropertyText(CInstance* element, Property property) {
    switch (property) {
    case Property::X: return BuiltinText(element, g_var_x);
    case Property::Y: return BuiltinText(element, g_var_y);
    case Property::Depth: return BuiltinText(element, g_var_depth);
    case Property::XScale: return BuiltinText(element, g_var_image_xscale);
    case Property::YScale: return BuiltinText(element, g_var_image_yscale);
    case Property::Alpha: return BuiltinText(element, g_var_image_alpha);
    case Property::Speed: return BuiltinText(element, g_var_speed);
    case Property::Direction: return BuiltinText(element, g_var_direction);
    case Property::Angle: return BuiltinText(element, g_var_image_angle);
    case Property::Sprite: return BuiltinText(element, g_var_sprite_index);
    case Property::Timer1: return Expr_NumberText(TimerSeconds(element, g_var_timer_1));
    case Property::Timer2: return Expr_NumberText(TimerSeconds(element, g_var_timer_2));
    case Property::Timer3: return Expr_NumberText(TimerSeconds(element, g_var_timer_3));
    case Property::Timer4: return Expr_NumberText(TimerSeconds(element, g_var_timer_4));
    case Property::Duration: {
        RValue alarm = Expr_Builtin(element, g_var_alarm, 5);
        return Expr_NumberText(RValue_ToReal(&alarm) / kStepsPerSecond);
    }
    case Property::Id: return BuiltinText(element, g_var_id);
    }
    return "0";
}

bool TextEquals(const RValue* value, std::string_view text) {
    if (value->Kind() != VALUE_STRING || !value->pRefString) return false;
    const RefCountedString* record = value->pRefString;
    return record->Length() == text.size() && std::memcmp(record->m_text, text.data(), text.size()) == 0;
}

// The first index in first..last (last -1: to the end) at which the
// instance's `vari` holds name; -1 when none.
int FindName(CInstance* instance, std::string_view name, int first, int last) {
    if (!instance) return -1;
    RValue* names = Stmt_Member(instance, g_var_vari);
    if (!names || names->Kind() != VALUE_ARRAY || !names->pArray) return -1;
    const int length = Array_Length(names->pArray);
    const int end = last < 0 ? length - 1 : std::min(last, length - 1);
    for (int i = std::max(first, 0); i <= end; ++i)
        if (TextEquals(Array_ElementAt(names->pArray, i), name)) return i;
    return -1;
}

// The instance's `val` entry i as text; the empty text when `val` is shorter.
std::string StoredValue(CInstance* instance, int i) {
    RValue* values = Stmt_Member(instance, g_var_val);
    std::string text;
    if (values) Expr_ElementText(*values, i, &text);
    return text;
}

bool StartsWithNumber(std::string_view operand) {
    if (Expr_IsDigit(operand[0])) return true;
    return operand[0] == '-' && operand.size() > 1 && Expr_IsDigit(operand[1]);
}

bool IsOperator(std::string_view operand) {
    return operand == "+" || operand == "-" || operand == "*" || operand == "/" || operand == "^";
}

// An operator, a number, a text in quotes and the not-set mark are their
// own values.
bool IsAsWritten(std::string_view operand) {
    return IsOperator(operand) || operand[0] == ' ' || operand[0] == '"' || StartsWithNumber(operand) ||
           operand == "|not_set|";
}

// The element form: a property or local variable of the elements that the
// evaluated element part designates. False when it does not resolve.
bool ResolveElementForm(OperandScope& scope, const std::string& operand, std::string* value) {
    const size_t del = operand.find("_del_");
    std::string name = operand.substr(0, del);
    bool opening = false, closing = false;
    if (size_t bracket = name.find('['); bracket != std::string::npos) {
        name.erase(bracket, 1);
        opening = true;
    }
    std::string element = operand;
    if (size_t at = element.find(name + "_del_"); at != std::string::npos) element.erase(at, name.size() + 5);
    if (size_t bracket = element.find(']'); bracket != std::string::npos) {
        element.erase(bracket, 1);
        closing = true;
    }
    if (size_t bracket = element.find('['); bracket != std::string::npos) element.erase(bracket, 1);

    std::string designation;
    if (!Expr_CalculateString(scope.self, scope.other, element, &designation)) designation.clear();
    RValue target(Expr_StringIsReal(designation));

    bool resolved = false;
    CInstance* visited = scope.self;
    CInstance* visitedOther = scope.other;
    WithIterator iterator;
    if (VM_WithBegin(&iterator, &visited, &visitedOther, &target) > 0) {
        do {
            if (const PropertyRow* row = FindProperty(name, false)) {
                name = PropertyText(visited, row->property);
                resolved = true;
                break;
            }
            RValue size = Expr_Member(visited, g_var_vari_size);
            const int last = int(Expr_StringIsReal(size));
            if (int i = last >= 1 ? FindName(visited, name, 1, last) : -1; i >= 0) {
                name = StoredValue(visited, i);
                resolved = true;
            }
        } while (VM_WithNext(&iterator, &visited));
    }
    VM_WithEnd(&iterator, &visited, &visitedOther);
    if (!resolved) return false;
    *value = (opening ? "[" : "") + name + (closing ? "]" : "");
    return true;
}

bool TakesElementForm(OperandScope& scope, const std::string& operand) {
    if (!Expr_Contains(operand, "_del_") || !scope.ElementExists()) return false;
    for (std::string_view phrase : kMousePhrases)
        if (Expr_Contains(operand, phrase)) return false;
    return true;
}

}  // namespace

bool OperandScope::SelfIsElement() {
    if (m_selfIsElement < 0) {
        // The object's name as object_get_name gives it, read straight from
        // the object: every operand of every expression asks this. A script
        // called as a method may run with a struct as self, which has no object.
        m_selfIsElement = self && self->m_kind == OBJECT_KIND_INSTANCE &&
                          std::strcmp(Object_GetName(self->m_objectIndex), "esemplare") == 0;
    }
    return m_selfIsElement != 0;
}

CInstance* OperandScope::Controller() {
    if (!m_controllerKnown) {
        m_controller = Instance_FirstOfObject(kObjectMainCodeCtrl);
        m_controllerKnown = true;
    }
    return m_controller;
}

bool OperandScope::ElementExists() {
    if (m_elementExists < 0) m_elementExists = Instance_FirstOfObject(kObjectEsemplare) != nullptr;
    return m_elementExists != 0;
}

bool Expr_ResolveIn(OperandScope& scope, const std::string& operand, std::string* value) {
    CInstance* controller = scope.Controller();
    if (controller && !operand.empty()) {
        if (scope.SelfIsElement())
            if (const PropertyRow* row = FindProperty(operand, true)) {
                *value = PropertyText(scope.self, row->property);
                return true;
            }
        if (IsAsWritten(operand)) {
            *value = operand;
            return true;
        }
        if (TakesElementForm(scope, operand) && ResolveElementForm(scope, operand, value)) return true;
        if (int i = FindName(scope.self, operand, 0, -1); i >= 0) {
            *value = StoredValue(scope.self, i);
            return true;
        }
        if (controller != scope.self)
            if (int i = FindName(controller, operand, 0, -1); i >= 0) {
                *value = StoredValue(controller, i);
                return true;
            }
    }
    return Expr_NamedValue(scope.self, scope.other, operand, value);
}

bool Expr_ResolveOperand(CInstance* self, CInstance* other, const std::string& operand, std::string* value) {
    OperandScope scope{self, other};
    return Expr_ResolveIn(scope, operand, value);
}

OperandRule Expr_RuleOf(OperandScope& scope, const std::string& operand) {
    using Kind = OperandRule::Kind;
    CInstance* controller = scope.Controller();
    if (!controller || operand.empty()) return {Kind::Search, 0};
    if (scope.SelfIsElement())
        if (const PropertyRow* row = FindProperty(operand, true)) return {Kind::Property, int(row - kProperties)};
    if (IsAsWritten(operand)) return {Kind::AsWritten, 0};
    // Which elements exist, and what their parts evaluate to, changes
    // without any name being written: the element form is searched anew.
    // A mouse phrase never takes the element form.
    if (Expr_Contains(operand, "_del_") &&
        std::none_of(std::begin(kMousePhrases), std::end(kMousePhrases),
                     [&](std::string_view phrase) { return Expr_Contains(operand, phrase); }))
        return {Kind::Search, 0};
    if (int i = FindName(scope.self, operand, 0, -1); i >= 0) return {Kind::OwnEntry, i};
    if (controller != scope.self)
        if (int i = FindName(controller, operand, 0, -1); i >= 0) return {Kind::ProgramEntry, i};
    return {Kind::Named, 0};
}

bool Expr_ResolveBy(OperandScope& scope, const OperandRule& rule, const std::string& operand, std::string* value) {
    using Kind = OperandRule::Kind;
    // An entry still holds the name it was found under, or the rule is no
    // longer what the tables say (a write no note told of): search again.
    const auto entryHolds = [&](CInstance* table) {
        const RValue* names = Stmt_Member(table, g_var_vari);
        return names && names->Kind() == VALUE_ARRAY && names->pArray && rule.index < Array_Length(names->pArray) &&
               TextEquals(Array_ElementAt(names->pArray, rule.index), operand);
    };
    switch (rule.kind) {
    case Kind::AsWritten: *value = operand; return true;
    case Kind::Property: *value = PropertyText(scope.self, kProperties[rule.index].property); return true;
    case Kind::OwnEntry:
        if (!entryHolds(scope.self)) break;
        *value = StoredValue(scope.self, rule.index);
        return true;
    case Kind::ProgramEntry:
        if (!entryHolds(scope.Controller())) break;
        *value = StoredValue(scope.Controller(), rule.index);
        return true;
    case Kind::Named: return Expr_NamedValue(scope.self, scope.other, operand, value);
    case Kind::Search: break;
    }
    return Expr_ResolveIn(scope, operand, value);
}
