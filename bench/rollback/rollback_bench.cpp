// The rollback snapshot benchmark: a packed game of N managed instances
// (each with a number, a text, a three-element array and a small struct in
// its variables) saves one frame's snapshot, checksums it and loads it back
// into the live room, ROUNDS times, through the session listener the sync
// test uses. Not run by the tests.
//
//   SDL_VIDEODRIVER=offscreen INSTANCES=1000 ROUNDS=200 build/bench/rollback/rollback_bench
//
// Prints the snapshot's size and the median and mean times of a save, a
// checksum and a load, with the load average.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "bench/bench_game.h"
#include "runtime/core/instance.h"
#include "runtime/core/js_object.h"
#include "runtime/host/room_change.h"
#include "runtime/host/runner.h"
#include "runtime/host/runtime_install.h"
#include "runtime/lib/array_ops.h"
#include "runtime/rollback/rollback_session.h"
#include "runtime/rollback/rollback_state.h"
#include "runtime/rollback/rollback_sync.h"
#include "runtime/script/compiled_code.h"
#include "runtime/script/script.h"

namespace fs = std::filesystem;

namespace {

int g_instances = 1000, g_rounds = 200;
// Counts the instances ThingCreate has set up. It also serves as the next instance's number, and
// the printed instances figure comes from it rather than from the requested g_instances.
int g_made = 0;

using Clock = std::chrono::steady_clock;
double Micro(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double, std::micro>(b - a).count();
}

// Returns the three averages joined by spaces. When the file cannot be read the strings stay empty
// and the result is two spaces.
std::string LoadAverage() {
    std::ifstream in("/proc/loadavg");
    std::string one, five, fifteen;
    in >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}

// Takes its own copy of the times, so the sort leaves the caller's order alone. With an even count
// the median is the upper of the two middle values: for 200 rounds, sorted element 100. The list
// must not be empty, which main ensures by keeping g_rounds at 1 or more.
void Report(const char* what, std::vector<double> times) {
    std::sort(times.begin(), times.end());
    double sum = 0;
    for (double t : times) sum += t;
    std::printf(" %s_median_us=%.1f %s_mean_us=%.1f", what, times[times.size() / 2], what, sum / double(times.size()));
}

// Each managed instance's variables.
void ThingCreate(CInstance* self, CInstance*, CCode*, RValue*) {
    // The number differs from one instance to the next (0, 1, 2 and so on), so the instances'
    // variables are not all alike.
    RValue hp{double(g_made)};
    self->SetMemberValue("hp", &hp, 0);
    self->SetMemberString("name", "thing", 0);
    RValue list;
    Array_NewValue(&list);
    for (int i = 0; i < 3; ++i) Array_Store(list.pArray, &hp, i);
    self->SetMemberValue("list", &list, 0);
    RValue info;
    JS_NewObject(&info);
    info.pObj->SetMemberReal("a", 1, 0);
    self->SetMemberValue("info", &info, 0);
    // Lays the instances out in rows of 800, one unit apart: number 805 lands at x 5, y 1, the
    // integer division giving the row.
    self->SetPosition(float(g_made % 800), float(g_made / 800));
    ++g_made;
}

// The measurement, once every instance exists.
void ClockStep(CInstance*, CInstance*, CCode*, RValue*) {
    // All rounds run inside this one step event, so no game step comes between a save and its
    // load.
    SessionListener* listener = Rollback_GetSessionListener();
    std::vector<double> saves, sums, loads;
    int32_t size = 0;
    for (int round = 0; round < g_rounds; ++round) {
        uint8_t *state = nullptr, *ids = nullptr;
        int32_t idsSize = 0;
        const auto t0 = Clock::now();
        // Hands back two buffers through the pointers, the state and the ids. Both are needed by
        // the load below and are released at the end of the round.
        listener->SaveState(&state, &size, &ids, &idsSize);
        const auto t1 = Clock::now();
        // Being volatile, the result has to be stored, so the compiler cannot drop the checksum as
        // unused work.
        volatile uint32_t sum = FrameChecksum(state, size);
        (void)sum;
        const auto t2 = Clock::now();
        listener->LoadState(state, size, ids, idsSize);
        const auto t3 = Clock::now();
        saves.push_back(Micro(t0, t1));
        sums.push_back(Micro(t1, t2));
        loads.push_back(Micro(t2, t3));
        // Released after the last clock reading, so freeing the buffers is not counted in any of
        // the three times.
        listener->ReleaseBuffer(state);
        listener->ReleaseBuffer(ids);
    }
    std::printf("orvena rollback instances=%d rounds=%d snapshot_bytes=%d", g_made, g_rounds, int(size));
    Report("save", saves);
    Report("checksum", sums);
    Report("load", loads);
    std::printf(" load=%s\n", LoadAverage().c_str());
    std::fflush(stdout);
    // Ends the game after this step, so the measurement runs once.
    g_NewRoom = ROOM_CHANGE_END_GAME;
}

// The order matters: PackGame's handlers refer to these entries by position, 0 for the create code
// and 1 for the step code. A null entry closes the table.
const CompiledScriptEntry kEntries[] = {
    {"kxl_Object_obj_thing_Create_0", Code_EventAsEntry(ThingCreate), nullptr},
    {"kxl_Object_obj_clock_Step_0", Code_EventAsEntry(ClockStep), nullptr},
    {nullptr, nullptr, nullptr},
};
NameIdRecord* kNoRecords[] = {nullptr};
const CompiledCodeInfo kProgram{nullptr, 0, 0, 0, 2, kNoRecords, kNoRecords, kEntries, nullptr};

// An unset or empty variable gives the fallback. Text that is not a number reads as 0, which main
// raises to 1 for ROUNDS.
int EnvInt(const char* name, int fallback) {
    const char* text = std::getenv(name);
    return text && *text ? std::atoi(text) : fallback;
}

std::string PackGame(const fs::path& folder) {
    GameHeader header = Bench_Header("rollback", 800, 600, 60);
    RoomRecord room = Bench_Room("rm_rollback", 800, 600, 60, 0, 1);
    for (int i = 0; i < g_instances; ++i) {
        RoomInstanceEntry entry;
        entry.object = 0;
        // Ids run upward without gaps: 1000 instances take 100002 to 101001.
        entry.id = 100002 + i;
        room.instances.push_back(entry);
    }
    std::vector<RoomRecord> rooms{room};
    ObjectSource thing;
    thing.present = true;
    thing.name = "obj_thing";
    thing.managed = true;
    thing.visible = false;
    thing.events.resize(8);
    thing.events[0].push_back(Bench_Handler(0, 0));
    ObjectSource clock;
    clock.present = true;
    clock.name = "obj_clock";
    clock.visible = false;
    clock.events.resize(8);
    clock.events[3].push_back(Bench_Handler(0, 1));
    // The position in this list is the object's index: the room entries above use object 0, so
    // thing must stay first.
    std::vector<ObjectSource> objects{thing, clock};
    return Bench_WriteGame(folder, "rollback.win", header, objects, rooms);
}

}  // namespace

int main() {
    // Both settings are read before PackGame, which writes g_instances entries into the room.
    g_instances = EnvInt("INSTANCES", 1000);
    g_rounds = std::max(EnvInt("ROUNDS", 200), 1);
    // The process id in the name keeps runs going on at the same time out of each other's folder.
    fs::path folder = fs::temp_directory_path() / ("orvena_rollback_" + std::to_string(getpid()));
    fs::create_directories(folder);
    std::string game = PackGame(folder);
    Code_SetCompiledCode(&kProgram);
    Runtime_InstallAll();
    std::string gameArgument = game;
    char program[] = "rollback_bench", gameOption[] = "-game", noAudio[] = "-noaudio";
    char* argv[] = {program, gameOption, gameArgument.data(), noAudio};
    const int code = Runner_Main(4, argv);
    fs::remove_all(folder);
    return code;
}
