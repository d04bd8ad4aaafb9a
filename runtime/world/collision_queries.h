// The spatial questions scripts ask: which instance a point, rectangle,
// ellipse or line touches, whether the calling instance would meet something
// at another position, which instances lie at a point. Candidates come from
// the collision tree or from walking the instance lists; only live
// instances ever count.
//
// Targets (instance part): -3 every active instance, 0 to 99999 an object and
// its descendants, 100000 and above an instance id; others find nothing.
// With hits given, every hit is appended and the first hit is not returned
// (null); otherwise the first hit is returned.
#pragma once

#include <cstdint>
#include <vector>

class CInstance;
struct RValue;

// One hit: an instance, or a tilemap element (instance null).
struct CollisionHit {
    CInstance* instance;
    int32_t tilemap;
};
using CollisionHits = std::vector<CollisionHit>;

enum class CollisionCandidates { kNone = -1, kTree = 1, kWalk = 2 };
// Decides how a target's candidates are found; an object asked for is put
// into the tree (it and its descendants stay marked).
CollisionCandidates Collision_PrepareTarget(int32_t target);

CInstance* Command_CollisionPoint(CInstance* self, float x, float y, int32_t target, bool precise, bool notMe,
                                  CollisionHits* hits);
CInstance* Command_CollisionRectangle(CInstance* self, float x1, float y1, float x2, float y2, int32_t target,
                                      bool precise, bool notMe, CollisionHits* hits);
CInstance* Command_CollisionEllipse(CInstance* self, float x1, float y1, float x2, float y2, int32_t target,
                                    bool precise, bool notMe, CollisionHits* hits);
CInstance* Command_CollisionLine(CInstance* self, float x1, float y1, float x2, float y2, int32_t target,
                                 bool precise, bool notMe, CollisionHits* hits);
// The instances self's mask would meet if self stood at (x, y); never self.
// Self is back where it was, box included, afterwards.
CInstance* Command_InstancePlace(CInstance* self, float x, float y, int32_t target, CollisionHits* hits);
bool Command_PlaceMeeting(CInstance* self, float x, float y, int32_t target);
// Self's mask at (x, y) against a target value (an array's elements in
// order, tilemap references, object and instance references, numbers): the
// hit as an instance reference's payload (type << 32 | id) or the tilemap's
// reference, -1 without a hit.
int64_t Collision_PlaceMeeting(CInstance* self, float x, float y, RValue* target);
// Instances whose mask holds the point (precise).
CInstance* Command_InstancePosition(float x, float y, int32_t target, CollisionHits* hits);
bool Command_PositionOccupied(float x, float y, int32_t target);
bool Command_PlaceEmpty(CInstance* self, float x, float y, int32_t target);
// No solid instance but self at (x, y).
bool Command_PlaceFree(CInstance* self, float x, float y);
bool Command_PositionEmpty(float x, float y);
double Command_DistanceToPoint(CInstance* self, double x, double y);
double Command_DistanceToObject(CInstance* self, int32_t target);
void Command_PositionChange(float x, float y, int32_t object, bool performEvents);
void Command_PositionDestroy(float x, float y);

// Pure geometry (single precision).
bool Geom_PointInTriangle(float px, float py, float x1, float y1, float x2, float y2, float x3, float y3);
int32_t Geom_RectangleInRectangle(float sx1, float sy1, float sx2, float sy2, float dx1, float dy1, float dx2,
                                  float dy2);
int32_t Geom_RectangleInCircle(float sx1, float sy1, float sx2, float sy2, float cx, float cy, float r);
int32_t Geom_RectangleInTriangle(float sx1, float sy1, float sx2, float sy2, float x1, float y1, float x2, float y2,
                                 float x3, float y3);
