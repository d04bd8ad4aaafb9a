// One frame of the game as a tick runs it under the frame lock: input, the
// update passes in their fixed order, the draw pass, background scrolling and
// a slice of the collector. Each pass sees what the previous ones changed;
// activation, object and layer changes become visible only between passes
// (Run_FlushPending); a room change requested in any pass ends the frame at
// once, before anything is drawn and without a collector slice.
//
// The pending lists (run_state.h) hold instances whose change waits for the
// end of the running pass; an instance that is freed leaves them first
// (Run_RemoveFromPendingLists), so a flush never touches a freed instance.
#pragma once

#include <cstdint>

class CInstance;
class CRoom;

void Run_Frame();
// The frame's stages, in the order Run_Frame runs them, for a replacement
// frame to run one by one: the frame time and render states; the input
// devices; the update passes; the draw and scroll (only while no room change
// is pending); a collector slice (likewise).
void Run_BeginFrame();
void Run_FrameIO();
void Run_Update();
void Run_DrawOnlyFrame();
void Run_CollectGarbage();
void Run_FlushPending();
// The frame start for the frame delta becomes now.
void Run_ResetFrameDelta();

// Particle systems whose removal waits for the end of the running pass.
void Run_AddPendingParticleRemoval(int32_t id);
void Run_ClearPendingActivation();

// A step of the game's preparation: the game clock takes the header's speed,
// the frame counter and the game's state start again.
void Game_Prepare();

// What the first pass of this frame found (the motion pass reads it).
struct RunInstanceSummary;
extern RunInstanceSummary g_RunInstanceSummary;

// The frame's length (g_FrameDelta) is kept in runtime/world/run_state.h.
// Frames drawn since Game_Prepare.
extern int32_t g_FrameCounter;

// The rollback module runs the frame stage by stage through a replacement.
using RunFrameFunction = void (*)(void* context);
void Run_SetFrameFunction(RunFrameFunction function, void* context);
