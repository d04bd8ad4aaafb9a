// The editor's modal dialog. Its create event clears the running mark until
// the next step writes it again and its destroy event sets it; while it
// exists it darkens the room, keeps the code box disabled and the editor's
// presses wait. Its buttons are rows of one table: the plate and label drawn,
// the hand over it and the answer of a press all come from the same row.
#include "app/base/app_event.h"
#include "app/editor/pop_up.h"

#include "app/compiled_code.h"
#include "app/editor/editor_screen.h"
#include "app/widgets/text_box.h"
#include "runtime/core/array.h"
#include "runtime/core/stack_trace.h"

namespace {

// Works out which dialog is shown from its sprite and mode flags, draws it and turns a press into
// an answer. The create event writes default texts and zeroes the flags; the opener then sets the
// text and flag of the mode it wants. Draw and press both ask Ed_PopUpLayout afresh and use the
// same button rows, so what is seen and what answers agree. Ed_AnswerPopUp carries the answer out,
// and the destroy event closes a kit file still open.
enum class Tint { Green, Red, Grey };

// The plate is placed by offset alone and the press judged by left and right alone, so moving a
// button means changing all three: Salva at 220 answers from 150 to 290, 70 to each side.
struct DialogButton {
    PopUpLayout layout;
    const char* label;
    double offset;       // of the centre from the dialog's x
    Tint tint;
    double left, right;  // the press answers strictly between x + left and x + right
    PopUpAnswer answer;
};

// In the order they are drawn.
constexpr DialogButton kButtons[] = {
    {PopUpLayout::UnsavedWork, "Salva", 220, Tint::Green, 150, 290, PopUpAnswer::SaveFirst},
    {PopUpLayout::UnsavedWork, "Annulla", 50, Tint::Grey, -20, 120, PopUpAnswer::Cancel},
    {PopUpLayout::UnsavedWork, "Elimina", -220, Tint::Red, -290, -150, PopUpAnswer::Discard},
    {PopUpLayout::DeleteProject, "Annulla", 100, Tint::Grey, 30, 170, PopUpAnswer::CancelLater},
    {PopUpLayout::DeleteProject, "Elimina", -100, Tint::Red, -170, -30, PopUpAnswer::DeleteProject},
    {PopUpLayout::RenameProject, "Annulla", 100, Tint::Grey, 30, 170, PopUpAnswer::CancelRename},
    {PopUpLayout::RenameProject, "Rinomina", -100, Tint::Green, -170, -30, PopUpAnswer::RenameProject},
    {PopUpLayout::TutorialQuestion, "Sì", 150, Tint::Green, 82, 218, PopUpAnswer::StartTour},
    {PopUpLayout::TutorialQuestion, "No", -150, Tint::Red, -218, -82, PopUpAnswer::Close},
    {PopUpLayout::TutorialMessage, "Ok", 0, Tint::Green, -68, 68, PopUpAnswer::Close},
    {PopUpLayout::RecoveryNotice, "Ok", 0, Tint::Green, -68, 68, PopUpAnswer::Close},
};

// Measured down from the dialog's y, one strip for all buttons, around the plates drawn at y +
// 200.
constexpr double kRowTop = 170, kRowBottom = 227;

void WriteCrash(CInstance* self, double value) {
    Rh_Call(self, g_fn_ini_open, {Rh_Text("setting.ini")});
    Rh_Call(self, g_fn_ini_write_real, {Rh_Text("Orvena"), Rh_Text("Crash"), RValue(value)});
    Rh_Call(self, g_fn_ini_close);
}

bool Flag(CInstance* self, const NameIdRecord& flag) { return Rh_Equals(Rh_Get(self, flag), 1); }

double TintColour(CInstance* self, Tint tint) {
    switch (tint) {
    case Tint::Green: return Rh_Number(Rh_Call(self, g_fn_make_color_hsv, {RValue(100), RValue(200), RValue(210)}));
    case Tint::Red: return Rh_Number(Rh_Call(self, g_fn_make_color_hsv, {RValue(0), RValue(200), RValue(210)}));
    case Tint::Grey: break;
    }
    return Rh_Number(Rh_Call(self, g_fn_merge_color, {RValue(kColourDarkGrey), RValue(8421504), RValue(0.5)}));
}

void Plate(CInstance* self, double x, double y, const DialogButton& b) {
    Rh_Call(self, g_fn_draw_sprite_ext,
         {RValue(double(kSpriteButtonPlate)), RValue(0), RValue(x + b.offset), RValue(y + 200), RValue(0.75), RValue(0.75),
          RValue(0), RValue(TintColour(self, b.tint)), RValue(1)});
    Rh_Call(self, g_fn_draw_set_font, {RValue(double(kFontDialog))});
    Rh_Call(self, g_fn_draw_set_colour, {RValue(kColourWhite)});
    // Centres the label on the plate's x. Drawing settings outlast the call, so the last lines put
    // alignment, colour and font back for what is drawn next.
    Rh_Call(self, g_fn_draw_set_halign, {RValue(1)});
    Rh_Call(self, g_fn_draw_text_transformed,
         {RValue(x + b.offset), RValue(y + 182), Rh_Text(b.label), RValue(0.5), RValue(0.5), RValue(0)});
    Rh_Call(self, g_fn_draw_set_halign, {RValue(0)});
    Rh_Call(self, g_fn_draw_set_colour, {RValue(0)});
    Rh_Call(self, g_fn_draw_set_font, {Rh_GetGlobal(g_var_font)});
}

bool Inside(const DialogButton& b, double x, double y, double mx, double my) {
    // Strict on all four sides: with x = 400, Salva answers for mx above 550 and below 690, not at
    // 550 itself.
    return mx > x + b.left && mx < x + b.right && my > y + kRowTop && my < y + kRowBottom;
}

}  // namespace

