/*
 * Keeps the emitters, the one listener and the falloff model, and carries their settings to
 * OpenAL. An emitter is named by its index in g_emitters; freeing one only marks it inactive, and
 * a later create may take the entry over. Gain, pitch, falloff, listener mask and bus changes go
 * at once to the sources of the emitter's live voices, while positions and velocities, the
 * listener's included, are stored and sent by Audio_EmittersTick. Audio_EmittersInit sets the hook
 * by which the bus graph reports a routing change, and Audio_EmittersShutdown takes the emitters
 * out of the bus lists before it frees them.
 */
#include "runtime/audio/audio_emitters.h"

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <memory>

#include "runtime/audio/al.h"
#include "runtime/audio/audio_voices.h"

namespace {

// Held by pointer so that an emitter keeps its address when the table grows; voices and bus lists
// point straight at them.
std::vector<std::unique_ptr<SAudioEmitter>> g_emitters;
uint32_t g_defaultListenerMask = 1;
SAudioListener g_listener;
uint32_t g_falloffModel = 0;

// Indexed by the falloff model number, 0 to 8.
constexpr int32_t kDistanceModels[9] = {
    AL_NONE,
    AL_INVERSE_DISTANCE,
    AL_INVERSE_DISTANCE_CLAMPED,
    AL_LINEAR_DISTANCE,
    AL_LINEAR_DISTANCE_CLAMPED,
    AL_EXPONENT_DISTANCE,
    AL_EXPONENT_DISTANCE_CLAMPED,
    AL_INVERSE_DISTANCE_SCALED,
    AL_EXPONENT_DISTANCE_SCALED,
};

void ResetEmitter(SAudioEmitter* emitter) {
    MixerBus* bus = emitter->bus;
    *emitter = SAudioEmitter{};
    emitter->bus = bus;  // routing goes through the graph, which keeps its own list
    emitter->listenerMask = g_defaultListenerMask;
    MixerBusGraph_RouteEmitterToMaster(emitter);
}

// The voices of an emitter that a change of its settings reaches.
template <typename Apply>
void ForEachLiveVoice(SAudioEmitter* emitter, Apply apply) {
    for (SAudioVoice* voice : emitter->voices) {
        // Skips empty slots, voices that ended, voices already on their way to a stop and voices
        // since taken by another emitter, so a change does not reach a sound that no longer
        // belongs to this one.
        if (!voice || !voice->active || voice->stopCountdown != 0 || voice->emitter != emitter) continue;
        if (uint32_t source = Audio_VoiceSource(voice)) apply(voice, source);
    }
}

float AtLeastZero(float value) {
    return value < 0.0f ? 0.0f : value;
}

// The graph moved an emitter (a script's routing, or its bus was deleted):
// the sources of its voices follow it at once.
void EmitterRouted(AudioEmitter* routed, MixerBus* bus) {
    for (auto& emitter : g_emitters) {
        // The graph hands over a plain AudioEmitter; finding it in the table gives the full type
        // with its voices, and a pointer not from this table changes nothing.
        if (emitter.get() != routed) continue;
        ForEachLiveVoice(emitter.get(), [&](SAudioVoice*, uint32_t source) { alSourceBus(source, bus); });
    }
}

void SendListener() {
    if (!alcGetCurrentContext()) return;
    // Clears an error left by earlier calls, so that each check below reports only its own
    // setting.
    alGetError();
    alListener3f(AL_POSITION, g_listener.position[0], g_listener.position[1], g_listener.position[2]);
    if (int32_t error = alGetError()) std::printf("Error setting listener position %d\n", int(error));
    alListener3f(AL_VELOCITY, g_listener.velocity[0], g_listener.velocity[1], g_listener.velocity[2]);
    if (int32_t error = alGetError()) std::printf("Error setting listener velocity %d\n", int(error));
    const float orientation[6] = {g_listener.at[0], g_listener.at[1], g_listener.at[2],
                                  g_listener.up[0], g_listener.up[1], g_listener.up[2]};
    alListenerfv(AL_ORIENTATION, orientation);
    if (int32_t error = alGetError()) std::printf("Error setting listener orientation %d\n", int(error));
    g_listener.changed = false;
}

}  // namespace

// -1 stands for no emitter and gives null quietly, other indices outside the table give a warning
// as well, and a freed emitter gives null without one.
SAudioEmitter* Audio_GetEmitter(int32_t index) {
    if (index == -1) return nullptr;
    if (index < 0 || size_t(index) >= g_emitters.size()) {
        std::printf("Warning: Invalid audio emitter index (%d)\n", int(index));
        return nullptr;
    }
    SAudioEmitter* emitter = g_emitters[size_t(index)].get();
    return emitter->active ? emitter : nullptr;
}

int32_t Audio_EmitterCreate() {
    // The lowest free entry is used first: with 0, 1 and 2 made and 1 freed, the next create
    // returns 1. An index kept after its emitter was freed may therefore name a different one
    // later.
    for (size_t i = 0; i < g_emitters.size(); ++i) {
        if (g_emitters[i]->active) continue;
        ResetEmitter(g_emitters[i].get());
        g_emitters[i]->active = true;
        return int32_t(i);
    }
    g_emitters.push_back(std::make_unique<SAudioEmitter>());
    ResetEmitter(g_emitters.back().get());
    g_emitters.back()->active = true;
    return int32_t(g_emitters.size() - 1);
}

