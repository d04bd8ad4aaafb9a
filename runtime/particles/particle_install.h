// The particle engine's wiring: what it asks of the host (the game clock),
// its builtins' registration, and its start and end with each run.
#pragma once

#include <cstdint>

struct ParticleServices {
    // The game's steps per second, and the measured frames per second (30
    // until the host says otherwise).
    double (*gameFps)() = [] { return 30.0; };
    double (*measuredFps)() = [] { return 30.0; };
};
extern ParticleServices g_ParticleServices;

// The particle pass, the depth flush, the room start and end, and the layer
// walk's drawing of particle-system elements.
void Particle_Install();
// The particle module's builtins.
void Particle_RegisterBuiltins();
// A run's start empties the tables; its end frees every particle, emitter,
// type, system, design and the shape textures (before the device goes).
void Particle_EarlyInit();
void Particle_Shutdown();
