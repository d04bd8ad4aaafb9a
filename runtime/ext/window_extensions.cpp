// The window-command extension takes a packed little-endian record per call:
// the window's handle (8 bytes) where the function works on a window, then a
// 32-bit command, then a one-byte flag or a 32-bit parameter, and the count
// of bytes it may read. There is one main window, so the handle is accepted
// and not read. Hook, unhook and check serve the close command, which is all
// scripts rely on; topmost and visibility act on the window; the rest accept
// their records and change nothing (a desktop window here has no taskbar
// button or redraw setting of its own to change).
//
// The window-close extension captures the close request; the window stays
// while the capture is on and the request is reported once.
#include "runtime/ext/window_extensions.h"

#include <cstdint>
#include <cstring>

#include "platform/window.h"
#include "runtime/ext/external_functions.h"
#include "runtime/window/game_window.h"
#include "runtime/window/window_commands.h"

namespace {

constexpr int32_t kHandleBytes = 8;

// A field read only when the record the caller declared holds it.
bool ReadS32(const char* record, double size, int32_t offset, int32_t* out) {
    if (!record || size < offset + 4) return false;
    std::memcpy(out, record + offset, 4);
    return true;
}

bool ReadFlag(const char* record, double size, int32_t offset) {
    return record && size >= offset + 1 && record[offset] != 0;
}

double HookRaw(const char* record, double size) {
    int32_t command = 0;
    if (!ReadS32(record, size, kHandleBytes, &command)) return 0;
    WindowCommand_Hook(command);
    return 1;
}

double UnhookRaw(const char* record, double size) {
    int32_t command = 0;
    if (!ReadS32(record, size, kHandleBytes, &command)) return 0;
    WindowCommand_Unhook(command);
    return 1;
}

double CheckRaw(const char* record, double size) {
    int32_t command = 0;
    if (!ReadS32(record, size, 0, &command)) return 0;
    return WindowCommand_Check(command) ? 1 : 0;
}

double AcceptRaw(const char*, double) { return 0; }

double GetTopmostRaw(const char*, double) { return g_hWnd && PlatWindow_IsTopmost(g_hWnd) ? 1 : 0; }

double SetTopmostRaw(const char* record, double size) {
    if (!g_hWnd || size < kHandleBytes + 1) return 0;
    PlatWindow_SetTopmost(g_hWnd, ReadFlag(record, size, kHandleBytes));
    return 1;
}

double SetVisibleRaw(const char* record, double size) {
    if (!g_hWnd || size < kHandleBytes + 1) return 0;
    if (ReadFlag(record, size, kHandleBytes))
        PlatWindow_Show(g_hWnd);
    else
        PlatWindow_Hide(g_hWnd);
    return 1;
}

double CloseInitialise(const char*) { return 1; }

double CloseCapture(double capture) {
    WindowClose_SetCapture(capture > 0.5);
    return 1;
}

double CloseEvent() { return WindowClose_TakeEvent() ? 1 : 0; }

void* Address(double (*function)(const char*, double)) { return reinterpret_cast<void*>(function); }

}  // namespace

void WindowExtensions_Install() {
    WindowCommand_Reset();
    DLL_ProvideLibrary(kWindowCommandLibrary,
                       {{"window_command_hook_raw", Address(HookRaw)},
                        {"window_command_unhook_raw", Address(UnhookRaw)},
                        {"window_command_check_raw", Address(CheckRaw)},
                        {"window_command_run_raw", Address(AcceptRaw)},
                        {"window_command_get_active_raw", Address(AcceptRaw)},
                        {"window_command_set_active_raw", Address(AcceptRaw)},
                        {"window_get_background_redraw_raw", Address(AcceptRaw)},
                        {"window_set_background_redraw_raw", Address(AcceptRaw)},
                        {"window_get_topmost_raw", Address(GetTopmostRaw)},
                        {"window_set_topmost_raw", Address(SetTopmostRaw)},
                        {"window_get_taskbar_button_visible_raw", Address(AcceptRaw)},
                        {"window_set_taskbar_button_visible_raw", Address(AcceptRaw)},
                        {"window_set_visible_w_raw", Address(SetVisibleRaw)}});
    DLL_ProvideLibrary(kWindowCloseLibrary,
                       {{"ex_patch_window_close_initialize_n", reinterpret_cast<void*>(CloseInitialise)},
                        {"ex_patch_window_close_capture_n", reinterpret_cast<void*>(CloseCapture)},
                        {"ex_patch_window_close_event_n", reinterpret_cast<void*>(CloseEvent)}});
}
