// The toolbar's project buttons: save, open, new project and the resources
// folder, each showing its label at a fixed place of the strip while the
// pointer is near it, and ignoring presses while a dialog or the update
// screen is up. The tour's own button clears the program and leaves.
#include "app/base/app_event.h"
#include "app/compiled_code.h"
#include "app/editor/editor_screen.h"
#include "app/editor/pop_up.h"
#include "app/editor/unsaved_work.h"
#include "app/widgets/text_box.h"
#include "runtime/core/array.h"
#include "runtime/core/stack_trace.h"

namespace {

double Builtin(CInstance* self, const NameIdRecord& v) { return Rh_Number(Rh_GetBuiltin(self, v)); }

// The four project buttons pass through this test before acting on a press. The tour's own button
// does not use it.
bool Blocked(CInstance* self) { return Ed_Exists(self, kObjectUpdateCtrl) || Ed_Exists(self, kObjectPopUp); }

// The 0.9 matters for the save button: its press handler compares image_alpha with this same value
// to tell whether it is enabled.
void ButtonCreate(CInstance* self) {
    Rh_SetBuiltin(self, g_var_image_xscale, RValue(0.75));
    Rh_SetBuiltin(self, g_var_image_yscale, RValue(0.75));
    Rh_SetBuiltin(self, g_var_image_alpha, RValue(0.9));
}

// Draws the button, then its label when the pointer is within half the sprite's width of the
// button's origin, a circle rather than the sprite's box. sprite_width includes the scale set at
// creation: a 64 pixel sprite at 0.75 is 48 wide, so the label shows at distances under 24. The y
// is fixed first because both the drawing and the distance use it.
void ButtonDraw(CInstance* self, const char* label, double labelX) {
    Rh_SetBuiltin(self, g_var_y, RValue(23));
    Rh_Call(self, g_fn_draw_self);
    const double distance = Rh_Number(Rh_Call(self, g_fn_point_distance, {Rh_GetBuiltin(self, g_var_x), Rh_GetBuiltin(self, g_var_y),
                                                                   Rh_GetBuiltin(self, g_var_mouse_x), Rh_GetBuiltin(self, g_var_mouse_y)}));
    if (distance < Builtin(self, g_var_sprite_width) / 2) {
        Rh_Call(self, g_fn_draw_set_font, {RValue(double(kFontDialog))});
        Rh_Call(self, g_fn_draw_set_colour, {RValue(kColourWhite)});
        Rh_Call(self, g_fn_draw_text_transformed, {RValue(labelX), RValue(14), Rh_Text(label), RValue(0.3), RValue(0.3), RValue(0)});
        // Colour and font go back to what later drawing expects. The alignment is not touched
        // here, so the label relies on whoever changed it last having put it back, as the tour
        // button's draw does.
        Rh_Call(self, g_fn_draw_set_colour, {RValue(0)});
        Rh_Call(self, g_fn_draw_set_font, {Rh_GetGlobal(g_var_font)});
    }
}

// An empty project: one empty slide, no tab, no title, no tour.
void EmptyProject(CInstance* self, CInstance* other, CInstance* editor, bool forgetTitle) {
    // Slide count, shown index and slide text are set together because Ed_ProgramText walks slides
    // 1 to n_slide and takes the one at slide_index from the code box. An old count left here
    // would bring old slides back into the program text.
    Rh_Set(editor, g_var_n_slide, RValue(1));
    Rh_Call(self, g_fn_instance_destroy, {RValue(double(kObjectScheda))});
    Rh_Set(editor, g_var_slide_index, RValue(1));
    Rh_Set(editor, g_var_slide_text, Rh_Text(""), 1);
    // Starting a new project passes true. Leaving the tour passes false and keeps the project's
    // name.
    if (forgetTitle) Rh_SetGlobal(g_var_nome_progetto, Rh_Text(""));
    Rh_Script(self, other, kxl_Script_input_text_set_text, {Rh_Get(editor, g_var_box), Rh_Text("")});
    if (CInstance* box = Rh_InstanceOf(Rh_Get(editor, g_var_box))) Tb_ForgetUndoHistory(box);
    // This has to come last: the baseline is the digest of the slides and the box as they are at
    // this moment. Taken before the box was handed its empty text, it would describe the old
    // program. ShownText also reads text still waiting to enter the box, so no step has to pass in
    // between.
    Ed_MarkSaved(self, editor);
}

}  // namespace

