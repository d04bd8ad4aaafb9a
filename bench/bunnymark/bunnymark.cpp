// The bunnymark: N instances of an object with a 26 x 37 sprite, each moved
// by its own step event (x += vx, y += vy, gravity 0.75, bouncing inside
// 800 x 600) and drawn by the room renderer, in a packed game run by the
// real start-up. Not run by the tests.
//
//   SDL_VIDEODRIVER=offscreen LP_NUM_THREADS=2 BUNNIES=10000 FRAMES=300 DRAW=0 build/bench/bunnymark/bunnymark
//
// N and the frame count come from the environment, and what a frame does:
//   DRAW=1 (default) the bunnies are drawn by the room renderer and presented;
//   DRAW=0 the bunnies are invisible but the room (its clear) is still drawn
//          and presented, as the LOVE bench's DRAW=0 does (HIDDEN=1 is the
//          same);
//   DRAW=0 PRESENT=0 update only: draw_enable_drawevent(false), so a frame
//          runs the update passes and neither draws the room nor presents;
//   APPSURF=0 draws the room straight into the window.
// The mean frame time after 30 frames of warm-up is printed. Compare with the
// LOVE bunnymark run with the same environment right after it on the same
// machine, DRAW=1 with DRAW=1 and DRAW=0 with DRAW=0.
// A second row, "update", is the mean time of the frame's update alone: every
// update pass from the instances' advance to the particles, timed inside the
// frame as the LOVE bench times love.update (its avg_update_ms), in any mode,
// with the median frame's time beside it. UPDATE_CPU=1 times it on the main
// thread's CPU clock instead, so time the thread spends preempted by other
// work on the same cores is not counted (for comparing two builds on a
// shared machine; LOVE's row is wall time). UPDATE_SAMPLES=FILE writes each
// counted frame's update time, in microseconds, one a line: on a virtual
// machine a run's frames can move between two speeds for long stretches,
// which a mean or a median alone hides.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include <json-c/json.h>

#include <time.h>
#include <unistd.h>

#include "bench/bench_game.h"
#include "runtime/core/chash.h"
#include "runtime/core/instance.h"
#include "runtime/draw/room_renderer.h"
#include "runtime/host/room_change.h"
#include "runtime/host/runner.h"
#include "runtime/host/runtime_install.h"
#include "runtime/world/run_world.h"
#include "runtime/script/builtin_registry.h"
#include "runtime/script/code_variable.h"
#include "runtime/script/compiled_code.h"
#include "runtime/script/script.h"
#include "tools/packgame/manifest_sprites.h"
#include "tools/packgame/png_pixels.h"

namespace fs = std::filesystem;

