// The widget protocol shared by every widget of a running program (see
// widgets.h).
#include "app/runhost/widgets.h"

#include "app/compiled_code.h"
#include "app/interpreter/program_table.h"
#include "app/runhost/runhost.h"
#include "app/base/runhost_glue.h"

namespace {

// Reads of the controller's table take its first instance; writes go to
// every instance of it.
template <class Visit>
void ForEachController(CInstance* self, CInstance* other, Visit visit) {
    // The count is taken once and the instances are then fetched by position, so a visitor must
    // not create or destroy controllers. With no controller the loop does nothing.
    const int count = int(Rh_Number(Rh_Call(self, other, g_fn_instance_number, {RValue(double(kObjectMainCodeCtrl))})));
    for (int n = 0; n < count; ++n)
        if (CInstance* controller = Rh_InstanceOf(
                Rh_Call(self, other, g_fn_instance_find, {RValue(double(kObjectMainCodeCtrl)), RValue(n)})))
            visit(controller);
}

}  // namespace

void Widget_Create(CInstance* self, CInstance* other, const RValue& name) {
    RValue ignored;
    kxl_Script_chr_to_ord(self, other, ignored, 0, nullptr);
    Rh_Set(self, g_var_nome, name);
    Rh_Set(self, g_var_etichetta, Rh_Text("Etichetta"));
    // The state is held as text, "0" or "1". Widget_StateIs compares strings only, so a number
    // stored here would match neither.
    Rh_Set(self, g_var_stato, Rh_Text("0"));
    Rh_Set(self, g_var_colore_testo, RValue(0));
    Rh_Set(self, g_var_msenter, RValue(0));
    Rh_Set(self, g_var_p, RValue(0));
    Rh_SetBuiltin(self, g_var_image_blend, RValue(kWidgetSilver));
    Rh_SetBuiltin(self, g_var_depth, RValue(-9));
    // Alarm 0 runs a step later, which lets the creator set the widget's own variables first.
    Rh_SetBuiltin(self, g_var_alarm, RValue(1), 0);
    Rh_Set(self, g_var_vari, Rh_Text(""), 0);
    Rh_Set(self, g_var_val, Rh_Text(""), 0);
    Rh_Set(self, g_var_vari_size, RValue(0));
}

// irandom includes both ends, so the suffix runs from 0 to 100 and two widgets can draw the same
// name.
RValue Widget_CreateName(CInstance* self, CInstance* other, const char* prefix) {
    return Rh_Text(prefix + Rh_String(Rh_Call(self, other, g_fn_irandom, {RValue(100)})));
}

void Widget_Register(CInstance* self, CInstance* other, const RValue& value) {
    CInstance* first = Rh_InstanceOf(Rh_Call(self, other, g_fn_instance_find, {RValue(double(kObjectMainCodeCtrl)), RValue(0)}));
    if (!first) return;
    // The entry is appended whether or not the name is there already.
    const int i = int(Rh_Real(first, g_var_vari_size));
    const RValue name = Rh_Get(self, g_var_nome);
    ForEachController(self, other, [&](CInstance* controller) {
        Rh_Set(controller, g_var_vari, name, i);
        Rh_Set(controller, g_var_val, value, i);
        Rh_Set(controller, g_var_vari_size, RValue(i + 1));
    });
}

// Updates every entry that bears the widget's name, each controller searched up to its own size. A
// name that isn't found is not appended; that is left to Widget_Register.
void Widget_WriteBack(CInstance* self, CInstance* other, const RValue& value) {
    const std::string name = Rh_String(Rh_Get(self, g_var_nome));
    ForEachController(self, other, [&](CInstance* controller) {
        const int size = int(Rh_Real(controller, g_var_vari_size));
        // Each search resumes one past the last hit, so duplicate names are all written and the
        // loop ends at the first negative answer.
        for (int k = Stmt_FindVariable(controller, name, 0, size); k >= 0;
             k = Stmt_FindVariable(controller, name, k + 1, size))
            Rh_Set(controller, g_var_val, value, k);
        Rh_Set(self, g_var_vux, RValue(size));
    });
}

void Widget_Toggle(CInstance* self, CInstance* other) {
    // The state text is read as a number: "1" is above 0.5 and becomes "0", while "0" becomes "1".
    const bool on = Rh_StringIsReal(self, other, Rh_Get(self, g_var_stato)) > 0.5;
    Rh_Set(self, g_var_stato, Rh_Text(on ? "0" : "1"));
}

bool Widget_StateIs(CInstance* self, const char* text) {
    const RValue state = Rh_Get(self, g_var_stato);
    return state.Kind() == VALUE_STRING && Rh_String(state) == text;
}

WidgetBox Widget_Box(CInstance* self) {
    const double x = Rh_Number(Rh_GetBuiltin(self, g_var_x)), y = Rh_Number(Rh_GetBuiltin(self, g_var_y));
    // The image scales are returned as width and height just as they are, not multiplied by a
    // sprite's size.
    const double w = Rh_Number(Rh_GetBuiltin(self, g_var_image_xscale));
    const double h = Rh_Number(Rh_GetBuiltin(self, g_var_image_yscale));
    return {x, y, w, h};
}

// These settings outlast the call and affect later drawing until Widget_ResetStyle puts them back.
void Widget_LabelStyle(CInstance* self, CInstance* other) {
    Rh_Call(self, other, g_fn_draw_set_font, {RValue(kFontWidget)});
    Rh_Call(self, other, g_fn_draw_set_colour, {Rh_Get(self, g_var_colore_testo)});
    Rh_Call(self, other, g_fn_draw_set_alpha, {Rh_GetBuiltin(self, g_var_image_alpha)});
}

void Widget_EditorFont(CInstance* self, CInstance* other) {
    const RValue font = Rh_GetGlobal(g_var_font);
    // Without a global font the current one stays, which after Widget_LabelStyle is kFontWidget.
    if (font.Kind() == VALUE_UNDEFINED || font.Kind() == VALUE_UNSET) return;
    Rh_Call(self, other, g_fn_draw_set_font, {font});
}

void Widget_ResetStyle(CInstance* self, CInstance* other, WidgetAlign align) {
    // Both resets the two alignments, None neither, and any other value only the vertical one.
    if (align == WidgetAlign::Both) Rh_Call(self, other, g_fn_draw_set_halign, {RValue(0)});
    if (align != WidgetAlign::None) Rh_Call(self, other, g_fn_draw_set_valign, {RValue(0)});
    Rh_Call(self, other, g_fn_draw_set_alpha, {RValue(1)});
    Rh_Call(self, other, g_fn_draw_set_colour, {RValue(0)});
    Widget_EditorFont(self, other);
}

RValue Widget_NumberText(double value) { return Rh_Text(Rh_String(RValue(value))); }

void Widget_RoundRect(CInstance* self, CInstance* other, double x1, double y1, double x2, double y2, double radius,
                      double c1, double c2, bool outline) {
    // One radius serves both axes, so the corners are circular; c1 colours the centre and c2 the
    // edge.
    Rh_Call(self, other, g_fn_draw_roundrect_color_ext,
            {RValue(x1), RValue(y1), RValue(x2), RValue(y2), RValue(radius), RValue(radius), RValue(c1), RValue(c2),
             RValue(outline)});
}

double Widget_HalfWhite(CInstance* self, CInstance* other, double colour) {
    // An amount of 0.5 takes each channel halfway: 255 and 55 give 155.
    return Rh_Number(Rh_Call(self, other, g_fn_merge_color, {RValue(kWidgetWhite), RValue(colour), RValue(0.5)}));
}
