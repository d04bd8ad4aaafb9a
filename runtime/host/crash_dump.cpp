#include "runtime/host/crash_dump.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>

#include "runtime/core/stack_trace.h"
#include "runtime/host/error_runtime.h"
#include "runtime/host/host_flags.h"
#include "runtime/host/host_log.h"
#include "runtime/host/host_paths.h"

namespace {

void PrintScriptStack(FILE* out) {
    for (StackTraceFrame* frame = g_StackTraceTop; frame; frame = frame->m_previous) {
        const char* name = frame->m_name ? frame->m_name : "";
        if (frame->m_line >= 0)
            std::fprintf(out, "%s (line %d)\n", name, frame->m_line);
        else
            std::fprintf(out, "%s\n", name);
    }
}

void CopyFile(const char* path, FILE* out) {
    FILE* in = std::fopen(path, "r");
    if (!in) return;
    char buffer[4096];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, in)) > 0) std::fwrite(buffer, 1, got, out);
    std::fclose(in);
}

// Runs on the faulting thread. The process ends here whatever the report does.
void OnFatalSignal(int signal, siginfo_t* info, void*) {
    std::printf("\n");
    std::printf("Exception detected during headless!\n");
    std::printf("KXL stack frame is!\n");
    PrintScriptStack(stdout);
    const void* address = info ? info->si_addr : nullptr;
    if (g_CrashDumps) CreateMiniDump(signal, address);
    std::fflush(stdout);
    char message[128];
    std::snprintf(message, sizeof message, "Exception happened code=%08x address=%p", unsigned(signal),
                  address);
    // Reported, never raised: nothing may unwind out of a signal handler.
    Error_RaiseRuntime(message, true, true);
    std::fflush(stdout);
    _exit(1);
}

}  // namespace

void Crash_InstallHandlers() {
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
}

std::string CrashDump_Path(const std::string& folder, const std::string& uuid) {
    std::string base = folder;
    while (!base.empty() && (base.back() == '/' || base.back() == '\\')) base.pop_back();
    return (folder.empty() ? "" : base + "/") + uuid + ".dmp";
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

std::string CreateMiniDump(int signal, const void* address) {
    std::string uuid = CrashDump_NewUuid();
    Log_Debug("CreateMiniDump called...\n");
    Log_Debug("minidump - %s\n", uuid.c_str());
    std::string folder = g_CrashDumpFolder.empty() ? Win32_GetSaveDirectory() : g_CrashDumpFolder;
    if (!folder.empty()) mkdir(folder.c_str(), 0755);  // an existing folder is fine
    std::string path = CrashDump_Path(folder, uuid);
    FILE* file = std::fopen(path.c_str(), "w");
    if (!file) {
        std::printf("CreateFile %s failed. Error: %u \n", path.c_str(), unsigned(errno));
        return "";
    }
    std::fprintf(file, "Crash report %s\nsignal %d (%s) at address %p\n", uuid.c_str(), signal,
                 strsignal(signal), address);
    std::fprintf(file, "\nScript call stack:\n");
    PrintScriptStack(file);
    if (g_FullCrashDumps) {
        std::fprintf(file, "\nMemory map:\n");
        CopyFile("/proc/self/maps", file);
        std::fprintf(file, "\nProcess status:\n");
        CopyFile("/proc/self/status", file);
    }
    bool written = std::ferror(file) == 0;
    std::fclose(file);
    if (written)
        std::printf("Minidump created.\n");
    else
        std::printf("MiniDumpWriteDump failed. Error: %u \n", unsigned(errno));
    char resolved[PATH_MAX];
    std::printf("Minidump filepath is %s.\n", realpath(path.c_str(), resolved) ? resolved : path.c_str());
    return path;
}
