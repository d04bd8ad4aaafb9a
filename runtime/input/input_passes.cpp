#include "runtime/input/input_passes.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "runtime/core/instance.h"
#include "runtime/input/io_state.h"
#include "runtime/window/window_services.h"
#include "runtime/world/event_dispatch.h"
#include "runtime/world/event_pass_walk.h"
#include "runtime/world/game_object.h"
#include "runtime/world/run_state.h"

namespace {

int32_t g_mouseX = 0, g_mouseY = 0;
int32_t g_previousMouseX = 0, g_previousMouseY = 0;

bool OverInstance(CInstance* instance) {
    return g_InputServices.pointInInstance(instance, float(g_mouseX), float(g_mouseY));
}

bool Newer() {
    return g_InputServices.newerGeneration();
}

void HeldButtons() {
    bool any = false;
    for (int32_t b = 1; b <= 3; ++b) {
        if (!IO_DeviceButtonCheck(b, 0) && !IO_DevicePressedCheck(b, 0)) continue;
        any = true;
        Events_MouseAtPoint(b - 1);
        Events_MouseGlobal(b + 49);
    }
    if (!any) Events_MouseAtPoint(3);
}

}  // namespace

void Events_Keyboard(int32_t key) {
    EventPass_Raise(EVENT_KEYBOARD, key, Run_TakeCreationStamp());
}
void Events_KeyPress(int32_t key) {
    EventPass_Raise(EVENT_KEYPRESS, key, Run_TakeCreationStamp());
}
void Events_KeyRelease(int32_t key) {
    EventPass_Raise(EVENT_KEYRELEASE, key, Run_TakeCreationStamp());
}
void Events_MouseGlobal(int32_t number) {
    EventPass_Raise(EVENT_MOUSE, number, Run_TakeCreationStamp());
}

void Events_MouseAtPoint(int32_t number) {
    EventPass_ForEachInstanceWithEvent(EVENT_MOUSE, number, Run_TakeCreationStamp(),
                                       [&](CInstance* instance) {
                                           if (OverInstance(instance))
                                               PerformEventSafe(instance, instance, EVENT_MOUSE, number);
                                       });
}

void Events_MouseEnterLeave() {
    // An instance whose object has both events is tested once: an instance
    // is walked with its own object alone, so the walk of the leave event
    // passes over the objects the walk of the enter event took. Nothing runs
    // between the two walks, so the lists stand as they were.
    int64_t stamp = Run_TakeCreationStamp();
    int32_t entered = 0, left = 0;
    const auto test = [&](CInstance* instance) {
        int32_t current = OverInstance(instance) ? 1 : 2;
        int32_t old = instance->m_mouseOverState;
        const uint8_t state = uint8_t((((old & 3) ^ current) << 2) | current);
        instance->m_mouseOverState = state;
        entered += (state & 5) == 5;
        left += (state & 10) == 10;
    };
    EventPass_ForEachInstanceWithEvent(EVENT_MOUSE, 10, stamp, test);
    int32_t entering = 0;
    const int32_t* withEnter = ObjectLists_Get(EVENT_MOUSE, 10, &entering);
    EventPass_ForEachInstanceWithEvent(EVENT_MOUSE, 11, stamp, test, [&](int32_t object) {
        return std::find(withEnter, withEnter + entering, object) != withEnter + entering;
    });
    // The walks that raise the events meet the very instances just tested
    // while no event has run since: one with no instance to raise for is
    // left out. Once an enter event has run, anything may have changed
    // (an instance changed into an object with the leave event keeps the
    // state of its last test), so the leave walk is made whatever the count.
    bool raised = false;
    const int64_t enterStamp = Run_TakeCreationStamp();
    if (entered)
        EventPass_ForEachInstanceWithEvent(EVENT_MOUSE, 10, enterStamp, [&](CInstance* instance) {
            if ((instance->m_mouseOverState & 5) != 5) return;
            raised = true;
            PerformEventSafe(instance, instance, EVENT_MOUSE, 10);
        });
    const int64_t leaveStamp = Run_TakeCreationStamp();
    if (left || raised)
        EventPass_ForEachInstanceWithEvent(EVENT_MOUSE, 11, leaveStamp, [&](CInstance* instance) {
            if ((instance->m_mouseOverState & 10) == 10) PerformEventSafe(instance, instance, EVENT_MOUSE, 11);
        });
}

void IO_KeyboardEvents() {
    const InputFrameState& f = g_IOFrame;
    bool anyHeld = f.anyKeyHeldFlag || f.anyKeyPressFlag;
    bool anyPressed = f.anyKeyPressFlag != 0, anyReleased = f.anyKeyReleaseFlag != 0;
    // Codes 0 to 7 never raise events: 0 and 1 are the "no key" and "any key"
    // events. Eight codes at a time are passed over while none of them is
    // held, pressed or released, as in most frames all are.
    static_assert(IO_KEYS % 8 == 0);
    for (int32_t from = 8; from < IO_KEYS; from += 8) {
        uint64_t held, pressed, released;
        std::memcpy(&held, f.keyHeld + from, sizeof held);
        std::memcpy(&pressed, f.keyPressed + from, sizeof pressed);
        std::memcpy(&released, f.keyReleased + from, sizeof released);
        if ((held | pressed | released) == 0) continue;
        for (int32_t k = from; k < from + 8; ++k) {
            if (f.keyHeld[k] || f.keyPressed[k]) {
                Events_Keyboard(k);
                anyHeld = true;
                if (f.keyPressed[k]) {
                    Events_KeyPress(k);
                    anyPressed = true;
                }
            }
            if (f.keyReleased[k]) {
                Events_KeyRelease(k);
                anyReleased = true;
            }
        }
    }
    Events_Keyboard(anyHeld ? 1 : 0);
    Events_KeyPress(anyPressed ? 1 : 0);
    Events_KeyRelease(anyReleased ? 1 : 0);
}

void IO_MouseEvents() {
    if (!g_InputServices.windowVisible()) return;
    g_InputServices.gestureProcess();
    g_previousMouseX = g_mouseX;
    g_previousMouseY = g_mouseY;
    g_mouseX = Window_ViewsMouseGetX(0);
    g_mouseY = Window_ViewsMouseGetY(0);

    bool newer = Newer();
    if (!newer) HeldButtons();
    for (int32_t b = 1; b <= 3; ++b) {
        if (!IO_DevicePressedCheck(b, 0)) continue;
        Events_MouseAtPoint(b + 3);
        Events_MouseGlobal(12);
        Events_MouseGlobal(b + 52);
    }
    if (newer) HeldButtons();
    for (int32_t b = 1; b <= 3; ++b) {
        if (!IO_DeviceReleasedCheck(b, 0)) continue;
        Events_MouseAtPoint(b + 6);
        Events_MouseGlobal(13);
        Events_MouseGlobal(b + 55);
    }
    Events_MouseEnterLeave();
    if (IO_WheelUp(0)) Events_MouseGlobal(60);
    if (IO_WheelDown(0)) Events_MouseGlobal(61);
}

void IO_PassMousePosition(int32_t* x, int32_t* y) {
    *x = g_mouseX;
    *y = g_mouseY;
}
