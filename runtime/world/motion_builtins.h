// The commands behind the motion builtins, and their registration.
#pragma once

class CInstance;

// Bounce, contact, outside and snap raise "current self is not an instance"
// for a self that is no instance; "all" tests against every instance, else
// against solid ones.
void Command_MoveBounce(CInstance* self, bool advanced, bool all);
void Command_MoveContact(CInstance* self, float dir, float maxdist, bool all);
void Command_MoveOutside(CInstance* self, float dir, float maxdist, bool all);
void Command_MoveTowardsPoint(CInstance* self, float x, float y, float speed);
void Command_MoveSnap(CInstance* self, float hsnap, float vsnap);

// The motion and motion-planning builtins, in their order (of the game module).
void MotionBuiltins_Register();
// Lets ds grids import motion-planning grids; the composition root calls it.
void MotionBuiltins_Install();
