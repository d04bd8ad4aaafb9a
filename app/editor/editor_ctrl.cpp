// The editor controller: builds the editor screen once per program start
// (the Editor room is persistent, so a return from a run finds it as it was
// left), keeps the slides of the program, answers the window's close button
// and, every step, has the crash copy and the running stamp written where
// they changed (crash_copy.cpp).
#include <cmath>

#include "app/base/app_event.h"
#include "app/compiled_code.h"
#include "app/editor/code_box_hooks.h"
#include "app/editor/editor_screen.h"
#include "app/editor/hint_bar.h"
#include "app/editor/palette.h"
#include "app/editor/pop_up.h"
#include "app/editor/project_store.h"
#include "app/editor/unsaved_work.h"
#include "runtime/core/array.h"
#include "runtime/core/stack_trace.h"

namespace {

constexpr int kKeyControl = 17, kKeyI = 73, kKeyUp = 38;
constexpr double kCodeBoxColour = 32768;
// Colours carry red in the lowest byte, then green, then blue: 65535 is 0x00FFFF, full red and
// full green, hence yellow, and 32768 above is 0x008000, a half-strength green.
constexpr double kSelectionYellow = 65535;

// A second editor of the same user stands by: it ends and touches nothing.
bool StandingBy(CInstance* self) { return Rh_Equals(Rh_Get(self, g_var_altra_finestra_aperta), 1); }

// Plain ASCII codes kept as instance variables, for example 123 and 125 for the braces, 40 and 41
// for the round brackets and 47 for the slash.
void CharacterCodes(CInstance* self) {
    Rh_Set(self, g_var_spazio, RValue(32));
    Rh_Set(self, g_var_aperta_graffa, RValue(123));
    Rh_Set(self, g_var_chiusa_graffa, RValue(125));
    Rh_Set(self, g_var_lettera_e, RValue(101));
    Rh_Set(self, g_var_lettera_s, RValue(115));
    Rh_Set(self, g_var_uguale, RValue(61));
    Rh_Set(self, g_var_chiusa_tonda, RValue(41));
    Rh_Set(self, g_var_aperta_tonda, RValue(40));
    Rh_Set(self, g_var_stanghetta, RValue(47));
    Rh_Set(self, g_var_due_punti, RValue(58));
}

}  // namespace

// Reads the box from the controller's own variable, so it may be called only once Create has
// stored it there. Only the selection's opacity varies between calls; the rest of the look is
// fixed here.
void Ed_SetCodeBoxLook(CInstance* self, double selectionAlpha) {
    Rh_Script(self, self, kxl_Script_input_text_set_misc,
              {Rh_Get(self, g_var_box), RValue(true), RValue(double(kSpriteTextCursor)), RValue(2), RValue(-1),
               RValue(kSelectionYellow), RValue(selectionAlpha), RValue(0), RValue(1), RValue(0)});
}

