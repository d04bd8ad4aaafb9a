// The desktop clipboard's text and the game window's native handles, among
// the miscellaneous builtins. Clipboard failures are silent: no clipboard
// reads as empty and leaves a write undone.
#include "platform/clipboard.h"
#include "platform/window.h"
#include "runtime/core/value.h"
#include "runtime/gfx/display.h"
#include "runtime/platform/platform_builtins.h"
#include "runtime/script/arg_getters.h"
#include "runtime/script/builtin_registry.h"
#include "runtime/window/game_window.h"

namespace {

void SetPointer(RValue& result, void* pointer) {
    result.ReleaseIfHeap();
    result.kind = VALUE_PTR;
    result.flags = 0;
    result.ptr = pointer;
}

BUILTIN_ROUTINE(F_ClipboardGetText) {
    RValue_SetString(&result, PlatClipboard_GetText().c_str());
}

BUILTIN_ROUTINE(F_ClipboardHasText) {
    result = PlatClipboard_HasText() ? 1.0 : 0.0;
}

BUILTIN_ROUTINE(F_ClipboardSetText) {
    const char* text = QVGetString(args, 0);
    if (!text) {
        result = 0.0;
        return;
    }
    // An empty text only empties the clipboard.
    PlatClipboard_SetText(text);
}

BUILTIN_ROUTINE(F_WindowHandle) {
    SetPointer(result, g_hWnd ? PlatWindow_Native(g_hWnd) : nullptr);
}

BUILTIN_ROUTINE(F_WindowDevice) {
    SetPointer(result, Display_GetDeviceHandle());
}

}  // namespace

void ClipboardFunctions_Register() {
    Code_Function_Add("clipboard_get_text", F_ClipboardGetText, 0, 1);
    Code_Function_Add("clipboard_has_text", F_ClipboardHasText, 0, 1);
    Code_Function_Add("clipboard_set_text", F_ClipboardSetText, 1, 1);
    Code_Function_Add("window_handle", F_WindowHandle, 0, 1);
    Code_Function_Add("window_device", F_WindowDevice, 0, 1);
}