// The order of the tests is the precedence: recovery wins whatever the sprite, and deletion wins
// over renaming if both flags are set. A project box with neither flag is the unsaved-work
// question, but a message box without a tutorial flag is None and has no buttons.
PopUpLayout Ed_PopUpLayout(CInstance* pop) {
    if (Flag(pop, g_var_recupero)) return PopUpLayout::RecoveryNotice;
    const RValue sprite = Rh_GetBuiltin(pop, g_var_sprite_index);
    if (Rh_Equals(sprite, kSpriteProjectBox)) {
        if (Flag(pop, g_var_elimina_file)) return PopUpLayout::DeleteProject;
        if (Flag(pop, g_var_rinomina_file)) return PopUpLayout::RenameProject;
        return PopUpLayout::UnsavedWork;
    }
    if (Rh_Equals(sprite, kSpriteMessageBox)) {
        if (Flag(pop, g_var_tutorial)) return PopUpLayout::TutorialQuestion;
        if (Flag(pop, g_var_intro_tutorial)) return PopUpLayout::TutorialMessage;
    }
    return PopUpLayout::None;
}

// Ranges within one layout do not overlap, so at most one row matches. With x = 400, mx = 400
// falls between the two buttons of DeleteProject and gives CancelLater; the same gap in
// RenameProject gives Nothing.
PopUpAnswer Ed_PopUpAnswerAt(PopUpLayout layout, double x, double y, double mx, double my) {
    for (const DialogButton& b : kButtons)
        if (b.layout == layout && Inside(b, x, y, mx, my)) return b.answer;
    // Only the delete question closes on a press beside its buttons.
    return layout == PopUpLayout::DeleteProject ? PopUpAnswer::CancelLater : PopUpAnswer::Nothing;
}

// Places the dialog at the middle of the room and records it in self's pop. Test the result for
// null before use, as Ed_OpenMessageBox does.
CInstance* Ed_OpenDialog(CInstance* self, CInstance* other) {
    const RValue pop = Ed_Create(self, other, Rh_Number(Rh_GetBuiltin(self, g_var_room_width)) / 2,
                                 Rh_Number(Rh_GetBuiltin(self, g_var_room_height)) / 2, kObjectPopUp);
    Rh_Set(self, g_var_pop, pop);
    return Rh_InstanceOf(pop);
}

