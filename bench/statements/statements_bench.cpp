// Times ORVENA loops run by the statement dispatcher on the real program: a
// packed game whose run controller tokenizes "code.txt", declares and marks
// it, and runs its loop section once from a step event. Not run by the
// tests.
//
//   build/bench/statements/statements_bench ["r = radice"]
//
// A program's name as the argument runs only its rows (for a profiler).
// For each program the microseconds per iteration are printed; the cost of
// an iteration should not grow with the count.
#include <ctime>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "bench/bench_app_game.h"
#include "app/compiled_code.h"
#include "app/compiled_entry_names.h"
#include "app/interpreter/statements_state.h"
#include "runtime/host/room_change.h"
#include "runtime/host/runner.h"
#include "runtime/host/runtime_install.h"
#include "runtime/script/compiled_code.h"
#include "runtime/script/script.h"

namespace fs = std::filesystem;

namespace {

struct Program {
    const char* what;
    int count;
    const char* body;
};
const Program kPrograms[] = {
    {"x = x + 1", 10000, "x = x + 1"},
    {"x = x + 1", 100000, "x = x + 1"},
    {"z = x + y + X", 10000, "z = x + y + X"},
    {"z = x + y + X", 100000, "z = x + y + X"},
    // A value command through the number family's block, beside the
    // assignment loop of the same count.
    {"r = radice", 10000, "r = ottieni la radice quadrata di --> (VALORE: x)"},
    {"r = radice", 100000, "r = ottieni la radice quadrata di --> (VALORE: x)"},
    {"disegna cerchio", 10000, "disegna cerchio --> (X: 500) (Y: 350) (RAGGIO: 10) (COLORE: rosso)"},
    {"disegna cerchio", 100000, "disegna cerchio --> (X: 500) (Y: 350) (RAGGIO: 10) (COLORE: rosso)"},
};
const Program* g_running = nullptr;
std::string g_result;

double ThreadSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

void ControllerStep(CInstance* self, CInstance* other, CCode*, RValue*) {
    const double from = Stmt_Number(self, g_var_DISEGNA), to = Stmt_Number(self, g_var_totale_tok);
    // The main thread's own time, so other work on the machine counts less.
    const double start = ThreadSeconds();
    Stmt_Call(kxl_Script_execute_function_ext, self, other, {RValue(from), RValue(to)});
    const double seconds = ThreadSeconds() - start;
    RValue x = Stmt_Call(kxl_Script_calculate_var, self, other, {Stmt_Text("x")});
    char line[200];
    std::snprintf(line, sizeof line, "%-16s %7d iterations: %8.2f us per iteration (x = %s)\n", g_running->what,
                  g_running->count, seconds * 1e6 / g_running->count, x.CStrOrEmpty());
    g_result = line;
    g_NewRoom = ROOM_CHANGE_END_GAME;
}


std::string PackGame(const fs::path& folder) {
    GameHeader header = Bench_Header("statements_bench", 320, 240, 60);
    RoomRecord room;
    room.present = true;
    room.name = "main_room";
    room.caption = "";
    room.width = 320;
    room.height = 240;
    RoomInstanceEntry controller;
    controller.object = kObjectMainCodeCtrl;
    controller.id = 100001;
    room.instances = {controller};
    std::vector<RoomRecord> rooms{room};
    std::vector<ObjectSource> objects = Bench_ControllerObjects();
    return Bench_WriteGame(folder, "statements_bench.win", header, objects, rooms);
}

}  // namespace

int main(int argc, char** argv) {
    const CompiledCodeInfo* code = Bench_ProgramWithStep(ControllerStep);

    fs::path folder = fs::temp_directory_path() / ("orvena_statements_bench_" + std::to_string(getpid()));
    fs::create_directories(folder);
    const fs::path saved = fs::current_path();
    fs::current_path(folder);
    const std::string game = PackGame(folder);
    for (const Program& program : kPrograms) {
        if (argc > 1 && std::string(argv[1]) != program.what) continue;
        g_running = &program;
        std::ofstream(folder / "code.txt")
            << "INIZIA\nx = 0\ny = 2\nX = 3\nz = 0\nCICLO CONTINUO\nripeti per " << program.count
            << " volte allora\n" << program.body << "\n.\n";
        Code_SetCompiledCode(code);
        Runtime_InstallAll();
        std::string gameArgument = game;
        char name[] = "statements_bench", gameOption[] = "-game", noAudio[] = "-noaudio";
        char* argv[] = {name, gameOption, gameArgument.data(), noAudio};
        Runner_Main(4, argv);
        std::fputs(g_result.c_str(), stdout);
        std::fflush(stdout);
    }
    fs::current_path(saved);
    fs::remove_all(folder);
    return 0;
}
