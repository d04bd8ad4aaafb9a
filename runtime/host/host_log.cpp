/*
 * Formats each printf-style line and sends it either to the installed sink or to stdout, adding no
 * newline.
 */
#include "runtime/host/host_log.h"

#include <cstdarg>
#include <cstdio>

bool g_VerboseOutput = false;

namespace {

HostLogSink g_sink = nullptr;

void Emit(HostConsole console, const char* format, va_list args) {
    // Lives only for this call, so a sink must copy a line it keeps; longer text is cut to 4095
    // characters.
    char line[4096];
    std::vsnprintf(line, sizeof line, format, args);
    if (g_sink) return g_sink(console, line);
    if (console == HostConsole::Verbose && !g_VerboseOutput) return;
    std::fputs(line, stdout);
}

}  // namespace

HostLogSink HostLog_SetSink(HostLogSink sink) {
    HostLogSink previous = g_sink;
    g_sink = sink;
    return previous;
}

// A macro because va_start must run in the variadic function itself, whose last named parameter
// has to be called format.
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
