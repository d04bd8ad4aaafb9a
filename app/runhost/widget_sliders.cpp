// The horizontal and vertical sliders: a knob dragged along a track maps
// its place linearly onto the range from `vmin` to `vmax`, without steps.
// The horizontal slider's value is `index`; the vertical one, whose
// `raw_index` counts from its top end, publishes `vmin + vmax - index`, so
// its minimum lies at the bottom. The horizontal slider also serves the
// export dialog outside the run room, where it enters and publishes nothing.
#include <cmath>

#include "app/base/app_event.h"
#include "app/compiled_code.h"
#include "app/runhost/runhost.h"
#include "app/base/runhost_glue.h"
#include "app/runhost/widgets.h"
#include "runtime/core/stack_trace.h"

namespace {

// The knob's centre lies at 13.5 across the track, not at its middle 14.
constexpr double kKnobAcross = 13.5;
constexpr double kGrabDistance = 8;

bool InRunRoom(CInstance* self) { return Rh_Equals(Rh_GetBuiltin(self, g_var_room), kRoomMain); }

double Published(CInstance* self, bool horizontal) {
    const double index = Rh_Real(self, g_var_index);
    return horizontal ? index : Rh_Real(self, g_var_vmin) + Rh_Real(self, g_var_vmax) - index;
}

// The track's shapes: corner radii 15.
void Track(CInstance* self, CInstance* other, double x1, double y1, double x2, double y2, double c, bool outline) {
    Widget_RoundRect(self, other, x1, y1, x2, y2, 15, c, c, outline);
}

void Create(CInstance* self, CInstance* other, const NameIdRecord& thickness) {
    Widget_Create(self, other, Widget_CreateName(self, other, "barra_senza_nome_"));
    Rh_SetBuiltin(self, thickness, RValue(28));
    Rh_Set(self, g_var_color, RValue(kWidgetGreen));
    Rh_Set(self, g_var_click, RValue(0));
}

// Every step the left button is down, wherever the mouse is: a pointer
// within 8 pixels of the knob grabs it, and a grabbed knob follows the
// mouse along the track, clamped to its ends.
void Drag(CInstance* self, CInstance* other, bool horizontal) {
    const double x = Rh_Number(Rh_GetBuiltin(self, g_var_x)), y = Rh_Number(Rh_GetBuiltin(self, g_var_y));
    const double mx = Rh_Number(Rh_GetBuiltin(self, g_var_mouse_x)), my = Rh_Number(Rh_GetBuiltin(self, g_var_mouse_y));
    double raw = Rh_Real(self, g_var_raw_index);
    const double kx = horizontal ? x + raw : x + kKnobAcross, ky = horizontal ? y + kKnobAcross : y + raw;
    if (Rh_Number(Rh_Call(self, other, g_fn_point_distance, {RValue(mx), RValue(my), RValue(kx), RValue(ky)})) <
        kGrabDistance)
        Rh_Set(self, g_var_click, RValue(1));
    if (!Rh_Equals(Rh_Get(self, g_var_click), 1)) return;
    const double length = Rh_Number(Rh_GetBuiltin(self, horizontal ? g_var_image_xscale : g_var_image_yscale));
    raw = horizontal ? mx - x : my - y;
    if (raw < 0) raw = 0;
    if (raw > length) raw = length;
    // A track of no length has no step: the value stays at the minimum.
    const double vmin = Rh_Real(self, g_var_vmin), vmax = Rh_Real(self, g_var_vmax);
    const double u = length != 0 ? (vmax - vmin) / length : 0;
    Rh_Set(self, g_var_raw_index, RValue(raw));
    Rh_Set(self, g_var_u, RValue(u));
    Rh_Set(self, g_var_index, RValue(length != 0 ? vmin + raw * u : horizontal ? vmin : vmax));
}

void DrawLabel(CInstance* self, CInstance* other, double x, double y) {
    Rh_Call(self, other, g_fn_draw_text_transformed,
            {RValue(x), RValue(y), Rh_Get(self, g_var_etichetta), RValue(0.75), RValue(0.75), RValue(0)});
}

}  // namespace

WIDGET_EVENT(control_bar_hor, Create_0) {
    Create(self, other, g_var_image_yscale);
}
WIDGET_EVENT(control_bar_ver, Create_0) {
    Create(self, other, g_var_image_xscale);
}

