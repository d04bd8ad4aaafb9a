// The code picture export: one `screenshot_ctrl` (persistent) copies the
// code lines from the frame the editor has just drawn, moves to the dialog
// room, lets the student pick a title, an icon, a width and a hue, composes
// the picture every frame as the preview and saves it as a PNG file through
// the system's save dialog.
//
// The capture copies the editor's picture pixel for pixel, so it waits for a
// frame drawn into an application surface of the editor's own size: the
// runtime makes that surface again at the size it had when the editor put it
// away (the run room's, after a run) or no wider than the window, and the
// page drawn into a smaller one is scaled down, nearest pixel, which drops
// whole columns of the glyphs ("dalla" copied as "calla").
//
// The save dialog runs as a separate process and is modal, so the window is
// left as it stands around it (no shrinking, moving or border toggling). A
// chosen file that is not written says so. The controller frees both of its
// surfaces when it ends, so exports do not pile up surfaces.
#include <cmath>
#include <string>
#include <tuple>

#include "app/base/app_event.h"
#include "app/compiled_code.h"
#include "app/editor/editor_screen.h"
#include "app/editor/palette.h"
#include "app/editor/project_store.h"
#include "app/runhost/widgets.h"
#include "gamedata/asset_indices.h"
#include "runtime/core/array.h"
#include "runtime/core/stack_trace.h"

