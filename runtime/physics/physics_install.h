// The physics area's wiring: what it asks of the host, the rooms' worlds and
// the instances' bodies, the motion pass of a room with a world, and the
// physics builtins and phy_ variables.
#pragma once

#include <cstdint>

struct PhysicsServices {
    // The game's steps per second, and whether some instance of the room
    // followed a path at the start of the frame.
    double (*gameFps)() = [] { return 30.0; };
    bool (*anyPath)() = [] { return false; };
};
extern PhysicsServices g_PhysicsServices;

void Physics_Install();
// The physics link of the motion pass: a room with a world steps it at the
// game clock's rate (the ordinary motion, listed before it, leaves such a
// room alone).
void Physics_StepWorld();
// The physics module's builtins.
void Physics_RegisterBuiltins();
// The joint builtins, after the fixture builtins in the module's order.
void Physics_RegisterJointBuiltins();
// The particle and particle group builtins, last.
void Physics_RegisterParticleBuiltins();
void Physics_BindVariables();
// The frame's steps per second as the world counts them: the game clock's
// rate in the layer model, else the room's speed.
int32_t Physics_GameSpeed();
// At the program's end: every fixture definition goes.
void Physics_Shutdown();
