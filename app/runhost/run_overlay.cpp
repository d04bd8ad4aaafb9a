// The controller's end of drawing, on top of the program's picture: the
// diagnostic overlay, the frame-rate warning with the guard that stops a
// program too heavy for the computer, the restart screen, the stamps, the
// rulers and the protractor, always in this order. A road out of the room
// only requests the change, so the rest of the event still draws.
#include <string>

#include "app/base/app_event.h"
#include "app/compiled_code.h"
#include "app/runhost/runhost.h"
#include "app/base/runhost_glue.h"
#include "runtime/core/array.h"
#include "runtime/core/stack_trace.h"

namespace {

// A run stops after more slow frames than this.
constexpr int kSlowFramesAllowed = 150;
// Below this rate a frame is slow.
constexpr double kSlowFrameRate = 15;

// Both columns start at the instance's y, so changing y scrolls them together. Row i is drawn at y
// + 20 * i: with y at -40, row 2 lands at 0, the top. Tokens stand at x 10 and variables, as
// index_name=value, at x 400. A count of zero leaves its column empty.
void Overlay(CInstance* self, CInstance* other) {
    Rh_Call(self, other, g_fn_draw_set_alpha, {RValue(0.25)});
    const double y = Rh_Number(Rh_GetBuiltin(self, g_var_y));
    const int tokens = int(Rh_Real(self, g_var_totale_tok));
    for (int i = 0; i < tokens; ++i) {
        // The row index is also stored in the instance, so idr changes whenever the overlay lists
        // anything and afterwards holds the last index drawn.
        Rh_Set(self, g_var_idr, RValue(i));
        RValue token = Rh_Get(self, g_var_tok, i);
        Rh_Call(self, other, g_fn_draw_text,
                {RValue(10), RValue(y + 20.0 * i), Rh_Text(Rh_String(RValue(i)) + "_" + token.CStrOrEmpty())});
    }
    const int variables = int(Rh_Real(self, g_var_vari_size));
    for (int i = 0; i < variables; ++i) {
        Rh_Set(self, g_var_idr, RValue(i));
        std::string line = Rh_String(RValue(i)) + "_" + Rh_String(Rh_Get(self, g_var_vari, i)) + "=" +
                           Rh_String(Rh_Get(self, g_var_val, i));
        Rh_Call(self, other, g_fn_draw_text, {RValue(400), RValue(y + 20.0 * i), Rh_Text(line)});
    }
    // Drawn at a fixed place, this line does not scroll with the columns.
    Rh_Call(self, other, g_fn_draw_text,
            {RValue(0), RValue(0),
             Rh_Text(Rh_String(Rh_GetBuiltin(self, g_var_fps)) + " _ " + Rh_String(Rh_GetBuiltin(self, g_var_fps_real)))});
    // Alpha is shared drawing state: left at 0.25 it would also fade what the Draw event draws
    // next.
    Rh_Call(self, other, g_fn_draw_set_alpha, {RValue(1)});
    // Both keys held leave the listing where it was.
    if (Rh_True(Rh_Call(self, other, g_fn_keyboard_check, {RValue(38)})))
        Rh_SetBuiltin(self, g_var_y, RValue(Rh_Number(Rh_GetBuiltin(self, g_var_y)) - 20));
    // Reads y afresh, not the local copy taken before drawing, so the step up is kept: from 100,
    // both keys give 80 and then 100. The new position shows from the next drawing on.
    if (Rh_True(Rh_Call(self, other, g_fn_keyboard_check, {RValue(40)})))
        Rh_SetBuiltin(self, g_var_y, RValue(Rh_Number(Rh_GetBuiltin(self, g_var_y)) + 20));
}

// Draws the warning over the picture and adds one to alert_time. This function only ever raises
// the count, so fast frames in between do not take it back.
void SlowFrame(CInstance* self, CInstance* other) {
    Rh_Call(self, other, g_fn_draw_sprite, {RValue(double(kSpriteWarning)), RValue(0), RValue(10), RValue(10)});
    Rh_Call(self, other, g_fn_draw_set_alpha, {RValue(0.75)});
    Rh_Call(self, other, g_fn_draw_set_colour, {RValue(255)});
    const double fps = Rh_Number(Rh_GetBuiltin(self, g_var_fps));
    // At 12 FPS the text reads 12/30 and a loss of 100 - 12 / 30 * 100 = 60 percent. The # marks
    // the line break that the next call puts in.
    std::string text = "Atenzione! L'esecuzione del tuo codice è troppo pesante su questo computer!#" + Rh_String(RValue(fps)) +
                       "/30 FPS, il programma è più lento del " + Rh_String(RValue(100 - fps / 30 * 100));
    text = Rh_Call(self, other, g_fn_string_hash_to_newline, {Rh_Text(text)}).CStrOrEmpty();
    text += "% rispetto al normale.";
    Rh_Call(self, other, g_fn_draw_text, {RValue(40), RValue(8), Rh_Text(text)});
    Rh_Call(self, other, g_fn_draw_set_colour, {RValue(0)});
    Rh_Call(self, other, g_fn_draw_set_alpha, {RValue(1)});
    Rh_Set(self, g_var_alert_time, RValue(Rh_Real(self, g_var_alert_time) + 1));
    // Counting from 0, the 150th slow frame still returns here and the 151st stops the run.
    if (Rh_Real(self, g_var_alert_time) <= kSlowFramesAllowed) return;
    Rh_Script(self, other, kxl_Script_ex_patch_window_close_capture, {RValue(false)});
    Rh_Call(self, other, g_fn_audio_stop_all);
    // The arguments are passed by pointer, so these locals must live until the call returns. The
    // new instance shows its message later, from its own alarm.
    RValue x = Rh_GetBuiltin(self, g_var_x), y = Rh_GetBuiltin(self, g_var_y), object(kObjectPerformanceAlert), ignored;
    RValue* args[3] = {&x, &y, &object};
    kxl_Script_instance_create(self, other, ignored, 3, args);
    Rh_Call(self, other, g_fn_room_goto, {RValue(double(kRoomEditor))});
}

// Runs once per Draw event while restart is 1, and counts its calls in restart_time.
void RestartScreen(CInstance* self, CInstance* other) {
    const RValue w = Rh_GetBuiltin(self, g_var_room_width), h = Rh_GetBuiltin(self, g_var_room_height);
    Rh_Call(self, other, g_fn_draw_set_alpha, {RValue(0.9)});
    // The two upper corners share one colour and the two lower ones another, which gives a
    // vertical gradient over the whole room.
    Rh_Call(self, other, g_fn_draw_rectangle_colour,
            {RValue(0), RValue(0), w, h, RValue(4210752), RValue(4210752), RValue(0), RValue(0), RValue(false)});
    Rh_Call(self, other, g_fn_draw_set_alpha, {RValue(1)});
    Rh_Call(self, other, g_fn_draw_set_colour, {RValue(16777215)});
    Rh_Call(self, other, g_fn_draw_set_font, {RValue(double(kFontRestart))});
    Rh_Call(self, other, g_fn_draw_set_halign, {RValue(1)});
    Rh_Call(self, other, g_fn_draw_set_valign, {RValue(1)});
    Rh_Call(self, other, g_fn_draw_text, {RValue(double(w) / 2), RValue(double(h) / 2), Rh_Text("Interpretazione in corso ...")});
    // Alignment outlasts the call too; left centred, it would shift later texts.
    Rh_Call(self, other, g_fn_draw_set_halign, {RValue(0)});
    Rh_Call(self, other, g_fn_draw_set_valign, {RValue(0)});
    RValue font = Rh_GetGlobal(g_var_font);
    // With no font in the global yet, the restart font stays selected.
    if (font.Kind() != VALUE_UNDEFINED && font.Kind() != VALUE_UNSET) Rh_Call(self, other, g_fn_draw_set_font, {font});
    Rh_Call(self, other, g_fn_draw_set_colour, {RValue(0)});
    Rh_Set(self, g_var_restart_time, RValue(Rh_Real(self, g_var_restart_time) + 1));
    // From 0, the first call only draws and the second requests the restart, so the screen can be
    // seen before the room starts again.
    if (Rh_Real(self, g_var_restart_time) > 1) Rh_Call(self, other, g_fn_room_restart);
}

}  // namespace

