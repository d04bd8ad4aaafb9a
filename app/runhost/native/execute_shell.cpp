// The shell-execute library that `ExecuteShell` binds: it starts the program
// a path names, with that path as its only argument, and never hands the text
// to a shell, so nothing in it can add commands, redirections or arguments.
// A flag other than 0 waits for the program to end.
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

extern "C" double ExecuteShell(const char* command, double wait) {
    if (!command || !*command) return 0;
    char* argv[] = {const_cast<char*>(command), nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, command, nullptr, nullptr, argv, environ) != 0) return 0;
    if (wait == 0) return 1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return 0;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 1 : 0;
}