namespace {

constexpr int32_t kWidth = 800, kHeight = 600;
constexpr int kWarmUp = 30;

int g_bunnies = 10000, g_frames = 300;
bool g_draw = true, g_hidden = false, g_present = true;
int g_frame = 0;
int32_t g_vx = -1, g_vy = -1;
std::chrono::steady_clock::time_point g_start;
uint32_t g_seed = 1;

// The update row: Run_Update's time, from its first pass (the instances'
// advance) to the end of its last (the particles), over the frames after
// the warm-up. The last frame ends the run inside its step and is not counted.
RunInstanceSummary (*g_updateInstances)() = nullptr;
void (*g_particlesPass)() = nullptr;
std::chrono::steady_clock::time_point g_updateStart;
double g_updateSeconds = 0;
int g_updateFrames = 0;
std::vector<double> g_updateSamples;

bool g_cpuClock = false;
std::chrono::steady_clock::time_point UpdateNow() {
    if (!g_cpuClock) return std::chrono::steady_clock::now();
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return std::chrono::steady_clock::time_point(std::chrono::nanoseconds(int64_t(t.tv_sec) * 1000000000 + t.tv_nsec));
}

RunInstanceSummary TimedUpdateInstances() {
    g_updateStart = UpdateNow();
    return g_updateInstances();
}

void TimedParticlesPass() {
    g_particlesPass();
    // g_frame counts the step events run so far: this update is frame g_frame.
    if (g_frame > kWarmUp) {
        double seconds = std::chrono::duration<double>(UpdateNow() - g_updateStart).count();
        g_updateSeconds += seconds;
        g_updateSamples.push_back(seconds);
        ++g_updateFrames;
    }
}

void TimeTheUpdate() {
    g_updateInstances = std::exchange(g_RunWorld.updateInstances, TimedUpdateInstances);
    g_particlesPass = std::exchange(g_RunWorld.pass[RUN_PASS_PARTICLES], TimedParticlesPass);
}

int EnvIntEarly(const char* name, int fallback) {
    const char* text = std::getenv(name);
    return text && *text ? std::atoi(text) : fallback;
}

double Random() {
    g_seed = g_seed * 1664525u + 1013904223u;
    return double(g_seed >> 8) / double(1u << 24);
}

RValue CallBuiltin(CInstance* self, const char* name, std::vector<RValue> args) {
    RValue result;
    Builtin_Call(Code_Function_FindBuiltin(name), result, self, self, int(args.size()), args.data());
    return result;
}

// obj_spawner's create event: the bunnies at random places and speeds.
void SpawnerCreate(CInstance* self, CInstance*, CCode*, RValue*) {
    if (EnvIntEarly("APPSURF", 1) == 0) g_ApplicationSurfaceState.enabled = false;
    if (!g_present) CallBuiltin(self, "draw_enable_drawevent", {RValue(false)});
    g_vx = Code_Variable_FindAllocSlot("vx");
    g_vy = Code_Variable_FindAllocSlot("vy");
    for (int i = 0; i < g_bunnies; ++i) {
        RValue made = CallBuiltin(self, "instance_create_depth",
                                  {RValue(Random() * kWidth), RValue(Random() * kHeight), RValue(0.0), RValue(1.0)});
        CInstance* bunny = Instance_FindById(int32_t(double(made)));
        if (!bunny) continue;
        *bunny->GetMemberRef(g_vx) = RValue(Random() * 8 - 4);
        *bunny->GetMemberRef(g_vy) = RValue(Random() * 8 - 4);
        if (g_hidden) bunny->m_instanceFlags &= ~uint32_t(INSTANCE_VISIBLE);
    }
}

// obj_spawner's step event: the clock, and the end of the run.
void SpawnerStep(CInstance*, CInstance*, CCode*, RValue*) {
    ++g_frame;
    if (g_frame == kWarmUp) g_start = std::chrono::steady_clock::now();
    if (g_frame == g_frames) {
        double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - g_start).count();
        double mean = seconds / (g_frames - kWarmUp);
        std::printf("orvena N=%d draw=%d hidden=%d avg_frame_ms=%.2f fps=%.1f\n", g_bunnies, g_draw ? 1 : 0,
                    g_hidden ? 1 : 0, mean * 1000, 1 / mean);
        if (g_updateFrames > 0) {
            const char* dump = std::getenv("UPDATE_SAMPLES");
            if (FILE* f = dump ? std::fopen(dump, "w") : nullptr) {
                for (double v : g_updateSamples) std::fprintf(f, "%.1f\n", v * 1e6);
                std::fclose(f);
            }
            // The median frame beside the mean: on a shared machine a few
            // frames that waited on other work move the mean, not the median.
            std::sort(g_updateSamples.begin(), g_updateSamples.end());
            std::printf("orvena N=%d update avg_update_ms=%.3f median_update_ms=%.3f frames=%d\n", g_bunnies,
                        g_updateSeconds / g_updateFrames * 1000, g_updateSamples[g_updateSamples.size() / 2] * 1000,
                        g_updateFrames);
        }
        std::fflush(stdout);
        g_NewRoom = ROOM_CHANGE_END_GAME;
    }
}

// obj_bunny's step event.
void BunnyStep(CInstance* self, CInstance*, CCode*, RValue*) {
    RValue& vxValue = *self->GetMemberRef(g_vx);
    RValue& vyValue = *self->GetMemberRef(g_vy);
    double vx = double(vxValue), vy = double(vyValue);
    double x = self->m_x + vx, y = self->m_y + vy;
    vy += 0.75;
    if (x > kWidth) vx = -vx, x = kWidth;
    else if (x < 0) vx = -vx, x = 0;
    if (y > kHeight) vy = -vy * 0.85, y = kHeight;
    else if (y < 0) vy = 0, y = 0;
    vxValue = RValue(vx);
    vyValue = RValue(vy);
    self->SetPosition(float(x), float(y));
}

