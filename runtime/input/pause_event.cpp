/*
 * Two flags carry a request into a frame: the update registers a waiting request, and the next
 * update drops it again unless another request arrived in between, which keeps it registered for
 * one more frame.
 */
#include "runtime/input/pause_event.h"

#include "runtime/core/error_report.h"

namespace {
bool g_requested = false;
bool g_registered = false;
}  // namespace

void PauseEvent_Request() {
    g_requested = true;
}

void PauseEvent_FrameUpdate() {
    if (g_requested) {
        g_registered = true;
        g_requested = false;
        Debug_Printf("Pause event has been registered for this frame\n");
    } else if (g_registered) {
        g_registered = false;
        Debug_Printf("Pause event has been unregistered\n");
    }
}

bool PauseEvent_IsRegistered() {
    return g_registered;
}

void PauseEvent_Reset() {
    g_requested = g_registered = false;
}
