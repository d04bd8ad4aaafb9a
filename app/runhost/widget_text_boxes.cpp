// The single-line and multi-line text boxes of a running program. A box
// edits nothing itself: at its first alarm it makes an `obj_input_text`
// field inside its frame, which takes the keyboard and draws the text; the
// box moves the focus on presses, shows the I-beam over itself, draws the
// frame and the label, and publishes the field's text between double
// quotes. The two objects share their code and differ only in the field
// they make and the frame's height.
//
// What must hold: once `ok` is 1, `minibox` is the box's field and the
// field lives exactly as long as the box (the box's Destroy event takes it
// with it, so a removed box leaves no text and no focus behind).
#include "app/compiled_code.h"
#include "app/runhost/runhost.h"
#include "app/base/runhost_glue.h"
#include "app/runhost/widgets.h"
#include "gamedata/asset_indices.h"
#include "runtime/core/stack_trace.h"

namespace {

// The text cursor of the fields and their selection colours.
constexpr int kSpriteTextCursor = game_sprite::spr_cursore;
constexpr double kSelectionBlue = 50 + 151 * 256 + 253 * 65536;
constexpr double kCursorBeam = -4, kCursorArrow = 0;
constexpr double kLineSeparation = 30;

void CreateBox(CInstance* self, CInstance* other, bool multiline) {
    Widget_Create(self, other, Widget_CreateName(self, other, "casella_di_testo_senza_nome_"));
    Rh_Set(self, g_var_testo, Rh_Text(""));
    Rh_Set(self, g_var_width, RValue(200));
    if (multiline) Rh_Set(self, g_var_height, RValue(300));
    Rh_Set(self, g_var_text_color, RValue(0));
    Rh_Set(self, g_var_max_char, RValue(multiline ? 500 : 50));
    Rh_Set(self, g_var_ok, RValue(0));
}

void FirstAlarm(CInstance* self, CInstance* other, bool multiline) {
    const double x = Rh_Number(Rh_GetBuiltin(self, g_var_x)), y = Rh_Number(Rh_GetBuiltin(self, g_var_y));
    const RValue width = Rh_Get(self, g_var_width), colour = Rh_Get(self, g_var_text_color);
    const RValue maxChar = Rh_Get(self, g_var_max_char);
    RValue field;
    if (multiline) {
        const RValue height = Rh_Get(self, g_var_height);
        Rh_Set(self, g_var_max_line, RValue(Rh_Number(height) / kLineSeparation));
        field = Rh_Script(self, other, kxl_Script_input_text_create_multiline_ext,
                          {RValue(x + 10), RValue(y + 4), width, height, RValue(kFontWidget), colour, RValue(1), width,
                           maxChar, Rh_Get(self, g_var_max_line), RValue(kLineSeparation), RValue(0), RValue(0),
                           RValue(1), RValue(0)});
    } else {
        field = Rh_Script(self, other, kxl_Script_input_text_create_singleline_ext,
                          {RValue(x + 10), RValue(y + 4), width, RValue(kFontWidget), colour, RValue(1), maxChar,
                           RValue(0), RValue(0), RValue(1), RValue(0)});
    }
    Rh_Set(self, g_var_minibox, field);
    Rh_Script(self, other, kxl_Script_input_text_set_enabled, {field, RValue(false)});
    Rh_Script(self, other, kxl_Script_input_text_set_misc,
              {field, RValue(1), RValue(double(kSpriteTextCursor)), RValue(0), RValue(20), RValue(kSelectionBlue),
               RValue(1), RValue(kWidgetWhite), RValue(1), RValue(1)});
    Rh_Script(self, other, kxl_Script_input_text_set_text, {field, Rh_Get(self, g_var_testo)});
    Rh_SetBuiltin(self, g_var_image_xscale, RValue(Rh_Number(width) + 20));
    Rh_SetBuiltin(self, g_var_image_yscale, multiline ? Rh_Get(self, g_var_height) : RValue(35));
    Widget_Register(self, other, Rh_Text("0"));
    Rh_Set(self, g_var_ok, RValue(1));
}

bool HasField(CInstance* self) { return Rh_Real(self, g_var_ok) == 1; }

void Focus(CInstance* self, CInstance* other, bool on) {
    if (HasField(self)) Rh_Script(self, other, kxl_Script_input_text_set_enabled, {Rh_Get(self, g_var_minibox), RValue(on)});
}

void GlobalPress(CInstance* self, CInstance* other) {
    if (Rh_Real(self, g_var_msenter) == 0) Focus(self, other, false);
}

void Pointer(CInstance* self, CInstance* other, bool over) {
    Rh_Set(self, g_var_msenter, RValue(over ? 1 : 0));
    Rh_Call(self, other, g_fn_window_set_cursor, {RValue(over ? kCursorBeam : kCursorArrow)});
}

void DrawBox(CInstance* self, CInstance* other) {
    const double x = Rh_Number(Rh_GetBuiltin(self, g_var_x)), y = Rh_Number(Rh_GetBuiltin(self, g_var_y));
    const double w = Rh_Number(Rh_GetBuiltin(self, g_var_image_xscale));
    const double h = Rh_Number(Rh_GetBuiltin(self, g_var_image_yscale));
    Widget_RoundRect(self, other, x, y, x + w, y + h, 3, kWidgetWhite, kWidgetWhite, false);
    Widget_RoundRect(self, other, x, y, x + w, y + h, 3, kWidgetSilver, kWidgetGrey, true);
    Rh_Call(self, other, g_fn_draw_set_font, {RValue(kFontWidget)});
    const RValue colour = Rh_Get(self, g_var_text_color);
    Rh_Call(self, other, g_fn_draw_text_transformed_colour,
            {RValue(x + 5), RValue(y - 20), Rh_Get(self, g_var_etichetta), RValue(0.65), RValue(0.65), RValue(0),
             colour, colour, colour, colour, RValue(1)});
    Widget_EditorFont(self, other);
    if (!HasField(self)) return;
    const RValue text = Rh_Script(self, other, kxl_Script_input_text_get_text, {Rh_Get(self, g_var_minibox)});
    Rh_Set(self, g_var_testo, text);
    Widget_WriteBack(self, other, Rh_Text("\"" + Rh_String(text) + "\""));
}

// A field whose box is gone would keep its text on screen and perhaps the
// keyboard.
void DestroyBox(CInstance* self) {
    if (!HasField(self)) return;
    if (CInstance* field = Rh_InstanceOf(Rh_Get(self, g_var_minibox))) Rh_Call(field, field, g_fn_instance_destroy);
}

}  // namespace

