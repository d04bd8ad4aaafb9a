// Hooked window commands and the close capture: plain state of the main
// thread, which both the window procedure and the scripts run on.
#include "runtime/window/window_commands.h"

#include <set>

#include "platform/window_messages.h"

namespace {

std::set<int32_t> g_hooked;
std::set<int32_t> g_issued;  // hooked commands issued and not yet checked
bool g_capture = false;
bool g_closeCaptured = false;  // a close taken by the capture, not yet taken by a script

}  // namespace

void WindowCommand_Hook(int32_t command) { g_hooked.insert(command); }

void WindowCommand_Unhook(int32_t command) {
    g_hooked.erase(command);
    g_issued.erase(command);
}

bool WindowCommand_IsHooked(int32_t command) { return g_hooked.count(command) != 0; }

bool WindowCommand_Check(int32_t command) { return g_issued.erase(command) != 0; }

void WindowClose_SetCapture(bool capture) { g_capture = capture; }

bool WindowClose_TakeEvent() {
    const bool captured = g_closeCaptured;
    g_closeCaptured = false;
    return captured;
}

bool WindowCommand_TakeClose() {
    const int32_t close = int32_t(SC_CLOSE);
    if (WindowCommand_IsHooked(close)) {
        g_issued.insert(close);
        return true;
    }
    if (g_capture) {
        g_closeCaptured = true;
        return true;
    }
    return false;
}

void WindowCommand_Reset() {
    g_hooked.clear();
    g_issued.clear();
    g_capture = false;
    g_closeCaptured = false;
}
