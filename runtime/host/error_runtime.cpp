/*
 * Turns an error message into a located report and either throws it as a script exception or
 * shows, logs and records it. Error_RaiseRuntime collects the interpreter frame, the compiled call
 * stack and the event context, then throws if scripts are ready and the caller permits it, else
 * calls Error_ShowMessage. A thrown error that escapes an event handler comes back through
 * EventErrorEscaped to Code_HandleUnhandledException, which ends the process. The state is kept in
 * plain globals without locks, so the calls belong on one thread. Error_InstallRuntimeReporter
 * must run before reported errors and escaping exceptions take these paths.
 */
#include "runtime/host/error_runtime.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "runtime/core/error_report.h"
#include "runtime/core/js_convert.h"
#include "runtime/core/js_object.h"
#include "runtime/core/object.h"
#include "runtime/core/array.h"
#include "runtime/core/stack_trace.h"
#include "runtime/core/value.h"
#include "runtime/host/dialogs.h"
#include "runtime/world/event_dispatch.h"
#include "runtime/core/runner_flags.h"
#include "runtime/script/console_log.h"
#include "runtime/host/host_seams.h"
#include "runtime/host/options.h"
#include "runtime/script/code_variable.h"
#include "runtime/script/console.h"
#include "runtime/script/exception_value.h"
#include "runtime/script/js_exception.h"
#include "runtime/script/script.h"
#include "runtime/script/vm_exec.h"

bool g_BreakOnError = false;

namespace {

// Both hooks may stay null and are tested before each call: without the query an error counts as
// not interpreted, without the hand-over the dialog is shown.
InterpreterErrorQuery g_interpreterQuery = nullptr;
ErrorDebuggerHandOver g_debuggerHandOver = nullptr;
// Once set, it makes Error_ShowMessage return at once, until Error_ClearEnding or Error_ResetState
// lowers it.
bool g_errorEnding = false;
// Errors that ended the game, counted for as long as the process runs.
uint32_t g_errorEndings = 0;
bool g_errorOccurred = false;
RValue g_lastError;  // a string value, or unset when none
std::string g_dialogText;
bool g_dialogIgnoreAllowed = false;

// Upper bound for header and message together. snprintf cuts what does not fit, and as the
// location is written first, a very long message loses its end and not the place of the error.
constexpr size_t kHeaderBytes = 32768;
constexpr int kRoomChangeQuit = -400;

bool g_gameDataLoading = false;

// The script runtime is ready once the game's variables have been bound, and
// not while the game data is still being read.
bool ScriptRuntimeReady() {
    if (g_gameDataLoading) return false;
    return Code_Variable_GlobalCount() != 0 || Code_Variable_PresetCount() != 0;
}

// The dispatcher's running event, time line moment or room creation code
// (event_type is -1 outside them), unless the shader compiler has set its own
// context; outside all of them the start values.
ErrorContext CurrentContext() {
    // Works on a copy, so g_ErrorContext itself stays as it was. Only the three event fields are
    // overlaid; the shader fields still come from g_ErrorContext. An event type of -1 there marks
    // a shader error and must not be replaced by a running event.
    ErrorContext c = g_ErrorContext;
    if (c.eventType != -1 && g_EventType != -1) {
        c.eventType = g_EventType;
        c.eventNumber = g_EventNumber;
        c.eventObject = g_EventObject;
    }
    return c;
}

// Chooses the wording by event type and returns a std::string, which copies the text before the
// heap buffer is freed.
std::string Header(const char* msg, int32_t actionNumber) {
    const ErrorContext c = CurrentContext();
    std::unique_ptr<char[]> buffer(new char[kHeaderBytes]);
    char* out = buffer.get();
    switch (c.eventType) {
        case -2:
            std::snprintf(out, kHeaderBytes, "%sFATAL ERROR in Room Creation Code for room %s\n\n\n%s\n", "",
                          Host_CurrentRoomName(), msg);
            break;
        case -1: {
            const char* prefix = c.shaderStage == 0
                                     ? "FATAL ERROR in Vertex Shader compilation\n\nShaderName: "
                                     : "FATAL ERROR in Fragment Shader compilation\n\nShaderName: ";
            std::snprintf(out, kHeaderBytes, "%s%s\n\n\n%s\n", prefix, c.shaderName ? c.shaderName : "", msg);
            break;
        }
        // For a time line the event fields change meaning: eventNumber is the time step and
        // eventObject is the index of the time line, not of an object.
        case 100000:
            std::snprintf(out, kHeaderBytes,
                          "%sERROR in\naction number %d\nat time step%d\nof time line %s:\n\n\n%s", "",
                          actionNumber, c.eventNumber, Host_TimelineName(c.eventObject), msg);
            break;
        default: {
            // Copied because Event_GetDisplayName may return its static buffer, which the next
            // call overwrites.
            std::string event = Event_GetDisplayName(c.eventType, c.eventNumber);
            std::snprintf(out, kHeaderBytes, "%sERROR in\naction number %d\nof %s\nfor object %s:\n\n\n%s",
                          "", actionNumber, event.c_str(), Host_ObjectName(c.eventObject), msg);
            break;
        }
    }
    return out;
}

// A native debugger traces this process.
bool NativeDebuggerAttached() {
    // On Linux the TracerPid line holds the process id of the tracer, or 0 when there is none.
    // Where the file can't be opened the answer is false.
    FILE* status = std::fopen("/proc/self/status", "r");
    if (!status) return false;
    char line[256];
    long tracer = 0;
    while (std::fgets(line, sizeof line, status))
        if (std::strncmp(line, "TracerPid:", 10) == 0) tracer = std::strtol(line + 10, nullptr, 10);
    std::fclose(status);
    return tracer != 0;
}

// The trailing decimal digits of a compiled event's name.
int32_t TrailingNumber(const char* name) {
    // Walks back from the end over the digits: a name ending in "_12" gives 12, and one without
    // trailing digits, or an empty one, gives 0.
    size_t end = std::strlen(name), start = end;
    while (start > 0 && name[start - 1] >= '0' && name[start - 1] <= '9') --start;
    return start == end ? 0 : int32_t(std::strtol(name + start, nullptr, 10));
}

// Lowering the old text's count takes the string-count lock itself.
void ReplaceLastError(const char* text) {
    RValue_SetString(&g_lastError, text ? text : "");
}

}  // namespace