// Call it after creation, since the create event resets texts and flags. It leaves text2, the
// sprite and the other flags as they are.
void Ed_SetDialogMode(CInstance* pop, const std::string& text, const NameIdRecord& flag) {
    Rh_Set(pop, g_var_text, Rh_Text(text));
    Rh_Set(pop, flag, RValue(1));
}

CInstance* Ed_OpenMessageBox(CInstance* self, CInstance* other, const std::string& text, const std::string& text2,
                             const NameIdRecord& flag) {
    CInstance* pop = Ed_OpenDialog(self, other);
    if (!pop) return nullptr;
    Rh_Set(pop, g_var_text, Rh_Text(text));
    Rh_Set(pop, g_var_text2, Rh_Text(text2));
    Rh_Set(pop, flag, RValue(1));
    // Ed_PopUpLayout looks at the two tutorial flags only under this sprite, so the flag alone
    // would not select their layouts.
    Rh_SetBuiltin(pop, g_var_sprite_index, RValue(double(kSpriteMessageBox)));
    return pop;
}

APP_EVENT(kxl_Object_pop_up_Create_0) {
    ArrayOwnerScope owner;
    Rh_Set(self, g_var_text, Rh_Text("Se crei un nuovo progetto il tuo\r\nlavoro attuale verrà cancellato"));
    Rh_Set(self, g_var_text2, Rh_Text("Vuoi salvare il lavoro attuale?"));
    // Ed_PopUpLayout reads five of these, so they need a value before the first draw.
    for (const NameIdRecord* flag : {&g_var_nuovo, &g_var_apri, &g_var_kit, &g_var_chiudi, &g_var_tutorial, &g_var_intro_tutorial,
                                     &g_var_recupero, &g_var_elimina_file, &g_var_rinomina_file, &g_var_file_index})
        Rh_Set(self, *flag, RValue(0));
    // A string here means no kit is open; the destroy event recognises it by its kind.
    Rh_Set(self, g_var_kit_file, Rh_Text(""));
    Rh_SetBuiltin(self, g_var_depth, RValue(-999));
    WriteCrash(self, 0);
}

APP_EVENT(kxl_Object_pop_up_Destroy_0) {
    ArrayOwnerScope owner;
    // A kit the answer did not read is closed here, however the dialog went:
    // the runtime has few text-file handles, and the crash copy needs one.
    const RValue kitFile = Rh_Get(self, g_var_kit_file);
    // The kind is tested first, so a string is not read as a number; a negative handle is left
    // alone.
    if (kitFile.Kind() != VALUE_STRING && Rh_Number(kitFile) >= 0) {
        Rh_Call(self, g_fn_file_text_close, {kitFile});
        Rh_Set(self, g_var_kit_file, RValue(-1));
    }
    WriteCrash(self, 1);
}

APP_EVENT(kxl_Object_pop_up_Alarm_3) {
    // Goes through the destroy event, so the kit file is closed and the mark written on this way
    // out too.
    Rh_Call(self, g_fn_instance_destroy);
}

// Leaves its font, white and centred alignment set for the caller's texts; the caller must put
// them back, as the draw event does.
void Ed_DrawModalPanel(CInstance* self, int font) {
    Rh_Call(self, g_fn_draw_set_alpha, {RValue(0.75)});
    Rh_Call(self, g_fn_draw_rectangle_colour,
         {RValue(0), RValue(0), Rh_GetBuiltin(self, g_var_room_width), Rh_GetBuiltin(self, g_var_room_height),
          RValue(kColourDarkGrey), RValue(kColourDarkGrey), RValue(0), RValue(0), RValue(false)});
    // Back to opaque, or the texts drawn afterwards would be translucent too.
    Rh_Call(self, g_fn_draw_set_alpha, {RValue(1)});
    Rh_Call(self, g_fn_draw_self);
    Rh_Call(self, g_fn_draw_set_font, {RValue(double(font))});
    Rh_Call(self, g_fn_draw_set_colour, {RValue(kColourWhite)});
    Rh_Call(self, g_fn_draw_set_halign, {RValue(1)});
}

