#include "runtime/audio/audio_voices.h"

#include <cmath>
#include <cstdio>
#include <deque>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "runtime/audio/al.h"
#include "runtime/audio/audio_device.h"
#include "runtime/audio/audio_emitters.h"
#include "runtime/audio/audio_sound_data.h"
#include "runtime/audio/audio_sounds.h"
#include "runtime/audio/mixer.h"
#include "runtime/audio/mixer_bus.h"

namespace {

std::vector<std::unique_ptr<SAudioVoice>> g_voices;
std::vector<uint32_t> g_sources;
int32_t g_channelCount = 128;
uint32_t g_nextVoiceId = AUDIO_VOICE_THRESHOLD + 1;  // never reset while the program runs

// Which voice played on which source, so that a source the mixer reports as
// ended names the voice that ended. The mixer reports from its own thread.
struct EndRecord {
    int32_t voiceId;
    int32_t soundId;
    bool wasStopped;
};
struct PlaybackEndTracker {
    std::mutex lock;
    std::unordered_map<uint32_t, std::deque<EndRecord>> bySource;
    std::deque<uint32_t> endedSources;
    std::vector<EndRecord> ended;

    size_t PendingFor(uint32_t source) const {
        size_t n = 0;
        for (uint32_t s : endedSources) n += s == source;
        return n;
    }
    void Register(uint32_t source, int32_t voiceId, int32_t soundId) {
        std::lock_guard<std::mutex> guard(lock);
        bySource[source].push_back({voiceId, soundId, false});
    }
    // The newest record of the source was stopped; it ends now.
    void MarkStopped(uint32_t source) {
        std::lock_guard<std::mutex> guard(lock);
        auto found = bySource.find(source);
        if (found == bySource.end() || PendingFor(source) >= found->second.size()) return;
        found->second.back().wasStopped = true;
        endedSources.push_back(source);
    }
    void SourcesEnded(const uint32_t* names, int32_t count) {
        std::lock_guard<std::mutex> guard(lock);
        for (int32_t i = 0; i < count; ++i) {
            auto found = bySource.find(names[i]);
            if (found == bySource.end() || PendingFor(names[i]) >= found->second.size()) continue;
            endedSources.push_back(names[i]);
        }
    }
    void Collect() {
        std::lock_guard<std::mutex> guard(lock);
        for (uint32_t source : endedSources) {
            std::deque<EndRecord>& records = bySource[source];
            if (records.empty()) continue;
            ended.push_back(records.front());
            records.pop_front();
        }
        endedSources.clear();
    }
    void Flush() {
        std::lock_guard<std::mutex> guard(lock);
        for (auto& [source, records] : bySource)
            for (EndRecord record : records) {
                record.wasStopped = true;
                ended.push_back(record);
            }
        bySource.clear();
        endedSources.clear();
    }
};
PlaybackEndTracker g_tracker;

void SourcesEnded(const uint32_t* names, int32_t count) {
    g_tracker.SourcesEnded(names, count);
}

uint32_t SourceOf(const SAudioVoice* voice) {
    return voice->sourceIndex >= 0 && size_t(voice->sourceIndex) < g_sources.size()
               ? g_sources[size_t(voice->sourceIndex)]
               : 0;
}

int32_t SourceState(const SAudioVoice* voice) {
    int32_t state = AL_INITIAL;
    if (uint32_t source = SourceOf(voice)) alGetSourcei(source, AL_SOURCE_STATE, &state);
    return state;
}

// An emitter's gain and pitch scale every voice placed on it.
float EffectiveGain(const SAudioVoice* voice) {
    SAudioSound* sound = Audio_GetSound(int32_t(voice->soundId));
    float emitter = voice->emitter ? voice->emitter->gain : 1.0f;
    return voice->gain.current * (sound ? sound->gain.current : 1.0f) * emitter;
}

float EffectivePitch(const SAudioVoice* voice) {
    SAudioSound* sound = Audio_GetSound(int32_t(voice->soundId));
    float emitter = voice->emitter ? voice->emitter->pitch : 1.0f;
    return (sound ? sound->pitch : 1.0f) * voice->pitch * emitter;
}

void RetireVoice(SAudioVoice* voice) {
    voice->active = false;
    voice->stopCountdown = 0;
    voice->stoppedByRequest = false;
    if (uint32_t source = SourceOf(voice)) alSourcei(source, AL_BUFFER, 0);
}

void HardStop(SAudioVoice* voice) {
    if (!voice || !voice->active) return;
    if (voice->stopCountdown == 0) g_tracker.MarkStopped(SourceOf(voice));
    voice->stoppedByRequest = true;
    if (uint32_t source = SourceOf(voice)) {
        alGetError();
        alSourceStop(source);
        if (int32_t error = alGetError())
            std::printf("Error stopping sound %d error code %d\n", int(voice->soundId), int(error));
    }
    RetireVoice(voice);
}

void SoftStop(SAudioVoice* voice) {
    if (!voice || voice->stopCountdown != 0) return;
    voice->stopCountdown = 1;
    voice->gain.Set(0.0f, 0, Audio_ClockNow());
    voice->priority = -1000000000.0f;
    if (uint32_t source = SourceOf(voice)) alSourcef(source, AL_GAIN, EffectiveGain(voice));
    g_tracker.MarkStopped(SourceOf(voice));
}

bool VoicePlaying(const SAudioVoice* voice) {
    if (!voice->active || voice->stopCountdown != 0) return false;
    if (voice->channelPlayed) return true;
    int32_t state = SourceState(voice);
    return state == AL_PLAYING || state == AL_PAUSED;
}

SAudioVoice* ChooseVoice(const SAudioSound* sound, float priority) {
    const bool channel = sound->ChannelPlayed();
    for (auto& voice : g_voices) {
        if (!voice->active) return voice.get();
        if (voice->channelPlayed) continue;
        int32_t state = SourceState(voice.get());
        if (state == AL_STOPPED || state == AL_INITIAL) {
            RetireVoice(voice.get());
            return voice.get();
        }
    }
    if (int32_t(g_voices.size()) < g_channelCount && g_voices.size() < g_sources.size()) {
        auto voice = std::make_unique<SAudioVoice>();
        voice->sourceIndex = int32_t(g_voices.size());
        g_voices.push_back(std::move(voice));
        return g_voices.back().get();
    }
    // Steal the voice of the lowest priority below the new one's, the first of equals.
    SAudioVoice* victim = nullptr;
    for (auto& voice : g_voices) {
        if (voice->channelPlayed && !channel) continue;
        if (voice->priority < priority && (!victim || voice->priority < victim->priority)) victim = voice.get();
    }
    if (victim) HardStop(victim);
    return victim;
}

void ConfigureSource(const SAudioVoice* voice, const SAudioSound* sound) {
    uint32_t source = SourceOf(voice);
    float offset = voice->offset != -1.0f ? voice->offset : sound->startPosition;
    alSourcei(source, AL_BUFFER, int32_t(sound->alBuffer));
    alSourcef(source, AL_SEC_OFFSET, offset);
    alSourcei(source, AL_LOOPING, voice->loop ? 1 : 0);
    alSourceLoopPoint(source, AL_SOURCE_LOOP_START, voice->loopStart);
    alSourceLoopPoint(source, AL_SOURCE_LOOP_END, voice->loopEnd);
    alSourcef(source, AL_GAIN, EffectiveGain(voice));
    alSourcef(source, AL_PITCH, EffectivePitch(voice));
    alNextPlayListenerMask(voice->listenerMask);
    if (const SAudioEmitter* emitter = voice->emitter) {
        // A voice on an emitter sounds where the emitter is, attenuated by the
        // emitter's falloff under the current model, on the emitter's bus.
        alSourceBus(source, emitter->bus ? emitter->bus : MixerBusGraph_Master());
        alSourcei(source, AL_SOURCE_RELATIVE, 0);
        alSourcei(source, AL_DISTANCE_MODEL, Audio_FalloffSourceModel());
        alSourcef(source, AL_REFERENCE_DISTANCE, emitter->falloffReference);
        alSourcef(source, AL_MAX_DISTANCE, emitter->falloffMaximum);
        alSourcef(source, AL_ROLLOFF_FACTOR, emitter->falloffFactor);
        alSource3f(source, AL_POSITION, emitter->x, emitter->y, emitter->z);
        alSource3f(source, AL_VELOCITY, emitter->vx, emitter->vy, emitter->vz);
        return;
    }
    alSourceBus(source, MixerBusGraph_Master());
    // A plain play sounds where the listener is.
    alSourcef(source, AL_MAX_DISTANCE, 100000.0f);
    alSourcei(source, AL_SOURCE_RELATIVE, 1);
    alSource3f(source, AL_POSITION, 0, 0, 0);
    alSource3f(source, AL_VELOCITY, 0, 0, 0);
}

void FreeSources() {
    for (uint32_t source : g_sources) alSourcei(source, AL_BUFFER, 0);
    if (!g_sources.empty()) alDeleteSources(int32_t(g_sources.size()), g_sources.data());
    g_sources.clear();
}

}  // namespace

