// The one path of runtime errors. Error_Report formats a printf-style message
// (cut to 1023 bytes) and hands it to the raise handler, which the script
// runtime installs once it is ready and which then does not return (it throws).
// Before that, the default handler shows the message and returns.
// While g_SuppressErrors is set, a report only sets g_ErrorPending.
//
// User text must only ever reach these as an argument, never as the format.
#pragma once

#include <cstdarg>

extern bool g_SuppressErrors;
extern bool g_ErrorPending;

using ErrorRaiseHandler = void (*)(const char* message);
// Installs the handler; returns the previous one. Null restores the default.
ErrorRaiseHandler Error_SetRaiseHandler(ErrorRaiseHandler handler);

void Error_Report(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Error_ReportV(const char* format, va_list args);
void Error_ReportText(const char* text);
// The message of the last report made while errors were suppressed; "" when
// there was none.
const char* Error_PendingText();
// Formats and writes the text unchanged on the debug console. A text longer
// than 1023 bytes is written whole, not cut.
void Debug_Printf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The debug console's writer; the consoles install theirs once they exist and
// until then the text goes to standard output. Returns the previous writer;
// null restores the default.
using DebugOutputSink = void (*)(const char* text);
DebugOutputSink Debug_SetOutputSink(DebugOutputSink sink);

// Sets g_SuppressErrors for a scope and restores it after; Pending() tells
// whether a report happened inside.
class ErrorSuppressScope {
public:
    ErrorSuppressScope() : m_saved(g_SuppressErrors), m_savedPending(g_ErrorPending) {
        g_SuppressErrors = true;
        g_ErrorPending = false;
    }
    ~ErrorSuppressScope() {
        g_SuppressErrors = m_saved;
        g_ErrorPending = m_savedPending;
    }
    bool Pending() const { return g_ErrorPending; }
    ErrorSuppressScope(const ErrorSuppressScope&) = delete;
    ErrorSuppressScope& operator=(const ErrorSuppressScope&) = delete;

private:
    bool m_saved;
    bool m_savedPending;
};
