// Small allocations and frees through the memory manager against the C
// library, on one thread and on eight. Built with the project, never run by
// the tests: run build/runtime/core/core_bench by hand.
#include <cstdlib>

#include <benchmark/benchmark.h>

#include "runtime/core/memory_manager.h"

namespace {

constexpr int kBatch = 64;

void BM_ManagerAllocFree(benchmark::State& state) {
    MemoryManager::Init();
    size_t size = (size_t)state.range(0);
    void* blocks[kBatch];
    for (auto _ : state) {
        for (void*& b : blocks) b = MemoryManager::Alloc(size, __FILE__, __LINE__, false);
        benchmark::DoNotOptimize(blocks);
        for (void* b : blocks) MemoryManager::Free(b);
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}

void BM_MallocFree(benchmark::State& state) {
    size_t size = (size_t)state.range(0);
    void* blocks[kBatch];
    for (auto _ : state) {
        for (void*& b : blocks) b = std::malloc(size);
        benchmark::DoNotOptimize(blocks);
        for (void* b : blocks) std::free(b);
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}

#define SIZES RangeMultiplier(2)->Range(8, 512)
BENCHMARK(BM_ManagerAllocFree)->SIZES;
BENCHMARK(BM_MallocFree)->SIZES;
BENCHMARK(BM_ManagerAllocFree)->SIZES->Threads(8)->UseRealTime();
BENCHMARK(BM_MallocFree)->SIZES->Threads(8)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
