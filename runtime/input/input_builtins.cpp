/*
 * Answers the keyboard and mouse queries of scripts, mostly from the tables of the current input
 * frame in `g_IOFrame`. The held, pressed and released variants share one rule for keys and one
 * for buttons and differ just in the table they pass. What the frame can't tell, such as a key's
 * state right now or the Num Lock toggle, goes through the replaceable function pointers of
 * `g_InputBuiltinServices`. The clearing builtins pump the pending messages before they wipe any
 * state.
 */
#include "runtime/input/input_builtins.h"

#include "runtime/core/service_census.h"
#include "runtime/core/value.h"
#include "runtime/input/io_state.h"
#include "runtime/script/arg_getters.h"

InputBuiltinServices g_InputBuiltinServices;
// The comma expression runs the listing during static initialisation and yields true as the
// constant's value. It must stay below `g_InputBuiltinServices`, since objects of one source file
// are initialised in order of definition.
const bool g_inputBuiltinServicesListed =
    (ServiceCensus_Add("InputBuiltinServices", g_InputBuiltinServices), true);
bool g_MouseDoubleClickEnabled = true;

namespace {

constexpr int32_t kNumLock = 0x90;

using KeyTable = const uint8_t*;

double Number(bool b) {
    return b ? 1.0 : 0.0;
}

// keyboard_check's rule over one of the three key tables.
bool CheckKey(const uint8_t* table, int32_t key) {
    // Codes 0 and 1 are answered from the whole table, so their own entries are never read as
    // single keys. The scan stops at the first set entry.
    if (key == 0 || key == 1) {
        bool any = false;
        for (int32_t k = 0; k < IO_KEYS && !any; ++k) any = table[k] != 0;
        return key == 1 ? any : !any;
    }
    // The range test comes before the lookup, so a negative code or one past the table gives false
    // without a read outside it.
    return key >= 2 && key < IO_KEYS && table[key] != 0;
}

void CheckButton(RValue& result, uint8_t (*table)[IO_BUTTONS], int32_t button, int32_t device) {
    // The unsigned cast covers both ends in one test: device -1 becomes 4294967295 and fails. A
    // bad device answers 0 even for button 0, "none".
    if (uint32_t(device) >= uint32_t(IO_DEVICES)) {
        result = 0.0;
        return;
    }
    const uint8_t* flags = table[device];
    if (button == 0 || button == -1) {
        bool any = false;
        for (int32_t b = 0; b < IO_BUTTONS; ++b) any = any || flags[b] != 0;
        result = Number(button == -1 ? any : !any);
        return;
    }
    // Buttons count from 1 and the table from 0: button 3 reads `flags[2]`.
    result = Number(button >= 1 && button <= IO_BUTTONS && flags[button - 1] != 0);
}

void Pump() {
    g_InputBuiltinServices.pumpMessages();
}

bool KeyDownNow(int32_t key) {
    return g_InputBuiltinServices.keyDownNow(key);
}

bool NumLockOn() {
    return g_InputBuiltinServices.numLockOn();
}

void Synthesize(int32_t key, bool up) {
    g_InputBuiltinServices.synthesizeKey(key, up);
}

}  // namespace

void Mouse_CheckButton(RValue& result, int32_t button, int32_t device) {
    CheckButton(result, g_IOFrame.mouseHeld, button, device);
}
void Mouse_CheckButtonPressed(RValue& result, int32_t button, int32_t device) {
    CheckButton(result, g_IOFrame.mousePressed, button, device);
}
void Mouse_CheckButtonReleased(RValue& result, int32_t button, int32_t device) {
    CheckButton(result, g_IOFrame.mouseReleased, button, device);
}

bool Fast_KeyboardCheck(uint32_t key) {
    // The bound is checked while the key is still unsigned, so a script's -1 arrives as a huge
    // number and is refused before the cast.
    return key < uint32_t(IO_KEYS) && CheckKey(g_IOFrame.keyHeld, int32_t(key));
}

BUILTIN_ROUTINE(F_KeyboardGetNumlock) {
    result = Number(NumLockOn());
}

