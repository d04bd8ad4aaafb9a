#include "runtime/host/game_change.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <string>
#include <vector>

#include "runtime/core/timing.h"
#include "runtime/host/command_line.h"
#include "runtime/host/dialogs.h"
#include "runtime/host/game_data.h"
#include "runtime/host/host_seams.h"
#include "runtime/host/runner.h"
#include "runtime/io/async_request.h"
#include "runtime/io/buffer_table.h"
#include "runtime/script/console_log.h"
#include "runtime/window/game_window.h"
#include "runtime/window/runner_block.h"

namespace {

// Starts program with the arguments in directory (none: this one), handing
// down the runner block's descriptor. The new process's id, or -1 with
// *error set when it could not be started (the program not found among them:
// the child reports exec's failure through a pipe that a successful exec closes).
pid_t Spawn(const std::string& program, const std::vector<std::string>& arguments, const std::string& directory,
            int* error) {
    std::vector<char*> argv;
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    const char* path = program.c_str();
    const char* folder = directory.empty() ? nullptr : directory.c_str();
    int block = SharedRunnerBlock_Descriptor();

    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) {
        *error = errno;
        return -1;
    }
    pid_t pid = fork();
    if (pid == 0) {
        // Only async-signal-safe calls between fork and exec.
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        if ((!folder || chdir(folder) == 0) && (block < 0 || fcntl(block, F_SETFD, 0) == 0))
            execv(path, argv.data());
        int failure = errno;
        ssize_t written = write(report[1], &failure, sizeof failure);
        (void)written;
        _exit(127);
    }
    close(report[1]);
    if (pid < 0) {
        *error = errno;
        close(report[0]);
        return -1;
    }
    int failure = 0;
    ssize_t got;
    while ((got = read(report[0], &failure, sizeof failure)) < 0 && errno == EINTR) {
    }
    close(report[0]);
    if (got > 0) {
        while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
        }
        *error = failure;
        return -1;
    }
    return pid;
}

// Whether the awaited process has ended. A successor that is not our child
// (this process could not adopt it) is watched until it is gone.
bool Ended(pid_t awaited) {
    pid_t done = waitpid(awaited, nullptr, WNOHANG);
    if (done == awaited) return true;
    if (done < 0 && errno == ECHILD) return kill(awaited, 0) != 0 && errno == ESRCH;
    return false;
}

// The owner's wait for the chain: the window's messages keep being handled.
[[noreturn]] void HostChain(pid_t first) {
    pid_t awaited = first;
    for (;;) {
        if (Ended(awaited)) {
            pid_t next = pid_t(g_pRunnerBlock->inputThreadId);
            if (next <= 0 || next == awaited) break;
            awaited = next;
            continue;
        }
        Win32_ProcessMessages();
        Timing_Sleep(50000, false);
    }
    Host_Exit(0);
}

}  // namespace

void Win32_GameChange(const char* program, const char* parameters, const char* workingDirectory) {
    if (!program) return;
    std::string path = program;
    std::string directory = workingDirectory ? workingDirectory : "";
    if (path.empty()) {
        path = Host_ProgramPath();
        char current[PATH_MAX];
        if (path.empty() || !getcwd(current, sizeof current)) return;
        directory = current + directory;
        Log_Debug("Setting workingdir to %s\n", directory.c_str());
    }
    std::vector<std::string> arguments{path};
    for (std::string& token : Runner_SplitCommandLine(parameters)) arguments.push_back(std::move(token));

    // The owner adopts what the chain leaves behind, so it can wait for a
    // successor that another link of the chain started.
    if (g_OwnsWindow) prctl(PR_SET_CHILD_SUBREAPER, 1);
    int error = 0;
    pid_t pid = Spawn(path, arguments, directory, &error);
    if (pid < 0) {
        Log_Debug("CreateProcess() failed with error code: 0x%x\n", unsigned(error));
        return;
    }
    SharedRunnerBlock& block = *g_pRunnerBlock;
    block.inputThreadId = uint32_t(pid);
    g_DirectInput = false;
    if (block.fullscreenRequested)
        Log_Debug("WARNING: game_change() called while in full-screen mode! This will not transition cleanly "
                  "due to mode switching. Use of windowed/borderless full-screen is suggested instead.\n");
    if (!g_OwnsWindow) Host_Exit(0);

    // Nothing of this game runs again here: it ends as a normal end ends it,
    // its window with it, the new game having its own. Its dialogs leave the
    // screen, and its pending requests give their maps back before the maps go.
    Dialog_ResetAsync();
    AsyncRequests_Reset();
    Buffer_FreeAll();
    Runner_EndRunFromInside();
    HostChain(pid);
}