namespace {

constexpr double kNone = -4;
constexpr int kIconCount = 16;
constexpr int kSpriteIcons = game_sprite::spr_icone_immagine;
constexpr int kObjectControlBarHor = game_object::control_bar_hor;
constexpr int kFontTitle = game_font::fnt_widget;
constexpr int kCaptureWidth = 1300, kCaptureHeight = 700;
constexpr double kStripTop = 47, kLine = 15;

struct Area {
    double left, right, top, bottom;
};
// Open rectangles: a press on the border is outside.
constexpr Area kTitleField = {50, 375, 55, 93};
constexpr Area kCancel = {820, 1000, 190, 250};
constexpr Area kSave = {1050, 1230, 190, 250};

double Mouse(CInstance* self, const NameIdRecord& v) { return Rh_Number(Rh_GetBuiltin(self, v)); }
bool Inside(CInstance* self, const Area& a) {
    const double mx = Mouse(self, g_var_mouse_x), my = Mouse(self, g_var_mouse_y);
    return mx > a.left && mx < a.right && my > a.top && my < a.bottom;
}
bool Outside(CInstance* self, const Area& a) {
    const double mx = Mouse(self, g_var_mouse_x), my = Mouse(self, g_var_mouse_y);
    return mx < a.left || mx > a.right || my < a.top || my > a.bottom;
}
double IconX(int k) { return 500 + 50 * (k % 4 + 1); }
double IconY(int k) { return 35 + 50 * (k / 4 + 1); }
bool OverIcon(CInstance* self, int k) {
    const double mx = Mouse(self, g_var_mouse_x), my = Mouse(self, g_var_mouse_y);
    return mx > IconX(k) && mx < IconX(k) + 26 && my > IconY(k) && my < IconY(k) + 26;
}
double Highlight(CInstance* self) { return Rh_Number(Rh_Call(self, g_fn_merge_color, {RValue(65280), RValue(65535), RValue(0.95)})); }

double PictureHeight(double lines) { return 70 + 5 + kLine * (lines + 1); }
// The frame's right edge in a picture `width` wide.
double FrameRight(double width) { return width - 50; }

bool Exists(CInstance* self, const NameIdRecord& v) { return !Rh_Equals(Rh_Get(self, v), kNone); }

// The value per pixel of a slider and its knob's place, from its range.
void PlaceKnob(CInstance* self, CInstance* bar) {
    const double vmin = Rh_Real(bar, g_var_vmin), vmax = Rh_Real(bar, g_var_vmax), index = Rh_Real(bar, g_var_index);
    const double length = Rh_Number(Rh_GetBuiltin(bar, g_var_image_xscale));
    const double u = vmin <= 0 ? (std::abs(vmin) + std::abs(vmax)) / length : std::abs(vmax - std::abs(vmin)) / length;
    const double raw = length - (vmax - index) / u;
    Rh_Set(bar, g_var_u, RValue(u));
    Rh_Set(bar, g_var_raw_index, RValue(raw));
    Rh_Set(bar, g_var_index, RValue(vmin + raw * u));
    (void)self;
}

RValue Slider(CInstance* self, double y, const char* name, const char* label, double index, double colour, double vmin,
              double vmax) {
    const RValue made = Ed_Create(self, self, 50, y, kObjectControlBarHor);
    CInstance* bar = Rh_InstanceOf(made);
    if (!bar) return RValue(kNone);
    Rh_Set(bar, g_var_nome, Rh_Text(name));
    Rh_Set(bar, g_var_etichetta, Rh_Text(label));
    Rh_Set(bar, g_var_index, RValue(index));
    Rh_Set(bar, g_var_color, RValue(colour));
    Rh_Set(bar, g_var_colore_testo, RValue(kColourWhite));
    Rh_Set(bar, g_var_vmin, RValue(vmin));
    Rh_Set(bar, g_var_vmax, RValue(vmax));
    Rh_SetBuiltin(bar, g_var_image_xscale, RValue(400));
    PlaceKnob(self, bar);
    return made;
}

// The title box lives in the dialog room, which is not persistent: leaving
// the room would drop it without its destroy event, and the surfaces the
// widget keeps with it.
void BackToEditor(CInstance* self) {
    const RValue box = Rh_Get(self, g_var_box_titolo);
    if (CInstance* w = Rh_InstanceOf(box)) Rh_Call(w, w, g_fn_instance_destroy);
    Rh_Set(self, g_var_box_titolo, RValue(kNone));
    Rh_Call(self, g_fn_room_goto, {RValue(double(kRoomEditor))});
    Rh_SetBuiltin(self, g_var_alarm, RValue(1), 2);
}

void FreeSurface(CInstance* self, const NameIdRecord& v) {
    const RValue surface = Rh_Get(self, v);
    if (!Rh_Equals(surface, kNone) && Rh_True(Rh_Call(self, g_fn_surface_exists, {surface}))) Rh_Call(self, g_fn_surface_free, {surface});
    Rh_Set(self, v, RValue(kNone));
}

// 1 / (g / full), held to 1 up to g = full (g = 0 included).
double FadeAlpha(int g, double full) { return g <= full ? 1.0 : full / g; }

// The picture, composed again in full into `code_surf`.
void Compose(CInstance* self) {
    CInstance* width = Rh_InstanceOf(Rh_Get(self, g_var_int));
    CInstance* hue = Rh_InstanceOf(Rh_Get(self, g_var_int2));
    const RValue surface = Rh_Get(self, g_var_code_surf);
    if (!width || !hue || !Exists(self, g_var_box_titolo) || !Rh_True(Rh_Call(self, g_fn_surface_exists, {surface}))) return;
    const double W = Rh_Real(width, g_var_index), n = Rh_Real(self, g_var_n_line), h = Rh_Real(hue, g_var_index);
    Rh_Call(self, g_fn_surface_resize, {surface, RValue(W), Rh_Call(self, g_fn_surface_get_height, {surface})});
    Rh_Call(self, g_fn_surface_set_target, {surface});
    Rh_Call(self, g_fn_draw_clear_alpha, {RValue(kColourWhite), RValue(0)});
    for (int g = 1; g <= 9; ++g) {
        Rh_Call(self, g_fn_draw_set_alpha, {RValue(1.0 / g)});
        Rh_Call(self, g_fn_draw_rectangle, {RValue(20 - g), RValue(20 - g), RValue(FrameRight(W)), RValue(59 + kLine * (n + 1) + 1.25 * g),
                                      RValue(false)});
    }
    Rh_Call(self, g_fn_draw_set_alpha, {RValue(1)});
    Rh_Set(self, g_var_blu1, Rh_Call(self, g_fn_make_color_hsv, {RValue(h), RValue(255), RValue(150)}));
    Rh_Set(self, g_var_blu2, Rh_Call(self, g_fn_make_color_hsv, {RValue(h), RValue(255), RValue(180)}));
    const RValue top = Rh_Get(self, g_var_blu1), bottom = Rh_Get(self, g_var_blu2);
    Rh_Call(self, g_fn_draw_rectangle_colour, {RValue(20), RValue(20), RValue(W - 100), RValue(50), top, top, bottom, bottom, RValue(false)});
    Rh_Call(self, g_fn_draw_sprite, {RValue(double(kSpriteIcons)), Rh_Get(self, g_var_icon), RValue(30), RValue(22)});
    Rh_Call(self, g_fn_draw_set_font, {RValue(double(Rh_Equals(Rh_GetGlobal(g_var_dislessia), 1) ? kFontDyslexiaBold : kFontTitle))});
    const RValue title = Rh_Script(self, self, kxl_Script_input_text_get_text, {Rh_Get(self, g_var_box_titolo)});
    for (int k = 0; k < 3; ++k)
        Rh_Call(self, g_fn_draw_text_colour, {RValue(63), RValue(21), title, RValue(kColourWhite), RValue(kColourWhite),
                                        RValue(kColourWhite), RValue(kColourWhite), RValue(1)});
    Rh_Call(self, g_fn_draw_set_font, {Rh_GetGlobal(g_var_font)});
    // The strip is the editor's whole width: only what lies within the frame
    // is drawn, so the code's white panel ends where the frame does.
    for (int k = 0; k < 3; ++k)
        Rh_Call(self, g_fn_draw_sprite_part, {Rh_Get(self, g_var_code_spr), RValue(0), RValue(0), RValue(0),
                                             RValue(FrameRight(W)), RValue(PictureHeight(n)), RValue(0), RValue(0)});
    // Subtractive black lines: each multiplies the alpha under it by 1 - a.
    Rh_Script(self, self, kxl_Script_draw_set_blend_mode, {RValue(3)});
    for (int g = 0; g < 1000; ++g) {
        Rh_Call(self, g_fn_draw_set_alpha, {RValue(FadeAlpha(g, 100))});
        Rh_Call(self, g_fn_draw_set_colour, {RValue(0)});
        for (int twice = 0; twice < 2; ++twice)
            Rh_Call(self, g_fn_draw_line, {RValue(W - 20 - g), RValue(0), RValue(W - 20 - g - 20), RValue(50)});
        Rh_Call(self, g_fn_draw_set_alpha, {RValue(FadeAlpha(g, 200))});
        Rh_Call(self, g_fn_draw_line, {RValue(W - 50 - g), RValue(57 + kLine * (n + 1)), RValue(W - 50 - g), RValue(70 + kLine * (n + 1))});
        Rh_Call(self, g_fn_draw_set_colour, {RValue(0)});
    }
    Rh_Script(self, self, kxl_Script_draw_set_blend_mode, {RValue(0)});
    Rh_Call(self, g_fn_surface_reset_target);
    Rh_Call(self, g_fn_draw_set_alpha, {RValue(1)});
}

void DrawButton(CInstance* self, double x, double hue) {
    Rh_Call(self, g_fn_draw_sprite_ext, {RValue(double(kSpriteButtonPlate)), RValue(0), RValue(x), RValue(225), RValue(1), RValue(0.75),
                                   RValue(0), Rh_Call(self, g_fn_make_color_hsv, {RValue(hue), RValue(200), RValue(210)}), RValue(1)});
}

}  // namespace

