// The construct items: the language's six building blocks, each inserted at
// the code box's cursor by a press. Their create, step, global press and
// leave events are the pattern every palette item follows: the item counts
// its age, keeps the code box disabled, closes the whole palette on a press
// anywhere once it has lived through the press that opened it.
#include "app/base/app_event.h"
#include "app/compiled_code.h"
#include "app/editor/palette.h"
#include "app/editor/palette_tables.h"
#include "app/widgets/text_box.h"
#include "runtime/core/array.h"
#include "runtime/core/stack_trace.h"

namespace {

// The steps an item must have lived before a press anywhere closes it: the
// press that opened the palette reaches the new items too.
constexpr double kYoungSteps = 10;

int Construct(CInstance* self) {
    const double sprite = Pal_Builtin(self, g_var_sprite_index);
    const double frame = Pal_Builtin(self, g_var_image_index);
    if (sprite == kSpriteConstructStart) return 0;
    if (sprite == kSpriteConstructStep && frame == 0) return 1;
    if (sprite == kSpriteConstructStep && frame == 1) return 2;
    if (sprite == kSpriteConstructCounted) return 3;
    if (sprite == kSpriteConstructWhile) return 4;
    if (sprite == kSpriteConstructIf) return 5;
    return -1;
}

}  // namespace

APP_EVENT(kxl_Object_costrutto_int_Create_0) {
    ArrayOwnerScope owner;
    if (CInstance* editor = Ed_Controller())
        Rh_Script(self, self, kxl_Script_input_text_set_enabled, {Rh_Get(editor, g_var_box), RValue(false)});
    Rh_Set(self, g_var_time, RValue(0));
    Rh_SetBuiltin(self, g_var_depth, RValue(double(-999999999999LL)));
}

APP_EVENT(kxl_Object_costrutto_int_Step_0) {
    if (Rh_Equals(Rh_GetGlobal(g_var_ico_select), 0)) {
        Rh_Call(self, g_fn_instance_destroy);
        return;
    }
    Rh_Set(self, g_var_time, RValue(Rh_Real(self, g_var_time) + 1));
}

APP_EVENT(kxl_Object_costrutto_int_Mouse_53) {
    if (!(Rh_Real(self, g_var_time) > kYoungSteps)) return;
    Pal_ClosePalette(self);
    Rh_Call(self, g_fn_instance_destroy, {RValue(double(kObjectCostruttoInt))});
}

APP_EVENT(kxl_Object_costrutto_int_Mouse_11) {
    Rh_SetGlobal(g_var_ms_enter, RValue(0));
}

APP_EVENT(kxl_Object_costrutto_int_Mouse_4) {
    Tb_ClaimPress();
    ArrayOwnerScope owner;
    const int construct = Construct(self);
    if (construct >= 0) {
        const std::string& text = palette::ConstructTemplate(construct);
        Pal_InsertAtCursor(self, text);
    }
    Pal_ClosePalette(self);
    Rh_Call(self, g_fn_instance_destroy);
}

APP_EVENT(kxl_Object_costrutto_int_Draw_0) {
    Rh_Call(self, g_fn_draw_self);
    Pal_HandWhenPointed(self);
}
