// The host's state of the running game that the event passes, dispatch and
// the instance iterator share: the current room and the pending lists that
// the end-of-phase flush works off.
//
// The pending lists hold instances whose activation or object changed during
// this step (or that wait to move layer); an instance is on each at most once.
// An instance that is freed leaves them first (Run_RemoveFromPendingLists).
#pragma once

#include <cstdint>

#include "runtime/core/dispatch_epoch.h"
#include "runtime/core/pointer_list.h"

class CInstance;
class CRoom;

extern DispatchWatched<CRoom*> g_pCurrentRoom;
extern int32_t g_CurrentRoomIndex;

extern PointerList g_PendingActivation;
extern PointerList g_PendingObjectChange;
extern PointerList g_PendingLayerMove;

// Microseconds between the starts of the last two frames (delta_time); the
// frame sets it, the time-source pass and the builtin variable read it.
extern int64_t g_FrameDelta;

// The number of the frame being run, a new one for each frame; -1 while
// none runs (code called from outside the frame loop). Code that bounds what
// one frame may take keys its count to it. The frame holds a RunFrameScope
// for its whole length; scopes nest (a frame run through a replacement).
int64_t Run_CurrentFrame();
class RunFrameScope {
public:
    RunFrameScope();
    ~RunFrameScope();
    RunFrameScope(const RunFrameScope&) = delete;
    RunFrameScope& operator=(const RunFrameScope&) = delete;
};

void Run_RemoveFromPendingLists(CInstance* instance);
// Empties the three lists, keeping their storage.
void Run_ClearPendingLists();

// The carried instances: persistent instances that leave a room, held from
// the room's end to the next room's start. The room's instances report each
// one that travels on (layerName: its layer's name, null when none); the room
// changes hand them to the next room and empty the list.
void Run_AddCarriedInstance(CInstance* instance, const char* layerName);
int Run_CarriedCount();
bool Run_IsCarried(const CInstance* instance);
// The carried instance with that id, or null.
CInstance* Run_FindCarried(int32_t id);
// Entry i (0 .. count-1) and the name of its layer (null when none).
CInstance* Run_CarriedInstance(int index);
const char* Run_CarriedLayer(int index);
void Run_ClearCarried();

// The creation stamp of a pass: the counter's value, which the counter then
// passes. Instances stamped later were created during the pass.
int64_t Run_TakeCreationStamp();
