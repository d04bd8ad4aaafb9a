// The particle benchmark: a packed game whose object makes one particle type
// (the disk shape, additive, size factor S, a speed of 0 to 1 pixel a step in
// any direction, a spin, a life longer than the run) and bursts N particles
// over its 800 x 600 room into a system on a layer, then lets the frame's
// particle pass and the layer walk move and draw them. Not run by the tests.
//
//   SDL_VIDEODRIVER=offscreen LP_NUM_THREADS=2 PARTICLES=1000 SIZE=1 FRAMES=200 build/bench/particles/particles_bench
//
// PARTICLES (N, default 1,000), SIZE (S, default 1: 64-pixel quads; 0.25
// gives 16-pixel quads) and FRAMES (default 200) come from the environment;
// DRAW=0 turns the system's drawing off, so a frame updates the particles
// and still clears and presents the room. The room runs as fast as it can.
// After 30 frames of warm-up it prints the mean frame time, the CPU time of
// the whole process per frame (the software rasteriser's threads included)
// and the mean time of the frame's particle pass alone, per frame and per
// particle, with the load average.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

#include "bench/bench_game.h"
#include "runtime/core/instance.h"
#include "runtime/host/room_change.h"
#include "runtime/host/runner.h"
#include "runtime/host/runtime_install.h"
#include "runtime/particles/particle_system.h"
#include "runtime/script/builtin_registry.h"
#include "runtime/script/compiled_code.h"
#include "runtime/script/script.h"
#include "runtime/world/run_world.h"

namespace fs = std::filesystem;

namespace {

constexpr int32_t kWidth = 800, kHeight = 600;
constexpr int kWarmUp = 30;
constexpr double kLife = 1e9;  // longer than any run

int g_particles = 1000, g_frames = 200;
double g_size = 1;
bool g_draw = true;
int g_frame = 0;
std::chrono::steady_clock::time_point g_start;
double g_startCpu = 0;
RValue g_system;

// The particle pass alone, over the frames after the warm-up.
void (*g_particlesPass)() = nullptr;
double g_passSeconds = 0;
int g_passFrames = 0;

void TimedParticlesPass() {
    const auto start = std::chrono::steady_clock::now();
    g_particlesPass();
    if (g_frame > kWarmUp) {
        g_passSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        ++g_passFrames;
    }
}

// The CPU time of every thread of the process (the rasteriser's among
// them), which a loaded machine stretches far less than the wall time.
double ProcessCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) * 1e-6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

RValue CallBuiltin(CInstance* self, const char* name, std::vector<RValue> args) {
    RValue result;
    Builtin_Call(Code_Function_FindBuiltin(name), result, self, self, int(args.size()), args.data());
    return result;
}

RValue N(double value) {
    return RValue(value);
}

std::string LoadAverage() {
    std::ifstream in("/proc/loadavg");
    std::string one, five, fifteen;
    in >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}

// obj_spawner's create event: the type, the system and the burst, through
// the builtins a script calls.
void SpawnerCreate(CInstance* self, CInstance*, CCode*, RValue*) {
    RValue type = CallBuiltin(self, "part_type_create", {});
    CallBuiltin(self, "part_type_shape", {type, N(1)});
    CallBuiltin(self, "part_type_blend", {type, N(1)});
    CallBuiltin(self, "part_type_size", {type, N(g_size), N(g_size), N(0), N(0)});
    CallBuiltin(self, "part_type_speed", {type, N(0), N(1), N(0), N(0)});
    CallBuiltin(self, "part_type_direction", {type, N(0), N(360), N(0), N(0)});
    CallBuiltin(self, "part_type_orientation", {type, N(0), N(360), N(3), N(0), N(0)});
    CallBuiltin(self, "part_type_colour1", {type, N(0x3060C0)});
    CallBuiltin(self, "part_type_alpha1", {type, N(0.5)});
    CallBuiltin(self, "part_type_life", {type, N(kLife), N(kLife)});
    g_system = CallBuiltin(self, "part_system_create", {});
    if (!g_draw) CallBuiltin(self, "part_system_automatic_draw", {g_system, N(0)});
    RValue emitter = CallBuiltin(self, "part_emitter_create", {g_system});
    CallBuiltin(self, "part_emitter_region", {g_system, emitter, N(0), N(kWidth), N(0), N(kHeight), N(0), N(0)});
    CallBuiltin(self, "part_emitter_burst", {g_system, emitter, type, N(g_particles)});
}