APP_EVENT(kxl_Object_tasto_salva_Create_0) {
    ButtonCreate(self);
}
APP_EVENT(kxl_Object_tasto_carica_Create_0) {
    ButtonCreate(self);
}
APP_EVENT(kxl_Object_tasto_opzioni_Create_0) {
    ButtonCreate(self);
}
APP_EVENT(kxl_Object_folder_int_Create_0) {
    ButtonCreate(self);
}

APP_EVENT(kxl_Object_tasto_salva_Draw_0) {
    ArrayOwnerScope owner;
    // The sprite is drawn before image_alpha is worked out below, so a change from empty to filled
    // shows at the next draw.
    ButtonDraw(self, "Salva progetto", 180);
    // Dimmed, and deaf, while the shown slide is empty.
    CInstance* editor = Ed_Controller();
    // A missing editor counts as empty, and the short circuit keeps Rh_Get from being called with
    // a null editor.
    const bool empty = !editor || Rh_String(Rh_Script(self, self, kxl_Script_input_text_get_text, {Rh_Get(editor, g_var_box)})).empty();
    Rh_SetBuiltin(self, g_var_image_alpha, RValue(empty ? 0.25 : 0.9));
}
APP_EVENT(kxl_Object_tasto_carica_Draw_0) {
    ArrayOwnerScope owner;
    ButtonDraw(self, "Apri progetto", 180);
}
APP_EVENT(kxl_Object_tasto_opzioni_Draw_0) {
    ArrayOwnerScope owner;
    ButtonDraw(self, "Nuovo progetto", 180);
}
APP_EVENT(kxl_Object_folder_int_Draw_0) {
    ArrayOwnerScope owner;
    ButtonDraw(self, "Apri cartella risorse", 1075);
}

APP_EVENT(kxl_Object_tasto_salva_Mouse_4) {
    ArrayOwnerScope owner;
    CInstance* editor = Ed_Controller();
    // image_alpha doubles as the enabled state: the draw event sets 0.9 only when the shown slide
    // has text, 0.25 otherwise. Changing the 0.9 in one place means changing it in the other too.
    if (!editor || Blocked(self) || !Rh_Equals(Rh_GetBuiltin(self, g_var_image_alpha), 0.9)) return;
    const RValue save = Ed_Create(self, other, 0, 0, kObjectSaveCtrl);
    // The text counts as saved only once the save screen has written it.
    if (CInstance* s = Rh_InstanceOf(save)) Rh_Set(s, g_var_str, Rh_Text(Ed_ProgramText(self, editor)));
}

APP_EVENT(kxl_Object_tasto_carica_Mouse_4) {
    ArrayOwnerScope owner;
    CInstance* editor = Ed_Controller();
    if (!editor || Blocked(self)) return;
    // With work to lose, this press only opens the dialog and marks it with the mode for opening a
    // project. The load screen is not created here in that case, and if no dialog comes back the
    // press has no further effect.
    if (Ed_UnsavedWork(self, editor)) {
        if (CInstance* pop = Ed_OpenDialog(self, other))
            Ed_SetDialogMode(pop, "Se apri un altro progetto il tuo\r\nlavoro attuale verrà cancellato", g_var_apri);
        return;
    }
    Ed_Create(self, other, 0, 0, kObjectLoadCtrl);
}

APP_EVENT(kxl_Object_tasto_opzioni_Mouse_4) {
    ArrayOwnerScope owner;
    CInstance* editor = Ed_Controller();
    if (!editor || Blocked(self)) return;
    if (Ed_UnsavedWork(self, editor)) {
        // The flag tells the dialog which question it stands for. The project is left as it is
        // until then, since the return below skips EmptyProject.
        if (CInstance* pop = Ed_OpenDialog(self, other)) Rh_Set(pop, g_var_nuovo, RValue(1));
        return;
    }
    EmptyProject(self, other, editor, true);
    // A new project also ends a running tour, so both its controller and its leave button go.
    // Given an object index, instance_destroy removes all instances of that object.
    Rh_Call(self, g_fn_instance_destroy, {RValue(double(kObjectTutorialCtrl))});
    Rh_Call(self, g_fn_instance_destroy, {RValue(double(kObjectTastoEsciTutorial))});
}

