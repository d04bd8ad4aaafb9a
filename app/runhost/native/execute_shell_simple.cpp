// The shell-execute extension: opens a file or folder for the user with the
// desktop's opener (`xdg-open`, found on PATH), with the path as its one
// argument, and returns at once. It never starts a program or a script: an
// action other than "open", a path that is not an existing folder or file, a
// file anyone may execute or a desktop launcher is refused with 0 and starts
// nothing. No text reaches a shell, and the program arguments and show mode,
// which only a started program would read, are not used.
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstring>
#include <string>
#include <vector>

extern char** environ;

namespace {

// Openers already started; each call reaps those that have ended, so none is
// left as a zombie for long and none is waited for.
std::vector<pid_t> g_started;

void ReapEnded() {
    for (size_t i = 0; i < g_started.size();) {
        int status = 0;
        if (waitpid(g_started[i], &status, WNOHANG) != 0) {
            g_started[i] = g_started.back();
            g_started.pop_back();
        } else {
            ++i;
        }
    }
}

bool EndsWith(const std::string& text, const char* end) {
    const size_t n = std::strlen(end);
    return text.size() >= n && text.compare(text.size() - n, n, end) == 0;
}

// A folder, or a file that is not a program: nothing the opener would run.
bool OpensWithoutRunning(const char* path) {
    if (!path || !*path || *path == '-') return false;
    struct stat info;
    if (stat(path, &info) != 0) return false;
    if (S_ISDIR(info.st_mode)) return true;
    if (!S_ISREG(info.st_mode)) return false;
    if (info.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) return false;
    // A launcher names a program that the desktop starts when it is opened.
    return !EndsWith(path, ".desktop");
}

}  // namespace

extern "C" double execute_shell_simple_raw(const char* path, const char*, const char* action, double) {
    ReapEnded();
    if (!action || std::strcmp(action, "open") != 0 || !OpensWithoutRunning(path)) return 0;
    char opener[] = "xdg-open";
    char* argv[] = {opener, const_cast<char*>(path), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, opener, nullptr, nullptr, argv, environ) != 0) return 0;
    g_started.push_back(pid);
    return 1;
}
