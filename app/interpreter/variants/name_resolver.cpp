// tokenizza_stringa: a "+"-joined text whose pieces that name something the
// running program knows become that thing's value as text. Three passes,
// each seeing what the one before left: element properties ("X_del_palla",
// or a local variable of the element), the program's variables, and the
// built-in names (mouse, window, keys, wheel and notes).
//
// The property pass leaves every piece naming the mouse to the built-in pass,
// not only the mouse's position: a mouse button's or the wheel's name would
// otherwise be taken for a property of an element called "mouse_...", never
// found, and cut to its label.
//
// Choices of our own: a piece keeps the "+" that opened it aside while it is
// compared and replaced, so "2+larghezza_finestra" becomes "2+1000"; and an
// argument of more than 24 pieces keeps everything past the 23rd "+" in the
// last piece, which then matches nothing and is joined back as it came.
#include <string>
#include <string_view>
#include <vector>

#include "app/interpreter/key_names.h"
#include "app/interpreter/note_and_constant_names.h"
#include "app/interpreter/statements_state.h"
#include "runtime/core/array.h"
#include "runtime/core/instance.h"
#include "runtime/core/object.h"
#include "runtime/core/stack_trace.h"
#include "runtime/input/input_builtins.h"
#include "runtime/script/builtin_variable.h"
#include "runtime/script/variable_access.h"
#include "runtime/script/vm_exec.h"

