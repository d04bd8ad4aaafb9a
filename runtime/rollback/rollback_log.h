// Diagnostics of the rollback core: lines on the debug console, the optional
// rollback trace ("ggpo_log", and "ggpo_log_file" for a file of its own in
// the save area) with elapsed-time stamps, and the assertion that ends the
// process when an invariant of the frame store breaks.
#pragma once

#include <cstdint>

// A printf-style line on the debug console.
void Rollback_DebugPrint(const char* format, ...) __attribute__((format(printf, 1, 2)));

// A line of the rollback trace; the caller supplies any line break. With
// "ggpo_log" off (read once per process) it costs one test.
void Rollback_Log(const char* format, ...) __attribute__((format(printf, 1, 2)));
// True when the environment variable reads as a non-zero decimal integer or
// as "true" in any letter case.
bool Rollback_EnvFlag(const char* name);
// The trace's clock and where its lines go (tests): a millisecond clock and a
// forgetting of the once-per-process answers.
void Rollback_SetLogClock(uint32_t (*milliseconds)());
void Rollback_ResetLog();

// What the assertion needs of the program: a message box that waits for the
// user (the dialog host, filled in by the composition root). Neutral: no box.
struct RollbackPlatformServices {
    void (*messageBox)(const char* title, const char* text) = [](const char*, const char*) {};
};
extern RollbackPlatformServices g_RollbackPlatform;

// A broken invariant: the trace line, the message box "GGPO Assertion
// Failed", then the process ends with exit code 1 through the normal exit
// path: a failed check is never reported as success.
void Rollback_Assert(bool condition, const char* expression, const char* file, int line);
constexpr int kRollbackAssertExitCode = 1;
