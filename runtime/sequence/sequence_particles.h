// Particle tracks: a particle system made from the asset the key at the head
// names, kept by the sequence instance per track. The sequence owns it
// outright: the frame's own particle pass and the layer walk leave it alone,
// the evaluation moves and steps it, and the track draws it in its place
// among the tracks.
#pragma once

#include <cstdint>

#include "runtime/gfx/matrix.h"

class CSequenceBaseTrack;
class CSequenceInstance;

// Places the track's system by the node's world matrix and advances it one
// step (a wrap of the sequence fires its bursts again). Needs the instance
// being evaluated; nothing while no key is at the head.
void Sequence_EvaluateParticleTrack(CSequenceBaseTrack* track, const Matrix& world, float head, float length);
// The track's system for the key at the head: made when the key starts,
// destroyed when the key changes or ends, drawn in colour and alpha under
// the current world matrix.
void Sequence_DrawParticleTrack(CSequenceInstance& instance, CSequenceBaseTrack* track, float head, float length,
                                int32_t colour, float alpha);
// Destroys every system the instance made for its tracks.
void SequenceInstance_FreeParticleSystems(CSequenceInstance& instance);
