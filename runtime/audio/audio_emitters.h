// Positional audio: the one listener, the emitters scripts place voices on,
// the falloff model and the master gain. An emitter pushes its falloff, gain,
// pitch and mask to the sources of its voices as they change; positions and
// velocities go out once per tick. Main thread only.
//
// Emitter operations answer 0 on success and 1 when the emitter does not
// resolve (an unknown index warns, -1 and a freed emitter are silent).
// Emitter records live until shutdown: a freed one is reused by a later create.
#pragma once

#include <cstdint>
#include <vector>

#include "runtime/audio/mixer_bus.h"

struct SAudioVoice;

struct SAudioEmitter : AudioEmitter {
    float x = 0, y = 0, z = 0;
    float vx = 0, vy = 0, vz = 0;
    bool active = false;
    float falloffReference = 100.0f;
    float falloffMaximum = 100000.0f;
    float falloffFactor = 1.0f;
    float gain = 1.0f;
    float pitch = 1.0f;
    uint32_t listenerMask = 1;
    // Emptied slots stay (null) so a voice's place never moves.
    std::vector<SAudioVoice*> voices;
};

int32_t Audio_EmitterCreate();
bool Audio_EmitterExists(int32_t index);
// The number of emitter slots, active or not.
int32_t Audio_EmitterSlotCount();
// The emitter census for diagnostics: the slots in use; *highest the highest
// index in use (-1 when none), *slots the slot count.
int32_t Audio_EmitterCensus(int32_t* highest, int32_t* slots);
int32_t Audio_EmitterFree(int32_t index);
// The active emitter of an index, or null.
SAudioEmitter* Audio_GetEmitter(int32_t index);
int32_t Audio_EmitterSetFalloff(int32_t index, float reference, float maximum, float factor);
int32_t Audio_EmitterSetGain(int32_t index, float gain);
int32_t Audio_EmitterSetPitch(int32_t index, float pitch);
int32_t Audio_EmitterSetListenerMask(int32_t index, uint32_t mask);
int32_t Audio_EmitterSetPosition(int32_t index, float x, float y, float z);
int32_t Audio_EmitterSetVelocity(int32_t index, float vx, float vy, float vz);
// Places a voice in the emitter's first free slot (empty or an inactive voice).
void Audio_EmitterAddVoice(SAudioEmitter* emitter, SAudioVoice* voice);
// The global mask new emitters start with.
void Audio_SetDefaultListenerMask(uint32_t mask);
uint32_t Audio_GetDefaultListenerMask();

struct SAudioListener {
    float position[3] = {0, 0, 0};
    float velocity[3] = {0, 0, 0};
    float at[3] = {0, 0, -1};
    float up[3] = {0, 0, 1};
    float gain = 1.0f;
    bool changed = false;
};

// Listener operations take a listener index; only 0 exists, any other fails (1).
int32_t Audio_ListenerSetPosition(int32_t listener, float x, float y, float z);
int32_t Audio_ListenerSetVelocity(int32_t listener, float vx, float vy, float vz);
int32_t Audio_ListenerSetOrientation(int32_t listener, const float at[3], const float up[3]);
// Position, velocity, at, up; false for an unknown listener.
bool Audio_ListenerGetData(int32_t listener, float out[12]);
int32_t Audio_SetMasterGain(int32_t listener, float gain);
float Audio_GetMasterGain(int32_t listener);
const SAudioListener& Audio_Listener();

// Stores the model; 0-8 also become the device's distance model, any other
// is refused with a message and the device keeps its model.
void Audio_FalloffSetModel(uint32_t model);
uint32_t Audio_FalloffModel();
// The stored model as a source's distance model; -1 (after a message) for an unknown one.
int32_t Audio_FalloffSourceModel();

// Start-up: a fresh listener facing into the screen, and no emitters.
void Audio_EmittersInit();
// Once per tick: sends the listener, then every active emitter's position and
// velocity to its playing voices, and empties the slots of voices that stopped.
void Audio_EmittersTick();
void Audio_EmittersShutdown();
