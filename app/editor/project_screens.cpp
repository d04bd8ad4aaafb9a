// The open and save screens. Each is a persistent controller the editor's
// toolbar makes in the editor room: one step later it takes itself to the
// dialog room, and it leaves with the room change back and one more alarm
// that finishes its work there. The open screen lists the store newest
// first and opens a row's project (or any text file) into the slides, and
// hands a row's rename and delete to the editor's dialog; the save screen
// writes the program under a cleaned title and adds or refreshes its index
// entry, or writes it to any text file.
//
// A save changes the editor only once the text is on disk: the project file
// is written first, the index after it, and `nome_progetto` and the
// unsaved-work baseline after both; a write that fails says so and leaves
// the screen, the disk and the editor as they were.
#include "app/base/app_event.h"
#include "app/compiled_code.h"
#include "app/editor/editor_screen.h"
#include "app/editor/palette.h"
#include "app/editor/pop_up.h"
#include "app/editor/project_index.h"
#include "app/editor/project_store.h"
#include "app/editor/project_title.h"
#include "runtime/core/array.h"
#include "runtime/core/stack_trace.h"

namespace {

constexpr const char* kTextFilter = "text |*.txt";
constexpr const char* kSaveFailed = "Impossibile salvare il progetto: il file non è stato scritto.";
constexpr const char* kOpenFailed = "Impossibile aprire il progetto.";

double Mouse(CInstance* self, const NameIdRecord& axis) { return Rh_Number(Rh_GetBuiltin(self, axis)); }

bool Inside(CInstance* self, double left, double top, double right, double bottom) {
    const double x = Mouse(self, g_var_mouse_x), y = Mouse(self, g_var_mouse_y);
    return x > left && x < right && y > top && y < bottom;
}

void SetAlarm(CInstance* self, int alarm, double steps) { Rh_SetBuiltin(self, g_var_alarm, RValue(steps), alarm); }

void GoToEditor(CInstance* self) { Rh_Call(self, g_fn_room_goto, {RValue(double(kRoomEditor))}); }

void EndTour(CInstance* self) {
    Rh_Call(self, g_fn_instance_destroy, {RValue(double(kObjectTutorialCtrl))});
    Rh_Call(self, g_fn_instance_destroy, {RValue(double(kObjectTastoEsciTutorial))});
}

// The editor takes the keyboard back; no palette page is open.
void BackToEditor(CInstance* self) {
    if (CInstance* editor = Ed_Controller())
        Rh_Script(self, self, kxl_Script_input_text_set_enabled, {Rh_Get(editor, g_var_box), RValue(true)});
    Rh_SetGlobal(g_var_ms_enter, RValue(1));
    Rh_SetGlobal(g_var_ico_select, RValue(0));
    Rh_Call(self, g_fn_instance_destroy);
}

RValue TitleAt(CInstance* self, double position) {
    Rh_Call(self, g_fn_ini_open, {Rh_Text(Prj_IndexPath(self))});
    const RValue section = Rh_Text(Rh_String(Rh_Get(self, g_var_progetto, int(position))));
    const RValue title = Rh_Text(Rh_String(Rh_Call(self, g_fn_ini_read_string, {section, Rh_Text("titolo"), Rh_Text("?")})));
    Rh_Call(self, g_fn_ini_close);
    return title;
}

// After a write that reached the disk the text in the editor is the saved
// one. The editor's room is asleep while the screen shows: the screen keeps
// the digest and hands it over once back there.
void MarkSaved(CInstance* self, const std::string& title) {
    Rh_SetGlobal(g_var_nome_progetto, Rh_Text(title));
    Rh_Set(self, g_var_original_message, Rh_Call(self, g_fn_sha1_string_utf8, {Rh_Get(self, g_var_str)}));
}

void HandOverBaseline(CInstance* self) {
    const RValue digest = Rh_Get(self, g_var_original_message);
    if (digest.Kind() != VALUE_STRING) return;
    if (CInstance* editor = Ed_Controller()) Rh_Set(editor, g_var_original_message, digest);
}

void RenameOrDelete(CInstance* self, CInstance* other, double position, bool rename) {
    const RValue name = TitleAt(self, position);
    Rh_Set(self, g_var_name, name);
    CInstance* dialog = Ed_OpenDialog(self, other);
    if (!dialog) return;
    Rh_SetBuiltin(dialog, g_var_sprite_index, RValue(double(kSpriteProjectBox)));
    Rh_Set(dialog, g_var_file_index, RValue(position));
    if (!rename) {
        Ed_SetDialogMode(dialog, "Sei sicuro di voler eliminare \r\nquesto progetto?", g_var_elimina_file);
        Rh_Set(dialog, g_var_text2, name);
        return;
    }
    Ed_SetDialogMode(dialog, "Stai per rinominare il progetto \r\n'" + Rh_String(name) + "' in:", g_var_rinomina_file);
    Rh_Set(dialog, g_var_text2, Rh_Text(""));
    const double x = Mouse(dialog, g_var_x), y = Mouse(dialog, g_var_y);
    const RValue box = Rh_Script(self, other, kxl_Script_input_text_create_singleline_ext,
                                 {RValue(x - 190), RValue(y + 80), RValue(380), RValue(3), RValue(kColourDarkGrey), RValue(1),
                                  RValue(100), RValue(0), RValue(0), RValue(1), RValue(0)});
    Rh_Set(self, g_var_box_titolo, box);
    if (CInstance* field = Rh_InstanceOf(box)) {
        Rh_Set(field, g_var_draw_end, RValue(1));
        Rh_SetBuiltin(field, g_var_depth, RValue(Mouse(dialog, g_var_depth) - 999));
    }
    Rh_Script(self, other, kxl_Script_input_text_set_enabled, {box, RValue(true)});
    Rh_Script(self, other, kxl_Script_input_text_set_misc,
              {box, RValue(1), RValue(double(kSpriteTextCursor)), RValue(0), RValue(20),
               Rh_Call(self, g_fn_make_colour_rgb, {RValue(50), RValue(151), RValue(253)}), RValue(1), RValue(kColourWhite),
               RValue(1), RValue(1)});
    Rh_Script(self, other, kxl_Script_input_text_set_text, {box, name});
}

}  // namespace

