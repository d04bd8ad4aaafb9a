// Audio tracks play through the audio engine's emitters and voices; with
// audio off no emitter is made, so no sound is ever started.
#include "runtime/audio/audio_emitters.h"
#include "runtime/audio/audio_front.h"
#include "runtime/audio/audio_voices.h"
#include "runtime/sequence/sequence_play.h"

// Sequence audio code reaches the audio engine through these entries, so the meaning of -1 and of
// a missing emitter is settled here.
void SequenceAudio_Install() {
    SequenceServices& a = g_SequenceServices;
    // CreateFor takes a negative emitter as failure and stores no entry.
    a.emitterCreate = [] { return Audio_IsOn() ? Audio_EmitterCreate() : int32_t(-1); };
    a.emitterFree = [](int32_t emitter) { Audio_EmitterFree(emitter); };
    // With audio off every emitter counts as missing, so evaluation skips gain, pitch and
    // position, and ReleaseSounds frees nothing.
    a.emitterExists = [](int32_t emitter) { return Audio_IsOn() && Audio_EmitterExists(emitter); };
    a.emitterSetGain = [](int32_t emitter, float gain) { Audio_EmitterSetGain(emitter, gain); };
    a.emitterSetPitch = [](int32_t emitter, float pitch) { Audio_EmitterSetPitch(emitter, pitch); };
    a.emitterSetPosition = [](int32_t emitter, float x, float y, float z) { Audio_EmitterSetPosition(emitter, x, y, z); };
    a.playOnEmitter = [](int32_t emitter, int32_t sound, bool loop) {
        // The cast matters: all returns of a lambda without a declared return type must have the
        // same type. On -1 the entry stays without a sound and the next evaluation tries again.
        if (!Audio_IsOn()) return int32_t(-1);
        AudioPlayParams params;
        params.kind = 2;
        params.emitter = emitter;
        params.sound = sound;
        params.loop = loop;
        return Audio_Play(params);
    };
    a.soundSetTrackPosition = [](int32_t voice, float seconds) { Audio_SetTrackPosition(voice, seconds); };
    a.soundStop = [](int32_t voice) { Audio_StopSound(voice); };
    a.soundPause = [](int32_t voice) { Audio_PauseSound(voice); };
    a.soundResume = [](int32_t voice) { Audio_ResumeSound(voice); };
    a.soundIsPaused = [](int32_t voice) { return Audio_IsPaused(voice); };
}
