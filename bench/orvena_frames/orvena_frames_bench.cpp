// Frame times of ORVENA programs run as a user runs them: the real start-up
// on the application's data.win, the editor's run button, then the run
// room's frames, headless. Not run by the tests.
//
//   SDL_VIDEODRIVER=offscreen LP_NUM_THREADS=2 build/orvena_frames_bench [frames]
//
// ORVENA_FRAMES_SCENE=n runs scene n only, ORVENA_FRAMES_PACED=1 or 0 only
// the paced or the unpaced run (for a profiler).
//
// For each scene, run once paced by the room's speed and once unpaced, the
// mean wall time of a frame after a warm-up is printed, with the main
// thread's own CPU time per frame (which other work on the machine disturbs
// less) and the load average while it ran.
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "app/compiled_code.h"
#include "app/program/run_driver.h"
#include "runtime/host/run_tick.h"
#include "runtime/host/runtime_install.h"
#include "runtime/script/compiled_code.h"

namespace fs = std::filesystem;

namespace {

struct Scene {
    const char* what;
    const char* program;
};

const Scene kScenes[] = {
    // What a frame of a run costs with no statement in it: the scenes
    // below less this, over their statement count, is a statement's cost.
    {"empty loop", "INIZIA\nCICLO CONTINUO\n"},
    {"1,000 circles a frame",
     "INIZIA\n"
     "CICLO CONTINUO\n"
     "ripeti per 1000 volte allora\n"
     "disegna cerchio --> (X: 500) (Y: 350) (RAGGIO: 10) (COLORE: rosso)\n"
     ".\n"},
    // The same statements with forty times the pixels: what the software
    // rasteriser's fill costs beside the statements.
    {"1,000 large circles",
     "INIZIA\n"
     "CICLO CONTINUO\n"
     "ripeti per 1000 volte allora\n"
     "disegna cerchio --> (X: 500) (Y: 350) (RAGGIO: 40) (COLORE: rosso)\n"
     ".\n"},
    {"1,000 n = n + 1 a frame",
     "INIZIA\n"
     "n = 0\n"
     "CICLO CONTINUO\n"
     "ripeti per 1000 volte allora\n"
     "n = n + 1\n"
     ".\n"},
    {"200 elements moving",
     "INIZIA\n"
     "ripeti per 200 volte allora\n"
     "crea un esemplare --> (OGGETTO: palla) (X: 100) (Y: 100)\n"
     ".\n"
     "palla esegue al suo interno questo codice {\n"
     "X = X + 1\n"
     "Y = Y + 1\n"
     "}\n"
     "CICLO CONTINUO\n"},
};

constexpr int kWarmUp = 10;

double Seconds(clockid_t clock) {
    timespec now{};
    clock_gettime(clock, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

void RunScene(const Scene& scene, const std::string& game, int measured, bool paced) {
    Code_SetCompiledCode(App_CompiledCode());
    Runtime_InstallAll();
    g_FramePacing = paced;
    std::vector<double> wall, cpu;
    FILE* quiet = std::fopen("/dev/null", "w");
    ProgramRunOptions options;
    options.program = scene.program;
    options.frames = kWarmUp + measured + 1;
    options.out = quiet ? quiet : stderr;
    options.runnerArguments = {"-game", game, "-noaudio"};
    // The time between two calls is one whole frame of the run.
    options.beforeFrame = [&](int) {
        wall.push_back(Seconds(CLOCK_MONOTONIC));
        cpu.push_back(Seconds(CLOCK_THREAD_CPUTIME_ID));
    };
    const ProgramRunResult result = Program_Run(options);
    if (quiet) std::fclose(quiet);
    double load[3] = {};
    getloadavg(load, 3);
    if (result.exitCode != 0 || wall.size() <= size_t(kWarmUp) + 1) {
        std::printf("%-24s failed (exit %d, %zu frames%s%s)\n", scene.what, result.exitCode, wall.size(),
                    result.messages.empty() ? "" : ": ", result.messages.empty() ? "" : result.messages[0].c_str());
        return;
    }
    const size_t frames = wall.size() - 1 - size_t(kWarmUp);
    const double meanWall = (wall.back() - wall[size_t(kWarmUp)]) / double(frames);
    const double meanCpu = (cpu.back() - cpu[size_t(kWarmUp)]) / double(frames);
    std::printf("%-24s %-8s %4zu frames: %7.2f ms a frame (%5.1f fps), main thread %7.2f ms; load %.2f %.2f %.2f\n",
                scene.what, paced ? "paced" : "unpaced", frames, meanWall * 1e3, 1.0 / meanWall, meanCpu * 1e3, load[0],
                load[1], load[2]);
}

}  // namespace

int main(int argc, char** argv) {
    const int measured = argc > 1 ? std::atoi(argv[1]) : 60;
    if (measured < 1) {
        std::fprintf(stderr, "usage: orvena_frames_bench [frames]\n");
        return 2;
    }
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    setenv("LP_NUM_THREADS", "2", 0);
    fs::path area = fs::temp_directory_path() / ("orvena_frames_bench_" + std::to_string(getpid()));
    fs::create_directories(area);
    setenv("XDG_DATA_HOME", area.c_str(), 1);
    const std::string game = (fs::path(argv[0]).parent_path() / "data.win").string();

    // Each scene in a process of its own: a run starts the runtime afresh.
    const char* only = std::getenv("ORVENA_FRAMES_SCENE");
    int index = 0;
    for (const Scene& scene : kScenes) {
        if (only && std::atoi(only) != index++) continue;
        // Paced, as a user sees it (the room's speed caps it), then with
        // no pacing: the frame's own cost, and so the headroom left.
        const char* pacing = std::getenv("ORVENA_FRAMES_PACED");
        for (bool paced : {true, false}) {
            if (pacing && (std::atoi(pacing) != 0) != paced) continue;
            std::fflush(stdout);
            const pid_t child = fork();
            if (child == 0) {
                RunScene(scene, game, measured, paced);
                std::fflush(stdout);
                _exit(0);
            }
            int status = 0;
            if (child > 0) waitpid(child, &status, 0);
            if (child < 0 || !WIFEXITED(status)) std::printf("%-24s failed (the run ended abnormally)\n", scene.what);
        }
    }
    fs::remove_all(area);
    return 0;
}
