// The guided tour of a first start: one controller, persistent, that only
// draws. The controls the user must press next glow with a slow pulse; the
// presses themselves (the run button, Escape and the close button in the run
// room, the direction game's down arrow) move its `step` on. It never changes
// the code, the room or itself: the editor ends it by destroying it once the
// text no longer uses the direction game.
//
// Steps: 1 the run button glows; 2 "[ ESC ]" blinks in the run room; 3 to 6
// the down arrow glows; 7 the run button again; 8 nothing; 9 the closing
// message, which moves it to 10 in the same frame.
#include "app/base/app_event.h"
#include "app/compiled_code.h"
#include "app/editor/palette.h"
#include "app/editor/pop_up.h"
#include "runtime/core/array.h"
#include "runtime/core/stack_trace.h"

namespace {

constexpr double kPulseStep = 0.02, kPulseTop = 0.4;
constexpr double kStartMessageDelay = 40;
constexpr double kBlue = 16711680;

bool StepIs(CInstance* self, double step) { return Rh_Equals(Rh_Get(self, g_var_step), step); }

// The pulse moves first; the glows of this frame take its new strength. It
// turns in the frame in which it passes its bounds (compared as the runtime
// compares numbers: within its epsilon a value is not beyond), so it runs
// between -0.02 and 0.42 and repeats every 44 frames.
double Pulse(CInstance* self) {
    const bool rising = Rh_Equals(Rh_Get(self, g_var_up), 1);
    const double alpha = Rh_Real(self, g_var_alpha) + (rising ? kPulseStep : -kPulseStep);
    Rh_Set(self, g_var_alpha, RValue(alpha));
    const RValue value(alpha);
    const bool above = alpha > kPulseTop && !Rh_Equals(value, kPulseTop);
    const bool below = alpha < 0 && !Rh_Equals(value, 0);
    if (above || below) Rh_Set(self, g_var_up, RValue(!rising));
    return alpha;
}

// The control drawn over itself, added to what is there, larger by a.
void Glow(CInstance* self, CInstance* control, const RValue& frame, double a, double alpha) {
    Rh_Call(self, g_fn_gpu_set_blendmode, {RValue(1)});
    Rh_Call(self, g_fn_draw_sprite_ext,
         {Rh_GetBuiltin(control, g_var_sprite_index), frame, Rh_GetBuiltin(control, g_var_x), Rh_GetBuiltin(control, g_var_y),
          RValue(Rh_Number(Rh_GetBuiltin(control, g_var_image_xscale)) + a),
          RValue(Rh_Number(Rh_GetBuiltin(control, g_var_image_yscale)) + a), RValue(0), RValue(kColourWhite), RValue(alpha)});
    Rh_Call(self, g_fn_gpu_set_blendmode, {RValue(0)});
}

void Message(CInstance* self, const char* text) {
    if (CInstance* pop = Ed_OpenMessageBox(self, self, "Tutorial", text, g_var_intro_tutorial))
        Rh_Set(self, g_var_pop, Rh_GetBuiltin(pop, g_var_id));
}

}  // namespace

APP_EVENT(kxl_Object_tutorial_ctrl_Create_0) {
    ArrayOwnerScope owner;
    Rh_Set(self, g_var_step, RValue(1));
    Rh_Set(self, g_var_alpha, RValue(0));
    Rh_Set(self, g_var_up, RValue(1));
    Rh_Script(self, other, kxl_Script_ex_patch_window_close_capture, {RValue(true)});
    Rh_SetBuiltin(self, g_var_alarm, RValue(kStartMessageDelay), 0);
    // Offered once: the next start asks no more.
    Rh_Call(self, g_fn_ini_open, {Rh_Text("setting.ini")});
    Rh_Call(self, g_fn_ini_write_string, {Rh_Text("Orvena"), Rh_Text("prima_volta"), Rh_Text("0")});
    Rh_Call(self, g_fn_ini_close);
}

APP_EVENT(kxl_Object_tutorial_ctrl_Alarm_0) {
    ArrayOwnerScope owner;
    Message(self, "Clicca i tasti evidenziati!");
}

APP_EVENT(kxl_Object_tutorial_ctrl_Draw_73) {
    ArrayOwnerScope owner;
    const double a = Pulse(self);
    if (StepIs(self, 1) || StepIs(self, 7))
        Ed_ForEach(self, kObjectTastoEsegui, [&](CInstance* button) { Glow(self, button, RValue(0), a, a); });
    if (StepIs(self, 2) && Rh_Equals(Rh_GetBuiltin(self, g_var_room), kRoomMain)) {
        Rh_Call(self, g_fn_draw_set_font, {RValue(double(kFontDialog))});
        Rh_Call(self, g_fn_draw_set_halign, {RValue(1)});
        const double x = Rh_Number(Rh_GetBuiltin(self, g_var_room_width)) / 2 - 30, scale = 0.35 + a / 2;
        Rh_Call(self, g_fn_draw_text_transformed_color,
             {RValue(x), RValue(610 + a * 30), Rh_Text("[ ESC ]"), RValue(scale), RValue(scale), RValue(0), RValue(kBlue),
              RValue(kBlue), RValue(kBlue), RValue(kBlue), RValue(a)});
        Rh_Call(self, g_fn_draw_set_halign, {RValue(0)});
        Rh_Call(self, g_fn_draw_set_font, {Rh_GetGlobal(g_var_font)});
    }
    if (StepIs(self, 3) || StepIs(self, 4) || StepIs(self, 5) || StepIs(self, 6))
        Ed_ForEach(self, kObjectGiocoMovInt, [&](CInstance* item) {
            if (Rh_Equals(Rh_GetBuiltin(item, g_var_sprite_index), kSpriteDirectionArrows) &&
                Rh_Equals(Rh_GetBuiltin(item, g_var_image_index), 1))
                Glow(self, item, Rh_GetBuiltin(item, g_var_image_index), a, a * 2);
        });
    if (StepIs(self, 9)) {
        Message(self, "Bravo! Ora continua da solo!");
        Rh_Set(self, g_var_step, RValue(10));
    }
}
