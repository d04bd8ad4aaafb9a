// The direction game's palette beside the code: body colour, eye colour and
// four arrows, each inserting its command template and a line break at the
// code box's cursor. The editor makes the controller while the program uses
// the direction game and removes it when the phrase is gone; on the guided
// tour the down arrow walks the tour from step 3 to step 7.
#include <string>

#include "app/base/app_event.h"
#include "app/compiled_code.h"
#include "app/editor/editor_screen.h"
#include "app/editor/palette.h"
#include "app/editor/unsaved_work.h"
#include "app/interpreter/command_rows.h"
#include "app/runhost/runhost.h"
#include "app/widgets/text_box.h"
#include "gamedata/asset_indices.h"
#include "runtime/core/array.h"
#include "runtime/core/stack_trace.h"

namespace {

constexpr int kSpriteEyeColour = game_sprite::spr_colore_occhi;
constexpr int kSpriteBodyColour = game_sprite::spr_colore_corpo;
constexpr int kSpriteArrows = kSpriteDirectionArrows;
enum class Arrow { Right = 0, Down = 1, Left = 2, Up = 3 };

struct DirectionButton {
    double x, y;
    int sprite, frame;
};
// In the order they are made, kept in `int1` to `int6`.
constexpr DirectionButton kButtons[] = {
    {1050, 130, kSpriteBodyColour, 0}, {1050, 255, kSpriteEyeColour, 0},          {1150, 500, kSpriteArrows, int(Arrow::Right)},
    {950, 500, kSpriteArrows, int(Arrow::Left)}, {1050, 400, kSpriteArrows, int(Arrow::Up)}, {1050, 600, kSpriteArrows, int(Arrow::Down)},
};
const NameIdRecord* const kButtonSlots[] = {&g_var_int1, &g_var_int2, &g_var_int3, &g_var_int4, &g_var_int5, &g_var_int6};

// The palette panels whose opening hides the buttons.
constexpr int kPanels[] = {kObjectCostruttoInt, kObjectFunzioneInt, kObjectFunzioniInt, kObjectCostanteSuonoInt, kObjectVariabileInt,
                           kObjectFontInt,      kObjectColorIcon,   kObjectPianoKey,    kObjectTastieraSimboli};

// The command a button inserts, by its words; the text is its row's.
const char* ButtonCommand(int sprite, int frame) {
    if (sprite == kSpriteBodyColour) return "cambia colore del corpo del personaggio";
    if (sprite == kSpriteEyeColour) return "cambia colore degli occhi del personaggio";
    if (sprite != kSpriteArrows) return nullptr;
    switch (Arrow(frame)) {
        case Arrow::Right: return "muovi a destra";
        case Arrow::Down: return "muovi in basso";
        case Arrow::Left: return "muovi a sinistra";
        case Arrow::Up: return "muovi in alto";
    }
    return nullptr;
}

// At the code box's cursor, which then stands after it, as a palette item's.
void Insert(CInstance* self, const RValue& text) { Pal_InsertAtCursor(self, Rh_String(text)); }

}  // namespace

APP_EVENT(kxl_Object_gioco_mov_int_ctrl_Create_0) {
    ArrayOwnerScope owner;
    // The line break puts the first command on a line of its own, never on
    // the end of the program's last line. A program just loaded (the tour's
    // example, a kit) that was saved work stays saved work with it.
    CInstance* editor = Ed_Controller();
    const bool saved = editor && !Ed_UnsavedWork(self, editor);
    Insert(self, Rh_Text("\n"));
    if (saved) Ed_MarkSaved(self, editor);
    for (size_t k = 0; k < std::size(kButtons); ++k) {
        const RValue made = Rh_Script(self, other, kxl_Script_instance_create,
                                      {RValue(kButtons[k].x), RValue(kButtons[k].y), RValue(double(kObjectGiocoMovInt))});
        Rh_Set(self, *kButtonSlots[k], made);
        if (CInstance* w = Rh_InstanceOf(made)) {
            Rh_SetBuiltin(w, g_var_sprite_index, RValue(double(kButtons[k].sprite)));
            Rh_SetBuiltin(w, g_var_image_index, RValue(double(kButtons[k].frame)));
        }
    }
}

APP_EVENT(kxl_Object_gioco_mov_int_ctrl_Destroy_0) {
    Rh_Call(self, g_fn_instance_destroy, {RValue(double(kObjectGiocoMovInt))});
}

APP_EVENT(kxl_Object_gioco_mov_int_Create_0) {
    Rh_SetBuiltin(self, g_var_image_speed, RValue(0));
}

APP_EVENT(kxl_Object_gioco_mov_int_Step_0) {
    if (Rh_True(Rh_GetBuiltin(self, g_var_visible)) && Pal_UnderPointer(self)) {
        Rh_SetGlobal(g_var_ms_enter, RValue(1));
        Rh_SetGlobal(g_var_special_int_ms, RValue(1));
    }
    bool panelOpen = false;
    for (int object : kPanels) panelOpen = panelOpen || Ed_Exists(self, object);
    Rh_SetBuiltin(self, g_var_visible, RValue(!panelOpen));
}

PAL_HAND_EVENTS_AND(gioco_mov_int, g_var_special_int_ms)

APP_EVENT(kxl_Object_gioco_mov_int_Mouse_4) {
    Tb_ClaimPress();
    ArrayOwnerScope owner;
    if (!Rh_True(Rh_GetBuiltin(self, g_var_visible)) || Ed_Exists(self, kObjectPopUp)) return;
    const int sprite = int(Pal_Builtin(self, g_var_sprite_index)), image = int(Pal_Builtin(self, g_var_image_index));
    if (const char* words = ButtonCommand(sprite, image))
        Rh_SetGlobal(g_var_snippet_function, Rh_Text(std::string(Command_Named(words).paletteCall) + "\n"));
    Insert(self, Rh_GetGlobal(g_var_snippet_function));
    CInstance* tour = Rh_InstanceOf(Rh_Call(self, g_fn_instance_find, {RValue(double(kObjectTutorialCtrl)), RValue(0)}));
    if (!tour || image != int(Arrow::Down)) return;
    const double step = Rh_Real(tour, g_var_step);
    if (step < 3 || step > 6) return;
    const RValue under = Rh_Call(self, g_fn_draw_getpixel, {Rh_GetBuiltin(self, g_var_mouse_x), Rh_GetBuiltin(self, g_var_mouse_y)});
    Rh_Call(self, g_fn_effect_create_above, {RValue(0), Rh_GetBuiltin(self, g_var_x), Rh_GetBuiltin(self, g_var_y), RValue(1), under});
    Rh_Set(tour, g_var_step, RValue(step + 1));
}
