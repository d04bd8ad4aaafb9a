// The option group: one `option_ctrl` that holds the chosen text, draws the
// caption and two rules and publishes the choice, and one `option_box` per
// choice, created at the group's first alarm 32 pixels apart. A press on a
// choice clears its group's other choices and hands its text, as written,
// to the group; choices of other groups are not touched. A choice outlives
// its group by one drawing, then destroys itself.
#include "app/base/app_event.h"
#include "app/compiled_code.h"
#include "app/runhost/runhost.h"
#include "app/base/runhost_glue.h"
#include "app/runhost/widgets.h"
#include "gamedata/asset_indices.h"
#include "runtime/core/stack_trace.h"

namespace {

constexpr int kObjectOptionChoice = game_object::option_box;

bool SameText(const RValue& a, const RValue& b) {
    return a.Kind() == VALUE_STRING && b.Kind() == VALUE_STRING && Rh_String(a) == Rh_String(b);
}

}  // namespace

WIDGET_EVENT(option_ctrl, Create_0) {
    Widget_Create(self, other, Widget_CreateName(self, other, "opzione_senza_nome_"));
    for (int k = 1; k <= 8; ++k) Rh_Set(self, g_var_opzione, Rh_Text(""), k);
    Rh_Set(self, g_var_n, RValue(1));
    Rh_Set(self, g_var_maxwidth, RValue(200));
}

WIDGET_EVENT(option_ctrl, Alarm_0) {
    const RValue state = Rh_Get(self, g_var_stato);
    Widget_Register(self, other, state);
    const double x = Rh_Number(Rh_GetBuiltin(self, g_var_x)), y = Rh_Number(Rh_GetBuiltin(self, g_var_y));
    const int count = int(Rh_Real(self, g_var_n));
    for (int i = 1; i <= count; ++i) {
        Rh_Set(self, g_var_i, RValue(i));
        const RValue made = Rh_Script(self, other, kxl_Script_instance_create,
                                      {RValue(x), RValue(y + 32 * i), RValue(double(kObjectOptionChoice))});
        Rh_Set(self, g_var_o, made);
        CInstance* choice = Rh_InstanceOf(made);
        if (!choice) continue;
        const RValue text = Rh_Get(self, g_var_opzione, i);
        Rh_Set(choice, g_var_father, Rh_GetBuiltin(self, g_var_id));
        Rh_Set(choice, g_var_etichetta, text);
        Rh_Set(choice, g_var_color, Rh_Get(self, g_var_color));
        // Matched by text: a default written 2 selects the choice written 2.
        if (SameText(state, text)) Rh_Set(choice, g_var_stato, Rh_Text("1"));
    }
}

WIDGET_EVENT(option_ctrl, Draw_0) {
    // The group alone passes its value through the embedded-expression
    // filling; a plain choice comes out as written, quotes included.
    Widget_WriteBack(self, other,
                     Rh_Script(self, other, kxl_Script_calculate_expression_in_string, {Rh_Get(self, g_var_stato)}));
    const double x = Rh_Number(Rh_GetBuiltin(self, g_var_x)), y = Rh_Number(Rh_GetBuiltin(self, g_var_y));
    // The caption takes the drawing state as it finds it, but for the font.
    Rh_Call(self, other, g_fn_draw_set_font, {RValue(kFontWidget)});
    Rh_Call(self, other, g_fn_draw_text_transformed,
            {RValue(x), RValue(y), Rh_Get(self, g_var_etichetta), RValue(0.75), RValue(0.75), RValue(0)});
    Widget_EditorFont(self, other);
    const double width = Rh_Real(self, g_var_maxwidth);
    const double bottom = y + 32 * (Rh_Real(self, g_var_n) + 1) + 5;
    Rh_Call(self, other, g_fn_draw_line_color, {RValue(x), RValue(y + 20), RValue(x + width), RValue(y + 20), RValue(0), RValue(0)});
    Rh_Call(self, other, g_fn_draw_line_color, {RValue(x), RValue(bottom), RValue(x + width), RValue(bottom), RValue(0), RValue(0)});
}

WIDGET_EVENT(option_box, Create_0) {
    Widget_Create(self, other, Rh_Text(""));
    Rh_Set(self, g_var_color, RValue(kWidgetGreen));
    Rh_SetBuiltin(self, g_var_image_xscale, RValue(25));
    Rh_SetBuiltin(self, g_var_image_yscale, RValue(25));
}

WIDGET_EVENT(option_box, Mouse_4) {
    const RValue father = Rh_Get(self, g_var_father);
    Rh_SetGlobal(g_var_opt_father, father);
    const int count = int(Rh_Number(Rh_Call(self, other, g_fn_instance_number, {RValue(double(kObjectOptionChoice))})));
    for (int n = 0; n < count; ++n) {
        CInstance* choice =
            Rh_InstanceOf(Rh_Call(self, other, g_fn_instance_find, {RValue(double(kObjectOptionChoice)), RValue(n)}));
        if (choice && Rh_Real(choice, g_var_father) == Rh_Number(father)) Rh_Set(choice, g_var_stato, Rh_Text("0"));
    }
    Rh_Set(self, g_var_stato, Rh_Text("1"));
    Rh_SetGlobal(g_var_opt_etic, Rh_Get(self, g_var_etichetta));
    if (CInstance* group = Rh_InstanceOf(father)) Rh_Set(group, g_var_stato, Rh_GetGlobal(g_var_opt_etic));
}

WIDGET_EVENT(option_box, Draw_0) {
    const auto [x, y, w, h] = Widget_Box(self);
    Widget_RoundRect(self, other, x + 3, y + 3, x + w - 3, y + h - 3, 11, kWidgetWhite, kWidgetWhite, false);
    Widget_RoundRect(self, other, x + 3, y + 3, x + w - 3, y + h - 3, 11, kWidgetSilver, kWidgetGrey, true);
    Widget_LabelStyle(self, other);
    Rh_Call(self, other, g_fn_draw_set_valign, {RValue(1)});
    const std::string text = Rh_String(Rh_Get(self, g_var_etichetta));
    std::string shown;
    for (char c : text)
        if (c != '"') shown += c;
    Rh_Call(self, other, g_fn_draw_text_transformed,
            {RValue(x + w + 7), RValue(y + 2 + h / 2), Rh_Text(shown), RValue(0.75), RValue(0.75), RValue(0)});
    Widget_ResetStyle(self, other, WidgetAlign::Vertical);
    if (Widget_StateIs(self, "1")) {
        const double colour = Rh_Real(self, g_var_color);
        Widget_RoundRect(self, other, x + 8, y + 8, x + w - 8, y + h - 8, 6, colour, colour, false);
        Widget_RoundRect(self, other, x + 8, y + 8, x + w - 8, y + h - 8, 6, kWidgetGrey, kWidgetGrey, true);
    }
    if (!Rh_True(Rh_Call(self, other, g_fn_instance_exists, {Rh_Get(self, g_var_father)})))
        Rh_Call(self, other, g_fn_instance_destroy);
}
