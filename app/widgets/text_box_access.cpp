// How the rest of the application works a text-input widget after creation.
// The setters run as a with-statement over the widget; the new text and a
// new transformation are only handed over, and the widget's next step takes
// them (so `input_text_get_text` shows a new text one step later).
#include <cstdint>
#include <string>

#include "app/compiled_code.h"
#include "app/widgets/text_box.h"
#include "app/base/game_indices.h"
#include "app/base/runhost_glue.h"
#include "runtime/core/stack_trace.h"

namespace {

constexpr int kStepEvent = 3;

CInstance* Widget(int argc, RValue** args) { return Rh_InstanceOf(Tb_Argument(argc, args, 0)); }

// The getters: the member of the box the first argument names, undefined
// when it names none.
RValue& MemberOfWidget(RValue& result, int argc, RValue** args, const NameIdRecord& member) {
    CInstance* w = Widget(argc, args);
    result = w ? Rh_Get(w, member) : RValue();
    if (!w) result.SetUndefined();
    return result;
}

void Disable(CInstance* w) {
    Rh_Set(w, g_var_enabled, RValue(false));
    Rh_Set(w, g_var_selection_start, RValue(0));
}

RValue Matrix(CInstance* w, double x, double y, double angle, double sx, double sy) {
    return Rh_Call(w, w, g_fn_matrix_build,
                   {RValue(x), RValue(y), RValue(0), RValue(0), RValue(0), RValue(angle), RValue(sx), RValue(sy),
                    RValue(1)});
}

}  // namespace

RValue& kxl_Script_input_text_set_enabled(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
    StackTraceFrame frame("kxl_Script_input_text_set_enabled", 0);
    ArrayOwnerScope owner;
    (void)other;
    result.SetUndefined();
    CInstance* w = Widget(argc, args);
    if (!w) return result;
    if (!Rh_True(Tb_Argument(argc, args, 1))) {
        if (Tb_Flag(w, g_var_enabled)) Disable(w);
        return result;
    }
    if (Tb_Flag(w, g_var_enabled)) return result;
    // One widget has the keyboard: every other lets it go, and no selection stays.
    const int count = int(Rh_Number(Rh_Call(self, self, g_fn_instance_number, {RValue(kObjectInputText)})));
    for (int n = 0; n < count; ++n)
        if (CInstance* each = Rh_InstanceOf(Rh_Call(self, self, g_fn_instance_find, {RValue(kObjectInputText), RValue(n)})))
            Disable(each);
    Rh_Set(w, g_var_enabled, RValue(true));
    Rh_Set(w, g_var_enabled_step, RValue(0));
    // What was typed before the box had the keyboard is not its own; what was
    // typed after the press that gave it the keyboard, in the same frame, is,
    // while no other box has taken it from the string: a slow frame holds the
    // click into the code and the first keys typed after it.
    const std::u32string waiting = Tb_Decode(Rh_String(Rh_GetBuiltin(w, g_var_keyboard_string)));
    std::u32string kept = Tb_TypedAfterFramePress();
    if (waiting.size() < kept.size() || waiting.compare(waiting.size() - kept.size(), kept.size(), kept) != 0)
        kept.clear();
    Rh_SetBuiltin(w, g_var_keyboard_string, Tb_Text(kept));
    Rh_Set(w, g_var_cursor_timer, Rh_Get(w, g_var_cursor_time));
    Rh_Set(w, g_var_key_pressed_timer, RValue(-1));
    Rh_Set(w, g_var_key_down, RValue(-1));
    Rh_Call(w, self, g_fn_event_perform, {RValue(kStepEvent), RValue(0)});
    return result;
}

RValue& kxl_Script_input_text_get_text(CInstance*, CInstance*, RValue& result, int argc, RValue** args) {
    StackTraceFrame frame("kxl_Script_input_text_get_text", 0);
    return MemberOfWidget(result, argc, args, g_var_text);
}

RValue& kxl_Script_input_text_get_text_width(CInstance*, CInstance*, RValue& result, int argc, RValue** args) {
    StackTraceFrame frame("kxl_Script_input_text_get_text_width", 0);
    return MemberOfWidget(result, argc, args, g_var_text_width);
}

RValue& kxl_Script_input_text_get_text_height(CInstance*, CInstance*, RValue& result, int argc, RValue** args) {
    StackTraceFrame frame("kxl_Script_input_text_get_text_height", 0);
    return MemberOfWidget(result, argc, args, g_var_text_height);
}

