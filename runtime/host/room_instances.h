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

// The last instance id handed out; the next instance gets one more.
extern int32_t g_NextInstanceId;

// Installs the object model's instance hooks: an instance's object assignment
// at construction, and its detaching (it leaves its object's lists and the
// pending lists) before it is freed.
void Instance_InstallObjectHooks();

// Makes the instance an instance of that object: it leaves its old object's
// lists and, with join, joins the new one's; mask, depth, solid, visible,
// persistent, managed and the sprite come from the object. An index that
// names no object leaves the object pointer null and the rest as it was.
void Instance_SetObjectIndex(CInstance* instance, int32_t objectIndex, bool join);

// A new instance of the object at (x, y) with the next id: it joins its
// object's lists, the end of the room's active list and the instance-id
// table, and is a permanent collector root. No event runs here.
CInstance* Room_CreateInstance(CRoom* room, float x, float y, int32_t objectIndex);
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
