// What an element keeps for the program's conditions between its draws: the
// click state of each mouse button (pressed "2", held "1", released "0"; a
// press released within its own frame, as a touchpad's tap arrives, reads
// "2" for that frame and "0" from the next one's alarm pass on),
// whether the mouse is over it, whether it stands outside the room or
// crosses its border, whether its path ended; and the drag that moves a
// draggable element with the mouse. Short-lived states ("0.5" on leaving,
// the border crossing) are cleared by the next alarm pass.
#include <iterator>

#include "app/base/app_event.h"
#include "app/compiled_code.h"
#include "app/runhost/element_texts.h"
#include "app/runhost/runhost.h"
#include "app/base/runhost_glue.h"
#include "runtime/core/stack_trace.h"

namespace {

struct Button {
    const NameIdRecord& state;
    const NameIdRecord& held;
    const NameIdRecord& last;
    int code;  // the runtime's button number
};
const Button kLeft{g_var_stato, g_var_ctime, g_var_ultimo_click_sinistro, 1};
const Button kRight{g_var_stato_d, g_var_ctime_d, g_var_ultimo_click_destro, 2};
const Button kMiddle{g_var_stato_c, g_var_ctime_c, g_var_ultimo_click_centrale, 3};
const Button* const kButtons[] = {&kLeft, &kRight, &kMiddle};

// The alarm that ends a click released in the frame of its press.
constexpr int kClickEndAlarm = 2;

void Pressed(CInstance* self, CInstance* other, const Button& button) {
    Rh_Set(self, button.state, Rh_Text("2"));
    CInstance* controller =
        Rh_InstanceOf(Rh_Call(self, other, g_fn_instance_find, {RValue(double(kObjectMainCodeCtrl)), RValue(0)}));
    if (controller) Rh_Set(controller, button.last, Rh_Text(Rh_String(Rh_GetBuiltin(self, g_var_id))));
}

void Held(CInstance* self, const Button& button) {
    Rh_Set(self, button.held, RValue(Rh_Real(self, button.held) + 1));
    if (Rh_Real(self, button.held) > 1) Rh_Set(self, button.state, Rh_Text("1"));
}

// A press that this frame's release follows still counts as a click: the
// program, which reads the state only when it draws, would never see it.
// It ends in the next frame's alarm pass, before that frame's mouse pass.
void Released(CInstance* self, CInstance* other, const Button& button) {
    Rh_Set(self, button.held, RValue(0));
    if (Rh_String(Rh_Get(self, button.state)) == "2" &&
        Rh_True(Rh_Call(self, other, g_fn_mouse_check_button_pressed, {RValue(button.code)}))) {
        Rh_SetBuiltin(self, g_var_alarm, RValue(1), kClickEndAlarm);
        return;
    }
    Rh_Set(self, button.state, Rh_Text("0"));
}

bool Draggable(CInstance* self) { return Rh_Equals(Rh_Get(self, g_var_trascinabile), 1); }

}  // namespace

#define ELEMENT_EVENT(name) APP_EVENT(kxl_Object_esemplare_##name)

ELEMENT_EVENT(Mouse_4) {
    Pressed(self, other, kLeft);
}
ELEMENT_EVENT(Mouse_5) {
    Pressed(self, other, kRight);
}
ELEMENT_EVENT(Mouse_6) {
    Pressed(self, other, kMiddle);
}
ELEMENT_EVENT(Mouse_0) {
    Held(self, kLeft);
}
ELEMENT_EVENT(Mouse_1) {
    Held(self, kRight);
}
ELEMENT_EVENT(Mouse_2) {
    Held(self, kMiddle);
}
ELEMENT_EVENT(Mouse_56) {
    Released(self, other, kLeft);
}
ELEMENT_EVENT(Mouse_57) {
    Released(self, other, kRight);
}
ELEMENT_EVENT(Mouse_58) {
    Released(self, other, kMiddle);
}
ELEMENT_EVENT(Mouse_10) {
    ElementTexts_SetText(self, g_var_enter, -1, "1");
}
ELEMENT_EVENT(Mouse_11) {
    Rh_Set(self, g_var_stato, Rh_Text("0"));
    ElementTexts_SetText(self, g_var_enter, -1, "0.5");
    Rh_SetBuiltin(self, g_var_alarm, RValue(1), 6);
}
ELEMENT_EVENT(Step_0) {
    // The position and the room's size in one call: the position is read
    // from the instance's own fields, every step of every element.
    static const NameIdRecord* const kRead[] = {&g_var_x, &g_var_y, &g_var_room_width, &g_var_room_height};
    RValue read[std::size(kRead)];
    Rh_GetBuiltinsInto(self, kRead, int(std::size(kRead)), read);
    double at[std::size(kRead)];
    for (size_t k = 0; k < std::size(kRead); ++k)
        at[k] = read[k].Kind() == VALUE_NUMBER ? read[k].val : Rh_Number(read[k]);
    const double x = at[0], y = at[1], w = at[2], h = at[3];
    const bool outside = x < 0 || x > w || y < 0 || y > h;
    ElementTexts_SetText(self, g_var_outside, -1, outside ? "1" : "0");
}
ELEMENT_EVENT(Other_0) {
    if (Rh_Equals(Rh_Get(self, g_var_outside_room_destroy), 1)) Rh_Call(self, other, g_fn_instance_destroy);
}
ELEMENT_EVENT(Other_1) {
    ElementTexts_SetText(self, g_var_intersect, -1, "1");
    Rh_SetBuiltin(self, g_var_alarm, RValue(1), 1);
}
ELEMENT_EVENT(Other_8) {
    Rh_Set(self, g_var_end_of_path, RValue(1));
}
// A drag moves the element only when it was draggable as the drag began
// (its offsets are taken then) and still is: one made draggable during a
// drag follows the mouse from the next drag.
ELEMENT_EVENT(Gesture_2) {
    const bool draggable = Draggable(self);
    Rh_Set(self, g_var_trascinamento, RValue(draggable ? 1 : 0));
    if (!draggable) return;
    Rh_Set(self, g_var_dx, RValue(Rh_Number(Rh_GetBuiltin(self, g_var_x)) - Rh_Number(Rh_GetBuiltin(self, g_var_mouse_x))));
    Rh_Set(self, g_var_dy, RValue(Rh_Number(Rh_GetBuiltin(self, g_var_y)) - Rh_Number(Rh_GetBuiltin(self, g_var_mouse_y))));
}
ELEMENT_EVENT(Gesture_3) {
    if (!Draggable(self) || Rh_Real(self, g_var_trascinamento) != 1) return;
    Rh_SetBuiltin(self, g_var_x, RValue(Rh_Number(Rh_GetBuiltin(self, g_var_mouse_x)) + Rh_Real(self, g_var_dx)));
    Rh_SetBuiltin(self, g_var_y, RValue(Rh_Number(Rh_GetBuiltin(self, g_var_mouse_y)) + Rh_Real(self, g_var_dy)));
}
ELEMENT_EVENT(Alarm_1) {
    ElementTexts_SetText(self, g_var_intersect, -1, "0");
}
// A click that came and went within one frame: its button is not held
// (a held one counts its steps), so its "2" becomes "0".
ELEMENT_EVENT(Alarm_2) {
    for (const Button* button : kButtons)
        if (Rh_Real(self, button->held) == 0 && Rh_String(Rh_Get(self, button->state)) == "2")
            Rh_Set(self, button->state, Rh_Text("0"));
}
ELEMENT_EVENT(Alarm_6) {
    ElementTexts_SetText(self, g_var_enter, -1, "0");
}