// The former value is saved instead of assuming false, so leaving an inner scope keeps the flag
// set for the outer one.
ErrorLoadingScope::ErrorLoadingScope() : m_saved(g_gameDataLoading) {
    g_gameDataLoading = true;
}
ErrorLoadingScope::~ErrorLoadingScope() {
    g_gameDataLoading = m_saved;
}

// Handing back the previous hook lets a caller put it back later.
InterpreterErrorQuery Error_SetInterpreterQuery(InterpreterErrorQuery query) {
    return std::exchange(g_interpreterQuery, query);
}

// The abort argument matters only on the direct path; a thrown error carries no fatality. Callers
// must be ready for the exception unless they pass noThrow.
void Error_RaiseRuntime(const char* text, bool abort, bool noThrow) {
    const char* msg = text ? text : "";
    int32_t line = 0;
    // The action index counts from 0 and the text from 1, so index 0 is shown as action 1. A
    // compiled event's name can replace this number below, and its digits are then used unchanged.
    int32_t actionNumber = g_ErrorContext.actionIndex + 1;

    InterpreterErrorInfo frame;
    bool interpreted = g_interpreterQuery && g_interpreterQuery(&frame);
    if (interpreted && frame.debugInfo) {
        line = frame.line;
        if (frame.scriptName && std::strncmp(frame.scriptName, "kxl_Object", 10) == 0)
            actionNumber = TrailingNumber(frame.scriptName);
    }

    std::vector<std::string> stack;
    // The compiled stack decides the script name; without one there is none.
    bool haveScript = g_StackTraceTop != nullptr;
    std::string scriptName = haveScript && g_StackTraceTop->m_name ? g_StackTraceTop->m_name : "";
    // Walks from the running frame outwards, so the first entry is the innermost call. A negative
    // line means none is known, and the frame is then listed by name alone.
    for (StackTraceFrame* f = g_StackTraceTop; f; f = f->m_previous) {
        const char* name = f->m_name ? f->m_name : "";
        if (f->m_line >= 0) {
            char entry[1100];
            std::snprintf(entry, sizeof entry, "%s (line %d)", name, f->m_line);
            stack.push_back(entry);
        } else {
            stack.push_back(name);
        }
    }

    // The loader's own message stands alone: no event is running while the
    // game data loads, and framing it as one would name an action, an event
    // and an object that are not there.
    std::string header = g_gameDataLoading ? std::string(msg) : Header(msg, actionNumber);
    TErrStreamConsole longText;
    longText.Output("%s\n", header.c_str());
    if (interpreted) {
        if (frame.debugInfo)
            longText.Output(" at %s (line %d) - %s\n",
                            haveScript ? scriptName.c_str() : (frame.codeName ? frame.codeName : ""),
                            frame.line, frame.sourceLine ? frame.sourceLine : "");
        else
            longText.Output("at %s\n", frame.codeName ? frame.codeName : "");
    }

    // While the runtime is not ready no script could catch the exception, so the error falls
    // through to the direct report even if noThrow is false.
    if (!noThrow && ScriptRuntimeReady()) {
        std::string longMessage = interpreted ? longText.Text() : header;
        const char* script = haveScript                        ? scriptName.c_str()
                             : (interpreted && frame.codeName) ? frame.codeName
                                                               : "unknown";
        // These pointers refer to the strings in stack, which must therefore stay alive and
        // unchanged until the exception has been created.
        std::vector<const char*> texts;
        for (const std::string& entry : stack) texts.push_back(entry.c_str());
        QVKXLException exception;
        QVKXLException_Create(&exception.m_value, msg, longMessage.c_str(), script, line, texts.data(),
                              int(texts.size()));
        throw exception;
    }
    Error_ShowMessage(longText.Text(), abort);
}