#define TEXT_BOX_EVENTS(object, multiline)                                                  \
    WIDGET_EVENT(object, Create_0) {                                                        \
        CreateBox(self, other, multiline);                                                  \
    }                                                                                       \
    WIDGET_EVENT(object, Alarm_0) {                                                         \
        FirstAlarm(self, other, multiline);                                                 \
    }                                                                                       \
    WIDGET_EVENT(object, Destroy_0) {                                                       \
        DestroyBox(self);                                                                   \
    }                                                                                       \
    WIDGET_EVENT(object, Mouse_4) {                                                         \
        Focus(self, other, true);                                                           \
    }                                                                                       \
    WIDGET_EVENT(object, Mouse_53) {                                                        \
        GlobalPress(self, other);                                                           \
    }                                                                                       \
    WIDGET_EVENT(object, Mouse_10) {                                                        \
        Pointer(self, other, true);                                                         \
    }                                                                                       \
    WIDGET_EVENT(object, Mouse_11) {                                                        \
        Pointer(self, other, false);                                                        \
    }                                                                                       \
    WIDGET_EVENT(object, Draw_0) {                                                          \
        DrawBox(self, other);                                                               \
    }

TEXT_BOX_EVENTS(text_box, false)
TEXT_BOX_EVENTS(text_box_multiline, true)
