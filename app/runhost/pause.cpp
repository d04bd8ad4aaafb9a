// The pause of a run: `pausa_ctrl` photographs the screen, makes the run
// room persistent so that every instance keeps its state, shows the picture
// in the pause room and goes back when its time is up, its condition holds
// or the window's close button is pressed. The run room drops its
// persistence on its first step back (the controller's step event).
#include "app/base/app_event.h"
#include "app/compiled_code.h"
#include "app/interpreter/families/drawing/drawing_commands.h"
#include "app/runhost/runhost.h"
#include "app/base/runhost_glue.h"
#include "runtime/core/array.h"
#include "runtime/core/stack_trace.h"

namespace {

// The relative name is written to the save area, and the read side looks
// there first, so the two meet in one file.
const char* const kPicture = "pausa.png";

void EndPause(CInstance* self, CInstance* other) {
    Rh_Set(self, g_var_tasto, Rh_Text(""));
    Rh_Call(self, other, g_fn_room_goto, {RValue(double(kRoomMain))});
    // The change waits for the end of the frame: this clears the pause room's.
    Rh_SetBuiltin(self, g_var_room_persistent, RValue(false));
    Rh_Call(self, other, g_fn_instance_destroy);
}

}  // namespace

APP_EVENT(kxl_Object_pausa_ctrl_Create_0) {
    ArrayOwnerScope owner;
    Rh_Set(self, g_var_tasto, Rh_Text(""));
    Rh_Set(self, g_var_p, RValue(0));
    Rh_Set(self, g_var_bck, RValue(-4));
    RValue ignored;
    kxl_Script_chr_to_ord(self, other, ignored, 0, nullptr);
}

APP_EVENT(kxl_Object_pausa_ctrl_Draw_75) {
    if (!Rh_Equals(Rh_Get(self, g_var_p), 0)) return;
    Rh_Call(self, other, g_fn_screen_save, {Rh_Text(kPicture)});
    Rh_SetBuiltin(self, g_var_room_persistent, RValue(true));
    Rh_Call(self, other, g_fn_room_goto, {RValue(double(kRoomPause))});
    Rh_Set(self, g_var_p, RValue(1));
}

APP_EVENT(kxl_Object_pausa_ctrl_Other_4) {
    std::string path = std::string(Rh_GetBuiltin(self, g_var_working_directory).CStrOrEmpty()) + kPicture;
    RValue picture = Rh_Call(self, other, g_fn_sprite_add, {Rh_Text(path), RValue(0), RValue(0), RValue(0), RValue(0), RValue(0)});
    Rh_Set(self, g_var_bck, picture);
    // The photograph is the run's, freed with its pictures when it ends.
    Draw_KeepInRunSprites(picture);
}

APP_EVENT(kxl_Object_pausa_ctrl_Draw_0) {
    ArrayOwnerScope owner;
    RValue picture = Rh_Get(self, g_var_bck);
    // A picture that could not be saved or loaded leaves the room's colour.
    if (Rh_True(Rh_Call(self, other, g_fn_sprite_exists, {picture})))
        Rh_Call(self, other, g_fn_draw_sprite_stretched,
                {picture, RValue(0), RValue(0), RValue(0), Rh_GetBuiltin(self, g_var_room_width),
                 Rh_GetBuiltin(self, g_var_room_height)});
    Rh_Call(self, other, g_fn_draw_text, {RValue(50), RValue(50), Rh_Get(self, g_var_tasto)});
    Rh_Call(self, other, g_fn_draw_text, {RValue(50), RValue(70), Rh_Text(Rh_String(Rh_GetBuiltin(self, g_var_alarm, 0)))});
    RValue condition = Rh_Get(self, g_var_tasto), value;
    RValue* args[1] = {&condition};
    kxl_Script_cal_var_and_const(self, other, value, 1, args);
    if (Rh_Equals(RValue(Rh_StringIsReal(self, other, value)), 1) ||
        Rh_True(Rh_Script(self, other, kxl_Script_window_command_check, {RValue(double(kWindowCommandClose))})))
        EndPause(self, other);
}

APP_EVENT(kxl_Object_pausa_ctrl_Alarm_0) {
    EndPause(self, other);
}
