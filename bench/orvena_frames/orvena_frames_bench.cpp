// Frame times of ORVENA programs run as a user runs them: the real start-up
// on the application's data.win, the editor's run button, then the run
// room's frames, headless. Not run by the tests.
//
//   SDL_VIDEODRIVER=offscreen LP_NUM_THREADS=2 build/orvena_frames_bench [frames]
//   build/orvena_frames_bench --startup
//
// ORVENA_FRAMES_SCENE=n runs scene n only, ORVENA_FRAMES_PACED=1 or 0 only
// the paced or the unpaced run (for a profiler), ORVENA_FRAMES_PROGRAM=file
// the program in that file instead of the scenes.
//
// --startup times large programs from the start of the run to the run
// room's third frame (after the start section has run): lines of `x = 1`,
// one long text literal, elements made in the start section, one long sum and
// nested `se`, each at a quarter of its size and at its size, beside an empty
// program. Work that grows linearly takes at most 4 times as long at the
// full size.
//
// For each scene, run once paced by the room's speed and once unpaced, the
// mean wall time of a frame after a warm-up is printed, with the main
// thread's own CPU time per frame and that of all the process's threads
// (the software rasteriser's among them), which other work on the machine
// disturbs less, and the load average while it ran.
#include <atomic>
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
#include "platform/gpu.h"
#include "runtime/core/timing.h"
#include "runtime/host/run_tick.h"
#include "runtime/host/runtime_install.h"
#include "runtime/script/compiled_code.h"

namespace fs = std::filesystem;

