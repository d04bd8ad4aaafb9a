// The runtime's log consoles. Three console pointers live for the whole
// process: the debug console (warnings, tracing, diagnostics), the runner
// console (the runner's own log) and the verbose console, which discards its
// lines until "-debugoutput" points it at the debug console.
//
// A line of the debug and runner consoles goes to standard output, to the log
// callback when one is installed, to the debugger output when that is on, and
// is appended to the "-debugoutput" or "-output" file respectively (opened per
// line; a file that cannot be opened loses the line silently).
//
// Error texts are assembled in TErrStreamConsole, which grows as needed.
// Everything here runs on the main thread; nothing takes a lock.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <cstdio>

struct tagIConsole {
    virtual ~tagIConsole() = default;
    // Every console answers true; the slot is kept for callers that test it.
    virtual bool Active() = 0;
    // Formats and writes. Returns where the appended text starts for an
    // error-text console, null for the others.
    virtual char* OutputV(const char* format, va_list args) = 0;
    char* Output(const char* format, ...) __attribute__((format(printf, 2, 3)));
};

class TConsole final : public tagIConsole {
public:
    explicit TConsole(bool debug) : m_debug(debug) {}
    bool Active() override { return true; }
    char* OutputV(const char* format, va_list args) override;

private:
    bool m_debug;  // true: the debug console (its file is "-debugoutput")
};

class DummyConsole final : public tagIConsole {
public:
    bool Active() override { return true; }
    char* OutputV(const char*, va_list) override { return nullptr; }
};

// Builds a text. Callers may cut the text back by writing a zero at a place
// that an earlier Output returned.
class TErrStreamConsole final : public tagIConsole {
public:
    TErrStreamConsole();
    ~TErrStreamConsole() override;
    TErrStreamConsole(const TErrStreamConsole&) = delete;
    TErrStreamConsole& operator=(const TErrStreamConsole&) = delete;

    bool Active() override { return true; }
    char* OutputV(const char* format, va_list args) override;

    const char* Text() const { return m_text; }
    uint32_t Capacity() const { return m_capacity; }

    static constexpr uint32_t START_CAPACITY = 102400;
    // One output is cut to this many bytes, terminator included.
    static constexpr uint32_t OUTPUT_LIMIT = 16384;

private:
    uint32_t m_capacity;
    char* m_text;
};

// Every formatted line of the debug and runner consoles (at most 4095
// bytes) also goes here when set: the debug overlay's log. It may be called
// from any thread that writes to a console.
using ConsoleOutputHook = void (*)(const char* line);
extern ConsoleOutputHook g_ConsoleOutputHook;

extern tagIConsole* g_pDebugConsole;
extern tagIConsole* g_pRunnerConsole;
extern tagIConsole* g_pVerboseConsole;

// "-output": runner-console lines are also appended to the file. Null or
// empty: no file.
void Console_SetRunnerOutputFile(const char* path);
// "-debugoutput": debug-console lines are also appended to the file, and the
// verbose console becomes the debug console.
void Console_SetDebugOutputFile(const char* path);
const char* Console_RunnerOutputFile();  // "" when none
const char* Console_DebugOutputFile();   // "" when none

// Lines also go to the debugger output ("-outputdebugstring", debug_event
// "OutputDebugOn"/"OutputDebugOff"); on this system that is standard error.
extern bool g_OutputDebugString;

// Receives every finished line of the debug and runner consoles (the debug
// overlay's log). Returns the previous callback; null removes it.
using ConsoleLogCallback = void (*)(const char* line);
ConsoleLogCallback Console_SetLogCallback(ConsoleLogCallback callback);

// The game data's new game model: lines are written to standard output once,
// with CR LF and LF CR pairs turned into LF; otherwise they are printed as
// formatted, without that change.
void Console_SetNewGameModel(bool newModel);

// Where "standard output" goes (tests point it at a file); null restores stdout.
// Returns the previous stream.
FILE* Console_SetStandardOutput(FILE* stream);

// Points the runtime's other output paths at the consoles: Debug_Printf at
// the debug console, the builtin registration steps at the verbose console,
// the memory manager's statistics at the runner console.
void Console_InstallSinks();

// Back to the start: no files, verbose lines dropped, debugger output off,
// no log callback, standard output.
void Console_Reset();
