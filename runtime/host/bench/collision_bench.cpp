// The collision pass at scale: n moving instances with rectangle masks, half
// of one object and half of another, the two objects with collision events
// against each other. Each step moves every instance and finds the touching
// pairs and runs their events: through the collision tree (the real pass),
// by looking at every pair of instances, and by testing every pair of the
// two objects' instances. The room grows
// with n so the crowding stays the same.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "runtime/core/chash.h"
#include "runtime/core/error_report.h"
#include "runtime/core/instance.h"
#include "runtime/data/game_image.h"
#include "runtime/host/game_data.h"
#include "runtime/host/runtime_install.h"
#include "runtime/script/code.h"
#include "runtime/script/compiled_code.h"
#include "runtime/script/console_log.h"
#include "runtime/sprite/sprite.h"
#include "runtime/sprite/sprite_table.h"
#include "runtime/world/collision.h"
#include "runtime/world/event_dispatch.h"
#include "runtime/world/event_passes.h"
#include "runtime/world/game_object.h"
#include "runtime/world/instance_registry.h"
#include "runtime/world/room.h"
#include "runtime/world/room_lifecycle.h"
#include "runtime/world/run_state.h"
#include "tools/packgame/chunk_writers.h"

namespace {

const CompiledScriptEntry kEntries[] = {{nullptr, nullptr, nullptr}};
NameIdRecord* kNoRecords[] = {nullptr};
const CompiledCodeInfo kProgram{nullptr, 0, 0, 0, 0, kNoRecords, kNoRecords, kEntries, nullptr};

// Two objects whose collision events (without code) name each other.
void LoadTwoObjects() {
    static bool loaded = false;
    if (loaded) return;
    loaded = true;
    HostLog_SetSink([](HostConsole, const char*) {});
    Runtime_InstallAll();
    Code_SetCompiledCode(&kProgram);
    Code_CreateCompiledCodeInfo();
    FormWriter writer;
    GameHeader header;
    header.version = 15;
    header.configName = "Default";
    header.gameName = "bench";
    header.displayName = "Bench";
    header.roomOrder = {0};
    Pack_GEN8(writer, header);
    std::vector<ObjectSource> objects(2);
    for (int i = 0; i < 2; ++i) {
        objects[size_t(i)].present = true;
        objects[size_t(i)].name = i == 0 ? "obj_a" : "obj_b";
        objects[size_t(i)].events.resize(5);
        EventSource event;
        event.number = uint32_t(1 - i);
        objects[size_t(i)].events[4].push_back(event);
    }
    Pack_OBJT(writer, objects, header.version);
    GameData_SetImage(writer.Finish());
    if (!Code_Load(g_pGameData, g_GameDataSize) || !LoadGameData()) std::abort();
    ObjectLists_Build();
    if (!g_InstanceHash) g_InstanceHash = new CHash(16384);
}

int32_t SquareSprite() {
    static int32_t index = -1;
    if (index >= 0) return index;
    index = Sprite_AddEmpty();
    CSprite* s = Sprite_Get(index);
    s->m_numFrames = 1;
    s->m_width = s->m_height = 16;
    s->m_bboxLeft = s->m_bboxTop = 0;
    s->m_bboxRight = s->m_bboxBottom = 15;
    s->m_collisionKind = 0;
    return index;
}

struct Scene {
    CRoom room;
    std::vector<CInstance*> a, b, all;
    std::vector<float> vx, vy;
    float side;
    std::mt19937 rng{7};