// Shows the error if allowed, then records it and, when it is fatal, starts the end of the game.
// It returns to its caller even for a fatal error, so code after the call still runs.
void Error_ShowMessage(const char* text, bool abort) {
    if (g_errorEnding) return;
    if (g_Options.errorDialogMode) abort = true;
    // A fatal error offers no Ignore and its answer is not used. For any other error the answer
    // decides: Abort turns it fatal, Ignore or closing the dialog lets the game go on. When no
    // dialog is shown, the caller's abort stands.
    if (!g_RunnerFlags.headless && g_Options.showErrors) {
        if (abort)
            Error_ShowDialog(text, false);
        else
            abort = Error_ShowDialog(text, true);
    }
    Host_ClearInput();
    ReplaceLastError(text);
    if (!g_SuppressErrors) Log_Runner("ERROR!!! :: %s\n", text ? text : "");
    g_errorOccurred = true;
    // The flag blocks further reports, while the counter lets a step compare values from before
    // and after it and notice an ending even if the flag has since been cleared.
    if (abort) {
        g_errorEnding = true;
        ++g_errorEndings;
        g_NewRoom = kRoomChangeQuit;
        Host_PostQuit();
    }
}

std::string Error_LayoutDialogText(const char* text) {
    // Every line and the whole are cut as the dialog's buffers cut it: twice the text plus 256 bytes.
    size_t length = text ? std::strlen(text) : 0;
    // Tabs grow to seven blanks, so the text can outgrow this limit: 100 tabs give a limit of 456
    // and are cut to 455 bytes, although they would need 700.
    size_t limit = 2 * length + 256;
    std::string whole = "\r\n___________________________________________\r\n";
    std::string current;
    auto cut = [limit](std::string& s) {
        if (s.size() > limit - 1) s.resize(limit - 1);
    };
    for (size_t i = 0; i < length; ++i) {
        char c = text[i];
        if (c == '\t') {
            current += "       ";
        } else if (c == '\n' || c == '\r') {
            whole += current + "\r\n";
            current.clear();
            // Skips the second character of any pair of breaks. Three line feeds, as in the
            // headers built above, thus become two breaks and show as one blank line.
            if (i + 1 < length && (text[i + 1] == '\n' || text[i + 1] == '\r')) ++i;
        } else {
            current += c;
        }
        cut(current);
        cut(whole);
    }
    // The last line has no break after it, so it is still in current when the loop ends.
    whole += current;
    cut(whole);
    return whole;
}

ErrorDebuggerHandOver Error_SetDebuggerHandOver(ErrorDebuggerHandOver handOver) {
    return std::exchange(g_debuggerHandOver, handOver);
}

// The text and the Ignore permission are stored first, so the two accessors describe this error
// even if a development tool takes it and no dialog appears.
bool Error_ShowDialog(const char* text, bool ignoreAllowed) {
    g_dialogText = Error_LayoutDialogText(text);
    g_dialogIgnoreAllowed = ignoreAllowed;
    // A connected development tool takes the error instead; the game goes on.
    if (g_debuggerHandOver && g_debuggerHandOver(g_dialogText.c_str())) return false;
    // The check for a tracer comes first because an unhandled SIGTRAP ends the process by default.
    if (g_BreakOnError && NativeDebuggerAttached()) raise(SIGTRAP);
    DialogRequest request;
    request.kind = DialogKind::Error;
    request.caption = "Code Error";
    request.text = g_dialogText;
    request.ignoreAllowed = ignoreAllowed;
    // Only button 1 means Abort. A cancelled dialog answers 0 and so counts as Ignore.
    return Dialog_RunModal(request).button == 1;
}

