#include "runtime/host/temp_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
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
}  // namespace

void Win32_InitTempDirectory() {
    TempDirectory_Remove();
    const char* base = std::getenv("TMPDIR");
    std::string root = base && base[0] ? base : "/tmp";
    if (root.back() != '/') root += '/';
    std::string pattern = root + "orvena-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back(0);
    // mkdtemp makes the folder with mode 0700 under a name nobody could have guessed.
    if (mkdtemp(name.data())) {
        g_folder = std::string(name.data()) + "/";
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
