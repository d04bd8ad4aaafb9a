// The notes page: a piano of seven white and five black keys. A key sounds
// its note once as the pointer comes over it and at every press; a left
// press also inserts its name and a blank at the code box's cursor, and a
// left press anywhere closes the piano once it has been drawn more than ten
// times. Ctrl held keeps it open, inserts nothing and silences the hover.
// Where a black key lies over a white one only the black key reacts to the
// pointer and the left press (`black_key` says the pointer is on one).
#include "app/base/app_event.h"
#include "app/compiled_code.h"
#include "app/editor/palette.h"
#include "app/editor/palette_tables.h"
#include "app/widgets/text_box.h"
#include "gamedata/asset_indices.h"
#include "runtime/core/array.h"
#include "runtime/core/stack_trace.h"

namespace {

constexpr double kYoungFrames = 10;
constexpr int kKeyControl = 17;
constexpr int kNoteSound = game_sound::suono_nota_piano;
constexpr double kWhiteKey = 16777215, kBlackKey = 4210752;
constexpr double kPurple = 8388736, kYellow = 65535;
// The white keys' hover rectangle, whatever their picture.
constexpr double kWhiteWidth = 85, kWhiteHeight = 525;

RValue Num(double value) { return RValue(value); }

bool IsWhite(CInstance* self) { return Pal_Builtin(self, g_var_image_blend) == kWhiteKey; }
bool IsBlack(CInstance* self) { return Pal_Builtin(self, g_var_image_blend) == kBlackKey; }
bool CtrlHeld(CInstance* self) { return Rh_True(Rh_Call(self, g_fn_keyboard_check, {Num(kKeyControl)})); }
bool OnBlackKey() { return Rh_Equals(Rh_GetGlobal(g_var_black_key), 1); }

void Sound(CInstance* self) {
    const std::string name = Rh_String(Rh_Get(self, g_var_text));
    for (int k = 0; k < palette::kNoteCount; ++k)
        if (name == palette::NoteAt(k).name)
            Rh_Call(self, g_fn_audio_sound_pitch, {Num(kNoteSound), Num(palette::NoteAt(k).pitch)});
    Rh_Call(self, g_fn_audio_play_sound, {Num(kNoteSound), Num(1), Num(0)});
    Rh_Set(self, g_var_sound, Num(1));
}

void Lower(CInstance* self) { Rh_SetBuiltin(self, g_var_y, Num(Pal_Builtin(self, g_var_ystart) + 2)); }

}  // namespace

APP_EVENT(kxl_Object_piano_key_Create_0) {
    Rh_Set(self, g_var_time, Num(0));
    Rh_SetGlobal(g_var_black_key, Num(0));
    Rh_Set(self, g_var_enter, Num(0));
    Rh_Set(self, g_var_sound, Num(0));
}

APP_EVENT(kxl_Object_piano_key_Mouse_10) {
    if (IsBlack(self)) {
        Ed_ForEach(self, kObjectPianoKey, [](CInstance* key) {
            if (!IsWhite(key)) return;
            Rh_SetBuiltin(key, g_var_y, Rh_GetBuiltin(key, g_var_ystart));
            Rh_Set(key, g_var_enter, Num(0));
        });
        Rh_Set(self, g_var_enter, Num(1));
        Rh_SetGlobal(g_var_black_key, Num(1));
        Lower(self);
    } else if (IsWhite(self) && !OnBlackKey()) {
        Lower(self);
        Rh_Set(self, g_var_enter, Num(1));
    }
    Rh_SetGlobal(g_var_ms_enter, Num(1));
}

APP_EVENT(kxl_Object_piano_key_Mouse_11) {
    Rh_SetBuiltin(self, g_var_y, Rh_GetBuiltin(self, g_var_ystart));
    if (IsBlack(self)) Rh_SetGlobal(g_var_black_key, Num(0));
    Rh_Set(self, g_var_enter, Num(0));
    Rh_SetGlobal(g_var_ms_enter, Num(0));
}

APP_EVENT(kxl_Object_piano_key_Mouse_4) {
    Tb_ClaimPress();
    ArrayOwnerScope owner;
    if (!((IsWhite(self) && !OnBlackKey()) || (IsBlack(self) && OnBlackKey()))) return;
    Sound(self);
    if (CtrlHeld(self)) return;
    const RValue text = Rh_Get(self, g_var_text);
    Rh_SetGlobal(g_var_snippet_function, text);
    const std::string inserted = Rh_String(text) + " ";
    Pal_InsertAtCursor(self, inserted);
}

