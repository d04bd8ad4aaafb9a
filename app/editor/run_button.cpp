// The run button, the start of the main road from the editor to a run. A
// press or F5 asks for a run and covers the screen with the waiting notice;
// one step later the slides are joined, checked, written to "code.txt" and
// the run room takes over. The button also paints the toolbar strip.
#include <string>

#include "app/base/app_event.h"
#include "app/compiled_code.h"
#include "app/editor/editor_screen.h"
#include "app/widgets/text_box.h"
#include "runtime/core/array.h"
#include "runtime/core/memory_manager.h"
#include "runtime/core/stack_trace.h"
#include "runtime/io/load_save.h"

namespace {

const char* const kUnwritten = "Impossibile scrivere il programma (code.txt): il programma non è stato eseguito.";

void RequestRun(CInstance* self) {
    if (Ed_Exists(self, kObjectUpdateCtrl) || Ed_Exists(self, kObjectPopUp)) return;
    // A click and F5 in one step set the same alarm again: one run.
    Rh_SetBuiltin(self, g_var_alarm, RValue(1), 0);
    Rh_Set(self, g_var_esegui, RValue(1));
    Ed_ForEach(self, kObjectTutorialCtrl, [](CInstance* tour) {
        const double step = Rh_Real(tour, g_var_step);
        if (step == 1 || step == 7) Rh_Set(tour, g_var_step, RValue(step + 1));
    });
}

// The text file layer writes line ends as CR LF; what must be on disk.
std::string OnDisk(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) out += '\r';
        out += text[i];
    }
    return out;
}

bool ReadsBackAs(const std::string& expected) {
    int64_t size = 0;
    char* bytes = LoadSave_ReadSaveFile("code.txt", &size);
    if (!bytes) return false;
    const bool same = std::string(bytes, size_t(size)) == expected;
    MemoryManager::Free(bytes);
    return same;
}

}  // namespace

APP_EVENT(kxl_Object_tasto_esegui_Create_0) {
    ArrayOwnerScope owner;
    Rh_SetBuiltin(self, g_var_image_xscale, RValue(0.75));
    Rh_SetBuiltin(self, g_var_image_yscale, RValue(0.75));
    Rh_SetBuiltin(self, g_var_image_alpha, RValue(0.9));
    Rh_Set(self, g_var_esegui, RValue(0));
    RValue ignored;
    kxl_Script_chr_to_ord(self, other, ignored, 0, nullptr);
}

APP_EVENT(kxl_Object_tasto_esegui_Mouse_4) {
    RequestRun(self);
}

APP_EVENT(kxl_Object_tasto_esegui_KeyPress_116) {
    RequestRun(self);
}

APP_EVENT(kxl_Object_tasto_esegui_Alarm_0) {
    ArrayOwnerScope owner;
    CInstance* editor = Ed_Controller();
    if (!editor) return;
    const std::string program = Ed_JoinSlides(editor);
    Rh_Set(self, g_var_s, RValue(Rh_Real(editor, g_var_n_slide) + 1));
    Rh_Set(self, g_var_original_str, Rh_Text(program));
    Rh_Set(self, g_var_str, Rh_Text(program + "filler "));
    Rh_Set(self, g_var_fatal_error, RValue(0));
    RValue ignored;
    kxl_Script_controllo_errori(self, other, ignored, 0, nullptr);
    if (!Rh_Equals(Rh_Get(self, g_var_fatal_error), 0)) return;
    // The run room reads "code.txt" as its program: a write that did not
    // reach the disk whole must not start a stale or missing program.
    const std::string written = Rh_String(Rh_Get(self, g_var_original_str));
    const RValue file = Rh_Call(self, g_fn_file_text_open_write, {Rh_Text("code.txt")});
    Rh_Set(self, g_var_file, file);
    if (!Rh_Equals(file, -1)) {
        Rh_Call(self, g_fn_file_text_write_string, {file, Rh_Text(written)});
        Rh_Call(self, g_fn_file_text_close, {file});
    }
    if (Rh_Equals(file, -1) || !ReadsBackAs(OnDisk(written))) {
        Rh_Call(self, g_fn_show_message, {Rh_Text(kUnwritten)});
        Ed_ForEach(self, kObjectScheda, [](CInstance* tab) { Rh_SetBuiltin(tab, g_var_visible, RValue(true)); });
        return;
    }
    Rh_Call(self, g_fn_room_goto, {RValue(double(kRoomMain))});
}

