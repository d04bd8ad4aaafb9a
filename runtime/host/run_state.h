// The host's state of the running game that the event passes, dispatch and
// the instance iterator share: the current room and the pending lists that
// the end-of-phase flush works off.
//
// The pending lists hold instances whose activation or object changed during
// this step (or that wait to move layer); an instance is on each at most once.
// An instance that is freed leaves them first (Run_RemoveFromPendingLists).
#pragma once

#include <cstdint>

#include "runtime/core/pointer_list.h"

class CInstance;
class CRoom;

extern CRoom* g_pCurrentRoom;
extern int32_t g_CurrentRoomIndex;

extern PointerList g_PendingActivation;
extern PointerList g_PendingObjectChange;
extern PointerList g_PendingLayerMove;

void Run_RemoveFromPendingLists(CInstance* instance);
// Empties the three lists, keeping their storage.
void Run_ClearPendingLists();

// The creation stamp of a pass: the counter's value, which the counter then
// passes. Instances stamped later were created during the pass.
int64_t Run_TakeCreationStamp();
