// The widget-creation commands: each reads its labels into the argument
// slots, creates the widget (whose Create event runs inside the call) and
// then sets on it what the statement gave. Names and labels are texts with
// every double quote removed; states and choices are the value tokens as
// written; positions, colours, lengths and ranges are evaluated numbers.
// The widget enters its name into the program's table one step later, at
// its first alarm (app/runhost/widget_common.cpp).
#include <cmath>
#include <string>

#include "app/interpreter/command_block.h"
#include "app/interpreter/families/interface/interface_commands.h"
#include "runtime/core/chash.h"

namespace {

const NameIdRecord* const kSlots[15] = {&g_var_arg0,  &g_var_arg1,  &g_var_arg2,  &g_var_arg3, &g_var_arg4,
                                        &g_var_arg5,  &g_var_arg6,  &g_var_arg7,  &g_var_arg8, &g_var_arg9,
                                        &g_var_arg10, &g_var_arg11, &g_var_arg12, &g_var_arg13, &g_var_arg14};

// Every creation command's first five variables; the fifth is "0" whether
// or not the command reads a label into it.
enum Slot { kX = 1, kY = 2, kName = 3, kLabel = 4, kDefault = 5, kColour = 6 };

// The default name: the row's NOME default and `string(random(100))`, a
// real written with two decimals unless it is whole.
RValue DefaultName(CInstance* self, const char* prefix) {
    const RValue drawn = Block_String(self, Stmt_Builtin(g_fn_random, self, {RValue(100)}));
    return Stmt_Text(std::string(prefix) + std::string(Stmt_TextOf(&drawn)));
}

std::string Unquoted(const RValue& value) {
    const std::string text = value.Kind() == VALUE_STRING ? std::string(Stmt_TextOf(&value)) : "";
    return Stmt_ReplaceAll(text, "\"", "");
}

// Writes the row's defaults into their slots, then every triple of the
// statement whose label the row has (each label tested against every
// triple, so a label given twice keeps its later value); then creates the
// widget at the evaluated X and Y, keeps it in `int`, and gives it its name
// and label.
CInstance* Create(const CommandRow& row, CInstance* self, CInstance* other, int j, int object) {
    RValue held[15];
    held[kDefault] = Stmt_Literal("0");
    int last = kDefault;
    for (const CommandArg& arg : row.args) {
        if (arg.alias) continue;
        held[arg.arg] = arg.arg == kName ? DefaultName(self, arg.defaultText) : Interface_Default(arg);
        last = arg.arg > last ? arg.arg : last;
    }
    const int count = Block_WalkLabels(self, other, j, BlockForm::Statement, [&](BlockLabelToken token, int at) {
        for (const CommandArg& arg : row.args)
            if (token == arg.label) held[arg.arg] = Stmt_TokValue(self, at);
    });
    Stmt_Set(self, g_var_fai, RValue(Block_FaiAfter(count, BlockForm::Statement)));
    for (int k = 1; k <= last; ++k) Stmt_Set(self, *kSlots[k], held[k]);

    const BlockArgs a(self, other, j);
    const double x = a.Number(kX), y = a.Number(kY);
    const RValue created =
        Stmt_Call(kxl_Script_instance_create, self, other, {RValue(x), RValue(y), RValue(double(object))});
    Stmt_Set(self, g_var_int, created);
    CInstance* widget = Instance_FindById(RValue_ToInt32(&created));
    if (!widget) return nullptr;
    Stmt_Set(widget, g_var_nome, Stmt_Text(Unquoted(held[kName])));
    Stmt_Set(widget, g_var_etichetta, Stmt_Text(Unquoted(held[kLabel])));
    return widget;
}

void Done(CInstance* self) { Stmt_Set(self, g_var_exx, RValue(1)); }

RValue Slot(CInstance* self, int slot) {
    const RValue* held = Stmt_Member(self, *kSlots[slot]);
    return held ? *held : RValue();
}

// A slider's step and knob: the command's arithmetic, except that a
// length of 0 or an empty range (a step of 0, by which the knob's place
// would be divided) keeps the knob at the minimum's end and the value at
// the minimum, never a NaN or an infinity.
void PlaceKnob(const CommandRow& row, CInstance* self, CInstance* other, int j, int object) {
    const bool horizontal = object == kObjectSliderHorizontal;
    enum { kLength = 7, kMin = 8, kMax = 9 };
    CInstance* slider = Create(row, self, other, j, object);
    if (!slider) return Done(self);
    const BlockArgs a(self, other, j);
    const double colour = a.Number(kColour), vmin = a.Number(kMin), vmax = a.Number(kMax);
    const double value = a.Number(kDefault), length = a.Number(kLength);
    Stmt_Set(slider, g_var_color, RValue(colour));
    Stmt_Set(slider, g_var_vmin, RValue(vmin));
    Stmt_Set(slider, g_var_vmax, RValue(vmax));
    Stmt_SetBuiltin(slider, horizontal ? g_var_image_xscale : g_var_image_yscale, length);
    double u = (vmax - vmin) / length, raw = 0, index = 0;
    if (length != 0 && u != 0 && std::isfinite(u)) {
        raw = horizontal ? length - (vmax - value) / u : (vmax - value) / u;
        index = vmin + raw * u;
    } else {
        u = 0;
        raw = horizontal ? 0 : length;
        index = horizontal ? vmin : vmax;
    }
    Stmt_Set(slider, g_var_u, RValue(u));
    Stmt_Set(slider, g_var_raw_index, RValue(raw));
    Stmt_Set(slider, g_var_index, RValue(index));
    Done(self);
}

// A text box: its text is never evaluated on the single line, while the
// multi-line box fills in the expressions embedded in it. Width and height
// are evaluated like X, so a variable or an expression sizes the box.
void CreateTextBox(const CommandRow& row, CInstance* self, CInstance* other, int j, bool multiline) {
    enum { kText = 7, kWidth = 8, kHeight = 9 };
    CInstance* box = Create(row, self, other, j, multiline ? kObjectTextBoxMultiline : kObjectTextBox);
    if (box) {
        std::string text = Interface_BoxLines(Unquoted(Slot(self, kText)), multiline);
        if (multiline) {
            const RValue filled = Stmt_Call(kxl_Script_calculate_expression_in_string, self, other, {Stmt_Text(text)});
            text = std::string(Stmt_TextOf(&filled));
        }
        const BlockArgs a(self, other, j);
        Stmt_Set(box, g_var_testo, Stmt_Text(text));
        Stmt_Set(box, g_var_width, RValue(a.Number(kWidth)));
        if (multiline) Stmt_Set(box, g_var_height, RValue(a.Number(kHeight)));
    }
    Done(self);
}

}  // namespace

