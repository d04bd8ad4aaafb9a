// Named values: the fixed vocabulary an ORVENA program names without
// declaring it. Truth words, random positions, colours and angles, window
// and mouse values, the held, pressed and released states of 47 keys and
// mouse buttons, the mouse wheel, notes as frequency ratios to 131 Hz and
// mathematical constants. Every other non-empty text gives "0".
//
// No name belongs to two of the vocabulary's tables, and the length and
// substring tests that pick a table always lead a name to its own, so one
// map of every name gives the same answers and keeps each resolution to a
// single lookup. A row's value is computed only when its name matches: the
// random rows draw afresh each time and the state rows read this step's input.
#include <algorithm>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "app/compiled_code.h"
#include "app/interpreter/expressions.h"
#include "app/interpreter/expressions_internal.h"
#include "app/interpreter/key_names.h"
#include "app/interpreter/note_and_constant_names.h"
#include "app/interpreter/statements_state.h"

namespace {

enum class Named {
    Text,
    RandomX,
    RandomY,
    MouseX,
    MouseY,
    RoomWidth,
    RoomHeight,
    Background,
    Caption,
    Repetition,
    RandomColour,
    RandomAngle,
    Held,
    Pressed,
    Released,
    WheelUp,
    WheelDown,
};

struct NamedRow {
    Named kind;
    std::string_view text;  // the value of a fixed row
    int code = 0;           // virtual-key code, or mouse button
    bool mouse = false;
};

struct FixedRow {
    std::string_view name;
    std::string_view value;
};

// The truth words; the notes and constants come from their own list.
constexpr FixedRow kTruthWords[] = {
    {"vero", "1"}, {"falso", "0"}, {"intero", "1"}, {"intera", "1"}, {"nullo", "0"}, {"niente", "0"},
};

// The nine colours of "colore_casuale": red, aqua, yellow, orange, blue,
// white, green, lime and purple.
constexpr int kRandomColours[] = {255, 16776960, 65535, 4235519, 16711680, 16777215, 32768, 65280, 8388736};

const std::unordered_map<std::string, NamedRow>& NamedTable() {
    static const std::unordered_map<std::string, NamedRow> table = [] {
        std::unordered_map<std::string, NamedRow> rows;
        for (const FixedRow& row : kTruthWords) rows.emplace(std::string(row.name), NamedRow{Named::Text, row.value});
        for (const NoteName& note : kNoteNames) rows.emplace(std::string(note.name), NamedRow{Named::Text, note.ratio});
        for (const ConstantName& constant : kConstantNames)
            if (constant.operand) rows.emplace(std::string(constant.name), NamedRow{Named::Text, constant.value});
        const std::pair<std::string_view, Named> computed[] = {
            {"x_casuale", Named::RandomX},          {"y_casuale", Named::RandomY},
            {"x_del_mouse", Named::MouseX},         {"y_del_mouse", Named::MouseY},
            {"larghezza_finestra", Named::RoomWidth}, {"altezza_finestra", Named::RoomHeight},
            {"colore_sfondo", Named::Background},   {"nome_finestra", Named::Caption},
            {"ripetizione", Named::Repetition},     {"colore_casuale", Named::RandomColour},
            {"angolo_casuale", Named::RandomAngle}, {"rotella_del_mouse_in_su", Named::WheelUp},
            {"rotella_del_mouse_in_giu", Named::WheelDown},
        };
        for (const auto& [name, kind] : computed) rows.emplace(std::string(name), NamedRow{kind, {}});
        constexpr Named kStates[] = {Named::Held, Named::Pressed, Named::Released};
        for (const KeyName& key : kKeyNames)
            for (const KeyStateName& state : kKeyStateNames)
                rows.emplace(std::string("tasto_").append(key.name).append("_").append(state.name),
                             NamedRow{kStates[state.state], {}, key.code, key.mouse});
        return rows;
    }();
    return table;
}

std::string StateText(CInstance* self, CInstance* other, const NamedRow& row) {
    const NameIdRecord* function = nullptr;
    switch (row.kind) {
    case Named::Held: function = row.mouse ? &g_fn_mouse_check_button : &g_fn_keyboard_check; break;
    case Named::Pressed: function = row.mouse ? &g_fn_mouse_check_button_pressed : &g_fn_keyboard_check_pressed; break;
    default: function = row.mouse ? &g_fn_mouse_check_button_released : &g_fn_keyboard_check_released; break;
    }
    return Expr_ValueText(Expr_Call(self, other, *function, {RValue(row.code)}));
}

std::string RandomBelow(CInstance* self, CInstance* other, const RValue& bound) {
    return Expr_ValueText(Expr_Call(self, other, g_fn_random, {bound}));
}

}  // namespace

