// The font category: ten font names a program can use, each an item with a
// two-line sample of the alphabet in that very font. A press inserts the name
// and a blank at the code box's cursor; the palette closes through the press
// anywhere once the items are older than the press that opened them.
//
// The preview fonts are loaded the first time the category opens and kept
// for the rest of the run (the global `font_anteprima`): an opening hands the
// same ten fonts to its new items, so opening the category again and again
// adds no fonts. A file that cannot be loaded leaves the failure value of
// `font_add`, and the sample shows in the runtime's default font.
#include <string>

#include "app/base/app_event.h"
#include "app/compiled_code.h"
#include "app/editor/palette.h"
#include "app/widgets/text_box.h"
#include "runtime/core/array.h"
#include "runtime/core/stack_trace.h"

namespace {

constexpr double kYoungSteps = 10;
constexpr double kPurple = 8388736, kYellow = 65535;

struct FontItem {
    const char* name;
    double dx, dy;
};
// In the order the bar creates them, offsets from the category icon.
constexpr FontItem kFontItems[] = {
    {"Comic Sans", -345, 110},      {"Brush Script", -345, 215}, {"Chiller", -345, 320},
    {"Gigi", -345, 425},            {"Old English Text", -345, 530}, {"Tahoma", 285, 110},
    {"Times new Roman", 285, 215},  {"Verdana", 285, 320},       {"Arial", 285, 425},
    {"Bauhaus 93", 285, 530},
};
constexpr int kFontItemCount = int(std::size(kFontItems));

const char* const kSample =
    "1 2 3 4 5 6 7 8 9 - a b c d e f g h i j k l m n o p q r s t u v\r\n"
    "x y z - A B C D E F G H I J K L M N O P Q R S U V X Y Z";

std::string FontFile(const char* name) {
    std::string file = name;
    for (char& c : file)
        if (c == ' ') c = '_';
    return file + ".ttf";
}

// The ten preview fonts of this run, loaded on the first opening.
RValue PreviewFont(CInstance* self, int k) {
    const RValue kept = Rh_GetGlobal(g_var_font_anteprima);
    if (kept.Kind() != VALUE_ARRAY) {
        for (int i = kFontItemCount - 1; i >= 0; --i)
            Rh_SetGlobal(g_var_font_anteprima,
                         Rh_Call(self, g_fn_font_add,
                                  {Rh_Text(FontFile(kFontItems[i].name)), RValue(20), RValue(false), RValue(false),
                                   RValue(32), RValue(128)}),
                         i);
    }
    return Rh_GetGlobal(g_var_font_anteprima, k);
}

bool HasPreview(CInstance* self) {
    const RValue font = Rh_Get(self, g_var_font);
    return !(font.Kind() == VALUE_STRING && Rh_String(font) == "no font");
}

}  // namespace

void Pal_LayOutFonts(CInstance* self, double x, double y) {
    for (int k = 0; k < kFontItemCount; ++k) {
        const RValue item = Ed_Create(self, self, x + kFontItems[k].dx, y + kFontItems[k].dy, kObjectFontInt);
        CInstance* w = Rh_InstanceOf(item);
        if (!w) continue;
        Rh_Set(w, g_var_text, Rh_Text(kFontItems[k].name));
        Rh_Set(w, g_var_i, RValue(double(k)));
        Rh_Set(w, g_var_font, PreviewFont(self, k));
    }
}

APP_EVENT(kxl_Object_font_int_Create_0) {
    Rh_SetBuiltin(self, g_var_image_speed, RValue(0));
    Rh_Set(self, g_var_text, Rh_Text("unknown function"));
    Rh_Set(self, g_var_time, RValue(0));
    Rh_Set(self, g_var_i, RValue(0));
    Rh_Set(self, g_var_font, Rh_Text("no font"));
    Rh_Set(self, g_var_enter, RValue(0));
}

APP_EVENT(kxl_Object_font_int_Step_0) {
    Rh_Set(self, g_var_time, RValue(Rh_Real(self, g_var_time) + 1));
}

APP_EVENT(kxl_Object_font_int_Mouse_53) {
    if (!(Rh_Real(self, g_var_time) > kYoungSteps)) return;
    Pal_ClosePalette(self);
    Rh_Call(self, g_fn_instance_destroy, {RValue(double(kObjectFontInt))});
}

