// The development tool's log queue and console capture (see debug_log.h).
#include "runtime/script/debug_log.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>

#include "runtime/data/game_image.h"

bool g_DebugCaptureConsole = false;

namespace {

constexpr size_t kMaxQueued = 4096;
constexpr int32_t kCaptureCapacity = 32768;

std::vector<DebugLogEntry> g_queue;
// Captured lines, each followed by a zero byte as it was appended; the
// length counts the text only (the zeros are overwritten by the next line).
std::unique_ptr<char[]> g_capture;
int32_t g_captureLength = 0;
std::mutex g_captureLock;

}  // namespace

void Debug_QueueLogMessage(DebugLogKind kind, const char* format, ...) {
    if (!g_NewGameModel || g_GameHeader.debuggerQuiet != 0 || !format) return;
    if (g_queue.size() >= kMaxQueued) return;
    if (g_queue.capacity() == 0) g_queue.reserve(64);
    char text[512];
    va_list args;
    va_start(args, format);
    // Longer messages are cut to 511 characters; the entry then holds its own copy of the text.
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    g_queue.push_back({int32_t(kind), text});
}

// This is the live queue and not a copy, so a later message or DebugLog_Clear changes what the
// caller sees.
const std::vector<DebugLogEntry>& DebugLog_Entries() {
    return g_queue;
}

void DebugLog_Clear() {
    g_queue.clear();
}

void Debug_CaptureConsoleLine(const char* line) {
    if (!line) return;
    std::lock_guard<std::mutex> hold(g_captureLock);
    if (!g_capture) {
        // Allocated by the first captured line, so a process that captures nothing never pays for
        // the buffer.
        g_capture.reset(new char[kCaptureCapacity]);
        g_capture[0] = 0;
        g_captureLength = 0;
    }
    const size_t length = std::strlen(line);
    // Leaves room for the terminator: with 32760 bytes held, a line of 6 fits (32766) and a line
    // of 7 is dropped (32767).
    if (size_t(g_captureLength) + length >= size_t(kCaptureCapacity - 1)) return;
    std::memcpy(g_capture.get() + g_captureLength, line, length + 1);
    g_captureLength += int32_t(length);
}

std::string DebugConsole_TakeCapture() {
    std::lock_guard<std::mutex> hold(g_captureLock);
    if (!g_capture) return "";
    // Copied while the lock is held, so a line from another thread cannot change the text midway.
    // The buffer itself stays allocated for the next lines.
    std::string text(g_capture.get(), size_t(g_captureLength));
    g_captureLength = 0;
    g_capture[0] = 0;
    return text;
}

int32_t DebugConsole_CaptureCapacity() {
    std::lock_guard<std::mutex> hold(g_captureLock);
    return g_capture ? kCaptureCapacity : 0;
}

void DebugLog_Reset() {
    g_queue = {};
    g_DebugCaptureConsole = false;
    std::lock_guard<std::mutex> hold(g_captureLock);
    g_capture.reset();
    g_captureLength = 0;
}