std::string Ed_SafeTitle(const std::string& title) {
    std::string safe;
    for (char c : title)
        if (c != ':' && c != '/' && c != '?' && c != '>' && c != '<' && c != '|') safe += c;
    return safe;
}

APP_EVENT(kxl_Object_screenshot_ctrl_Create_0) {
    ArrayOwnerScope owner;
    Rh_Call(self, g_fn_application_surface_enable, {RValue(true)});
    // The runtime makes the application surface at the next frame; one that
    // is there already is brought to the editor's size.
    const RValue application = Rh_GetBuiltin(self, g_var_application_surface);
    if (Rh_True(Rh_Call(self, g_fn_surface_exists, {application})))
        Rh_Call(self, g_fn_surface_resize, {application, RValue(kCaptureWidth), RValue(kCaptureHeight)});
    Rh_Set(self, g_var_code_capture_resized, RValue(0));
    Rh_Script(self, other, kxl_Script_window_command_hook, {RValue(double(kWindowCommandClose))});
    Rh_SetBuiltin(self, g_var_alarm, RValue(1), 0);
    Rh_Set(self, g_var_int, RValue(kNone));
    Rh_Set(self, g_var_int2, RValue(kNone));
    for (int k = kIconCount - 1; k >= 0; --k) {
        Rh_Set(self, g_var_scale, RValue(1), k);
        Rh_Set(self, g_var_sel_col, RValue(kColourWhite), k);
    }
    Rh_Set(self, g_var_sel_col, RValue(Highlight(self)), 0);
    Rh_Set(self, g_var_icon, RValue(0));
    Rh_Set(self, g_var_box_titolo, RValue(kNone));
    Rh_Set(self, g_var_code_surf, RValue(kNone));
    Rh_Set(self, g_var_code_part, RValue(kNone));
    Rh_Set(self, g_var_code_spr, RValue(kNone));
}

