// The idle benchmark: what doing nothing costs. Not run by the tests.
//
//   SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy LP_NUM_THREADS=2 build/idle_bench [bench/idle]
//
// Each case is a process of its own, started from its executable so its
// figures include the dynamic loader and everything a user's start pays:
//   room     an empty 800 x 600 room at 60 frames a second (a packed game,
//            run by this program started again as a child);
//   editor   `orvena` with no program: the start room, as a user who has
//            met the first start's welcome finds it (the page, its cursor
//            blinking);
//   program  `orvena-run` on an empty program (an empty CICLO CONTINUO);
//   love     the LOVE idle anchor (love-idle in the folder given: bench/idle).
// CPU is the whole process's utime + stime from /proc/PID/stat over
// IDLE_SECONDS (20) after IDLE_WARMUP (3) seconds, in percent of one core;
// the main thread's share is read from its own task entry. The room also
// reports its mean frame period against the room speed's, and the main
// thread's processor time from the end of its drawing to the next frame's
// step (the present and the wait for the frame's deadline).
//
// Start-up is the whole-process wall time to one presented frame, then exit:
// the room game ending with its first frame, `orvena-run --frames 1` on the
// empty program, and love-start. RUNS (3) rounds run the cases interleaved,
// each round starting with the next case; medians and the ratios to LOVE's
// are printed at the end, with the load average. START_ONLY=1 measures the
// start rows alone.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include "bench/bench_game.h"
#include "runtime/host/room_change.h"
#include "runtime/host/runner.h"
#include "runtime/host/runtime_install.h"
#include "runtime/script/compiled_code.h"
#include "runtime/script/script.h"

namespace fs = std::filesystem;

