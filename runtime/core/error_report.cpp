/*
 * Formats runtime errors and debug text, then passes each to a replaceable function pointer that
 * the setters keep non-null. Error_Report and Error_ReportText both end in Error_ReportV, which
 * calls the raise handler or, while errors are suppressed, stores the text instead. Debug output
 * has its own sink and ignores suppression.
 */
#include "runtime/core/error_report.h"

#include <cstdio>
#include <memory>

bool g_SuppressErrors = false;
bool g_ErrorPending = false;

namespace {

void ShowDirectly(const char* message) { std::fprintf(stderr, "%s\n", message); }

ErrorRaiseHandler g_raiseHandler = ShowDirectly;

void WriteStdout(const char* text) { std::fputs(text, stdout); }

DebugOutputSink g_debugSink = WriteStdout;

char g_pendingText[1024];

}  // namespace

ErrorRaiseHandler Error_SetRaiseHandler(ErrorRaiseHandler handler) {
    ErrorRaiseHandler previous = g_raiseHandler;
    g_raiseHandler = handler ? handler : ShowDirectly;
    return previous;
}

void Error_ReportV(const char* format, va_list args) {
    if (g_SuppressErrors) {
        g_ErrorPending = true;
        std::vsnprintf(g_pendingText, sizeof g_pendingText, format, args);
        return;
    }
    char message[1024];
    std::vsnprintf(message, sizeof message, format, args);
    g_raiseHandler(message);
}

void Error_Report(const char* format, ...) {
    va_list args;
    va_start(args, format);
    Error_ReportV(format, args);
    va_end(args);
}

// The fixed format keeps percent signs in the text from being read as conversions.
void Error_ReportText(const char* text) { Error_Report("%s", text); }

const char* Error_PendingText() { return g_pendingText; }

DebugOutputSink Debug_SetOutputSink(DebugOutputSink sink) {
    DebugOutputSink previous = g_debugSink;
    g_debugSink = sink ? sink : WriteStdout;
    return previous;
}

void Debug_Printf(const char* format, ...) {
    char message[1024];
    va_list args, again;
    va_start(args, format);
    // The first vsnprintf uses up args, so the second pass needs this copy.
    va_copy(again, args);
    int length = std::vsnprintf(message, sizeof message, format, args);
    va_end(args);
    // A length of 1023 still fits with its NUL; 1024 goes on to a 1025-byte heap buffer.
    if (length < (int)sizeof message) {
        va_end(again);
        if (length >= 0) g_debugSink(message);
        return;
    }
    std::unique_ptr<char[]> whole(new char[(size_t)length + 1]);
    std::vsnprintf(whole.get(), (size_t)length + 1, format, again);
    va_end(again);
    g_debugSink(whole.get());
}