uint32_t Audio_VoiceSource(const SAudioVoice* voice) {
    return SourceOf(voice);
}

float Audio_VoiceEffectiveGain(const SAudioVoice* voice) {
    return EffectiveGain(voice);
}

float Audio_VoiceEffectivePitch(const SAudioVoice* voice) {
    return EffectivePitch(voice);
}

void Audio_VoiceSoftStop(SAudioVoice* voice) {
    SoftStop(voice);
}

bool Audio_VoiceSourcePlaying(const SAudioVoice* voice) {
    int32_t state = SourceState(voice);
    return state == AL_PLAYING || state == AL_PAUSED;
}

void Audio_GenerateSources(int32_t n) {
    g_channelCount = n;
    g_sources.assign(size_t(n), 0);
    alGenSources(n, g_sources.data());
    Audio_ReportALError("Generating AL sources");
}

int32_t Audio_ChannelCount() {
    return g_channelCount;
}

void Audio_EngineInit() {
    // In place before the device thread starts mixing: it calls the handler.
    Mixer_SetEndedSourcesHandler(SourcesEnded);
    QVAL_Init(nullptr, 0);
    Audio_ReportALError("Initialising AL");
    if (!g_MixerBusGraph.load()) MixerBusGraph_Create();
    Audio_GenerateSources(128);
    alDistanceModel(AL_INVERSE_DISTANCE);
    Audio_EmittersInit();
    Audio_ReportALError("Audio_Init");
}

