// The photosensitivity filter of a run: it samples the picture on a 9 x 9
// grid at every step, follows the mean brightness, saturation and hue, and
// scores windows of steps. Two risky windows in a row grey the picture, and
// two steps later the run stops with a warning, leaving by the same road as
// the frame-rate guard. It lives and ends with the run room.
#include <cmath>
#include <string>

#include "app/base/app_event.h"
#include "app/compiled_code.h"
#include "app/runhost/runhost.h"
#include "app/base/runhost_glue.h"
#include "runtime/core/array.h"
#include "runtime/core/stack_trace.h"

namespace {

constexpr int kGridLines = 9;
constexpr int kSamples = kGridLines * kGridLines;
// Random offset of the sample points: wider at creation than at each step.
constexpr double kFirstJitter = 5;
constexpr double kStepJitter = 2;
// The first window lasts 30 steps and each later one 10; both are counts for alarm 0.
constexpr int kFirstWindowSteps = 30;
constexpr int kWindowSteps = 10;
// A window is active when the means move this much in total, and wide when
// they span this much; this many hue moves make it both.
constexpr double kActiveSpan = 50;
// Compared with the highest mean minus the lowest, while `kActiveSpan` is compared with the sum of
// the step-to-step changes. Brightness going 100, 120, 100, 120 totals 60 and is active, yet spans
// 20 and is not wide.
constexpr double kWideSpan = 60;
constexpr double kHueMove = 10;
constexpr double kHueMovesRisky = 3;
constexpr double kRiskyWindowsToStop = 2;
constexpr int kStepsToStop = 2;
constexpr double kVeilColour = 8421504;
constexpr double kVeilAlpha = 0.75;

const char* const kWarning =
    "Attenzione! \r\n"
    "L'esecuzione di questo codice è stata interrotta perchè può provocare disturbi a chi soffre di epilessia "
    "fotosensibile.\r\n"
    "\r\n"
    "Se soffri di epilessia fotosensibile sospendi immediatamente l'attività e allontanati dal monitor.\r\n"
    "\r\n"
    "Se hai meno di 18 anni informa subito un adulto dell'accaduto. In ogni caso non stare da solo.\r\n"
    "\r\n"
    "\r\n"
    "Se non soffri di epilessia fotosensibile, modifica il codice in modo da evitare lampeggiamenti e animazioni "
    "cicliche troppo veloci.";

// Works the steps out afresh for each sample, so a changed room size is followed. A room 800 wide
// gives 80, with columns at 80 to 720.
void GridStep(CInstance* self) {
    Rh_Set(self, g_var_xx, RValue(Rh_Number(Rh_GetBuiltin(self, g_var_room_width)) / 10));
    Rh_Set(self, g_var_yy, RValue(Rh_Number(Rh_GetBuiltin(self, g_var_room_height)) / 10));
}

// Reads all 81 points first, then averages them into the three `media_` variables. It leaves the
// `prev_media_` ones alone: the caller compares with them and then replaces them.
void Sample(CInstance* self, CInstance* other, double jitter) {
    GridStep(self);
    const double xx = Rh_Real(self, g_var_xx), yy = Rh_Real(self, g_var_yy);
    int i = 0;
    for (int iy = 1; iy <= kGridLines; ++iy) {
        for (int ix = 1; ix <= kGridLines; ++ix) {
            const double px = ix * xx + Rh_Number(Rh_Call(self, other, g_fn_random_range, {RValue(-jitter), RValue(jitter)}));
            const double py = iy * yy + Rh_Number(Rh_Call(self, other, g_fn_random_range, {RValue(-jitter), RValue(jitter)}));
            Rh_Set(self, g_var_px, RValue(px), i);
            Rh_Set(self, g_var_py, RValue(py), i);
            Rh_Set(self, g_var_p, Rh_Call(self, other, g_fn_draw_getpixel, {RValue(px), RValue(py)}), i);
            ++i;
        }
    }
    // The loops count in locals, so the instance's variables are given the values the counters end
    // on: 10, 10 and 81.
    Rh_Set(self, g_var_ix, RValue(kGridLines + 1));
    Rh_Set(self, g_var_iy, RValue(kGridLines + 1));
    Rh_Set(self, g_var_i, RValue(i));
    double lumi = 0, satu = 0, tinta = 0;
    for (int k = 0; k < kSamples; ++k) {
        const RValue colour = Rh_Get(self, g_var_p, k);
        lumi += Rh_Number(Rh_Call(self, other, g_fn_color_get_value, {colour}));
        satu += Rh_Number(Rh_Call(self, other, g_fn_color_get_saturation, {colour}));
        tinta += Rh_Number(Rh_Call(self, other, g_fn_color_get_hue, {colour}));
    }
    Rh_Set(self, g_var_media_lumi, RValue(lumi / kSamples));
    Rh_Set(self, g_var_media_satu, RValue(satu / kSamples));
    // A plain average of the hue numbers: 40 samples at 5 and 41 at 250 give about 129.
    Rh_Set(self, g_var_media_tinta, RValue(tinta / kSamples));
}

// The lows start at 255 and the highs at 0 so that the first mean of the window replaces them. The
// previous means, `rischio` and `grigio` are not reset, so a change across the border of two
// windows still counts in the new one.
void OpenWindow(CInstance* self) {
    Rh_Set(self, g_var_lumi_min, RValue(255));
    Rh_Set(self, g_var_satu_min, RValue(255));
    Rh_Set(self, g_var_lumi_max, RValue(0));
    Rh_Set(self, g_var_satu_max, RValue(0));
    Rh_Set(self, g_var_total_span_satu, RValue(0));
    Rh_Set(self, g_var_total_span_lumi, RValue(0));
    Rh_Set(self, g_var_tinta_diversa, RValue(0));
}

// The variable must already hold a number; creation and `OpenWindow` set to 0 those passed here.
void Add(CInstance* self, const NameIdRecord& variable, double amount) {
    Rh_Set(self, variable, RValue(Rh_Real(self, variable) + amount));
}

}  // namespace

