// The code box's context menu: a right press over the text of a box that
// lets the user select opens five buttons at the pointer (cut, copy, paste,
// upper case, lower case), which slide down into a column, grey themselves
// while the box has no selection, act through the clipboard on a left press
// and all go at the next release of the left button anywhere.
//
// The opener stores its box on each button and the buttons act on that box,
// so a menu opened over a text box outside the editor edits that box rather
// than reaching for the editor's code box, which exists only in the editor.
// The global left press also shows the on-screen keyboard, on the one
// platform that has it (`os_type` 4).
#include <algorithm>
#include <string>

#include "app/base/app_event.h"
#include "app/compiled_code.h"
#include "app/editor/editor_screen.h"
#include "app/widgets/text_box.h"
#include "gamedata/asset_indices.h"
#include "runtime/core/stack_trace.h"

namespace {

constexpr int kObjectTastoMaiusc = game_object::tasto_maiusc, kObjectTastoMinusc = game_object::tasto_minusc,
              kObjectTastoTaglia = game_object::tasto_taglia,
              kObjectTastoIncolla = game_object::tasto_incolla;
// In the order the menu is closed and opened.
constexpr int kMenuButtons[] = {kObjectTastoTaglia, kObjectTastoCopia, kObjectTastoIncolla, kObjectTastoMaiusc,
                                kObjectTastoMinusc};
constexpr double kTextBeam = -4, kArrow = -2;
constexpr double kMenuRight = 1100, kMenuBottom = 500;
constexpr double kMenuDepth = -999;
constexpr double kGrey = 12632256, kWhite = 16777215;
constexpr double kVirtualKeyboardPlatform = 4;

void CloseMenu(CInstance* self) {
    for (int object : kMenuButtons)
        Ed_ForEach(self, object, [](CInstance* button) { Rh_Call(button, button, g_fn_instance_destroy, {}); });
}

enum class Action { kCut, kCopy, kPaste, kUpper, kLower };

// The selected text is the characters from `selection_start_ordered` to
// just before `selection_end_ordered`.
void Act(CInstance* button, Action action) {
    const RValue boxRef = Rh_Get(button, g_var_box);
    CInstance* box = Rh_InstanceOf(boxRef);
    if (!box) return;
    const bool selected = !Tb_Is(Rh_Get(box, g_var_selection_start), 0);
    if (action != Action::kPaste && !selected) return;
    const RValue text = Rh_Get(box, g_var_text);
    const RValue s = Rh_Get(box, g_var_selection_start_ordered);
    const RValue n = RValue(Rh_Real(box, g_var_selection_end_ordered) - Rh_Real(box, g_var_selection_start_ordered));
    RValue changed;
    // Where the cursor stands once the box has the new text: behind what
    // went in, or where the cut text was.
    double cursor = Rh_Real(box, g_var_selection_start_ordered);
    switch (action) {
    case Action::kCopy:
        Rh_Call(box, g_fn_clipboard_set_text, {Rh_Call(box, g_fn_string_copy, {text, s, n})});
        return;
    case Action::kCut:
        Rh_Call(box, g_fn_clipboard_set_text, {Rh_Call(box, g_fn_string_copy, {text, s, n})});
        changed = Rh_Call(box, g_fn_string_delete, {text, s, n});
        break;
    case Action::kPaste: {
        const RValue pasted = Rh_Call(box, g_fn_clipboard_get_text);
        const double length = double(Tb_Decode(Rh_String(text)).size());
        std::string kept = Rh_String(pasted);
        std::erase(kept, '\r');
        cursor = std::clamp(Rh_Real(box, g_var_cursor_position), 1.0, length + 1) + double(Tb_Decode(kept).size());
        changed = Rh_Call(box, g_fn_string_insert, {pasted, text, Rh_Get(box, g_var_cursor_position)});
        break;
    }
    case Action::kUpper:
    case Action::kLower:
        Rh_Set(box, g_var_ns,
               Rh_Call(box, action == Action::kUpper ? g_fn_string_upper : g_fn_string_lower, {Rh_Call(box, g_fn_string_copy, {text, s, n})}));
        changed = Rh_Call(box, g_fn_string_insert, {Rh_Get(box, g_var_ns), Rh_Call(box, g_fn_string_delete, {text, s, n}), s});
        cursor += Rh_Number(n);
        break;
    }
    Rh_Set(box, g_var__new_text, changed);
    Rh_Script(box, box, kxl_Script_input_text_set_text, {boxRef, changed});
    // The box lets its selection go and keeps the keyboard, the cursor at
    // the edit, so the key typed next goes on from there.
    Rh_Script(box, box, kxl_Script_input_text_set_enabled, {boxRef, RValue(false)});
    Rh_Set(box, g_var_cursor_position, RValue(cursor));
    Rh_Set(box, g_var_cursor_special, RValue(1));
    Rh_Script(box, box, kxl_Script_input_text_set_enabled, {boxRef, RValue(true)});
}

void Create(CInstance* self) { Rh_SetBuiltin(self, g_var_depth, RValue(kMenuDepth)); }

// Slides 25 pixels a step to its row; greys while its box has no selection.
void Step(CInstance* self, double offset, bool greys) {
    const double y = Rh_Number(Rh_GetBuiltin(self, g_var_y));
    if (y < Rh_Number(Rh_GetBuiltin(self, g_var_ystart)) + offset) Rh_SetBuiltin(self, g_var_y, RValue(y + 25));
    if (!greys) return;
    CInstance* box = Rh_InstanceOf(Rh_Get(self, g_var_box));
    const bool none = !box || Tb_Is(Rh_Get(box, g_var_selection_start), 0);
    Rh_SetBuiltin(self, g_var_image_alpha, RValue(none ? 0.5 : 1));
    Rh_SetBuiltin(self, g_var_image_blend, RValue(none ? kGrey : kWhite));
}

void Enter(CInstance* self) {
    Rh_SetGlobal(g_var_ms_enter, RValue(1));
    Rh_Call(self, g_fn_window_set_cursor, {RValue(kArrow)});
}

}  // namespace