void Audio_EngineShutdown() {
    for (auto& voice : g_voices) HardStop(voice.get());
    FreeSources();
    Audio_FreeSounds();
    g_voices.clear();
    Audio_EmittersShutdown();
    g_tracker.Flush();
    {
        std::lock_guard<std::mutex> guard(g_tracker.lock);
        g_tracker.ended.clear();
    }
    QVAL_Shutdown();
    Mixer_SetEndedSourcesHandler(nullptr);
    MixerBusGraph_Destroy();
}

int32_t Audio_Play(const AudioPlayParams& params) {
    SAudioSound* sound = Audio_GetSound(params.sound);
    if (!sound) {
        std::printf("Error: No sound found for asset index %d\n", int(params.sound));
        return -1;
    }
    // Plays at a position and decoding channels are not built: such a play fails.
    SAudioEmitter* emitter = nullptr;
    if (params.kind == 2) {
        emitter = Audio_GetEmitter(params.emitter);
        if (!emitter) return -1;
    } else if (params.kind != 0) {
        return -1;
    }
    if (sound->ChannelPlayed()) return -1;
    SAudioVoice* voice = ChooseVoice(sound, float(params.priority));
    if (!voice) return -1;
    Audio_ReportALError("Before playing sound");
    voice->stopCountdown = 0;
    voice->voiceId = g_nextVoiceId++;
    voice->soundId = uint32_t(params.sound);
    voice->priority = float(params.priority);
    voice->loop = params.loop;
    voice->gain.Set(float(params.gain), 0, Audio_ClockNow());
    voice->offset = float(params.offset);
    voice->pitch = float(params.pitch);
    voice->listenerMask = params.listenerMask;
    voice->loopStart = sound->loopStart;
    voice->loopEnd = sound->loopEnd;
    voice->emitter = emitter;
    ConfigureSource(voice, sound);
    if (!sound->alBuffer || sound->alBuffer == ~0u) return -1;
    uint32_t source = SourceOf(voice);
    alBufferName(sound->alBuffer, sound->name);
    alSourcePlay(source);
    voice->stoppedByRequest = false;
    voice->channelPlayed = false;
    voice->active = true;
    if (emitter) Audio_EmitterAddVoice(emitter, voice);
    Audio_ReportALError("After playing sound");
    g_tracker.Register(source, int32_t(voice->voiceId), params.sound);
    return int32_t(voice->voiceId);
}

