// The keyboard and mouse builtins of the interaction module and the checks
// they share with the device builtins. Key codes 0 and 1 mean "no key" and
// "any key"; buttons -1 "any", 0 "none", 1..5 as the input state has them.
#pragma once

#include <cstdint>

#include "runtime/script/builtin_registry.h"

// b 0: no button of device d held; -1: any held; 1..5: that one; other b: 0.
void Mouse_CheckButton(RValue& result, int32_t button, int32_t device);
void Mouse_CheckButtonPressed(RValue& result, int32_t button, int32_t device);
void Mouse_CheckButtonReleased(RValue& result, int32_t button, int32_t device);
// keyboard_check without value records: 0 none held, 1 any held, 2..255 that key.
bool Fast_KeyboardCheck(uint32_t key);

// What the window services do for these builtins (tests replace them): pump
// the pending messages, ask whether a key is down right now, read the Num
// Lock toggle and synthesise a key going down or up. Until installed: no
// messages, no key down, Num Lock off, nothing synthesised.
struct InputBuiltinServices {
    void (*pumpMessages)() = [] {};
    bool (*keyDownNow)(int32_t key) = [](int32_t) { return false; };
    bool (*numLockOn)() = [] { return false; };
    void (*synthesizeKey)(int32_t key, bool up) = [](int32_t, bool) {};
};
extern InputBuiltinServices g_InputBuiltinServices;
// device_mouse_dbclick_enable's flag (true at start).
extern bool g_MouseDoubleClickEnabled;

BUILTIN_ROUTINE(F_KeyboardGetNumlock);
BUILTIN_ROUTINE(F_KeyboardSetNumlock);
BUILTIN_ROUTINE(F_KeyboardKeyPress);
BUILTIN_ROUTINE(F_KeyboardKeyRelease);
BUILTIN_ROUTINE(F_KeyboardSetMap);
BUILTIN_ROUTINE(F_KeyboardGetMap);
BUILTIN_ROUTINE(F_KeyboardUnsetMap);
BUILTIN_ROUTINE(F_KeyboardCheck);
BUILTIN_ROUTINE(F_KeyboardCheckPressed);
BUILTIN_ROUTINE(F_KeyboardCheckReleased);
BUILTIN_ROUTINE(F_KeyboardCheckDirect);
BUILTIN_ROUTINE(F_MouseCheckButton);
BUILTIN_ROUTINE(F_MouseCheckButtonPressed);
BUILTIN_ROUTINE(F_MouseCheckButtonReleased);
BUILTIN_ROUTINE(F_MouseWheelUp);
BUILTIN_ROUTINE(F_MouseWheelDown);
BUILTIN_ROUTINE(F_InputNothing);
BUILTIN_ROUTINE(F_KeyboardClear);
BUILTIN_ROUTINE(F_MouseClear);
BUILTIN_ROUTINE(F_IoClear);
BUILTIN_ROUTINE(F_DeviceMouseDbclickEnable);
