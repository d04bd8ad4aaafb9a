// The colour page: thirty swatches, each the colour its name draws in a
// program. Pointing at one lifts it and shows its numbers and its name; a
// press inserts the name at the code box's cursor; a press anywhere once the
// page has been drawn more than ten times closes it. The item's colour
// number (`image_blend`) is all it knows: text and tooltip are looked up.
#include "app/base/app_event.h"
#include "app/compiled_code.h"
#include "app/editor/palette.h"
#include "app/editor/palette_tables.h"
#include "app/widgets/text_box.h"
#include "runtime/core/array.h"
#include "runtime/core/stack_trace.h"

namespace {

// Handles the life of the swatches that the bar lays out, with `image_blend` as the key from which
// Row finds the table entry for a press or a label. Drawing also counts each swatch's age, which
// the global press checks before it closes the page. Entering and leaving pass the `enter` mark
// around so that one swatch at a time draws its label. Insertion and closing run through the
// palette's shared helpers, which also clear the bar's selection.
constexpr double kYoungFrames = 10;
// The swatches with these two numbers also draw what lies behind the page, the first the panel and
// the second a pale sheet. Each is thus drawn once a frame and not once per swatch, as long as
// both colours stay in the table.
constexpr double kRosso = 255, kNero = 0;
constexpr double kPurple = 8388736;

RValue Num(double value) { return RValue(value); }

// Negative when the table does not know the number; callers then keep the text they already have.
int Row(CInstance* self) { return palette::ColourOfNumber(Pal_Builtin(self, g_var_image_blend)); }

}  // namespace

APP_EVENT(kxl_Object_color_icon_Create_0) {
    Rh_Set(self, g_var_time, Num(0));
    Rh_SetBuiltin(self, g_var_image_angle, Num(5));
    Rh_Set(self, g_var_enter, Num(0));
}

APP_EVENT(kxl_Object_color_icon_Mouse_10) {
    // Measured from the starting height, so entering again and again cannot make the swatch climb.
    Rh_SetBuiltin(self, g_var_y, Num(Pal_Builtin(self, g_var_ystart) - 2));
    // The next swatch may be entered before the last one is left, so the mark is taken from all of
    // them first.
    Ed_ForEach(self, kObjectColorIcon, [](CInstance* item) { Rh_Set(item, g_var_enter, Num(0)); });
    Rh_Set(self, g_var_enter, Num(1));
    Rh_SetGlobal(g_var_ms_enter, Num(1));
}

APP_EVENT(kxl_Object_color_icon_Mouse_11) {
    Rh_SetBuiltin(self, g_var_y, Rh_GetBuiltin(self, g_var_ystart));
    Rh_Set(self, g_var_enter, Num(0));
    // If the pointer is already on a neighbour, that swatch's draw event switches the hand on
    // again.
    Rh_SetGlobal(g_var_ms_enter, Num(0));
}

APP_EVENT(kxl_Object_color_icon_Mouse_4) {
    Tb_ClaimPress();
    ArrayOwnerScope owner;
    const int row = Row(self);
    if (row >= 0) Rh_Set(self, g_var_text, Rh_Text(palette::ColourAt(row).text));
    const RValue text = Rh_Get(self, g_var_text);
    Rh_SetGlobal(g_var_snippet_function, text);
    // This also closes the palette and enables the box, so no closing follows here.
    Pal_InsertAtCursor(self, Rh_String(text));
}

APP_EVENT(kxl_Object_color_icon_Mouse_53) {
    // An age of 10 is still too young and 11 closes. Without this, the press that opened the page
    // could close it at once.
    if (!(Rh_Real(self, g_var_time) > kYoungFrames)) return;
    Pal_ClosePalette(self);
    Rh_Call(self, g_fn_instance_destroy, {Num(kObjectColorIcon)});
}

APP_EVENT(kxl_Object_color_icon_Draw_0) {
    // Age counts drawn frames, so a swatch that is not drawn does not grow older.
    Rh_Set(self, g_var_time, Num(Rh_Real(self, g_var_time) + 1));
    if (Pal_Builtin(self, g_var_image_blend) == kRosso)
        Rh_Call(self, g_fn_draw_sprite, {Num(kSpritePalettePanel), Num(0), Num(550), Num(50)});
    Pal_HandWhenPointed(self);
}