RValue& kxl_Script_input_text_set_text(CInstance*, CInstance*, RValue& result, int argc, RValue** args) {
    StackTraceFrame frame("kxl_Script_input_text_set_text", 0);
    result.SetUndefined();
    CInstance* w = Widget(argc, args);
    if (!w) return result;
    std::string text = Rh_String(Tb_Argument(argc, args, 1)), kept;
    kept.reserve(text.size());
    for (char c : text)
        if (c != '\r') kept.push_back(c);
    Rh_Set(w, g_var_text_change_from_outside, Rh_Text(kept));
    return result;
}

RValue& kxl_Script_input_text_set_transformation(CInstance*, CInstance*, RValue& result, int argc, RValue** args) {
    StackTraceFrame frame("kxl_Script_input_text_set_transformation", 0);
    ArrayOwnerScope owner;
    result.SetUndefined();
    CInstance* w = Widget(argc, args);
    if (!w) return result;
    Rh_SetBuiltin(w, g_var_x, Tb_Argument(argc, args, 1));
    Rh_SetBuiltin(w, g_var_y, Tb_Argument(argc, args, 2));
    Rh_Set(w, g_var_global_scale_x, Tb_Argument(argc, args, 3));
    Rh_Set(w, g_var_global_scale_y, Tb_Argument(argc, args, 4));
    Rh_SetBuiltin(w, g_var_image_angle, Tb_Argument(argc, args, 5));
    const double gx = Rh_Real(w, g_var_global_scale_x), gy = Rh_Real(w, g_var_global_scale_y);
    const double ix = gx * Rh_Real(w, g_var_local_scale_x), iy = gy * Rh_Real(w, g_var_local_scale_y);
    Rh_SetBuiltin(w, g_var_image_xscale, RValue(ix));
    Rh_SetBuiltin(w, g_var_image_yscale, RValue(iy));
    const RValue placed = Matrix(w, Rh_Number(Rh_GetBuiltin(w, g_var_x)), Rh_Number(Rh_GetBuiltin(w, g_var_y)),
                                 Rh_Number(Rh_GetBuiltin(w, g_var_image_angle)), 1, 1);
    Rh_Set(w, g_var_matrix_global, Rh_Call(w, w, g_fn_matrix_multiply, {Matrix(w, 0, 0, 0, gx, gy), placed}));
    Rh_Set(w, g_var_matrix_cursor, Rh_Call(w, w, g_fn_matrix_multiply, {Matrix(w, 0, 0, 0, ix, iy), placed}));
    Rh_Set(w, g_var_transformation_was_changed, RValue(true));
    return result;
}

RValue& kxl_Script_input_text_set_offset(CInstance*, CInstance*, RValue& result, int argc, RValue** args) {
    StackTraceFrame frame("kxl_Script_input_text_set_offset", 0);
    result.SetUndefined();
    CInstance* w = Widget(argc, args);
    if (!w) return result;
    Rh_Set(w, g_var_offset_x, Tb_Argument(argc, args, 1));
    Rh_Set(w, g_var_offset_y, Tb_Argument(argc, args, 2));
    return result;
}

RValue& kxl_Script_input_text_set_misc(CInstance*, CInstance* other, RValue& result, int argc, RValue** args) {
    StackTraceFrame frame("kxl_Script_input_text_set_misc", 0);
    result.SetUndefined();
    CInstance* w = Widget(argc, args);
    if (!w) return result;
    Rh_Set(w, g_var_clipboard_pasting_enabled, Tb_Argument(argc, args, 1));
    Rh_Set(w, g_var_cursor, Tb_Argument(argc, args, 2));
    Rh_Set(w, g_var_cursor_scale,
           RValue(Rh_Real(w, g_var_char_height) /
                  Rh_Number(Rh_Call(w, other, g_fn_sprite_get_height, {Rh_Get(w, g_var_cursor)}))));
    Rh_Set(w, g_var_cursor_style, Tb_Argument(argc, args, 3));
    Rh_Set(w, g_var_max_undo_redo_states, Tb_Argument(argc, args, 4));
    Rh_Set(w, g_var_selection_color_background, Tb_Argument(argc, args, 5));
    Rh_Set(w, g_var_selection_alpha_background, Tb_Argument(argc, args, 6));
    Rh_Set(w, g_var_selection_color_text, Tb_Argument(argc, args, 7));
    Rh_Set(w, g_var_selection_alpha_text, Tb_Argument(argc, args, 8));
    Rh_Set(w, g_var_update_surfaces, RValue(true));
    Rh_Set(w, g_var_shaders, Tb_Argument(argc, args, 9));
    Tb_SplitSelectionColours(w);
    return result;
}
