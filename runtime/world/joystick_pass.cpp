// The joystick pass: direction and button events of the first two joysticks.
#include "runtime/core/runner_flags.h"
#include "runtime/world/event_dispatch.h"
#include "runtime/world/event_pass_walk.h"
#include "runtime/world/event_passes.h"
#include "runtime/world/run_state.h"

namespace {

constexpr uint32_t kJoystickTestPresence = 0x10000;
constexpr uint32_t kJoystickPresent[2] = {0x1, 0x2};
// Direction events left, right, up, down and the first button event of each joystick.
constexpr int32_t kJoystickDirections[2][4] = {{16, 17, 18, 19}, {31, 32, 33, 34}};
constexpr int32_t kJoystickFirstButton[2] = {21, 36};

uint32_t g_joystickState = kJoystickTestPresence;
int g_joystickGate = -1;  // -1 not yet worked out, 0 no object has joystick events, 1 some has

bool JoystickEventsWanted() {
    if (g_joystickGate < 0) {
        static const int32_t kRanges[][2] = {{16, 19}, {21, 28}, {31, 34}, {36, 43}};
        g_joystickGate = 0;
        for (const auto& range : kRanges) {
            for (int32_t n = range[0]; n <= range[1]; ++n) {
                int32_t count = 0;
                ObjectLists_Get(EVENT_MOUSE, n, &count);
                if (count > 0) g_joystickGate = 1;
            }
        }
    }
    return g_joystickGate == 1;
}

void RaiseJoystickEvent(int32_t number) {
    EventPass_Raise(EVENT_MOUSE, number, Run_TakeCreationStamp());
}

}  // namespace

void Joystick_Reset() {
    g_joystickState = kJoystickTestPresence;
    g_joystickGate = -1;
}

void Joystick_RefreshPresence() {
    if (g_joystickGate != 1) return;
    for (int32_t j = 0; j < 2; ++j) {
        bool present = g_EventPassServices.joystickPresent(j);
        if (present)
            g_joystickState |= kJoystickPresent[j];
        else
            g_joystickState &= ~kJoystickPresent[j];
    }
}

void Run_JoystickPass() {
    if (g_RunnerFlags.noDirectInput || !JoystickEventsWanted()) return;
    if (g_joystickState & kJoystickTestPresence) {
        g_joystickState &= ~kJoystickTestPresence;
        Joystick_RefreshPresence();
    }
    for (int32_t j = 0; j < 2; ++j) {
        if (!(g_joystickState & kJoystickPresent[j])) continue;
        uint32_t x = 0, y = 0, buttons = 0;
        if (!g_EventPassServices.joystickRead(j, &x, &y, &buttons))
            continue;
        if (x < 20000) RaiseJoystickEvent(kJoystickDirections[j][0]);
        if (x > 44000) RaiseJoystickEvent(kJoystickDirections[j][1]);
        if (y < 20000) RaiseJoystickEvent(kJoystickDirections[j][2]);
        if (y > 44000) RaiseJoystickEvent(kJoystickDirections[j][3]);
        // Each pressed button among the first eight raises its own event, in ascending order.
        for (int32_t b = 0; b < 8; ++b)
            if (buttons & (1u << b)) RaiseJoystickEvent(kJoystickFirstButton[j] + b);
    }
}