APP_EVENT(kxl_Object_color_icon_Draw_73) {
    ArrayOwnerScope owner;
    const RValue blend = Rh_GetBuiltin(self, g_var_image_blend);
    const double x = Pal_Builtin(self, g_var_x), y = Pal_Builtin(self, g_var_y);
    if (Rh_Number(blend) == kNero) {
        // The alpha applies to all later drawing, hence the return to 1 right after the rectangle.
        Rh_Call(self, g_fn_draw_set_alpha, {Num(0.25)});
        Rh_Call(self, g_fn_draw_rectangle_colour, {Num(227), Num(85), Num(874), Num(626), Num(kColourWhite), Num(0),
                                                 Num(kColourWhite), Num(0), RValue(false)});
        Rh_Call(self, g_fn_draw_set_alpha, {Num(1)});
    }
    // A shadow: the same sprite at the same tilt, 2 pixels lower and halfway to black, so a
    // channel of 200 becomes 100. It must come before draw_self, which covers all but its edge.
    Rh_Call(self, g_fn_draw_sprite_ext, {Rh_GetBuiltin(self, g_var_sprite_index), Num(0), Num(x), Num(y + 2), Num(1),
                                       Num(1), Rh_GetBuiltin(self, g_var_image_angle),
                                       Rh_Call(self, g_fn_merge_color, {Num(0), blend, Num(0.5)}), Num(1)});
    Rh_Call(self, g_fn_draw_self);
    if (!Rh_Equals(Rh_Get(self, g_var_enter), 1)) return;

    const int row = Row(self);
    if (row >= 0) {
        Rh_Set(self, g_var_text, Rh_Text(palette::ColourAt(row).text));
        Rh_Set(self, g_var_text2, Rh_Text(palette::ColourAt(row).tooltip));
    }
    const RValue text = Rh_Get(self, g_var_text);
    // Sizes the white box only; the label is measured separately once its font is set.
    const double w = Rh_Number(Rh_Call(self, g_fn_string_width, {text}));
    Rh_Call(self, g_fn_draw_set_alpha, {Num(0.85)});
    Rh_Call(self, g_fn_draw_rectangle_colour, {Num(950), Num(375), Num(1025 + w), Num(500), Num(kColourWhite),
                                             Num(kColourWhite), Num(kColourWhite), Num(kColourWhite), RValue(false)});
    Rh_Call(self, g_fn_draw_set_alpha, {Num(1)});
    Rh_Call(self, g_fn_draw_text, {Num(970), Num(385), Rh_Get(self, g_var_text2)});
    const RValue col = Rh_Call(self, g_fn_merge_color, {Num(kPurple), Num(16776960), Num(0.25)});
    Rh_Set(self, g_var_col, col);
    Rh_Call(self, g_fn_draw_sprite_ext, {Num(kSpriteLabelEnd), Num(0), Num(960), Num(450), Num(1), Num(1), Num(0), col, Num(1)});
    Rh_Call(self, g_fn_draw_set_font, {Rh_GetGlobal(g_var_font)});
    // Taken after the font change, because the label's pieces must fit the text as it will be
    // drawn.
    const double len = Rh_Number(Rh_Call(self, g_fn_string_width, {text}));
    Rh_Set(self, g_var_len, Num(len));
    Rh_Call(self, g_fn_draw_sprite_ext,
             {Num(kSpriteLabelEnd), Num(0), Num(960), Num(450), Num(1), Num(1), Num(0), Num(kPurple), Num(1)});
    Rh_Set(self, g_var_len2, Num(len));
    // The middle piece is stretched to the text's width between two ends of 27 pixels. For a width
    // of 100 it runs from 987 to 1087, and the right end, mirrored by the scale of -1, is placed
    // at 1114.
    Rh_Call(self, g_fn_draw_sprite_ext,
             {Num(kSpriteLabelMiddle), Num(0), Num(987), Num(451), Num(len), Num(1), Num(0), Num(kPurple), Num(1)});
    Rh_Call(self, g_fn_draw_sprite_ext,
             {Num(kSpriteLabelEnd), Num(0), Num(1014 + len), Num(450), Num(-1), Num(1), Num(0), Num(kPurple), Num(1)});
    Rh_Call(self, g_fn_draw_set_colour, {Num(kColourWhite)});
    Pal_DrawBoldText(self, 985, 460, text);
    Rh_Call(self, g_fn_draw_set_colour, {Num(0)});
    Rh_Call(self, g_fn_draw_set_font, {Rh_GetGlobal(g_var_font)});
}
