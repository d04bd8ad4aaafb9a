// The mixer under a game's load: 64 looping voices split over two buses,
// each bus running an eight-band EQ and a reverb, mixed in blocks of 1,024
// stereo frames at 48 kHz. The figure that matters is the time of one block
// against the block's own duration (21.3 ms): the share of one core the mix
// takes. Not run by the tests.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "runtime/audio/al.h"
#include "runtime/audio/audio_device.h"
#include "runtime/audio/audio_effect.h"
#include "runtime/audio/audio_effect_classes.h"
#include "runtime/audio/mixer.h"
#include "runtime/audio/mixer_bus.h"

namespace {

constexpr int32_t kFrames = 1024;
constexpr int32_t kRate = 48000;

int32_t Effect(AudioEffectType type, std::vector<double> parameters) {
    parameters.resize(8, 0.0);
    return MixerBusGraph_CreateEffect(int32_t(type), parameters.data());
}

// An EQ with its eight bands as a script's default EQ has them.
int32_t Equaliser() {
    const int32_t eq = Effect(AudioEffectType::EQ, {0});
    const int32_t bands[8] = {
        Effect(AudioEffectType::HPF2, {0, 10, 1}),           Effect(AudioEffectType::LoShelf, {0, 200, 1, 3.98}),
        Effect(AudioEffectType::PeakEQ, {0, 500, 1, 0.063}), Effect(AudioEffectType::PeakEQ, {0, 1000, 1, 1}),
        Effect(AudioEffectType::PeakEQ, {0, 2000, 1, 1}),    Effect(AudioEffectType::PeakEQ, {0, 3000, 1, 1}),
        Effect(AudioEffectType::HiShelf, {0, 5000, 1, 7.94}), Effect(AudioEffectType::LPF2, {0, 20000, 1}),
    };
    auto eqEffect = std::static_pointer_cast<EQEffect>(MixerBusGraph_FindEffect(eq));
    for (int32_t i = 0; i < 8; ++i) eqEffect->SetBand(i, MixerBusGraph_FindEffect(bands[i]));
    return eq;
}

void BM_MixBlock(benchmark::State& state) {
    const int32_t voices = int32_t(state.range(0));
    ALCdevice_struct device;
    device.format = AL_FORMAT_STEREO_FLOAT32;
    device.frequency = kRate;
    Mixer_InitPanning(&device);
    ALCcontext* context = alcCreateContext(&device);
    alcMakeContextCurrent(context);
    MixerBusGraph_Create();

    AudioEmitter emitters[2];
    MixerBus* buses[2];
    for (int32_t b = 0; b < 2; ++b) {
        buses[b] = MixerBusGraph_FindBus(MixerBusGraph_CreateBus());
        MixerBus_SetSlot(buses[b], 0, MixerBusGraph_FindEffect(Equaliser()));
        MixerBus_SetSlot(buses[b], 1, MixerBusGraph_FindEffect(Effect(AudioEffectType::Reverb1, {0, 0.7, 0.1, 0.35})));
        MixerBusGraph_RouteEmitter(&emitters[b], buses[b]);
    }

    // A second of a tone per voice, each at its own pitch so the resampler works.
    std::vector<int16_t> pcm(kRate);
    for (int32_t i = 0; i < kRate; ++i) pcm[size_t(i)] = int16_t(8000 * std::sin(2 * 3.14159265 * 220 * i / kRate));
    uint32_t buffer = 0;
    alGenBuffers(1, &buffer);
    alBufferData(buffer, AL_FORMAT_MONO16, pcm.data(), int32_t(pcm.size() * sizeof(int16_t)), kRate);
    std::vector<uint32_t> sources(static_cast<size_t>(voices));
    alGenSources(voices, sources.data());
    for (int32_t v = 0; v < voices; ++v) {
        const uint32_t s = sources[size_t(v)];
        alSourcei(s, AL_BUFFER, int32_t(buffer));
        alSourcei(s, AL_LOOPING, 1);
        alSourcef(s, AL_GAIN, 0.05f);
        alSourcef(s, AL_PITCH, 0.75f + 0.01f * float(v));
        alSourcei(s, AL_SOURCE_NONSPATIAL, 1);
        alSourceBus(s, buses[v % 2]);
        alSourcePlay(s);
    }

    std::vector<float> out(size_t(kFrames) * 2);
    // The tail: the voices stop after a second and the buses ring out into
    // silence, where the effects' state decays towards zero.
    const bool tail = state.range(1) != 0;
    if (tail) {
        for (int32_t i = 0; i < kRate / kFrames; ++i) {
            Mixer_MixDevice(&device, out.data(), kFrames);
            Mixer_AdvanceSources(&device, kFrames);
        }
        for (uint32_t s : sources) alSourceStop(s);
        for (int32_t i = 0; i < 20 * kRate / kFrames; ++i) {
            Mixer_MixDevice(&device, out.data(), kFrames);
            Mixer_AdvanceSources(&device, kFrames);
        }
    }
    for (auto _ : state) {
        Mixer_MixDevice(&device, out.data(), kFrames);
        Mixer_AdvanceSources(&device, kFrames);
        benchmark::DoNotOptimize(out.data());
    }
    // Share of the block's duration spent mixing it, in percent of one core.
    state.counters["core_pct"] = benchmark::Counter(
        double(kFrames) / double(kRate) / 100.0, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);

    alDeleteSources(voices, sources.data());
    alDeleteBuffers(1, &buffer);
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(context);
    MixerBusGraph_Destroy();
}
BENCHMARK(BM_MixBlock)->Args({64, 0})->Args({64, 1})->ArgNames({"voices", "tail"})->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