APP_EVENT(kxl_Object_main_code_ctrl_Draw_73) {
    ArrayOwnerScope owner;
    // The debug variable is read only once time has passed 10.
    if (Rh_Real(self, g_var_time) > 10 && Rh_Equals(Rh_Get(self, g_var_debug), 1)) Overlay(self, other);
    // While a GIF is recorded a slow frame is neither shown nor counted.
    if (Rh_Number(Rh_GetBuiltin(self, g_var_fps_real)) < kSlowFrameRate &&
        !Rh_True(Rh_Call(self, other, g_fn_instance_exists, {RValue(double(kObjectGifCtrl))})))
        SlowFrame(self, other);
    if (Rh_Equals(Rh_Get(self, g_var_restart), 1)) RestartScreen(self, other);
    RValue stamps = Rh_Get(self, g_var_timbri);
    // A surface can be lost while the program runs, so its existence is tested at every drawing.
    if (Rh_True(Rh_Call(self, other, g_fn_surface_exists, {stamps}))) Rh_Call(self, other, g_fn_draw_surface, {stamps, RValue(0), RValue(0)});
    if (Rh_True(Rh_GetGlobal(g_var_righelli))) Rh_Rulers(self, other);
    if (Rh_True(Rh_GetGlobal(g_var_goniometro))) Rh_Protractor(self, other);
}

// Alarm 0 fires five steps after creation and shows the message.
APP_EVENT(kxl_Object_performance_alert_Create_0) {
    Rh_SetBuiltin(self, g_var_alarm, RValue(5), 0);
}

APP_EVENT(kxl_Object_performance_alert_Alarm_0) {
    Rh_Call(self, other, g_fn_show_message,
            {Rh_Text("Attenzione: il programma è stato arrestato perchè le prestazioni erano troppo basse. Rivedi il "
                     "codice in modo che sia più performante.")});
    // Destroying the instance after the message makes it appear once per alert.
    Rh_Call(self, other, g_fn_instance_destroy);
}
