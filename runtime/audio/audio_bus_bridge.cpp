/*
 * Turns integer ids into graph objects and forwards each request to the mixer's bus graph. A bus
 * id is resolved to a pointer for one call, an effect id to a shared pointer that keeps the effect
 * alive while the call uses it. No state is kept here, so ids may go stale between calls and are
 * looked up afresh each time.
 */
#include "runtime/audio/audio_bus_bridge.h"

#include <algorithm>

#include "runtime/audio/audio_effect_classes.h"
#include "runtime/audio/audio_emitters.h"
#include "runtime/audio/mixer_bus.h"

int32_t AudioBridge_CreateBus() {
    return MixerBusGraph_CreateBus();
}

void AudioBridge_DestroyBus(int32_t bus) {
    if (bus == 0) return;
    if (MixerBus* found = MixerBusGraph_FindBus(bus)) MixerBusGraph_DeleteBus(found);
}

int32_t AudioBridge_GetBusParam(int32_t bus, int32_t which, double* out) {
    MixerBus* found = MixerBusGraph_FindBus(bus);
    if (!found) return 1;
    // Any other `which` leaves *out untouched and still returns 0, so the caller must initialise
    // the value it passes.
    if (which == 0) *out = MixerBus_GetBypass(found) ? 1.0 : 0.0;
    else if (which == 1) *out = MixerBus_GetGain(found);
    return 0;
}

void AudioBridge_SetBusParam(int32_t bus, int32_t which, double value) {
    MixerBus* found = MixerBusGraph_FindBus(bus);
    if (!found) return;
    if (which == 0) MixerBus_SetBypass(found, !(value == 0.0));
    else if (which == 1) MixerBus_SetGain(found, float(value));
}

int32_t AudioBridge_SetBusEffect(int32_t bus, int32_t slot, int32_t effect) {
    std::shared_ptr<AudioEffect> found = MixerBusGraph_FindEffect(effect);
    if (!found) return 1;
    if (MixerBus* target = MixerBusGraph_FindBus(bus)) MixerBus_SetSlot(target, slot, std::move(found));
    return 0;
}

int32_t AudioBridge_TakeBusEffect(int32_t bus, int32_t slot) {
    MixerBus* found = MixerBusGraph_FindBus(bus);
    if (!found) return -1;
    // This shared pointer is taken before the slot is emptied, so the effect's id can still be
    // read if the slot held the last reference.
    std::shared_ptr<AudioEffect> effect = MixerBus_GetSlot(found, slot);
    MixerBus_SetSlot(found, slot, nullptr);
    return effect ? effect->id : -1;
}

int32_t AudioBridge_CreateEffect(int32_t type, const double* parameters) {
    return MixerBusGraph_CreateEffect(type, parameters);
}

void AudioBridge_DestroyEffect(int32_t effect) {
    MixerBusGraph_DeleteEffect(effect);
}

void AudioBridge_SetEffectParam(int32_t effect, int32_t index, float value) {
    if (std::shared_ptr<AudioEffect> found = MixerBusGraph_FindEffect(effect)) found->Set(index, value);
}

void AudioBridge_SetEffectComponent(int32_t effect, int32_t index, int32_t component) {
    // The cast gives null both for an unknown id and for an effect that is not an EQ, and either
    // way nothing happens. An unknown component id reaches SetBand as a null pointer.
    auto eq = std::dynamic_pointer_cast<EQEffect>(MixerBusGraph_FindEffect(effect));
    if (eq) eq->SetBand(index, MixerBusGraph_FindEffect(component));
}

std::vector<int32_t> AudioBridge_BusEmitters(int32_t bus) {
    std::vector<int32_t> indices;
    MixerBus* found = MixerBusGraph_FindBus(bus);
    if (!found) return indices;
    // Emitters do not give their index here, so each one is found by comparing pointers over all
    // emitter slots.
    for (AudioEmitter* routed : found->emitters)
        for (int32_t i = 0; i < Audio_EmitterSlotCount(); ++i)
            if (Audio_GetEmitter(i) == routed) indices.push_back(i);
    return indices;
}

void AudioBridge_ClearBusEmitters(int32_t bus) {
    MixerBus* found = MixerBusGraph_FindBus(bus);
    if (!found || found == MixerBusGraph_Master()) return;
    // The loop walks a copy, so it stays valid when rerouting changes found->emitters.
    std::vector<AudioEmitter*> routed = found->emitters;
    for (AudioEmitter* emitter : routed) MixerBusGraph_RouteEmitterToMaster(emitter);
}
