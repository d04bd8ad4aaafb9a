#include "runtime/host/temp_folder.h"

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

#include "runtime/script/console_log.h"

namespace {
std::string g_folder;
bool g_made = false;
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
    std::filesystem::remove_all(g_folder, error);
    g_made = false;
    g_folder.clear();
}