APP_EVENT(kxl_Object_folder_int_Mouse_4) {
    ArrayOwnerScope owner;
    if (!Rh_Equals(Rh_GetBuiltin(self, g_var_visible), 1) || Blocked(self)) return;
    if (!Rh_Equals(Rh_GetBuiltin(self, g_var_os_type), 0)) return;
    // The folder the program keeps the user's files in, handed to the
    // desktop's opener as its one argument.
    std::string folder = Rh_String(Rh_GetBuiltin(self, g_var_game_save_id));
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    // Trailing slashes are gone by now: "/a/b//" has become "/a/b", while a lone "/" is kept
    // because the loop stops at one character.
    Rh_Script(self, other, kxl_Script_execute_shell_simple, {Rh_Text(folder)});
}

APP_EVENT(kxl_Object_tasto_esci_tutorial_Create_0) {
    Rh_SetBuiltin(self, g_var_image_xscale, RValue(1));
    Rh_SetBuiltin(self, g_var_image_yscale, RValue(0.5));
    Rh_SetBuiltin(self, g_var_image_alpha, RValue(0.9));
    // Is 1 while the pointer is over the button, set by the enter and leave events. The draw
    // events read it for the underline and the cursor.
    Rh_Set(self, g_var_manina, RValue(0));
    // One tour at a time: the editor may have started one already.
    if (!Ed_Exists(self, kObjectTutorialCtrl)) Ed_Create(self, other, 0, 0, kObjectTutorialCtrl);
}

APP_EVENT(kxl_Object_tasto_esci_tutorial_Mouse_10) {
    Rh_SetBuiltin(self, g_var_image_alpha, RValue(1));
    Rh_Set(self, g_var_manina, RValue(1));
}

APP_EVENT(kxl_Object_tasto_esci_tutorial_Mouse_11) {
    Rh_SetBuiltin(self, g_var_image_alpha, RValue(0.9));
    Rh_Set(self, g_var_manina, RValue(0));
}

APP_EVENT(kxl_Object_tasto_esci_tutorial_Draw_73) {
    ArrayOwnerScope owner;
    const double x = Builtin(self, g_var_x), y = Builtin(self, g_var_y);
    Rh_Call(self, g_fn_draw_set_colour, {RValue(kColourWhite)});
    Rh_Call(self, g_fn_draw_set_halign, {RValue(1)});
    Rh_Call(self, g_fn_draw_set_valign, {RValue(1)});
    Rh_Call(self, g_fn_draw_set_font, {RValue(double(kFontDialog))});
    // The hover shows through here: image_alpha is 1 with the pointer over the label and 0.9
    // without. The global alpha is put back to 1 right after the text, or later drawing would be
    // faded too.
    Rh_Call(self, g_fn_draw_set_alpha, {Rh_GetBuiltin(self, g_var_image_alpha)});
    Rh_Call(self, g_fn_draw_text_transformed, {RValue(x), RValue(y), Rh_Text("Esci dal tutorial"), RValue(0.4), RValue(0.4), RValue(0)});
    Rh_Call(self, g_fn_draw_set_alpha, {RValue(1)});
    Rh_Call(self, g_fn_draw_set_font, {Rh_GetGlobal(g_var_font)});
    Rh_Call(self, g_fn_draw_set_valign, {RValue(0)});
    Rh_Call(self, g_fn_draw_set_halign, {RValue(0)});
    Rh_Call(self, g_fn_draw_set_colour, {RValue(kColourWhite)});
    // The underline is centred on the label and 160 pixels long: with x at 500 and y at 40 it runs
    // from 420 to 580 at height 51.
    if (Rh_Equals(Rh_Get(self, g_var_manina), 1))
        Rh_Call(self, g_fn_draw_line_width_colour,
             {RValue(x - 80), RValue(y + 11), RValue(x + 80), RValue(y + 11), RValue(3), RValue(kColourWhite), RValue(kColourWhite)});
}

APP_EVENT(kxl_Object_tasto_esci_tutorial_Draw_77) {
    if (Rh_Equals(Rh_Get(self, g_var_manina), 1)) Rh_Call(self, g_fn_window_set_cursor, {RValue(-21)});
}

APP_EVENT(kxl_Object_tasto_esci_tutorial_Mouse_4) {
    ArrayOwnerScope owner;
    // Without an editor there is nothing to clear, but the button still goes.
    if (CInstance* editor = Ed_Controller()) EmptyProject(self, other, editor, false);
    Rh_Call(self, g_fn_instance_destroy);
}
