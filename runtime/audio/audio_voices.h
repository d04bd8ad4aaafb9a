// The voices of the audio engine: the sound instances a play starts, each on
// its own AL source (voice i always uses source i), the ids scripts hold for
// them, choosing or stealing a voice, stopping (at once or silently over two
// ticks) and the per-frame tick. Also the engine's life: start-up with its
// sources, channel count and shutdown. Main thread only.
//
// Voice ids start at 400001 and rise for every play while the program runs,
// so an id is never reused. Sounds that are streamed or compressed play
// through the Ogg channel of their voice's source (audio_ogg_channels.h).
#pragma once

#include <cstdint>

#include "runtime/audio/audio_fade.h"

struct SAudioEmitter;

struct SAudioVoice {
    bool active = false;
    int32_t stopCountdown = 0;  // 1 to 3 during a soft stop
    bool channelPlayed = false;
    bool stoppedByRequest = false;
    int32_t sourceIndex = -1;
    uint32_t voiceId = 0;
    uint32_t soundId = 0;
    float priority = 0.0f;
    bool loop = false;
    SAudioFade gain;
    float offset = -1.0f;  // seconds; -1: the sound's own start
    float pitch = 1.0f;
    uint32_t listenerMask = 1;
    double loopStart = 0.0, loopEnd = 0.0;
    SAudioEmitter* emitter = nullptr;  // the emitter it was placed on, or null
};

// One play, as the builtins fill it: kind 0 plain, 1 at a position, 2 on an emitter.
struct AudioPlayParams {
    int32_t kind = 0;
    int32_t sound = -1;
    double priority = 0.0;
    bool loop = false;
    double gain = 1.0;
    double offset = -1.0;
    double pitch = 1.0;
    uint32_t listenerMask = 1;
    float x = 0, y = 0, z = 0;
    float falloffRef = 0, falloffMax = 0, falloffFactor = 1;
    int32_t emitter = -1;
};

// Opens the device and context, makes the bus graph and 128 sources.
void Audio_EngineInit();
// Stops every voice, frees the voices, the sources, the sounds and the device.
void Audio_EngineShutdown();
// Makes n sources and as many voices at most.
void Audio_GenerateSources(int32_t n);
int32_t Audio_ChannelCount();

// Plays; the new voice's id, or -1.
int32_t Audio_Play(const AudioPlayParams& params);
// A voice id stops its voice, a sound id every voice of it; silently, over two ticks.
void Audio_StopSound(int32_t id);
void Audio_StopAll(bool hard);
// A sound: any voice of it plays (a paused one counts); a voice: that voice.
bool Audio_IsPlaying(int32_t id);
// A sound id: the sound resolves; a voice id: the voice plays and its sound resolves.
bool Audio_IsPlayable(int32_t id);
// The active voice of an id, or null (also for a voice that is stopping).
SAudioVoice* Audio_FindVoice(int32_t voiceId);

// For the emitters: a voice's source (0 for none), the gain and pitch its
// source takes, and the silent two-tick stop.
uint32_t Audio_VoiceSource(const SAudioVoice* voice);
float Audio_VoiceEffectiveGain(const SAudioVoice* voice);
float Audio_VoiceEffectivePitch(const SAudioVoice* voice);
void Audio_VoiceSoftStop(SAudioVoice* voice);
// The voice's source is playing or paused.
bool Audio_VoiceSourcePlaying(const SAudioVoice* voice);

// The voice of a table index (voice i uses source i), or null past the table.
SAudioVoice* Audio_VoiceAt(int32_t index);
// The AL source of a source index, 0 for none.
uint32_t Audio_SourceName(int32_t index);
// Frees a voice for reuse: it leaves its emitter, a queue's buffers go back.
void Audio_RetireVoice(SAudioVoice* voice);
// Stops a voice at once (hard) or silently over two ticks.
void Audio_StopVoice(SAudioVoice* voice, bool hard);
// Every active voice whose sound the test accepts is stopped.
void Audio_StopVoicesOf(bool (*matches)(int32_t soundId, const void* user), const void* user, bool hard);
// Whether an active voice plays a sound the test accepts.
bool Audio_AnyVoiceOf(bool (*matches)(int32_t soundId, const void* user), const void* user);
// A play queue's voice: chosen and set up for the queue without starting.
SAudioVoice* Audio_SetupQueueVoice(int32_t queueId);
void Audio_PauseSound(int32_t id);
void Audio_ResumeSound(int32_t id);
void Audio_PauseAll();
void Audio_ResumeAll();
bool Audio_IsPaused(int32_t id);
// Gain of a sound (its voices follow) or of a voice, moving over milliseconds.
void Audio_SoundGain(int32_t id, float gain, int32_t milliseconds);
float Audio_SoundGetGain(int32_t id);
// Pitch clamped to 0.0039 - 256.
void Audio_SoundPitch(int32_t id, float pitch);
float Audio_SoundGetPitch(int32_t id);
// A sound's start position, or where a playing voice is now (a channel's
// voice seeks on its thread).
void Audio_SetTrackPosition(int32_t id, float seconds);
double Audio_GetTrackPosition(int32_t id);
void Audio_SoundLoop(int32_t id, bool on);
bool Audio_SoundGetLoop(int32_t id);
// Loop start (end false) or end in seconds, of a sound and its voices or of one voice.
void Audio_SoundLoopPoint(int32_t id, bool end, double seconds);
double Audio_SoundGetLoopPoint(int32_t id, bool end);
void Audio_SoundSetListenerMask(int32_t id, uint32_t mask);
uint32_t Audio_SoundGetListenerMask(int32_t id);
// Changes the number of sources and voices (rounded up to a multiple of 4, at least 4).
void Audio_SetChannelCount(int32_t n);

// Once per frame: soft stops run their course and gains follow their fades.
void Audio_Tick();

// Voices that ended since the last call: each {voice id, sound id, stopped
// by a request}, in the order they ended (the "Playback Ended" records).
struct AudioEndedVoice {
    int32_t voiceId;
    int32_t soundId;
    bool wasStopped;
};
int32_t Audio_TakeEndedVoices(AudioEndedVoice* out, int32_t capacity);
