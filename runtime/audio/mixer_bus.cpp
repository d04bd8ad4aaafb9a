// Buses, effect slots and the per-block pass of the bus graph.
#include "runtime/audio/mixer_bus.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <utility>

#include "runtime/audio/al.h"

// Owns the bus graph and runs it once per block. MixerBusGraph_Prepare sizes and clears the
// buffers, the mixer then adds its sources into them, and MixerBusGraph_Process runs the effects
// and sums every bus through the master into the output. Those two take no lock themselves and
// count on the caller holding the graph's lock, while routing, slot and bus changes take it on
// their own. Functions that find no graph do nothing or return an empty result.
std::atomic<MixerBusGraph*> g_MixerBusGraph{nullptr};

namespace {

int32_t s_nextBusId = 0;
AudioEffectFactory s_effectFactory = AudioEffect_Create;
MixerEmitterRoutedHook s_routedHook = nullptr;

using Lock = std::lock_guard<std::recursive_mutex>;

std::unique_ptr<MixerBus> NewBus() {
    auto bus = std::make_unique<MixerBus>();
    // Ids count up and are not reused while a graph lives. MixerBusGraph_Create resets the
    // counter, so the master gets 0.
    bus->id = s_nextBusId++;
    return bus;
}

// Works in place: the slots run in index order, each on the output of the one before, and the bus
// gain comes last.
void RunEffects(MixerBus* bus) {
    AudioBuffer& b = bus->buffer;
    for (auto& slot : bus->slots)
        if (slot) slot->Run(b.data, b.channels, b.frames);
    bus->gain.Run(b.data, b.channels, b.frames);
}

void AddInto(float* dst, const AudioBuffer& src, int32_t channels, int32_t frames) {
    if (!dst || !src.data) return;
    // Counts samples, not frames, so both sides need the same channel count for the samples to
    // line up. The smaller size wins, which keeps the loop inside both buffers.
    const int32_t n = std::min(channels * frames, src.channels * src.frames);
    for (int32_t i = 0; i < n; ++i) dst[i] += src.data[i];
}

}  // namespace

AudioBuffer::~AudioBuffer() { AudioAlignedFree(data); }

void AudioBuffer::ResizeAndClear(int32_t newChannels, int32_t newFrames) {
    if (newChannels < 0) newChannels = 0;
    if (newFrames < 0) newFrames = 0;
    // Both dimensions are compared, not their product. A buffer made for 8 channels of 256 frames
    // is replaced when 2 channels of 1024 are asked for, though both hold 2048 samples.
    if (channelCapacity < newChannels || frameCapacity < newFrames) {
        AudioAlignedFree(data);
        data = static_cast<float*>(
            AudioAlignedAlloc(sizeof(float) * static_cast<size_t>(newChannels) * newFrames, 16));
        // A failed allocation leaves a valid empty buffer with zero capacity, so the next call
        // tries again.
        channelCapacity = data ? newChannels : 0;
        frameCapacity = data ? newFrames : 0;
        if (!data) newChannels = newFrames = 0;
    }
    channels = newChannels;
    frames = newFrames;
    if (data) std::memset(data, 0, sizeof(float) * static_cast<size_t>(channels) * frames);
}

MixerBusGraph* MixerBusGraph_Create() {
    MixerBusGraph_Destroy();
    s_nextBusId = 0;
    auto* graph = new MixerBusGraph;
    graph->master = NewBus();
    // Published only once the master exists, so whoever sees the graph also finds its master bus.
    g_MixerBusGraph = graph;
    return graph;
}

void MixerBusGraph_Destroy() {
    // The pointer is cleared before the delete, so later lookups find no graph. Bus pointers
    // handed out earlier end with it.
    delete g_MixerBusGraph.exchange(nullptr);
}

MixerBus* MixerBusGraph_Master() {
    MixerBusGraph* g = g_MixerBusGraph;
    return g ? g->master.get() : nullptr;
}

