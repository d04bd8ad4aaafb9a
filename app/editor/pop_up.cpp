// The editor's modal dialog. Its create event clears the running mark until
// the next step writes it again and its destroy event sets it; while it
// exists it darkens the room, keeps the code box disabled and the editor's
// presses wait. Of its layouts the message box (sprite 64) with one "Ok" is
// drawn and answered here: the recovery notice after a crash and the tour's
// messages.
#include "app/compiled_code.h"
#include "app/editor/editor_screen.h"
#include "runtime/core/array.h"
#include "runtime/core/stack_trace.h"

namespace {

RValue Call(CInstance* self, const char* name, std::initializer_list<RValue> args = {}) {
    return Rh_Call(self, self, name, args);
}

void WriteCrash(CInstance* self, double value) {
    Call(self, "ini_open", {Rh_Text("setting.ini")});
    Call(self, "ini_write_real", {Rh_Text("Orvena"), Rh_Text("Crash"), RValue(value)});
    Call(self, "ini_close");
}

bool IsMessageBox(CInstance* self) { return Rh_Equals(Rh_GetBuiltin(self, g_var_sprite_index), kSpriteMessageBox); }

void Plate(CInstance* self, double x, double y, const char* label, double tint) {
    Call(self, "draw_sprite_ext",
         {RValue(double(kSpriteButtonPlate)), RValue(0), RValue(x), RValue(y + 200), RValue(0.75), RValue(0.75), RValue(0), RValue(tint),
          RValue(1)});
    Call(self, "draw_set_font", {RValue(double(kFontDialog))});
    Call(self, "draw_set_colour", {RValue(kColourWhite)});
    Call(self, "draw_set_halign", {RValue(1)});
    Call(self, "draw_text_transformed", {RValue(x), RValue(y + 182), Rh_Text(label), RValue(0.5), RValue(0.5), RValue(0)});
    Call(self, "draw_set_halign", {RValue(0)});
    Call(self, "draw_set_colour", {RValue(0)});
    Call(self, "draw_set_font", {Rh_GetGlobal(g_var_font)});
}

}  // namespace

void kxl_Object_pop_up_Create_0(CInstance* self, CInstance*, CCode*, RValue*) {
    StackTraceFrame frame("kxl_Object_pop_up_Create_0", 0);
    ArrayOwnerScope owner;
    Rh_Set(self, g_var_text, Rh_Text("Se crei un nuovo progetto il tuo\r\nlavoro attuale verrà cancellato"));
    Rh_Set(self, g_var_text2, Rh_Text("Vuoi salvare il lavoro attuale?"));
    for (const NameIdRecord* flag : {&g_var_nuovo, &g_var_apri, &g_var_kit, &g_var_chiudi, &g_var_tutorial, &g_var_intro_tutorial,
                                     &g_var_recupero, &g_var_elimina_file, &g_var_rinomina_file, &g_var_file_index})
        Rh_Set(self, *flag, RValue(0));
    Rh_Set(self, g_var_kit_file, Rh_Text(""));
    Rh_SetBuiltin(self, g_var_depth, RValue(-999));
    WriteCrash(self, 0);
}

void kxl_Object_pop_up_Destroy_0(CInstance* self, CInstance*, CCode*, RValue*) {
    StackTraceFrame frame("kxl_Object_pop_up_Destroy_0", 0);
    WriteCrash(self, 1);
}

void kxl_Object_pop_up_Alarm_3(CInstance* self, CInstance*, CCode*, RValue*) {
    StackTraceFrame frame("kxl_Object_pop_up_Alarm_3", 0);
    Call(self, "instance_destroy");
}

void kxl_Object_pop_up_Draw_73(CInstance* self, CInstance*, CCode*, RValue*) {
    StackTraceFrame frame("kxl_Object_pop_up_Draw_73", 0);
    ArrayOwnerScope owner;
    const double x = Rh_Number(Rh_GetBuiltin(self, g_var_x)), y = Rh_Number(Rh_GetBuiltin(self, g_var_y));
    const bool recovery = Rh_Equals(Rh_Get(self, g_var_recupero), 1);
    Call(self, "draw_set_alpha", {RValue(0.75)});
    Call(self, "draw_rectangle_colour",
         {RValue(0), RValue(0), Rh_GetBuiltin(self, g_var_room_width), Rh_GetBuiltin(self, g_var_room_height),
          RValue(kColourDarkGrey), RValue(kColourDarkGrey), RValue(0), RValue(0), RValue(false)});
    Call(self, "draw_set_alpha", {RValue(1)});
    Call(self, "draw_self");
    Call(self, "draw_set_font", {RValue(double(kFontDialog))});
    Call(self, "draw_set_colour", {RValue(kColourWhite)});
    Call(self, "draw_set_halign", {RValue(1)});
    auto text = [&](const NameIdRecord& which, double dy, double scale) {
        Call(self, "draw_text_transformed", {RValue(x), RValue(y + dy), Rh_Get(self, which), RValue(scale), RValue(scale), RValue(0)});
    };
    if (recovery) {
        text(g_var_text, -75, 0.75);
        Call(self, "draw_set_colour", {RValue(kColourDarkGrey)});
        text(g_var_text2, 60, 0.7);
    } else {
        if (!IsMessageBox(self)) text(g_var_text, -90, 0.6);
        if (IsMessageBox(self)) text(g_var_text, -80, 1);
        Call(self, "draw_set_colour", {RValue(kColourDarkGrey)});
        text(g_var_text2, 80, 0.7);
    }
    Call(self, "draw_set_halign", {RValue(0)});
    Call(self, "draw_set_font", {Rh_GetGlobal(g_var_font)});
    Call(self, "window_set_cursor", {RValue(0)});
    if (IsMessageBox(self)) {
        const RValue green = Call(self, "make_color_hsv", {RValue(100), RValue(200), RValue(210)});
        if (Rh_Equals(Rh_Get(self, g_var_intro_tutorial), 1) || recovery) Plate(self, x, y, "Ok", Rh_Number(green));
        const double mx = Rh_Number(Rh_GetBuiltin(self, g_var_mouse_x)), my = Rh_Number(Rh_GetBuiltin(self, g_var_mouse_y));
        if (mx > x - 68 && mx < x + 68 && my > y + 170 && my < y + 227) Call(self, "window_set_cursor", {RValue(-21)});
    }
    if (CInstance* editor = Ed_Controller())
        Rh_Script(self, self, kxl_Script_input_text_set_enabled, {Rh_Get(editor, g_var_box), RValue(false)});
}

void kxl_Object_pop_up_Mouse_4(CInstance* self, CInstance*, CCode*, RValue*) {
    StackTraceFrame frame("kxl_Object_pop_up_Mouse_4", 0);
    ArrayOwnerScope owner;
    if (!IsMessageBox(self)) return;
    if (!Rh_Equals(Rh_Get(self, g_var_intro_tutorial), 1) && !Rh_Equals(Rh_Get(self, g_var_recupero), 1)) return;
    const double x = Rh_Number(Rh_GetBuiltin(self, g_var_x)), y = Rh_Number(Rh_GetBuiltin(self, g_var_y));
    const double mx = Rh_Number(Rh_GetBuiltin(self, g_var_mouse_x)), my = Rh_Number(Rh_GetBuiltin(self, g_var_mouse_y));
    if (mx > x - 68 && mx < x + 68 && my > y + 170 && my < y + 227) Call(self, "instance_destroy");
}