const std::string& Error_DialogRequestText() {
    return g_dialogText;
}
bool Error_DialogRequestIgnoreAllowed() {
    return g_dialogIgnoreAllowed;
}

namespace {
void RaiseReported(const char* message) {
    Error_RaiseRuntime(message, true, false);
}
}  // namespace

namespace {
// A runtime error escaping an event handler ends in the unhandled-exception
// handler; anything else goes on up.
void EventErrorEscaped(std::exception_ptr error) {
    // An exception_ptr doesn't reveal its type, so it is thrown again to let the catch clause pick
    // out runtime errors.
    try {
        std::rethrow_exception(error);
    } catch (const QVKXLException& exception) {
        Code_HandleUnhandledException(exception.m_value);
    }
}
}  // namespace

void Error_InstallRuntimeReporter() {
    Error_SetRaiseHandler(RaiseReported);
    Event_SetUnhandledHandler(EventErrorEscaped);
}

// Runs the user's handler if there is a callable one, else prints the exception and reports it as
// fatal. Both ways end in Host_Exit.
void Code_HandleUnhandledException(const RValue& exception) {
    int exitCode = 1;
    const RValue* handler = JS_UnhandledExceptionHandler();
    if (handler && JS_IsCallable(handler)) {
        // Starts at 1, the same exit code as without a handler. The exception is copied because
        // the call takes its arguments through non-const pointers.
        RValue result{1.0};
        RValue argument = exception;
        RValue* arguments[] = {&argument};
        auto* global = reinterpret_cast<CInstance*>(g_GlobalObject);
        VM_CallMethod(global, global, &result, 1, handler, arguments);
        g_SuppressErrors = true;
        exitCode = RValue_ToInt32(&result);
    } else {
        TErrStreamConsole text;
        if (QVKXLException_Is(&exception)) {
            // The members are looked up by name and may be missing or hold another type, so each
            // is checked before it is read. A missing message prints as nothing and a stack entry
            // that is not a string as an empty line.
            static const std::string rule = std::string(92, '#') + "\n";
            QVObjectBase* object = exception.pObj;
            RValue* longMessage = object->FindMemberByName("longMessage");
            text.Output("%s", rule.c_str());
            text.Output("%s", longMessage && (longMessage->kind & KIND_MASK) == VALUE_STRING
                                  ? longMessage->CStrOrEmpty()
                                  : "");
            text.Output("%s", rule.c_str());
            RValue* trace = object->FindMemberByName("stacktrace");
            if (trace && (trace->kind & KIND_MASK) == VALUE_ARRAY && trace->pArray) {
                RValueArray* array = trace->pArray;
                for (int i = 0; i < Array_Length(array); ++i) {
                    RValue* entry = Array_ElementAt(array, i);
                    text.Output("%s\n",
                                (entry->kind & KIND_MASK) == VALUE_STRING ? entry->CStrOrEmpty() : "");
                }
            }
        } else {
            // Scripts can throw any value, not just an exception object; such a value is printed
            // as its string form.
            RValue printed;
            JS_ToString(&printed, &exception);
            text.Output("%s\n", printed.CStrOrEmpty());
        }
        Error_ShowMessage(text.Text(), true);
    }
    Host_Exit(exitCode);
}

const char* Error_LastText() {
    return (g_lastError.kind & KIND_MASK) == VALUE_STRING ? g_lastError.CStrOrEmpty() : "";
}
bool Error_Occurred() {
    return g_errorOccurred;
}
void Error_SetLastText(const char* text) {
    ReplaceLastError(text);
}
void Error_SetOccurred(bool occurred) {
    g_errorOccurred = occurred;
}
bool Error_IsEnding() {
    return g_errorEnding;
}
uint32_t Error_EndingCount() {
    return g_errorEndings;
}
void Error_ClearEnding() {
    g_errorEnding = false;
}

// g_errorEndings is left alone, since a caller comparing two counts would otherwise miss an
// ending. The installed hooks and the loading flag also keep their values.
void Error_ResetState() {
    g_ErrorContext = ErrorContext{};
    g_errorEnding = false;
    g_errorOccurred = false;
    g_lastError = RValue();
    g_dialogText.clear();
    g_dialogIgnoreAllowed = false;
    g_BreakOnError = false;
}
