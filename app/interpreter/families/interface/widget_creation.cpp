// The widget-creation commands: each reads its labels into the argument
// slots, creates the widget (whose Create event runs inside the call) and
// then sets on it what the statement gave. Names and labels are texts with
// every double quote removed; states and choices are the value tokens as
// written; positions, colours, lengths and ranges are evaluated numbers.
// The widget enters its name into the program's table one step later, at
// its first alarm (app/runhost/widget_common.cpp).
#include <cmath>
#include <initializer_list>
#include <string>

#include "app/interpreter/command_block.h"
#include "app/interpreter/families/interface/interface_commands.h"
#include "runtime/core/chash.h"

namespace {

const NameIdRecord* const kSlots[15] = {&g_var_arg0,  &g_var_arg1,  &g_var_arg2,  &g_var_arg3, &g_var_arg4,
                                        &g_var_arg5,  &g_var_arg6,  &g_var_arg7,  &g_var_arg8, &g_var_arg9,
                                        &g_var_arg10, &g_var_arg11, &g_var_arg12, &g_var_arg13, &g_var_arg14};

// Every creation command's first five labels.
enum Slot { kX = 1, kY = 2, kName = 3, kLabel = 4, kDefault = 5, kColour = 6 };

struct Label {
    const char* label;
    int slot;
};

// "The number 32768": a default that is a number, not a text.
constexpr double kGreen = 32768;

// The default name: the kind's prefix and `string(random(100))`, a real
// written with two decimals unless it is whole.
RValue DefaultName(CInstance* self, const char* prefix) {
    const RValue drawn = Block_String(self, Stmt_Builtin(g_fn_random, self, {RValue(100)}));
    return Stmt_Text(std::string(prefix) + std::string(Stmt_TextOf(&drawn)));
}

std::string Unquoted(const RValue& value) {
    const std::string text = value.Kind() == VALUE_STRING ? std::string(Stmt_TextOf(&value)) : "";
    return Stmt_ReplaceAll(text, "\"", "");
}

// Writes the defaults into their slots, then every triple of the statement
// whose label is known (each label tested against every triple, so a label
// given twice keeps its later value); then creates the widget at the
// evaluated X and Y, keeps it in `int`, and gives it its name and label.
CInstance* Create(CInstance* self, CInstance* other, int j, int object, const char* namePrefix,
                  std::initializer_list<Label> extra, std::initializer_list<std::pair<int, RValue>> defaults) {
    RValue held[15];
    held[kX] = Stmt_Literal("100");
    held[kY] = Stmt_Literal("100");
    held[kName] = DefaultName(self, namePrefix);
    held[kLabel] = Stmt_Literal("");
    held[kDefault] = Stmt_Literal("0");
    for (const auto& [slot, value] : defaults) held[slot] = value;
    const Label common[] = {{"(X:", kX}, {"(Y:", kY}, {"(NOME:", kName}, {"(ETICHETTA:", kLabel}};
    const int count = Block_WalkLabels(self, other, j, BlockForm::Statement, [&](BlockLabelToken token, int at) {
        for (const Label& label : common)
            if (token == label.label) held[label.slot] = Stmt_TokValue(self, at);
        for (const Label& label : extra)
            if (token == label.label) held[label.slot] = Stmt_TokValue(self, at);
    });
    Stmt_Set(self, g_var_fai, RValue(Block_FaiAfter(count, BlockForm::Statement)));
    int last = kDefault;
    for (const auto& [slot, value] : defaults) last = slot > last ? slot : last;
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
// The vertical slider's length is its height, which the editor's hint once
// wrote as its width: it takes both, the one written last winning.
void PlaceKnob(CInstance* self, CInstance* other, int j, int object, const char* lengthLabel,
               const char* otherLengthLabel) {
    const bool horizontal = object == kObjectSliderHorizontal;
    enum { kLength = 7, kMin = 8, kMax = 9 };
    CInstance* slider = Create(self, other, j, object, "barra_senza_nome_",
                               {{"(VALORE_PREDEFINITO:", kDefault}, {"(COLORE:", kColour}, {lengthLabel, kLength},
                                {otherLengthLabel, kLength}, {"(VALORE_MINIMO:", kMin}, {"(VALORE_MASSIMO:", kMax}},
                               {{kColour, RValue(kGreen)}, {kLength, Stmt_Literal("200")}, {kMin, Stmt_Literal("0")},
                                {kMax, Stmt_Literal("100")}});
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
void CreateTextBox(CInstance* self, CInstance* other, int j, bool multiline) {
    enum { kText = 7, kWidth = 8, kHeight = 9 };
    std::initializer_list<Label> single = {{"(COLORE:", kColour}, {"(TESTO:", kText}, {"(LARGHEZZA:", kWidth}};
    std::initializer_list<Label> both = {
        {"(COLORE:", kColour}, {"(TESTO:", kText}, {"(LARGHEZZA:", kWidth}, {"(ALTEZZA:", kHeight}};
    CInstance* box = Create(self, other, j, multiline ? kObjectTextBoxMultiline : kObjectTextBox,
                            "casella_di_testo_senza_nome_", multiline ? both : single,
                            {{kColour, RValue(kGreen)}, {kText, Stmt_Literal("")}, {kWidth, Stmt_Literal("200")},
                             {kHeight, Stmt_Literal("200")}});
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

void Interface_CreateCheckBox(CInstance* self, CInstance* other, int j) {
    CInstance* box = Create(self, other, j, kObjectCheckBox, "casella_di_spunta_senza_nome_",
                            {{"(VALORE_PREDEFINITO:", kDefault}}, {});
    if (box) Stmt_Set(box, g_var_stato, Slot(self, kDefault));
    Done(self);
}

void Interface_CreateSwitch(CInstance* self, CInstance* other, int j) {
    CInstance* knob = Create(self, other, j, kObjectSwitch, "interruttore_senza_nome_",
                             {{"(VALORE_PREDEFINITO:", kDefault}, {"(COLORE:", kColour}}, {{kColour, RValue(kGreen)}});
    if (knob) {
        Stmt_Set(knob, g_var_stato, Slot(self, kDefault));
        Stmt_Set(knob, g_var_color, RValue(BlockArgs(self, other, j).Number(kColour)));
    }
    Done(self);
}

void Interface_CreateOptionGroup(CInstance* self, CInstance* other, int j) {
    constexpr int kFirstChoice = 7, kChoices = 8;
    static const char* const kChoiceLabels[kChoices] = {"(VALORE_1:", "(VALORE_2:", "(VALORE_3:", "(VALORE_4:",
                                                        "(VALORE_5:", "(VALORE_6:", "(VALORE_7:", "(VALORE_8:"};
    const RValue missing = Stmt_Literal("!errore");
    CInstance* group = Create(
        self, other, j, kObjectOptionGroup, "gruppo_opzioni_senza_nome_",
        {{"(VALORE_PREDEFINITO:", kDefault}, {"(COLORE:", kColour}, {kChoiceLabels[0], 7}, {kChoiceLabels[1], 8},
         {kChoiceLabels[2], 9}, {kChoiceLabels[3], 10}, {kChoiceLabels[4], 11}, {kChoiceLabels[5], 12},
         {kChoiceLabels[6], 13}, {kChoiceLabels[7], 14}},
        {{kColour, RValue(kGreen)}, {7, missing}, {8, missing}, {9, missing}, {10, missing}, {11, missing},
         {12, missing}, {13, missing}, {14, missing}});
    // The count is the highest choice given, not how many were given.
    int count = 0;
    for (int k = 1; k <= kChoices; ++k) {
        const RValue choice = Slot(self, kFirstChoice + k - 1);
        if (Stmt_TextOf(&choice) != "!errore") count = k;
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

void Interface_CreateTextBox(CInstance* self, CInstance* other, int j) {
    CreateTextBox(self, other, j, false);
}

void Interface_CreateTextBoxMultiline(CInstance* self, CInstance* other, int j) {
    CreateTextBox(self, other, j, true);
}

void Interface_CreateSliderHorizontal(CInstance* self, CInstance* other, int j) {
    PlaceKnob(self, other, j, kObjectSliderHorizontal, "(LARGHEZZA:", "(LARGHEZZA:");
}

void Interface_CreateSliderVertical(CInstance* self, CInstance* other, int j) {
    PlaceKnob(self, other, j, kObjectSliderVertical, "(ALTEZZA:", "(LARGHEZZA:");
}