// A right or middle press sounds whatever key it lands on, a white key under
// a black one too.
APP_EVENT(kxl_Object_piano_key_Mouse_5) {
    Sound(self);
}

APP_EVENT(kxl_Object_piano_key_Mouse_6) {
    Sound(self);
}

APP_EVENT(kxl_Object_piano_key_Mouse_53) {
    if (!(Rh_Real(self, g_var_time) > kYoungFrames) || CtrlHeld(self)) return;
    Pal_ClosePalette(self);
    Rh_Call(self, g_fn_instance_destroy, {Num(kObjectPianoKey)});
}

APP_EVENT(kxl_Object_piano_key_Draw_0) {
    ArrayOwnerScope owner;
    Rh_Set(self, g_var_time, Num(Rh_Real(self, g_var_time) + 1));
    if (Rh_String(Rh_Get(self, g_var_text)) == "Do")
        Rh_Call(self, g_fn_draw_sprite, {Num(kSpritePalettePanel), Num(0), Num(590), Num(50)});
    const double x = Pal_Builtin(self, g_var_x), y = Pal_Builtin(self, g_var_y);
    const double mx = Pal_Builtin(self, g_var_mouse_x), my = Pal_Builtin(self, g_var_mouse_y);
    if (IsWhite(self) && !OnBlackKey() && mx > x && mx < x + kWhiteWidth && my > y && my < y + kWhiteHeight) {
        Lower(self);
        Rh_Set(self, g_var_enter, Num(1));
    }
    if (Rh_Equals(Rh_Get(self, g_var_enter), 1) && !CtrlHeld(self) && Rh_Equals(Rh_Get(self, g_var_sound), 0)) Sound(self);
    if (Rh_Equals(Rh_Get(self, g_var_enter), 0)) Rh_Set(self, g_var_sound, Num(0));
    Pal_HandWhenPointed(self);
}

APP_EVENT(kxl_Object_piano_key_Draw_73) {
    ArrayOwnerScope owner;
    const RValue sprite = Rh_GetBuiltin(self, g_var_sprite_index);
    const RValue x = Rh_GetBuiltin(self, g_var_x), y = Rh_GetBuiltin(self, g_var_y);
    const RValue xscale = Rh_GetBuiltin(self, g_var_image_xscale), yscale = Rh_GetBuiltin(self, g_var_image_yscale);
    Rh_Call(self, g_fn_draw_sprite_ext, {sprite, Num(0), x, Num(Rh_Number(y) + 2), xscale, yscale, Num(0),
                                       Rh_Call(self, g_fn_merge_color, {Num(0), Rh_GetBuiltin(self, g_var_image_blend), Num(0.5)}),
                                       Num(1)});
    Rh_Call(self, g_fn_draw_self);
    if (!Rh_Equals(Rh_Get(self, g_var_enter), 1)) return;
    Rh_Call(self, g_fn_draw_sprite, {Num(kSpriteNotePictures), Rh_Get(self, g_var_i), Num(1000), Num(400)});
    const RValue text = Rh_Get(self, g_var_text);
    const double len = Rh_Number(Rh_Call(self, g_fn_string_width, {text}));
    Rh_Set(self, g_var_len, Num(len));
    Rh_Set(self, g_var_len2, Num(len));
    Rh_Call(self, g_fn_draw_sprite_ext,
             {Num(kSpriteLabelEnd), Num(0), Num(1000), Num(450), Num(1), Num(1), Num(0), Num(kPurple), Num(1)});
    Rh_Call(self, g_fn_draw_sprite_ext,
             {Num(kSpriteLabelMiddle), Num(0), Num(1027), Num(451), Num(len), Num(1), Num(0), Num(kPurple), Num(1)});
    Rh_Call(self, g_fn_draw_sprite_ext,
             {Num(kSpriteLabelEnd), Num(0), Num(1054 + len), Num(450), Num(-1), Num(1), Num(0), Num(kPurple), Num(1)});
    Rh_Call(self, g_fn_draw_set_colour, {Num(kColourWhite)});
    Pal_DrawBoldText(self, 1025, 460, text);
    Rh_Call(self, g_fn_draw_set_colour, {Num(0)});
    Rh_Call(self, g_fn_draw_sprite_ext, {sprite, Num(0), x, y, xscale, yscale, Num(0), Num(kYellow), Num(0.75)});
}