// The capture: the strip of code lines of the editor's last frame.
APP_EVENT(kxl_Object_screenshot_ctrl_Alarm_0) {
    ArrayOwnerScope owner;
    // A surface of another size is brought to the editor's, once, and the
    // capture waits a step for the page drawn into it. The mark is one of
    // this instance's variables, which the editor's rest reads: a frame
    // after it changed draws the whole page.
    const RValue application = Rh_GetBuiltin(self, g_var_application_surface);
    const bool otherSize = Rh_True(Rh_Call(self, g_fn_surface_exists, {application})) &&
                           (Rh_Number(Rh_Call(self, g_fn_surface_get_width, {application})) != kCaptureWidth ||
                            Rh_Number(Rh_Call(self, g_fn_surface_get_height, {application})) != kCaptureHeight);
    if (otherSize && !Rh_True(Rh_Get(self, g_var_code_capture_resized))) {
        Rh_Call(self, g_fn_surface_resize, {application, RValue(kCaptureWidth), RValue(kCaptureHeight)});
        Rh_Set(self, g_var_code_capture_resized, RValue(1));
        Rh_SetBuiltin(self, g_var_alarm, RValue(1), 0);
        return;
    }
    CInstance* editor = Ed_Controller();
    const double lines = editor ? Rh_Real(editor, g_var_n_line) : 0;
    Rh_Set(self, g_var_code_surf, Rh_Call(self, g_fn_surface_create, {RValue(kCaptureWidth), RValue(PictureHeight(lines))}));
    Rh_Set(self, g_var_n_line, RValue(lines));
    const RValue part = Rh_Call(self, g_fn_surface_create, {RValue(kCaptureWidth), RValue(PictureHeight(lines))});
    Rh_Set(self, g_var_code_part, part);
    Rh_Call(self, g_fn_surface_set_target, {part});
    Rh_Call(self, g_fn_draw_clear_alpha, {RValue(kColourWhite), RValue(0)});
    // Four copies build partly transparent pixels up towards opaque.
    for (int k = 0; k < 4; ++k)
        Rh_Call(self, g_fn_draw_surface_part, {Rh_GetBuiltin(self, g_var_application_surface), RValue(0), RValue(kStripTop),
                                         RValue(kCaptureWidth), RValue(9 + kLine * (lines + 1)), RValue(20), RValue(50)});
    Rh_Call(self, g_fn_surface_reset_target);
    Rh_Set(self, g_var_code_spr, Rh_Call(self, g_fn_sprite_create_from_surface, {part, RValue(0), RValue(0), RValue(1300), RValue(1000),
                                                                          RValue(false), RValue(true), RValue(0), RValue(0)}));
    Rh_Call(self, g_fn_draw_set_alpha, {RValue(1)});
    Rh_Call(self, g_fn_application_surface_enable, {RValue(false)});
    Rh_Call(self, g_fn_room_goto, {RValue(double(kRoomDialog))});
    Rh_Script(self, other, kxl_Script_ex_patch_window_close_capture, {RValue(true)});
    Rh_SetBuiltin(self, g_var_alarm, RValue(3), 1);
}

