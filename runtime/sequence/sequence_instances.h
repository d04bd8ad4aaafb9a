// Instance tracks: the room instances a sequence instance makes for them,
// and their placing by the evaluation.
#pragma once

#include <cstdint>
#include <vector>

#include "runtime/gfx/matrix.h"

class CInstance;
class CSequence;
class CSequenceBaseTrack;
class CSequenceInstance;
class TrackEvalNode;

// The objects from a sequence down to the one being evaluated or walked,
// outermost first; a scope pushes one and pops it on every way out.
class SeqTrackStackScope {
public:
    explicit SeqTrackStackScope(const void* object);
    ~SeqTrackStackScope();
    SeqTrackStackScope(const SeqTrackStackScope&) = delete;
    SeqTrackStackScope& operator=(const SeqTrackStackScope&) = delete;
};

// The objects on the track stack now, outermost first: the path that names
// one key of one keyframe of one track at one nesting position.
const std::vector<const void*>& SeqTrackStack_Current();

// The instance and element an evaluation works for, while it runs: the
// element's changed placement, its layer's offset, its blend and alpha.
class SequenceEvalScope {
public:
    SequenceEvalScope(CSequenceInstance* instance, uint32_t changedMask, bool layerOffset, uint32_t blend, float alpha);
    ~SequenceEvalScope();
    SequenceEvalScope(const SequenceEvalScope&) = delete;
    SequenceEvalScope& operator=(const SequenceEvalScope&) = delete;
};

// The sequence instance being evaluated; null outside an evaluation.
CSequenceInstance* SequenceEval_Instance();

// Makes the instances of the sequence's instance tracks (on the layer, or at
// depth 0 for -1) that the instance has not made yet.
void SequenceInstance_CreateTrackInstances(CSequenceInstance* instance, const CSequence& sequence, int32_t layerId);
// Keys of the object (-3: every object) take the replacement: an instance
// (id 10000 and above) that follows the track from then on, or an object
// whose instance the next walk makes; an instance made for them before is destroyed.
void SequenceInstance_OverrideObject(CSequenceInstance* instance, const CSequence& sequence, int32_t object,
                                     int32_t replacement);
// Marks the made instances as driven by the sequence, or lets them go.
void SequenceInstance_SetInstancesControlled(CSequenceInstance* instance, bool on);
// Places and shows the instances of the track's key at the head (world: the
// node's world matrix); hides the others.
void Sequence_EvaluateInstanceTrack(const CSequence& sequence, CSequenceBaseTrack* track, TrackEvalNode& node,
                                    const Matrix& world, float head);
// The instance the sequence instance made (or was given) for the key at the
// end of the current track path; null when there is none or it is gone.
CInstance* SequenceInstance_FindTrackInstance(CSequenceInstance& instance);