// Runs in a strict order: the lock, the mark of the previous run, empty slides and the title, the
// code box and its buttons, and last the recovery, which needs all of these in place.
APP_EVENT(kxl_Object_editor_ctrl_Create_0) {
    ArrayOwnerScope owner;
    // Which window may run is settled first, before any file is written.
    Rh_Call(self, g_fn_ini_open, {Rh_Text("opzioni.ini")});
    // A missing key reads as 0, which means one window only. The key itself is written later, in
    // Ed_StartupChecks, when the lock has been settled.
    Rh_Set(self, g_var_finestre_multiple, Rh_Call(self, g_fn_ini_read_real, {Rh_Text("Orvena"), Rh_Text("finestre_multiple"), RValue(0)}));
    Rh_Call(self, g_fn_ini_close);
    Rh_Set(self, g_var_altra_finestra_aperta, RValue(0));
    int lockError = 0;
    // With multiple windows allowed no lock is tried and the start counts as Taken, though
    // g_windowLock is not set.
    const EdWindowLock lock =
        Rh_Equals(Rh_Get(self, g_var_finestre_multiple), 0) ? Ed_TakeWindowLock(self, &lockError) : EdWindowLock::Taken;
    // There is no return in this case: after the message the editor is built as usual.
    if (lock == EdWindowLock::Unwritable)
        Rh_Call(self, g_fn_show_message,
             {Rh_Text("Non posso scrivere nella cartella dei salvataggi (" + Store_ReasonOf(lockError) +
                      "): i progetti e la copia di sicurezza non verranno salvati.")});
    if (lock == EdWindowLock::HeldElsewhere) {
        // The flag is set before the message and the end, because Step and the end event test it
        // to leave the other editor's files alone.
        Rh_Set(self, g_var_altra_finestra_aperta, RValue(1));
        // The start that gives way says so: it would otherwise vanish unseen.
        Rh_Call(self, g_fn_show_message, {Rh_Text(kEditorAlreadyOpen)});
        Rh_Call(self, g_fn_window_set_size, {RValue(1), RValue(1)});
        Rh_Call(self, g_fn_window_set_position, {RValue(0), RValue(2000)});
        // Ending the game does not stop the running event, so the return is needed to keep the
        // rest of Create from building a screen and touching "setting.ini".
        Rh_Call(self, g_fn_game_end);
        return;
    }

    // Has to come before the first Step, whose stamp sets the mark to 1 and would make every start
    // look like one after a crash. The answer waits in `crash` until Ed_StartupChecks uses it.
    Ed_ReadRunningMark(self);
    // The options controller reads "opzioni.ini" into the globals the icon
    // step below reads; its create event runs at once and it then goes away.
    if (Rh_Equals(Rh_GetBuiltin(self, g_var_os_type), 0) && !Ed_Exists(self, kObjectUpdateCtrl))
        Ed_Create(self, other, Rh_Number(Rh_GetBuiltin(self, g_var_room_width)) / 2,
                  Rh_Number(Rh_GetBuiltin(self, g_var_room_height)) / 2, kObjectUpdateCtrl);

    // Cleared before Ed_StartupChecks, which puts the last project's title here when it gives work
    // back.
    Rh_SetGlobal(g_var_nome_progetto, Rh_Text(""));
    if (!Rh_True(Rh_Call(self, g_fn_directory_exists, {Rh_Text("Progetti salvati")})))
        Rh_Call(self, g_fn_directory_create, {Rh_Text("Progetti salvati")});
    // Slides count from 1: a new program is one empty slide in slide_text[1], and the join reads
    // from 1 to `n_slide`.
    Rh_Set(self, g_var_slide_index, RValue(1));
    Rh_Set(self, g_var_n_slide, RValue(1));
    Rh_Set(self, g_var_slide_text, Rh_Text(""), 1);
    Rh_SetGlobal(g_var_particelle, RValue(0));
    Rh_Set(self, g_var_suggerimento, Rh_Text(""));
    Rh_Set(self, g_var_sel, Rh_Text(""));
    Rh_Set(self, g_var_sel_format, Rh_Text(""));
    Rh_Set(self, g_var_sugg_time, RValue(0));
    Rh_Script(self, other, kxl_Script_window_command_hook, {RValue(double(kWindowCommandClose))});
    Rh_Set(self, g_var_original_message, Rh_Text(""));
    Rh_Set(self, g_var_n_line, RValue(0));
    CharacterCodes(self);
    Rh_Call(self, g_fn_application_surface_enable, {RValue(false)});
    Rh_Call(self, g_fn_window_set_size, {RValue(1300), RValue(700)});
    Rh_Call(self, g_fn_room_set_width, {RValue(double(kRoomEditor)), RValue(1300)});
    // The factor is 700 / 1300 as a percentage, so a window 1300 wide gives a height of 700.
    Rh_Set(self, g_var_w_height, RValue(Rh_Number(Rh_Call(self, g_fn_window_get_width)) / 100 * 53.84615384615385));
    Ed_Create(self, other, 0, 0, kObjectWindowsSizeCtrl);

    const double roomWidth = Rh_Number(Rh_GetBuiltin(self, g_var_room_width));
    const RValue box = Rh_Script(self, other, kxl_Script_input_text_create_multiline_ext,
                                 {RValue(50), RValue(50), RValue(roomWidth - 50), RValue(800), Rh_GetGlobal(g_var_font),
                                  RValue(kCodeBoxColour), RValue(0.75), RValue(-1), RValue(-1), RValue(41), RValue(15),
                                  RValue(0), RValue(0), RValue(1), RValue(0)});
    Rh_Set(self, g_var_box, box);
    Rh_Script(self, other, kxl_Script_input_text_set_enabled, {box, RValue(true)});
    if (CInstance* made = Rh_InstanceOf(box)) Ed_TakeCodeBoxText(made);
    Rh_SetGlobal(g_var_special_int_ms, RValue(0));
    Ed_Create(self, other, 25, 23, kObjectTastoEsegui);
    Ed_Create(self, other, 70, 23, kObjectTastoSalva);
    Ed_Create(self, other, 110, 23, kObjectTastoCarica);
    Ed_Create(self, other, 150, 23, kObjectTastoOpzioni);
    Pal_CreateBar(self, false);
    Ed_Create(self, other, 1255, 23, kObjectFolderInt);
    Ed_SetCodeBoxLook(self, 1);
    Rh_SetGlobal(g_var_cursor_y, RValue(0));
    Rh_Script(self, other, kxl_Script___background_set_colour,
              {Rh_Call(self, g_fn_make_colour_hsv, {RValue(96), RValue(150), RValue(150)})});
    Rh_SetGlobal(g_var_ms_enter, RValue(0));
    Ed_Create(self, other, Rh_Number(Rh_GetBuiltin(self, g_var_x)), Rh_Number(Rh_GetBuiltin(self, g_var_y)),
              kObjectMouseSensor);
    Rh_Set(self, g_var_sugg_span, RValue(0));
    // These records live as long as the process, not the controller. Forgetting them makes the
    // first steps write the copy and the stamp anew instead of trusting what an earlier editor
    // left.
    Ed_ForgetCrashCopy();
    // Last of the building steps, since a recovered program is loaded into the slides and box made
    // above.
    Ed_StartupChecks(self, other);
    Rh_Set(self, g_var_af, RValue(0));
    Rh_Set(self, g_var_wf, RValue(Rh_True(Rh_GetGlobal(g_var_dislessia)) ? 9 : 7));
}

