// Log consoles and the error-text console.
#include "runtime/script/console.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "runtime/core/error_report.h"
#include "runtime/core/memory_manager.h"
#include "runtime/script/builtin_modules.h"
#include "runtime/script/debug_log.h"

bool g_OutputDebugString = false;

namespace {

TConsole g_debugConsole(true);
TConsole g_runnerConsole(false);
DummyConsole g_dummyConsole;

std::string g_runnerFile;
std::string g_debugFile;
ConsoleLogCallback g_logCallback = nullptr;
bool g_newGameModel = false;
FILE* g_standardOutput = nullptr;

// Looked up for each line rather than stored once, so a stream set by Console_SetStandardOutput
// takes effect from the next line on.
FILE* StandardOutput() {
    return g_standardOutput ? g_standardOutput : stdout;
}

void AppendLine(const std::string& path, const char* line) {
    if (path.empty()) return;
    // Append mode creates a missing file and keeps what is there. Closing after the write hands
    // the line to the system at once, so nothing waits in a buffer.
    FILE* file = std::fopen(path.c_str(), "a+");
    if (!file) return;
    std::fputs(line, file);
    std::fclose(file);
}

// CR LF and LF CR each become one LF. The line goes out in one write: the
// run's console is the unbuffered standard error, where a character at a
// time is a system call each.
void WriteWithPlainBreaks(const char* line, FILE* out) {
    std::string plain;
    plain.reserve(std::strlen(line));
    for (const char* at = line; *at; ++at) {
        // Reading at[1] stays inside the text, as it is at worst the terminator. A pair is
        // consumed whole: "a\r\n\r\nb" becomes "a\n\nb", while a lone CR passes through unchanged.
        if ((at[0] == '\r' && at[1] == '\n') || (at[0] == '\n' && at[1] == '\r')) {
            plain += '\n';
            ++at;
        } else {
            plain += *at;
        }
    }
    if (!plain.empty()) std::fwrite(plain.data(), 1, plain.size(), out);
}

// Shared by every error-text console: texts are built on the main thread only.
char g_outputScratch[TErrStreamConsole::OUTPUT_LIMIT];

// The sinks pass their text as an argument of "%s", so a percent sign in it is printed and not
// taken as a conversion. They read the console pointer at each call and so follow a re-pointed
// verbose console.
void DebugSink(const char* text) {
    g_pDebugConsole->Output("%s", text);
}
void VerboseSink(const char* text) {
    g_pVerboseConsole->Output("%s", text);
}
void RunnerSink(const char* text) {
    g_pRunnerConsole->Output("%s", text);
}

}  // namespace

tagIConsole* g_pDebugConsole = &g_debugConsole;
tagIConsole* g_pRunnerConsole = &g_runnerConsole;
tagIConsole* g_pVerboseConsole = &g_dummyConsole;

char* tagIConsole::Output(const char* format, ...) {
    va_list args;
    va_start(args, format);
    char* appended = OutputV(format, args);
    va_end(args);
    return appended;
}

ConsoleOutputHook g_ConsoleOutputHook = nullptr;

char* TConsole::OutputV(const char* format, va_list args) {
    if (!format) return nullptr;
    FILE* out = StandardOutput();
    char line[4096];
    va_list again;
    va_copy(again, args);
    // Formatting uses up a va_list, and args is still needed for the print below, so this pass
    // works on a copy.
    std::vsnprintf(line, sizeof line, format, again);
    va_end(again);
    // This print is not bound by the buffer: a text of 5000 bytes appears whole here, while the
    // callback, the hook and the file get its first 4095. Under the new game model standard output
    // gets the cut line too.
    if (!g_newGameModel) std::vfprintf(out, format, args);
    if (g_logCallback) g_logCallback(line);
    if (g_ConsoleOutputHook) g_ConsoleOutputHook(line);
    if (!m_debug && g_DebugCaptureConsole) Debug_CaptureConsoleLine(line);
    if (g_OutputDebugString) std::fputs(line, stderr);
    AppendLine(m_debug ? g_debugFile : g_runnerFile, line);
    if (g_newGameModel) WriteWithPlainBreaks(line, out);
    std::fflush(out);
    return nullptr;
}

TErrStreamConsole::TErrStreamConsole()
    : m_capacity(START_CAPACITY),
      m_text(static_cast<char*>(MemoryManager::Alloc(START_CAPACITY, __FILE__, __LINE__, false))) {
    // OutputV finds the end of the text with strlen, so the buffer must hold a terminator before
    // the first output.
    m_text[0] = 0;
}

TErrStreamConsole::~TErrStreamConsole() {
    MemoryManager::Free(m_text);
}

char* TErrStreamConsole::OutputV(const char* format, va_list args) {
    if (!format) return nullptr;
    int written = std::vsnprintf(g_outputScratch, sizeof g_outputScratch, format, args);
    if (written < 0) written = 0;
    // vsnprintf returns the length the full text would have had, not what it stored. A result of
    // 20000 is therefore brought down to the 16383 bytes really in the scratch buffer.
    size_t added = std::min<size_t>(size_t(written), sizeof g_outputScratch - 1);
    // Measured afresh on each call, because a caller may have shortened the text by writing a zero
    // into it.
    size_t length = std::strlen(m_text);
    // With 102000 bytes held and 500 to add, 102502 passes the capacity of 102400, which then
    // becomes 102400 + 500 + 1024 = 103924.
    if (length + added + 2 >= m_capacity) {
        m_capacity += uint32_t(added) + 1024;
        MemoryManager::ReallocRef(m_text, m_capacity, __FILE__, __LINE__);
    }
    // Taken only after the growth step, which may have moved the text to another block.
    char* at = m_text + length;
    std::memcpy(at, g_outputScratch, added);
    at[added] = 0;
    return at;
}

void Console_SetRunnerOutputFile(const char* path) {
    g_runnerFile = path ? path : "";
}

void Console_SetDebugOutputFile(const char* path) {
    g_debugFile = path ? path : "";
    // The switch happens for whatever path is given, even null or empty; Console_Reset undoes it.
    g_pVerboseConsole = g_pDebugConsole;
}

const char* Console_RunnerOutputFile() {
    return g_runnerFile.c_str();
}
const char* Console_DebugOutputFile() {
    return g_debugFile.c_str();
}

ConsoleLogCallback Console_SetLogCallback(ConsoleLogCallback callback) {
    ConsoleLogCallback previous = g_logCallback;
    g_logCallback = callback;
    return previous;
}

void Console_SetNewGameModel(bool newModel) {
    g_newGameModel = newModel;
}

FILE* Console_SetStandardOutput(FILE* stream) {
    FILE* previous = g_standardOutput;
    g_standardOutput = stream;
    return previous;
}

void Console_InstallSinks() {
    Debug_SetOutputSink(DebugSink);
    Builtin_SetLogSink(VerboseSink);
    MemoryManager::SetConsoleWriter(RunnerSink);
}

void Console_Reset() {
    g_runnerFile.clear();
    g_debugFile.clear();
    g_pVerboseConsole = &g_dummyConsole;
    g_OutputDebugString = false;
    g_logCallback = nullptr;
    g_newGameModel = false;
    g_standardOutput = nullptr;
}
