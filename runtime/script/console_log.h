// The runtime's one logger, a shorthand for its three consoles: Log_Debug
// writes on the debug console, Log_Runner on the runner console and
// Log_Verbose on the verbose console (see console.h beside it for where their
// lines go). Every area at or above the consoles logs through these.
#pragma once

enum class HostConsole { Debug, Runner, Verbose };

void Log_Debug(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Log_Runner(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Log_Verbose(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Receives every line of every console (verbose ones too, even while the
// verbose console discards them), after formatting, in place of the consoles.
// Tests use it to see the exact lines.
using HostLogSink = void (*)(HostConsole console, const char* line);
// Installs the sink; returns the previous one. Null removes it.
HostLogSink HostLog_SetSink(HostLogSink sink);