int32_t MixerBusGraph_CreateBus() {
    MixerBusGraph* g = g_MixerBusGraph;
    if (!g) return -1;
    Lock lock(g->lock);
    g->buses.push_back(NewBus());
    return g->buses.back()->id;
}

void MixerBusGraph_DeleteBus(MixerBus* bus) {
    MixerBusGraph* g = g_MixerBusGraph;
    // The master cannot be deleted: it is where the emitters and sources of deleted buses go.
    if (!g || !bus || bus == g->master.get()) return;
    Lock lock(g->lock);
    auto it = std::find_if(g->buses.begin(), g->buses.end(), [&](auto& b) { return b.get() == bus; });
    if (it == g->buses.end()) return;
    // A copy, because rerouting an emitter erases it from bus->emitters during the walk. The
    // rerouting also takes the graph's lock again, which works because the lock is recursive.
    std::vector<AudioEmitter*> routed = bus->emitters;
    for (AudioEmitter* e : routed) MixerBusGraph_RouteEmitterToMaster(e);
    // A source routed straight to the bus must not keep a pointer to it: it
    // falls back to the master bus like the emitters.
    if (ALCcontext* c = alcGetCurrentContext()) {
        std::lock_guard<std::recursive_mutex> contextLock(c->lock);
        for (SourceRecord* s = c->sourceHead; s; s = s->next)
            if (s->bus == bus) s->bus = nullptr;
        // Free sources are cleared as well, or one taken into use again could still point at the
        // deleted bus.
        for (SourceRecord* s = c->freeSources; s; s = s->next)
            if (s->bus == bus) s->bus = nullptr;
    }
    // Last, since this frees the bus that the loops above compare against.
    g->buses.erase(it);
}

MixerBus* MixerBusGraph_FindBus(int32_t id) {
    MixerBusGraph* g = g_MixerBusGraph;
    if (!g) return nullptr;
    Lock lock(g->lock);
    if (g->master->id == id) return g->master.get();
    for (auto& b : g->buses)
        if (b->id == id) return b.get();
    return nullptr;
}

void MixerBusGraph_RouteEmitter(AudioEmitter* emitter, MixerBus* bus) {
    MixerBusGraph* g = g_MixerBusGraph;
    if (!g || !emitter || !bus || emitter->bus == bus) return;
    Lock lock(g->lock);
    if (MixerBus* old = emitter->bus) {
        auto it = std::find(old->emitters.begin(), old->emitters.end(), emitter);
        if (it != old->emitters.end()) old->emitters.erase(it);
    }
    // Keeps an emitter at most once in a bus's list.
    if (std::find(bus->emitters.begin(), bus->emitters.end(), emitter) == bus->emitters.end())
        bus->emitters.push_back(emitter);
    emitter->bus = bus;
    // Runs with the graph's lock held and after emitter->bus has changed. Routing an emitter to
    // the bus it is already on returns earlier and does not call it.
    if (s_routedHook) s_routedHook(emitter, bus);
}

void MixerBusGraph_RouteEmitterToMaster(AudioEmitter* emitter) {
    MixerBusGraph_RouteEmitter(emitter, MixerBusGraph_Master());
}

MixerEmitterRoutedHook MixerBusGraph_SetEmitterRoutedHook(MixerEmitterRoutedHook hook) {
    return std::exchange(s_routedHook, hook);
}

AudioEffectFactory MixerBusGraph_SetEffectFactory(AudioEffectFactory factory) {
    return std::exchange(s_effectFactory, factory ? factory : AudioEffect_Create);
}

int32_t MixerBusGraph_CreateEffect(int32_t type, const double* parameters) {
    if (!g_MixerBusGraph) return -1;
    std::shared_ptr<AudioEffect> effect = s_effectFactory(type, parameters);
    if (!effect) return -1;
    // Read before the move below, which leaves effect empty.
    int32_t id = effect->id;
    MixerBusGraph_AddEffect(std::move(effect));
    return id;
}

