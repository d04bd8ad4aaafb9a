/*
 * Plays sounds on a pool of AL sources and gives each play a voice id. Audio_Play picks a voice,
 * applies the play's settings to its source and starts it, from an AL buffer, from a queue or
 * through an Ogg streaming channel. Ids from AUDIO_VOICE_THRESHOLD up name one voice; lower ids
 * name a sound and mostly act on its voices together. Audio_Tick drives fades and soft stops and
 * gathers ended plays, which Audio_TakeEndedVoices hands out. The end tracker has a lock because
 * the mixer reports from its own thread; the voice list has none.
 */
#include "runtime/audio/audio_voices.h"

#include <algorithm>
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
#include "runtime/audio/audio_groups.h"
#include "runtime/audio/audio_ogg_channels.h"
#include "runtime/audio/audio_recording.h"
#include "runtime/audio/audio_script_sounds.h"
#include "runtime/audio/audio_sound_data.h"
#include "runtime/audio/audio_sync_groups.h"
#include "runtime/audio/audio_sounds.h"
#include "runtime/audio/mixer.h"
#include "runtime/audio/mixer_bus.h"

namespace {

// The voice at index i uses g_sources[i] and, when streamed, Ogg channel i. The list grows on
// demand, and holding pointers keeps each voice's address stable meanwhile, since emitters store
// raw pointers to voices.
std::vector<std::unique_ptr<SAudioVoice>> g_voices;
std::vector<uint32_t> g_sources;
int32_t g_channelCount = 128;
uint32_t g_nextVoiceId = AUDIO_VOICE_THRESHOLD + 1;  // never reset while the program runs

// Which voice played on which source, so that a source the mixer reports as
// ended names the voice that ended. The mixer reports from its own thread.
struct EndRecord {
    int32_t voiceId;
    int32_t soundId;
    // Tells a play that was stopped on request from one that ran to its end.
    bool wasStopped;
};
// A play is registered on its source, marked as ended by the mixer or by a stop, and moved to the
// ended list by Collect. Ends are noted by source name and matched to the records oldest first,
// since a source can carry a second play before the end of the first is collected.
struct PlaybackEndTracker {
    std::mutex lock;
    std::unordered_map<uint32_t, std::deque<EndRecord>> bySource;
    std::deque<uint32_t> endedSources;
    std::vector<EndRecord> ended;