BUILTIN_ROUTINE(F_KeyboardSetNumlock) {
    // Num Lock is a toggle, so a key stroke sent when the state is already the wanted one would
    // switch it the wrong way.
    if (QVGetBool(args, 0) == NumLockOn()) return;
    Synthesize(kNumLock, false);
    Synthesize(kNumLock, true);
}

BUILTIN_ROUTINE(F_KeyboardKeyPress) {
    Synthesize(QVGetInt32(args, 0), false);
}
BUILTIN_ROUTINE(F_KeyboardKeyRelease) {
    Synthesize(QVGetInt32(args, 0), true);
}

BUILTIN_ROUTINE(F_KeyboardSetMap) {
    IO_KeyMapSet(QVGetInt32(args, 0), QVGetInt32(args, 1));
}
BUILTIN_ROUTINE(F_KeyboardGetMap) {
    result = double(IO_KeyMapGet(QVGetInt32(args, 0)));
}
BUILTIN_ROUTINE(F_KeyboardUnsetMap) {
    IO_KeyMapReset();
}

BUILTIN_ROUTINE(F_KeyboardCheck) {
    result = Number(CheckKey(g_IOFrame.keyHeld, QVGetInt32(args, 0)));
}
BUILTIN_ROUTINE(F_KeyboardCheckPressed) {
    result = Number(CheckKey(g_IOFrame.keyPressed, QVGetInt32(args, 0)));
}
BUILTIN_ROUTINE(F_KeyboardCheckReleased) {
    result = Number(CheckKey(g_IOFrame.keyReleased, QVGetInt32(args, 0)));
}

BUILTIN_ROUTINE(F_KeyboardCheckDirect) {
    int32_t key = QVGetInt32(args, 0);
    bool down = false;
    // Asks the services rather than the frame's tables. "Any key" starts at 8 because the codes
    // below it include the mouse buttons. Code 0 has no special meaning here and is passed on like
    // any other.
    if (key == 1) {
        for (int32_t k = 8; k <= 254 && !down; ++k) down = KeyDownNow(k);
    } else {
        down = KeyDownNow(key);
    }
    result = Number(down);
}

BUILTIN_ROUTINE(F_MouseCheckButton) {
    Mouse_CheckButton(result, QVGetInt32(args, 0), 0);
}
BUILTIN_ROUTINE(F_MouseCheckButtonPressed) {
    Mouse_CheckButtonPressed(result, QVGetInt32(args, 0), 0);
}
BUILTIN_ROUTINE(F_MouseCheckButtonReleased) {
    Mouse_CheckButtonReleased(result, QVGetInt32(args, 0), 0);
}
BUILTIN_ROUTINE(F_MouseWheelUp) {
    result = Number(IO_WheelUp(0));
}
BUILTIN_ROUTINE(F_MouseWheelDown) {
    result = Number(IO_WheelDown(0));
}

BUILTIN_ROUTINE(F_InputNothing) {}

BUILTIN_ROUTINE(F_KeyboardClear) {
    // Messages still waiting are handled before the key is cleared; otherwise a key press already
    // in the queue could set it again afterwards.
    Pump();
    IO_ClearKey(QVGetInt32(args, 0));
}

BUILTIN_ROUTINE(F_MouseClear) {
    Pump();
    int32_t button = QVGetInt32(args, 0);
    // Just -1 is spread over all the buttons of device 0; any other value, 0 included, is handed
    // on as it is.
    if (button == -1) {
        for (int32_t b = 1; b <= IO_BUTTONS; ++b) IO_ClearMouseButton(b, 0);
    } else {
        IO_ClearMouseButton(button, 0);
    }
}

BUILTIN_ROUTINE(F_IoClear) {
    Pump();
    IO_Clear();
}

// Registered with no arguments but read with one, as scripts call it.
BUILTIN_ROUTINE(F_DeviceMouseDbclickEnable) {
    if (argc > 0) g_MouseDoubleClickEnabled = QVGetBool(args, 0);
}