// The open screen.

APP_EVENT(kxl_Object_load_ctrl_Create_0) {
    ArrayOwnerScope owner;
    SetAlarm(self, 0, 1);
    Rh_Set(self, g_var_box_titolo, RValue(-4));
    Rh_Call(self, g_fn_window_set_cursor, {RValue(0)});
    Store_ReadIndex(self, true);
    Rh_Set(self, g_var_cc, RValue(0));
    Rh_Set(self, g_var_rinomina, RValue(0));
    Rh_Set(self, g_var_elimina, RValue(0));
}

APP_EVENT(kxl_Object_load_ctrl_Alarm_0) {
    Rh_Call(self, g_fn_room_goto, {RValue(double(kRoomDialog))});
    Rh_Script(self, other, kxl_Script_ex_patch_window_close_capture, {RValue(true)});
}

APP_EVENT(kxl_Object_load_ctrl_Mouse_53) {
    ArrayOwnerScope owner;
    if (!Rh_Equals(Rh_GetBuiltin(self, g_var_room), kRoomDialog) || Ed_Exists(self, kObjectPopUp)) return;
    if (Inside(self, 950, 40, 1130, 100)) {
        GoToEditor(self);
        SetAlarm(self, 2, 1);
    }
    // The system's dialog opens over the window as it stands.
    if (Inside(self, 1175, 55, 1265, 93)) SetAlarm(self, 4, 1);
    double c = 0, ii = 0;
    const double cc = Rh_Real(self, g_var_cc), files = Rh_Real(self, g_var_files);
    for (double i = 1; i <= files; ++i) {
        Rh_Set(self, g_var_i, RValue(i));
        if (++ii > 5) ii = 1, c += 550;
        Rh_Set(self, g_var_ii, RValue(ii));
        Rh_Set(self, g_var_c, RValue(c));
        if (!Store_Row(c, cc, ii).Holds(Mouse(self, g_var_mouse_x), Mouse(self, g_var_mouse_y))) continue;
        const bool rename = Rh_Equals(Rh_Get(self, g_var_rinomina), 1);
        const bool remove = Rh_Equals(Rh_Get(self, g_var_elimina), 1);
        if (!rename && !remove) {
            const RValue name = TitleAt(self, i);
            Rh_Set(self, g_var_name, name);
            const RValue file = Rh_Call(self, g_fn_file_text_open_read, {Rh_Text(Prj_FilePath(self, Rh_String(name)))});
            Rh_Set(self, g_var_file, file);
            // A project whose file is gone leaves the title as it was.
            if (Rh_Equals(file, -1)) {
                Rh_Call(self, g_fn_show_message, {Rh_Text(kOpenFailed)});
                continue;
            }
            GoToEditor(self);
            SetAlarm(self, 3, 1);
        } else if (rename && !Ed_Exists(self, kObjectPopUp)) {
            RenameOrDelete(self, other, i, true);
        } else if (remove) {
            RenameOrDelete(self, other, i, false);
        }
    }
}

