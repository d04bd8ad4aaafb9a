#include "runtime/host/temp_folder.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

#include "runtime/script/console_log.h"

namespace {
std::string g_folder;
bool g_made = false;
// The folders' paths for the signal handler, which may not touch g_folder:
// the run's own, and one more its program keeps for the length of the process.
char g_signalPath[4096] = "";
char g_extraSignalPath[4096] = "";

void KeepForSignal(char (&to)[4096], const std::string& folder) {
    if (folder.size() >= sizeof to) return;
    for (size_t i = 0; i <= folder.size(); ++i) to[i] = folder.c_str()[i];
}

// Removes what the open folder holds, folders within folders to a depth that
// needs no more than the static buffers (a deeper folder stays, and so does
// every folder above it). Links are removed, never followed.
void ClearFromSignal(int folder, int depth) {
    constexpr int kDepths = 8;
    static char entries[kDepths][4096];
    if (depth >= kDepths) return;
    long got;
    while ((got = syscall(SYS_getdents64, folder, entries[depth], sizeof entries[depth])) > 0) {
        for (long at = 0; at < got;) {
            auto* entry = reinterpret_cast<struct dirent64*>(entries[depth] + at);
            at += entry->d_reclen;
            const char* name = entry->d_name;
            if (name[0] == '.' && (!name[1] || (name[1] == '.' && !name[2]))) continue;
            if (unlinkat(folder, name, 0) == 0) continue;
            int inner = openat(folder, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (inner >= 0) {
                ClearFromSignal(inner, depth + 1);
                close(inner);
            }
            unlinkat(folder, name, AT_REMOVEDIR);
        }
    }
}

void RemoveFromSignal(const char* path) {
    if (!path[0]) return;
    int folder = open(path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder < 0) return;
    ClearFromSignal(folder, 0);
    close(folder);
    rmdir(path);
}
std::string TempRoot() {
    const char* base = std::getenv("TMPDIR");
    std::string root = base && base[0] ? base : "/tmp";
    if (root.back() != '/') root += '/';
    return root;
}

// The process a folder of ours names after its prefix ("orvena-1234-…"), or 0.
pid_t OwnerOf(const std::string& name) {
    for (const char* prefix : {"orvena-run-", "orvena-"}) {
        const std::string p = prefix;
        if (name.compare(0, p.size(), p) != 0) continue;
        size_t at = p.size(), end = at;
        while (end < name.size() && name[end] >= '0' && name[end] <= '9') ++end;
        if (end == at || end - at > 9 || end >= name.size() || name[end] != '-') return 0;
        return pid_t(std::stol(name.substr(at, end - at)));
    }
    return 0;
}

// Folders of ours that a process killed past any handler (SIGKILL, a power
// cut) left behind: this user's, named for a process that is gone.
void RemoveLeftovers(const std::string& root) {
    static bool swept = false;
    if (swept) return;
    swept = true;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(root, error)) {
        const std::string name = entry.path().filename().string();
        const pid_t owner = OwnerOf(name);
        if (owner <= 0 || owner == getpid()) continue;
        struct stat info {};
        if (lstat(entry.path().c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != getuid()) continue;
        if (kill(owner, 0) == 0 || errno != ESRCH) continue;
        std::filesystem::remove_all(entry.path(), error);
    }
}

}  // namespace

std::string TempDirectory_MakeOwn(const char* prefix) {
    const std::string root = TempRoot();
    RemoveLeftovers(root);
    // mkdtemp makes the folder with mode 0700 under a name nobody could have
    // guessed; the process's id in it tells a later start whether it is ours
    // to take away.
    std::string pattern = root + prefix + "-" + std::to_string(getpid()) + "-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back(0);
    if (!mkdtemp(name.data())) return std::string();
    return name.data();
}

void Win32_InitTempDirectory() {
    TempDirectory_Remove();
    const std::string root = TempRoot();
    const std::string made = TempDirectory_MakeOwn("orvena");
    if (!made.empty()) {
        g_folder = made + "/";
        g_made = true;
        KeepForSignal(g_signalPath, g_folder);
    } else {
        Log_Debug("Unable to make a temporary folder in %s; using it as it is\n", root.c_str());
        g_folder = root;
    }
}

const std::string& Win32_GetTempDirectory() {
    return g_folder;
}

void TempDirectory_Remove() {
    if (!g_made) return;
    std::error_code error;
    g_signalPath[0] = 0;
    std::filesystem::remove_all(g_folder, error);
    g_made = false;
    g_folder.clear();
}

void TempDirectory_RemoveFromSignal() {
    RemoveFromSignal(g_signalPath);
    RemoveFromSignal(g_extraSignalPath);
}

void TempDirectory_RemoveOnCrash(const std::string& folder) {
    g_extraSignalPath[0] = 0;
    KeepForSignal(g_extraSignalPath, folder);
}

void TempDirectory_RemoveBeforeExit() {
    TempDirectory_Remove();
    if (!g_extraSignalPath[0]) return;
    std::error_code error;
    std::filesystem::remove_all(g_extraSignalPath, error);
    g_extraSignalPath[0] = 0;
}