SAudioVoice* Audio_FindVoice(int32_t voiceId) {
    if (voiceId < AUDIO_VOICE_THRESHOLD) return nullptr;
    for (auto& voice : g_voices)
        if (voice->active && voice->stopCountdown == 0 && int32_t(voice->voiceId) == voiceId) return voice.get();
    return nullptr;
}

void Audio_StopSound(int32_t id) {
    if (id >= AUDIO_VOICE_THRESHOLD) return SoftStop(Audio_FindVoice(id));
    for (auto& voice : g_voices)
        if (voice->active && int32_t(voice->soundId) == id && !voice->stoppedByRequest) SoftStop(voice.get());
}

void Audio_StopAll(bool hard) {
    for (auto& voice : g_voices) {
        if (hard)
            HardStop(voice.get());
        else if (voice->active)
            SoftStop(voice.get());
    }
}

bool Audio_IsPlaying(int32_t id) {
    if (id >= AUDIO_VOICE_THRESHOLD) {
        SAudioVoice* voice = Audio_FindVoice(id);
        return voice && VoicePlaying(voice);
    }
    for (auto& voice : g_voices)
        if (int32_t(voice->soundId) == id && VoicePlaying(voice.get())) return true;
    return false;
}

bool Audio_IsPlayable(int32_t id) {
    if (id < AUDIO_VOICE_THRESHOLD) return Audio_GetSound(id) != nullptr;
    SAudioVoice* voice = Audio_FindVoice(id);
    return voice && Audio_GetSound(int32_t(voice->soundId)) && VoicePlaying(voice);
}

void Audio_Tick() {
    g_tracker.Collect();
    int64_t now = Audio_ClockNow();
    Mixer_TickTime = now;
    if (Mixer_LastMixTime == 0) Mixer_LastMixTime = now;
    Audio_ReportALError("Audio_Tick Start");
    for (int32_t i = 0; i < Audio_SoundCount(); ++i) Audio_GetSound(i)->gain.Update(now);
    for (auto& voice : g_voices) {
        if (voice->stopCountdown != 0) {
            int32_t before = voice->stopCountdown;
            voice->stopCountdown = before + 1 > 3 ? 0 : before + 1;
            // A soft stop ends on the second tick after it was asked for.
            if (before == 2) HardStop(voice.get());
        } else if (voice->active) {
            voice->gain.Update(now);
            if (uint32_t source = SourceOf(voice.get())) alSourcef(source, AL_GAIN, EffectiveGain(voice.get()));
        }
    }
    Audio_EmittersTick();
    Audio_ReportALError("Audio_Tick End");
}

int32_t Audio_TakeEndedVoices(AudioEndedVoice* out, int32_t capacity) {
    std::lock_guard<std::mutex> guard(g_tracker.lock);
    int32_t count = 0;
    for (const EndRecord& record : g_tracker.ended) {
        if (count == capacity) break;
        out[count++] = {record.voiceId, record.soundId, record.wasStopped};
    }
    g_tracker.ended.erase(g_tracker.ended.begin(), g_tracker.ended.begin() + count);
    return count;
}
