// The page under the code box: the white code area, the gutter with the line
// numbers, the band of the cursor's line and the reading aids the options
// choose; the dimming overlay; and the pointer's event that hands the code
// box the keyboard. The draws read the program's text (`message_box`, the
// slides) and never write it: the code box hands it over as it edits.
#include <cmath>
#include <string>

#include "app/base/app_event.h"
#include "app/compiled_code.h"
#include "app/editor/editor_screen.h"
#include "app/editor/hint_bar.h"
#include "app/editor/palette.h"
#include "app/interpreter/command_rows.h"
#include "app/widgets/text_box.h"
#include "runtime/core/array.h"
#include "runtime/core/stack_trace.h"

namespace {

constexpr double kRuleLeft = 8421504, kRuleRight = 12632256;
constexpr double kBandOrange = 4235519;

bool StandingBy(CInstance* self) { return Rh_Equals(Rh_Get(self, g_var_altra_finestra_aperta), 1); }

double BackgroundColour(CInstance* self) {
    return double(int64_t(Rh_Number(Rh_Script(self, self, kxl_Script___background_get_colour, {}))));
}

int64_t g_pageDraws = 0;

}  // namespace

int64_t Ed_PageDraws() { return g_pageDraws; }

double Ed_FirstLineNumber(CInstance* self) {
    double lines = 0;
    for (double k = 1; k < Rh_Real(self, g_var_slide_index); k += 1) {
        const std::string slide = Rh_String(Rh_Get(self, g_var_slide_text, int(k)));
        if (slide.empty()) continue;
        double feeds = 0;
        for (char c : slide) feeds += c == '\n';
        lines += feeds + (slide.back() == '\n' ? 0 : 1);
    }
    return 1 + lines;
}