namespace {

constexpr int kCells = 25;
constexpr double kStepsPerSecond = 30;

RValue StringOf(CInstance* self, const RValue& value) { return Stmt_Builtin(g_fn_string, self, {value}); }
std::string TextOf(const RValue& value) { return std::string(Stmt_TextOf(&value)); }

RValue Builtin(CInstance* instance, const NameIdRecord& variable, int index = ARRAY_INDEX_NONE) {
    RValue value;
    Variable_GetValueDirect(instance, variable.id, index, &value, false, false);
    return value;
}

// A built-in variable of the game read through its getter.
RValue Global(CInstance* self, const NameIdRecord& variable) {
    RValue value;
    Variable_BuiltIn_Get(self, variable.id, ARRAY_INDEX_NONE, &value);
    return value;
}

void SetGlobal(const NameIdRecord& variable, const std::string& text) {
    RValue value = Stmt_Text(text);
    Variable_SetValueDirect(g_GlobalObject, variable.id, ARRAY_INDEX_NONE, &value);
}

// A piece split into the "+" that opened it and the name it holds.
struct Piece {
    std::string plus;
    std::string name;
    std::string Joined() const { return plus + name; }
};
Piece Split(std::string_view cell) {
    if (!cell.empty() && cell[0] == '+') return {"+", std::string(cell.substr(1))};
    return {"", std::string(cell)};
}

bool IsLiteral(CInstance* self, std::string_view cell) {
    const RValue count = Stmt_Builtin(g_fn_string_count, self, {Stmt_Literal("\""), Stmt_Text(cell)});
    return RValue_ToReal(&count) == 2;
}

int Occurrences(std::string_view text, std::string_view piece) {
    int n = 0;
    for (size_t at = text.find(piece); at != std::string_view::npos; at = text.find(piece, at + 1)) ++n;
    return n;
}

// The fifteen properties, tested in order on the label's current text.
struct PropertyTest {
    const char* label;
    const NameIdRecord* variable;
    bool instanceVariable;
};
const PropertyTest kProperties[] = {
    {"SCALA_ASSE_X", &g_var_image_xscale, false}, {"SCALA_ASSE_Y", &g_var_image_yscale, false},
    {"X", &g_var_x, false},                      {"Y", &g_var_y, false},
    {"Z", &g_var_depth, false},                  {"TRASPARENZA", &g_var_image_alpha, false},
    {"VELOCITA", &g_var_speed, false},            {"DIREZIONE", &g_var_direction, false},
    {"ROTAZIONE", &g_var_image_angle, false},     {"IMMAGINE", &g_var_sprite_index, false},
    {"TIMER_1", &g_var_timer_1, true},            {"TIMER_2", &g_var_timer_2, true},
    {"TIMER_3", &g_var_timer_3, true},            {"TIMER_4", &g_var_timer_4, true},
};

std::string ElementValue(CInstance* element, std::string text) {
    for (const PropertyTest& test : kProperties) {
        if (text != test.label) continue;
        RValue value;
        if (test.instanceVariable) {
            const RValue* held = Stmt_Member(element, *test.variable);
            if (held) value = *held;
        } else {
            value = Builtin(element, *test.variable);
        }
        text = TextOf(StringOf(element, value));
    }
    if (text == "DURATA") {
        const RValue alarm = Builtin(element, g_var_alarm, 5);
        text = TextOf(StringOf(element, RValue(RValue_ToReal(&alarm) / kStepsPerSecond)));
    }
    // The element's own variables: every entry is compared, also after a match.
    const int size = int(Stmt_Number(element, g_var_vari_size));
    int nvar = 1;
    for (; nvar <= size; ++nvar) {
        Stmt_Set(element, g_var_nvar, RValue(nvar));
        const RValue* name = Stmt_ElementAt(element, g_var_vari, nvar);
        if (!name || name->Kind() != VALUE_STRING || Stmt_TextOf(name) != text) continue;
        const RValue* value = Stmt_ElementAt(element, g_var_val, nvar);
        text = value ? TextOf(*value) : "";
    }
    Stmt_Set(element, g_var_nvar, RValue(nvar));
    return text;
}

void PropertyPass(CInstance* self, CInstance* other, std::vector<std::string>& cells) {
    for (int k = 1; k < kCells; ++k) {
        const std::string& cell = cells[size_t(k)];
        // The mouse's own names ("x_del_mouse", "tasto_destro_del_mouse_e_premuto",
        // "rotella_del_mouse_in_su") belong to the built-in pass.
        if (IsLiteral(self, cell) || Occurrences(cell, "_del_") != 1 || Stmt_Contains(cell, "_del_mouse")) continue;
        const Piece piece = Split(cell);
        const size_t at = piece.name.find("_del_");
        if (at == std::string::npos) continue;  // the "_del_" straddled the "+"
        Stmt_Set(self, g_var_pos, RValue(int(at) + 1));
        std::string label = piece.name.substr(0, at);
        const std::string element = Stmt_ReplaceFirst(piece.name, label + "_del_", "");
        SetGlobal(g_var_ogg, element);

        CInstance* visited = self;
        CInstance* visitedOther = other;
        RValue target{double(kObjectEsemplare)};
        WithIterator iterator;
        if (VM_WithBegin(&iterator, &visited, &visitedOther, &target) > 0) {
            do {
                const RValue* name = Stmt_Member(visited, g_var_nome);
                if (name && name->Kind() == VALUE_STRING && Stmt_TextOf(name) == element)
                    label = ElementValue(visited, label);
            } while (VM_WithNext(&iterator, &visited));
        }
        VM_WithEnd(&iterator, &visited, &visitedOther);
        SetGlobal(g_var_local_vari, label);
        cells[size_t(k)] = piece.plus + label;
    }
}

void VariablePass(CInstance* self, std::vector<std::string>& cells) {
    RValue controller{double(kObjectMainCodeCtrl)};
    for (int k = 0; k < kCells; ++k) {
        if (IsLiteral(self, cells[size_t(k)])) continue;
        Piece piece = Split(cells[size_t(k)]);
        RValue names;
        Variable_GetValue(&controller, g_var_vari.id, ARRAY_INDEX_NONE, &names, false, false);
        if (names.Kind() != VALUE_ARRAY || !names.pArray) continue;
        for (int j = 0; j < names.pArray->m_length; ++j) {
            const RValue& name = names.pArray->m_elements[j];
            if (name.Kind() != VALUE_STRING || Stmt_TextOf(&name) != piece.name) continue;
            RValue value;
            Variable_GetValue(&controller, g_var_val.id, j, &value, false, false);
            piece.name = TextOf(StringOf(self, value));
        }
        cells[size_t(k)] = piece.Joined();
    }
}

// ---- The built-in names --------------------------------------------------------------------

// The value text of a built-in name, in table order; false for none.
bool BuiltinName(CInstance* self, const std::string& name, std::string* value) {
    const struct {
        const char* label;
        const NameIdRecord* variable;
    } window[] = {{"x_del_mouse", &g_var_mouse_x}, {"y_del_mouse", &g_var_mouse_y},
                  {"larghezza_finestra", &g_var_room_width}, {"altezza_finestra", &g_var_room_height}};
    for (const auto& entry : window)
        if (name == entry.label) {
            *value = TextOf(StringOf(self, Global(self, *entry.variable)));
            return true;
        }
    if (name == "colore_sfondo") {
        *value = TextOf(StringOf(self, Stmt_Call(kxl_Script___background_get_colour, self, self, {})));
        return true;
    }
    if (name == "nome_finestra") {
        *value = TextOf(StringOf(self, Global(self, g_var_room_caption)));
        return true;
    }
    // The builtins of each state, for keys (null: the held test's fast path)
    // and for mouse buttons.
    const struct {
        const NameIdRecord* key;
        const NameIdRecord* button;
    } states[] = {{nullptr, &g_fn_mouse_check_button},
                  {&g_fn_keyboard_check_pressed, &g_fn_mouse_check_button_pressed},
                  {&g_fn_keyboard_check_released, &g_fn_mouse_check_button_released}};
    for (const KeyStateName& stateName : kKeyStateNames)
        for (const KeyName& key : kKeyNames) {
            if (name != std::string("tasto_").append(key.name).append("_").append(stateName.name)) continue;
            const auto& state = states[stateName.state];
            RValue held;
            if (key.mouse) held = Stmt_Builtin(*state.button, self, {RValue(key.code)});
            else if (!state.key) held = RValue(Fast_KeyboardCheck(uint32_t(key.code)));
            else held = Stmt_Builtin(*state.key, self, {RValue(key.code)});
            *value = TextOf(StringOf(self, held));
            return true;
        }
    if (name == "rotella_del_mouse_in_su" || name == "rotella_del_mouse_in_giu") {
        const RValue turned = Stmt_Builtin(name == "rotella_del_mouse_in_su" ? g_fn_mouse_wheel_up : g_fn_mouse_wheel_down,
                                           self, {});
        *value = TextOf(StringOf(self, turned));
        return true;
    }
    for (const NoteName& note : kNoteNames)
        if (name == note.name) {
            *value = note.ratio;
            return true;
        }
    return false;
}

void BuiltinNamePass(CInstance* self, std::vector<std::string>& cells) {
    for (int k = 1; k < kCells; ++k) {
        if (IsLiteral(self, cells[size_t(k)])) continue;
        Piece piece = Split(cells[size_t(k)]);
        std::string value;
        if (BuiltinName(self, piece.name, &value)) cells[size_t(k)] = piece.plus + value;
    }
}

}  // namespace

RValue& kxl_Script_tokenizza_stringa(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
    StackTraceFrame frame("kxl_Script_tokenizza_stringa", 0);
    ArrayOwnerScope owner;
    result.SetUndefined();
    RValue argument;
    argument.SetUndefined();
    if (argc >= 1 && args[0]) argument = *args[0];
    const std::string text = TextOf(StringOf(self, argument));

    // Cut: each "+" after the first character opens a piece, up to the 24th.
    std::vector<std::string> cells(kCells);
    int bl = 1;
    for (size_t k = 0; k < text.size(); ++k) {
        cells[size_t(bl)] += text[k];
        if (k + 1 < text.size() && text[k + 1] == '+' && bl < kCells - 1) ++bl;
    }
    Stmt_Set(self, g_var_bl, RValue(bl));

    PropertyPass(self, other, cells);
    VariablePass(self, cells);
    BuiltinNamePass(self, cells);

    std::string joined;
    for (int k = 0; k < kCells; ++k) {
        joined += cells[size_t(k)];
        Stmt_SetElement(self, g_var_t, k, Stmt_Text(cells[size_t(k)]));
    }
    Stmt_Set(self, g_var_result, Stmt_Text(joined));
    result = Stmt_Text(joined);
    return result;
}