APP_EVENT(kxl_Object_load_ctrl_Alarm_2) {
    BackToEditor(self);
}

APP_EVENT(kxl_Object_load_ctrl_Alarm_3) {
    ArrayOwnerScope owner;
    // The title is the project's once its text is in the slides: a file
    // refused leaves the program shown under its own title, so a save cannot
    // write it over the project refused.
    if (Pal_LoadKit(self, other, Rh_Get(self, g_var_file))) {
        const RValue name = Rh_Get(self, g_var_name);
        if (name.Kind() == VALUE_STRING) Rh_SetGlobal(g_var_nome_progetto, name);
        Store_RecordLastProject(self);
    }
    EndTour(self);
    Rh_Call(self, g_fn_instance_destroy);
}

APP_EVENT(kxl_Object_load_ctrl_Alarm_4) {
    ArrayOwnerScope owner;
    const RValue path = Rh_Call(self, g_fn_get_open_filename, {Rh_Text(kTextFilter), Rh_Text("")});
    const RValue file = Rh_String(path).empty() ? RValue(-1) : Rh_Call(self, g_fn_file_text_open_read, {path});
    Rh_Set(self, g_var_file, file);
    // A file from elsewhere keeps the title the program had.
    Rh_Set(self, g_var_name, RValue(-1));
    GoToEditor(self);
    if (!Rh_Equals(file, -1)) {
        SetAlarm(self, 3, 1);
        return;
    }
    EndTour(self);
    Rh_Call(self, g_fn_instance_destroy);
}

// The save screen.

APP_EVENT(kxl_Object_save_ctrl_Create_0) {
    ArrayOwnerScope owner;
    // The editor draws without the application surface, which the screen's
    // dimming would have sized: it covers the room instead.
    SetAlarm(self, 0, 1);
    Rh_Set(self, g_var_box_titolo, RValue(-4));
    Rh_Set(self, g_var_str, Rh_Text(""));
    Rh_Set(self, g_var_original_message, RValue(-1));
    Rh_Call(self, g_fn_window_set_cursor, {RValue(0)});
    Rh_Script(self, other, kxl_Script_window_command_hook, {RValue(double(kWindowCommandClose))});
    Store_ReadIndex(self, false);
    Rh_Set(self, g_var_cc, RValue(0));
    Rh_Set(self, g_var_ani, RValue(0));
    Rh_Set(self, g_var_up, RValue(0));
}

APP_EVENT(kxl_Object_save_ctrl_Alarm_0) {
    Rh_Call(self, g_fn_draw_set_alpha, {RValue(1)});
    Rh_Call(self, g_fn_application_surface_enable, {RValue(false)});
    Rh_Call(self, g_fn_room_goto, {RValue(double(kRoomDialog))});
    Rh_Script(self, other, kxl_Script_ex_patch_window_close_capture, {RValue(true)});
    SetAlarm(self, 1, 3);
}

APP_EVENT(kxl_Object_save_ctrl_Alarm_1) {
    ArrayOwnerScope owner;
    const RValue box = Rh_Script(self, other, kxl_Script_input_text_create_singleline_ext,
                                 {RValue(60), RValue(60), RValue(300), RValue(3), RValue(kColourDarkGrey), RValue(1), RValue(100),
                                  RValue(0), RValue(0), RValue(1), RValue(0)});
    Rh_Set(self, g_var_box_titolo, box);
    Rh_Script(self, other, kxl_Script_input_text_set_enabled, {box, RValue(true)});
    Rh_Script(self, other, kxl_Script_input_text_set_misc,
              {box, RValue(1), RValue(double(kSpriteTextCursor)), RValue(0), RValue(20),
               Rh_Call(self, g_fn_make_colour_rgb, {RValue(50), RValue(151), RValue(253)}), RValue(1), RValue(kColourWhite),
               RValue(1), RValue(1)});
    Rh_Script(self, other, kxl_Script_input_text_set_text, {box, Rh_GetGlobal(g_var_nome_progetto)});
}

