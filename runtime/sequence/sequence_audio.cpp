/*
 * Gives audio keys their emitters and starts, keeps or stops the sounds on them as the head moves.
 * The path of pointers on the sequence track stack identifies a key: CreateFor stores an entry in
 * m_trackSounds under it, and evaluation looks the entry up by the same path. Emitters must
 * therefore be created first, and evaluation must run with the same sequences and tracks on the
 * stack, or no entry is found and nothing plays. Pausing, stopping and releasing work on that
 * shared list, where a sound of -1 means none is held.
 */
#include "runtime/sequence/sequence_audio.h"

#include <algorithm>

#include "runtime/sequence/sequence_eval.h"
#include "runtime/sequence/sequence_instances.h"
#include "runtime/sequence/sequence_model.h"
#include "runtime/sequence/sequence_play.h"

namespace {

// The whole path is compared, so one key reached through two nested sequences has two entries. The
// pointer is good only until m_trackSounds grows.
SequenceAudioEntry* FindEntry(CSequenceInstance& instance, const std::vector<const void*>& path) {
    for (SequenceAudioEntry& entry : instance.m_trackSounds)
        if (entry.path == path) return &entry;
    return nullptr;
}

void StopEntry(SequenceAudioEntry& entry) {
    if (entry.sound == -1) return;
    g_SequenceServices.soundStop(entry.sound);
    entry.sound = -1;
}

void CreateFor(CSequenceInstance& instance, const std::vector<CSequenceBaseTrack*>& tracks, int depth) {
    // Both sub-tracks and nested sequences add to the depth.
    if (depth > 64) return;  // sequences nested in themselves end here
    for (CSequenceBaseTrack* track : tracks) {
        if (!track) continue;
        SeqTrackStackScope onTrack(track);
        CKeyFrameStore* store = track->KeyframeStore();
        if (store && (track->m_type == TRACK_AUDIO || track->m_type == TRACK_SEQUENCE)) {
            for (Keyframe* keyframe : store->m_keyframes) {
                SeqTrackStackScope onKeyframe(keyframe);
                for (auto& [channel, key] : keyframe->m_channels) {
                    if (!key || key->m_index == -1) continue;
                    SeqTrackStackScope onKey(key);
                    if (track->m_type == TRACK_SEQUENCE) {
                        if (CSequence* nested = Sequence_Get(key->m_index)) {
                            SeqTrackStackScope onSequence(nested);
                            CreateFor(instance, nested->m_tracks, depth + 1);
                        }
                        continue;
                    }
                    // Makes a repeated call harmless: keys that have an entry keep their emitter,
                    // and only the others get one.
                    if (FindEntry(instance, SeqTrackStack_Current())) continue;
                    const int32_t emitter = g_SequenceServices.emitterCreate();
                    // No entry is stored on failure, so a later call tries this key again.
                    if (emitter < 0 || !g_SequenceServices.emitterExists(emitter)) continue;
                    instance.m_trackSounds.push_back({SeqTrackStack_Current(), -1, 1, emitter});
                }
            }
        }
        CreateFor(instance, track->m_tracks, depth + 1);
    }
}

}  // namespace

void SequenceInstance_CreateAudioEmitters(CSequenceInstance* instance, const CSequence& sequence) {
    CreateFor(*instance, sequence.m_tracks, 0);
}

