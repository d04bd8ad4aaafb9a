// The roads out of a run that the controller itself takes: Escape, the room
// end that tidies after every road (a pause included), and the debug switch.
#include "app/base/app_event.h"
#include "app/compiled_code.h"
#include "app/interpreter/families/sound/sound_commands.h"
#include "app/interpreter/run_resources.h"
#include "app/runhost/runhost.h"
#include "app/base/runhost_glue.h"
#include "runtime/core/array.h"
#include "runtime/core/stack_trace.h"

APP_EVENT(kxl_Object_main_code_ctrl_KeyPress_27) {
    ArrayOwnerScope owner;
    Rh_Call(self, other, g_fn_audio_stop_all);
    Rh_AdvanceTourWhere(self, other, false);
    Rh_Call(self, other, g_fn_room_goto, {RValue(double(kRoomEditor))});
}

APP_EVENT(kxl_Object_main_code_ctrl_Other_5) {
    ArrayOwnerScope owner;
    const bool pausing = Rh_True(Rh_Call(self, other, g_fn_instance_exists, {RValue(double(kObjectPausaCtrl))}));
    // Everything the run's statements made, also what `part` no longer
    // lists (an element's statement writes the same cells as the program's).
    RunResources_Release(self, pausing);
    // A pause comes back to the streams its voices and variables name.
    if (!pausing) Sound_ReleaseRun(self);
    if (Rh_Equals(Rh_GetGlobal(g_var_particelle), 1)) {
        RValue parts = Rh_GetGlobal(g_var_part);
        const int length = parts.Kind() == VALUE_ARRAY ? Array_Length(parts.pArray) : 0;
        for (int i = 0; i < length; ++i) {
            Rh_Set(self, g_var_ips, RValue(i));
            RValue type = Rh_GetGlobal(g_var_part, i);
            if (Rh_True(Rh_Call(self, other, g_fn_part_type_exists, {type}))) {
                Rh_Call(self, other, g_fn_part_type_clear, {type});
                Rh_Call(self, other, g_fn_part_type_destroy, {type});
            }
            Rh_SetGlobal(g_var_part, RValue(0), i);
            Rh_SetGlobal(g_var_gen, RValue(0), i);
        }
        // A run back from a pause has had its system taken already: the
        // emitters of a system that is gone would raise instead of ending.
        RValue system = Rh_GetGlobal(g_var_pt_system);
        if (Rh_True(Rh_Call(self, other, g_fn_part_system_exists, {system}))) {
            Rh_Call(self, other, g_fn_part_emitter_destroy_all, {system});
            Rh_Call(self, other, g_fn_part_system_destroy, {system});
        }
        Rh_SetGlobal(g_var_pt_system, RValue(0));
    }
    // The images a program loaded go with its run, but stay for a pause,
    // which comes back to them.
    if (!pausing) {
        const double loaded = Rh_Number(Rh_GetGlobal(g_var_tot_img_load));
        const double own = Rh_Number(Rh_GetGlobal(g_var_tot_img_ide));
        for (double sprite = loaded; sprite > own; --sprite)
            if (Rh_True(Rh_Call(self, other, g_fn_sprite_exists, {RValue(sprite)})))
                Rh_Call(self, other, g_fn_sprite_delete, {RValue(sprite)});
    }
    // The run room drew through the application surface; the editor draws
    // straight into the window. Left on, the editor's room would start with a
    // surface cut to the run's window and keep it, stretched and clipped, once
    // the editor's own window size comes back. A pause leaves it on: the run
    // comes back to it.
    if (!pausing) Rh_Call(self, other, g_fn_application_surface_enable, {RValue(false)});
    if (Rh_True(Rh_Call(self, other, g_fn_instance_exists, {RValue(double(kObjectObjMic))})))
        Rh_Call(self, other, g_fn_instance_destroy, {RValue(double(kObjectObjMic))});
    // A connection still open stays for the next run.
    RValue arduino = Rh_GetGlobal(g_var_arduino);
    if (!Rh_True(Rh_CallExtension(self, other, "arduino_connected", {arduino}))) {
        Rh_CallExtension(self, other, "arduino_delete", {arduino});
        Rh_SetGlobal(g_var_arduino, RValue(-99));
    }
}

APP_EVENT(kxl_Object_main_code_ctrl_KeyRelease_17) {
    ArrayOwnerScope owner;
    if (!Rh_True(Rh_Call(self, other, g_fn_keyboard_check, {RValue(18)}))) return;
    Rh_Set(self, g_var_debug, RValue(!Rh_True(Rh_Get(self, g_var_debug))));
}