int32_t Audio_EmitterSlotCount() {
    return int32_t(g_emitters.size());
}

// Entries 0 and 2 active out of four give a return of 2, a highest of 2 and 4 slots; with none
// active the highest is -1. Either pointer may be null.
int32_t Audio_EmitterCensus(int32_t* highest, int32_t* slots) {
    int32_t inUse = 0, last = -1;
    for (size_t i = 0; i < g_emitters.size(); ++i) {
        if (!g_emitters[i]->active) continue;
        ++inUse;
        last = int32_t(i);
    }
    if (highest) *highest = last;
    if (slots) *slots = int32_t(g_emitters.size());
    return inUse;
}

bool Audio_EmitterExists(int32_t index) {
    return index >= 0 && size_t(index) < g_emitters.size() && g_emitters[size_t(index)]->active;
}

int32_t Audio_EmitterFree(int32_t index) {
    SAudioEmitter* emitter = Audio_GetEmitter(index);
    if (!emitter) return 1;
    // The voices are asked to stop, not cut off, and the entry stays allocated, so their pointers
    // to it remain good while they finish.
    ForEachLiveVoice(emitter, [](SAudioVoice* voice, uint32_t) { Audio_VoiceSoftStop(voice); });
    MixerBusGraph_RouteEmitterToMaster(emitter);
    emitter->active = false;
    return 0;
}

int32_t Audio_EmitterSetFalloff(int32_t index, float reference, float maximum, float factor) {
    SAudioEmitter* emitter = Audio_GetEmitter(index);
    if (!emitter) return 1;
    emitter->falloffReference = reference;
    emitter->falloffMaximum = maximum;
    emitter->falloffFactor = factor;
    ForEachLiveVoice(emitter, [&](SAudioVoice*, uint32_t source) {
        alSourcef(source, AL_REFERENCE_DISTANCE, reference);
        alSourcef(source, AL_MAX_DISTANCE, maximum);
        alSourcef(source, AL_ROLLOFF_FACTOR, factor);
    });
    return 0;
}

int32_t Audio_EmitterSetGain(int32_t index, float gain) {
    SAudioEmitter* emitter = Audio_GetEmitter(index);
    if (!emitter) return 1;
    // Stored before the loop, so that the effective gain worked out for each voice can take the
    // new value in.
    emitter->gain = AtLeastZero(gain);
    ForEachLiveVoice(emitter, [](SAudioVoice* voice, uint32_t source) {
        alSourcef(source, AL_GAIN, Audio_VoiceEffectiveGain(voice));
    });
    return 0;
}

int32_t Audio_EmitterSetPitch(int32_t index, float pitch) {
    SAudioEmitter* emitter = Audio_GetEmitter(index);
    if (!emitter) return 1;
    emitter->pitch = AtLeastZero(pitch);
    ForEachLiveVoice(emitter, [](SAudioVoice* voice, uint32_t source) {
        alSourcef(source, AL_PITCH, Audio_VoiceEffectivePitch(voice));
    });
    return 0;
}

int32_t Audio_EmitterSetListenerMask(int32_t index, uint32_t mask) {
    SAudioEmitter* emitter = Audio_GetEmitter(index);
    if (!emitter) return 1;
    emitter->listenerMask = mask;
    ForEachLiveVoice(emitter, [&](SAudioVoice* voice, uint32_t source) {
        voice->listenerMask = mask;
        alSourceListenerMask(source, mask);
    });
    return 0;
}

int32_t Audio_EmitterSetPosition(int32_t index, float x, float y, float z) {
    SAudioEmitter* emitter = Audio_GetEmitter(index);
    if (!emitter) return 1;
    // Only stored: the sources move at the next Audio_EmittersTick, so several moves in between
    // cost one update.
    emitter->x = x;
    emitter->y = y;
    emitter->z = z;
    return 0;
}

int32_t Audio_EmitterSetVelocity(int32_t index, float vx, float vy, float vz) {
    SAudioEmitter* emitter = Audio_GetEmitter(index);
    if (!emitter) return 1;
    emitter->vx = vx;
    emitter->vy = vy;
    emitter->vz = vz;
    return 0;
}

void Audio_EmitterAddVoice(SAudioEmitter* emitter, SAudioVoice* voice) {
    for (SAudioVoice*& slot : emitter->voices) {
        if (slot == voice) return;
        // A slot that is empty, ended or now another emitter's is reused, so the list grows only
        // when none is free.
        if (!slot || !slot->active || slot->emitter != emitter) {
            slot = voice;
            return;
        }
    }
    emitter->voices.push_back(voice);
}

void Audio_SetDefaultListenerMask(uint32_t mask) {
    g_defaultListenerMask = mask;
}

