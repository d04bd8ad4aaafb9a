// Audio tracks: each key of an audio track plays its sound on an emitter of
// its own, made on the instance's first update. The sound runs while the head
// is inside the key's keyframe and is started again wherever the head's
// movement breaks (a loop wrap, a reflection, a backwards jump, a step
// without movement), at the matching place in the sound.
#pragma once

#include <cstdint>

#include "runtime/gfx/matrix.h"

class CSequence;
class CSequenceBaseTrack;
class CSequenceInstance;
class TrackEvalNode;

// One emitter per audio key with a sound that has none yet (sequence tracks
// and sub-tracks are walked too); the sequence is on the track stack.
void SequenceInstance_CreateAudioEmitters(CSequenceInstance* instance, const CSequence& sequence);
// Starts, keeps or stops the sounds of the track's keys for the head; the
// emitter of the key at the head takes the node's gain, pitch and the world
// position. lastHead and direction are those of the evaluated sequence.
void Sequence_EvaluateAudioTrack(const CSequence& sequence, CSequenceBaseTrack* track, TrackEvalNode& node,
                                 const Matrix& world, float head, float lastHead, float direction);
// Every sound of the instance stopped, its handle cleared; emitters kept.
void SequenceInstance_StopSounds(CSequenceInstance* instance);
