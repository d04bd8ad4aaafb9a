// What the particle, path and pixel-art commands made during a run, kept
// per statement of each interpreting instance.
//
// A statement that makes a particle type, a generator or a path owns one of
// each for the run: running it again (every frame, in the loop section)
// hands back the one it made, which the command re-sets in place, instead
// of piling up one more per frame until the application ends. The record is
// keyed by the interpreting instance's id and the statement's first token,
// so the main program and every element keep their own even where their
// token indices coincide.
//
// The run's end destroys everything recorded, whoever made it and whatever
// the program variables or the global `part` still name.
#pragma once

#include "runtime/core/value.h"

class CInstance;

enum class RunResource { ParticleType, ParticleEmitter, Path, Surface };

// What statement j of `self` made of that kind earlier in this run (the
// runtime's reference or index), or undefined when it made none. Whether it
// still exists is the caller's question: a pause ends the particles.
RValue RunResources_Held(CInstance* self, int j, RunResource kind);
// Records what statement j of `self` has just made.
void RunResources_Keep(CInstance* self, int j, RunResource kind, const RValue& made);

// Statement j of `self` is about to make its kind again: what it made
// before is freed (where it still exists) and forgotten.
void RunResources_Free(CInstance* self, int j, RunResource kind);
// The code of `self` is tokenised again, so its statements start afresh:
// everything of that kind its statements made is freed and forgotten.
void RunResources_FreeAllOf(CInstance* self, RunResource kind);

// The run's end: every recorded type is cleared and destroyed, every
// recorded path deleted and every surface freed, where they still exist; a
// pause keeps the paths, which its elements go on following when the run
// comes back, and the surfaces, whose pictures the statements still name.
// The record of what was destroyed is forgotten.
void RunResources_Release(CInstance* self, bool pausing);