// The dialog's controls: the title box and the two sliders.
APP_EVENT(kxl_Object_screenshot_ctrl_Alarm_1) {
    ArrayOwnerScope owner;
    const RValue box = Rh_Script(self, other, kxl_Script_input_text_create_singleline_ext,
                                 {RValue(60), RValue(60), RValue(300), RValue(double(kFontTitle)), RValue(kColourDarkGrey),
                                  RValue(1), RValue(100), RValue(0), RValue(0), RValue(1), RValue(0)});
    Rh_Set(self, g_var_box_titolo, box);
    Rh_Script(self, other, kxl_Script_input_text_set_enabled, {box, RValue(true)});
    Rh_Script(self, other, kxl_Script_input_text_set_misc,
              {box, RValue(1), RValue(double(kSpriteTextCursor)), RValue(0), RValue(20),
               Rh_Call(self, g_fn_make_color_rgb, {RValue(50), RValue(151), RValue(253)}), RValue(1), RValue(kColourWhite),
               RValue(1), RValue(1)});
    Rh_Script(self, other, kxl_Script_input_text_set_text, {box, Rh_Text("Esempio")});
    Rh_Set(self, g_var_int,
           Slider(self, 135, "Larghezza", "Larghezza immagine", 800,
                  Rh_Number(Rh_Call(self, g_fn_make_color_rgb, {RValue(230), RValue(240), RValue(230)})), 400, 1200));
    const double green = Rh_Number(Rh_Call(self, g_fn_make_color_hsv, {RValue(100), RValue(255), RValue(180)}));
    Rh_Set(self, g_var_int2, Slider(self, 220, "Colore_spec_int", "Colore sfondo", 100, green, 0, 255));
    if (CInstance* hue = Rh_InstanceOf(Rh_Get(self, g_var_int2))) {
        Rh_Set(hue, g_var_index, RValue(100));
        Rh_Set(hue, g_var_color, RValue(green));
    }
}

APP_EVENT(kxl_Object_screenshot_ctrl_Mouse_53) {
    ArrayOwnerScope owner;
    for (int k = 0; k < kIconCount; ++k) {
        if (!OverIcon(self, k)) continue;
        for (int j = kIconCount - 1; j >= 0; --j) Rh_Set(self, g_var_sel_col, RValue(kColourWhite), j);
        Rh_Set(self, g_var_sel_col, RValue(Highlight(self)), k);
        Rh_Set(self, g_var_icon, RValue(double(k)));
    }
    if (!Exists(self, g_var_box_titolo)) return;
    const RValue box = Rh_Get(self, g_var_box_titolo);
    if (Inside(self, kTitleField)) Rh_Script(self, self, kxl_Script_input_text_set_enabled, {box, RValue(true)});
    if (Outside(self, kTitleField)) Rh_Script(self, self, kxl_Script_input_text_set_enabled, {box, RValue(false)});
    if (Inside(self, kCancel)) BackToEditor(self);
    if (Inside(self, kSave)) {
        const RValue title = Rh_Script(self, self, kxl_Script_input_text_get_text, {box});
        Rh_Set(self, g_var_titolo_safe, Rh_Text(Ed_SafeTitle(Rh_String(title))));
        Rh_SetBuiltin(self, g_var_alarm, RValue(1), 4);
    }
}

