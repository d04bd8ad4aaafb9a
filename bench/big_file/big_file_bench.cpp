// What big files cost in the editor. Not run by the tests.
//
//   SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy LP_NUM_THREADS=2 build/big_file_bench [build/data.win]
//
// Opening: files of 25,000 and of 100,000 program lines (about 60
// characters each) are loaded into the slides as the open screen loads
// them (the file opened, then the slide loader), each ROUNDS (3) times; the
// best time of each is printed, with the frame after it (the box taking
// slide 1, the tabs drawn) and their ratio, which should stay under 5 for
// four times the lines.
//
// Typing: the box is given one line of 100,000 characters, the cursor in
// its middle; then CYCLES (40) times a letter is typed and taken back with
// Backspace, each key pressed and released as the system delivers them.
// Printed: the wall time of a frame that takes a key (median, 95th
// percentile, worst) beside an idle frame's, against a frame of 1/60 s, and
// the processor time of a frame that takes a key, on the main thread and on
// all threads (the software renderer's too).
//
// The runtime's pacing waits are taken off the clock (it runs on a clock
// that moves only when the runtime waits), so a frame's wall time is its
// work. The load average closes the report.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/compiled_code.h"
#include "app/editor/editor_screen.h"
#include "app/widgets/text_box.h"
#include "app/program/run_driver.h"
#include "bench/editor_keys.h"
#include "platform/tests/pushed_events.h"
#include "runtime/core/timing.h"
#include "runtime/host/runtime_install.h"
#include "runtime/script/compiled_code.h"
#include "runtime/window/game_window.h"

namespace fs = std::filesystem;

namespace {


void WriteProgram(const fs::path& path, int lines) {
    std::ofstream out(path, std::ios::binary);
    for (int k = 1; k <= lines; ++k)
        out << "disegna cerchio --> (X: " << k % 900 << ") (Y: " << k % 600 << ") (RAGGIO: 10) // riga " << k << "\r\n";
}

struct Load {
    int lines;
    const char* name;
    double best = 1e30, frameAfter = 0;
};

}  // namespace

