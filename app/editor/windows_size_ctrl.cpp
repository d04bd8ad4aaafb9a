// The window's geometry across room changes: what the student left in the
// editor comes back a few steps after every return to it, and in any other
// room the window is centred on the display. The one instance is persistent,
// so its room-start event runs in every room.
#include "app/base/app_event.h"
#include "app/compiled_code.h"
#include "app/editor/editor_screen.h"
#include "gamedata/asset_indices.h"
#include "runtime/core/stack_trace.h"

namespace {

constexpr int kRoomEditorIndex = game_room::Editor;
constexpr double kCentreDelay = 3, kRestoreDelay = 10;

void Remember(CInstance* self) {
    Rh_Set(self, g_var_mem_width, Rh_Call(self, g_fn_window_get_width));
    Rh_Set(self, g_var_mem_height, Rh_Call(self, g_fn_window_get_height));
    Rh_Set(self, g_var_mem_x, Rh_Call(self, g_fn_window_get_x));
    Rh_Set(self, g_var_mem_y, Rh_Call(self, g_fn_window_get_y));
}

bool InEditor(CInstance* self) { return Rh_Equals(Rh_GetBuiltin(self, g_var_room), kRoomEditorIndex); }

}  // namespace

Ed_Place Ed_CentredOnDisplay(double displayWidth, double displayHeight, double windowWidth, double windowHeight) {
    return {displayWidth / 2 - windowWidth / 2, displayHeight / 2 - windowHeight / 2};
}

APP_EVENT(kxl_Object_windows_size_ctrl_Create_0) {
    ArrayOwnerScope owner;
    Remember(self);
}

APP_EVENT(kxl_Object_windows_size_ctrl_Other_5) {
    ArrayOwnerScope owner;
    if (InEditor(self)) Remember(self);
}

APP_EVENT(kxl_Object_windows_size_ctrl_Other_4) {
    ArrayOwnerScope owner;
    // Each room start arms its own room's change and drops the other one: a
    // restore still pending when the editor is left within its ten steps (a
    // run started at once) would otherwise put the editor's size on the run
    // room, which sets its own back, and that resize costs the run a paced
    // frame and moves what the pointer is over.
    const bool editor = InEditor(self);
    Rh_SetBuiltin(self, g_var_alarm, RValue(editor ? kRestoreDelay : -1), 1);
    Rh_SetBuiltin(self, g_var_alarm, RValue(editor ? -1 : kCentreDelay), 0);
}

APP_EVENT(kxl_Object_windows_size_ctrl_Alarm_0) {
    ArrayOwnerScope owner;
    const Ed_Place place =
        Ed_CentredOnDisplay(Rh_Number(Rh_Call(self, g_fn_display_get_width)), Rh_Number(Rh_Call(self, g_fn_display_get_height)),
                            Rh_Number(Rh_Call(self, g_fn_window_get_width)), Rh_Number(Rh_Call(self, g_fn_window_get_height)));
    Rh_Call(self, g_fn_window_set_position, {RValue(place.x), RValue(place.y)});
}

APP_EVENT(kxl_Object_windows_size_ctrl_Alarm_1) {
    ArrayOwnerScope owner;
    Rh_Call(self, g_fn_window_set_size, {Rh_Get(self, g_var_mem_width), Rh_Get(self, g_var_mem_height)});
    Rh_Call(self, g_fn_window_set_position, {Rh_Get(self, g_var_mem_x), Rh_Get(self, g_var_mem_y)});
}