    explicit Scene(int n) : side(2000.0f * std::sqrt(float(n) / 5000.0f)) {
        LoadTwoObjects();
        g_pCurrentRoom = &room;
        Collision_ResetTree();
        std::uniform_real_distribution<float> pos(0, side), speed(-3, 3);
        for (int i = 0; i < n; ++i) {
            CInstance* instance = Room_CreateInstance(&room, pos(rng), pos(rng), i % 2);
            instance->SetSpriteIndex(SquareSprite());
            (i % 2 ? b : a).push_back(instance);
            all.push_back(instance);
            vx.push_back(speed(rng));
            vy.push_back(speed(rng));
        }
    }
    ~Scene() {
        for (CInstance* instance : all) {
            Room_RemoveInstance(&room, instance);
            delete instance;
        }
        Collision_ResetTree();
        g_pCurrentRoom = nullptr;
    }
    void Move() {
        for (size_t i = 0; i < all.size(); ++i) {
            CInstance* instance = all[i];
            float x = instance->m_x + vx[i], y = instance->m_y + vy[i];
            if (x < 0 || x > side) vx[i] = -vx[i];
            if (y < 0 || y > side) vy[i] = -vy[i];
            instance->m_xprevious = instance->m_x, instance->m_yprevious = instance->m_y;
            instance->SetPosition(x, y);
        }
    }
};

void BM_CollisionPassWithTree(benchmark::State& state) {
    Scene scene(int(state.range(0)));
    scene.Move();
    Collision_Process();
    for (auto _ : state) {
        scene.Move();
        Collision_Process();
    }
    state.SetComplexityN(state.range(0));
}

// Without the tree: every pair of instances is looked at, and the pairs
// whose objects have a collision event are tested (the boxes are brought up
// to date once per step first, as the tree's pass does).
bool PairHasEvent(const CInstance* a, const CInstance* b) {
    return a->m_pObject->GetEvent(EVENT_COLLISION, b->m_objectIndex) ||
           b->m_pObject->GetEvent(EVENT_COLLISION, a->m_objectIndex);
}

void TouchingPairs(Scene& scene, bool everyPair, int64_t& pairs) {
    scene.Move();
    for (CInstance* instance : scene.all) Collision_ComputeBoundingBox(instance, false);
    auto handle = [&pairs](CInstance* a, CInstance* b) {
        if (!Collision_Instance(a, b, false)) return;
        ++pairs;
        PerformEventSafe(a, b, EVENT_COLLISION, b->m_objectIndex);
        PerformEventSafe(b, a, EVENT_COLLISION, a->m_objectIndex);
    };
    if (everyPair) {
        for (size_t i = 0; i < scene.all.size(); ++i)
            for (size_t j = i + 1; j < scene.all.size(); ++j)
                if (PairHasEvent(scene.all[i], scene.all[j])) handle(scene.all[i], scene.all[j]);
        return;
    }
    for (CInstance* a : scene.a)
        for (CInstance* b : scene.b) handle(a, b);
}

void BM_CollisionPassBruteForce(benchmark::State& state) {
    Scene scene(int(state.range(0)));
    int64_t pairs = 0;
    for (auto _ : state) TouchingPairs(scene, true, pairs);
    benchmark::DoNotOptimize(pairs);
    state.SetComplexityN(state.range(0));
}

// The same knowing which two objects collide: only their instances' pairs.
void BM_CollisionPassBruteForceTwoObjects(benchmark::State& state) {
    Scene scene(int(state.range(0)));
    int64_t pairs = 0;
    for (auto _ : state) TouchingPairs(scene, false, pairs);
    benchmark::DoNotOptimize(pairs);
    state.SetComplexityN(state.range(0));
}

BENCHMARK(BM_CollisionPassWithTree)->RangeMultiplier(2)->Range(625, 5000)->Unit(benchmark::kMicrosecond)->Complexity(benchmark::oNLogN);
BENCHMARK(BM_CollisionPassBruteForce)->RangeMultiplier(2)->Range(625, 5000)->Unit(benchmark::kMicrosecond)->Complexity(benchmark::oNSquared);
BENCHMARK(BM_CollisionPassBruteForceTwoObjects)->RangeMultiplier(2)->Range(625, 5000)->Unit(benchmark::kMicrosecond)->Complexity(benchmark::oNSquared);

// A fixed number of the tree pass's steps with no timing, for counts that
// the machine's load does not change: valgrind --tool=callgrind
// collision_bench --steps=40 [instances, 5000 by default].
int RunSteps(int steps, int n) {
    Scene scene(n);
    scene.Move();
    Collision_Process();
    for (int i = 0; i < steps; ++i) {
        scene.Move();
        Collision_Process();
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 2 && std::strncmp(argv[1], "--steps=", 8) == 0)
        return RunSteps(std::atoi(argv[1] + 8), argc >= 3 ? std::atoi(argv[2]) : 5000);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