// The first sample becomes the previous means, so the first step measures a real change instead of
// a jump from nothing. It must come before the copies below.
APP_EVENT(kxl_Object_test_anti_epilessia_Create_0) {
    ArrayOwnerScope owner;
    GridStep(self);
    Rh_SetBuiltin(self, g_var_alarm, RValue(kFirstWindowSteps), 0);
    Rh_Set(self, g_var_rischio, RValue(0));
    Rh_Set(self, g_var_grigio, RValue(0));
    Sample(self, other, kFirstJitter);
    OpenWindow(self);
    Rh_Set(self, g_var_prev_media_lumi, Rh_Get(self, g_var_media_lumi));
    Rh_Set(self, g_var_prev_media_satu, Rh_Get(self, g_var_media_satu));
    Rh_Set(self, g_var_prev_media_tinta, Rh_Get(self, g_var_media_tinta));
}

APP_EVENT(kxl_Object_test_anti_epilessia_Step_0) {
    ArrayOwnerScope owner;
    Sample(self, other, kStepJitter);
    const double lumi = Rh_Real(self, g_var_media_lumi), satu = Rh_Real(self, g_var_media_satu);
    const double tinta = Rh_Real(self, g_var_media_tinta), prevTinta = Rh_Real(self, g_var_prev_media_tinta);
    // Along the straight scale: a hue from 250 to 5 has moved.
    if (tinta > prevTinta + kHueMove || tinta < prevTinta - kHueMove) Add(self, g_var_tinta_diversa, 1);
    // Replaced at every step, so only the move since the last step counts: a hue drifting by 5 a
    // step never adds one.
    Rh_Set(self, g_var_prev_media_tinta, RValue(tinta));
    const double spanLumi = std::fabs(Rh_Real(self, g_var_prev_media_lumi) - lumi);
    const double spanSatu = std::fabs(Rh_Real(self, g_var_prev_media_satu) - satu);
    Rh_Set(self, g_var_span_lumi, RValue(spanLumi));
    Rh_Set(self, g_var_span_satu, RValue(spanSatu));
    // Absolute changes are summed, so a rise and the fall after it add up instead of cancelling.
    Add(self, g_var_total_span_lumi, spanLumi);
    Add(self, g_var_total_span_satu, spanSatu);
    // Highest and lowest are tested separately because the first step of a window must set both: a
    // mean of 100 gives 100 and 100, a span of 0.
    if (lumi > Rh_Real(self, g_var_lumi_max)) Rh_Set(self, g_var_lumi_max, RValue(lumi));
    if (lumi < Rh_Real(self, g_var_lumi_min)) Rh_Set(self, g_var_lumi_min, RValue(lumi));
    if (satu > Rh_Real(self, g_var_satu_max)) Rh_Set(self, g_var_satu_max, RValue(satu));
    if (satu < Rh_Real(self, g_var_satu_min)) Rh_Set(self, g_var_satu_min, RValue(satu));
    // Stored only after the spans above have been measured against the old values.
    Rh_Set(self, g_var_prev_media_lumi, RValue(lumi));
    Rh_Set(self, g_var_prev_media_satu, RValue(satu));
}

