// What the editor's every-step safety costs on a large program. Not run by
// the tests.
//
//   SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy build/editor_copy_bench [build/data.win]
//
// The editor starts on a save area of its own and is handed a program of
// 2,000 lines (about 134 KB) in 52 slides; then, STEPS (300) times, one per
// frame as its step does, the crash copy is written and the stamp put into
// "setting.ini", each file written whole beside its target and renamed. The
// wall time of each pair (median, 95th percentile, worst) and the thread's
// user and system processor time (means) are printed with the load average.
#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/compiled_code.h"
#include "app/editor/editor_screen.h"
#include "app/program/run_driver.h"
#include "runtime/host/runtime_install.h"
#include "runtime/script/compiled_code.h"

namespace fs = std::filesystem;

namespace {

// The thread's processor time in user and in system mode, in seconds.
void ThreadTimes(double* user, double* system) {
    rusage u{};
    getrusage(RUSAGE_THREAD, &u);
    *user = double(u.ru_utime.tv_sec) + double(u.ru_utime.tv_usec) * 1e-6;
    *system = double(u.ru_stime.tv_sec) + double(u.ru_stime.tv_usec) * 1e-6;
}

double WallSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

double Percentile(std::vector<double> v, double p) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5))];
}

}  // namespace

int main(int argc, char** argv) {
    const std::string game = argc > 1 ? argv[1] : (fs::path(argv[0]).parent_path() / "data.win").string();
    const int steps = std::getenv("STEPS") ? std::atoi(std::getenv("STEPS")) : 300;
    std::string folder = (fs::temp_directory_path() / "editor-copy-bench-XXXXXX").string();
    if (!mkdtemp(folder.data())) return 1;
    const char* pattern = folder.c_str();
    setenv("XDG_DATA_HOME", pattern, 1);
    Code_SetCompiledCode(App_CompiledCode());
    Runtime_InstallAll();

    // 2,000 lines in slides of 39, each line a drawing command.
    std::vector<std::string> slides(1);
    for (int k = 1; k <= 2000; ++k) {
        if (k > 1 && (k - 1) % 39 == 0) slides.emplace_back();
        slides.back() += "disegna cerchio --> (X: " + std::to_string(k % 1000) + ") (Y: 100) (RAGGIO: 20) (COLORE: rosso)";
        if (k < 2000) slides.back() += "\n";
    }
    size_t bytes = 0;
    for (const std::string& s : slides) bytes += s.size();

    std::vector<double> wall, copyWall, user, system;
    ProgramRunOptions options;
    options.editor = true;
    options.frames = 10 + steps + 1;
    options.out = stderr;
    options.runnerArguments = {"-game", game};
    options.beforeFrame = [&](int frame) {
        CInstance* editor = Ed_Controller();
        if (!editor) return;
        if (frame == 5) {
            Rh_Set(editor, g_var_n_slide, RValue(double(slides.size())));
            for (size_t s = 0; s < slides.size(); ++s) Rh_Set(editor, g_var_slide_text, Rh_Text(slides[s]), int(s + 1));
            // The shown slide is the last: the draw-end's store keeps the others.
            Rh_Set(editor, g_var_slide_index, RValue(double(slides.size())));
            Rh_Set(editor, g_var_message_box, Rh_Text(slides.back()));
        }
        if (frame < 10) return;
        double u0, s0, u1, s1;
        const double w0 = WallSeconds();
        ThreadTimes(&u0, &s0);
        Ed_WriteCrashCopy(editor, editor);
        const double w1 = WallSeconds();
        Ed_WriteStamp(editor);
        ThreadTimes(&u1, &s1);
        copyWall.push_back((w1 - w0) * 1000);
        wall.push_back((WallSeconds() - w0) * 1000);
        user.push_back((u1 - u0) * 1000);
        system.push_back((s1 - s0) * 1000);
    };
    Program_Run(options);

    const auto copy = fs::path(pattern) / "ORVENA" / "backup.txt";
    std::error_code failed;
    const auto copied = fs::file_size(copy, failed);
    double load[3] = {};
    if (FILE* f = std::fopen("/proc/loadavg", "r")) {
        if (std::fscanf(f, "%lf %lf %lf", &load[0], &load[1], &load[2]) != 3) load[0] = -1;
        std::fclose(f);
    }
    std::printf("program: 2000 lines, %zu slides, %zu bytes; copy on disk %llu bytes (CR LF line ends)\n", slides.size(),
                bytes, (unsigned long long)copied);
    std::printf("copy + stamp, %zu steps: wall median %.3f ms, p95 %.3f ms, worst %.3f ms\n", wall.size(),
                Percentile(wall, 0.5), Percentile(wall, 0.95), Percentile(wall, 1.0));
    std::printf("of which the copy: wall median %.3f ms\n", Percentile(copyWall, 0.5));
    // Microsecond counters: the mean over the steps, not a median of ticks.
    double u = 0, k = 0;
    for (double v : user) u += v;
    for (double v : system) k += v;
    std::printf("thread processor time a step: user %.3f ms, system %.3f ms (means)\n", u / double(user.size()),
                k / double(system.size()));
    std::printf("load average %.2f %.2f %.2f\n", load[0], load[1], load[2]);
    fs::remove_all(pattern, failed);
    return 0;
}
