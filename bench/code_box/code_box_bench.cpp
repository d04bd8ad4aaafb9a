// What a key costs in the editor on a large program. Not run by the tests.
//
//   SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy LP_NUM_THREADS=2 build/code_box_bench [build/data.win]
//
// The editor starts on a save area of its own and is handed a program of
// 2,000 lines in 52 slides. The slide shown holds 40 lines of about 120
// characters with labels and strings, 20 function definitions and, on its
// first line, an "includi" of a 500-line file in the save area. Then, CYCLES
// (100) times, a letter is typed and taken back with Backspace, each key
// pressed and released as the system delivers them; every key makes the code
// box scan the program and redraw every line of the slide.
//
// The runtime's pacing waits are taken off the clock (it runs on a clock
// that moves only when the runtime waits), so a frame's wall time is its
// work: step, draw, draw end and present. Printed: the wall time of the
// frame that takes a key (median, 95th percentile, worst) beside an idle
// frame's, and, each timed alone on the same program, the code scan, the
// colouring of the slide's 40 lines and the crash copy of every step; what
// the key frame spends beyond those and the idle frame is the redraw of the
// surfaces (plain text, markup, marks). The load average closes the report.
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

// A line of about 120 characters with a label, a string and a call.
std::string CodeLine(int k) {
    return "disegna testo --> (X: " + std::to_string(10 + k % 900) + ") (Y: " + std::to_string(k % 600) +
           ") (TESTO: \"riga " + std::to_string(k) + " del programma\") (COLORE: blu) (DIMENSIONE: 12) (ANGOLO: 0) "
           "(TRASPARENZA: 1) // nota " + std::to_string(k) + " sulla riga";
}

}  // namespace

