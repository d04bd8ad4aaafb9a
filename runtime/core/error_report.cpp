#include "runtime/core/error_report.h"

#include <cstdio>

bool g_SuppressErrors = false;
bool g_ErrorPending = false;

namespace {

void ShowDirectly(const char* message) { std::fprintf(stderr, "%s\n", message); }

ErrorRaiseHandler g_raiseHandler = ShowDirectly;

}  // namespace

ErrorRaiseHandler Error_SetRaiseHandler(ErrorRaiseHandler handler) {
    ErrorRaiseHandler previous = g_raiseHandler;
    g_raiseHandler = handler ? handler : ShowDirectly;
    return previous;
}

void Error_ReportV(const char* format, va_list args) {
    if (g_SuppressErrors) {
        g_ErrorPending = true;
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

void Error_ReportText(const char* text) { Error_Report("%s", text); }

void Debug_Printf(const char* format, ...) {
    char message[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(message, sizeof message, format, args);
    va_end(args);
    std::fputs(message, stdout);
}
