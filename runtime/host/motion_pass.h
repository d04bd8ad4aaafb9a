// The instances' own motion in the frame: before any event of a step each
// active instance remembers where it was and its image advances; after the
// step events friction, gravity and its path act on its speed and it moves
// by (hspeed, vspeed). A room with a physics world moves its instances
// through the world instead.
#pragma once

#include "runtime/world/run_world.h"

// The first pass of the update: previous positions and path positions, the
// image advanced (with its animation-end event); what the room's instances need.
// An image whose sprite has no frame sequence steps in the walk itself, by a
// step worked out once for a row of instances of one sprite and speed, with
// the same bits as CInstance::AdvanceAnimation; off, every image goes
// through AdvanceAnimation.
RunInstanceSummary Run_AdvanceInstances();
void Run_SetInlineImageSteps(bool enabled);
// Friction, gravity, one path step (its end-of-path event, except for
// instances created during the pass) and the move, per active instance.
// A room whose last walk moved nothing, with no motion noted since
// (Instance_NoteMotion), is not walked again. Off, every pass walks.
void Run_MotionPass();
void Run_SetQuietRoomSkip(bool enabled);
// Puts both passes into the run cycle and answers what instances ask while
// they move: the game model, the clock's speed and their events.
void Motion_Install();