namespace {

struct Scene {
    const char* what;
    const char* program;
};

#define TWO_OBJECTS_MOVING                                                                            \
    "INIZIA\n"                                                                                        \
    "riga = 0\n"                                                                                      \
    "ripeti per 10 volte allora\n"                                                                    \
    "colonna = 0\n"                                                                                   \
    "ripeti per 10 volte allora\n"                                                                    \
    "crea un esemplare --> (OGGETTO: rossa) (X: colonna * 96) (Y: riga * 64) (SCALA ASSE X: 0.5) "    \
    "(SCALA ASSE Y: 0.5) (VELOCITA: 1)\n"                                                             \
    "crea un esemplare --> (OGGETTO: blu) (X: colonna * 96 + 48) (Y: riga * 64) (SCALA ASSE X: 0.5) " \
    "(SCALA ASSE Y: 0.5) (VELOCITA: 1)\n"                                                             \
    "colonna = colonna + 1\n"                                                                         \
    ".\n"                                                                                             \
    "riga = riga + 1\n"                                                                               \
    ".\n"                                                                                             \
    "CICLO CONTINUO\n"

const Scene kScenes[] = {
    // What a frame of a run costs with no statement in it: the scenes
    // below less this, over their statement count, is a statement's cost.
    {"empty loop", "INIZIA\nCICLO CONTINUO\n"},
    // The circles move a pixel a frame: a frame that repeats the one before
    // is neither drawn nor presented again, so still circles would time the
    // statements alone.
    {"1,000 circles a frame",
     "INIZIA\n"
     "t = 0\n"
     "CICLO CONTINUO\n"
     "t = t + 1\n"
     "ripeti per 1000 volte allora\n"
     "disegna cerchio --> (X: 300 + t) (Y: 350) (RAGGIO: 10) (COLORE: rosso)\n"
     ".\n"},
    // The same statements with forty times the pixels: what the software
    // rasteriser's fill costs beside the statements.
    {"1,000 large circles",
     "INIZIA\n"
     "t = 0\n"
     "CICLO CONTINUO\n"
     "t = t + 1\n"
     "ripeti per 1000 volte allora\n"
     "disegna cerchio --> (X: 300 + t) (Y: 350) (RAGGIO: 40) (COLORE: rosso)\n"
     ".\n"},
    // Still circles: after the first frame each frame repeats the one before,
    // so this is the statements' cost with nothing drawn.
    {"1,000 still circles",
     "INIZIA\n"
     "CICLO CONTINUO\n"
     "ripeti per 1000 volte allora\n"
     "disegna cerchio --> (X: 500) (Y: 350) (RAGGIO: 10) (COLORE: rosso)\n"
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
    // 100 elements of each of two objects, half size, in alternate columns
    // 48 pixels apart, all moving right together: nothing ever touches,
    // so every frame the two touch reactions probe every element in vain.
    // The same room without them beside it: the difference is their cost.
    {"200 elements, touch rules", TWO_OBJECTS_MOVING
     "distruggi questi elementi quando collidono tra loro --> (ELEMENTO 1: rossa) (ELEMENTO 2: blu)\n"
     "modifica elemento quando collide con --> (ELEMENTO: rossa) (ELEMENTO COINVOLTO: blu) (NOME: rossa) "
     "(X: 0)\n"},
    {"200 elements, no rules", TWO_OBJECTS_MOVING},
    // A thousand elements of no code at a tenth of their picture's size, in
    // 40 columns of 25, moving a pixel a frame by their own speed: the
    // elements' draw events and the sprites they draw, beside love-elements/,
    // which draws the same picture as many times at the same scale.
    {"1,000 small elements",
     "INIZIA\n"
     "riga = 0\n"
     "ripeti per 25 volte allora\n"
     "colonna = 0\n"
     "ripeti per 40 volte allora\n"
     "crea un esemplare --> (OGGETTO: punto) (X: colonna * 24 + 10) (Y: riga * 27 + 10) (SCALA ASSE X: 0.1) "
     "(SCALA ASSE Y: 0.1) (VELOCITA: 1)\n"
     "colonna = colonna + 1\n"
     ".\n"
     "riga = riga + 1\n"
     ".\n"
     "CICLO CONTINUO\n"},
};

constexpr int kWarmUp = 10;

double Seconds(clockid_t clock) {
    timespec now{};
    clock_gettime(clock, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

struct StartUp {
    const char* what;
    int size;  // the full size; the quarter is run as well
    std::string (*program)(int size);
};

std::string Lines(int n) {
    std::string program = "INIZIA\n";
    for (int i = 0; i < n; ++i) program += "x = 1\n";
    return program + "CICLO CONTINUO\n";
}

std::string Literal(int bytes) { return "INIZIA\nt = \"" + std::string(size_t(bytes), 'a') + "\"\nCICLO CONTINUO\n"; }

std::string ElementsMade(int n) {
    return "INIZIA\nripeti per " + std::to_string(n) +
           " volte allora\ncrea un esemplare --> (OGGETTO: palla) (X: 100) (Y: 100)\n.\nCICLO CONTINUO\n";
}

std::string SumTerms(int n) {
    std::string sum = "1";
    for (int i = 1; i < n; ++i) sum += " + 1";
    return "INIZIA\nx = " + sum + "\nCICLO CONTINUO\n";
}

std::string NestedIfs(int n) {
    std::string program = "INIZIA\nx = 1\n";
    for (int i = 0; i < n; ++i) program += "se x = 1 allora\n";
    program += "x = 2\n";
    for (int i = 0; i < n; ++i) program += ".\n";
    return program + "CICLO CONTINUO\n";
}

const StartUp kStartUps[] = {
    {"lines of x = 1", 16000, Lines},
    {"bytes of one text literal", 128 * 1024, Literal},
    {"elements made", 20000, ElementsMade},
    {"terms of one sum", 16000, SumTerms},
    {"nested se", 1000, NestedIfs},
};

// Seconds from the start of the run to the run room's third frame, in a
// process of its own; a negative number when the run failed.
double StartUpSeconds(const std::string& program, const std::string& game) {
    int channel[2];
    if (pipe(channel) != 0) return -1;
    std::fflush(stdout);
    const pid_t child = fork();
    if (child == 0) {
        close(channel[0]);
        // The runtime's clock creeps a microsecond a reading: a start section
        // that makes 20,000 elements would otherwise meet the ten-second limit
        // of a frame's statements on a slow machine and end in the editor.
        // The times below are the machine's own.
        static std::atomic<int64_t> creeping{0};
        static const TimingClock kCreepingClock{[] { return ++creeping; }, [](int64_t us) { creeping += us; }};
        Timing_SetClock(&kCreepingClock);
        Code_SetCompiledCode(App_CompiledCode());
        Runtime_InstallAll();
        FILE* quiet = std::fopen("/dev/null", "w");
        ProgramRunOptions options;
        options.program = program;
        options.frames = 4;
        options.out = quiet ? quiet : stderr;
        options.runnerArguments = {"-game", game, "-noaudio"};
        double seconds = -1;
        const double start = Seconds(CLOCK_MONOTONIC);
        options.beforeFrame = [&](int frames) {
            if (frames == 3) seconds = Seconds(CLOCK_MONOTONIC) - start;
        };
        const ProgramRunResult result = Program_Run(options);
        if (result.exitCode != 0 || result.lastRoom != "main_room") seconds = -1;
        if (write(channel[1], &seconds, sizeof seconds) != sizeof seconds) _exit(1);
        _exit(0);
    }
    close(channel[1]);
    double seconds = -1;
    if (child < 0 || read(channel[0], &seconds, sizeof seconds) != sizeof seconds) seconds = -1;
    close(channel[0]);
    if (child > 0) waitpid(child, nullptr, 0);
    return seconds;
}

void RunStartUps(const std::string& game) {
    for (const StartUp& startUp : kStartUps) {
        // The empty program beside each pair: the start-up's own time, which
        // the machine's load moves as much as it moves the pair.
        const double empty = StartUpSeconds("INIZIA\nCICLO CONTINUO\n", game);
        const double quarter = StartUpSeconds(startUp.program(startUp.size / 4), game);
        const double full = StartUpSeconds(startUp.program(startUp.size), game);
        double load[3] = {};
        getloadavg(load, 3);
        std::printf("%-26s %6d: %6.2f s, %6d: %6.2f s (%.1fx; empty program %.2f s); load %.2f\n", startUp.what,
                    startUp.size / 4, quarter, startUp.size, full, quarter > 0 ? full / quarter : 0.0, empty, load[0]);
        std::fflush(stdout);
    }
}

void RunScene(const Scene& scene, const std::string& game, int measured, bool paced) {
    Code_SetCompiledCode(App_CompiledCode());
    Runtime_InstallAll();
    g_FramePacing = paced;
    std::vector<double> wall, cpu, process;
    std::vector<int64_t> rowsPut;
    FILE* quiet = std::fopen("/dev/null", "w");
    ProgramRunOptions options;
    options.program = scene.program;
    options.frames = kWarmUp + measured + 1;
    options.out = quiet ? quiet : stderr;
    options.runnerArguments = {"-game", game, "-noaudio"};
    // ORVENA_FRAMES_PROFILER=1: the frame profiler on from the start, its
    // report written once at the end: what recording every marker costs.
    const char* profiler = std::getenv("ORVENA_FRAMES_PROFILER");
    const bool profiled = profiler && std::atoi(profiler) != 0;
    const std::string report = (fs::temp_directory_path() / ("orvena_frames_profile_" + std::to_string(getpid()))).string();
    if (profiled) options.runnerArguments.insert(options.runnerArguments.end(), {"-profiledump", report, "0"});
    // The time between two calls is one whole frame of the run.
    options.beforeFrame = [&](int) {
        wall.push_back(Seconds(CLOCK_MONOTONIC));
        cpu.push_back(Seconds(CLOCK_THREAD_CPUTIME_ID));
        process.push_back(Seconds(CLOCK_PROCESS_CPUTIME_ID));
        rowsPut.push_back(PlatGpu_KeptPictureRowsPut());
    };
    const ProgramRunResult result = Program_Run(options);
    if (quiet) std::fclose(quiet);
    if (profiled) fs::remove(report);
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
    const double meanProcess = (process.back() - process[size_t(kWarmUp)]) / double(frames);
    std::printf(
        "%-24s %-8s%s %4zu frames: %7.2f ms a frame (%5.1f fps), main thread %6.2f ms, all threads %6.2f ms; load "
        "%.2f %.2f %.2f\n",
        scene.what, paced ? "paced" : "unpaced", profiled ? " profiled" : "", frames, meanWall * 1e3, 1.0 / meanWall, meanCpu * 1e3,
        meanProcess * 1e3, load[0], load[1], load[2]);
    // The rows of the room's target a kept picture of the frame's first part
    // went back over, a frame (none where no first part is kept).
    if (const int64_t rows = rowsPut.back() - rowsPut[size_t(kWarmUp)])
        std::printf("%-24s kept picture put over %.0f rows a frame\n", "", double(rows) / double(frames));
}

}  // namespace

int main(int argc, char** argv) {
    const bool startUps = argc > 1 && std::string(argv[1]) == "--startup";
    const int measured = argc > 1 && !startUps ? std::atoi(argv[1]) : 60;
    if (measured < 1) {
        std::fprintf(stderr, "usage: orvena_frames_bench [frames | --startup]\n");
        return 2;
    }
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    setenv("LP_NUM_THREADS", "2", 0);
    fs::path area = fs::temp_directory_path() / ("orvena_frames_bench_" + std::to_string(getpid()));
    fs::create_directories(area);
    setenv("XDG_DATA_HOME", area.c_str(), 1);
    const std::string game = (fs::path(argv[0]).parent_path() / "data.win").string();
    if (startUps) {
        RunStartUps(game);
        fs::remove_all(area);
        return 0;
    }

    // Each scene in a process of its own: a run starts the runtime afresh.
    const char* only = std::getenv("ORVENA_FRAMES_SCENE");
    std::vector<Scene> scenes(std::begin(kScenes), std::end(kScenes));
    static std::string own;
    if (const char* file = std::getenv("ORVENA_FRAMES_PROGRAM")) {
        FILE* in = std::fopen(file, "rb");
        for (int c; in && (c = std::fgetc(in)) != EOF;) own += char(c);
        if (in) std::fclose(in);
        scenes = {{file, own.c_str()}};
        only = nullptr;
    }
    int index = 0;
    for (const Scene& scene : scenes) {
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