APP_EVENT(kxl_Object_obj_input_text_Mouse_54) {
    ArrayOwnerScope owner;
    CloseMenu(self);
    if (!Tb_Flag(self, g_var_selection_enabled) || !Rh_Equals(Rh_Call(self, g_fn_window_get_cursor), kTextBeam)) return;
    Rh_Set(self, g_var_ym, Rh_GetBuiltin(self, g_var_mouse_y));
    Rh_Set(self, g_var_xm, Rh_GetBuiltin(self, g_var_mouse_x));
    if (Rh_Real(self, g_var_ym) > kMenuBottom) Rh_Set(self, g_var_ym, RValue(kMenuBottom));
    if (Rh_Real(self, g_var_xm) > kMenuRight) Rh_Set(self, g_var_xm, RValue(kMenuRight));
    const RValue box = Rh_GetBuiltin(self, g_var_id);
    for (int object : kMenuButtons) {
        const RValue made = Ed_Create(self, other, Rh_Real(self, g_var_xm), Rh_Real(self, g_var_ym), object);
        if (CInstance* button = Rh_InstanceOf(made)) Rh_Set(button, g_var_box, box);
    }
}

APP_EVENT(kxl_Object_obj_input_text_Mouse_53) {
    if (!Rh_Equals(Rh_GetBuiltin(self, g_var_os_type), kVirtualKeyboardPlatform)) return;
    if (!Rh_Equals(Rh_Call(self, g_fn_keyboard_virtual_status), 0)) return;
    Rh_Call(self, g_fn_keyboard_virtual_show, {RValue(0), RValue(0), RValue(0), RValue(false)});
    Rh_Set(self, g_var_enabled, RValue(1));
}

#define MENU_BUTTON(name, action, offset, greys)                                             \
    APP_EVENT(kxl_Object_##name##_Create_0) {                                               \
        Create(self);                                                                       \
    }                                                                                       \
    APP_EVENT(kxl_Object_##name##_Step_0) {                                                 \
        Step(self, offset, greys);                                                          \
    }                                                                                       \
    APP_EVENT(kxl_Object_##name##_Mouse_4) {                                                \
        ArrayOwnerScope owner;                                                              \
        Tb_ClaimPress();                                                                    \
        Act(self, action);                                                                  \
    }                                                                                       \
    APP_EVENT(kxl_Object_##name##_Mouse_10) {                                               \
        Enter(self);                                                                        \
    }

MENU_BUTTON(tasto_taglia, Action::kCut, 0, true)
MENU_BUTTON(tasto_copia, Action::kCopy, 50, true)
MENU_BUTTON(tasto_incolla, Action::kPaste, 100, false)
MENU_BUTTON(tasto_maiusc, Action::kUpper, 150, true)
MENU_BUTTON(tasto_minusc, Action::kLower, 200, true)

#undef MENU_BUTTON

APP_EVENT(kxl_Object_tasto_copia_Mouse_56) {
    Rh_SetGlobal(g_var_ms_enter, RValue(0));
    Rh_Call(self, g_fn_instance_destroy, {});
    for (int object : kMenuButtons)
        if (object != kObjectTastoCopia)
            Ed_ForEach(self, object, [](CInstance* button) { Rh_Call(button, button, g_fn_instance_destroy, {}); });
}
