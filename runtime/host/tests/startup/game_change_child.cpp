// A game of a game-change chain for the tests: the runner on a packed game
// whose room's creation code writes what this process sees into the file
// named by "-report", then either hands over to the game named by "-next"
// through the game_change builtin, or waits until the FIFO named by "-wait"
// is written to.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/core/value.h"
#include "runtime/host/command_line.h"
#include "runtime/host/runner.h"
#include "runtime/host/runtime_install.h"
#include "runtime/host/temp_folder.h"
#include "runtime/script/builtin_registry.h"
#include "runtime/script/compiled_code.h"
#include "runtime/window/game_window.h"
#include "runtime/window/runner_block.h"

namespace {

std::vector<std::string> g_arguments;

// The value after the option among this process's arguments; empty when absent.
std::string Option(const char* name) {
    for (size_t i = 0; i + 1 < g_arguments.size(); ++i)
        if (g_arguments[i] == name) return g_arguments[i + 1];
    return "";
}

void RoomCreate(CInstance* self, CInstance*, CCode*, RValue*) {
    std::string report = Option("-report");
    if (FILE* file = std::fopen((report + ".part").c_str(), "w")) {
        char cwd[PATH_MAX] = "";
        if (!getcwd(cwd, sizeof cwd)) cwd[0] = 0;
        std::string joined;
        for (size_t i = 1; i < g_arguments.size(); ++i) joined += (i > 1 ? "|" : "") + g_arguments[i];
        struct stat info{};
        stat(Win32_GetTempDirectory().c_str(), &info);
        std::fprintf(file, "pid=%d\ncwd=%s\nargs=%s\nowns=%d\nwindow=%d\ninherited=%d\ntemp=%s\ntempmode=%o\n",
                     int(getpid()), cwd, joined.c_str(), g_OwnsWindow ? 1 : 0, g_hWnd != 0 ? 1 : 0,
                     std::getenv(kRunnerBlockVariable) ? 1 : 0, Win32_GetTempDirectory().c_str(),
                     unsigned(info.st_mode & 0777));
        std::fclose(file);
        // Whole or not at all, for the test that waits for it.
        std::rename((report + ".part").c_str(), report.c_str());
    }
    std::string next = Option("-next");
    if (!next.empty()) {
        RValue args[2];
        RValue_SetString(&args[0], Option("-nextdir").c_str());
        RValue_SetString(&args[1], next.c_str());
        RValue result;
        Builtin_Call(Code_Function_FindBuiltin("game_change"), result, self, self, 2, args);
        return;  // not reached: a link of a chain ends once its successor runs
    }
    std::string wait = Option("-wait");
    if (!wait.empty()) {
        int fifo = open(wait.c_str(), O_RDONLY);
        char byte;
        if (fifo >= 0 && read(fifo, &byte, 1) >= 0) close(fifo);
    }
}

const CompiledScriptEntry kEntries[] = {
    {"kxl_Room_rm_child_Create", Code_EventAsEntry(RoomCreate), nullptr},
    {nullptr, nullptr, nullptr},
};
NameIdRecord* kNoRecords[] = {nullptr};
const CompiledCodeInfo kProgram{nullptr, 0, 0, 0, 1, kNoRecords, kNoRecords, kEntries, nullptr};

}  // namespace

int main(int argc, char** argv) {
    g_arguments.assign(argv, argv + argc);
    Code_SetCompiledCode(&kProgram);
    Runtime_InstallAll();
    return Runner_Main(argc, argv);
}
