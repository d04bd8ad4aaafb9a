// The particle engine's wiring: what it asks of the host (the game clock),
// its builtins' registration, and its start and end with each run.
#pragma once

#include <cstdint>

class CRoom;

struct ParticleServices {
    // The game's steps per second, and the measured frames per second (30
    // until the host says otherwise).
    double (*gameFps)() = [] { return 30.0; };
    double (*measuredFps)() = [] { return 30.0; };
};
extern ParticleServices g_ParticleServices;

// The depth flush and the layer walk's drawing of particle-system elements.
void Particle_Install();
// The particles' links of the entries they share with other areas (the
// composition root lists each entry's links in order): the systems' room
// end, the persistent systems back once the new room's layers stand, and
// the update of every system.
void Particle_RoomEnd(CRoom* room);
void Particle_RoomStart(CRoom* room);
void Particle_Pass();
// The particle module's builtins.
void Particle_RegisterBuiltins();
// A run's start empties the tables; its end frees every particle, emitter,
// type, system, design and the shape textures (before the device goes).
void Particle_EarlyInit();
void Particle_Shutdown();