namespace {

void SetVisible(CInstance* self, int object, bool visible) {
    Ed_ForEach(self, object, [&](CInstance* w) { Rh_SetBuiltin(w, g_var_visible, RValue(visible)); });
}

void DirectionGameMode(CInstance* self, CInstance* other) {
    const RValue text = Rh_Script(self, other, kxl_Script_input_text_get_text, {Rh_Get(self, g_var_box)});
    static const char* const kUseGame = Command_Of(cmd::UsaGiocoDelleDirezioni).words;
    if (Rh_Number(Rh_Call(self, g_fn_string_count, {Rh_Text(kUseGame), text})) >= 1) {
        if (!Ed_Exists(self, kObjectGiocoMovIntCtrl)) Ed_Create(self, other, 0, 0, kObjectGiocoMovIntCtrl);
        SetVisible(self, kObjectFolderInt, false);
        SetVisible(self, kObjectIconaGen, false);
        Ed_ForEach(self, kObjectIconaGen, [](CInstance* w) {
            if (Rh_Equals(Rh_GetBuiltin(w, g_var_image_index), 2)) Rh_SetBuiltin(w, g_var_visible, RValue(true));
        });
        if (!Ed_Exists(self, kObjectTutorialCtrl)) Ed_Create(self, other, 0, 0, kObjectTutorialCtrl);
        if (!Ed_Exists(self, kObjectTastoEsciTutorial)) Ed_Create(self, other, 1185, 23, kObjectTastoEsciTutorial);
        return;
    }
    Rh_Call(self, g_fn_instance_destroy, {RValue(double(kObjectGiocoMovIntCtrl))});
    SetVisible(self, kObjectTastoOpzioni, true);
    if (!Rh_Equals(Rh_GetBuiltin(self, g_var_os_type), 1)) SetVisible(self, kObjectFolderInt, true);
    SetVisible(self, kObjectIconaGen, true);
    Rh_Call(self, g_fn_instance_destroy, {RValue(double(kObjectTutorialCtrl))});
    Rh_Call(self, g_fn_instance_destroy, {RValue(double(kObjectTastoEsciTutorial))});
}

// The pointer's shape: the text beam over the code while nothing else lies
// over it (the code box's menu opens only then), the hand over a palette
// item the pointer is on, the arrow elsewhere.
void MouseCursor(CInstance* self) {
    const double mx = Rh_Number(Rh_GetBuiltin(self, g_var_mouse_x)), my = Rh_Number(Rh_GetBuiltin(self, g_var_mouse_y));
    const double roomWidth = Rh_Number(Rh_GetBuiltin(self, g_var_room_width));
    const double roomHeight = Rh_Number(Rh_GetBuiltin(self, g_var_room_height));
    if (!(my >= 50 && mx <= roomWidth - 20 && my <= roomHeight - 50)) {
        Rh_Call(self, g_fn_window_set_cursor, {RValue(0)});
        return;
    }
    bool palette = false;
    for (int object : kPaletteItemObjects) palette = palette || Ed_Exists(self, object);
    const RValue special = Rh_GetGlobal(g_var_special_int_ms);
    if (palette || Rh_Equals(special, 1)) {
        Rh_Call(self, g_fn_window_set_cursor, {RValue(Rh_Equals(Rh_GetGlobal(g_var_ms_enter), 1) ? -21 : 0)});
    } else if (Rh_Equals(special, 0) && !Ed_Exists(self, kObjectTastoCopia) && !Ed_Exists(self, kObjectUpdateCtrl) &&
               !Ed_Exists(self, kObjectPopUp)) {
        Rh_Call(self, g_fn_window_set_cursor, {RValue(-4)});
    }
}

// The window keeps the room's 13 : 7 proportions when the user resizes it,
// unless it is as wide as the display. The height is measured against the
// one that goes with the window's width now, so a change of the width alone
// snaps it too (the height kept from the last width would match, and leave
// the picture stretched). It asks once for each size it finds: a window
// manager that refuses the height must not make the code box redraw its
// surface on every frame.
int g_askedWidth = -1, g_askedHeight = -1;

void KeepProportions(CInstance* self) {
    const double width = Rh_Number(Rh_Call(self, g_fn_window_get_width)), height = Rh_Number(Rh_Call(self, g_fn_window_get_height));
    if (std::floor(height) == std::floor(width / 100 * 53.84615384615385) ||
        width == Rh_Number(Rh_Call(self, g_fn_display_get_width)))
        return;
    if (int(width) == g_askedWidth && int(height) == g_askedHeight) return;
    g_askedWidth = int(width);
    g_askedHeight = int(height);
    Rh_Set(self, g_var_w_height, RValue(width / 100 * 53.84615384615385));
    Rh_Call(self, g_fn_window_set_size, {RValue(width), Rh_Get(self, g_var_w_height)});
    if (CInstance* box = Rh_InstanceOf(Rh_Call(self, g_fn_instance_find, {RValue(double(kObjectInputText)), RValue(0)})))
        Rh_Call(self, g_fn_surface_free, {Rh_Get(box, g_var_sf_main)});
}

}  // namespace