APP_EVENT(kxl_Object_tasto_esegui_Draw_0) {
    ArrayOwnerScope owner;
    Rh_SetBuiltin(self, g_var_y, RValue(23));
    const double colour = double(int64_t(Rh_Number(Rh_Script(self, self, kxl_Script___background_get_colour, {}))));
    Rh_Call(self, g_fn_draw_set_colour, {RValue(colour)});
    Rh_Call(self, g_fn_draw_rectangle,
         {RValue(0), RValue(0), Rh_GetBuiltin(self, g_var_room_width), RValue(45), RValue(false)});
    Rh_Call(self, g_fn_draw_set_colour, {RValue(0)});
    Rh_Call(self, g_fn_draw_self);
    const double distance = Rh_Number(Rh_Call(self, g_fn_point_distance,
                                           {Rh_GetBuiltin(self, g_var_x), Rh_GetBuiltin(self, g_var_y),
                                            Rh_GetBuiltin(self, g_var_mouse_x), Rh_GetBuiltin(self, g_var_mouse_y)}));
    if (distance < Rh_Number(Rh_GetBuiltin(self, g_var_sprite_width)) / 2) {
        Rh_Call(self, g_fn_draw_set_font, {RValue(double(kFontDialog))});
        Rh_Call(self, g_fn_draw_set_colour, {RValue(kColourWhite)});
        Rh_Call(self, g_fn_draw_text_transformed, {RValue(180), RValue(14), Rh_Text("Esegui codice"), RValue(0.3), RValue(0.3), RValue(0)});
        Rh_Call(self, g_fn_draw_set_colour, {RValue(0)});
        Rh_Call(self, g_fn_draw_set_font, {Rh_GetGlobal(g_var_font)});
    }
}

APP_EVENT(kxl_Object_tasto_esegui_Draw_73) {
    ArrayOwnerScope owner;
    if (!Rh_Equals(Rh_Get(self, g_var_esegui), 1)) return;
    Ed_ForEach(self, kObjectScheda, [](CInstance* tab) { Rh_SetBuiltin(tab, g_var_visible, RValue(false)); });
    Rh_Call(self, g_fn_draw_set_alpha, {RValue(0.9)});
    Rh_Call(self, g_fn_draw_rectangle_colour,
         {RValue(0), RValue(0), Rh_GetBuiltin(self, g_var_room_width), Rh_GetBuiltin(self, g_var_room_height),
          RValue(kColourDarkGrey), RValue(kColourDarkGrey), RValue(0), RValue(0), RValue(false)});
    Rh_Call(self, g_fn_draw_set_alpha, {RValue(1)});
    Rh_Call(self, g_fn_draw_set_colour, {RValue(kColourWhite)});
    Rh_Call(self, g_fn_draw_set_font, {RValue(double(kFontDialog))});
    Rh_Call(self, g_fn_draw_set_halign, {RValue(1)});
    Rh_Call(self, g_fn_draw_set_valign, {RValue(1)});
    Rh_Call(self, g_fn_draw_text, {RValue(650), RValue(350), Rh_Text("Interpretazione in corso ...")});
    Rh_Call(self, g_fn_draw_set_halign, {RValue(0)});
    Rh_Call(self, g_fn_draw_set_valign, {RValue(0)});
    Rh_Call(self, g_fn_draw_set_font, {Rh_GetGlobal(g_var_font)});
    Rh_Call(self, g_fn_draw_set_colour, {RValue(0)});
    Rh_Set(self, g_var_esegui, RValue(0));
}

// The editor's room starts again: back from a run, whatever ended it (Escape,
// the close button, an error's box, a stop), or from the project screens.
// What the student typed or pressed meanwhile was the run's or the screen's,
// also what still waits for a frame (keys typed while a loop held the run's
// frame, or into the window behind a box): none of it goes into the code.
APP_EVENT(kxl_Object_tasto_esegui_Other_4) {
    CInstance* editor = Ed_Controller();
    Tb_ForgetPendingInput(editor ? Rh_InstanceOf(Rh_Get(editor, g_var_box)) : nullptr);
    Ed_ForEach(self, kObjectScheda, [](CInstance* tab) { Rh_SetBuiltin(tab, g_var_visible, RValue(true)); });
}