const CompiledScriptEntry kEntries[] = {
    {"kxl_Object_obj_spawner_Create_0", Code_EventAsEntry(SpawnerCreate), nullptr},
    {"kxl_Object_obj_spawner_Step_0", Code_EventAsEntry(SpawnerStep), nullptr},
    {"kxl_Object_obj_bunny_Step_0", Code_EventAsEntry(BunnyStep), nullptr},
    {nullptr, nullptr, nullptr},
};
NameIdRecord* kNoRecords[] = {nullptr};
const CompiledCodeInfo kProgram{nullptr, 0, 0, 0, 3, kNoRecords, kNoRecords, kEntries, nullptr};

int EnvInt(const char* name, int fallback) {
    const char* text = std::getenv(name);
    return text && *text ? std::atoi(text) : fallback;
}

// The game: a spawner and the bunny object showing sprite 0, in one room of
// 800 x 600 that runs as fast as it can.
std::string PackGame(const fs::path& folder) {
    PngPixels bunny;
    bunny.width = 26;
    bunny.height = 37;
    bunny.rgba.resize(size_t(26) * 37 * 4);
    for (uint32_t y = 0; y < 37; ++y)
        for (uint32_t x = 0; x < 26; ++x) {
            uint8_t* p = &bunny.rgba[(size_t(y) * 26 + x) * 4];
            p[0] = 255, p[1] = uint8_t(255 * (x % 7) / 7), p[2] = uint8_t(255 * (y % 5) / 5), p[3] = 255;
        }
    std::vector<uint8_t> png = Png_Encode(bunny);
    std::ofstream(folder / "bunny.png", std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));

    GameHeader header = Bench_Header("bunnymark", kWidth, kHeight, 10000);

    RoomRecord room = Bench_Room("rm_bunnies", kWidth, kHeight, 10000, 0x404040, 0);
    std::vector<RoomRecord> rooms{room};

    ObjectSource spawnerObject;
    spawnerObject.present = true;
    spawnerObject.name = "obj_spawner";
    spawnerObject.visible = false;
    spawnerObject.events.resize(8);
    spawnerObject.events[0].push_back(Bench_Handler(0, 0));
    spawnerObject.events[3].push_back(Bench_Handler(0, 1));
    ObjectSource bunnyObject;
    bunnyObject.present = true;
    bunnyObject.name = "obj_bunny";
    bunnyObject.visible = true;
    bunnyObject.spriteWord = 0;
    bunnyObject.events.resize(8);
    bunnyObject.events[3].push_back(Bench_Handler(0, 2));
    std::vector<ObjectSource> objects{spawnerObject, bunnyObject};

    ManifestPack pack;
    pack.folder = folder.string();
    pack.header = header;
    Pack_GEN8(pack.writer, header);
    std::vector<uint32_t> globals;
    Pack_GLOB(pack.writer, globals);
    Pack_OBJT(pack.writer, objects, header.version);
    Pack_ROOM(pack.writer, rooms);
    json_object* sprites = json_tokener_parse(R"([{"name": "spr_bunny", "frames": ["bunny.png"]}])");
    Manifest_PackSprites(sprites, pack);
    json_object_put(sprites);
    Pack_TPAG(pack.writer, pack.entries);
    Pack_TXTR(pack.writer, pack.pages);
    std::vector<uint8_t> image = pack.writer.Finish();
    fs::path game = folder / "bunnymark.win";
    std::ofstream(game, std::ios::binary)
        .write(reinterpret_cast<const char*>(image.data()), std::streamsize(image.size()));
    return game.string();
}

}  // namespace

int main() {
    g_bunnies = EnvInt("BUNNIES", 10000);
    g_frames = std::max(EnvInt("FRAMES", 300), kWarmUp + 1);
    g_draw = EnvInt("DRAW", 1) != 0;
    g_hidden = EnvInt("HIDDEN", 0) != 0 || !g_draw;
    g_present = g_draw || EnvInt("PRESENT", 1) != 0;
    g_cpuClock = EnvInt("UPDATE_CPU", 0) != 0;
    fs::path folder = fs::temp_directory_path() / ("orvena_bunnymark_" + std::to_string(getpid()));
    fs::create_directories(folder);
    std::string game = PackGame(folder);
    Code_SetCompiledCode(&kProgram);
    Runtime_InstallAll();
    TimeTheUpdate();
    std::string gameArgument = game;
    char program[] = "bunnymark", gameOption[] = "-game", noAudio[] = "-noaudio";
    char* argv[] = {program, gameOption, gameArgument.data(), noAudio};
    int code = Runner_Main(4, argv);
    fs::remove_all(folder);
    return code;
}