// obj_spawner's step event: the clock, and the end of the run.
void SpawnerStep(CInstance* self, CInstance*, CCode*, RValue*) {
    ++g_frame;
    if (g_frame == kWarmUp) g_start = std::chrono::steady_clock::now(), g_startCpu = ProcessCpuSeconds();
    if (g_frame < g_frames) return;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - g_start).count();
    const double mean = seconds / (g_frames - kWarmUp);
    const double cpu = (ProcessCpuSeconds() - g_startCpu) / (g_frames - kWarmUp);
    const double live = double(CallBuiltin(self, "part_particles_count", {g_system}));
    const double pass = g_passFrames > 0 ? g_passSeconds / g_passFrames : 0;
    std::printf("orvena particles N=%d live=%.0f size=%g draw=%d avg_frame_ms=%.2f fps=%.1f cpu_ms_per_frame=%.2f update_ms=%.3f "
                "update_ns_per_particle=%.1f load=%s\n",
                g_particles, live, g_size, g_draw ? 1 : 0, mean * 1000, 1 / mean, cpu * 1000, pass * 1000,
                live > 0 ? pass * 1e9 / live : 0.0, LoadAverage().c_str());
    std::fflush(stdout);
    g_NewRoom = ROOM_CHANGE_END_GAME;
}

const CompiledScriptEntry kEntries[] = {
    {"kxl_Object_obj_spawner_Create_0", Code_EventAsEntry(SpawnerCreate), nullptr},
    {"kxl_Object_obj_spawner_Step_0", Code_EventAsEntry(SpawnerStep), nullptr},
    {nullptr, nullptr, nullptr},
};
NameIdRecord* kNoRecords[] = {nullptr};
const CompiledCodeInfo kProgram{nullptr, 0, 0, 0, 2, kNoRecords, kNoRecords, kEntries, nullptr};

int EnvInt(const char* name, int fallback) {
    const char* text = std::getenv(name);
    return text && *text ? std::atoi(text) : fallback;
}

double EnvReal(const char* name, double fallback) {
    const char* text = std::getenv(name);
    return text && *text ? std::strtod(text, nullptr) : fallback;
}

// The game: the spawner alone in one dark 800 x 600 room that runs as fast as it can.
std::string PackGame(const fs::path& folder) {
    GameHeader header = Bench_Header("particles", kWidth, kHeight, 10000);
    std::vector<RoomRecord> rooms{Bench_Room("rm_particles", kWidth, kHeight, 10000, 0x101010, 0)};
    ObjectSource spawner;
    spawner.present = true;
    spawner.name = "obj_spawner";
    spawner.visible = false;
    spawner.events.resize(8);
    spawner.events[0].push_back(Bench_Handler(0, 0));
    spawner.events[3].push_back(Bench_Handler(0, 1));
    std::vector<ObjectSource> objects{spawner};

    return Bench_WriteGame(folder, "particles.win", header, objects, rooms);
}

}  // namespace

int main() {
    g_particles = EnvInt("PARTICLES", 1000);
    g_size = EnvReal("SIZE", 1);
    g_frames = std::max(EnvInt("FRAMES", 200), kWarmUp + 1);
    g_draw = EnvInt("DRAW", 1) != 0;
    fs::path folder = fs::temp_directory_path() / ("orvena_particles_" + std::to_string(getpid()));
    fs::create_directories(folder);
    std::string game = PackGame(folder);
    Code_SetCompiledCode(&kProgram);
    Runtime_InstallAll();
    g_particlesPass = std::exchange(g_RunWorld.pass[RUN_PASS_PARTICLES], TimedParticlesPass);
    std::string gameArgument = game;
    char program[] = "particles_bench", gameOption[] = "-game", noAudio[] = "-noaudio";
    char* argv[] = {program, gameOption, gameArgument.data(), noAudio};
    const int code = Runner_Main(4, argv);
    fs::remove_all(folder);
    return code;
}
