// Windows of the platform layer and their message queue.
//
// A window is known by a handle (never 0) that stays unique for the process.
// Input reaches the host as window messages (window_messages.h): the queue
// turns each platform event into the messages the host's window procedure
// expects and hands them out one by one; PlatMsg_Dispatch then calls the
// window's procedure. Only the thread that initialised video (the main
// thread) may create windows or read the queue; any thread may post.
//
// Headless runs set SDL_VIDEODRIVER=offscreen: windows are then invisible
// but real, with sizes, focus and an OpenGL context.
#pragma once

#include <cstdint>

#include "platform/window_messages.h"

// Starts the video layer once; false (with PlatVideo_LastError) when it cannot.
bool PlatVideo_Init();
// Destroys every window and stops the video layer.
void PlatVideo_Quit();
const char* PlatVideo_LastError();

struct PlatWindowDesc {
    const char* title = "";
    int32_t x = 0, y = 0;  // the client area's top-left corner on the desktop
    int32_t width = 640, height = 480;
    bool resizable = false;
    bool borderless = false;
    bool fullscreen = false;  // the desktop-sized kind: no mode change
    bool hidden = false;
    bool opengl = true;  // the window gets an OpenGL 3.3+ core context later (gl_context.h)
};

// 0 when the window cannot be made.
uint64_t PlatWindow_Create(const PlatWindowDesc& desc);
// Sends WM_DESTROY to the window's procedure, then destroys it. No effect on 0 or unknown handles.
void PlatWindow_Destroy(uint64_t window);
bool PlatWindow_Exists(uint64_t window);
// The procedure that PlatMsg_Dispatch and PlatMsg_Send call; null: the default procedure.
void PlatWindow_SetProc(uint64_t window, PlatWindowProc proc);
// What the system does with a message that a procedure does not handle: Alt+F4
// and the close command close the window, WM_CLOSE destroys it, Alt with a
// character becomes the key-menu command; everything else answers 0.
int64_t PlatWindow_DefProc(uint64_t window, uint32_t message, uint64_t wParam, int64_t lParam);

void PlatWindow_SetTitle(uint64_t window, const char* utf8);
// The window's icon from width x height pixels of 4 bytes (red, green, blue,
// alpha); false when the window or the image cannot take it.
bool PlatWindow_SetIcon(uint64_t window, const uint8_t* rgba, int32_t width, int32_t height);
bool PlatWindow_GetClientSize(uint64_t window, int32_t& width, int32_t& height);
// The client area's top-left corner on the desktop.
bool PlatWindow_GetClientOrigin(uint64_t window, int32_t& x, int32_t& y);
// The frame's thickness around the client area (0 where the desktop draws none).
struct PlatFrame {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
};
PlatFrame PlatWindow_GetFrame(uint64_t window);
// Moves the client area's top-left corner (size kept).
void PlatWindow_SetClientOrigin(uint64_t window, int32_t x, int32_t y);
// Asks the procedure for size limits (WM_GETMINMAXINFO), applies them, then sets the client size.
void PlatWindow_SetClientSize(uint64_t window, int32_t width, int32_t height);
void PlatWindow_SetBordered(uint64_t window, bool bordered);
void PlatWindow_SetResizable(uint64_t window, bool resizable);
void PlatWindow_SetFullscreen(uint64_t window, bool fullscreen);
void PlatWindow_Show(uint64_t window);
void PlatWindow_Hide(uint64_t window);
// Kept above other windows of the desktop (where the desktop allows it).
void PlatWindow_SetTopmost(uint64_t window, bool topmost);
bool PlatWindow_IsTopmost(uint64_t window);
void PlatWindow_Minimise(uint64_t window);
void PlatWindow_Restore(uint64_t window);
void PlatWindow_Raise(uint64_t window);
bool PlatWindow_HasFocus(uint64_t window);
// Re-reads the procedure's size limits (WM_GETMINMAXINFO) and applies them.
void PlatWindow_UpdateSizeLimits(uint64_t window);
// Keeps mouse input coming to the window while a button is held outside it.
void PlatWindow_CaptureMouse(bool capture);
// Moves the mouse to a point of the desktop. In a headless run (no desktop
// pointer) the point lands in the window whose client area holds it.
void PlatWindow_WarpMouse(int32_t x, int32_t y);
// The mouse on the desktop; false before video starts.
bool PlatMouse_GetDesktopPosition(int32_t& x, int32_t& y);
// The platform's own window record, for the GL context (gl_context.h).
void* PlatWindow_Native(uint64_t window);

// The next message: posted ones first, then the platform's pending events
// translated. False when none is waiting.
bool PlatMsg_Peek(PlatMessage& message);
// The message PlatMsg_Peek would take next, left where it is.
bool PlatMsg_Look(PlatMessage& message);
// Waits at most `microseconds` for what a user does that a frame should
// answer at once (a key, a character, a button, the wheel, a touch going
// down or up, a close) and answers whether it came; it stays queued for
// PlatMsg_Peek, behind every event taken before it. Pointer moves and the
// window's own events do not end the wait, and none is lost by it. Other
// threads, or a run without video, only sleep.
bool PlatMsg_WaitForInput(int64_t microseconds);
// What waits in the queue that would end a long run, looked at without
// taking anything (the messages stay queued, in order, for the frame that
// handles them): a close asked of a window or of the session, and Escape
// going down. Video thread only; pending events are read from the system
// first, so a caller that has not pumped for a while still sees them.
struct PlatStopWaiting {
    bool close = false;
    bool escape = false;
};
PlatStopWaiting PlatMsg_StopWaiting();
// Forgets what a user started that still waits in the queue: keys and
// buttons going down, characters, the wheel, touches going down. What ends
// (key and button releases, touches lifted), pointer moves, the windows' own
// events and closes stay, in order. A key held now types nothing more, its
// repeats and their characters dropped as they come, until it is let go.
// The events the system holds are translated first. Posted messages of any
// thread; the system's events on the video thread only.
void PlatMsg_DropUserInput();
// Calls the procedure of the message's window; thread messages answer 0.
int64_t PlatMsg_Dispatch(const PlatMessage& message);
// Calls the window's procedure at once.
int64_t PlatMsg_Send(uint64_t window, uint32_t message, uint64_t wParam, int64_t lParam);
// Queues a message for the window (any thread).
void PlatMsg_Post(uint64_t window, uint32_t message, uint64_t wParam, int64_t lParam);
// Queues a thread message for the thread with that id; false when that thread
// has no queue in this process (only the video thread has one).
bool PlatMsg_PostThread(uint32_t threadId, uint32_t message, uint64_t wParam, int64_t lParam);
// Queues WM_QUIT with the exit code.
void PlatMsg_PostQuit(int32_t exitCode);
// Empties the queue of posted and pending messages (a new run, or tests).
void PlatMsg_Clear();

// The calling thread's id as the block and the thread messages know it.
uint32_t PlatThread_CurrentId();
// The id of the thread whose queue PlatMsg_Peek reads (0 before PlatVideo_Init).
uint32_t PlatThread_QueueThreadId();