// The save: the system's dialog (a separate process, modal), then the file.
APP_EVENT(kxl_Object_screenshot_ctrl_Alarm_4) {
    ArrayOwnerScope owner;
    const RValue name =
        Rh_Call(self, g_fn_get_save_filename, {Rh_Text(".png"), Rh_Text(Rh_String(Rh_Get(self, g_var_titolo_safe)) + ".png")});
    const std::string chosen = Rh_String(name);
    if (!chosen.empty()) {
        const RValue surface = Rh_Get(self, g_var_code_surf);
        const bool saved = Rh_True(Rh_Call(self, g_fn_surface_exists, {surface})) &&
                           Rh_Number(Rh_Call(self, g_fn_surface_save, {surface, name})) >= 0 &&
                           Rh_True(Rh_Call(self, g_fn_file_exists, {name}));
        if (!saved) Rh_Call(self, g_fn_show_message, {Rh_Text("Impossibile salvare l'immagine.")});
    }
    BackToEditor(self);
}

// Back in the editor: the code box takes keys again and the screen goes,
// with its sprite and both of its surfaces.
APP_EVENT(kxl_Object_screenshot_ctrl_Alarm_2) {
    ArrayOwnerScope owner;
    if (CInstance* editor = Ed_Controller())
        Rh_Script(self, other, kxl_Script_input_text_set_enabled, {Rh_Get(editor, g_var_box), RValue(true)});
    Rh_SetGlobal(g_var_ms_enter, RValue(1));
    Rh_SetGlobal(g_var_ico_select, RValue(0));
    const RValue sprite = Rh_Get(self, g_var_code_spr);
    if (!Rh_Equals(sprite, kNone) && Rh_True(Rh_Call(self, g_fn_sprite_exists, {sprite}))) Rh_Call(self, g_fn_sprite_delete, {sprite});
    FreeSurface(self, g_var_code_surf);
    FreeSurface(self, g_var_code_part);
    Rh_Call(self, g_fn_instance_destroy);
}

