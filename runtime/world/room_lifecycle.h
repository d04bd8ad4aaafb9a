// Rooms as the room changes use them: the run-world entries of rooms (made,
// loaded, copied, deleted, their creation events and end-of-phase removal),
// and the persistence of instances and rooms across room changes.
//
// A persistent instance travels from room to room; a persistent room stays as
// it was left while the game is elsewhere, its instances dormant: in no
// object's list and not in the instance-id table, so no pass, query or
// dispatch reaches them until the room is entered again. Both keep their
// collector roots throughout.
#pragma once

#include <cstdint>

class CInstance;
class CRoom;

// Fills the room entries of the run-world table.
void Room_Install();

// A new instance of the object at (x, y) in the room, as CRoom::CreateInstance
// makes it; a positive id is kept when no live instance has it (room data).
CInstance* Room_CreateInstance(CRoom* room, float x, float y, int32_t objectIndex, int32_t id = 0);
// CRoom::RemoveInstance with the root dropped.
void Room_RemoveInstance(CRoom* room, CInstance* instance);
void Room_UpdateActivation(CRoom* room);
// A saved instance read back joins the end of the room's active or inactive
// list as a collector root, not yet in any table or object's list.
void Room_AddLoadedInstance(CRoom* room, CInstance* instance, bool inactive);
// The room's instances become known to the running game: every instance in
// the instance-id table, the active ones that are not deactivated in their
// object's lists, each queued for the collision tree.
void Room_RegisterInstances(CRoom* room);

// Hands each active persistent instance that may travel (neither destroyed,
// deactivated nor awaiting managed destruction) to the room change's carried list.
void Room_CollectCarried(CRoom* room);
// A travelling instance leaves the room: its list, its object's lists and the
// instance-id table. It keeps its object, root and state.
void Room_DetachInstance(CRoom* room, CInstance* instance);
// A travelling instance arrives: at the head of the room's active list, in its
// object's lists and the instance-id table, marked carried so the room's
// creation events pass it over. An instance of the room with the same id
// makes way for it. layerName: the layer it travelled with, null when none.
void Room_TakeCarried(CRoom* room, CInstance* instance, const char* layerName);
// A persistent room is left: its remaining active instances go dormant.
void Room_KeepForNextVisit(CRoom* room);
// A persistent room is entered again: its dormant instances come back.
void Room_Reenter(CRoom* room);
