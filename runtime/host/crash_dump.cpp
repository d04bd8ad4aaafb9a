#include "runtime/host/crash_dump.h"

#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>

#include "runtime/core/runner_flags.h"
#include "runtime/core/stack_trace.h"
#include "runtime/host/host_paths.h"
#include "runtime/host/temp_folder.h"
#include "runtime/script/console_log.h"

namespace {

// Everything the handler needs, ready before the crash. Written only on the
// main thread outside the handler; the handler only reads it.
char g_reportPath[4096];
char g_reportUuid[40];

// A line formatted without the C library's printf family (not safe in a
// signal handler): texts and numbers are appended by hand, a line longer than
// the buffer is cut.
class SafeLine {
public:
    SafeLine& Text(const char* text) {
        for (; text && *text && m_used < sizeof m_text; ++text) m_text[m_used++] = *text;
        return *this;
    }
    SafeLine& Decimal(int64_t value) {
        char digits[24];
        int count = 0;
        uint64_t magnitude = value < 0 ? uint64_t(0) - uint64_t(value) : uint64_t(value);
        do {
            digits[count++] = char('0' + magnitude % 10);
            magnitude /= 10;
        } while (magnitude);
        if (value < 0) Text("-");
        while (count > 0) Char(digits[--count]);
        return *this;
    }
    SafeLine& Hex(uint64_t value, int minimumDigits) {
        char digits[16];
        int count = 0;
        do {
            digits[count++] = "0123456789abcdef"[value & 15];
            value >>= 4;
        } while (value);
        for (int i = count; i < minimumDigits; ++i) Char('0');
        while (count > 0) Char(digits[--count]);
        return *this;
    }
    // As "%p" prints a pointer.
    SafeLine& Pointer(const void* address) {
        if (!address) return Text("(nil)");
        return Text("0x").Hex(reinterpret_cast<uintptr_t>(address), 1);
    }
    void WriteTo(int fd) const { WriteAll(fd, m_text, m_used); }

    static void WriteAll(int fd, const char* bytes, size_t count) {
        while (count > 0) {
            ssize_t wrote = write(fd, bytes, count);
            if (wrote < 0 && errno == EINTR) continue;
            if (wrote <= 0) return;
            bytes += wrote;
            count -= size_t(wrote);
        }
    }

private:
    SafeLine& Char(char c) {
        if (m_used < sizeof m_text) m_text[m_used++] = c;
        return *this;
    }
    char m_text[512];
    size_t m_used = 0;
};

void Out(int fd, const char* text) {
    SafeLine::WriteAll(fd, text, std::strlen(text));
}

const char* SignalName(int signal) {
    switch (signal) {
        case SIGSEGV: return "SIGSEGV";
        case SIGBUS: return "SIGBUS";
        case SIGFPE: return "SIGFPE";
        case SIGILL: return "SIGILL";
        case SIGABRT: return "SIGABRT";
        default: return "signal";
    }
}

void WriteScriptStack(int fd) {
    for (StackTraceFrame* frame = g_StackTraceTop; frame; frame = frame->m_previous) {
        Out(fd, frame->m_name ? frame->m_name : "");
        if (frame->m_line >= 0) SafeLine().Text(" (line ").Decimal(frame->m_line).Text(")").WriteTo(fd);
        Out(fd, "\n");
    }
}

void CopyFile(const char* path, int out) {
    int in = open(path, O_RDONLY | O_CLOEXEC);
    if (in < 0) return;
    char buffer[4096];
    for (;;) {
        ssize_t got = read(in, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        SafeLine::WriteAll(out, buffer, size_t(got));
    }
    close(in);
}

std::atomic<bool> g_handling{false};

// Runs on the faulting thread. The process ends here whatever the report does.
void OnFatalSignal(int signal, siginfo_t* info, void*) {
    // A second thread that crashes meanwhile waits for the first to end the process.
    if (g_handling.exchange(true)) {
        for (;;) pause();
    }
    if (!g_RunnerFlags.crashDumps) {
        // No report asked for: the run still leaves no temporary folder, and
        // the process then dies of the signal as it would have (the handler
        // is back to the default, and the signal, blocked while the handler
        // runs, is delivered again on the way out).
        TempDirectory_RemoveFromSignal();
        raise(signal);
        return;
    }
    Out(STDOUT_FILENO, "\nException detected during headless!\nKXL stack frame is!\n");
    WriteScriptStack(STDOUT_FILENO);
    const void* address = info ? info->si_addr : nullptr;
    if (g_RunnerFlags.crashDumps) CreateMiniDump(signal, address);
    // What the error reporter would print: it cannot run here (it allocates
    // and takes locks), and nothing may unwind out of a signal handler.
    SafeLine()
        .Text("ERROR!!! :: Exception happened code=")
        .Hex(uint32_t(signal), 8)
        .Text(" address=")
        .Pointer(address)
        .Text("\n")
        .WriteTo(STDOUT_FILENO);
    TempDirectory_RemoveFromSignal();
    _exit(1);
}

// A signal whose default action ends the process without it being a fault
// (a closed terminal or pipe, a stray user signal or alarm): the temporary
// folders go, then the process ends of the signal as it would have.
void OnEndingSignal(int signal) {
    TempDirectory_RemoveFromSignal();
    raise(signal);
}

}  // namespace

void Crash_InstallHandlers() {
    if (g_RunnerFlags.crashDumps) Crash_PrepareReport();
    static char alternateStack[65536];
    stack_t stack{};
    stack.ss_sp = alternateStack;
    stack.ss_size = sizeof alternateStack;
    sigaltstack(&stack, nullptr);
    struct sigaction action {};
    action.sa_sigaction = OnFatalSignal;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    for (int signal : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) sigaction(signal, &action, nullptr);
    struct sigaction ending {};
    ending.sa_handler = OnEndingSignal;
    ending.sa_flags = SA_RESETHAND;
    sigemptyset(&ending.sa_mask);
    for (int signal : {SIGHUP, SIGPIPE, SIGUSR1, SIGUSR2, SIGALRM}) {
        // A signal the process was started with ignored stays ignored.
        struct sigaction before {};
        if (sigaction(signal, nullptr, &before) == 0 && before.sa_handler == SIG_IGN) continue;
        sigaction(signal, &ending, nullptr);
    }
}

void Crash_PrepareReport() {
    // The first backtrace loads the unwinder, which allocates: done here, not in the handler.
    void* frames[4];
    backtrace(frames, 4);

    g_reportPath[0] = 0;
    std::string uuid = CrashDump_NewUuid();
    std::snprintf(g_reportUuid, sizeof g_reportUuid, "%s", uuid.c_str());
    std::string folder =
        g_RunnerFlags.crashDumpFolder.empty() ? Win32_GetSaveDirectory() : g_RunnerFlags.crashDumpFolder;
    if (folder.empty()) return;
    std::error_code error;
    std::filesystem::create_directories(folder, error);  // an existing folder is fine
    std::filesystem::path path = std::filesystem::absolute(CrashDump_Path(folder, uuid), error);
    if (error || path.string().size() >= sizeof g_reportPath) return;
    std::snprintf(g_reportPath, sizeof g_reportPath, "%s", path.lexically_normal().c_str());
}

const char* Crash_ReportPath() {
    return g_reportPath;
}

std::string CrashDump_Path(const std::string& folder, const std::string& uuid) {
    if (folder.empty()) return "";
    std::string base = folder;
    while (!base.empty() && (base.back() == '/' || base.back() == '\\')) base.pop_back();
    return base + "/" + uuid + ".dmp";
}

std::string CrashDump_NewUuid() {
    std::random_device source;
    unsigned char bytes[16];
    for (unsigned char& byte : bytes) byte = static_cast<unsigned char>(source() & 0xff);
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0f) | 0x40);
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3f) | 0x80);
    char text[37];
    std::snprintf(text, sizeof text, "%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x",
                  bytes[0], bytes[1], bytes[2], bytes[3], bytes[4], bytes[5], bytes[6], bytes[7], bytes[8],
                  bytes[9], bytes[10], bytes[11], bytes[12], bytes[13], bytes[14], bytes[15]);
    return text;
}

