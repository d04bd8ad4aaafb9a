// The element commands: `crea_un_esemplare` makes an element of a user
// object. Its properties come from the statement's own arguments or from
// their defaults; labels that are no property become local variables of the
// element. Property texts may name the element's other properties and
// local variables: those are put in as plain text before evaluation, so
// "(X: Y + 10) (Y: 200)" places the element at 210.
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "app/interpreter/statements_state.h"
#include "runtime/core/chash.h"
#include "runtime/core/stack_trace.h"
#include "runtime/core/value_print.h"

namespace {

// Argument slots, as the statement's labels fill them (slot 0 unused).
constexpr int kArgs = 20;
// The position of a label is its slot number, and the rest of the creation code relies on it: the
// defaults, the field table and the fixed slots 1, 6, 8 and 13 to 17 all follow this order. A
// label moved or inserted here must move in those too.
const char* const kLabels[kArgs] = {
    nullptr,          "(NOME:",      "(X:",       "(Y:",       "(SCALA_ASSE_X:",         "(SCALA_ASSE_Y:",
    "(IMMAGINE:",     "(TRASPARENZA:", "(COLORE:", "(VELOCITA:", "(DIREZIONE:",            "(ROTAZIONE:",
    "(Z:",            "(TIMER_1:",   "(TIMER_2:", "(TIMER_3:", "(TIMER_4:",              "(DURATA:",
    "(VELOCITA_ANIMAZIONE:", "(FOTOGRAMMA:"};
constexpr const char* kObjectLabel = "(OGGETTO:";

// The search resumes after the inserted text, so a replacement that contains `from` is not
// replaced again and the loop ends. An empty `from` would match at every position, hence the early
// return.
std::string Replace(std::string text, const std::string& from, const std::string& to) {
    if (from.empty()) return text;
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

std::string TextOf(const RValue& value) {
    return value.Kind() == VALUE_STRING ? std::string(Stmt_TextOf(&value)) : RValue_ToText(&value);
}

// Reads the arguments, creates the instance, stores the raw texts in its variables, then
// substitutes names in those texts and writes the evaluated numbers to the built-in variables. The
// stored texts must be in place first, since the substitution reads them back from the element.
void MakeElement(CInstance* self, CInstance* other, int j) {
    // The count is left in `g_var_arg_count`, so this call has to come before the read below.
    Stmt_Call(kxl_Script_conta_argomenti, self, other, {RValue(j)});
    const int triples = int(Stmt_Number(self, g_var_arg_count));

    std::array<RValue, kArgs> arg;
    arg[1] = Stmt_Text("es" + TextOf(Stmt_Builtin(g_fn_string, self, {Stmt_Builtin(g_fn_random, self, {RValue(9999)})})));
    // Null entries have no text default: slot 1 already holds the generated name and slot 8 gets a
    // number below.
    const char* const defaults[kArgs] = {nullptr, nullptr, "150", "100", "1", "1", "Not found", "1", nullptr, "0",
                                         "0",     "0",     "-1",  "0",   "0", "0", "0",         "-1", "1",     "0"};
    for (int k = 2; k < kArgs; ++k)
        if (defaults[k]) arg[size_t(k)] = Stmt_Text(defaults[k]);
    arg[8] = RValue(16777215);
    RValue object = Stmt_Text("***");
    std::vector<std::pair<std::string, RValue>> locals;
    for (int n = 0; n < triples; ++n) {
        // Each argument takes three tokens, label first and value second. With j = 10 the labels
        // stand at 12, 15, 18 and their values at 13, 16, 19.
        const int at = j + 2 + 3 * n;
        const std::string label(Stmt_Tok(self, at));
        const RValue value = Stmt_TokValue(self, at + 1);
        bool known = label == kObjectLabel;
        if (known) object = value;
        // Starts at 1 because slot 0 is a null pointer, which must not be compared with a string.
        // A label given twice keeps its later value.
        for (int k = 1; k < kArgs; ++k)
            if (label == kLabels[k]) {
                arg[size_t(k)] = value;
                known = true;
            }
        if (known || label.find('(') == std::string::npos || label.find(':') == std::string::npos) continue;
        // The first bracket and the first colon are dropped, so "(PUNTI:" becomes the local
        // variable PUNTI.
        std::string name = label;
        name.erase(name.find('('), 1);
        name.erase(name.find(':'), 1);
        locals.emplace_back(name, value);
    }

    RValue created = Stmt_Call(kxl_Script_instance_create, self, other, {RValue(0), RValue(0), RValue(kObjectEsemplare)});
    // Set before the null check, so the variable holds the creation's result even when no instance
    // is found for it.
    Stmt_Set(self, g_var__new_obj, created);
    CInstance* element = Instance_FindById(RValue_ToInt32(&created));
    if (!element) return;

    const auto evaluate = [&](CInstance* on, const RValue& text) {
        return Stmt_Call(kxl_Script_calculate_string, on, other, {text});
    };
    const auto number = [&](CInstance* on, const RValue& text) {
        return Stmt_Call(kxl_Script_string_is_real, on, other, {evaluate(on, text)});
    };
    Stmt_Set(element, g_var_nome, arg[1]);
    // Slots that are null here are stored by separate statements: the name as it is, the picture
    // and the timers after evaluation.
    const NameIdRecord* const fields[kArgs] = {nullptr,       nullptr,     &g_var_xx,    &g_var_yy,  &g_var_xscale,
                                               &g_var_yscale, nullptr,     &g_var_alpha, &g_var_blend, &g_var_sp,
                                               &g_var_dir,    &g_var_angle, &g_var_z,    nullptr,    nullptr,
                                               nullptr,       nullptr,     nullptr,      &g_var_vel_animazione,
                                               &g_var_fotogramma};
    for (int k = 2; k < kArgs; ++k)
        if (fields[k]) Stmt_Set(element, *fields[k], arg[size_t(k)]);
    Stmt_Set(element, g_var_immagine, evaluate(self, arg[6]));
    const NameIdRecord* const timed[] = {&g_var_timer_1, &g_var_timer_2, &g_var_timer_3, &g_var_timer_4, &g_var_durata};
    for (int k = 0; k < 5; ++k)
        Stmt_Set(element, *timed[k], Stmt_Text(TextOf(Stmt_Builtin(g_fn_string, self, {number(self, arg[size_t(13 + k)])}))));
    Stmt_Set(element, g_var_ogg, object);

    // The statement's own local variables, evaluated where it runs.
    for (size_t n = 0; n < locals.size(); ++n) {
        // The table's entries start at 1, so local n of the list goes to entry n + 1.
        Stmt_SetElement(element, g_var_vari, int(n) + 1, Stmt_Text(locals[n].first));
        Stmt_SetElement(element, g_var_val, int(n) + 1, evaluate(self, locals[n].second));
    }
    Stmt_Set(element, g_var_vari_size, RValue(int(locals.size())));

    // An element making an element substitutes its own variables; the
    // program's sections substitute the new element's.
    const bool fromElement = Stmt_IsElement(self);
    CInstance* context = fromElement ? self : element;
    // The end is exclusive: for a statement in the program's sections, two locals give 3 and the
    // loop below visits entries 1 and 2.
    const int tableEnd = fromElement ? int(Stmt_Number(self, g_var_vari_size)) : int(locals.size()) + 1;
    struct Row {
        const char* name;
        const NameIdRecord& field;
    };
    // The order matters twice. SCALA_ASSE_X and SCALA_ASSE_Y precede X and Y, whose replacement
    // would otherwise break up the longer names, and the calls of `value` below pick rows by
    // index.
    const Row rows[] = {
        {"SCALA_ASSE_X", g_var_xscale}, {"SCALA_ASSE_Y", g_var_yscale}, {"X", g_var_xx},
        {"Y", g_var_yy},                {"TRASPARENZA", g_var_alpha},   {"VELOCITA", g_var_sp},
        {"DIREZIONE", g_var_dir},       {"ROTAZIONE", g_var_angle},     {"Z", g_var_z},
        {"TIMER_1:", g_var_timer_1},    {"TIMER_2:", g_var_timer_2},    {"TIMER_3:", g_var_timer_3},
        {"TIMER_4:", g_var_timer_4},    {"DURATA:", g_var_durata},      {"VELOCITA_ANIMAZIONE:", g_var_vel_animazione},
        {"FOTOGRAMMA:", g_var_fotogramma},
    };
    constexpr int kRows = sizeof rows / sizeof rows[0];
    // All texts are copied before any substitution, so each row is built from the texts as stored,
    // not from another row's result.
    std::string values[kRows];
    for (int k = 0; k < kRows; ++k) {
        const RValue* held = Stmt_Member(element, rows[k].field);
        values[k] = held ? TextOf(*held) : "";
    }
    RValue pars[kRows];
    for (int k = 0; k < kRows; ++k) {
        std::string text = values[k];
        // Locals go in before the properties, so a local called MAX is replaced whole before the X
        // in it could be taken for the property.
        for (int n = 1; n < tableEnd; ++n) {
            const RValue* name = Stmt_ElementAt(context, g_var_vari, n);
            const RValue* value = Stmt_ElementAt(context, g_var_val, n);
            if (!name || !value) continue;
            text = Replace(text, TextOf(*name), TextOf(Stmt_Builtin(g_fn_string, self, {*value})));
        }
        // With X as "Y + 10" and Y as "200", the pass for row 3 turns row 2's text into "200 +
        // 10", which evaluates to 210.
        for (int m = 0; m < kRows; ++m) text = Replace(text, rows[m].name, values[m]);
        pars[k] = Stmt_Text(text);
    }
    const auto toReal = [](RValue held) { return RValue_ToReal(&held); };
    const auto value = [&](int k) { return toReal(number(context, pars[k])); };
    Stmt_SetBuiltin(element, g_var_x, value(2));
    Stmt_SetBuiltin(element, g_var_y, value(3));
    Stmt_SetBuiltin(element, g_var_image_xscale, value(0));
    Stmt_SetBuiltin(element, g_var_image_yscale, value(1));
    // An image text that spells no number keeps the element's own picture.
    const RValue* picture = Stmt_Member(element, g_var_immagine);
    const std::string pictureText = picture ? TextOf(*picture) : "";
    // One digit anywhere in the text is enough to have it evaluated as a number. A null `picture`
    // gives an empty text, so the pointer is valid inside the branch.
    if (pictureText.find_first_of("0123456789") != std::string::npos)
        Stmt_SetBuiltin(element, g_var_sprite_index, toReal(number(context, *picture)));
    Stmt_SetBuiltin(element, g_var_image_alpha, value(4));
    // The colour is not among the rows, so its text is evaluated without any names put in.
    const RValue* blend = Stmt_Member(element, g_var_blend);
    Stmt_SetBuiltin(element, g_var_image_blend, toReal(number(context, blend ? *blend : RValue(0))));
    Stmt_SetBuiltin(element, g_var_speed, value(5));
    Stmt_SetBuiltin(element, g_var_direction, value(6));
    Stmt_SetBuiltin(element, g_var_image_angle, value(7));
    Stmt_SetBuiltin(element, g_var_depth, value(8));
    // Rows 9 onwards, the timers, lifetime and animation values, have no built-in written here:
    // their evaluated number replaces the text in the element's own variable. Rows 0 to 8 keep
    // their creation text there.
    for (int k = 9; k < kRows; ++k) Stmt_Set(element, rows[k].field, RValue(value(k)));
}

}  // namespace

// The element command family: offered every statement start at j.
RValue& kxl_Script_funzioni_sugli_oggetti(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
    StackTraceFrame frame("kxl_Script_funzioni_sugli_oggetti", 0);
    ArrayOwnerScope owner;
    result.SetUndefined();
    const int j = argc > 0 && args[0] ? RValue_ToInt32(args[0]) : 0;
    // Any other statement leaves the element code untouched and returns undefined, which lets the
    // caller offer every statement.
    if (Stmt_Tok(self, j) == "crea_un_esemplare") MakeElement(self, other, j);
    return result;
}