int main(int argc, char** argv) {
    const std::string game = argc > 1 ? argv[1] : (fs::path(argv[0]).parent_path() / "data.win").string();
    const int cycles = std::getenv("CYCLES") ? std::atoi(std::getenv("CYCLES")) : 40;
    const int rounds = std::getenv("ROUNDS") ? std::atoi(std::getenv("ROUNDS")) : 3;
    std::string folder = (fs::temp_directory_path() / "big-file-bench-XXXXXX").string();
    if (!mkdtemp(folder.data())) return 1;
    setenv("XDG_DATA_HOME", folder.c_str(), 1);
    Code_SetCompiledCode(App_CompiledCode());
    Runtime_InstallAll();
    Timing_SetClock(&kBenchClock);
    g_SleepMargin = 0;
    const fs::path area = fs::path(folder) / "ORVENA";
    fs::create_directories(area);
    std::ofstream(area / "setting.ini", std::ios::binary) << "[Orvena]\r\nprima_volta=\"0\"\r\n";

    Load loads[] = {{25000, "quarto.txt"}, {100000, "intero.txt"}};
    for (const Load& l : loads) WriteProgram(area / l.name, l.lines);
    const std::string longLine = [] {
        std::string text;
        while (text.size() < 100000) text += "x = x + 1 ";
        text.resize(100000);
        return text;
    }();

    // Frames: 10 to settle, then each load on a frame of its own with a
    // frame after it, then the long line and the key cycles.
    const int firstLoad = 10, loadFrames = 2 * rounds * 2;
    const int lineFrame = firstLoad + loadFrames + 2, firstKey = lineFrame + 10;
    std::vector<double> keyFrames, idleFrames, keyCpu, keyAllCpu;
    double frameStart = 0, cpuStart = 0, allCpuStart = 0;
    int previousKind = 0;  // 0 none, 1 a key frame, 2 an idle frame, 3 the frame after a load
    Load* timed = nullptr;
    ProgramRunOptions options;
    options.editor = true;
    options.frames = firstKey + cycles * 8 + 1;
    options.out = stderr;
    options.runnerArguments = {"-game", game};
    options.beforeFrame = [&](int frame) {
        const double now = Bench_Ms(), cpu = Bench_ThreadMs(), allCpu = Bench_ProcessMs();
        if (previousKind == 1) {
            keyFrames.push_back(now - frameStart);
            keyCpu.push_back(cpu - cpuStart);
            keyAllCpu.push_back(allCpu - allCpuStart);
        }
        if (previousKind == 2) idleFrames.push_back(now - frameStart);
        if (previousKind == 3 && timed) timed->frameAfter = std::max(timed->frameAfter, now - frameStart);
        previousKind = 0;
        CInstance* editor = Ed_Controller();
        if (!editor) return;
        const RValue box = Rh_Get(editor, g_var_box);
        if (frame >= firstLoad && frame < firstLoad + loadFrames) {
            const int k = frame - firstLoad;
            if (k % 2 == 1) {
                previousKind = 3;
            } else {
                timed = &loads[(k / 2) % 2];
                const double t0 = Bench_Ms();
                const RValue file = Rh_Call(editor, g_fn_file_text_open_read, {Rh_Text(timed->name)});
                Ed_LoadSlides(editor, editor, file);
                timed->best = std::min(timed->best, Bench_Ms() - t0);
            }
        }
        if (frame == lineFrame) {
            Rh_Call(editor, g_fn_instance_destroy, {RValue(double(kObjectScheda))});
            Rh_Set(editor, g_var_n_slide, RValue(1));
            Rh_Set(editor, g_var_slide_index, RValue(1));
            Rh_Set(editor, g_var_slide_text, Rh_Text(longLine), 1);
            Rh_Script(editor, editor, kxl_Script_input_text_set_text, {box, Rh_Text(longLine)});
        }
        if (frame == lineFrame + 2)
            if (CInstance* b = Rh_InstanceOf(box)) Rh_Set(b, g_var_cursor_position, RValue(double(longLine.size() / 2)));
        if (frame >= firstKey) {
            const int phase = (frame - firstKey) % 8;
            if (const int kind = Bench_TypeAndErase(phase)) previousKind = kind;
        }
        frameStart = Bench_Ms();
        cpuStart = Bench_ThreadMs();
        allCpuStart = Bench_ProcessMs();
    };
    Program_Run(options);

    double load[3] = {};
    if (FILE* f = std::fopen("/proc/loadavg", "r")) {
        if (std::fscanf(f, "%lf %lf %lf", &load[0], &load[1], &load[2]) != 3) load[0] = -1;
        std::fclose(f);
    }
    for (const Load& l : loads)
        std::printf("open %d lines: best of %d %.1f ms, worst frame after it %.1f ms\n", l.lines, rounds, l.best,
                    l.frameAfter);
    std::printf("ratio 100,000 / 25,000 lines: %.2f (open), %.2f (open + frame after)\n", loads[1].best / loads[0].best,
                (loads[1].best + loads[1].frameAfter) / (loads[0].best + loads[0].frameAfter));
    std::printf("one line of %zu characters, frame taking a key (%zu): wall median %.2f ms, p95 %.2f ms, worst %.2f ms; "
                "idle frame median %.2f ms; a frame of 1/60 s is 16.67 ms\n",
                longLine.size(), keyFrames.size(), Bench_Percentile(keyFrames, 0.5), Bench_Percentile(keyFrames, 0.95),
                Bench_Percentile(keyFrames, 1.0), Bench_Percentile(idleFrames, 0.5));
    std::printf("frame taking a key: CPU median %.2f ms on the main thread, %.2f ms on all threads\n",
                Bench_Percentile(keyCpu, 0.5), Bench_Percentile(keyAllCpu, 0.5));
    std::printf("load average %.2f %.2f %.2f\n", load[0], load[1], load[2]);
    std::error_code failed;
    fs::remove_all(folder, failed);
    return 0;
}
