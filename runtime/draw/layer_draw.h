// The room's layers drawn from the deepest to the shallowest: the main walk
// draws every element of every visible layer, and the event passes run one
// draw event for the instances of each layer. Around each layer run its
// effect's callbacks, its shader and its begin and end scripts.
//
// A room without layers (the legacy game model) draws its instances in
// depth order, the deepest first, equal depths in the room's order.
#pragma once

#include <cstdint>

class CRoom;
struct VisibleRect;

// The main walk (the draw event, or an instance's sprite without one).
void Layers_Draw(CRoom* room, const VisibleRect& visible);
// One draw event (8, number) over the layers' instances.
void Layers_DrawEvent(CRoom* room, const VisibleRect& visible, int32_t number);
// The same pass, clearing the window to its colour just before the first
// instance that has the event when clearFirst is set; whether it cleared.
bool Layers_DrawEventClear(CRoom* room, const VisibleRect& visible, int32_t number, bool clearFirst);
// Whether the event pass of draw event `number` (not the draw itself) would
// run nothing at all: no instance of an object with the event is in the
// room and no layer script can run.
bool Layers_DrawEventRunsNothing(CRoom* room, int32_t number);
