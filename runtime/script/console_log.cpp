/*
 * Formats printf-style log calls and sends each to the installed sink or, with none, to the
 * console of its kind. The console pointers are read at each call, so a re-pointed verbose console
 * is followed at once.
 */
#include "runtime/script/console_log.h"

#include <cstdarg>
#include <cstdio>
#include <utility>

#include "runtime/script/console.h"

namespace {

HostLogSink g_sink = nullptr;

void Emit(HostConsole console, const char* format, va_list args) {
    if (g_sink) {
        // A sink gets at most 4095 bytes of a line.
        char line[4096];
        std::vsnprintf(line, sizeof line, format, args);
        return g_sink(console, line);
    }
    tagIConsole* target = console == HostConsole::Debug    ? g_pDebugConsole
                          : console == HostConsole::Runner ? g_pRunnerConsole
                                                           : g_pVerboseConsole;
    target->OutputV(format, args);
}

}  // namespace

HostLogSink HostLog_SetSink(HostLogSink sink) {
    return std::exchange(g_sink, sink);
}

// A macro, since va_start must stand in the variadic function itself and name its last fixed
// parameter.
#define HOST_LOG_BODY(console)   \
    va_list args;                \
    va_start(args, format);      \
    Emit(console, format, args); \
    va_end(args)

void Log_Debug(const char* format, ...) {
    HOST_LOG_BODY(HostConsole::Debug);
}
void Log_Runner(const char* format, ...) {
    HOST_LOG_BODY(HostConsole::Runner);
}
void Log_Verbose(const char* format, ...) {
    HOST_LOG_BODY(HostConsole::Verbose);
}