void Interface_CreateCheckBox(const CommandRow& row, CInstance* self, CInstance* other, int j) {
    CInstance* box = Create(row, self, other, j, kObjectCheckBox);
    if (box) Stmt_Set(box, g_var_stato, Slot(self, kDefault));
    Done(self);
}

void Interface_CreateSwitch(const CommandRow& row, CInstance* self, CInstance* other, int j) {
    CInstance* knob = Create(row, self, other, j, kObjectSwitch);
    if (knob) {
        Stmt_Set(knob, g_var_stato, Slot(self, kDefault));
        Stmt_Set(knob, g_var_color, RValue(BlockArgs(self, other, j).Number(kColour)));
    }
    Done(self);
}

// The choices fill the variables from 7 on, one each.
void Interface_CreateOptionGroup(const CommandRow& row, CInstance* self, CInstance* other, int j) {
    constexpr int kFirstChoice = 7, kChoices = 8;
    const char* const missing = Command_Default(row, "(VALORE_1:");
    CInstance* group = Create(row, self, other, j, kObjectOptionGroup);
    // The count is the highest choice given, not how many were given.
    int count = 0;
    for (int k = 1; k <= kChoices; ++k) {
        const RValue choice = Slot(self, kFirstChoice + k - 1);
        if (Stmt_TextOf(&choice) != missing) count = k;
    }
    Stmt_Set(self, g_var_n_opzioni, RValue(count));
    if (group) {
        Stmt_Set(group, g_var_stato, Slot(self, kDefault));
        Stmt_Set(group, g_var_color, RValue(BlockArgs(self, other, j).Number(kColour)));
        for (int k = 1; k <= kChoices; ++k) Stmt_SetElement(group, g_var_opzione, k, Slot(self, kFirstChoice + k - 1));
        Stmt_Set(group, g_var_n, RValue(count));
    }
    Done(self);
}

void Interface_CreateTextBox(const CommandRow& row, CInstance* self, CInstance* other, int j) {
    CreateTextBox(row, self, other, j, false);
}

void Interface_CreateTextBoxMultiline(const CommandRow& row, CInstance* self, CInstance* other, int j) {
    CreateTextBox(row, self, other, j, true);
}

void Interface_CreateSliderHorizontal(const CommandRow& row, CInstance* self, CInstance* other, int j) {
    PlaceKnob(row, self, other, j, kObjectSliderHorizontal);
}

void Interface_CreateSliderVertical(const CommandRow& row, CInstance* self, CInstance* other, int j) {
    PlaceKnob(row, self, other, j, kObjectSliderVertical);
}
