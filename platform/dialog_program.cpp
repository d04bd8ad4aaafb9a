/*
 * Finds a dialog program on the search path, launches it with its standard output on a pipe, and
 * gathers its answer without blocking. DialogProcess_Start resets the DialogProcess it is given;
 * the caller then repeats DialogProcess_Poll until it answers true, or gives up with
 * DialogProcess_Cancel. Both endings reap the child, close the pipe and set pid back to -1, which
 * a later poll takes as already ended.
 */
#include "platform/dialog_program.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

std::string FindInPath(const char* name) {
    const char* path = std::getenv("PATH");
    if (!path) return "";
    std::string folders = path;
    size_t start = 0;
    while (start <= folders.size()) {
        size_t end = folders.find(':', start);
        if (end == std::string::npos) end = folders.size();
        std::string folder = folders.substr(start, end - start);
        // An empty entry is skipped: "/usr/bin::/bin" tries only /usr/bin and /bin.
        if (!folder.empty()) {
            std::string candidate = folder + "/" + name;
            if (access(candidate.c_str(), X_OK) == 0) return candidate;
        }
        // After the last folder this passes the string's size ("/bin": end 4, start 5), which ends
        // the loop.
        start = end + 1;
    }
    return "";
}

// Relies on the O_NONBLOCK set at the start: on a blocking pipe, read would hold the poll until
// the child wrote or ended.
void ReadAvailable(DialogProcess* process) {
    char buffer[4096];
    for (;;) {
        ssize_t got = read(process->output, buffer, sizeof buffer);
        if (got > 0) {
            process->text.append(buffer, size_t(got));
            continue;
        }
        if (got < 0 && errno == EINTR) continue;
        return;  // end of output, or nothing more for now
    }
}

}  // namespace

DialogProgram DialogProgram_Find() {
    DialogProgram program;
    if (std::string zenity = FindInPath("zenity"); !zenity.empty()) {
        program.kind = DialogProgramKind::Zenity;
        program.path = zenity;
    } else if (std::string kdialog = FindInPath("kdialog"); !kdialog.empty()) {
        program.kind = DialogProgramKind::Kdialog;
        program.path = kdialog;
    }
    return program;
}

bool DialogProgram_DisplayPresent() {
    // An offscreen or dummy video driver marks a headless run, display or not.
    if (const char* driver = std::getenv("SDL_VIDEODRIVER"))
        if (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0) return false;
    const char* x = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x && x[0]) || (wayland && wayland[0]);
}

bool DialogProcess_Start(DialogProcess* process, const std::vector<std::string>& argv) {
    *process = DialogProcess{};
    if (argv.empty()) return false;
    int pipeEnds[2];
    if (pipe2(pipeEnds, O_CLOEXEC) != 0) return false;
    std::vector<char*> args;
    // Built before the fork, so the child allocates nothing before execv. The pointers borrow
    // argv's strings.
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    pid_t pid = fork();
    if (pid < 0) {
        close(pipeEnds[0]);
        close(pipeEnds[1]);
        return false;
    }
    if (pid == 0) {
        int nothing = open("/dev/null", O_RDONLY);
        if (nothing >= 0) dup2(nothing, 0);
        // The copy on descriptor 1 lacks O_CLOEXEC, so it outlives execv.
        dup2(pipeEnds[1], 1);
        execv(args[0], args.data());
        // Reached only when execv fails. The start has already answered true, so the caller learns
        // of it as status 127.
        _exit(127);
    }
    close(pipeEnds[1]);
    fcntl(pipeEnds[0], F_SETFL, fcntl(pipeEnds[0], F_GETFL) | O_NONBLOCK);
    process->pid = pid;
    process->output = pipeEnds[0];
    return true;
}

bool DialogProcess_Poll(DialogProcess* process) {
    if (process->pid < 0) return true;
    // Emptied on every poll, since a child facing a full pipe would block in its write and never
    // end.
    ReadAvailable(process);
    int status = 0;
    pid_t done = waitpid(process->pid, &status, WNOHANG);
    if (done == 0) return false;
    if (done < 0 && errno == EINTR) return false;
    // Ended: whatever it wrote last is in the pipe still.
    ReadAvailable(process);
    close(process->output);
    process->output = -1;
    process->pid = -1;
    // The wait itself failed, so the real exit status is unknown. Below, a child ended by SIGTERM
    // (15) gives 143.
    if (done < 0)
        process->status = 255;
    else if (WIFEXITED(status))
        process->status = WEXITSTATUS(status);
    else
        process->status = 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    return true;
}

void DialogProcess_Cancel(DialogProcess* process) {
    if (process->pid > 0) {
        kill(process->pid, SIGTERM);
        int status = 0;
        while (waitpid(process->pid, &status, 0) < 0 && errno == EINTR) {
        }
    }
    if (process->output >= 0) close(process->output);
    process->pid = -1;
    process->output = -1;
    process->status = 255;
}
