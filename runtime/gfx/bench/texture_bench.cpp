// A frame of 10,000 textured 26 x 37 quads (sprite-sized texture page
// entries) drawn into an 800 x 600 target: how much of the frame the CPU
// spends before the GPU (the quads' vertices written into the batch, states
// applied, the batch uploaded and its draw issued) against the whole frame
// until the GPU has finished it.
//
// Counters per frame: cpu_ms, the main thread's CPU time up to the issued
// draw; submit_ms, the wall-clock time of the same; frame_ms, the wall-clock
// time until the GPU is done (the benchmark's own time). Headless runs draw
// on Mesa's software rasteriser, whose threads make the GPU side.
//
// Built with the project, never run by the tests: run build/runtime/gfx/gfx_bench by hand.
#include <time.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <benchmark/benchmark.h>

#include "platform/gpu.h"
#include "platform/window.h"
#include "runtime/core/timing.h"
#include "runtime/gfx/display.h"
#include "runtime/gfx/native_texture.h"
#include "runtime/gfx/texture.h"
#include "runtime/gfx/vertex_batch.h"
#include "runtime/window/runner_block.h"
#include "runtime/window/window_services.h"

namespace {

constexpr int32_t kWidth = 800, kHeight = 600, kQuads = 10000;

double ThreadCpuMs() {
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

double WallMs() {
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

// An offscreen window of the target's size with graphics started; false
// when the machine has no way to make one.
bool StartGraphics() {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    Timing_Init();
    if (!PlatVideo_Init()) return false;
    PlatWindowDesc desc;
    desc.title = "gfx_bench";
    desc.width = kWidth;
    desc.height = kHeight;
    desc.hidden = true;
    uint64_t window = PlatWindow_Create(desc);
    if (!window) return false;
    *g_pRunnerBlock = kInitialRunnerBlock;
    g_pRunnerBlock->clientWidth = kWidth;
    g_pRunnerBlock->clientHeight = kHeight;
    g_pRunnerBlock->window = window;
    return GR_D3D_Init(window, kWidth, kHeight, 0x4000) && Start_Frame();
}

void BM_TexturedQuads(benchmark::State& state) {
    if (!StartGraphics()) {
        state.SkipWithError("no graphics device");
        return;
    }
    // A 64 x 64 page holding one 26 x 37 image, drawn as a texture page entry.
    std::vector<uint32_t> pixels(64 * 64, 0xFF3080C0u);
    int32_t page = GR_Texture_Create_From_Data(64, 64, reinterpret_cast<const uint8_t*>(pixels.data()),
                                               int32_t(pixels.size() * 4), SURFACE_RGBA8UNORM);
    TPE tpe{2, 2, 26, 37, 0, 0, 26, 37, 26, 37, int16_t(page)};
    std::vector<float> xs(kQuads), ys(kQuads);
    for (int32_t i = 0; i < kQuads; ++i) xs[i] = float((i * 37) % (kWidth - 26)), ys[i] = float((i * 53) % (kHeight - 37));

    double cpu = 0, submit = 0, frame = 0;
    for (auto _ : state) {
        double w0 = WallMs(), c0 = ThreadCpuMs();
        Graphics::Clear(0xFF000000u, 1.0f, 0, 7);
        for (int32_t i = 0; i < kQuads; ++i) GR_Texture_Draw_TPE(&tpe, 0, 0, xs[i], ys[i], 1, 1, 0, 0xFFFFFF, 1);
        Graphics::Flush();
        double w1 = WallMs(), c1 = ThreadCpuMs();
        PlatGpu_Finish();
        double w2 = WallMs();
        cpu += c1 - c0;
        submit += w1 - w0;
        frame += w2 - w0;
        state.SetIterationTime((w2 - w0) / 1e3);
    }
    double n = double(state.iterations());
    state.counters["cpu_ms"] = cpu / n;
    state.counters["submit_ms"] = submit / n;
    state.counters["frame_ms"] = frame / n;
    state.counters["quads"] = kQuads;
    GR_Texture_Free(page);
    GR_D3D_Shutdown();
    PlatVideo_Quit();
}
BENCHMARK(BM_TexturedQuads)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