APP_EVENT(kxl_Object_editor_ctrl_Step_0) {
    ArrayOwnerScope owner;
    if (StandingBy(self)) return;
    const bool version = Rh_True(Rh_Call(self, g_fn_keyboard_check, {RValue(kKeyControl)})) &&
                         Rh_True(Rh_Call(self, g_fn_keyboard_check, {RValue(kKeyI)}));
    // If the global holds no string, the caption falls back to the fixed number below.
    const RValue shown = Rh_Call(self, g_fn_variable_global_get, {Rh_Text("version")});
    Rh_Call(self, g_fn_window_set_caption,
         {Rh_Text(version ? "Orvena - Versione " + (shown.Kind() == VALUE_STRING ? Rh_String(shown) : std::string("1.653"))
                          : "Orvena")});
    Rh_Call(self, g_fn_window_set_fullscreen, {RValue(false)});

    if (Rh_True(Rh_Script(self, other, kxl_Script_window_command_check, {RValue(double(kWindowCommandClose))})) &&
        !Ed_Exists(self, kObjectPopUp)) {
        if (Ed_UnsavedWork(self, self)) {
            if (CInstance* pop = Ed_OpenDialog(self, other))
                Ed_SetDialogMode(pop, "Se chiudi senza salvare il tuo\r\nlavoro attuale verrà cancellato", g_var_chiudi);
        } else {
            Rh_Call(self, g_fn_ini_open, {Rh_Text("setting.ini")});
            Rh_Call(self, g_fn_ini_write_real, {Rh_Text("Orvena"), Rh_Text("Crash"), RValue(0)});
            Rh_Call(self, g_fn_ini_close);
            Rh_Call(self, g_fn_game_end);
        }
    }
    // An unset option counts as 0, so hints run by default. The hint bar answers only in the
    // lowest 30 pixels: in a room 700 high, below y 670.
    if (Rh_Equals(RValue(Ed_Option(self, "ico_select", 0)), 0)) {
        Rh_Script(self, other, kxl_Script_suggerimenti, {});
        Rh_Set(self, g_var_pos, RValue(0));
        Rh_Set(self, g_var_sel, Rh_Text(""));
        if (Rh_Number(Rh_GetBuiltin(self, g_var_mouse_y)) > Rh_Number(Rh_GetBuiltin(self, g_var_room_height)) - 30)
            Ed_HintBarStep(self, other);
    }
    // While a pop-up stands, the recovery notice included, the slides are not joined and
    // "backup.txt" is not rewritten from them; only a copy that failed earlier is tried again.
    if (!Ed_Exists(self, kObjectUpdateCtrl) && !Ed_Exists(self, kObjectPopUp))
        Ed_WriteCrashCopy(self, self);
    else
        Ed_RetryCrashCopy(self, self);
    // Runs on both paths, dialog or not, and sets the mark to 1 even in a step that has just asked
    // for the end. The end event therefore has the last word on it.
    Ed_WriteStamp(self);
    if (Rh_True(Rh_Call(self, g_fn_keyboard_check, {RValue(kKeyControl)})) &&
        Rh_True(Rh_Call(self, g_fn_keyboard_check_pressed, {RValue(kKeyUp)})))
        Pal_RestoreBar(self, other);
}

// The game's end, however it was asked for. An editor standing by leaves at once: a clean exit
// written from here would empty the running editor's copy.
APP_EVENT(kxl_Object_editor_ctrl_Other_3) {
    ArrayOwnerScope owner;
    if (StandingBy(self)) return;
    // Unsaved work keeps its copy and the mark, so the next start gives it back.
    if (Ed_NothingLost(self, self))
        Ed_WriteCleanExit(self);
    else
        Ed_RetryCrashCopy(self, self);
    // Released after the last write, so a new start cannot take the lock and read the mark or the
    // copy half finished.
    Ed_ReleaseWindowLock();
}