APP_EVENT(kxl_Object_screenshot_ctrl_Draw_0) {
    ArrayOwnerScope owner;
    if (Rh_Equals(Rh_GetBuiltin(self, g_var_room), kRoomDialog)) {
        // The labels and the sliders' captions are white: they stand on the
        // project screens' dark background, not on the room's white.
        Rh_Call(self, g_fn_draw_sprite, {RValue(double(kSpriteScreenBackground)), RValue(0), RValue(0), RValue(0)});
        const RValue surface = Rh_Get(self, g_var_code_surf);
        if (Rh_True(Rh_Call(self, g_fn_surface_exists, {surface}))) {
            for (int k = 0; k < 3; ++k) Rh_Call(self, g_fn_draw_surface, {surface, RValue(50), RValue(350)});
        } else {
            Rh_Set(self, g_var_code_surf,
                   Rh_Call(self, g_fn_surface_create, {RValue(kCaptureWidth), RValue(PictureHeight(Rh_Real(self, g_var_n_line)))}));
        }
        Rh_Call(self, g_fn_draw_roundrect_colour,
             {RValue(50), RValue(55), RValue(375), RValue(93), RValue(kColourWhite), RValue(kColourWhite), RValue(false)});
        for (const auto& [x, y, text] : {std::tuple{55.0, 34.0, "Titolo"}, std::tuple{555.0, 46.0, "Icona"}})
            Rh_Call(self, g_fn_draw_text_transformed_colour,
                 {RValue(x), RValue(y), Rh_Text(text), RValue(0.75), RValue(0.75), RValue(0), RValue(kColourWhite),
                  RValue(kColourWhite), RValue(kColourWhite), RValue(kColourWhite), RValue(1)});
        if (CInstance* hue = Exists(self, g_var_int2) ? Rh_InstanceOf(Rh_Get(self, g_var_int2)) : nullptr) {
            const double h = Rh_Real(hue, g_var_index);
            Rh_Set(hue, g_var_color, Rh_Call(self, g_fn_make_color_hsv, {RValue(h), RValue(255), RValue(180)}));
            Rh_Set(hue, g_var_etichetta,
                   Rh_Text("Colore sfondo: " + Rh_String(Rh_Call(self, g_fn_round, {RValue(h)})) + " (tinta HSV)"));
        }
        if (CInstance* width = Exists(self, g_var_int) ? Rh_InstanceOf(Rh_Get(self, g_var_int)) : nullptr)
            Rh_Set(width, g_var_etichetta,
                   Rh_Text("Larghezza immagine: " + Rh_String(Rh_Call(self, g_fn_round, {Rh_Get(width, g_var_index)})) + " pixel"));
    }
    if (Rh_True(Rh_Script(self, other, kxl_Script_window_command_check, {RValue(double(kWindowCommandClose))})))
        BackToEditor(self);
    if (Outside(self, kTitleField)) Rh_Call(self, g_fn_window_set_cursor, {RValue(-2)});
    for (int k = 0; k < kIconCount; ++k) {
        const RValue scale = Rh_Get(self, g_var_scale, k);
        Rh_Call(self, g_fn_draw_sprite_ext, {RValue(double(kSpriteIcons)), RValue(double(k)), RValue(IconX(k)), RValue(IconY(k)), scale,
                                       scale, RValue(0), Rh_Get(self, g_var_sel_col, k), RValue(1)});
        if (OverIcon(self, k)) Rh_Call(self, g_fn_window_set_cursor, {RValue(-21)});
    }
    if (Inside(self, kTitleField)) Rh_Call(self, g_fn_window_set_cursor, {RValue(-4)});
    Compose(self);
    DrawButton(self, 910, 0);
    DrawButton(self, 1140, 100);
    Rh_Call(self, g_fn_draw_set_halign, {RValue(1)});
    Rh_Call(self, g_fn_draw_set_valign, {RValue(1)});
    Rh_Call(self, g_fn_draw_set_colour, {RValue(kColourWhite)});
    Rh_Call(self, g_fn_draw_set_font, {RValue(double(kFontDialog))});
    Rh_Call(self, g_fn_draw_text_transformed, {RValue(910), RValue(225), Rh_Text("Annulla"), RValue(0.35), RValue(0.35), RValue(0)});
    Rh_Call(self, g_fn_draw_text_transformed, {RValue(1140), RValue(225), Rh_Text("Salva immagine"), RValue(0.35), RValue(0.35), RValue(0)});
    Rh_Call(self, g_fn_draw_set_font, {Rh_GetGlobal(g_var_font)});
    Rh_Call(self, g_fn_draw_set_colour, {RValue(0)});
    Rh_Call(self, g_fn_draw_set_halign, {RValue(0)});
    Rh_Call(self, g_fn_draw_set_valign, {RValue(0)});
}

APP_EVENT(kxl_Object_screenshot_ctrl_Draw_75) {
    ArrayOwnerScope owner;
    if (!Rh_Equals(Rh_GetGlobal(g_var_attenua_colori), 1)) return;
    Rh_Set(self, g_var_bcc, Rh_Call(self, g_fn_make_color_hsv, {RValue(35), RValue(200), RValue(200)}));
    const RValue c = Rh_Get(self, g_var_bcc);
    // No application surface to size it by: the room is the window.
    Rh_Call(self, g_fn_draw_set_alpha, {RValue(0.25)});
    Rh_Call(self, g_fn_draw_rectangle_color, {RValue(0), RValue(0), Rh_GetBuiltin(self, g_var_room_width),
                                        Rh_GetBuiltin(self, g_var_room_height), c, c, c, c, RValue(false)});
    Rh_Call(self, g_fn_draw_set_alpha, {RValue(1)});
}
