// The least of the instance layer that objects, dispatch, iteration and the
// event passes need until the instances' and rooms' own subsystem is built:
// tying an instance to its object (and its object's instance lists), making
// and removing instances of a room, and the deferred activation moves.
//
// The instance subsystem replaces these with its full forms (sprites, masks,
// collision tree, layers, physics bodies); the names and effects here are the
// ones it keeps.
#pragma once

#include <cstdint>

class CInstance;
class CRoom;

// The last instance id and the last tile id handed out; the next gets one
// more. Both start from the game header and only grow within a game.
extern int32_t g_NextInstanceId;
extern int32_t g_NextTileId;
// Sets both counters from the game header or a saved game. Values from
// outside are held between 0 and half the id range, so numbering on from
// them can never overflow.
void Instance_SetIdCounters(int64_t lastInstanceId, int64_t lastTileId);

// Installs the object model's instance hooks: an instance's object assignment
// at construction, and its detaching (it leaves its object's lists and the
// pending lists) before it is freed.
void Instance_InstallObjectHooks();

// Makes the instance an instance of that object: it leaves its old object's
// lists and, with join, joins the new one's; mask, depth, solid, visible,
// persistent, managed and the sprite come from the object. An index that
// names no object leaves the object pointer null and the rest as it was.
void Instance_SetObjectIndex(CInstance* instance, int32_t objectIndex, bool join);

// A new instance of the object at (x, y): it joins its object's lists, the
// end of the room's active list and the instance-id table, and is a permanent
// collector root. No event runs here. It takes the id given (the room data's
// own) when that is positive and no live instance has it, else the next id.
CInstance* Room_CreateInstance(CRoom* room, float x, float y, int32_t objectIndex, int32_t id = 0);
// Takes the instance out of the room's list, the instance-id table, its
// object's lists and the pending lists, and drops its root so the collector
// frees it.
void Room_RemoveInstance(CRoom* room, CInstance* instance);
// Moves instances between the active and inactive lists as their deactivated
// flag says: reactivated ones go to the end of the active list and join their
// object's lists; deactivated ones go to the end of the inactive list, leave
// their object's lists and are marked as stored there.
void Room_UpdateActivation(CRoom* room);

// Shutdown: every instance the instance-id table still holds (those of no
// room among them) leaves the table, its object's lists and the pending
// lists, and its root is dropped; the table ends empty. The collector frees
// the instances: another collected object may still refer to one, and the
// collector must never meet a freed object.
void InstanceHash_DeleteAll();
// A saved instance read back joins the end of the room's active or inactive
// list as a collector root, not yet in any table or object's list.
void Room_AddLoadedInstance(CRoom* room, CInstance* instance, bool inactive);
// The room's instances become known to the running game: every instance in
// the instance-id table, the active ones that are not deactivated in their
// object's lists, each queued for the collision tree.
void Room_RegisterInstances(CRoom* room);
// Takes the instance out of the instance-id table, its object's lists and
// the pending lists, and drops its root so the collector frees it; it is on
// no room's list.
void Instance_Release(CInstance* instance);

// ---- Persistence -------------------------------------------------------------------------
// A persistent instance travels from room to room; a persistent room stays as
// it was left while the game is elsewhere, its instances dormant: in no
// object's list and not in the instance-id table, so no pass, query or
// dispatch reaches them until the room is entered again. Both keep their
// collector roots throughout.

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
// Puts the persistence of instances and rooms into the room changes.
void Room_InstallPersistence();