APP_EVENT(kxl_Object_save_ctrl_Mouse_53) {
    ArrayOwnerScope owner;
    const RValue box = Rh_Get(self, g_var_box_titolo);
    if (Rh_Equals(box, -4)) return;
    const double x = Mouse(self, g_var_mouse_x), y = Mouse(self, g_var_mouse_y);
    if (Inside(self, 50, 55, 375, 93)) Rh_Script(self, other, kxl_Script_input_text_set_enabled, {box, RValue(true)});
    if (x < 50 || x > 375 || y < 55 || y > 93) Rh_Script(self, other, kxl_Script_input_text_set_enabled, {box, RValue(false)});
    if (Inside(self, 720, 40, 900, 100)) {
        GoToEditor(self);
        SetAlarm(self, 2, 1);
    }
    const bool save = Inside(self, 950, 40, 1130, 100), elsewhere = Inside(self, 1175, 55, 1265, 93);
    if (!save && !elsewhere) return;
    // Saving over a title the index holds refreshes that project.
    const TitleCheck check = Prj_CheckTitle(Rh_String(Rh_Script(self, other, kxl_Script_input_text_get_text, {box})),
                                            TitleUse::Save, Prj_Titles(self));
    const std::string& title = check.title;
    Rh_Set(self, g_var_titolo_safe, Rh_Text(title));
    if (title.empty()) return;
    if (!check.refusal.empty()) {
        Rh_Call(self, g_fn_show_message, {Rh_Text(check.refusal)});
        return;
    }
    if (elsewhere) {
        SetAlarm(self, 4, 1);
        return;
    }
    if (!Store_WriteText(self, "Progetti salvati/" + title + ".txt", Rh_Get(self, g_var_str))) {
        Rh_Call(self, g_fn_show_message, {Rh_Text(Store_WithReason(kSaveFailed, Store_WriteFailureReason()))});
        return;
    }
    Rh_Call(self, g_fn_ini_open, {Rh_Text(Prj_IndexPath(self))});
    Rh_Set(self, g_var_exist, RValue(0));
    double files = Rh_Real(self, g_var_files);
    for (double i = 1; i < files; ++i) {
        const RValue section = Rh_Text(Rh_String(RValue(i)));
        if (Rh_String(Rh_Call(self, g_fn_ini_read_string, {section, Rh_Text("titolo"), Rh_Text("")})) != title) continue;
        Rh_Call(self, g_fn_ini_write_real, {section, Rh_Text("data"), Rh_Call(self, g_fn_date_current_datetime)});
        Rh_Set(self, g_var_exist, RValue(1));
    }
    if (Rh_Equals(Rh_Get(self, g_var_exist), 0)) {
        if (files == 0) files = 1;
        Rh_Set(self, g_var_files, RValue(files));
        const RValue section = Rh_Text(Rh_String(RValue(files)));
        Rh_Call(self, g_fn_ini_write_string, {section, Rh_Text("titolo"), Rh_Text(title)});
        Rh_Call(self, g_fn_ini_write_real, {section, Rh_Text("data"), Rh_Call(self, g_fn_date_current_datetime)});
    }
    Rh_Call(self, g_fn_ini_close);
    MarkSaved(self, title);
    GoToEditor(self);
    SetAlarm(self, 2, 1);
}

APP_EVENT(kxl_Object_save_ctrl_Alarm_4) {
    ArrayOwnerScope owner;
    const RValue path = Rh_Call(self, g_fn_get_save_filename, {Rh_Text(kTextFilter), Rh_GetGlobal(g_var_nome_progetto)});
    if (!Rh_String(path).empty()) {
        if (!Store_WriteText(self, Rh_String(path), Rh_Get(self, g_var_str))) {
            Rh_Call(self, g_fn_show_message, {Rh_Text(Store_WithReason(kSaveFailed, Store_WriteFailureReason()))});
            return;
        }
        MarkSaved(self, Rh_String(Rh_Get(self, g_var_titolo_safe)));
    }
    GoToEditor(self);
    EndTour(self);
    // The alarm pass counts a later alarm down in the step that sets it: two
    // steps bring it to the editor's room.
    SetAlarm(self, 5, 2);
}

// Back in the editor after a write to a file elsewhere (or none): the
// code box and the palette stay as they were.
APP_EVENT(kxl_Object_save_ctrl_Alarm_5) {
    HandOverBaseline(self);
    Rh_Call(self, g_fn_instance_destroy);
}

APP_EVENT(kxl_Object_save_ctrl_Alarm_2) {
    HandOverBaseline(self);
    BackToEditor(self);
}
