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
// Lock toggle and synthesise a key going down or up.
struct InputBuiltinServices {
    void (*pumpMessages)();
    bool (*keyDownNow)(int32_t key);
    bool (*numLockOn)();
    void (*synthesizeKey)(int32_t key, bool up);
};
extern InputBuiltinServices g_InputBuiltinServices;
// device_mouse_dbclick_enable's flag (true at start).
extern bool g_MouseDoubleClickEnabled;

void F_KeyboardGetNumlock(RValue&, CInstance*, CInstance*, int, RValue*);
void F_KeyboardSetNumlock(RValue&, CInstance*, CInstance*, int, RValue*);
void F_KeyboardKeyPress(RValue&, CInstance*, CInstance*, int, RValue*);
void F_KeyboardKeyRelease(RValue&, CInstance*, CInstance*, int, RValue*);
void F_KeyboardSetMap(RValue&, CInstance*, CInstance*, int, RValue*);
void F_KeyboardGetMap(RValue&, CInstance*, CInstance*, int, RValue*);
void F_KeyboardUnsetMap(RValue&, CInstance*, CInstance*, int, RValue*);
void F_KeyboardCheck(RValue&, CInstance*, CInstance*, int, RValue*);
void F_KeyboardCheckPressed(RValue&, CInstance*, CInstance*, int, RValue*);
void F_KeyboardCheckReleased(RValue&, CInstance*, CInstance*, int, RValue*);
void F_KeyboardCheckDirect(RValue&, CInstance*, CInstance*, int, RValue*);
void F_MouseCheckButton(RValue&, CInstance*, CInstance*, int, RValue*);
void F_MouseCheckButtonPressed(RValue&, CInstance*, CInstance*, int, RValue*);
void F_MouseCheckButtonReleased(RValue&, CInstance*, CInstance*, int, RValue*);
void F_MouseWheelUp(RValue&, CInstance*, CInstance*, int, RValue*);
void F_MouseWheelDown(RValue&, CInstance*, CInstance*, int, RValue*);
void F_InputNothing(RValue&, CInstance*, CInstance*, int, RValue*);
void F_KeyboardClear(RValue&, CInstance*, CInstance*, int, RValue*);
void F_MouseClear(RValue&, CInstance*, CInstance*, int, RValue*);
void F_IoClear(RValue&, CInstance*, CInstance*, int, RValue*);
void F_DeviceMouseDbclickEnable(RValue&, CInstance*, CInstance*, int, RValue*);