uint32_t Audio_GetDefaultListenerMask() {
    return g_defaultListenerMask;
}

int32_t Audio_ListenerSetPosition(int32_t listener, float x, float y, float z) {
    // There is one listener, number 0; the setters refuse any other by returning 1.
    if (listener != 0) return 1;
    g_listener.position[0] = x;
    g_listener.position[1] = y;
    g_listener.position[2] = z;
    g_listener.changed = true;
    return 0;
}

int32_t Audio_ListenerSetVelocity(int32_t listener, float vx, float vy, float vz) {
    if (listener != 0) return 1;
    g_listener.velocity[0] = vx;
    g_listener.velocity[1] = vy;
    g_listener.velocity[2] = vz;
    g_listener.changed = true;
    return 0;
}

int32_t Audio_ListenerSetOrientation(int32_t listener, const float at[3], const float up[3]) {
    if (listener != 0) return 1;
    for (int i = 0; i < 3; ++i) {
        g_listener.at[i] = at[i];
        g_listener.up[i] = up[i];
    }
    g_listener.changed = true;
    return 0;
}

bool Audio_ListenerGetData(int32_t listener, float out[12]) {
    if (listener != 0) return false;
    // Layout: position in 0 to 2, velocity in 3 to 5, at in 6 to 8, up in 9 to 11.
    for (int i = 0; i < 3; ++i) {
        out[i] = g_listener.position[i];
        out[3 + i] = g_listener.velocity[i];
        out[6 + i] = g_listener.at[i];
        out[9 + i] = g_listener.up[i];
    }
    return true;
}

int32_t Audio_SetMasterGain(int32_t listener, float gain) {
    if (listener != 0) return 1;
    g_listener.gain = AtLeastZero(gain);
    // Sent here because SendListener does not carry the gain.
    if (alcGetCurrentContext()) alListenerf(AL_GAIN, g_listener.gain);
    return 0;
}

float Audio_GetMasterGain(int32_t listener) {
    return listener == 0 ? g_listener.gain : 0.0f;
}

const SAudioListener& Audio_Listener() {
    return g_listener;
}

void Audio_FalloffSetModel(uint32_t model) {
    // Stored even when unknown: after a model of 9 OpenAL keeps its former model, while
    // Audio_FalloffModel returns 9 and Audio_FalloffSourceModel returns -1.
    g_falloffModel = model;
    if (model > 8) {
        std::printf("Attempting to set audio falloff to unknown model\n");
        return;
    }
    if (alcGetCurrentContext()) alDistanceModel(kDistanceModels[model]);
}

uint32_t Audio_FalloffModel() {
    return g_falloffModel;
}

int32_t Audio_FalloffSourceModel() {
    if (g_falloffModel > 8) {
        std::printf("Audio falloff is an unknown model\n");
        return -1;
    }
    return kDistanceModels[g_falloffModel];
}

void Audio_EmittersInit() {
    g_listener = SAudioListener{};
    // The screen's axes: x to the right, y down, so the listener looks into
    // the screen (+z) with +y as its up.
    g_listener.at[2] = 1.0f;
    g_listener.up[1] = 1.0f;
    g_listener.up[2] = 0.0f;
    g_falloffModel = 0;
    MixerBusGraph_SetEmitterRoutedHook(EmitterRouted);
    SendListener();
}

void Audio_EmittersTick() {
    SendListener();
    for (auto& emitter : g_emitters) {
        if (!emitter->active) continue;
        for (SAudioVoice*& slot : emitter->voices) {
            if (!slot) continue;
            // A voice that ended, or that was taken for another play, leaves the
            // emitter; a channel's voice stays until its channel ends.
            if (!slot->active || slot->emitter != emitter.get() ||
                (slot->stopCountdown == 0 && !slot->channelPlayed && !Audio_VoiceSourcePlaying(slot))) {
                // Cleared and not erased, so the loop over the list stays valid and
                // Audio_EmitterAddVoice can reuse the slot.
                slot = nullptr;
                continue;
            }
            // Voices on their way to a stop are not left out here, so they still follow an active
            // emitter until they end.
            if (uint32_t source = Audio_VoiceSource(slot)) {
                alSource3f(source, AL_POSITION, emitter->x, emitter->y, emitter->z);
                alSource3f(source, AL_VELOCITY, emitter->vx, emitter->vy, emitter->vz);
            }
        }
    }
}

void Audio_EmittersShutdown() {
    // The bus lists must not keep pointers to emitters that go now.
    if (MixerBusGraph* graph = g_MixerBusGraph) {
        // The bus lists belong to the graph, so they are changed under its lock.
        std::lock_guard<std::recursive_mutex> lock(graph->lock);
        for (auto& emitter : g_emitters) {
            if (!emitter->bus) continue;
            auto& routed = emitter->bus->emitters;
            routed.erase(std::remove(routed.begin(), routed.end(), emitter.get()), routed.end());
        }
    }
    g_emitters.clear();
    // With the table gone, the graph must not call back into this code until the next init.
    MixerBusGraph_SetEmitterRoutedHook(nullptr);
    g_defaultListenerMask = 1;
}
