// The pause event: when the game window loses activation to a window of
// another program, os_is_paused answers 1 for exactly the next frame.
#pragma once

// The window procedure's request (main thread).
void PauseEvent_Request();
// Once per frame right after the input update: a pending request becomes
// registered for this frame; a registered one is dropped the frame after.
void PauseEvent_FrameUpdate();
bool PauseEvent_IsRegistered();
void PauseEvent_Reset();
