// The debugger link: a development tool connects over TCP to a server with
// the debugger mark, passes the fixed handshake and sends numbered requests
// {0xBE11C0DE, 44, total length, command, body}; replies are {0xBE11C0DE,
// total length, command, body}, little-endian without gaps.
//
// The shipped program never opens the link: no port, no announcement, no
// thread. Every entry point works with the link closed (it returns at once
// or answers that no tool is connected). Only tests open it, on loopback.
//
// What a peer can name is checked against what the runner owns: a
// breakpoint address must be an instruction word of a code object's bytes
// that a reply reported; every offset and count of a request is checked
// against the request's bytes. Anything else is answered as missing, never
// read or written.
//
// Main thread only, but for the debugger thread: while a modal dialog blocks
// the main thread and a tool is connected, it serves the link in its place
// (and evaluates no expression, since no script code runs off the main
// thread).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CCode;
class CRoom;

// What the link asks of the program around it; each entry works unset.
struct DebugLinkServices {
    // The main loop runs no frame while the program is paused (nothing to tell).
    void (*setPaused)(bool paused) = [](bool) {};
    // Window messages while the tool holds the program paused (none).
    void (*processMessages)() = [] {};
    // The program is quitting (its window was closed): the paused loop ends (no).
    bool (*quitting)() = [] { return false; };
    // Resuming shows the window and brings it to the front unless fullscreen.
    void (*bringToFront)() = [] {};
    // A game restart at the next room change (nothing).
    void (*requestRestart)() = [] {};
    // The debug-information file as loaded (none).
    const std::vector<uint8_t>& (*debugFile)() = []() -> const std::vector<uint8_t>& {
        static const std::vector<uint8_t> none;
        return none;
    };
    // Whether the main loop waits out each frame's time budget (nothing).
    void (*setFramePacing)(bool on) = [](bool) {};
    // The game's room definitions by index, and the name a room's record in
    // the game data gives it (no rooms; null for none).
    int (*roomCount)() = [] { return 0; };
    const CRoom* (*room)(int index) = [](int) -> const CRoom* { return nullptr; };
    const char* (*roomName)(int index) = [](int) -> const char* { return nullptr; };
    // The name the debug-information file gives the k-th instance creation
    // code of the rooms, counted across all rooms (null for none).
    const char* (*instanceCodeName)(uint32_t k) = [](uint32_t) -> const char* { return nullptr; };
};
extern DebugLinkServices g_DebugLinkServices;

// Serves the link once: the main loop's call after each tick's frame.
void Debug_NetworkPoll();
bool Debug_IsConnected();
bool Debug_IsPaused();
void Debug_SetPaused(bool paused);
// The paused loop of a breakpoint, a step's end or a runtime error: true when
// it ended because a step was asked for, false on resume or quit.
bool Debug_WaitWhilePaused();
// Whether an address may carry a breakpoint: an instruction word (not an
// operand) inside the bytes of a live code object that a reply reported.
bool Debug_IsReportedInstruction(const uint8_t* address);
// A runtime error while a tool is connected: the program waits in the paused
// loop with the error's text pending until the tool resumes or steps.
void Debug_HoldAtError(const char* text);
const std::string& Debug_PendingError();
// The code offset at which the interpreter waits in the paused loop, -1
// when it does not (may be read from another thread).
int32_t Debug_PausedOffset();
// The instance the tool last picked with the mouse while paused, -1 for none.
int32_t Debug_MouseInstance();
// While paused: a press of the left mouse button picks the first active
// instance under the pointer (its id, or -1 when none is there).
void Debug_PickInstanceUnderMouse();
// The pending runtime error's text ("" when none), which it then forgets.
std::string Debug_TakePendingError();

// A modal dialog blocks the main loop: while a tool is connected, a thread
// serves the link until the dialog closes. Nothing starts without a tool.
void Debug_StartThread();
void Debug_StopThread();
bool Debug_ThreadRunning();

// At every room change: a restart's suspension of the breakpoints ends.
void Debug_OnRoomChange();

// Opens the link on 127.0.0.1 at a port the kernel chooses and answers it
// (0 when it could not open). For tests: nothing in the program calls it.
int Debug_OpenLinkForTests();
// Closes the link (dropping a connected tool) and forgets what was reported.
void Debug_CloseLink();