APP_EVENT(kxl_Object_pop_up_Draw_73) {
    ArrayOwnerScope owner;
    const double x = Rh_Number(Rh_GetBuiltin(self, g_var_x)), y = Rh_Number(Rh_GetBuiltin(self, g_var_y));
    const PopUpLayout layout = Ed_PopUpLayout(self);
    const bool recovery = Flag(self, g_var_recupero);
    Ed_DrawModalPanel(self, kFontDialog);
    auto text = [&](const NameIdRecord& which, double dy, double scale) {
        Rh_Call(self, g_fn_draw_text_transformed, {RValue(x), RValue(y + dy), Rh_Get(self, which), RValue(scale), RValue(scale), RValue(0)});
    };
    const RValue sprite = Rh_GetBuiltin(self, g_var_sprite_index);
    if (recovery) {
        // Uses the white left by Ed_DrawModalPanel, so it must come before the change to dark
        // grey.
        text(g_var_text, -75, 0.75);
        Rh_Call(self, g_fn_draw_set_colour, {RValue(kColourDarkGrey)});
        text(g_var_text2, 60, 0.7);
    } else {
        if (Rh_Equals(sprite, kSpriteProjectBox)) text(g_var_text, -90, 0.6);
        if (Rh_Equals(sprite, kSpriteMessageBox)) text(g_var_text, -80, 1);
        Rh_Call(self, g_fn_draw_set_colour, {RValue(kColourDarkGrey)});
        text(g_var_text2, 80, 0.7);
    }
    Rh_Call(self, g_fn_draw_set_halign, {RValue(0)});
    Rh_Call(self, g_fn_draw_set_font, {Rh_GetGlobal(g_var_font)});
    // Reset first, then changed below if the mouse is over a button; the other order would lose
    // the hand.
    Rh_Call(self, g_fn_window_set_cursor, {RValue(0)});

    for (const DialogButton& b : kButtons)
        if (b.layout == layout) Plate(self, x, y, b);
    if (layout == PopUpLayout::RenameProject) {
        Rh_Call(self, g_fn_draw_set_colour, {RValue(8421504)});
        Rh_Call(self, g_fn_draw_roundrect_ext,
             {RValue(x - 200), RValue(y + 75), RValue(x + 200), RValue(y + 115), RValue(10), RValue(10), RValue(true)});
        Rh_Call(self, g_fn_draw_set_colour, {RValue(0)});
    }
    const double mx = Rh_Number(Rh_GetBuiltin(self, g_var_mouse_x)), my = Rh_Number(Rh_GetBuiltin(self, g_var_mouse_y));
    for (const DialogButton& b : kButtons)
        if (b.layout == layout && Inside(b, x, y, mx, my)) Rh_Call(self, g_fn_window_set_cursor, {RValue(-21)});

    // Repeated at each draw, so the box is disabled again should something enable it while the
    // dialog stands. Without a controller the step is skipped.
    if (CInstance* editor = Ed_Controller())
        Rh_Script(self, self, kxl_Script_input_text_set_enabled, {Rh_Get(editor, g_var_box), RValue(false)});
}

APP_EVENT(kxl_Object_pop_up_Mouse_4) {
    // Claimed before the answer is worked out, so a press that hits no button is claimed as well.
    Tb_ClaimPress();
    ArrayOwnerScope owner;
    const double x = Rh_Number(Rh_GetBuiltin(self, g_var_x)), y = Rh_Number(Rh_GetBuiltin(self, g_var_y));
    const double mx = Rh_Number(Rh_GetBuiltin(self, g_var_mouse_x)), my = Rh_Number(Rh_GetBuiltin(self, g_var_mouse_y));
    Ed_AnswerPopUp(self, other, Ed_PopUpAnswerAt(Ed_PopUpLayout(self), x, y, mx, my));
}