APP_EVENT(kxl_Object_editor_ctrl_Draw_0) {
    ArrayOwnerScope owner;
    if (StandingBy(self)) return;
    ++g_pageDraws;
    const double roomWidth = Rh_Number(Rh_GetBuiltin(self, g_var_room_width));
    const double roomHeight = Rh_Number(Rh_GetBuiltin(self, g_var_room_height));
    const bool dyslexia = Rh_True(Rh_GetGlobal(g_var_dislessia));
    Rh_Call(self, g_fn_draw_set_valign, {RValue(0)});
    Rh_Call(self, g_fn_draw_set_colour, {RValue(kColourWhite)});
    Rh_Call(self, g_fn_draw_rectangle, {RValue(45), RValue(45), RValue(roomWidth), RValue(roomHeight), RValue(false)});
    Rh_Call(self, g_fn_draw_set_alpha, {RValue(0.8)});
    Rh_Call(self, g_fn_draw_rectangle, {RValue(0), RValue(45), RValue(42), RValue(roomHeight), RValue(false)});
    Rh_Call(self, g_fn_draw_set_alpha, {RValue(1)});
    Rh_Set(self, g_var_evid, Rh_Call(self, g_fn_make_colour_rgb, {RValue(246), RValue(255), RValue(204)}));
    Rh_Set(self, g_var_evid2, Rh_Call(self, g_fn_make_colour_rgb, {RValue(232), RValue(255), RValue(204)}));
    if (Rh_Number(Rh_GetBuiltin(self, g_var_mouse_y)) > 50) {
        const double cursorY = Rh_Number(Rh_GetGlobal(g_var_cursor_y));
        const RValue top = Rh_Get(self, g_var_evid), bottom = Rh_Get(self, g_var_evid2);
        Rh_Call(self, g_fn_draw_rectangle_colour,
             {RValue(45), RValue(cursorY + (dyslexia ? 51 : 50)), RValue(roomWidth), RValue(cursorY + (dyslexia ? 67 : 65)),
              top, top, bottom, bottom, RValue(false)});
    }

    // Line numbers, in the room's colour, right-aligned against the gutter.
    Rh_Call(self, g_fn_draw_set_halign, {RValue(2)});
    Rh_Call(self, g_fn_draw_set_colour, {RValue(BackgroundColour(self))});
    CInstance* box = Rh_InstanceOf(Rh_Get(self, g_var_box));
    const double top = box ? Rh_Number(Rh_GetBuiltin(box, g_var_y)) + Rh_Real(box, g_var_offset_y) : 50;
    const double first = Ed_FirstLineNumber(self);
    Rh_Call(self, g_fn_draw_text, {RValue(35), RValue(top), Rh_Call(self, g_fn_string, {RValue(first)})});
    Rh_Set(self, g_var_n_line, Rh_Call(self, g_fn_string_count, {Rh_Text("\n"), Rh_Get(self, g_var_message_box)}));
    const double lines = Rh_Real(self, g_var_n_line);
    for (double i = 0; i < lines; i += 1) {
        Rh_Set(self, g_var_i, RValue(i));
        Rh_Call(self, g_fn_draw_text, {RValue(35), RValue(top + 15 * (i + 1)), Rh_Call(self, g_fn_string, {RValue(first + 1 + i)})});
    }
    Rh_Call(self, g_fn_draw_set_halign, {RValue(0)});
    Rh_Call(self, g_fn_draw_set_colour, {RValue(0)});

    DirectionGameMode(self, other);

    if (Rh_Equals(RValue(Ed_Option(self, "righe_editor", 0)), 1)) {
        Rh_Call(self, g_fn_draw_set_alpha, {RValue(0.2)});
        for (double y = dyslexia ? 67 : 65; y < roomHeight - 40; y += 15)
            Rh_Call(self, g_fn_draw_line_color, {RValue(0), RValue(y), RValue(roomWidth), RValue(y), RValue(kRuleLeft), RValue(kRuleRight)});
        Rh_Call(self, g_fn_draw_set_alpha, {RValue(1)});
    }
    if (Rh_Equals(RValue(Ed_Option(self, "colonne_editor", 0)), 1)) {
        Rh_Call(self, g_fn_draw_set_alpha, {RValue(0.2)});
        for (double x = 50; x < roomWidth - 40; x += dyslexia ? 9 : 7)
            Rh_Call(self, g_fn_draw_line_color,
                 {RValue(x), RValue(50), RValue(x), RValue(roomHeight - 50), RValue(kRuleRight), RValue(kRuleRight)});
        Rh_Call(self, g_fn_draw_set_alpha, {RValue(1)});
    }
    if (Rh_Equals(RValue(Ed_Option(self, "righe_colorate", 0)), 1)) {
        Rh_Call(self, g_fn_draw_set_alpha, {RValue(0.15)});
        const RValue lower = Rh_Call(self, g_fn_merge_color, {RValue(65535), RValue(kBandOrange), RValue(0.5)});
        for (double y = dyslexia ? 67 : 65; y < roomHeight - 60; y += 15)
            if (std::fmod(y, 2) > 0.5)
                Rh_Call(self, g_fn_draw_rectangle_colour,
                     {RValue(45), RValue(y), RValue(roomWidth - 30), RValue(y + 15), RValue(kBandOrange), RValue(kBandOrange),
                      lower, lower, RValue(false)});
        Rh_Call(self, g_fn_draw_set_alpha, {RValue(1)});
    }
}

