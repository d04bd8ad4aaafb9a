// Instances as the running game knows them: their ids, the instance-id
// table, and their tie to their object (and the object's instance lists).
//
// Ids: g_NextInstanceId is the last id handed out; a new instance gets one
// more. It starts from the game header (or a saved game) and only grows, and
// it is never below the highest id that any room's data gives its instances,
// so an id handed out at run time never meets a room-data instance made
// later (after a room change, a restart or a load).
#pragma once

#include <cstdint>

class CInstance;

extern int32_t g_NextInstanceId;
extern int32_t g_NextTileId;
// Sets both counters from the game header or a saved game. Values from
// outside are held between 0 and half the id range, so numbering on from
// them can never overflow, and never below the room data's highest ids.
void Instance_SetIdCounters(int64_t lastInstanceId, int64_t lastTileId);
// A room's data gives an instance or tile this id: the counters stay above it.
void Instance_NoteDataId(int64_t instanceId);
void Instance_NoteDataTileId(int64_t tileId);
// Forgets the noted room-data ids (the game data is unloaded).
void Instance_ForgetDataIds();
// The next id: one more than the last handed out.
int32_t Instance_TakeNextId();

void Instance_AddToHash(CInstance* instance);
void Instance_RemoveFromHash(CInstance* instance);

// Installs the object model's instance hooks: an instance's object assignment
// at construction, and its detaching (it leaves its object's lists and the
// pending lists) before it is freed.
void Instance_InstallObjectHooks();
// Makes the instance an instance of that object: it leaves its old object's
// lists and, with join, joins the new one's; mask, depth, solid, visible,
// persistent, managed and the sprite come from the object. An index that
// names no object leaves the object pointer null and the rest as it was.
void Instance_SetObjectIndex(CInstance* instance, int32_t objectIndex, bool join);
// An object that takes part in collisions only through an ancestor is marked
// as taking part itself, so the collision pass looks at its instances.
void Instance_MarkCollidingThroughAncestor(CInstance* instance);

// Takes the instance out of the instance-id table, its object's lists and
// the pending lists, and drops its root so the collector frees it; it is on
// no room's list.
void Instance_Release(CInstance* instance);
// Shutdown: every instance the instance-id table still holds (those of no
// room among them) leaves the table, its object's lists and the pending
// lists, and its root is dropped; the table ends empty. The collector frees
// the instances: another collected object may still refer to one, and the
// collector must never meet a freed object.
void InstanceHash_DeleteAll();
