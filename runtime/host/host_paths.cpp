#include "runtime/host/host_paths.h"

#include <sys/stat.h>

#include <cstdlib>

#include "runtime/core/runner_flags.h"
#include "runtime/host/game_data.h"
#include "runtime/script/console_log.h"

namespace {
std::string g_programDirectory;
std::string g_saveDirectory;

// The user's data folder: $XDG_DATA_HOME when it is an absolute path, else
// $HOME/.local/share; empty when neither is known.
std::string DataHome() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && xdg[0] == '/') return xdg;
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/') return std::string(home) + "/.local/share";
    return "";
}
}  // namespace

std::string HostPath_Folder(const std::string& path) {
    size_t cut = path.rfind('/');
    if (cut == std::string::npos) cut = path.rfind('\\');
    return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

bool HostPath_IsPlainName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\\') == std::string::npos;
}

bool HostPath_FileExists(const std::string& path) {
    struct stat info;
    return !path.empty() && stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

const std::string& Win32_GetProgramDirectory() {
    if (g_programDirectory.empty() && !g_RunnerFlags.gameFilePath.empty()) {
        std::string folder = HostPath_Folder(g_RunnerFlags.gameFilePath);
        if (!folder.empty()) {
            folder.back() = '/';
            g_programDirectory = folder;
        }
    }
    return g_programDirectory;
}

const std::string& Win32_GetSaveDirectory() {
    if (!g_saveDirectory.empty()) return g_saveDirectory;
    const std::string& gameName = g_GameName;
    if (gameName.empty()) return g_saveDirectory;
    // The name comes from the game data: it must name one folder, never climb out.
    if (!HostPath_IsPlainName(gameName)) {
        Log_Debug("Game name %s cannot name a save folder\n", gameName.c_str());
        return g_saveDirectory;
    }
    // Both the local and the roaming choice of the header (flag 0x2000) map
    // to the one user data folder here.
    std::string folder = DataHome();
    if (folder.empty()) return g_saveDirectory;
    g_saveDirectory = folder + "/" + gameName + "/";
    Log_Verbose("SavePrePend = %s\n", g_saveDirectory.c_str());
    return g_saveDirectory;
}

void HostPaths_Reset() {
    g_programDirectory.clear();
    g_saveDirectory.clear();
}