WIDGET_EVENT(control_bar_hor, Alarm_0) {
    if (InRunRoom(self)) Widget_Register(self, other, Widget_NumberText(Published(self, true)));
}
WIDGET_EVENT(control_bar_ver, Alarm_0) {
    Widget_Register(self, other, Widget_NumberText(Published(self, false)));
}

WIDGET_EVENT(control_bar_hor, Mouse_4) { Rh_Set(self, g_var_click, RValue(1)); }
WIDGET_EVENT(control_bar_ver, Mouse_4) { Rh_Set(self, g_var_click, RValue(1)); }
WIDGET_EVENT(control_bar_hor, Mouse_56) { Rh_Set(self, g_var_click, RValue(0)); }
WIDGET_EVENT(control_bar_ver, Mouse_56) { Rh_Set(self, g_var_click, RValue(0)); }
WIDGET_EVENT(control_bar_hor, Mouse_50) {
    Drag(self, other, true);
}
WIDGET_EVENT(control_bar_ver, Mouse_50) {
    Drag(self, other, false);
}

WIDGET_EVENT(control_bar_hor, Draw_0) {
    const auto [x, y, length, h] = Widget_Box(self);
    double raw = Rh_Real(self, g_var_raw_index);
    if (raw < 0) raw = 0;
    if (raw > length) raw = length;
    Rh_Set(self, g_var_raw_index, RValue(raw));
    const double colour = Rh_Real(self, g_var_color);
    const double tint = Widget_HalfWhite(self, other, colour);
    Track(self, other, x, y + 6, x + length, y + h - 6, kWidgetWhite, false);
    Track(self, other, x, y + 6, x + raw, y + h - 6, tint, false);
    Track(self, other, x, y + 6, x + length, y + h - 6, kWidgetGrey, true);
    const double ring = Rh_String(Rh_Get(self, g_var_nome)) == "Colore_spec_int" ? kWidgetWhite : kWidgetGrey;
    Rh_Call(self, other, g_fn_draw_circle_colour,
            {RValue(x + raw), RValue(y + kKnobAcross), RValue(15), RValue(colour), RValue(colour), RValue(false)});
    Rh_Call(self, other, g_fn_draw_circle_colour,
            {RValue(x + raw), RValue(y + kKnobAcross), RValue(15), RValue(ring), RValue(ring), RValue(true)});
    Rh_Call(self, other, g_fn_draw_set_alpha, {RValue(1)});
    Widget_LabelStyle(self, other);
    Rh_Call(self, other, g_fn_draw_set_valign, {RValue(1)});
    DrawLabel(self, other, x + 7, y + 40);
    Widget_ResetStyle(self, other, WidgetAlign::Vertical);
    if (InRunRoom(self)) Widget_WriteBack(self, other, Widget_NumberText(Published(self, true)));
}

WIDGET_EVENT(control_bar_ver, Draw_0) {
    const auto [x, y, w, length] = Widget_Box(self);
    // Not clamped: a default beyond the range draws the knob past the end.
    const double raw = Rh_Real(self, g_var_raw_index);
    const double colour = Rh_Real(self, g_var_color);
    const double tint = Widget_HalfWhite(self, other, colour);
    Track(self, other, x + 6, y, x + w - 6, y + length, kWidgetWhite, false);
    Track(self, other, x + 6, y + length, x + w - 6, y + raw, tint, false);
    Track(self, other, x + 6, y, x + w - 6, y + length, kWidgetGrey, true);
    Rh_Call(self, other, g_fn_draw_circle_colour,
            {RValue(x + kKnobAcross), RValue(y + raw), RValue(15), RValue(colour), RValue(colour), RValue(false)});
    Rh_Call(self, other, g_fn_draw_circle_colour,
            {RValue(x + kKnobAcross), RValue(y + raw), RValue(15), RValue(kWidgetGrey), RValue(kWidgetGrey), RValue(true)});
    Rh_Call(self, other, g_fn_draw_set_alpha, {RValue(1)});
    Widget_LabelStyle(self, other);
    const double width = Rh_Number(Rh_Call(self, other, g_fn_string_width, {Rh_Get(self, g_var_etichetta)}));
    DrawLabel(self, other, x + kKnobAcross - 0.375 * width, y + length + 20);
    Widget_ResetStyle(self, other, WidgetAlign::None);
    Widget_WriteBack(self, other, Widget_NumberText(Published(self, false)));
}
