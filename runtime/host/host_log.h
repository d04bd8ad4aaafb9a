// The host's three log streams: the debug console (warnings, diagnostics),
// the runner console (the runner's own log) and the verbose console (start-up
// steps; dropped unless verbose output was asked for).
//
// Interim: the console objects with their own classes come with the script
// exception and console step; until then these functions stand in for them
// and every line also reaches an optional sink, which tests use to see the
// exact lines.
#pragma once

enum class HostConsole { Debug, Runner, Verbose };

void Log_Debug(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Log_Runner(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Log_Verbose(const char* format, ...) __attribute__((format(printf, 1, 2)));

// When set, verbose lines are written as debug lines are.
extern bool g_VerboseOutput;

// Receives every line of every console (verbose ones too), after formatting,
// in place of the consoles' own output.
using HostLogSink = void (*)(HostConsole console, const char* line);
// Installs the sink; returns the previous one. Null removes it.
HostLogSink HostLog_SetSink(HostLogSink sink);
