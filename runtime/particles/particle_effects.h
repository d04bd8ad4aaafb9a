// Ready-made effects: twelve kinds of effect made from ordinary particle
// types and particles in systems the runtime owns (one below the instances,
// one above, and one per layer on demand). Their pace is scaled by a speed
// factor so that they keep their look above 30 steps a second.
#pragma once

#include <cstdint>

enum class EffectKind : int32_t {
    Explosion = 0, Ring = 1, Ellipse = 2, Firework = 3, Smoke = 4, SmokeUp = 5,
    Star = 6, Spark = 7, Flare = 8, Cloud = 9, Rain = 10, Snow = 11,
};

// Makes the effect systems and types when missing, then the kind's particles
// into the system at (x, y). Size 0 small, 2 large, anything else medium.
void Effect_Create(int32_t system, int32_t kind, float x, float y, int32_t size, int32_t colour);
void Effect_CreateBelow(int32_t kind, float x, float y, int32_t size, int32_t colour);
void Effect_CreateAbove(int32_t kind, float x, float y, int32_t size, int32_t colour);
// Into the effect system of the layer (made on first use; it ends with the room).
void Effect_CreateOnLayer(int32_t layerId, int32_t kind, float x, float y, int32_t size, int32_t colour);
// The first dynamic layer at the depth in the target room (made when none).
void Effect_CreateAtDepth(int32_t depth, int32_t kind, float x, float y, int32_t size, int32_t colour);
// The below and above systems lose their particles; layers' effects stay.
void Effect_Clear();
double Effect_SpeedFactor();
// Forgets the effect systems and types (a new run).
void Effect_Reset();
int32_t Effect_BelowSystem();
int32_t Effect_AboveSystem();