namespace {

constexpr int32_t kWidth = 800, kHeight = 600, kSpeed = 60;

int EnvInt(const char* name, int fallback) {
    const char* text = std::getenv(name);
    return text && *text ? std::atoi(text) : fallback;
}

double Now() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

int64_t ThreadCpuMicros() {
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return int64_t(t.tv_sec) * 1000000 + t.tv_nsec / 1000;
}

// ---- The child: the empty room ------------------------------------------------------------

// Frames measured: from the warm-up's end for the measuring seconds; the game
// ends a second later so the parent's readings fall inside it. With
// IDLE_START=1 it ends in its first frame's last drawing: that frame is
// presented and the game ends without pacing a second one, as love-start
// quits after its first frame.
int g_frame = 0, g_firstMeasured = 0, g_lastMeasured = 0;
bool g_startOnly = false;
double g_firstStep = 0, g_lastStep = 0;
int64_t g_drawnCpu = -1, g_betweenCpu = 0;
double g_drawnWall = 0, g_betweenWall = 0;

void ClockStep(CInstance*, CInstance*, CCode*, RValue*) {
    ++g_frame;
    if (g_startOnly) return;
    const double now = Now();
    if (g_frame > g_firstMeasured && g_frame <= g_lastMeasured && g_drawnCpu >= 0) {
        g_betweenCpu += ThreadCpuMicros() - g_drawnCpu;
        g_betweenWall += now - g_drawnWall;
    }
    if (g_frame == g_firstMeasured) g_firstStep = now;
    if (g_frame == g_lastMeasured) {
        g_lastStep = now;
        const double period = (g_lastStep - g_firstStep) / (g_lastMeasured - g_firstMeasured);
        std::printf("period_ms=%.4f period_ratio=%.4f between_frames_cpu_pct=%.2f between_frames_cpu_us=%.1f\n",
                    period * 1000, period * kSpeed, g_betweenWall > 0 ? 100.0 * g_betweenCpu / 1e6 / g_betweenWall : 0,
                    double(g_betweenCpu) / (g_lastMeasured - g_firstMeasured));
        std::fflush(stdout);
    }
    if (g_frame == g_lastMeasured + kSpeed) g_NewRoom = ROOM_CHANGE_END_GAME;
}

// The GUI end event, the last pass of the frame's drawing: what follows is
// the present and the wait. (Not the post-draw event: a post-draw handler
// makes the room clear the window before it, which an empty room does not.)
void ClockGuiEnd(CInstance*, CInstance*, CCode*, RValue*) {
    if (g_startOnly) g_NewRoom = ROOM_CHANGE_END_GAME;
    g_drawnCpu = ThreadCpuMicros();
    g_drawnWall = Now();
}

const CompiledScriptEntry kEntries[] = {
    {"kxl_Object_obj_clock_Step_0", Code_EventAsEntry(ClockStep), nullptr},
    {"kxl_Object_obj_clock_Draw_75", Code_EventAsEntry(ClockGuiEnd), nullptr},
    {nullptr, nullptr, nullptr},
};
NameIdRecord* kNoRecords[] = {nullptr};
const CompiledCodeInfo kProgram{nullptr, 0, 0, 0, 2, kNoRecords, kNoRecords, kEntries, nullptr};

std::string PackGame(const fs::path& folder) {
    GameHeader header = Bench_Header("idle", kWidth, kHeight, kSpeed);

    RoomRecord room = Bench_Room("rm_empty", kWidth, kHeight, kSpeed, 0xFFFFFF, 0);
    std::vector<RoomRecord> rooms{room};

    ObjectSource clockObject;
    clockObject.present = true;
    clockObject.name = "obj_clock";
    clockObject.visible = true;
    clockObject.events.resize(9);
    clockObject.events[3].push_back(Bench_Handler(0, 0));
    clockObject.events[8].push_back(Bench_Handler(75, 1));
    std::vector<ObjectSource> objects{clockObject};

    ManifestPack pack;
    pack.folder = folder.string();
    pack.header = header;
    Pack_GEN8(pack.writer, header);
    std::vector<uint32_t> globals;
    Pack_GLOB(pack.writer, globals);
    Pack_OBJT(pack.writer, objects, header.version);
    Pack_ROOM(pack.writer, rooms);
    Pack_TPAG(pack.writer, pack.entries);
    Pack_TXTR(pack.writer, pack.pages);
    std::vector<uint8_t> image = pack.writer.Finish();
    fs::path game = folder / "idle.win";
    std::ofstream(game, std::ios::binary)
        .write(reinterpret_cast<const char*>(image.data()), std::streamsize(image.size()));
    return game.string();
}

int RunRoom(const std::string& game) {
    g_startOnly = EnvInt("IDLE_START", 0) != 0;
    g_firstMeasured = EnvInt("IDLE_WARMUP", 3) * kSpeed;
    g_lastMeasured = g_firstMeasured + EnvInt("IDLE_SECONDS", 20) * kSpeed;
    Code_SetCompiledCode(&kProgram);
    Runtime_InstallAll();
    std::string gameArgument = game;
    char program[] = "idle_bench", gameOption[] = "-game", noAudio[] = "-noaudio";
    char* argv[] = {program, gameOption, gameArgument.data(), noAudio};
    return Runner_Main(4, argv);
}

// ---- The parent ---------------------------------------------------------------------------

struct Child {
    pid_t pid = -1;
    int out = -1;  // the child's standard output
};

Child Start(const std::vector<std::string>& command, const fs::path& folder,
            const std::vector<std::string>& extraEnv = {}) {
    int channel[2];
    if (pipe(channel) != 0) return {};
    std::fflush(stdout);
    const pid_t pid = fork();
    if (pid == 0) {
        close(channel[0]);
        dup2(channel[1], 1);
        int quiet = open("/dev/null", O_WRONLY);
        if (quiet >= 0) dup2(quiet, 2);
        if (chdir(folder.c_str()) != 0) _exit(126);
        for (const std::string& e : extraEnv) putenv(strdup(e.c_str()));
        std::vector<char*> argv;
        for (const std::string& a : command) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    close(channel[1]);
    return Child{pid, channel[0]};
}

std::string Finish(Child& child, bool stop) {
    if (stop) kill(child.pid, SIGTERM);
    std::string out;
    char buffer[4096];
    for (ssize_t n; (n = read(child.out, buffer, sizeof buffer)) > 0;) out.append(buffer, size_t(n));
    close(child.out);
    int status = 0;
    waitpid(child.pid, &status, 0);
    return out;
}

// utime + stime in clock ticks of a process or one of its threads.
long long CpuTicks(const std::string& statPath) {
    std::ifstream in(statPath);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    size_t close = text.rfind(')');
    if (close == std::string::npos) return -1;
    std::vector<std::string> fields;
    size_t at = close + 2;
    while (at < text.size()) {
        size_t space = text.find(' ', at);
        if (space == std::string::npos) space = text.size();
        fields.push_back(text.substr(at, space - at));
        at = space + 1;
    }
    // Fields from the state on: utime is field 14 of the line, the 12th here.
    if (fields.size() < 13) return -1;
    return std::atoll(fields[11].c_str()) + std::atoll(fields[12].c_str());
}

struct IdleFigures {
    double cpu = -1, mainThread = -1;
    std::string childReport;
};

// A child that ends by itself (the room, a second after its measured
// frames, with its report) is waited for; the others are stopped.
IdleFigures MeasureIdle(const std::vector<std::string>& command, const fs::path& folder,
                        const std::vector<std::string>& env, bool endsItself, double warmUp, double seconds) {
    IdleFigures f;
    Child child = Start(command, folder, env);
    if (child.pid < 0) return f;
    const std::string stat = "/proc/" + std::to_string(child.pid) + "/stat";
    const std::string mainStat = "/proc/" + std::to_string(child.pid) + "/task/" + std::to_string(child.pid) + "/stat";
    usleep(useconds_t(warmUp * 1e6));
    const long long before = CpuTicks(stat), mainBefore = CpuTicks(mainStat);
    const double start = Now();
    usleep(useconds_t(seconds * 1e6));
    const long long after = CpuTicks(stat), mainAfter = CpuTicks(mainStat);
    const double wall = Now() - start;
    const double tick = double(sysconf(_SC_CLK_TCK));
    if (before >= 0 && after >= 0) f.cpu = 100.0 * double(after - before) / tick / wall;
    if (mainBefore >= 0 && mainAfter >= 0) f.mainThread = 100.0 * double(mainAfter - mainBefore) / tick / wall;
    // The child's own report is one line among the runtime's log.
    const std::string out = Finish(child, !endsItself);
    const size_t report = out.find("period_ms=");
    if (report != std::string::npos) f.childReport = out.substr(report, out.find('\n', report) + 1 - report);
    return f;
}

double MeasureStart(const std::vector<std::string>& command, const fs::path& folder,
                    const std::vector<std::string>& env) {
    const double start = Now();
    Child child = Start(command, folder, env);
    if (child.pid < 0) return -1;
    Finish(child, false);
    return Now() - start;
}

double Median(std::vector<double> values) {
    values.erase(std::remove_if(values.begin(), values.end(), [](double v) { return v < 0; }), values.end());
    if (values.empty()) return -1;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

std::string LoadAverage() {
    std::ifstream in("/proc/loadavg");
    std::string a, b, c;
    in >> a >> b >> c;
    return a + " " + b + " " + c;
}

}  // namespace

int main(int argc, char** argv) {
    if (const char* game = std::getenv("IDLE_CHILD_GAME")) return RunRoom(game);

    const fs::path self = fs::read_symlink("/proc/self/exe");
    const fs::path binaries = self.parent_path();
    const std::string loveDir = argc > 1 ? argv[1] : "";
    const int runs = std::max(EnvInt("RUNS", 3), 1);
    const double warmUp = EnvInt("IDLE_WARMUP", 3), seconds = EnvInt("IDLE_SECONDS", 20);

    const fs::path folder = fs::temp_directory_path() / ("orvena_idle_" + std::to_string(getpid()));
    fs::create_directories(folder / "data");
    setenv("XDG_DATA_HOME", (folder / "data").c_str(), 1);
    const std::string game = PackGame(folder);
    const fs::path empty = folder / "empty.txt";
    std::ofstream(empty) << "INIZIA\nCICLO CONTINUO\n";

    const std::vector<std::string> roomEnv{"IDLE_CHILD_GAME=" + game};
    const std::vector<std::string> roomCommand{self.string()};
    const std::vector<std::string> editorCommand{(binaries / "orvena").string()};
    const std::vector<std::string> programCommand{(binaries / "orvena-run").string(), empty.string(), "--frames",
                                                  "1000000"};
    const std::vector<std::string> programStart{(binaries / "orvena-run").string(), empty.string(), "--frames", "1"};
    const bool love = !loveDir.empty();
    const std::vector<std::string> loveIdle{"love", (fs::path(loveDir) / "love-idle").string()};
    const std::vector<std::string> loveStart{"love", (fs::path(loveDir) / "love-start").string()};

    std::map<std::string, std::vector<double>> figures;
    std::printf("load average at start: %s\n", LoadAverage().c_str());
    const bool startOnly = EnvInt("START_ONLY", 0) != 0;
    for (int run = 1; run <= runs; ++run) {
        if (!startOnly) {
            IdleFigures room = MeasureIdle(roomCommand, folder, roomEnv, true, warmUp, seconds);
            std::printf("run %d idle room     cpu=%.1f%% main_thread=%.1f%% %s", run, room.cpu, room.mainThread,
                        room.childReport.empty() ? "\n" : room.childReport.c_str());
            figures["idle room"].push_back(room.cpu);
            figures["idle room main thread"].push_back(room.mainThread);
            double period = -1, ratio = -1, between = -1;
            std::sscanf(room.childReport.c_str(), "period_ms=%lf period_ratio=%lf between_frames_cpu_pct=%lf", &period,
                        &ratio, &between);
            figures["room frame period ms"].push_back(period);
            figures["room main thread cpu between frames %"].push_back(between);
            if (love) {
                IdleFigures anchor = MeasureIdle(loveIdle, folder, {}, false, warmUp, seconds);
                std::printf("run %d idle love     cpu=%.1f%% main_thread=%.1f%%\n", run, anchor.cpu, anchor.mainThread);
                figures["idle love"].push_back(anchor.cpu);
            }
            // A user who has met the first start's welcome: the page with its
            // blinking cursor, as an editor is left open for hours.
            fs::create_directories(folder / "data" / "ORVENA");
            std::ofstream(folder / "data" / "ORVENA" / "setting.ini", std::ios::binary)
                << "[Orvena]\r\nprima_volta=\"0\"\r\n";
            IdleFigures editor = MeasureIdle(editorCommand, folder, {}, false, warmUp, seconds);
            std::printf("run %d idle editor   cpu=%.1f%% main_thread=%.1f%%\n", run, editor.cpu, editor.mainThread);
            figures["idle editor"].push_back(editor.cpu);
            IdleFigures program = MeasureIdle(programCommand, folder, {}, false, warmUp, seconds);
            std::printf("run %d idle program  cpu=%.1f%% main_thread=%.1f%%\n", run, program.cpu, program.mainThread);
            figures["idle program"].push_back(program.cpu);
        }
        std::vector<std::string> startEnv = roomEnv;
        startEnv.push_back("IDLE_START=1");
        // Each round starts with the next case: a process started right after
        // another has been seen to run faster or slower than one in another
        // place of the round, so no case keeps one place.
        struct StartCase {
            const char* figure;
            const std::vector<std::string>* command;
            std::vector<std::string> env;
        };
        std::vector<StartCase> cases{{"start room ms", &roomCommand, startEnv},
                                     {"start program ms", &programStart, {}}};
        if (love) cases.push_back({"start love ms", &loveStart, {}});
        std::map<std::string, double> took;
        for (size_t i = 0; i < cases.size(); ++i) {
            const StartCase& c = cases[(i + size_t(run)) % cases.size()];
            took[c.figure] = MeasureStart(*c.command, folder, c.env) * 1000;
            figures[c.figure].push_back(took[c.figure]);
        }
        std::printf("run %d start room %.0f ms, program %.0f ms", run, took["start room ms"], took["start program ms"]);
        if (love) std::printf(", love %.0f ms", took["start love ms"]);
        std::printf("  (load %s)\n", LoadAverage().c_str());
        std::fflush(stdout);
    }

    std::printf("\nmedians of %d runs (load average now: %s)\n", runs, LoadAverage().c_str());
    for (const auto& [name, values] : figures) std::printf("  %-40s %.2f\n", name.c_str(), Median(values));
    const double period = Median(figures["room frame period ms"]);
    if (period > 0) std::printf("  room frame period / room speed's: %.4f\n", period * kSpeed / 1000);
    if (love) {
        const double anchor = Median(figures["idle love"]), start = Median(figures["start love ms"]);
        if (!startOnly) std::printf("  ratio idle room / love:      %.2f\n", Median(figures["idle room"]) / anchor);
        std::printf("  ratio start room / love:     %.2f\n", Median(figures["start room ms"]) / start);
        std::printf("  ratio start program / love:  %.2f\n", Median(figures["start program ms"]) / start);
    }
    fs::remove_all(folder);
    return 0;
}