void Sequence_EvaluateAudioTrack(const CSequence& sequence, CSequenceBaseTrack* track, TrackEvalNode& node,
                                 const Matrix& world, float head, float lastHead, float direction) {
    // Cleared before the early return, so the node never keeps indices from an earlier evaluation.
    node.m_emitterIndex = node.m_soundIndex = -1;
    CSequenceInstance* instance = SequenceEval_Instance();
    CKeyFrameStore* store = track->KeyframeStore();
    if (!instance || !store || instance->m_trackSounds.empty()) return;
    const float x = world.m[12], y = world.m[13];
    const float gain = instance->m_volume * node.m_gain * sequence.m_volume;
    int32_t active = store->FindKeyAt(head, sequence.m_length);
    // No keyframe has index -1, so the loop below then stops the sound of every key that has an
    // entry.
    if (instance->m_finished || instance->m_paused || track->HasTag(TAG_INVISIBLE)) active = -1;
    const SequenceServices& audio = g_SequenceServices;
    for (int32_t i = 0; i < store->GetCount(); ++i) {
        Keyframe* keyframe = store->m_keyframes[size_t(i)];
        SeqTrackStackScope onKeyframe(keyframe);
        for (auto& [channel, key] : keyframe->m_channels) {
            if (!key) continue;
            SeqTrackStackScope onKey(key);
            SequenceAudioEntry* entry = FindEntry(*instance, SeqTrackStack_Current());
            if (!entry) continue;
            if (i != active) {
                StopEntry(*entry);
                continue;
            }
            // A wrap, a bounce, a jump back or a step that did not move breaks
            // the sound's time from the head's: it starts again where the head is.
            if (entry->sound != -1 &&
                (float(entry->direction) * direction <= 0 || (head - lastHead) * float(entry->direction) <= 0))
                StopEntry(*entry);
            const int32_t emitter = int32_t(entry->emitter);
            // Also reached right after the stop above. With direction 1, a wrap from frame 58 to 2
            // gives -56 and restarts the sound, while a step from 10 to 11 gives 1 and lets it run
            // on.
            if (entry->sound == -1) {
                entry->direction = int32_t(direction);
                const int32_t voice = audio.playOnEmitter(emitter, key->m_index, key->m_playbackMode == 0);
                if (voice == -1) {
                    node.m_emitterIndex = emitter;
                    continue;  // tried again on the next evaluation
                }
                // Playing backwards, the time counts from the keyframe's last frame. For m_frame
                // 10, m_length 20 and head 25 it is 15 forwards and 29 - 25 = 4 backwards; the max
                // covers a head between 29 and 30.
                const float into = direction > 0 ? head - keyframe->m_frame
                                                 : std::max(0.0f, keyframe->m_length - 1 + keyframe->m_frame - head);
                // Turns frames into sound time: 30 frames at rate 60 give 0.5. A rate of zero or
                // less is not divided by.
                const float rate = instance->m_speedScale * sequence.m_playbackSpeed;
                audio.soundSetTrackPosition(voice, rate > 0 ? into / rate : into);
                entry->sound = voice;
            }
            if (audio.emitterExists(emitter)) {
                audio.emitterSetGain(emitter, gain);
                audio.emitterSetPitch(emitter, node.m_pitch);
                audio.emitterSetPosition(emitter, x, y, 0);
            }
            // When several keys of the active keyframe have entries, the last one handled is what
            // the node reports.
            node.m_emitterIndex = emitter;
            node.m_soundIndex = entry->sound;
        }
    }
}

void SequenceInstance_StopSounds(CSequenceInstance* instance) {
    for (SequenceAudioEntry& entry : instance->m_trackSounds) StopEntry(entry);
}

void CSequenceInstance::Pause() {
    if (m_paused) return;
    m_paused = true;
    // Only sounds that are held and not yet paused are touched; Play makes the opposite test, and
    // entries without a sound are left for evaluation to start.
    for (const SequenceAudioEntry& entry : m_trackSounds)
        if (entry.sound != -1 && !g_SequenceServices.soundIsPaused(entry.sound)) g_SequenceServices.soundPause(entry.sound);
    SequenceInstance_SetInstancesControlled(this, false);
}

void CSequenceInstance::Play() {
    if (!m_paused) return;
    m_paused = false;
    for (const SequenceAudioEntry& entry : m_trackSounds)
        if (entry.sound != -1 && g_SequenceServices.soundIsPaused(entry.sound)) g_SequenceServices.soundResume(entry.sound);
}

void CSequenceInstance::ReleaseSounds() {
    for (SequenceAudioEntry& entry : m_trackSounds) {
        // The sound is stopped before the emitter it plays on is freed.
        StopEntry(entry);
        if (entry.emitter >= 0 && g_SequenceServices.emitterExists(int32_t(entry.emitter)))
            g_SequenceServices.emitterFree(int32_t(entry.emitter));
        entry.emitter = -1;
    }
    m_trackSounds.clear();
}
