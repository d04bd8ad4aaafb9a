// Runtime error reporting. Every runtime error arrives as a finished message
// (Error_Report, the interpreter, the shader compiler, the crash handler).
// Error_RaiseRuntime adds where it happened (event and object, room creation
// code, time line or shader) and the script call stack, then raises the whole
// as a QVKXLException once the script runtime is ready, or reports it
// directly before that. The direct report (Error_ShowMessage) shows the
// "Code Error" dialog unless headless or errors are hidden, logs
// "ERROR!!! :: %s" on the runner console, records error_last and
// error_occurred, and ends the game when the error is fatal.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "runtime/world/event_dispatch.h"

struct RValue;

// Where the running code is (ErrorContext, g_ErrorContext) is kept by the
// event dispatcher, which writes it: runtime/world/event_dispatch.h.

// What the interpreter tells of its current frame, when bytecode is running.
struct InterpreterErrorInfo {
    bool debugInfo = false;  // the code carries line information
    int32_t line = 0;
    const char* scriptName = nullptr;  // the script recorded with the line (may be null)
    const char* codeName = nullptr;
    const char* sourceLine = nullptr;  // the text of that line
};
// Fills info and answers true while an interpreter frame is current. The
// interpreter installs it; without one no frame is ever current.
using InterpreterErrorQuery = bool (*)(InterpreterErrorInfo* info);
InterpreterErrorQuery Error_SetInterpreterQuery(InterpreterErrorQuery query);

// Text, abort (the default fatality) and noThrow (never raise the exception).
// Returns only when it did not raise.
void Error_RaiseRuntime(const char* text, bool abort, bool noThrow);
// The direct report.
void Error_ShowMessage(const char* text, bool abort);
// Lays the text out and shows the error dialog; true when the answer is Abort.
bool Error_ShowDialog(const char* text, bool ignoreAllowed);
// The dialog's text: a rule line, then every line of text with tabs as seven
// blanks and each line break (CR LF, LF CR, LF LF and CR CR count as one) as CR LF.
std::string Error_LayoutDialogText(const char* text);
// The debugger link, while a development tool is connected, takes the laid-out
// error text in place of the dialog (it pauses until the tool resumes the
// game) and answers true; the error then does not abort. Returns the previous one.
using ErrorDebuggerHandOver = bool (*)(const char* text);
ErrorDebuggerHandOver Error_SetDebuggerHandOver(ErrorDebuggerHandOver handOver);
// The text and Ignore permission of the last error dialog.
const std::string& Error_DialogRequestText();
bool Error_DialogRequestIgnoreAllowed();

// While the game data loads (the pre-scan and the chunk walk), the script
// runtime is not ready, whatever the variable tables read so far hold: an
// error is reported directly, in the loader's words alone (no event's
// header), and the load fails, never raised as a script exception that no
// script could catch. Scopes nest.
class ErrorLoadingScope {
public:
    ErrorLoadingScope();
    ~ErrorLoadingScope();
    ErrorLoadingScope(const ErrorLoadingScope&) = delete;
    ErrorLoadingScope& operator=(const ErrorLoadingScope&) = delete;

private:
    bool m_saved;
};

// Makes Error_Report raise through Error_RaiseRuntime, and a runtime error
// escaping an event handler end in Code_HandleUnhandledException.
void Error_InstallRuntimeReporter();

// An exception nothing caught: the user's unhandled-exception handler decides
// the exit code, else the error is shown and the code is 1. Ends the process.
[[noreturn]] void Code_HandleUnhandledException(const RValue& exception);

// error_last and error_occurred.
const char* Error_LastText();  // "" when none
bool Error_Occurred();
void Error_SetLastText(const char* text);
void Error_SetOccurred(bool occurred);

// An error has ended the game; further direct reports do nothing until the
// next run clears it.
bool Error_IsEnding();
void Error_ClearEnding();
// How many errors have ended a game so far in this process: a step that sees
// the count move knows an error ended the game while it ran.
uint32_t Error_EndingCount();
// debug_event "BreakOnError": with a native debugger attached, the error
// dialog first breaks into it.
extern bool g_BreakOnError;

// Display names used in the error texts. Results stay valid until the next
// call of the same function.
const char* Event_GetDisplayName(int32_t type, int32_t number);
const char* Key_GetDisplayName(int32_t key);
const char* Mouse_GetDisplayName(int32_t number);
const char* OtherEvent_GetDisplayName(int32_t number);
const char* AsyncEvent_GetDisplayName(int32_t number);

// Back to the start of a run: context, last error, ending flag (tests).
void Error_ResetState();