APP_EVENT(kxl_Object_font_int_Mouse_10) {
    Rh_Set(self, g_var_enter, RValue(1));
    Rh_SetGlobal(g_var_ms_enter, RValue(1));
}

APP_EVENT(kxl_Object_font_int_Mouse_11) {
    Rh_Set(self, g_var_enter, RValue(0));
    Rh_SetGlobal(g_var_ms_enter, RValue(0));
}

APP_EVENT(kxl_Object_font_int_Mouse_4) {
    Tb_ClaimPress();
    ArrayOwnerScope owner;
    const RValue text = Rh_Get(self, g_var_text);
    Rh_SetGlobal(g_var_snippet_function, text);
    const std::string inserted = Rh_String(text) + " ";
    Pal_InsertAtCursor(self, inserted);
}

APP_EVENT(kxl_Object_font_int_Draw_0) {
    ArrayOwnerScope owner;
    Pal_HandWhenPointed(self);
    if (Rh_String(Rh_Get(self, g_var_text)) == kFontItems[0].name)
        Rh_Call(self, g_fn_draw_sprite,
                 {RValue(double(kSpriteFontList)), RValue(0), RValue(Pal_Builtin(self, g_var_room_width) / 2), RValue(50)});
    Rh_Call(self, g_fn_draw_self);
}

APP_EVENT(kxl_Object_font_int_Draw_73) {
    ArrayOwnerScope owner;
    Rh_Call(self, g_fn_draw_self);
    const RValue text = Rh_Get(self, g_var_text);
    const double x = Pal_Builtin(self, g_var_x), y = Pal_Builtin(self, g_var_y);
    if (Rh_Equals(Rh_Get(self, g_var_enter), 1)) {
        const double len = Rh_Number(Rh_Call(self, g_fn_string_width, {text}));
        Rh_Set(self, g_var_len, RValue(len));
        Rh_Call(self, g_fn_draw_sprite_ext, {RValue(double(kSpriteFunctionLabel)), RValue(0), RValue(650), RValue(650),
                                           RValue(1), RValue(1), RValue(0), RValue(kPurple), RValue(1)});
        Rh_Set(self, g_var_len2, RValue(len));
        Rh_Call(self, g_fn_draw_sprite_ext, {RValue(double(kSpriteFunctionLabelBody)), RValue(0), RValue(677), RValue(651),
                                           RValue(len), RValue(1), RValue(0), RValue(kPurple), RValue(1)});
        Rh_Call(self, g_fn_draw_sprite_ext, {RValue(double(kSpriteFunctionLabel)), RValue(0), RValue(704 + len), RValue(650),
                                           RValue(-1), RValue(1), RValue(0), RValue(kPurple), RValue(1)});
        Rh_Call(self, g_fn_draw_set_colour, {RValue(kColourWhite)});
        // Five copies a quarter pixel apart make the white name a little bolder.
        for (double a = 0; a < 360; a += 72)
            Rh_Call(self, g_fn_draw_text_transformed,
                     {RValue(675 + Rh_Number(Rh_Call(self, g_fn_lengthdir_x, {RValue(0.25), RValue(a)}))),
                      RValue(660 + Rh_Number(Rh_Call(self, g_fn_lengthdir_y, {RValue(0.25), RValue(a)}))), text, RValue(1),
                      RValue(1), RValue(0)});
        Rh_Call(self, g_fn_draw_set_colour, {RValue(0)});
        Rh_Call(self, g_fn_draw_set_font, {Rh_GetGlobal(g_var_font)});
        Rh_Call(self, g_fn_draw_sprite_ext,
                 {Rh_GetBuiltin(self, g_var_sprite_index), RValue(0), RValue(x), RValue(y), Rh_GetBuiltin(self, g_var_image_xscale),
                  Rh_GetBuiltin(self, g_var_image_yscale), RValue(0), RValue(kYellow), RValue(0.75)});
    }
    if (HasPreview(self)) {
        Rh_Call(self, g_fn_draw_set_font, {Rh_Get(self, g_var_font)});
        Rh_Call(self, g_fn_draw_text_transformed,
                 {RValue(x - 290), RValue(y - 30), Rh_Text(kSample), RValue(0.73), RValue(0.73), RValue(0)});
        Rh_Call(self, g_fn_draw_set_font, {Rh_GetGlobal(g_var_font)});
    }
}