void MixerBusGraph_AddEffect(std::shared_ptr<AudioEffect> effect) {
    MixerBusGraph* g = g_MixerBusGraph;
    if (!g || !effect) return;
    // An effect already stored under this id is replaced in the map only; slots that hold the old
    // one keep it alive and running.
    g->effects[effect->id] = std::move(effect);
}

std::shared_ptr<AudioEffect> MixerBusGraph_FindEffect(int32_t id) {
    MixerBusGraph* g = g_MixerBusGraph;
    if (!g) return {};
    auto it = g->effects.find(id);
    return it == g->effects.end() ? nullptr : it->second;
}

void MixerBusGraph_DeleteEffect(int32_t id) {
    // Only the map's reference goes. A slot still holding the effect goes on running it until the
    // slot is changed.
    if (MixerBusGraph* g = g_MixerBusGraph) g->effects.erase(id);
}

std::shared_ptr<AudioEffect> MixerBus_GetSlot(MixerBus* bus, int32_t slot) {
    if (!bus || slot < 0 || slot >= 8) return {};
    return bus->slots[slot];
}

void MixerBus_SetSlot(MixerBus* bus, int32_t slot, std::shared_ptr<AudioEffect> effect) {
    MixerBusGraph* g = g_MixerBusGraph;
    if (!bus || slot < 0 || slot >= 8 || !g) return;
    Lock lock(g->lock);
    // A null effect empties the slot, and RunEffects skips it.
    bus->slots[slot] = std::move(effect);
}

bool MixerBus_GetBypass(const MixerBus* bus) { return bus && bus->bypass; }
// Under the graph's lock, as the mixer reads the flag once per block.
void MixerBus_SetBypass(MixerBus* bus, bool bypass) {
    MixerBusGraph* g = g_MixerBusGraph;
    if (!bus) return;
    // Without a graph there is no lock to take, and the flag is set directly.
    if (!g) {
        bus->bypass = bypass ? 1 : 0;
        return;
    }
    Lock lock(g->lock);
    bus->bypass = bypass ? 1 : 0;
}

float MixerBus_GetGain(const MixerBus* bus) { return bus ? bus->gain.TargetGain() : 0.0f; }

void MixerBus_SetGain(MixerBus* bus, float gain) {
    if (!bus) return;
    // NaN clamps to 0 as well: the gain multiplies every sample of the bus.
    float g = gain > 0 ? std::fmin(gain, AL_LARGEST_FLOAT) : 0.0f;
    // Target and current both: a bus gain takes effect without smoothing.
    bus->gain.Set(1, g);
}

void MixerBusGraph_Prepare(int32_t sourceChannels, int32_t outputChannels, int32_t frames) {
    MixerBusGraph* g = g_MixerBusGraph;
    if (!g) return;
    g->scratch.ResizeAndClear(sourceChannels, frames);
    g->master->buffer.ResizeAndClear(outputChannels, frames);
    for (auto& b : g->buses) b->buffer.ResizeAndClear(outputChannels, frames);
}

void MixerBusGraph_Process(float* output, int32_t channels, int32_t frames) {
    MixerBusGraph* g = g_MixerBusGraph;
    if (!g) return;
    MixerBus* master = g->master.get();
    for (auto& b : g->buses) {
        // The bus gain is part of RunEffects, so a bypassed bus skips its gain along with its
        // slots. Its buffer is still added to the master, unchanged.
        if (!b->bypass && !b->emitters.empty()) RunEffects(b.get());
        AddInto(master->buffer.data, b->buffer, master->buffer.channels, master->buffer.frames);
    }
    // Has to follow the loop, as the master's effects work on the sum of all buses.
    if (!master->bypass) RunEffects(master);
    AddInto(output, master->buffer, channels, frames);
}
