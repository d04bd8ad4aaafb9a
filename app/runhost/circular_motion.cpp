// The circular-motion demonstration: an instance moving at a constant speed
// and turning by a constant angle every frame runs on a circle, which its
// draw event shows with the radius to the centre and the moving point.
#include "app/base/app_event.h"
#include "app/compiled_code.h"
#include "app/base/runhost_glue.h"
#include "runtime/core/stack_trace.h"

namespace {
constexpr double kDegreesToRadians = 0.017453292519943295;
}  // namespace

APP_EVENT(kxl_Object_test_mcu_Draw_0) {
    Rh_Call(self, other, g_fn_draw_set_circle_precision, {RValue(64)});
    Rh_SetBuiltin(self, g_var_speed, RValue(2));
    Rh_Set(self, g_var_omega, RValue(1));
    const double omega = Rh_Real(self, g_var_omega);
    const double direction = Rh_Number(Rh_GetBuiltin(self, g_var_direction)) + omega;
    Rh_SetBuiltin(self, g_var_direction, RValue(direction));
    // The radius at which this speed and this turn close a circle.
    const double radius = Rh_Number(Rh_GetBuiltin(self, g_var_speed)) / (omega * kDegreesToRadians);
    Rh_Set(self, g_var_raggio, RValue(radius));
    Rh_Call(self, other, g_fn_draw_set_colour, {RValue(0)});
    const double now = Rh_Number(Rh_GetBuiltin(self, g_var_direction));
    const double xc = double(Rh_Call(self, other, g_fn_lengthdir_x, {RValue(radius), RValue(now + 90)}));
    const double yc = double(Rh_Call(self, other, g_fn_lengthdir_y, {RValue(radius), RValue(now + 90)}));
    Rh_Set(self, g_var_xc, RValue(xc));
    Rh_Set(self, g_var_yc, RValue(yc));
    const double x = Rh_Number(Rh_GetBuiltin(self, g_var_x)), y = Rh_Number(Rh_GetBuiltin(self, g_var_y));
    Rh_Call(self, other, g_fn_draw_circle, {RValue(x + xc), RValue(y + yc), RValue(radius), RValue(true)});
    Rh_Call(self, other, g_fn_draw_line, {RValue(x), RValue(y), RValue(x + xc), RValue(y + yc)});
    Rh_Call(self, other, g_fn_draw_set_alpha, {RValue(0.5)});
    Rh_Call(self, other, g_fn_draw_set_colour, {RValue(255)});
    Rh_Call(self, other, g_fn_draw_circle, {RValue(x), RValue(y), RValue(10), RValue(false)});
    Rh_Call(self, other, g_fn_draw_set_colour, {RValue(0)});
    Rh_Call(self, other, g_fn_draw_set_alpha, {RValue(1)});
}