// Closes a window: scores what the steps gathered, then opens the next.
APP_EVENT(kxl_Object_test_anti_epilessia_Alarm_0) {
    ArrayOwnerScope owner;
    // An alarm runs out once, so it is set again here; otherwise no later window would be scored.
    Rh_SetBuiltin(self, g_var_alarm, RValue(kWindowSteps), 0);
    const double maxSpanLumi = Rh_Real(self, g_var_lumi_max) - Rh_Real(self, g_var_lumi_min);
    const double maxSpanSatu = Rh_Real(self, g_var_satu_max) - Rh_Real(self, g_var_satu_min);
    Rh_Set(self, g_var_max_span_lumi, RValue(maxSpanLumi));
    Rh_Set(self, g_var_max_span_satu, RValue(maxSpanSatu));
    const double hueMoves = Rh_Real(self, g_var_tinta_diversa);
    const bool active = Rh_Real(self, g_var_total_span_satu) > kActiveSpan ||
                        Rh_Real(self, g_var_total_span_lumi) > kActiveSpan || hueMoves >= kHueMovesRisky;
    // An active window that is not wide neither counts nor clears.
    if (active) {
        // With windows risky, active but not wide, risky, the count goes 1, 1, 2 and the run
        // stops; a calm window in the middle would have put it back to 0.
        if (maxSpanLumi > kWideSpan || maxSpanSatu > kWideSpan || hueMoves >= kHueMovesRisky) Add(self, g_var_rischio, 1);
    } else {
        Rh_Set(self, g_var_rischio, RValue(0));
    }
    // The earliest this can hold is 40 steps after creation, with the stop 2 steps later. Alarm 1
    // is shorter than a window, so it runs out before the next scoring.
    if (Rh_Real(self, g_var_rischio) >= kRiskyWindowsToStop) {
        Rh_SetBuiltin(self, g_var_alarm, RValue(kStepsToStop), 1);
        Rh_Set(self, g_var_rischio, RValue(0));
        Rh_Set(self, g_var_grigio, RValue(1));
    }
    // Must stay last: it wipes the highs, lows and totals read above.
    OpenWindow(self);
}

// Draws nothing until `grigio` is 1. With ordinary blending the veil leaves a quarter of the
// picture's contrast, so a swing of 200 shows as 50.
APP_EVENT(kxl_Object_test_anti_epilessia_Draw_0) {
    ArrayOwnerScope owner;
    if (!Rh_Equals(Rh_Get(self, g_var_grigio), 1)) return;
    Rh_Call(self, other, g_fn_draw_set_colour, {RValue(kVeilColour)});
    Rh_Call(self, other, g_fn_draw_set_alpha, {RValue(kVeilAlpha)});
    Rh_Call(self, other, g_fn_draw_rectangle,
            {RValue(0), RValue(0), Rh_GetBuiltin(self, g_var_room_width), Rh_GetBuiltin(self, g_var_room_height), RValue(false)});
    // Colour and alpha are shared by everything drawn afterwards, so they are put back to fixed
    // values, not to those found on entry.
    Rh_Call(self, other, g_fn_draw_set_alpha, {RValue(1)});
    Rh_Call(self, other, g_fn_draw_set_colour, {RValue(16777215)});
}

APP_EVENT(kxl_Object_test_anti_epilessia_Alarm_1) {
    ArrayOwnerScope owner;
    Rh_Call(self, other, g_fn_show_message, {Rh_Text(kWarning)});
    Rh_Script(self, other, kxl_Script_ex_patch_window_close_capture, {RValue(false)});
    // Sounds play on across a room change, so they are stopped before leaving.
    Rh_Call(self, other, g_fn_audio_stop_all);
    Rh_Call(self, other, g_fn_room_goto, {RValue(double(kRoomEditor))});
}
