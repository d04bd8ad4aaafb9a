// The two widgets a press flips between "1" and "0": the check box, a
// 25 x 25 box with its label to the right and a check mark while ticked,
// and the switch, a 50-pixel track whose knob slides 10 pixels a frame
// towards the end its state names, with its label to the left. Both
// publish `stato` as it is, so a state the program gave that is neither
// "1" nor "0" is published unchanged until the first press.
#include "app/base/app_event.h"
#include "app/compiled_code.h"
#include "app/base/runhost_glue.h"
#include "app/runhost/widgets.h"
#include "runtime/core/stack_trace.h"

namespace {

void Circle(CInstance* self, CInstance* other, double x, double y, double colour, bool outline) {
    Rh_Call(self, other, g_fn_draw_circle_colour,
            {RValue(x), RValue(y), RValue(15), RValue(colour), RValue(colour), RValue(outline)});
}

void Label(CInstance* self, CInstance* other, double x, double y) {
    Rh_Call(self, other, g_fn_draw_text_transformed,
            {RValue(x), RValue(y), Rh_Get(self, g_var_etichetta), RValue(0.75), RValue(0.75), RValue(0)});
}

}  // namespace

// Both enter their name with "0" at the first alarm, and a press flips them.
#define TOGGLE_EVENTS(object)                                                                \
    WIDGET_EVENT(object, Alarm_0) { Widget_Register(self, other, Rh_Text("0")); }             \
    WIDGET_EVENT(object, Mouse_4) { Widget_Toggle(self, other); }

TOGGLE_EVENTS(check_box)
TOGGLE_EVENTS(interruttore)

WIDGET_EVENT(check_box, Create_0) {
    Widget_Create(self, other, Rh_Text(""));
    Rh_SetBuiltin(self, g_var_image_xscale, RValue(25));
    Rh_SetBuiltin(self, g_var_image_yscale, RValue(25));
}

WIDGET_EVENT(check_box, Draw_0) {
    const auto [x, y, w, h] = Widget_Box(self);
    Widget_RoundRect(self, other, x, y, x + w, y + h, 3, kWidgetWhite, kWidgetWhite, false);
    Widget_RoundRect(self, other, x, y, x + w, y + h, 3, kWidgetSilver, kWidgetGrey, true);
    Widget_LabelStyle(self, other);
    Rh_Call(self, other, g_fn_draw_set_valign, {RValue(1)});
    Label(self, other, x + w + 7, y + h / 2);
    Widget_ResetStyle(self, other, WidgetAlign::Vertical);
    if (Widget_StateIs(self, "1"))
        Rh_Call(self, other, g_fn_draw_sprite_ext,
                {RValue(kSpriteCheckMark), RValue(0), RValue(x + 12.5), RValue(y + 12.5), RValue(0.35), RValue(0.35),
                 RValue(0), RValue(kWidgetWhite), RValue(1)});
    Widget_WriteBack(self, other, Rh_Get(self, g_var_stato));
}

WIDGET_EVENT(interruttore, Create_0) {
    Widget_Create(self, other, Widget_CreateName(self, other, "interruttore_senza_nome_"));
    Rh_Set(self, g_var_color, RValue(kWidgetGreen));
    Rh_Set(self, g_var_raw_index, RValue(0));
    Rh_SetBuiltin(self, g_var_image_xscale, RValue(50));
    Rh_SetBuiltin(self, g_var_image_yscale, RValue(28));
}

WIDGET_EVENT(interruttore, Draw_0) {
    const auto [x, y, w, h] = Widget_Box(self);
    const bool on = Widget_StateIs(self, "1"), off = Widget_StateIs(self, "0");
    // The knob moves in steps of 10 and stops at 0 and at w exactly.
    double knob = Rh_Real(self, g_var_raw_index);
    if (on && knob < w) knob += 10;
    if (off && knob > 0) knob -= 10;
    Rh_Set(self, g_var_raw_index, RValue(knob));
    const double colour = Rh_Real(self, g_var_color);
    const double tint = Widget_HalfWhite(self, other, colour);
    Widget_RoundRect(self, other, x, y + 6, x + w, y + h - 6, 15, kWidgetGrey, kWidgetGrey, false);
    Widget_RoundRect(self, other, x, y + 6, x + knob, y + h - 6, 15, tint, tint, false);
    Widget_RoundRect(self, other, x, y + 6, x + w, y + h - 6, 15, kWidgetGrey, kWidgetGrey, true);
    if (on || off) {
        Circle(self, other, x + knob, y + 13.5, on ? colour : kWidgetWhite, false);
        Circle(self, other, x + knob, y + 13.5, kWidgetGrey, true);
    }
    Widget_LabelStyle(self, other);
    Rh_Call(self, other, g_fn_draw_set_valign, {RValue(1)});
    Rh_Call(self, other, g_fn_draw_set_halign, {RValue(2)});
    Label(self, other, x - 20, y + 15);
    Widget_ResetStyle(self, other, WidgetAlign::Both);
    Widget_WriteBack(self, other, Rh_Get(self, g_var_stato));
}