    // Counts the ends noted for a source but not yet collected; the caller holds the lock.
    // Comparing it with the number of records drops a repeated report: with one record and one end
    // pending, 1 >= 1 holds and the second report is ignored.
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
    void MarkStopped(uint32_t source) { MarkEnded(source, true); }
    // The newest record of the source ends now unless its end is already
    // pending (a channel that never reached its source ends this way).
    void MarkEnded(uint32_t source, bool stopped) {
        std::lock_guard<std::mutex> guard(lock);
        auto found = bySource.find(source);
        if (found == bySource.end() || PendingFor(source) >= found->second.size()) return;
        // The flag goes on the newest record, while Collect takes the oldest first, so earlier
        // plays on the same source keep their own flag.
        if (stopped) found->second.back().wasStopped = true;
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
        // Each pending end uses up one record. With records A and B on a source and one end
        // pending, A moves to the ended list and B waits for its own end.
        for (uint32_t source : endedSources) {
            std::deque<EndRecord>& records = bySource[source];
            if (records.empty()) continue;
            ended.push_back(records.front());
            records.pop_front();
        }
        endedSources.clear();
    }
    // Hands over all remaining records as stopped and forgets the pending ends, for use when the
    // sources themselves go away. Records collected earlier stay ahead of these in the list.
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

// Gives 0 for a null voice or an index outside g_sources, as is the case once FreeSources has
// emptied the list.
uint32_t SourceOf(const SAudioVoice* voice) {
    return voice && voice->sourceIndex >= 0 && size_t(voice->sourceIndex) < g_sources.size()
               ? g_sources[size_t(voice->sourceIndex)]
               : 0;
}

// A voice without a source reads as AL_INITIAL, so it counts as neither playing nor paused.
int32_t SourceState(const SAudioVoice* voice) {
    int32_t state = AL_INITIAL;
    if (uint32_t source = SourceOf(voice)) alGetSourcei(source, AL_SOURCE_STATE, &state);
    return state;
}

// An emitter's gain and pitch scale every voice placed on it, a group's gain
// every voice of its sounds.
float EffectiveGain(const SAudioVoice* voice) {
    // A sound that no longer exists counts as a factor of 1. For example, a voice at 0.5, its
    // sound at 0.8, the emitter at 1 and the group at 0.5 give 0.2.
    SAudioSound* sound = Audio_GetSound(int32_t(voice->soundId));
    float emitter = voice->emitter ? voice->emitter->gain : 1.0f;
    float group = sound ? Audio_GroupGain(sound->group) : 1.0f;
    return voice->gain.current * (sound ? sound->gain.current : 1.0f) * emitter * group;
}

float EffectivePitch(const SAudioVoice* voice) {
    SAudioSound* sound = Audio_GetSound(int32_t(voice->soundId));
    float emitter = voice->emitter ? voice->emitter->pitch : 1.0f;
    return (sound ? sound->pitch : 1.0f) * voice->pitch * emitter;
}

// Clears the emitter's slots as well as the voice's own pointer, so the emitter does not go on
// pointing at a voice that may be reused for another sound.
void LeaveEmitter(SAudioVoice* voice) {
    if (SAudioEmitter* emitter = voice->emitter)
        for (SAudioVoice*& slot : emitter->voices)
            if (slot == voice) slot = nullptr;
    voice->emitter = nullptr;
}

// Frees the voice for another play. The sound id stays in place, which lets ChooseVoice still find
// an inactive queue voice by its queue.
void RetireVoice(SAudioVoice* voice) {
    // A channel whose stream never played (its file did not open) left its
    // record waiting: it ends here, so a later end of the source is not taken for it.
    if (voice->active && voice->channelPlayed) g_tracker.MarkEnded(SourceOf(voice), false);
    voice->active = false;
    voice->stopCountdown = 0;
    voice->stoppedByRequest = false;
    LeaveEmitter(voice);
    // A queue's buffers are given back before the line below resets the source's buffer, which
    // would drop whatever is still queued.
    if (Audio_IsQueueId(voice->soundId)) Audio_DrainQueueBuffers(voice, int32_t(voice->soundId), true);
    if (uint32_t source = SourceOf(voice)) alSourcei(source, AL_BUFFER, 0);
}

// Ends a voice without the delay of SoftStop. A queue voice goes through even when inactive,
// because it may hold queued buffers that RetireVoice has to give back.
void HardStop(SAudioVoice* voice) {
    if (!voice) return;
    const bool queue = Audio_IsQueueId(voice->soundId);
    if (!voice->active && !queue) return;
    // A countdown already running means SoftStop has noted this end. Queues are left out because
    // Audio_Play makes no record for them.
    if (!queue && voice->stopCountdown == 0) g_tracker.MarkStopped(SourceOf(voice));
    voice->stoppedByRequest = true;
    if (voice->channelPlayed) {
        // The channel stops on its thread; the tick retires the voice once it has.
        OggAudio_Stop(voice->sourceIndex);
        return;
    }
    if (uint32_t source = SourceOf(voice)) {
        // Drops any older error, so the check after the stop reports on this call alone.
        alGetError();
        alSourceStop(source);
        if (int32_t error = alGetError())
            std::printf("Error stopping sound %d error code %d\n", int(voice->soundId), int(error));
    }
    RetireVoice(voice);
}

// Silences the voice at once but leaves its source running until Audio_Tick hard-stops it. From
// here on Audio_FindVoice passes the voice over, so its id is already dead to callers. A second
// call during the countdown does nothing.
void SoftStop(SAudioVoice* voice) {
    if (!voice || voice->stopCountdown != 0) return;
    voice->stopCountdown = 1;
    voice->gain.Set(0.0f, 0, Audio_ClockNow());
    // Far below ordinary priorities, so that ChooseVoice steals a voice that is already stopping
    // before one that is still heard.
    voice->priority = -1000000000.0f;
    if (uint32_t source = SourceOf(voice)) alSourcef(source, AL_GAIN, EffectiveGain(voice));
    if (!Audio_IsQueueId(voice->soundId)) g_tracker.MarkStopped(SourceOf(voice));
}

// A streamed voice counts as playing for as long as it is active, whatever state its source is in.
// For the others the source decides, and a paused source counts as playing.
bool VoicePlaying(const SAudioVoice* voice) {
    if (!voice->active || voice->stopCountdown != 0) return false;
    if (voice->channelPlayed) return true;
    int32_t state = SourceState(voice);
    return state == AL_PLAYING || state == AL_PAUSED;
}

// Tries in turn the queue's own voice, a voice that is idle or whose source has finished, a new
// voice, and last a steal. Null means that no voice could be had, and the play fails.
SAudioVoice* ChooseVoice(int32_t soundId, const SAudioSound* sound, float priority) {
    const bool channel = sound->ChannelPlayed();
    if (Audio_IsQueueId(soundId)) {
        // A queue plays on one voice at a time: its own, once that is free.
        for (auto& voice : g_voices) {
            if (voice->stopCountdown != 0 || int32_t(voice->soundId) != soundId) continue;
            if (!voice->active || !Audio_GetSound(soundId)) return voice.get();
            int32_t state = SourceState(voice.get());
            if (!voice->channelPlayed && state != AL_PLAYING && state != AL_PAUSED) return voice.get();
            std::printf("Warning: Can only play one instance of each audio queue.\n");
            return nullptr;
        }
    }
    for (auto& voice : g_voices) {
        if (Audio_IsQueueId(voice->soundId)) {
            // An inactive queue voice may already have buffers waiting for its start, so it is not
            // free for others until its source's queue is empty.
            int32_t queued = 0;
            if (uint32_t source = SourceOf(voice.get())) alGetSourcei(source, AL_BUFFERS_QUEUED, &queued);
            if (queued > 0) continue;
        }
        if (!voice->active) return voice.get();
        // An active streamed voice is left to its channel, even if its source happens not to be
        // playing at this moment.
        if (voice->channelPlayed) continue;
        int32_t state = SourceState(voice.get());
        if (state == AL_STOPPED || state == AL_INITIAL) {
            // A source that ran out can leave its voice marked active, so the voice is retired
            // before reuse; this also takes it off its old emitter.
            RetireVoice(voice.get());
            return voice.get();
        }
    }
    // A new voice takes the source with its own index, so the list must not outgrow g_sources.
    if (int32_t(g_voices.size()) < g_channelCount && g_voices.size() < g_sources.size()) {
        auto voice = std::make_unique<SAudioVoice>();
        voice->sourceIndex = int32_t(g_voices.size());
        g_voices.push_back(std::move(voice));
        return g_voices.back().get();
    }
    // Steal the voice of the lowest priority below the new one's, the first of equals.
    SAudioVoice* victim = nullptr;
    for (auto& voice : g_voices) {
        // HardStop asks a streamed voice's channel to stop but does not retire the voice, so its
        // place goes only to another streamed sound.
        if (voice->channelPlayed && !channel) continue;
        // The comparison is strict: with voices at 5, 3 and 3, a play of priority 4 takes the
        // first 3, while a play of priority 3 finds no victim and fails.
        if (voice->priority < priority && (!victim || voice->priority < victim->priority)) victim = voice.get();
    }
    if (victim) HardStop(victim);
    return victim;
}

// Where a voice sounds: at a position, on an emitter, or at the listener.
struct Placement {
    // 0 is at the listener, 1 at a position and 2 on an emitter; Audio_Play turns other values
    // into 0.
    int32_t kind = 0;
    float x = 0, y = 0, z = 0, vx = 0, vy = 0, vz = 0;
    float reference = 0, maximum = 100000.0f, factor = 1;
};

// Expects the voice's fields to be filled in already, its emitter included, because gain, pitch
// and bus are worked out from them. A queue gets no buffer, offset or loop settings here.
void ConfigureSource(const SAudioVoice* voice, int32_t soundId, const SAudioSound* sound, const Placement& at) {
    uint32_t source = SourceOf(voice);
    if (sound->ChannelPlayed()) {
        // The channel loops by decoding.
        alSourcei(source, AL_LOOPING, 0);
    } else if (!Audio_IsQueueId(soundId)) {
        // An offset of -1 means the play gave none, and the sound's own start position is used.
        float offset = voice->offset != -1.0f ? voice->offset : sound->startPosition;
        // The buffer is attached first, as the offset and loop settings that follow apply to it.
        alSourcei(source, AL_BUFFER, int32_t(sound->alBuffer));
        alSourcef(source, AL_SEC_OFFSET, offset);
        alSourcei(source, AL_LOOPING, voice->loop ? 1 : 0);
        alSourceLoopPoint(source, AL_SOURCE_LOOP_START, voice->loopStart);
        alSourceLoopPoint(source, AL_SOURCE_LOOP_END, voice->loopEnd);
    }
    alSourcef(source, AL_GAIN, EffectiveGain(voice));
    alSourcef(source, AL_PITCH, EffectivePitch(voice));
    const SAudioEmitter* emitter = voice->emitter;
    // Voices without an emitter, or on an emitter without a bus, go to the master bus.
    alSourceBus(source, emitter && emitter->bus ? emitter->bus : MixerBusGraph_Master());
    alNextPlayListenerMask(voice->listenerMask);
    if (at.kind == 0) {
        // A plain play sounds where the listener is.
        alSourcef(source, AL_MAX_DISTANCE, 100000.0f);
        alSourcei(source, AL_SOURCE_RELATIVE, 1);
        // Relative to the listener, zero is the listener's own place. Setting it each time keeps a
        // reused source from holding the position and velocity of its last play.
        alSource3f(source, AL_POSITION, 0, 0, 0);
        alSource3f(source, AL_VELOCITY, 0, 0, 0);
        return;
    }
    // At a position or on an emitter: attenuated by the falloff under the current model.
    alSourcef(source, AL_MAX_DISTANCE, at.maximum);
    alSourcei(source, AL_SOURCE_RELATIVE, 0);
    alSource3f(source, AL_POSITION, at.x, at.y, at.z);
    alSource3f(source, AL_VELOCITY, at.vx, at.vy, at.vz);
    alSourcef(source, AL_REFERENCE_DISTANCE, at.reference);
    alSourcef(source, AL_ROLLOFF_FACTOR, at.factor);
    alSourcei(source, AL_DISTANCE_MODEL, Audio_FalloffSourceModel());
}

// A chosen voice takes the play's settings and its source is configured; nothing starts yet.
void SetupVoice(SAudioVoice* voice, int32_t soundId, const SAudioSound* sound, const AudioPlayParams& params,
                SAudioEmitter* emitter, const Placement& at) {
    voice->stopCountdown = 0;
    // Each setup takes a fresh id, so an id kept from an earlier play on this voice no longer
    // finds it.
    voice->voiceId = g_nextVoiceId++;
    voice->soundId = uint32_t(soundId);
    voice->priority = float(params.priority);
    voice->loop = params.loop && !Audio_IsQueueId(soundId);
    voice->gain.Set(float(params.gain), 0, Audio_ClockNow());
    voice->offset = float(params.offset);
    voice->pitch = float(params.pitch);
    voice->listenerMask = params.listenerMask;
    voice->loopStart = sound->loopStart;
    voice->loopEnd = sound->loopEnd;
    voice->emitter = emitter;
    if (emitter) Audio_EmitterAddVoice(emitter, voice);
    ConfigureSource(voice, soundId, sound, at);
}

// A false result leaves the flags set at the end untouched; Audio_Play then takes the voice off
// its emitter and registers no play.
bool StartOnVoice(SAudioVoice* voice, int32_t soundId, SAudioSound* sound) {
    uint32_t source = SourceOf(voice);
    if (Audio_IsQueueId(soundId)) {
        alNextPlayListenerMask(voice->listenerMask);
        alSourcePlay(source);
    } else if (sound->ChannelPlayed()) {
        if (OggAudio_PlaySound(sound, voice) == -1) return false;
    } else {
        // A buffer name of 0 or ~0u counts as no buffer, and the play fails.
        if (!sound->alBuffer || sound->alBuffer == ~0u) return false;
        alBufferName(sound->alBuffer, sound->name);
        alSourcePlay(source);
    }
    voice->stoppedByRequest = false;
    voice->channelPlayed = sound->ChannelPlayed();
    voice->active = true;
    return true;
}

void FreeSources() {
    // Buffers are detached before the sources are deleted. Once the list is empty, SourceOf gives
    // 0 for all voices until new sources are generated.
    for (uint32_t source : g_sources) alSourcei(source, AL_BUFFER, 0);
    if (!g_sources.empty()) alDeleteSources(int32_t(g_sources.size()), g_sources.data());
    Audio_ReportALError("Deleting AL sources");
    g_sources.clear();
}

// A streamed voice is paused through its channel. For the others the source must be playing right
// now, so one that has already run out is left alone.
void PauseVoice(SAudioVoice* voice) {
    if (!voice || !voice->active) return;
    uint32_t source = SourceOf(voice);
    if (voice->channelPlayed) return OggAudio_Pause(voice->sourceIndex, source);
    if (SourceState(voice) != AL_PLAYING) return;
    alGetError();
    alSourcePause(source);
    if (int32_t error = alGetError())
        std::printf("Error pausing sound %d error code %d\n", int(voice->soundId), int(error));
}

void ResumeVoice(SAudioVoice* voice) {
    if (!voice || !voice->active) return;
    uint32_t source = SourceOf(voice);
    if (voice->channelPlayed) return OggAudio_Resume(voice->sourceIndex, source, voice->listenerMask);
    if (SourceState(voice) != AL_PAUSED) return;
    alGetError();
    // Resuming is a new alSourcePlay, so the voice's listener mask is handed over again just
    // before it.
    alNextPlayListenerMask(voice->listenerMask);
    alSourcePlay(source);
    if (int32_t error = alGetError())
        std::printf("Error resuming sound %d error code %d\n", int(voice->soundId), int(error));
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

SAudioVoice* Audio_VoiceAt(int32_t index) {
    return index >= 0 && size_t(index) < g_voices.size() ? g_voices[size_t(index)].get() : nullptr;
}

uint32_t Audio_SourceName(int32_t index) {
    return index >= 0 && size_t(index) < g_sources.size() ? g_sources[size_t(index)] : 0;
}

void Audio_RetireVoice(SAudioVoice* voice) {
    if (voice) RetireVoice(voice);
}

void Audio_StopVoice(SAudioVoice* voice, bool hard) {
    if (hard) HardStop(voice);
    else SoftStop(voice);
}

// The callback gets each active voice's sound id together with the caller's user pointer and
// decides which voices stop.
void Audio_StopVoicesOf(bool (*matches)(int32_t, const void*), const void* user, bool hard) {
    for (auto& voice : g_voices)
        if (voice->active && matches(int32_t(voice->soundId), user)) Audio_StopVoice(voice.get(), hard);
}

bool Audio_AnyVoiceOf(bool (*matches)(int32_t, const void*), const void* user) {
    for (auto& voice : g_voices)
        if (voice->active && matches(int32_t(voice->soundId), user)) return true;
    return false;
}

// Call it with g_sources empty, since the names it held are overwritten. A quarter of n becomes
// the track limit of a sync group: 128 sources give 32 tracks.
void Audio_GenerateSources(int32_t n) {
    g_channelCount = n;
    g_sources.assign(size_t(n), 0);
    alGenSources(n, g_sources.data());
    Audio_ReportALError("Generating AL sources");
    OggAudio_Init(n);
    SyncGroups_SetTrackLimit(n / 4);
}

int32_t Audio_ChannelCount() {
    return g_channelCount;
}

void Audio_SetChannelCount(int32_t n) {
    n = std::max(n, 2);
    // Rounds up to a multiple of four: 5 becomes 8, 128 stays as it is, and the smallest request,
    // 2, becomes 4.
    n = (n + 3) / 4 * 4;
    if (n == g_channelCount) return;
    std::printf("Audio setting channel count to %d\n", int(n));
    // Streamed voices are still active after this loop, because HardStop only signals their
    // channels. They are retired further down, after OggAudio_Shutdown.
    for (auto& voice : g_voices) HardStop(voice.get());
    OggAudio_Shutdown();
    SyncGroups_Shutdown();
    // Queue voices give their buffers back before their sources go.
    for (auto& voice : g_voices)
        if (voice->active || Audio_IsQueueId(voice->soundId)) RetireVoice(voice.get());
    FreeSources();
    g_voices.clear();
    // Plays still on record have lost their sources and can get no report from the mixer any more,
    // so they are handed over as stopped.
    g_tracker.Flush();
    Audio_GenerateSources(n);
}

void Audio_EngineInit() {
    // In place before the device thread starts mixing: it calls the handler.
    Mixer_SetEndedSourcesHandler(SourcesEnded);
    QVAL_Init(nullptr, 0);
    Audio_ReportALError("Initialising AL");
    // ConfigureSource sends voices without an emitter bus to the graph's master, so a graph has to
    // exist before the first play. One that is already there is kept.
    if (!g_MixerBusGraph.load()) MixerBusGraph_Create();
    Audio_GenerateSources(128);
    alDistanceModel(AL_INVERSE_DISTANCE);
    Audio_EmittersInit();
    Audio_ReportALError("Audio_Init");
}

void Audio_EngineShutdown() {
    for (auto& voice : g_voices) HardStop(voice.get());
    // The streaming and sync-group threads and the group loaders are joined
    // before the sounds they read go.
    OggAudio_Shutdown();
    SyncGroups_Shutdown();
    for (auto& voice : g_voices)
        if (voice->active || Audio_IsQueueId(voice->soundId)) RetireVoice(voice.get());
    Audio_RecordersShutdown();
    Audio_GroupsShutdown();
    // The sources let go of their buffers before the sounds that own those buffers are freed
    // below.
    FreeSources();
    Audio_FreeScriptSounds();
    Audio_FreeSounds();
    g_voices.clear();
    Audio_EmittersShutdown();
    g_tracker.Flush();
    {
        // Flush has just added its records to the ended list, so the list is cleared after it. The
        // lock is taken anew because Flush takes and releases it itself.
        std::lock_guard<std::mutex> guard(g_tracker.lock);
        g_tracker.ended.clear();
    }
    QVAL_Shutdown();
    // The reverse of Audio_EngineInit: the handler was set before QVAL_Init and is removed after
    // QVAL_Shutdown, so it is in place for as long as the device runs.
    Mixer_SetEndedSourcesHandler(nullptr);
    MixerBusGraph_Destroy();
}

// Returns the new voice id, or -1 if the play fails. The sound, its group and the emitter are
// checked before ChooseVoice, because that call may stop another sound to make room.
int32_t Audio_Play(const AudioPlayParams& params) {
    SAudioSound* sound = Audio_GetSound(params.sound);
    if (!sound) {
        std::printf("Error: No sound found for asset index %d\n", int(params.sound));
        return -1;
    }
    if (!Audio_GroupIsLoaded(sound->group)) {
        std::printf("Error: Audio group for %s (%d) is not loaded\n", sound->name, int(sound->group));
        return -1;
    }
    SAudioEmitter* emitter = nullptr;
    Placement at;
    at.kind = params.kind;
    if (params.kind == 2) {
        emitter = Audio_GetEmitter(params.emitter);
        if (!emitter) {
            if (params.emitter < 0 || params.emitter >= Audio_EmitterSlotCount())
                std::printf("Error: No emitter found for index %d\n", int(params.emitter));
            else
                std::printf("Error: Emitter %d is inactive\n", int(params.emitter));
            return -1;
        }
        at = {2, emitter->x, emitter->y, emitter->z, emitter->vx, emitter->vy, emitter->vz,
              emitter->falloffReference, emitter->falloffMaximum, emitter->falloffFactor};
    } else if (params.kind == 1) {
        at = {1, params.x, params.y, params.z, 0, 0, 0, params.falloffRef, params.falloffMax, params.falloffFactor};
    } else {
        at.kind = 0;
    }
    SAudioVoice* voice = ChooseVoice(params.sound, sound, float(params.priority));
    if (!voice) return -1;
    Audio_ReportALError("Before playing sound");
    SetupVoice(voice, params.sound, sound, params, emitter, at);
    if (!StartOnVoice(voice, params.sound, sound)) {
        LeaveEmitter(voice);
        return -1;
    }
    Audio_ReportALError("After playing sound");
    // Registering after a successful start means that a failed play does not turn up later as an
    // ended one.
    if (!Audio_IsQueueId(params.sound)) g_tracker.Register(SourceOf(voice), int32_t(voice->voiceId), params.sound);
    return int32_t(voice->voiceId);
}

// Prepares a voice for a queue without starting it or marking it active. A later Audio_Play of the
// same queue gets this voice back, because ChooseVoice finds it by its sound id. Null when the
// queue does not exist or no voice can be had.
SAudioVoice* Audio_SetupQueueVoice(int32_t queueId) {
    SAudioSound* sound = Audio_GetSound(queueId);
    if (!sound) return nullptr;
    AudioPlayParams params;
    params.sound = queueId;
    params.priority = 10;
    SAudioVoice* voice = ChooseVoice(queueId, sound, 10.0f);
    if (!voice) return nullptr;
    SetupVoice(voice, queueId, sound, params, nullptr, Placement{});
    return voice;
}

// Voices in the countdown of a soft stop are passed over, so callers treat them as gone although
// their sources still run.
SAudioVoice* Audio_FindVoice(int32_t voiceId) {
    if (voiceId < AUDIO_VOICE_THRESHOLD) return nullptr;
    for (auto& voice : g_voices)
        if (voice->active && voice->stopCountdown == 0 && int32_t(voice->voiceId) == voiceId) return voice.get();
    return nullptr;
}

void Audio_StopSound(int32_t id) {
    if (id >= AUDIO_VOICE_THRESHOLD) return SoftStop(Audio_FindVoice(id));
    // A streamed voice stays active for a while after a hard stop was asked for; stoppedByRequest
    // keeps it from being stopped a second time.
    for (auto& voice : g_voices)
        if (voice->active && int32_t(voice->soundId) == id && !voice->stoppedByRequest) SoftStop(voice.get());
}

void Audio_StopAll(bool hard) {
    // A hard stop is sent to inactive voices too, since HardStop still has to give back the
    // buffers of an idle queue voice.
    for (auto& voice : g_voices) {
        if (hard)
            HardStop(voice.get());
        else if (voice->active)
            SoftStop(voice.get());
    }
}

void Audio_PauseSound(int32_t id) {
    if (id >= AUDIO_VOICE_THRESHOLD) return PauseVoice(Audio_FindVoice(id));
    for (auto& voice : g_voices)
        if (voice->active && int32_t(voice->soundId) == id) PauseVoice(voice.get());
}

void Audio_ResumeSound(int32_t id) {
    if (id >= AUDIO_VOICE_THRESHOLD) return ResumeVoice(Audio_FindVoice(id));
    for (auto& voice : g_voices)
        if (voice->active && int32_t(voice->soundId) == id) ResumeVoice(voice.get());
}

void Audio_PauseAll() {
    for (auto& voice : g_voices) PauseVoice(voice.get());
}

void Audio_ResumeAll() {
    for (auto& voice : g_voices) ResumeVoice(voice.get());
}

// A sound id counts as paused as soon as one of its active voices is paused, even if others are
// playing.
bool Audio_IsPaused(int32_t id) {
    if (id >= AUDIO_VOICE_THRESHOLD) {
        SAudioVoice* voice = Audio_FindVoice(id);
        return voice && SourceState(voice) == AL_PAUSED;
    }
    for (auto& voice : g_voices)
        if (voice->active && int32_t(voice->soundId) == id && SourceState(voice.get()) == AL_PAUSED) return true;
    return false;
}

// Paused voices count as playing, so this and Audio_IsPaused can both be true for the same id.
bool Audio_IsPlaying(int32_t id) {
    if (id >= AUDIO_VOICE_THRESHOLD) {
        SAudioVoice* voice = Audio_FindVoice(id);
        return voice && VoicePlaying(voice);
    }
    for (auto& voice : g_voices)
        if (int32_t(voice->soundId) == id && VoicePlaying(voice.get())) return true;
    return false;
}

// For a sound id it is enough that the sound exists; a voice id must also still be playing or
// paused.
bool Audio_IsPlayable(int32_t id) {
    if (id < AUDIO_VOICE_THRESHOLD) return Audio_GetSound(id) != nullptr;
    SAudioVoice* voice = Audio_FindVoice(id);
    return voice && Audio_GetSound(int32_t(voice->soundId)) && VoicePlaying(voice);
}

namespace {

// The active, not stopping voice of an id with a source, or null.
SAudioVoice* LiveVoice(int32_t id) {
    SAudioVoice* voice = Audio_FindVoice(id);
    return voice && SourceOf(voice) ? voice : nullptr;
}

void SendGain(SAudioVoice* voice) {
    if (uint32_t source = SourceOf(voice)) alSourcef(source, AL_GAIN, EffectiveGain(voice));
}

void SendPitch(SAudioVoice* voice) {
    if (uint32_t source = SourceOf(voice)) alSourcef(source, AL_PITCH, EffectivePitch(voice));
}

}  // namespace

void Audio_SoundGain(int32_t id, float gain, int32_t milliseconds) {
    gain = gain < 0.0f ? 0.0f : gain;
    const int64_t now = Audio_ClockNow();
    if (id < AUDIO_VOICE_THRESHOLD) {
        SAudioSound* sound = Audio_GetSound(id);
        if (!sound) return;
        sound->gain.Set(gain, milliseconds, now);
        // A timed change is not sent from here: Audio_Tick moves the sound's gain along and sends
        // the resulting product to its active voices.
        if (milliseconds > 0) return;
        for (auto& voice : g_voices)
            if (voice->active && voice->stopCountdown == 0 && int32_t(voice->soundId) == id) SendGain(voice.get());
        return;
    }
    SAudioVoice* voice = Audio_FindVoice(id);
    if (!voice) return;
    voice->gain.Set(gain, milliseconds, now);
    if (milliseconds <= 0) SendGain(voice);
}

// The sound's or voice's own gain at this point of a fade, without the emitter and group factors.
// Unknown ids give 0.
float Audio_SoundGetGain(int32_t id) {
    if (id < AUDIO_VOICE_THRESHOLD) {
        SAudioSound* sound = Audio_GetSound(id);
        return sound ? sound->gain.current : 0.0f;
    }
    SAudioVoice* voice = Audio_FindVoice(id);
    return voice ? voice->gain.current : 0.0f;
}

void Audio_SoundPitch(int32_t id, float pitch) {
    // NaN is replaced first because std::clamp would let it through; it ends up as the lowest
    // pitch.
    pitch = std::clamp(std::isnan(pitch) ? 0.0039f : pitch, 0.0039f, 256.0f);
    if (id < AUDIO_VOICE_THRESHOLD) {
        SAudioSound* sound = Audio_GetSound(id);
        if (!sound) return;
        sound->pitch = pitch;
        for (auto& voice : g_voices)
            if (voice->active && voice->stopCountdown == 0 && int32_t(voice->soundId) == id) SendPitch(voice.get());
        return;
    }
    if (SAudioVoice* voice = Audio_FindVoice(id)) {
        voice->pitch = pitch;
        SendPitch(voice);
    }
}

float Audio_SoundGetPitch(int32_t id) {
    if (id < AUDIO_VOICE_THRESHOLD) {
        SAudioSound* sound = Audio_GetSound(id);
        return sound ? sound->pitch : 1.0f;
    }
    SAudioVoice* voice = Audio_FindVoice(id);
    return voice ? voice->pitch : 1.0f;
}

void Audio_SetTrackPosition(int32_t id, float seconds) {
    // The comparison is false for NaN as well, so NaN also becomes 0.
    seconds = seconds > 0.0f ? seconds : 0.0f;
    if (id < AUDIO_VOICE_THRESHOLD) {
        if (Audio_IsQueueId(id)) {
            std::printf("Error: audio_sound_set_track_position not supported on sound queues.\n");
            return;
        }
        SAudioSound* sound = Audio_GetSound(id);
        if (!sound) return;
        // For a sound this sets where later plays begin; voices already playing do not move. A
        // position at or past the end is ignored: on a 10-second sound, 12 leaves the old start in
        // place, and so does any position while the length is 0.
        float length = Audio_SoundLength(id);
        if (length > 0.0f && length > seconds) sound->startPosition = seconds;
        return;
    }
    SAudioVoice* voice = Audio_FindVoice(id);
    if (!voice) return;
    if (voice->channelPlayed) return OggAudio_Seek(voice->sourceIndex, seconds);
    if (!VoicePlaying(voice)) return;
    alSourcef(SourceOf(voice), AL_SEC_OFFSET, seconds);
    Audio_ReportALError("Set track position failed");
}

double Audio_GetTrackPosition(int32_t id) {
    SAudioVoice* voice = nullptr;
    if (Audio_IsQueueId(id)) {
        // A queue id is not a voice id, so the queue's active voice is looked up by its sound id.
        for (auto& v : g_voices)
            if (int32_t(v->soundId) == id && v->active && v->stopCountdown == 0) voice = v.get();
    } else if (id < AUDIO_VOICE_THRESHOLD) {
        SAudioSound* sound = Audio_GetSound(id);
        return sound ? sound->startPosition : 0.0;
    } else {
        voice = Audio_FindVoice(id);
    }
    if (!voice) return 0.0;
    uint32_t source = SourceOf(voice);
    if (!voice->channelPlayed) {
        float seconds = 0.0f;
        alGetSourcef(source, AL_SEC_OFFSET, &seconds);
        return seconds;
    }
    // A channel that was asked to stop may still be winding down, so its position is no longer
    // asked for.
    if (voice->stoppedByRequest) return 0.0;
    return OggAudio_TrackPosition(voice->sourceIndex, source);
}

void Audio_SoundLoop(int32_t id, bool on) {
    // LiveVoice finds voice ids alone, so a sound id has no effect here.
    SAudioVoice* voice = LiveVoice(id);
    if (!voice) return;
    voice->loop = on && !Audio_IsQueueId(voice->soundId);
    if (voice->channelPlayed) OggAudio_SetLooping(voice->sourceIndex, voice->loop);
    else alSourcei(SourceOf(voice), AL_LOOPING, voice->loop ? 1 : 0);
}

bool Audio_SoundGetLoop(int32_t id) {
    SAudioVoice* voice = LiveVoice(id);
    return voice && voice->loop;
}

// Keeps the start between 0 and the loop end, and the end between the loop start and the sound's
// length. An end of 0 means that none is set, and the length then serves as the limit for the
// start.
void Audio_SoundLoopPoint(int32_t id, bool end, double seconds) {
    if (id < AUDIO_VOICE_THRESHOLD) {
        SAudioSound* sound = Audio_GetSound(id);
        if (!sound || Audio_IsQueueId(id)) return;
        const double length = Audio_SoundLength(id);
        if (end) {
            // On a 10-second sound with its loop start at 4, an end of 2 becomes 4, 12 becomes 10
            // and -1 becomes 0. When the length is 0 there is no upper limit.
            double value = seconds <= 0.0 ? 0.0 : std::max(seconds, sound->loopStart);
            sound->loopEnd = length > 0.0 ? std::min(value, length) : value;
        } else {
            // On a 10-second sound a start of 8 becomes 6 if the loop end is 6, and stays 8 if no
            // end is set. With neither an end nor a length the start becomes 0.
            double limit = sound->loopEnd > 0.0 ? sound->loopEnd : length;
            sound->loopStart = std::min(std::max(seconds, 0.0), std::max(limit, 0.0));
        }
        // Passes the clamped value to the sound's live voices through this same function. Their
        // ids lie above the threshold, so the call takes the voice branch below and goes no
        // deeper; there the value is clamped again, against the voice's own loop points.
        for (auto& voice : g_voices)
            if (voice->active && voice->stopCountdown == 0 && int32_t(voice->soundId) == id)
                Audio_SoundLoopPoint(int32_t(voice->voiceId), end, end ? sound->loopEnd : sound->loopStart);
        return;
    }
    SAudioVoice* voice = LiveVoice(id);
    if (!voice || Audio_IsQueueId(voice->soundId)) return;
    const double length = Audio_SoundLength(int32_t(voice->soundId));
    double value;
    if (end) {
        value = seconds <= 0.0 ? 0.0 : std::max(seconds, voice->loopStart);
        if (length > 0.0) value = std::min(value, length);
        voice->loopEnd = value;
    } else {
        double limit = voice->loopEnd > 0.0 ? voice->loopEnd : length;
        value = std::min(std::max(seconds, 0.0), std::max(limit, 0.0));
        voice->loopStart = value;
    }
    if (voice->channelPlayed) {
        if (end) OggAudio_SetLoopEnd(voice->sourceIndex, value);
        else OggAudio_SetLoopStart(voice->sourceIndex, value);
    } else {
        alSourceLoopPoint(SourceOf(voice), end ? AL_SOURCE_LOOP_END : AL_SOURCE_LOOP_START, value);
    }
}

double Audio_SoundGetLoopPoint(int32_t id, bool end) {
    if (id < AUDIO_VOICE_THRESHOLD) {
        SAudioSound* sound = Audio_GetSound(id);
        return sound ? (end ? sound->loopEnd : sound->loopStart) : 0.0;
    }
    SAudioVoice* voice = LiveVoice(id);
    return voice ? (end ? voice->loopEnd : voice->loopStart) : 0.0;
}

void Audio_SoundSetListenerMask(int32_t id, uint32_t mask) {
    SAudioVoice* voice = id >= AUDIO_VOICE_THRESHOLD ? Audio_FindVoice(id) : nullptr;
    if (!voice) return;
    // Kept on the voice as well as sent to the source, because ResumeVoice hands it over again
    // later.
    voice->listenerMask = mask;
    alSourceListenerMask(SourceOf(voice), mask);
}

uint32_t Audio_SoundGetListenerMask(int32_t id) {
    SAudioVoice* voice = id >= AUDIO_VOICE_THRESHOLD ? Audio_FindVoice(id) : nullptr;
    return voice ? voice->listenerMask : 1;
}

void Audio_Tick() {
    // Collecting comes first, so ends noted later in this tick wait for the next one.
    g_tracker.Collect();
    int64_t now = Audio_ClockNow();
    Mixer_TickTime = now;
    if (Mixer_LastMixTime == 0) Mixer_LastMixTime = now;
    Audio_GroupsTick(now);
    Audio_ReportALError("Audio_Tick Start");
    OggAudio_Update();
    Audio_FreeDestroyedStreams();
    SyncGroups_Update();
    // The sounds' gains move before the voices', since the effective gain sent for each voice
    // below includes its sound's.
    for (int32_t i = 0; i < Audio_SoundCount(); ++i) Audio_GetSound(i)->gain.Update(now);
    for (auto& voice : g_voices) {
        if (voice->stopCountdown != 0) {
            int32_t before = voice->stopCountdown;
            // SoftStop sets 1. The first tick makes it 2; the second makes it 3 and hard-stops the
            // voice, and RetireVoice resets it to 0. HardStop does not retire a streamed voice, so
            // its count can stay at 3 and return to 0 one tick later.
            voice->stopCountdown = before + 1 > 3 ? 0 : before + 1;
            // A soft stop ends on the second tick after it was asked for.
            if (before == 2) HardStop(voice.get());
        } else if (voice->active) {
            voice->gain.Update(now);
            if (uint32_t source = SourceOf(voice.get())) alSourcef(source, AL_GAIN, EffectiveGain(voice.get()));
        }
    }
    Audio_EmittersTick();
    Audio_ScriptSoundsTick(now);
    Audio_ReportALError("Audio_Tick End");
}

// Hands out the collected ends oldest first and removes just the ones it copied. The rest stay for
// the next call: with 5 ended and room for 3, the last 2 remain.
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
