// What scripts do to instances through the instance builtins, callable from
// C++ without a script: create, copy, change, destroy, count, find, activate
// and deactivate, over the running room.
//
// Targets: -1 self, -2 other, -3 every active instance of the room, -4 noone,
// -5 the global struct (no instance), 0 to 99999 an object (its instances and
// its descendants'), 100000 and above an instance id.
//
// Live: neither destroyed, deactivated nor awaiting managed destruction.
// Every count, search and result here considers live instances only.
//
// A target is collected before anything acts on it, so events that create,
// destroy, change or (de)activate instances while a target is worked off
// neither add to nor shorten that walk: each selected instance is visited
// once, and instances made meanwhile wait for the next call.
#pragma once

#include <cstdint>
#include <vector>

class CInstance;
class CLayer;
class CRoom;
class QVObjectBase;
struct RValue;

// What instance creation asks of the layers (a later subsystem) and of the
// rollback link. Each entry starts at the answer of a room without layers
// and a game without rollback, written beside it.
struct InstanceCommandServices {
    // The room's layer of that id, and of that name compared without case
    // (null: no layer exists).
    CLayer* (*layerFind)(CRoom* room, int32_t layerId) = [](CRoom*, int32_t) -> CLayer* { return nullptr; };
    CLayer* (*layerFindByName)(CRoom* room, const char* name) = [](CRoom*, const char*) -> CLayer* {
        return nullptr;
    };
    // The room's physics world makes the instance's body from its object's
    // physics settings and scale, the shape placed at the offset given
    // (nothing: no world makes bodies).
    void (*physicsCreateBody)(CRoom* room, CInstance* instance, float offsetX, float offsetY) =
        [](CRoom*, CInstance*, float, float) {};
    // True while a rollback game runs, and its current frame (false, 0).
    bool (*rollbackRunning)() = [] { return false; };
    int64_t (*rollbackCurrentFrame)() = [] { return int64_t(0); };
};
extern InstanceCommandServices g_InstanceCommandServices;

// Neither destroyed, deactivated nor awaiting managed destruction.
bool Instance_IsLive(const CInstance* instance);

// ---- Creation --------------------------------------------------------------------------
// A new instance of the object in the running room, at that depth or on that
// layer, its pre-create event, the struct's members and its create event
// run. Null with no room, for an object that does not exist (reported), and
// for a layer the room does not have. owner: the sequence instance that made
// it, or null. creator: the instance whose code creates it, "other" in its
// pre-create and create events (none: the new instance itself).
CInstance* Instance_CreateDepth(int32_t object, float x, float y, int32_t depth, QVObjectBase* owner,
                                QVObjectBase* creationStruct, CInstance* creator = nullptr);
CInstance* Instance_CreateLayer(int32_t object, float x, float y, int32_t layerId, QVObjectBase* owner,
                                QVObjectBase* creationStruct, CInstance* creator = nullptr);
CInstance* Instance_CreateLayerByName(int32_t object, float x, float y, const char* layerName,
                                      QVObjectBase* owner, QVObjectBase* creationStruct,
                                      CInstance* creator = nullptr);
// Writes each member of the struct to the instance variable of the same
// name; a method bound to the struct becomes bound to the instance (there and
// in the struct). No struct: nothing.
void Instance_CopyStructVariables(CInstance* instance, QVObjectBase* creationStruct);
// A copy of self with the next id, added to the room; with performEvent its
// pre-create and create events run. Null with no room or no instance as self
// (reported).
CInstance* Command_InstanceCopy(CInstance* self, bool performEvent);

// ---- Destruction -----------------------------------------------------------------------
// Destroys what the target selects: with performEvent the destroy and clean-up
// events, otherwise only the clean-up event. Managed instances of a running
// rollback game wait for their frame unless immediate.
void Instance_Destroy(CInstance* self, CInstance* other, int32_t target, bool performEvent, bool immediate);
// What compiled code calls for instance_destroy: argument 0 the target
// (default -1), argument 1 perform-event (default true, read with two arguments).
void F_InstanceDestroy_Direct(CInstance* self, CInstance* other, int argc, RValue* args);
// Nonzero when the target selects a live instance.
int32_t F_InstanceExists_Direct(CInstance* self, CInstance* other, int32_t target);

// ---- Queries ---------------------------------------------------------------------------
int32_t Command_InstanceNumber(CInstance* self, CInstance* other, int32_t target);
// The n-th live instance the target selects (from 0), or null.
CInstance* Command_InstanceFind(CInstance* self, CInstance* other, int32_t target, int32_t n);
// The live instance of the room (-3) or of the object nearest to, or
// furthest from, (x, y); ties keep the earlier in list order. Null for any
// other target and without a room.
CInstance* Command_InstanceNearest(float x, float y, int32_t target);
CInstance* Command_InstanceFurthest(float x, float y, int32_t target);

// ---- Object change ---------------------------------------------------------------------
void Command_InstanceChange(CInstance* instance, int32_t object, bool performEvents);

// ---- Activation ------------------------------------------------------------------------
void Command_DeactivateAll(CInstance* self, bool notMe);
void Command_DeactivateObject(CInstance* self, CInstance* other, int32_t target);
// Region x1 = left, y1 = top, x2 = left + width, y2 = top + height; touching
// edges count as inside. inside true acts on what lies in the region.
void Command_DeactivateRegion(CInstance* self, float left, float top, float width, float height, bool inside,
                              bool notMe);
void Command_ActivateAll();
void Instance_ActivateTarget(CInstance* self, CInstance* other, int32_t target);
void Command_ActivateRegion(float left, float top, float width, float height, bool inside);

// ---- The room's cached lists -----------------------------------------------------------
// Live instances of the active list (plus, while activation changes are
// pending, live ones still on the inactive list); and the instances whose
// only state flag is deactivated (the inactive list's, plus, while changes
// are pending, those still on the active list). Rebuilt when marked dirty,
// and always when a visit is given, which is called for each instance put in.
// Whatever changes which instances they hold marks them: an activation
// change, a made, copied or destroyed instance, and the room's end.
using InstanceListVisit = void (*)(CInstance* instance);
const std::vector<CInstance*>& Room_GetActiveInstances(CRoom* room, InstanceListVisit visit = nullptr);
const std::vector<CInstance*>& Room_GetDeactivatedInstances(CRoom* room, InstanceListVisit visit = nullptr);
void Instance_MarkListCachesDirty();
// The room's end (RunWorld::roomMarkCachesDirty): the lists built for it are
// out of date.
void Room_MarkListCachesDirty(const CRoom* room);
// A destroy was performed: the cache of the list the instance is on is dirty,
// and the frame's removal of destroyed instances has work to do.
void Instance_NoteDestroyed(CInstance* instance);
bool Instance_DestroyedSinceSweep();
void Instance_ClearDestroyedNote();

// Fills the service entries this module owns (the flush's object-change
// step) and lists the service table.
void InstanceCommands_Install();