int main(int argc, char** argv) {
    const std::string game = argc > 1 ? argv[1] : (fs::path(argv[0]).parent_path() / "data.win").string();
    const int cycles = std::getenv("CYCLES") ? std::atoi(std::getenv("CYCLES")) : 100;
    std::string folder = (fs::temp_directory_path() / "code-box-bench-XXXXXX").string();
    if (!mkdtemp(folder.data())) return 1;
    setenv("XDG_DATA_HOME", folder.c_str(), 1);
    Code_SetCompiledCode(App_CompiledCode());
    Runtime_InstallAll();
    Timing_SetClock(&kBenchClock);
    g_SleepMargin = 0;

    // The included file: 500 lines, one definition in every tenth.
    fs::create_directories(fs::path(folder) / "ORVENA");
    {
        std::ofstream lib(fs::path(folder) / "ORVENA" / "libreria.txt", std::ios::binary);
        for (int k = 1; k <= 500; ++k)
            lib << (k % 10 == 1 ? "definisci funzione aiuto" + std::to_string(k) + " argomenti (a: 1) (b: 2)" : CodeLine(k))
                << "\r\n";
    }
    // 52 slides: 51 of 39 lines around the shown one, which holds 40.
    const int shownSlide = 40;
    std::vector<std::string> slides;
    int line = 0;
    for (int s = 1; s <= 52; ++s) {
        std::string text;
        const int count = s == shownSlide ? 40 : 39;
        for (int k = 0; k < count; ++k, ++line) {
            std::string l = CodeLine(line);
            if (s == shownSlide && k == 0) l = "includi \"libreria.txt\"";
            if (s == shownSlide && k % 2 == 1)
                l = "definisci funzione passo" + std::to_string(k) + " argomenti (quanto: 1) (dove: \"qui\")";
            text += l + (k + 1 < count ? "\n" : "");
        }
        slides.push_back(text);
    }
    const std::string& shown = slides[shownSlide - 1];

    std::vector<double> keyFrames, idleFrames, keyCpu, scans, colourings, copies;
    double frameStart = 0, cpuStart = 0;
    int previousKind = 0;  // 0 none, 1 a key frame, 2 an idle frame
    const int first = 20;
    ProgramRunOptions options;
    options.editor = true;
    options.frames = first + cycles * 8 + 1;
    options.out = stderr;
    options.runnerArguments = {"-game", game};
    options.beforeFrame = [&](int frame) {
        const double now = Bench_Ms(), cpu = Bench_ThreadMs();
        if (previousKind == 1) keyFrames.push_back(now - frameStart), keyCpu.push_back(cpu - cpuStart);
        if (previousKind == 2) idleFrames.push_back(now - frameStart);
        previousKind = 0;
        CInstance* editor = Ed_Controller();
        if (!editor) return;
        CInstance* box = Rh_InstanceOf(Rh_Get(editor, g_var_box));
        if (frame == 5) {
            Rh_Set(editor, g_var_n_slide, RValue(double(slides.size())));
            for (size_t s = 0; s < slides.size(); ++s) Rh_Set(editor, g_var_slide_text, Rh_Text(slides[s]), int(s + 1));
            Rh_Set(editor, g_var_slide_index, RValue(double(shownSlide)));
            Rh_Script(editor, editor, kxl_Script_input_text_set_text, {Rh_Get(editor, g_var_box), Rh_Text(shown)});
            Rh_Set(box, g_var__new_code, RValue(1));
        }
        if (frame < first) return;
        // A cycle of 8 frames: the letter down with its text, up, two idle
        // frames; Backspace down, up, two idle frames. The frame after a
        // key's push takes it.
        const int phase = (frame - first) % 8;
        if (const int kind = Bench_TypeAndErase(phase)) previousKind = kind;
        if (phase == 7) {
            // Each part alone, between the frames, on the same program.
            double t0 = Bench_Ms();
            Tb_CodeScan(box, box, editor);
            scans.push_back(Bench_Ms() - t0);
            const std::vector<std::string> lines = [&] {
                std::vector<std::string> out(1);
                for (size_t i = 0; i < shown.size(); ++i) {
                    if (shown[i] == '\n') out.emplace_back();
                    out.back() += shown[i];
                }
                return out;
            }();
            t0 = Bench_Ms();
            for (size_t k = 0; k < lines.size(); ++k) {
                Rh_Set(box, g_var_zc, RValue(double(k + 1)));
                Rh_Set(box, g_var_ctext, Rh_Text(lines[k]));
                RValue ignored;
                kxl_Script_code_editor(box, box, ignored, 0, nullptr);
            }
            colourings.push_back(Bench_Ms() - t0);
            t0 = Bench_Ms();
            Ed_WriteCrashCopy(editor, editor);
            copies.push_back(Bench_Ms() - t0);
        }
        frameStart = Bench_Ms();
        cpuStart = Bench_ThreadMs();
    };
    Program_Run(options);

    double load[3] = {};
    if (FILE* f = std::fopen("/proc/loadavg", "r")) {
        if (std::fscanf(f, "%lf %lf %lf", &load[0], &load[1], &load[2]) != 3) load[0] = -1;
        std::fclose(f);
    }
    std::printf("program: 2000 lines in %zu slides; shown slide %d: 40 lines, %zu characters, 20 definitions, an "
                "includi of 500 lines\n",
                slides.size(), shownSlide, shown.size());
    std::printf("frame taking a key (%zu): wall median %.2f ms, p95 %.2f ms, worst %.2f ms; main thread CPU median %.2f ms\n",
                keyFrames.size(), Bench_Percentile(keyFrames, 0.5), Bench_Percentile(keyFrames, 0.95), Bench_Percentile(keyFrames, 1.0),
                Bench_Percentile(keyCpu, 0.5));
    std::printf("idle frame (%zu): wall median %.2f ms\n", idleFrames.size(), Bench_Percentile(idleFrames, 0.5));
    std::printf("alone: code scan median %.2f ms, colouring of 40 lines median %.2f ms, crash copy median %.2f ms\n",
                Bench_Percentile(scans, 0.5), Bench_Percentile(colourings, 0.5), Bench_Percentile(copies, 0.5));
    std::printf("surfaces (key frame - idle frame - scan - colouring): %.2f ms\n",
                Bench_Percentile(keyFrames, 0.5) - Bench_Percentile(idleFrames, 0.5) - Bench_Percentile(scans, 0.5) -
                    Bench_Percentile(colourings, 0.5));
    std::printf("load average %.2f %.2f %.2f\n", load[0], load[1], load[2]);
    std::error_code failed;
    fs::remove_all(folder, failed);
    return 0;
}
