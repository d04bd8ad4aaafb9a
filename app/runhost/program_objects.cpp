// The small records a running program keeps beside its elements, each an
// instance whose variables the command families fill and read:
//  - `oggetto`, the definition of a user object: its name and the default
//    properties its elements start from ("*" marks one not given). It draws
//    itself, takes a numbered picture from its IMMAGINE text, and keeps the
//    left button's state over it ("2" pressed, "1" held, "0" released or
//    left);
//  - `puntatore1` and `puntatore2`, the probes that comparing commands
//    place on two elements; one left behind destroys itself a step later;
//  - `classe_tasto`, a class of on-screen keys with their default settings;
//  - `tabella`, a table of 200 rows by 16 columns of texts.
#include <string>

#include "app/base/app_event.h"
#include "app/compiled_code.h"
#include "app/runhost/runhost.h"
#include "app/base/runhost_glue.h"
#include "runtime/core/stack_trace.h"

namespace {

constexpr int kTableRows = 200;
constexpr int kTableColumns = 16;
// The label colour of a key class: red, green and blue 192.
constexpr double kKeyLabelColour = 12632256;

void CharacterCodes(CInstance* self, CInstance* other) {
    RValue ignored;
    kxl_Script_chr_to_ord(self, other, ignored, 0, nullptr);
}

// The definition's IMMAGINE text when it starts with a digit, compared with
// the character codes its create event gave it.
bool StartsWithDigit(CInstance* self, const RValue& picture) {
    if (picture.Kind() != VALUE_STRING) return false;
    const std::string text = Rh_String(picture);
    if (text.empty()) return false;
    const double code = double(static_cast<unsigned char>(text[0]));
    const NameIdRecord* const digits[] = {&g_var_numero_zero, &g_var_numero_1, &g_var_numero_2, &g_var_numero_3,
                                          &g_var_numero_4,    &g_var_numero_5, &g_var_numero_6, &g_var_numero_7,
                                          &g_var_numero_8,    &g_var_numero_9};
    for (const NameIdRecord* digit : digits)
        if (Rh_Equals(Rh_Get(self, *digit), code)) return true;
    return false;
}

}  // namespace

#define PROGRAM_OBJECT_EVENT(object, name) APP_EVENT(kxl_Object_##object##_##name)

PROGRAM_OBJECT_EVENT(oggetto, Create_0) {
    const RValue unset = Rh_Text("*");
    for (const NameIdRecord* field :
         {&g_var_xx, &g_var_yy, &g_var_nome, &g_var_classe, &g_var_blend, &g_var_alpha, &g_var_angle, &g_var_dir,
          &g_var_sp, &g_var_xscale, &g_var_yscale, &g_var_z, &g_var_spr_index, &g_var_img_speed, &g_var_img_index,
          &g_var_timer_1, &g_var_timer_2, &g_var_timer_3, &g_var_timer_4})
        Rh_Set(self, *field, unset);
    Rh_Set(self, g_var_vari_size, RValue(0));
    Rh_Set(self, g_var_vari, RValue(0), 0);
    Rh_Set(self, g_var_val, RValue(0), 0);
    CharacterCodes(self, other);
}

PROGRAM_OBJECT_EVENT(oggetto, Draw_0) {
    // The definition has no stand-in picture: a number that names no sprite
    // leaves it undrawn instead of ending the run.
    if (Rh_True(Rh_Call(self, other, g_fn_sprite_exists, {Rh_GetBuiltin(self, g_var_sprite_index)})))
        Rh_Call(self, other, g_fn_draw_self);
    const RValue picture = Rh_Get(self, g_var_immagine);
    if (!StartsWithDigit(self, picture)) return;
    RValue number, argument = picture;
    RValue* args[1] = {&argument};
    kxl_Script_string_is_real(self, other, number, 1, args);
    // A text that starts with a digit but is no number keeps the picture.
    if (number.Kind() != VALUE_STRING) Rh_SetBuiltin(self, g_var_sprite_index, RValue(Rh_Number(number)));
}

// The left button over the definition: every held step says "1", so only
// the step of the press itself shows "2".
PROGRAM_OBJECT_EVENT(oggetto, Mouse_4) {
    Rh_Set(self, g_var_stato, Rh_Text("2"));
}
PROGRAM_OBJECT_EVENT(oggetto, Mouse_0) {
    Rh_Set(self, g_var_stato, Rh_Text("1"));
}
PROGRAM_OBJECT_EVENT(oggetto, Mouse_11) {
    Rh_Set(self, g_var_stato, Rh_Text("0"));
}
PROGRAM_OBJECT_EVENT(oggetto, Mouse_56) {
    Rh_Set(self, g_var_stato, Rh_Text("0"));
}

// A probe lives one step unless the command that placed it takes it away.
PROGRAM_OBJECT_EVENT(puntatore1, Create_0) {
    Rh_SetBuiltin(self, g_var_alarm, RValue(1), 0);
}
PROGRAM_OBJECT_EVENT(puntatore1, Alarm_0) {
    Rh_Call(self, other, g_fn_instance_destroy);
}
PROGRAM_OBJECT_EVENT(puntatore2, Create_0) {
    Rh_SetBuiltin(self, g_var_alarm, RValue(1), 0);
}
PROGRAM_OBJECT_EVENT(puntatore2, Alarm_0) {
    Rh_Call(self, other, g_fn_instance_destroy);
}

PROGRAM_OBJECT_EVENT(classe_tasto, Create_0) {
    const RValue unset = Rh_Text("*");
    Rh_Set(self, g_var_nome, unset);
    Rh_Set(self, g_var_etichetta, unset);
    Rh_Set(self, g_var_blend, RValue(0));
    Rh_Set(self, g_var_colore_testo, RValue(kKeyLabelColour));
    for (const NameIdRecord* setting : {&g_var_xscale, &g_var_yscale, &g_var_alpha, &g_var_xx, &g_var_yy})
        Rh_Set(self, *setting, unset);
}

// Every cell starts as the empty text; a row is an array of its columns,
// so `arr`[row][column] reads a cell.
PROGRAM_OBJECT_EVENT(tabella, Create_0) {
    ArrayOwnerScope owner;
    CharacterCodes(self, other);
    const RValue empty = Rh_Text("");
    for (int a = 0; a < kTableRows; ++a)
        Rh_Set(self, g_var_arr, Rh_Call(self, other, g_fn_array_create, {RValue(kTableColumns), empty}), a);
    Rh_Set(self, g_var_a, RValue(0));
    Rh_Set(self, g_var_b, RValue(kTableColumns));
    Rh_Set(self, g_var_nome, empty);
}
