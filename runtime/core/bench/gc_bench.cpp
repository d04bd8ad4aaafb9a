// The collector under a steady load: every simulated frame makes structs
// (with a number, a string and a child struct) and arrays (numbers and a
// string), keeps some of them in a long-lived root for a while, drops the rest
// at once, and ends with one collector slice. Reports the time of a slice
// (mean, 99th percentile, worst) against the marking budget, the peak of live
// objects in each half of the measured frames, and the heap in use at the
// start and the end of them.
//
// Built with the project, never run by the tests: run build/runtime/core/gc_bench by hand.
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
// A lively game (a few hundred short-lived objects a frame) and a heavy one.
constexpr Load kLoads[] = {{2000, 100, 10, 20}, {20000, 400, 40, 200}};
constexpr int kSlotBase = 100000;
constexpr int kMemberX = 100001, kMemberName = 100002, kMemberChild = 100003;

int64_t NowMicros() {
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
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
    GC_RequestUseThread(useThread);
    GC_SetTargetFrameTime(100);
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
    int64_t heapStart = 0, heapFree = 0, heapPeak = 0;
    MemoryManager_HeapStats(&heapStart, &heapFree, &heapPeak);
    // The live count swings with every sweep; its peaks tell whether memory stays flat.
    int32_t peakLive[2] = {0, 0};
    std::vector<int64_t> slices;
    slices.reserve(20000);
    int generationCount[GC_GENERATION_COUNT] = {};
    for (auto _ : state) {
        Frame(load, root, frame++, &seed);
        const int64_t start = NowMicros();
        GC_Collect(-1);
        slices.push_back(NowMicros() - start);
        if (GC_CollectedThisFrame()) ++generationCount[GC_GenerationCollected()];
        int32_t& peak = peakLive[slices.size() * 2 > (size_t)state.max_iterations];
        peak = std::max(peak, GCObjectTable::LiveCount());
    }
    int64_t heapEnd = 0;
    MemoryManager_HeapStats(&heapEnd, &heapFree, &heapPeak);

    std::vector<int64_t> sorted = slices;
    std::sort(sorted.begin(), sorted.end());
    int64_t total = 0;
    for (int64_t s : slices) total += s;
    state.counters["slice_mean_us"] = (double)total / (double)slices.size();
    state.counters["slice_p99_us"] = (double)sorted[sorted.size() * 99 / 100];
    state.counters["slice_worst_us"] = (double)sorted.back();
    state.counters["peak_live_first_half"] = peakLive[0];
    state.counters["peak_live_second_half"] = peakLive[1];
    state.counters["heap_start_MB"] = (double)heapStart / 1048576.0;
    state.counters["heap_end_MB"] = (double)heapEnd / 1048576.0;
    for (int g = 0; g < 4; ++g) state.counters["collections_gen" + std::to_string(g)] = generationCount[g];

    GC_Collect(4);
    GC_StopThread();
    GC_RequestUseThread(true);
}

BENCHMARK(BM_CollectorSlices)
    ->ArgsProduct({{1, 0}, {0, 1}})
    ->ArgNames({"thread", "heavy"})
    ->Iterations(10000)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
