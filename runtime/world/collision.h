// Collisions of instances: the tests of one instance's mask against points,
// rectangles, ellipses, lines and other instances; the collision tree's
// bookkeeping (which instances are in it, whose boxes must be re-filed, whose
// collisions the next pass looks for); and the per-step collision-event pass.
//
// Edge rules: with the collision-compatibility option boxes are whole numbers
// that include their right and bottom edge; without it they are real numbers
// whose right and bottom edges are excluded. Every test answers false for an
// instance that is destroyed or awaits managed destruction, and for one
// whose collision sprite (mask_index, else sprite_index) has no frames.
//
// Nothing here keeps a pointer to an instance that has left the room: an
// instance is taken out of the tree and off both lists when it is unlinked,
// and every walk skips instances that are not live.
#pragma once

#include <cstdint>

#include "runtime/world/collision_tree.h"

class CInstance;
class CRoom;

// ---- Instance tests ----------------------------------------------------------------------
// A rotated rectangle: corners in the order (left, top), (right, top),
// (right, bottom), (left, bottom) of the unrotated box.
struct OrientedRect {
    float x[4], y[4];
    // Touching counts as apart in every test.
    bool Overlaps(const OrientedRect& other) const;
    bool ContainsPoint(float px, float py) const;
    bool OverlapsLine(float x1, float y1, float x2, float y2) const;
    bool OverlapsEllipse(float cx, float cy, float rx, float ry) const;
};

// Recomputes the box from the collision sprite, scale and angle; with
// updateTree the instance is re-filed in the collision tree.
void Collision_ComputeBoundingBox(CInstance* instance, bool updateTree);
// Recomputes the box (with tree update) when it is out of date.
void Collision_RefreshBoundingBox(CInstance* instance);
bool Collision_OrientedMaskRect(CInstance* instance, OrientedRect& out);
bool Collision_Point(CInstance* instance, float x, float y, bool precise);
bool Collision_Rectangle(CInstance* instance, float x1, float y1, float x2, float y2, bool precise);
bool Collision_Ellipse(CInstance* instance, float x1, float y1, float x2, float y2, bool precise);
bool Collision_Line(CInstance* instance, float x1, float y1, float x2, float y2, bool precise);
// Whether the two masks overlap; with refresh, out-of-date boxes are
// recomputed first (other's first).
bool Collision_Instance(CInstance* self, CInstance* other, bool refresh);

// ---- The collision tree and its lists ------------------------------------------------------
// Instance flags that keep an instance out of a rebuild and out of
// query-time insertion.
extern uint32_t g_CollisionExcludeMask;
// Set when a query has asked for the instances of every object.
extern bool g_AllObjectsCollide;

// The tree, made on first need.
RTree* Collision_Tree();
// The tree if it exists, else null.
RTree* Collision_TreeIfAny();
// An entry's box: the instance's box with min and max per axis.
CollisionBox Collision_InstanceBox(const CInstance* instance);
// Destroys the tree, makes an empty one and empties both lists.
void Collision_ResetTree();
// Re-files the instance by the admission rule after its box changed.
void Collision_UpdateTree(CInstance* instance);
void Collision_MarkDirty(CInstance* instance);
void Collision_MarkForCheck(CInstance* instance);
void Collision_Remove(CInstance* instance);
// Files an instance in the tree (its box brought up to date first) and
// flags it; used by queries that ask for an object's instances.
void Collision_InsertForQuery(CInstance* instance);
// Re-files every instance whose box is out of date; every tree query calls it first.
void Collision_FlushDirty();
// The current room's instances filed again from scratch; with
// clearQueryMarks every object forgets that a query asked for it.
void Collision_RebuildTree(CRoom* room, bool clearQueryMarks);
// The per-step pass: the pairs of instances that touch get their collision
// events, and the solid rule puts solid pairs back.
void Collision_Process();
// The number of instances waiting on the check list (the pass's work).
int32_t Collision_CheckListCount();

// True while a rollback game runs (managed instances stay out of the tree).
bool Collision_RollbackActive();
// A rollback game starts or ends: managed instances leave or join the tree,
// which is filed again from the current room.
void Collision_ExcludeManaged();
void Collision_IncludeManaged();

// What collisions ask of the tilemaps, a subsystem built apart. Until the
// tilemaps fill them, no tilemap is ever hit.
struct CollisionServices {
    // A hit of the tilemap element with that id; each adds the tilemap once
    // to the hits when asked to (the caller's list). The place test uses the
    // instance's mask at (x, y).
    bool (*tilemapInstancePlace)(CInstance* instance, float x, float y, int32_t tilemap, bool precise) =
        [](CInstance*, float, float, int32_t, bool) { return false; };
    bool (*tilemapPoint)(float x, float y, int32_t tilemap) = [](float, float, int32_t) { return false; };
    bool (*tilemapRectangle)(float x1, float y1, float x2, float y2, int32_t tilemap, bool precise) =
        [](float, float, float, float, int32_t, bool) { return false; };
    bool (*tilemapEllipse)(float x1, float y1, float x2, float y2, int32_t tilemap, bool precise) =
        [](float, float, float, float, int32_t, bool) { return false; };
    bool (*tilemapLine)(float x1, float y1, float x2, float y2, int32_t tilemap, bool precise) =
        [](float, float, float, float, int32_t, bool) { return false; };
    // The tilemap element's position (without its layer's offset); false
    // when no element has that id.
    bool (*tilemapPosition)(int32_t tilemap, float& x, float& y) = [](int32_t, float&, float&) { return false; };
};
extern CollisionServices g_CollisionServices;

// The collision builtins, of the game module.
void CollisionBuiltins_Register();
// Fills the instances', rooms' and frame's collision entries. The
// composition root calls it.
void Collision_Install();
// The collisions' links of the room start and of a game's end, which they
// share with other areas: the tree made afresh for the room; the tree
// emptied and the all-objects flag down.
void Collision_RoomPrepare(CRoom* room);
void Collision_ResetAfterGame();
