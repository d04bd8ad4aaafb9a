// The on-screen key of a running program: a rectangle in its blend colour
// with a centred label and a dark band along its bottom, pressed with the
// left button. It publishes its click state unchanged (no quotes): "non è
// cliccato" until the first release or the pointer leaving it, then "2" at
// a press, "1" from the second held step, "0" at any release in the window
// or when the pointer leaves it, even with the button still down.
//
// What must hold: a press moves the key one pixel down and makes it one
// pixel shorter, so its bottom edge stays put; only a release over the key
// takes that back. The key keeps its name as written, quotes and all, and
// stays at its object's depth.
#include "app/base/app_event.h"
#include "app/compiled_code.h"
#include "app/base/runhost_glue.h"
#include "app/runhost/widgets.h"
#include "gamedata/asset_indices.h"
#include "runtime/core/stack_trace.h"

namespace {

constexpr int kFontKeyLabel = game_font::fnt_tasto;

double Builtin(CInstance* self, const NameIdRecord& variable) { return Rh_Number(Rh_GetBuiltin(self, variable)); }

void AddBuiltin(CInstance* self, const NameIdRecord& variable, double by) {
    Rh_SetBuiltin(self, variable, RValue(Builtin(self, variable) + by));
}

void Release(CInstance* self) {
    Rh_Set(self, g_var_stato, Rh_Text("0"));
    Rh_Set(self, g_var_p, RValue(0));
}

}  // namespace

WIDGET_EVENT(tasto_virtuale, Create_0) {
    RValue ignored;
    kxl_Script_chr_to_ord(self, other, ignored, 0, nullptr);
    Rh_Set(self, g_var_nome, Rh_Text(""));
    Rh_Set(self, g_var_stato, Rh_Text("non è cliccato"));
    Rh_Set(self, g_var_etichetta, Rh_Text("?"));
    Rh_Set(self, g_var_colore_testo, RValue(0));
    Rh_Set(self, g_var_p, RValue(0));
    Rh_Set(self, g_var_msenter, RValue(0));
    Rh_SetBuiltin(self, g_var_image_blend, RValue(kWidgetSilver));
    Rh_SetBuiltin(self, g_var_alarm, RValue(1), 0);
    Rh_Set(self, g_var_vari, Rh_Text(""), 0);
    Rh_Set(self, g_var_val, Rh_Text(""), 0);
    Rh_Set(self, g_var_vari_size, RValue(0));
}

WIDGET_EVENT(tasto_virtuale, Alarm_0) {
    Widget_Register(self, other, Rh_Text("0"));
}

WIDGET_EVENT(tasto_virtuale, Mouse_4) {
    Rh_Set(self, g_var_stato, Rh_Text("2"));
    Rh_Set(self, g_var_p, RValue(0));
    AddBuiltin(self, g_var_image_yscale, -1);
    AddBuiltin(self, g_var_y, 1);
}

WIDGET_EVENT(tasto_virtuale, Mouse_0) {
    const double held = Rh_Real(self, g_var_p) + 1;
    Rh_Set(self, g_var_p, RValue(held));
    if (held > 1) Rh_Set(self, g_var_stato, Rh_Text("1"));
}

WIDGET_EVENT(tasto_virtuale, Mouse_56) {
    Release(self);
    if (Rh_Real(self, g_var_msenter) == 1) {
        AddBuiltin(self, g_var_image_yscale, 1);
        AddBuiltin(self, g_var_y, -1);
    }
}

WIDGET_EVENT(tasto_virtuale, Mouse_10) {
    Rh_Set(self, g_var_msenter, RValue(1));
}

WIDGET_EVENT(tasto_virtuale, Mouse_11) {
    Release(self);
    Rh_Set(self, g_var_msenter, RValue(0));
}

WIDGET_EVENT(tasto_virtuale, Draw_0) {
    Rh_Call(self, other, g_fn_draw_self);
    const double x = Builtin(self, g_var_x), y = Builtin(self, g_var_y);
    const double w = Builtin(self, g_var_image_xscale), h = Builtin(self, g_var_image_yscale);
    Rh_Call(self, other, g_fn_draw_set_alpha, {RValue(0.35)});
    // A released key shows a deeper band than a pressed or untouched one.
    const double band = Widget_StateIs(self, "0") ? 5 : 4;
    Rh_Call(self, other, g_fn_draw_rectangle_colour,
            {RValue(x), RValue(y + h), RValue(x + w), RValue(y + h - band), RValue(0), RValue(0), RValue(0), RValue(0),
             RValue(false)});
    Rh_Call(self, other, g_fn_draw_set_alpha, {RValue(1)});
    Rh_Call(self, other, g_fn_draw_set_font, {RValue(kFontKeyLabel)});
    Rh_Call(self, other, g_fn_draw_set_colour, {RValue(double(int64_t(Rh_Real(self, g_var_colore_testo))))});
    Rh_Call(self, other, g_fn_draw_set_alpha, {Rh_GetBuiltin(self, g_var_image_alpha)});
    Rh_Call(self, other, g_fn_draw_set_halign, {RValue(1)});
    Rh_Call(self, other, g_fn_draw_set_valign, {RValue(1)});
    Rh_Call(self, other, g_fn_draw_text, {RValue(x + w / 2), RValue(y + h / 2), Rh_Get(self, g_var_etichetta)});
    Widget_ResetStyle(self, other, WidgetAlign::Both);
    Widget_WriteBack(self, other, Rh_Get(self, g_var_stato));
}
