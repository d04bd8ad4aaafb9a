// The two feeds a connected development tool collects with each frame
// report: a queue of the runtime's log messages (program messages, game
// flow, surfaces) and a capture of what the runner console writes.
//
// Both are bounded whether or not a tool ever collects them: at most 4096
// queued messages of at most 511 characters, and 32,768 captured bytes. A
// message past the limit is dropped until the queue is next emptied; a
// console line that does not fit is dropped whole. Only the reply that sends
// a feed empties it.
//
// The queue is the main thread's: its producers run there, and the link
// reads it while the main thread serves it or is blocked in a modal dialog.
// Console lines may come from any thread that writes to the console, so the
// capture is locked.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

enum class DebugLogKind : int32_t { Program = 1, GameFlow = 2, Graphics = 4 };

struct DebugLogEntry {
    int32_t kind;
    std::string text;
};

// Formats and queues one message; nothing unless the game data has the new
// game model and its header leaves the debugger enabled. Texts that come
// from a program are passed as an argument of "%s", never as the format.
void Debug_QueueLogMessage(DebugLogKind kind, const char* format, ...) __attribute__((format(printf, 2, 3)));
const std::vector<DebugLogEntry>& DebugLog_Entries();
void DebugLog_Clear();

// Runner-console lines are captured while this is on (the link switches it
// on when it opens).
extern bool g_DebugCaptureConsole;
// One formatted runner-console line.
void Debug_CaptureConsoleLine(const char* line);
// The capture as text ("" before the first captured line), which is then
// emptied.
std::string DebugConsole_TakeCapture();
// 0 before the capture exists, then its fixed capacity.
int32_t DebugConsole_CaptureCapacity();
// Every feed back to its start (the link closes).
void DebugLog_Reset();
