// Putting the input layer in place, with the window services and the
// platform as its default services. The host adds what only it has: the
// message pump of the input builtins and the interaction builtins.
#include "platform/gamepad.h"
#include "platform/virtual_keys.h"
#include "platform/window.h"
#include "runtime/input/gamepad.h"
#include "runtime/input/gamepad_backend.h"
#include "runtime/input/gamepad_builtins.h"
#include "runtime/input/gesture.h"
#include "runtime/input/input_builtins.h"
#include "runtime/input/input_passes.h"
#include "runtime/input/io_messages.h"
#include "runtime/input/input_variables.h"
#include "runtime/input/io_state.h"
#include "runtime/input/joysticks.h"
#include "runtime/input/virtual_keys.h"
#include "runtime/script/builtin_registry.h"
#include "runtime/window/game_window.h"
#include "runtime/window/window_services.h"
#include "runtime/world/event_passes.h"
#include "runtime/world/run_world.h"

namespace {

// Without a window it returns false before the platform is asked, and leaves both outputs
// untouched.
bool ClientSize(int32_t* width, int32_t* height) {
    return g_hWnd != 0 && PlatWindow_GetClientSize(g_hWnd, *width, *height);
}

// Turns a client position into a screen position in place: with the client area's origin at (100,
// 50), (10, 20) becomes (110, 70). If there is no window or its origin can't be had, the position
// stays as it came.
void CursorScreen(int32_t* x, int32_t* y) {
    int32_t ox = 0, oy = 0;
    if (g_hWnd != 0 && PlatWindow_GetClientOrigin(g_hWnd, ox, oy)) {
        *x += ox;
        *y += oy;
    }
}

void SynthesizeKey(int32_t key, bool up) {
    // The key's state is set before the message is posted, so a direct query made before the
    // message is handled already sees the new state.
    PlatKey_SetDown(key, !up);
    if (up)
        Win32_PostKeyUp(key);
    else
        Win32_PostKeyDown(key, false);
}

}  // namespace

// The room is not looked at: the virtual keys are cleared whichever room ends.
void Input_RoomEnd(CRoom*) {
    IO_VirtualKeysClear();
}

void Input_Install() {
    IO_InstallWindowInput();

    // The service structs are filled member by member through references, so a pointer not named
    // here keeps the value it had.
    InputServices& s = g_InputServices;
    s.relativeMouse = Window_GetMouseLocked;
    s.clientSize = ClientSize;
    s.setMousePosition = Window_SetMousePosition;
    s.cursorScreen = CursorScreen;
    s.keyDown = [](int32_t key) { return PlatKey_IsDown(key); };
    s.dropQueuedInput = PlatMsg_DropUserInput;
    s.gamepadUpdate = Gamepad_Update;
    // The mouse pass calls this while the window is visible, before it takes the new mouse
    // position and raises its own events.
    s.gestureProcess = Gesture_Process;

    GamepadServices& pads = g_GamepadServices;
    pads.supported = PlatGamepad_Supported;
    pads.scan = PlatGamepad_Scan;
    pads.setVibration = PlatGamepad_SetVibration;
    pads.closeAll = PlatGamepad_CloseAll;

    InputBuiltinServices& b = g_InputBuiltinServices;
    // The same source as `keyDown` above, so the direct key check of scripts and the input layer
    // can't disagree.
    b.keyDownNow = [](int32_t key) { return PlatKey_IsDown(key); };
    b.synthesizeKey = SynthesizeKey;

    InputVariables_Bind();

    EventPassServices& e = g_EventPassServices;
    e.joystickPresent = Input_JoystickPresent;
    e.joystickRead = Input_JoystickRead;

    RunWorld& w = g_RunWorld;
    w.inputUpdate = IO_Update;
    // A restarted game hears its pads again.
    w.announceGamepads = Gamepad_PostAllConnected;
    w.clearInputState = IO_Clear;
    // The run calls the passes through this table, so each must sit in the slot of its own index.
    w.pass[RUN_PASS_KEYBOARD] = IO_KeyboardEvents;
    w.pass[RUN_PASS_MOUSE] = IO_MouseEvents;
}