namespace {

void RowValue(CInstance* self, CInstance* other, const NamedRow& row, std::string* value) {
    switch (row.kind) {
    case Named::Text: *value = row.text; break;
    case Named::RandomX: *value = RandomBelow(self, other, Expr_Builtin(self, g_var_room_width)); break;
    case Named::RandomY: *value = RandomBelow(self, other, Expr_Builtin(self, g_var_room_height)); break;
    case Named::RandomAngle: *value = RandomBelow(self, other, RValue(360)); break;
    case Named::RandomColour: {
        RValue choice = Expr_Call(self, other, g_fn_choose,
                                  {RValue(kRandomColours[0]), RValue(kRandomColours[1]), RValue(kRandomColours[2]),
                                   RValue(kRandomColours[3]), RValue(kRandomColours[4]), RValue(kRandomColours[5]),
                                   RValue(kRandomColours[6]), RValue(kRandomColours[7]), RValue(kRandomColours[8])});
        *value = Expr_ValueText(choice);
        break;
    }
    case Named::MouseX: *value = Expr_ValueText(Expr_Builtin(self, g_var_mouse_x)); break;
    case Named::MouseY: *value = Expr_ValueText(Expr_Builtin(self, g_var_mouse_y)); break;
    case Named::RoomWidth: *value = Expr_ValueText(Expr_Builtin(self, g_var_room_width)); break;
    case Named::RoomHeight: *value = Expr_ValueText(Expr_Builtin(self, g_var_room_height)); break;
    case Named::Background: *value = Expr_ValueText(Expr_Builtin(self, g_var_background_color)); break;
    case Named::Caption: *value = Expr_ValueText(Expr_Builtin(self, g_var_room_caption)); break;
    case Named::Repetition: {
        // The counter of the program whose statement is running, whichever
        // instance the family evaluates on (a table, an element it changes);
        // outside every walk, the evaluating instance's own. An instance
        // that never counted a loop has not run one: "0".
        CInstance* walker = Stmt_Walker();
        RValue counter = Expr_Member(walker ? walker : self, g_var_ripetizione);
        *value = counter.Kind() == VALUE_UNSET ? "0" : Expr_ValueText(counter);
        break;
    }
    case Named::WheelUp: *value = Expr_ValueText(Expr_Call(self, other, g_fn_mouse_wheel_up, {})); break;
    case Named::WheelDown: *value = Expr_ValueText(Expr_Call(self, other, g_fn_mouse_wheel_down, {})); break;
    case Named::Held:
    case Named::Pressed:
    case Named::Released: *value = StateText(self, other, row); break;
    }
}

}  // namespace

bool Expr_NamedValue(CInstance* self, CInstance* other, const std::string& operand, std::string* value) {
    if (operand.empty()) return false;
    const auto& table = NamedTable();
    auto found = table.find(operand);
    if (found == table.end()) {
        *value = "0";
        return true;
    }
    RowValue(self, other, found->second, value);
    return true;
}

namespace {

// The vocabulary's rows by a number each, for a compiled expression to keep.
const std::vector<const std::pair<const std::string, NamedRow>*>& NamedRows() {
    static const auto rows = [] {
        std::vector<const std::pair<const std::string, NamedRow>*> numbered;
        for (const auto& row : NamedTable()) numbered.push_back(&row);
        return numbered;
    }();
    return rows;
}

}  // namespace

int Expr_NamedRowOf(std::string_view operand) {
    const auto& table = NamedTable();
    const auto found = table.find(std::string(operand));
    if (found == table.end()) return -1;
    switch (found->second.kind) {
    case Named::RandomX:
    case Named::RandomY:
    case Named::RandomAngle:
    case Named::RandomColour: return -1;
    default: break;
    }
    const auto& rows = NamedRows();
    return int(std::find(rows.begin(), rows.end(), &*found) - rows.begin());
}

void Expr_NamedRowValue(CInstance* self, int row, std::string* value) {
    RowValue(self, self, NamedRows()[size_t(row)]->second, value);
}

bool Expr_IsNamed(std::string_view operand) { return NamedTable().count(std::string(operand)) > 0; }

std::vector<std::string_view> Expr_FixedNames() {
    std::vector<std::string_view> names;
    for (const auto& [name, row] : NamedTable())
        if (row.kind != Named::Held && row.kind != Named::Pressed && row.kind != Named::Released) names.push_back(name);
    return names;
}