APP_EVENT(kxl_Object_editor_ctrl_Draw_73) {
    ArrayOwnerScope owner;
    if (StandingBy(self)) return;
    const double roomWidth = Rh_Number(Rh_GetBuiltin(self, g_var_room_width));
    const double roomHeight = Rh_Number(Rh_GetBuiltin(self, g_var_room_height));
    Rh_Call(self, g_fn_draw_set_colour, {RValue(kColourWhite)});
    Rh_Call(self, g_fn_draw_rectangle, {RValue(roomWidth - 20), RValue(0), RValue(roomWidth), RValue(roomHeight), RValue(false)});
    Rh_Call(self, g_fn_draw_set_colour, {RValue(BackgroundColour(self))});
    Rh_Call(self, g_fn_draw_set_alpha, {RValue(0.2)});
    Rh_Call(self, g_fn_draw_rectangle, {RValue(roomWidth - 20), RValue(0), RValue(roomWidth), RValue(roomHeight), RValue(false)});
    Rh_Call(self, g_fn_draw_set_alpha, {RValue(1)});
    MouseCursor(self);
    Ed_DrawHintBar(self);
    KeepProportions(self);
    if (!Rh_String(Rh_Get(self, g_var_sel)).empty()) Rh_Call(self, g_fn_window_set_cursor, {RValue(-21)});
}

APP_EVENT(kxl_Object_editor_ctrl_Draw_75) {
    ArrayOwnerScope owner;
    if (StandingBy(self) || !Rh_Equals(Rh_GetGlobal(g_var_attenua_colori), 1)) return;
    Rh_Set(self, g_var_bcc, Rh_Call(self, g_fn_make_color_hsv, {RValue(35), RValue(200), RValue(200)}));
    if (Rh_Real(self, g_var_af) < 0.25) Rh_Set(self, g_var_af, RValue(Rh_Real(self, g_var_af) + 0.00075));
    // The editor draws without the application surface, whose size would
    // cover nothing: the veil covers the room, which fills the window.
    const RValue colour = Rh_Get(self, g_var_bcc);
    Rh_Call(self, g_fn_draw_set_alpha, {Rh_Get(self, g_var_af)});
    Rh_Call(self, g_fn_draw_rectangle_colour,
         {RValue(0), RValue(0), Rh_GetBuiltin(self, g_var_room_width), Rh_GetBuiltin(self, g_var_room_height), colour,
          colour, colour, colour, RValue(false)});
    Rh_Call(self, g_fn_draw_set_alpha, {RValue(1)});
}

APP_EVENT(kxl_Object_editor_ctrl_Mouse_53) {
    ArrayOwnerScope owner;
    if (StandingBy(self)) return;
    const double mx = Rh_Number(Rh_GetBuiltin(self, g_var_mouse_x)), my = Rh_Number(Rh_GetBuiltin(self, g_var_mouse_y));
    const double roomWidth = Rh_Number(Rh_GetBuiltin(self, g_var_room_width));
    const double roomHeight = Rh_Number(Rh_GetBuiltin(self, g_var_room_height));
    const RValue box = Rh_Get(self, g_var_box);
    if (my >= 50 && mx <= roomWidth - 20 && my <= roomHeight - 50) {
        if (Rh_Equals(RValue(Ed_Option(self, "ico_select", 0)), 0)) {
            Rh_Script(self, other, kxl_Script_input_text_set_enabled, {box, RValue(1)});
            Ed_SetCodeBoxLook(self, 1);
        }
    } else if (!Tb_PressClaimed()) {
        // A press outside the code takes the keyboard from it; one that a
        // thing in front took (an item that put its text in, an entry of the
        // box's menu, a tab) leaves the box as that thing left it.
        Rh_Script(self, other, kxl_Script_input_text_set_enabled, {box, RValue(0)});
    }
    if (mx > 960 && mx < 995 && my > 5 && my < 40) {
        Ed_SetCodeBoxLook(self, 0);
        Rh_Script(self, other, kxl_Script_input_text_set_enabled, {box, RValue(1)});
    }
}
