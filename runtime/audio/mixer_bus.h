// The mixer bus graph. Sources are added into the buffer of their bus; after
// the sources of a block, every bus runs its eight effect slots and its gain
// and is added into the master bus, which runs its own and becomes the block.
//
// One recursive lock guards the graph. The mixer holds it for a whole block,
// and every change of buses, routing or slots takes it, so none lands in the
// middle of a block. It is always taken before an audio context's lock.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "runtime/audio/audio_effect.h"

// Interleaved f32 frames: sample (c, f) is data[c + f * channels].
class AudioBuffer {
public:
    AudioBuffer() = default;
    AudioBuffer(const AudioBuffer&) = delete;
    AudioBuffer& operator=(const AudioBuffer&) = delete;
    virtual ~AudioBuffer();
    // Keeps the allocation while it is large enough in both dimensions.
    virtual void ResizeAndClear(int32_t channels, int32_t frames);

    float* data = nullptr;
    int32_t channelCapacity = 0;
    int32_t frameCapacity = 0;
    int32_t channels = 0;
    int32_t frames = 0;
};

// An emitter as the graph routes it; the emitter module keeps the rest.
struct AudioEmitter {
    struct MixerBus* bus = nullptr;
};

struct MixerBus {
    int32_t id = 0;
    uint8_t bypass = 0;
    GainEffect gain;
    std::shared_ptr<AudioEffect> slots[8];
    AudioBuffer buffer;
    std::vector<AudioEmitter*> emitters;
};

struct MixerBusGraph {
    std::unique_ptr<MixerBus> master;
    std::vector<std::unique_ptr<MixerBus>> buses;
    AudioBuffer scratch;
    std::unordered_map<int32_t, std::shared_ptr<AudioEffect>> effects;
    std::recursive_mutex lock;
};

// The one graph of the audio engine, made at its start-up.
extern std::atomic<MixerBusGraph*> g_MixerBusGraph;
MixerBusGraph* MixerBusGraph_Create();
void MixerBusGraph_Destroy();

int32_t MixerBusGraph_CreateBus();
void MixerBusGraph_DeleteBus(MixerBus* bus);
MixerBus* MixerBusGraph_FindBus(int32_t id);
MixerBus* MixerBusGraph_Master();
void MixerBusGraph_RouteEmitter(AudioEmitter* emitter, MixerBus* bus);
void MixerBusGraph_RouteEmitterToMaster(AudioEmitter* emitter);

// Effects are made by AudioEffect_Create unless a test puts a factory of its
// own in its place (null restores it); -1 when nothing is made.
using AudioEffectFactory = std::shared_ptr<AudioEffect> (*)(int32_t type, const double* parameters);
AudioEffectFactory MixerBusGraph_SetEffectFactory(AudioEffectFactory factory);
int32_t MixerBusGraph_CreateEffect(int32_t type, const double* parameters);
std::shared_ptr<AudioEffect> MixerBusGraph_FindEffect(int32_t id);
void MixerBusGraph_DeleteEffect(int32_t id);
// Adds an effect made elsewhere to the map under its id.
void MixerBusGraph_AddEffect(std::shared_ptr<AudioEffect> effect);

std::shared_ptr<AudioEffect> MixerBus_GetSlot(MixerBus* bus, int32_t slot);
void MixerBus_SetSlot(MixerBus* bus, int32_t slot, std::shared_ptr<AudioEffect> effect);
bool MixerBus_GetBypass(const MixerBus* bus);
void MixerBus_SetBypass(MixerBus* bus, bool bypass);
float MixerBus_GetGain(const MixerBus* bus);
void MixerBus_SetGain(MixerBus* bus, float gain);

// Called when an emitter's bus changes, so its voices' sources follow it.
using MixerEmitterRoutedHook = void (*)(AudioEmitter* emitter, MixerBus* bus);
MixerEmitterRoutedHook MixerBusGraph_SetEmitterRoutedHook(MixerEmitterRoutedHook hook);

void MixerBusGraph_Prepare(int32_t sourceChannels, int32_t outputChannels, int32_t frames);
void MixerBusGraph_Process(float* output, int32_t channels, int32_t frames);
