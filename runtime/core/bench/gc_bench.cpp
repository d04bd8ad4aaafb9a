// The collector under a steady load: every simulated frame makes structs
// (with a number, a string and a child struct) and arrays (numbers and a
// string), keeps some of them in a long-lived root for a while, drops the rest
// at once, and ends with one collector slice. Reports the time of a slice
// (mean, percentiles, worst, and how many ran past twice the 100 us budget)
// in wall-clock and in the main thread's CPU time, and, for each half of the
// measured frames, the peak of live objects and of the heap in use.
//
// A slice can only be as steady as the machine: the benchmark first spins on
// the clock for two seconds and reports the longest gap and how many gaps
// passed 200 us, stalls that no code of ours caused.
//
// Built with the project, never run by the tests: run build/runtime/core/gc_bench by hand.
#include <time.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include <benchmark/benchmark.h>

#include "runtime/core/array.h"
#include "runtime/core/gc.h"
#include "runtime/core/memory_manager.h"
#include "runtime/core/object.h"

namespace {

// A load: long-lived objects the root keeps, structs and arrays made each
// frame, and how many of the structs replace one of the root's objects.
struct Load {
    int rootSlots;
    int structsPerFrame;
    int arraysPerFrame;
    int keptPerFrame;
};
// A lively game (about a hundred short-lived objects a frame), a busy one
// (about two hundred: the collector then needs most of its budget) and an
// overload (nearly nine hundred a frame with ten times the long-lived
// objects, well past what the budget carries).
constexpr Load kLoads[] = {{2000, 50, 5, 10}, {2000, 100, 10, 20}, {20000, 400, 40, 200}};
constexpr const char* kLoadNames[] = {"lively", "busy", "overload"};
constexpr int64_t kBudget = 100;
constexpr int kSlotBase = 100000;
constexpr int kMemberX = 100001, kMemberName = 100002, kMemberChild = 100003;

int64_t NowMicros() {
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

int64_t ThreadCpuMicros() {
    timespec now;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return (int64_t)now.tv_sec * 1000000 + now.tv_nsec / 1000;
}

// Spins on the clock: the longest gap between two reads, and how many gaps
// passed 200 us, in two seconds.
void MachineStalls(int64_t* worst, int64_t* over) {
    *worst = *over = 0;
    const int64_t start = NowMicros();
    int64_t previous = start;
    for (int64_t now = start; now - start < 2000000; now = NowMicros()) {
        const int64_t gap = now - previous;
        *worst = std::max(*worst, gap);
        if (gap > 2 * kBudget) ++*over;
        previous = now;
    }
}

struct Percentiles {
    double mean;
    int64_t p99, p999, worst, over;
};

Percentiles Summarise(std::vector<int64_t> values) {
    std::sort(values.begin(), values.end());
    Percentiles p{};
    int64_t total = 0;
    for (int64_t v : values) {
        total += v;
        if (v > 2 * kBudget) ++p.over;
    }
    p.mean = (double)total / (double)values.size();
    p.p99 = values[values.size() * 99 / 100];
    p.p999 = values[values.size() * 999 / 1000];
    p.worst = values.back();
    return p;
}

QVObjectBase* NewStruct(int frame) {
    QVObjectBase* object = QVObjectBase::Allocate(0, VALUE_UNSET, OBJECT_KIND_STRUCT, false);
    *object->GetMemberRef(kMemberX) = (double)frame;
    RValue_SetString(object->GetMemberRef(kMemberName), "a struct of the benchmark");
    QVObjectBase* child = QVObjectBase::Allocate(0, VALUE_UNSET, OBJECT_KIND_STRUCT, false);
    *child->GetMemberRef(kMemberX) = 1.0;
    RValue* link = object->GetMemberRef(kMemberChild);
    link->pObj = child;
    link->kind = VALUE_STRUCT;
    GC_WriteBarrier(object, child);
    return object;
}

void NewArray(RValue* out, int frame) {
    for (int i = 0; i < 16; ++i) *RValue_ArrayWriteRef(out, i) = (double)(frame + i);
    RValue_SetString(RValue_ArrayWriteRef(out, 16), "an element");
}

// Stores a value into a root slot the way the runtime does: counted copy,
// write target named, barrier applied by the copy.
void Keep(QVObjectBase* root, int slot, const RValue& value) {
    GCRootsScope target(root);
    *root->GetMemberRef(kSlotBase + 10 + slot) = value;
}

void Frame(const Load& load, QVObjectBase* root, int frame, uint32_t* seed) {
    for (int i = 0; i < load.structsPerFrame; ++i) {
        QVObjectBase* object = NewStruct(frame);
        if (i < load.keptPerFrame) {
            RValue value;
            value.kind = VALUE_STRUCT;
            value.pObj = object;
            *seed = *seed * 1664525u + 1013904223u;
            Keep(root, (int)(*seed % load.rootSlots), value);
        }
    }
    for (int i = 0; i < load.arraysPerFrame; ++i) {
        RValue array;
        NewArray(&array, frame);
        if (i % 4 == 0) {
            *seed = *seed * 1664525u + 1013904223u;
            Keep(root, (int)(*seed % load.rootSlots), array);
        }
    }
}

void BM_CollectorSlices(benchmark::State& state) {
    const bool useThread = state.range(0) != 0;
    const Load& load = kLoads[state.range(1)];
    state.SetLabel(kLoadNames[state.range(1)]);
    MemoryManager::Init();  // the program starts its pools first thing
    int64_t machineWorst = 0, machineOver = 0;
    MachineStalls(&machineWorst, &machineOver);
    GC_RequestUseThread(useThread);
    GC_SetTargetFrameTime(kBudget);
    GC_SetFramesPerSecond(1000);  // the simulated frames are about a millisecond
    GC_StartThread();
    GC_SetAllocGeneration(4);
    QVObjectBase* root = QVObjectBase::Allocate(0, VALUE_UNSET, OBJECT_KIND_STRUCT, false);
    GC_SetAllocGeneration(0);
    uint32_t seed = 12345;
    int frame = 0;
    // Warm up until the root is full and the generations have settled.
    for (; frame < 2000; ++frame) {
        Frame(load, root, frame, &seed);
        GC_Collect(-1);
    }
    // The live count and the heap swing with every sweep; their peaks in each
    // half tell whether memory stays flat.
    int32_t peakLive[2] = {0, 0};
    double peakHeap[2] = {0, 0};
    std::vector<int64_t> slices, cpu;
    slices.reserve(20000);
    cpu.reserve(20000);
    int generationCount[GC_GENERATION_COUNT] = {};
    for (auto _ : state) {
        Frame(load, root, frame++, &seed);
        const int64_t start = NowMicros();
        const int64_t cpuStart = ThreadCpuMicros();
        GC_Collect(-1);
        cpu.push_back(ThreadCpuMicros() - cpuStart);
        slices.push_back(NowMicros() - start);
        if (GC_CollectedThisFrame()) ++generationCount[GC_GenerationCollected()];
        const int half = slices.size() * 2 > (size_t)state.max_iterations;
        peakLive[half] = std::max(peakLive[half], GCObjectTable::LiveCount());
        if (slices.size() % 50 == 0) {
            int64_t used = 0, free = 0, peak = 0;
            MemoryManager_HeapStats(&used, &free, &peak);
            peakHeap[half] = std::max(peakHeap[half], (double)used / 1048576.0);
        }
    }

    const Percentiles wall = Summarise(slices);
    const Percentiles onCpu = Summarise(cpu);
    state.counters["slice_mean_us"] = wall.mean;
    state.counters["slice_p99_us"] = (double)wall.p99;
    state.counters["slice_p999_us"] = (double)wall.p999;
    state.counters["slice_worst_us"] = (double)wall.worst;
    state.counters["slices_over_2x"] = (double)wall.over;
    state.counters["cpu_p999_us"] = (double)onCpu.p999;
    state.counters["cpu_worst_us"] = (double)onCpu.worst;
    state.counters["cpu_over_2x"] = (double)onCpu.over;
    state.counters["machine_worst_gap_us"] = (double)machineWorst;
    state.counters["machine_gaps_over_2x"] = (double)machineOver;
    state.counters["peak_live_first_half"] = peakLive[0];
    state.counters["peak_live_second_half"] = peakLive[1];
    state.counters["peak_heap_first_half_MB"] = peakHeap[0];
    state.counters["peak_heap_second_half_MB"] = peakHeap[1];
    for (int g = 0; g < 4; ++g) state.counters["collections_gen" + std::to_string(g)] = generationCount[g];

    GC_Collect(4);
    GC_StopThread();
    GC_RequestUseThread(true);
}

BENCHMARK(BM_CollectorSlices)
    ->ArgsProduct({{1, 0}, {0, 1, 2}})
    ->ArgNames({"thread", "load"})
    ->Iterations(10000)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
