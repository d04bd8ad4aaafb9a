// The animated-GIF recorder `gif_ctrl` that "crea gif animata" makes: one
// set-up step, then one frame of the application surface per step (the
// run's 30 steps a second) until `s` seconds are taken, then the file is
// saved, the caption comes back and the recorder goes. The recorded area's
// X and Y are texts evaluated every frame, so it can follow a variable.
//
// What must hold: whatever ends the recorder, its recording and capture
// surface are freed, the application surface is left as the recorder found
// it (a run draws through it and resizes it every frame, so switching it
// off would take the run's own surface away) and the caption put back; a
// recording that did not finish writes no file, and a name that would leave
// the save area, or reach one of the editor's own files, writes none either
// and ends the run with the file message.
#include <algorithm>
#include <cmath>
#include <string>

#include "app/base/app_event.h"
#include "app/compiled_code.h"
#include "app/interpreter/families/drawing/drawing_commands.h"
#include "app/interpreter/families/files/text_files.h"
#include "app/runhost/runhost.h"
#include "app/base/runhost_glue.h"
#include "runtime/core/stack_trace.h"
#include "runtime/io/load_save.h"

namespace {

constexpr double kStepsPerSecond = 30;
// Each frame lasts one step of the run, in the hundredths a GIF counts.
constexpr double kFrameDelay = 3;
constexpr double kQuantisation = 3;
constexpr double kMinimumSide = 32;

double Evaluated(CInstance* self, CInstance* other, const NameIdRecord& variable) {
    RValue evaluated, text = Rh_Get(self, variable);
    RValue* args[1] = {&text};
    kxl_Script_calculate_string(self, other, evaluated, 1, args);
    return Rh_StringIsReal(self, other, evaluated);
}

double Real(CInstance* self, const NameIdRecord& variable) { return Rh_Real(self, variable); }

// Frees what the recorder holds and gives the window back; `open` is 1
// from the set-up step until this runs.
void Finish(CInstance* self, CInstance* other, bool save) {
    if (!Rh_Equals(Rh_Get(self, g_var_open), 1)) return;
    Rh_Set(self, g_var_open, RValue(0));
    const RValue gif = Rh_Get(self, g_var_gif);
    const std::string name = Rh_String(Rh_Call(self, other, g_fn_string_replace_all,
                                               {Rh_Get(self, g_var_name), Rh_Text("\""), Rh_Text("")}));
    // A name outside the program's files, or one that reaches the editor's
    // own, writes nothing and is told as the text files tell it.
    bool refused = save && !Draw_NameStaysInside(name), kept = false;
    if (save && !refused) {
        LoadSaveKeepOut keepOut(Files_EditorsOwn());
        Rh_Call(self, other, g_fn_gif_save, {gif, Rh_Text(name)});
        kept = keepOut.Refused();
    } else {
        Rh_Call(self, other, g_fn_buffer_delete, {Rh_Call(self, other, g_fn_gif_save_buffer, {gif})});
    }
    const RValue surface = Rh_Get(self, g_var_surf);
    if (Rh_True(Rh_Call(self, other, g_fn_surface_exists, {surface}))) Rh_Call(self, other, g_fn_surface_free, {surface});
    Rh_Call(self, other, g_fn_application_surface_enable, {Rh_Get(self, g_var_surface_was_on)});
    const RValue caption = Rh_Get(self, g_var_caption);
    Rh_Call(self, other, g_fn_window_set_caption, {caption.Kind() == VALUE_STRING ? caption : Rh_Text("")});
    if (refused || kept) Files_ReportFault(self, name, refused ? FileFault::Refused : FileFault::EditorsOwn);
}

}  // namespace

APP_EVENT(kxl_Object_gif_ctrl_Create_0) {
    Rh_SetBuiltin(self, g_var_alarm, RValue(1), 0);
    Rh_Set(self, g_var_frame_count, RValue(0));
    Rh_Set(self, g_var_time, RValue(0));
    Rh_Set(self, g_var_open, RValue(0));
    Rh_Set(self, g_var_surface_was_on, RValue(Rh_True(Rh_Call(self, other, g_fn_application_surface_is_enabled))));
    Rh_Call(self, other, g_fn_application_surface_enable, {RValue(true)});
    RValue ignored;
    kxl_Script_chr_to_ord(self, other, ignored, 0, nullptr);
}

APP_EVENT(kxl_Object_gif_ctrl_Step_0) {
    const double time = Real(self, g_var_time) + 1;
    Rh_Set(self, g_var_time, RValue(time));
    if (time == 1) {
        const double roomW = Rh_Number(Rh_GetBuiltin(self, g_var_room_width));
        const double roomH = Rh_Number(Rh_GetBuiltin(self, g_var_room_height));
        const double w = std::max(kMinimumSide, std::min(Real(self, g_var_w), roomW));
        const double h = std::max(kMinimumSide, std::min(Real(self, g_var_h), roomH));
        Rh_Set(self, g_var_w, RValue(w));
        Rh_Set(self, g_var_h, RValue(h));
        Rh_Set(self, g_var_gif, Rh_Call(self, other, g_fn_gif_open, {RValue(w), RValue(h)}));
        Rh_Set(self, g_var_surf, Rh_Call(self, other, g_fn_surface_create, {RValue(w), RValue(h)}));
        Rh_Set(self, g_var_caption, Rh_Call(self, other, g_fn_window_get_caption));
        Rh_Set(self, g_var_open, RValue(1));
        return;
    }
    const double s = Real(self, g_var_s), frames = Real(self, g_var_frame_count), total = s * kStepsPerSecond;
    // No frames to take: the recording is complete at once.
    const double done = total > 0 ? std::round(frames / total * 100) : 100;
    Rh_Call(self, other, g_fn_window_set_caption,
            {Rh_Text("Creazione immagine animata " + Rh_String(Rh_Get(self, g_var_name)) + " in corso... " +
                     Rh_String(RValue(done)) + "% (" + Rh_String(RValue(s)) + " secondi)")});
    if (frames < total) {
        const double x = Evaluated(self, other, g_var_xx), y = Evaluated(self, other, g_var_yy);
        Rh_Set(self, g_var__xx, RValue(x));
        Rh_Set(self, g_var__yy, RValue(y));
        const RValue surface = Rh_Get(self, g_var_surf);
        Rh_Call(self, other, g_fn_surface_copy_part,
                {surface, RValue(0), RValue(0), Rh_GetBuiltin(self, g_var_application_surface), RValue(x), RValue(y),
                 Rh_Get(self, g_var_w), Rh_Get(self, g_var_h)});
        Rh_Call(self, other, g_fn_gif_add_surface,
                {Rh_Get(self, g_var_gif), surface, RValue(kFrameDelay), RValue(0), RValue(0), RValue(kQuantisation)});
        Rh_Set(self, g_var_frame_count, RValue(frames + 1));
        return;
    }
    Finish(self, other, true);
    Rh_Call(self, other, g_fn_instance_destroy);
}

// Destroyed before it finished, or the run ended first.
APP_EVENT(kxl_Object_gif_ctrl_CleanUp_0) {
    Finish(self, other, false);
}