const char* CreateMiniDump(int signal, const void* address) {
    Out(STDOUT_FILENO, "CreateMiniDump called...\n");
    SafeLine().Text("minidump - ").Text(g_reportUuid).Text("\n").WriteTo(STDOUT_FILENO);
    if (!g_reportPath[0]) {
        Out(STDOUT_FILENO, "No folder for crash reports is known: no report written.\n");
        return nullptr;
    }
    int file = open(g_reportPath, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (file < 0) {
        SafeLine()
            .Text("CreateFile ")
            .Text(g_reportPath)
            .Text(" failed. Error: ")
            .Decimal(errno)
            .Text(" \n")
            .WriteTo(STDOUT_FILENO);
        return nullptr;
    }
    SafeLine()
        .Text("Crash report ")
        .Text(g_reportUuid)
        .Text("\nsignal ")
        .Decimal(signal)
        .Text(" (")
        .Text(SignalName(signal))
        .Text(") at address ")
        .Pointer(address)
        .Text("\n\nScript call stack:\n")
        .WriteTo(file);
    WriteScriptStack(file);
    Out(file, "\nNative call stack:\n");
    void* frames[64];
    backtrace_symbols_fd(frames, backtrace(frames, 64), file);
    if (g_RunnerFlags.fullCrashDumps) {
        Out(file, "\nMemory map:\n");
        CopyFile("/proc/self/maps", file);
        Out(file, "\nProcess status:\n");
        CopyFile("/proc/self/status", file);
    }
    bool written = fsync(file) == 0 || errno == EINVAL;
    int failure = errno;
    written = close(file) == 0 && written;
    if (written)
        Out(STDOUT_FILENO, "Minidump created.\n");
    else
        SafeLine().Text("MiniDumpWriteDump failed. Error: ").Decimal(failure).Text(" \n").WriteTo(STDOUT_FILENO);
    SafeLine().Text("Minidump filepath is ").Text(g_reportPath).Text(".\n").WriteTo(STDOUT_FILENO);
    return g_reportPath;
}
