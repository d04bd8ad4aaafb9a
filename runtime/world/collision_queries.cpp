// Collision and placement queries over the running room. Tree walks only
// gather candidates; the mask tests run after the walk, because a test may
// bring a box up to date and re-file its instance, which must never happen
// while the tree is being walked.
#include "runtime/world/collision_queries.h"

#include <algorithm>
#include <cmath>

#include "runtime/core/chash.h"
#include "runtime/core/error_report.h"
#include "runtime/core/instance.h"
#include "runtime/core/object.h"
#include "runtime/sprite/sprite_table.h"
#include "runtime/world/collision.h"
#include "runtime/world/game_object.h"
#include "runtime/world/instance_commands.h"
#include "runtime/world/room.h"
#include "runtime/world/run_state.h"

namespace {

// Target value that stands for the whole active list of the running room. Other negative targets
// name nothing and give no candidates.
constexpr int32_t kTargetAll = -3;
// Splits the remaining targets: 99999 is still read as an object index, while 100000 and above is
// read as one instance's id.
constexpr int32_t kFirstInstanceId = 100000;

bool IsInstance(const CInstance* instance) {
    return instance && instance->m_kind == OBJECT_KIND_INSTANCE;
}

bool Live(const CInstance* instance) {
    return IsInstance(instance) && Instance_IsLive(instance);
}

// Expects a non-null instance, so callers test liveness first. An object target also accepts
// instances of its descendants, through IsChildOf.
bool Matches(const CInstance* instance, int32_t target) {
    if (target == kTargetAll) return true;
    if (target >= kFirstInstanceId) return instance->m_id == target;
    return instance->m_objectIndex == target || (instance->m_pObject && instance->m_pObject->IsChildOf(target));
}

// Calls visit(instance) for each candidate the target names, in list order,
// until it answers false.
template <class Visit>
void WalkTarget(int32_t target, Visit visit) {
    // Without a running room nothing is visited, even for a target that is a single instance id.
    CRoom* room = g_pCurrentRoom;
    if (!room) return;
    if (target == kTargetAll) {
        for (CInstance* instance = room->m_pFirstActive; instance; instance = instance->m_pNext)
            if (!visit(instance)) return;
        return;
    }
    if (target >= kFirstInstanceId) {
        // An id names at most one instance, so the visitor's answer has nothing left to stop and
        // is ignored.
        if (CInstance* instance = Instance_FindById(target)) visit(instance);
        return;
    }
    if (target < 0) return;
    CObject* object = Object_FindByIndex(target);
    if (!object) return;
    for (CObjectListNode* node = object->m_allInstances.m_pFirst; node; node = node->m_pNext)
        if (!visit(node->m_pInstance)) return;
}

// Gathers the tree's entries under a box (or a line) that are live and match.
struct Gather {
    int32_t target;
    // May be null, which skips nobody.
    const CInstance* skip;
    std::vector<CInstance*>* out;
};

// Answers true for rejected entries as well as kept ones, so a mismatch does not end the
// gathering. The liveness test comes before Matches because Matches reads through the pointer.
bool GatherOne(CInstance* instance, void* context) {
    auto* g = static_cast<Gather*>(context);
    if (instance == g->skip || !Live(instance) || !Matches(instance, g->target)) return true;
    g->out->push_back(instance);
    return true;
}

// The line with its start at the smaller x, as the tree's box test reads it.
struct TreeLine {
    float x, y, dx, dy;
};

// Shape must point to a TreeLine with dx not negative, since the start is taken as the left end
// and ex as the right. The box's max edges are widened by 1: a box from 10 to 19 reaches up to,
// but not including, 20.
bool LineHitsBox(const CollisionBox& box, const void* shape) {
    const TreeLine& l = *static_cast<const TreeLine*>(shape);
    const float ex = l.x + l.dx, ey = l.y + l.dy;
    const float lowY = std::min(l.y, ey), highY = std::max(l.y, ey);
    // Cheap rejection by the line's own extents. A diagonal can pass this and still miss the box,
    // which the clipping below settles.
    if (l.x >= box.maxX + 1 || ex < box.minX || lowY >= box.maxY + 1 || highY < box.minY) return false;
    // Clipped to the box's columns, the line must reach into its rows.
    float y1 = l.y, y2 = ey;
    // A vertical line has no slope to divide by; y1 and y2 then keep its full height, which is
    // already right for the column it stands in.
    if (l.dx != 0) {
        float x1 = std::max(l.x, box.minX), x2 = std::min(ex, box.maxX + 1);
        // For a line from (0,0) to (100,50) and a box with columns 40 to 59, the clip runs from x
        // 40 to 60 and gives y 20 and 30. A box with rows 40 to 50 is then rejected below,
        // although the line's full extent of 0 to 50 overlaps it.
        y1 = l.y + (x1 - l.x) * l.dy / l.dx;
        y2 = l.y + (x2 - l.x) * l.dy / l.dx;
    }
    // Both clipped ends must lie on the same side to prove a miss; ends on opposite sides mean the
    // line crosses the rows.
    if (y1 < box.minY && y2 < box.minY) return false;
    if (y1 >= box.maxY + 1 && y2 >= box.maxY + 1) return false;
    return true;
}

std::vector<CInstance*> TreeCandidates(const CollisionBox& box, int32_t target, const CInstance* skip) {
    std::vector<CInstance*> out;
    // Pending box changes go into the tree before the search, so it compares current boxes and no
    // update is left to disturb the walk.
    Collision_FlushDirty();
    Gather g{target, skip, &out};
    Collision_Tree()->Search(box, GatherOne, &g);
    return out;
}

// Copies the target's instances into a vector, so later tests can refresh boxes or change lists
// without breaking the iteration. With liveOnly false, deactivated instances are kept, but null
// entries and other kinds are still dropped.
std::vector<CInstance*> WalkCandidates(int32_t target, bool liveOnly = true) {
    std::vector<CInstance*> out;
    WalkTarget(target, [&](CInstance* instance) {
        if (liveOnly ? Live(instance) : IsInstance(instance)) out.push_back(instance);
        return true;
    });
    return out;
}

// Tests candidates in order; the first hit ends it unless every hit is kept.
template <class Test>
CInstance* FirstHit(const std::vector<CInstance*>& candidates, CollisionHits* hits, Test test) {
    for (CInstance* candidate : candidates) {
        if (!test(candidate)) continue;
        // With no hits list the first hit is the answer. With one, each hit is appended and the
        // function returns null even when something was hit, so callers must look in the list. The
        // list is not cleared first.
        if (!hits) return candidate;
        hits->push_back({candidate, -1});
    }
    return nullptr;
}

bool RequireInstance(CInstance* self) {
    if (IsInstance(self)) return true;
    Error_ReportText("current self is not an instance");
    return false;
}

// Self moved to (x, y) for one test, its box computed there; everything is
// put back exactly as it was when the scope ends.
class TrialPosition {
public:
    // The old position, box and flags are saved before self is moved, because computing the box
    // overwrites the edges and may change the flags.
    TrialPosition(CInstance* self, float x, float y)
        : m_self(self), m_x(self->m_x), m_y(self->m_y), m_flags(self->m_instanceFlags) {
        m_box[0] = self->m_bboxLeft, m_box[1] = self->m_bboxTop;
        m_box[2] = self->m_bboxRight, m_box[3] = self->m_bboxBottom;
        self->m_x = x, self->m_y = y;
        Collision_ComputeBoundingBox(self, false);
    }
    ~TrialPosition() {
        m_self->m_x = m_x, m_self->m_y = m_y;
        m_self->m_bboxLeft = m_box[0], m_self->m_bboxTop = m_box[1];
        m_self->m_bboxRight = m_box[2], m_self->m_bboxBottom = m_box[3];
        constexpr uint32_t kBoxFlags = INSTANCE_BBOX_DIRTY | INSTANCE_PRECISE;
        // Only the two box flags go back to their saved state; other flag bits changed during the
        // trial are kept. A self that was waiting for a box update beforehand is marked as waiting
        // again.
        m_self->m_instanceFlags = (m_self->m_instanceFlags & ~kBoxFlags) | (m_flags & kBoxFlags);
    }
    // A copy would restore self a second time when it went out of scope, so copying is disabled.
    TrialPosition(const TrialPosition&) = delete;
    TrialPosition& operator=(const TrialPosition&) = delete;

private:
    CInstance* m_self;
    float m_x, m_y;
    uint32_t m_flags;
    float m_box[4];
};

void PutObjectInTree(CObject* object) {
    for (CObjectListNode* node = object->m_allInstances.m_pFirst; node; node = node->m_pNext) {
        CInstance* instance = node->m_pInstance;
        // Instances carrying a flag in the exclude mask are left out of the tree.
        if (!(instance->m_instanceFlags & g_CollisionExcludeMask)) Collision_InsertForQuery(instance);
    }
}

// Marks the object and its descendants as asked for.
void MarkQueried(CObject* object) {
    // Descendants get the flag too, so a later query for a child object finds it set and does not
    // file the same instances again.
    object->AddCollisionFlags(OBJECT_COLLIDES_THROUGH_ANCESTOR);
    if (!object->m_pChildren) return;
    object->m_pChildren->ForEach([](auto& entry) { MarkQueried(entry.value); });
}

}  // namespace

// Decides how a query finds its candidates, and files instances in the tree when it answers kTree
// for a target not yet covered. Callers must therefore run it before they flush or search the
// tree.
CollisionCandidates Collision_PrepareTarget(int32_t target) {
    // Stays null for ids and for negative targets. Ids leave through kWalk just below, and
    // negatives other than kTargetAll end as kNone.
    CObject* object = target >= 0 && target < kFirstInstanceId ? Object_FindByIndex(target) : nullptr;
    if ((object && (object->m_flags & OBJECT_MANAGED) && Collision_RollbackActive()) || target >= kFirstInstanceId)
        return CollisionCandidates::kWalk;
    if (target == kTargetAll) {
        // The first query for all instances brings the remaining objects into the tree. The flag
        // makes this a one-time cost for as long as it stays set.
        if (!g_AllObjectsCollide) {
            g_AllObjectsCollide = true;
            Object_ForEach(
                [](CObject* o, void*) {
                    // Objects with either flag already take part in the tree, so their instances
                    // are not inserted again.
                    if (o->m_flags & (OBJECT_HAS_COLLISION | OBJECT_COLLIDES_THROUGH_ANCESTOR)) return;
                    o->AddCollisionFlags(OBJECT_COLLIDES_THROUGH_ANCESTOR);
                    // The direct list is enough here because the outer loop visits objects one by
                    // one, descendants included.
                    for (CObjectListNode* node = o->m_directInstances.m_pFirst; node; node = node->m_pNext) {
                        CInstance* instance = node->m_pInstance;
                        if (instance->m_instanceFlags & g_CollisionExcludeMask) continue;
                        // A negative mask index falls back to the sprite: mask -1 with sprite 7
                        // uses 7. An instance whose resulting sprite does not exist is not filed.
                        int32_t mask = instance->m_maskIndex >= 0 ? instance->m_maskIndex : instance->m_spriteIndex;
                        if (Sprite_Exists(mask)) Collision_InsertForQuery(instance);
                    }
                },
                nullptr);
        }
        return CollisionCandidates::kTree;
    }
    if (!object || object->m_allInstances.m_count == 0) return CollisionCandidates::kNone;
    // With fewer instances than the tree has levels, testing them one by one is preferred. At
    // height 4, three instances are walked and four use the tree. This returns before the filing
    // below, so such an object is not added here.
    if (object->m_allInstances.m_count < Collision_Tree()->Height()) return CollisionCandidates::kWalk;
    // First tree query for this object: flag it and its descendants, then file its instances. If
    // all objects already collide, that work has been done.
    if (!(object->m_flags & (OBJECT_HAS_COLLISION | OBJECT_COLLIDES_THROUGH_ANCESTOR)) && !g_AllObjectsCollide) {
        MarkQueried(object);
        PutObjectInTree(object);
    }
    return CollisionCandidates::kTree;
}

CInstance* Command_CollisionPoint(CInstance* self, float x, float y, int32_t target, bool precise, bool notMe,
                                  CollisionHits* hits) {
    // Null when self may be hit as well. The candidates hold no null pointers, so the erase below
    // then removes nothing.
    const CInstance* skip = notMe ? self : nullptr;
    std::vector<CInstance*> candidates = WalkCandidates(target);
    candidates.erase(std::remove(candidates.begin(), candidates.end(), skip), candidates.end());
    return FirstHit(candidates, hits, [&](CInstance* i) { return Collision_Point(i, x, y, precise); });
}

// Takes its candidates from a walk, not from the tree, then lets the ellipse test decide in list
// order.
CInstance* Command_CollisionEllipse(CInstance* self, float x1, float y1, float x2, float y2, int32_t target,
                                    bool precise, bool notMe, CollisionHits* hits) {
    const CInstance* skip = notMe ? self : nullptr;
    std::vector<CInstance*> candidates = WalkCandidates(target);
    candidates.erase(std::remove(candidates.begin(), candidates.end(), skip), candidates.end());
    return FirstHit(candidates, hits, [&](CInstance* i) { return Collision_Ellipse(i, x1, y1, x2, y2, precise); });
}

CInstance* Command_CollisionRectangle(CInstance* self, float x1, float y1, float x2, float y2, int32_t target,
                                      bool precise, bool notMe, CollisionHits* hits) {
    if (!g_pCurrentRoom) return nullptr;
    const CInstance* skip = notMe ? self : nullptr;
    std::vector<CInstance*> candidates;
    switch (Collision_PrepareTarget(target)) {
        case CollisionCandidates::kNone:
            return nullptr;
        case CollisionCandidates::kTree:
            // The corners may come in any order, but the tree needs a box with min before max. The
            // final test still receives them as given.
            candidates = TreeCandidates(
                {std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)}, target, skip);
            break;
        case CollisionCandidates::kWalk:
            // The walk does not know about skip, whereas the tree gather filters it while
            // collecting.
            candidates = WalkCandidates(target);
            candidates.erase(std::remove(candidates.begin(), candidates.end(), skip), candidates.end());
            break;
    }
    return FirstHit(candidates, hits, [&](CInstance* i) { return Collision_Rectangle(i, x1, y1, x2, y2, precise); });
}

CInstance* Command_CollisionLine(CInstance* self, float x1, float y1, float x2, float y2, int32_t target,
                                 bool precise, bool notMe, CollisionHits* hits) {
    if (!g_pCurrentRoom) return nullptr;
    const CInstance* skip = notMe ? self : nullptr;
    std::vector<CInstance*> candidates;
    switch (Collision_PrepareTarget(target)) {
        case CollisionCandidates::kNone:
            return nullptr;
        case CollisionCandidates::kTree: {
            Collision_FlushDirty();
            // Swaps the ends when needed so that dx is not negative, as LineHitsBox requires.
            // (50,10) to (20,40) becomes start (20,40) with dx 30 and dy -30. The final test keeps
            // the caller's direction.
            TreeLine line = x1 <= x2 ? TreeLine{x1, y1, x2 - x1, y2 - y1} : TreeLine{x2, y2, x1 - x2, y1 - y2};
            Gather g{target, skip, &candidates};
            Collision_Tree()->SearchWith(LineHitsBox, &line, GatherOne, &g);
            break;
        }
        case CollisionCandidates::kWalk:
            candidates = WalkCandidates(target);
            candidates.erase(std::remove(candidates.begin(), candidates.end(), skip), candidates.end());
            break;
    }
    return FirstHit(candidates, hits, [&](CInstance* i) { return Collision_Line(i, x1, y1, x2, y2, precise); });
}

namespace {

// Instances of the target that self's mask meets at (x, y). placeEmpty
// tests walked candidates that are deactivated too.
CInstance* PlaceQuery(CInstance* self, float x, float y, int32_t target, CollisionHits* hits, bool placeEmpty) {
    if (!g_pCurrentRoom) return nullptr;
    CollisionCandidates mode = Collision_PrepareTarget(target);
    if (mode == CollisionCandidates::kNone) return nullptr;
    // Must come before the trial move, so that the flush never works on self at its temporary
    // position.
    if (mode == CollisionCandidates::kTree) Collision_FlushDirty();
    std::vector<CInstance*> candidates;
    TrialPosition trial(self, x, y);
    if (mode == CollisionCandidates::kTree) {
        Gather g{target, self, &candidates};
        // Self already stands at (x, y) here, so this is the box of the place being asked about.
        Collision_Tree()->Search(Collision_InstanceBox(self), GatherOne, &g);
    } else {
        // Only this path can yield deactivated instances; the tree gather keeps live ones alone.
        candidates = WalkCandidates(target, !placeEmpty);
    }
    // The tests run while the trial is still in force, and self is restored only after the result
    // is known.
    return FirstHit(candidates, hits, [&](CInstance* i) {
        // Self can appear in a walked list, and an instance sharing its id is passed over as well.
        return i != self && i->m_id != self->m_id && Collision_Instance(self, i, true);
    });
}

}  // namespace

// When hits is given the return value is null whatever was found; the results are in the list.
CInstance* Command_InstancePlace(CInstance* self, float x, float y, int32_t target, CollisionHits* hits) {
    if (!RequireInstance(self)) return nullptr;
    return PlaceQuery(self, x, y, target, hits, false);
}

// Passes no hits list, so a non-null answer means a hit. A self that is not an instance gives
// false here.
bool Command_PlaceMeeting(CInstance* self, float x, float y, int32_t target) {
    return Command_InstancePlace(self, x, y, target, nullptr) != nullptr;
}

bool Command_PlaceEmpty(CInstance* self, float x, float y, int32_t target) {
    // A self that is not an instance has nothing to collide, so the place counts as empty after
    // the error is reported.
    if (!RequireInstance(self)) return true;
    return PlaceQuery(self, x, y, target, nullptr, true) == nullptr;
}

// Only solid instances block. While rollback is active the candidates come from the active list,
// otherwise from the tree.
bool Command_PlaceFree(CInstance* self, float x, float y) {
    if (!RequireInstance(self) || !g_pCurrentRoom) return true;
    std::vector<CInstance*> candidates;
    if (Collision_RollbackActive()) {
        candidates = WalkCandidates(kTargetAll);
    } else {
        // Flushed while self is still at its real position, for the same reason as in PlaceQuery.
        Collision_FlushDirty();
    }
    TrialPosition trial(self, x, y);
    // The search has to wait until here because it needs self's box at (x, y).
    if (!Collision_RollbackActive()) {
        Gather g{kTargetAll, self, &candidates};
        Collision_Tree()->Search(Collision_InstanceBox(self), GatherOne, &g);
    }
    // The solid flag and the id are checked before the costlier mask test. Self may be among
    // walked candidates and is dropped by its id.
    for (CInstance* i : candidates)
        if ((i->m_instanceFlags & INSTANCE_SOLID) && i->m_id != self->m_id && Collision_Instance(self, i, true))
            return false;
    return true;
}

// Walks the target and tests each candidate with the precise flag set. As with the other queries,
// a given hits list receives the results and the return is null.
CInstance* Command_InstancePosition(float x, float y, int32_t target, CollisionHits* hits) {
    return FirstHit(WalkCandidates(target), hits, [&](CInstance* i) { return Collision_Point(i, x, y, true); });
}

bool Command_PositionOccupied(float x, float y, int32_t target) {
    return Command_InstancePosition(x, y, target, nullptr) != nullptr;
}

bool Command_PositionEmpty(float x, float y) {
    return Command_InstancePosition(x, y, kTargetAll, nullptr) == nullptr;
}

double Command_DistanceToPoint(CInstance* self, double x, double y) {
    if (!IsInstance(self)) return 0;
    // The edges may be out of date after a move, so they are brought up to date before being read.
    Collision_RefreshBoundingBox(self);
    // Each axis stays 0 while the point is within the box's span, so a point inside gives 0. For a
    // box from 10 to 20 both ways, the point (24,23) gives dx 4, dy 3 and distance 5.
    double dx = 0, dy = 0;
    if (x < self->m_bboxLeft) dx = x - self->m_bboxLeft;
    if (x > self->m_bboxRight) dx = x - self->m_bboxRight;
    if (y < self->m_bboxTop) dy = y - self->m_bboxTop;
    if (y > self->m_bboxBottom) dy = y - self->m_bboxBottom;
    return std::sqrt(dx * dx + dy * dy);
}

double Command_DistanceToObject(CInstance* self, int32_t target) {
    // Also the answer when nothing matches, and a ceiling: a greater distance is never returned.
    double best = 1000000.0;
    if (!IsInstance(self)) return best;
    Collision_RefreshBoundingBox(self);
    for (CInstance* other : WalkCandidates(target)) {
        if (other == self) continue;
        // Safe from upsetting the loop because WalkCandidates returned its own copy of the list.
        Collision_RefreshBoundingBox(other);
        // Gap between the nearest edges, 0 on an axis where the boxes overlap. If other ends 30
        // left of self and 40 above it, the distance is 50.
        double dx = 0, dy = 0;
        if (other->m_bboxRight < self->m_bboxLeft) dx = other->m_bboxRight - self->m_bboxLeft;
        if (other->m_bboxLeft > self->m_bboxRight) dx = other->m_bboxLeft - self->m_bboxRight;
        if (other->m_bboxBottom < self->m_bboxTop) dy = other->m_bboxBottom - self->m_bboxTop;
        if (other->m_bboxTop > self->m_bboxBottom) dy = other->m_bboxTop - self->m_bboxBottom;
        best = std::min(best, std::sqrt(dx * dx + dy * dy));
    }
    return best;
}

void Command_PositionChange(float x, float y, int32_t object, bool performEvents) {
    // Checked before any instance is touched, so a bad index changes nothing.
    if (!Object_FindByIndex(object)) {
        Error_Report("Asking to change into non-existing object: %d", object);
        return;
    }
    // Chosen first: the events of a change must not decide who changes next.
    std::vector<CInstance*> chosen;
    for (CInstance* i : WalkCandidates(kTargetAll))
        if (i->m_objectIndex != object && Collision_Point(i, x, y, true)) chosen.push_back(i);
    // Liveness is tested again because events from an earlier change may have ended or deactivated
    // an instance chosen above.
    for (CInstance* i : chosen)
        if (Live(i)) Command_InstanceChange(i, object, performEvents);
}

void Command_PositionDestroy(float x, float y) {
    // All hits are collected before the first is destroyed, so the effects of destroying one do
    // not alter which others are chosen.
    std::vector<CInstance*> chosen;
    for (CInstance* i : WalkCandidates(kTargetAll))
        if (Collision_Point(i, x, y, true)) chosen.push_back(i);
    for (CInstance* i : chosen) CInstance::PerformDestroy(i);
}

// ---- Geometry ---------------------------------------------------------------------------------

bool Geom_PointInTriangle(float px, float py, float x1, float y1, float x2, float y2, float x3, float y3) {
    const float ax = x2 - x1, ay = y2 - y1, bx = x3 - x1, by = y3 - y1, wx = px - x1, wy = py - y1;
    const float aa = ax * ax + ay * ay, bb = bx * bx + by * by, ab = ax * bx + ay * by;
    const float aw = ax * wx + ay * wy, bw = bx * wx + by * wy;
    const float d = aa * bb - ab * ab;
    // Zero means the corners lie on one line or coincide; nothing is inside, and the division
    // below would fail.
    if (d == 0) return false;
    const float u = (bb * aw - ab * bw) / d, v = (aa * bw - ab * aw) / d;
    // The two edges from corner 1 count as inside and the opposite edge does not. With corners
    // (0,0), (4,0), (0,4), the point (2,0) gives u 0.5, v 0 and is inside; (2,2) gives 0.5 and
    // 0.5, which sum to 1, and is outside.
    return v >= 0 && u >= 0 && u + v < 1;
}

// Returns 1 when the first rectangle lies wholly in the second, 2 when they only overlap or touch,
// and 0 when apart. A first rectangle that encloses the second gives 2.
int32_t Geom_RectangleInRectangle(float sx1, float sy1, float sx2, float sy2, float dx1, float dy1, float dx2,
                                  float dy2) {
    const float sl = std::min(sx1, sx2), sr = std::max(sx1, sx2), st = std::min(sy1, sy2), sb = std::max(sy1, sy2);
    const float dl = std::min(dx1, dx2), dr = std::max(dx1, dx2), dt = std::min(dy1, dy2), db = std::max(dy1, dy2);
    // Tested before overlap, since a contained rectangle passes that test too. Shared edges count:
    // 0 to 10 against 10 to 20 still meets on that axis.
    if (sl >= dl && sr <= dr && st >= dt && sb <= db) return 1;
    if (sl <= dr && dl <= sr && st <= db && dt <= sb) return 2;
    return 0;
}

int32_t Geom_RectangleInCircle(float sx1, float sy1, float sx2, float sy2, float cx, float cy, float r) {
    // Clamping the centre to the rectangle gives its nearest point. This needs sx1 <= sx2 and sy1
    // <= sy2, as the corners are not sorted here.
    const float nx = std::min(sx2, std::max(sx1, cx)), ny = std::min(sy2, std::max(sy1, cy));
    const float r2 = r * r;
    // Compares squared distances, which avoids a root; a point exactly on the circle is within.
    auto within = [&](float px, float py) { return (px - cx) * (px - cx) + (py - cy) * (py - cy) <= r2; };
    if (!within(nx, ny)) return 0;
    // A circle is convex, so four corners within it put the whole rectangle within. For a circle
    // at (0,0) with radius 5 and a rectangle from (3,0) to (10,4), the nearest point (3,0) is in
    // but (10,0) is out, giving 2.
    return within(sx1, sy1) && within(sx2, sy1) && within(sx2, sy2) && within(sx1, sy2) ? 1 : 2;
}

int32_t Geom_RectangleInTriangle(float sx1, float sy1, float sx2, float sy2, float x1, float y1, float x2, float y2,
                                 float x3, float y3) {
    const float rx[4] = {sx1, sx2, sx2, sx1}, ry[4] = {sy1, sy1, sy2, sy2};
    int32_t inside = 0;
    // Counts corners inside. All four mean containment because a triangle is convex; one to three
    // already prove an overlap.
    for (int32_t i = 0; i < 4; ++i) inside += Geom_PointInTriangle(rx[i], ry[i], x1, y1, x2, y2, x3, y3);
    if (inside == 4) return 1;
    if (inside > 0) return 2;
    const float tx[3] = {x1, x2, x3}, ty[3] = {y1, y2, y3};
    // With no corner inside, the shapes may still cross, or the triangle may lie within the
    // rectangle. These are the rectangle's two axis directions and the normals of the triangle's
    // three edges; convex shapes that are apart show a gap along at least one of them.
    const float axes[5][2] = {{0, 1}, {1, 0}, {y1 - y2, x2 - x1}, {y2 - y3, x3 - x2}, {y3 - y1, x1 - x3}};
    for (const auto& axis : axes) {
        float rlo = 0, rhi = 0, tlo = 0, thi = 0;
        for (int32_t i = 0; i < 4; ++i) {
            float d = rx[i] * axis[0] + ry[i] * axis[1];
            // The first corner replaces the starting zero, which would otherwise stretch the range
            // to include 0.
            rlo = i == 0 ? d : std::min(rlo, d), rhi = i == 0 ? d : std::max(rhi, d);
        }
        for (int32_t i = 0; i < 3; ++i) {
            float d = tx[i] * axis[0] + ty[i] * axis[1];
            tlo = i == 0 ? d : std::min(tlo, d), thi = i == 0 ? d : std::max(thi, d);
        }
        // One axis with separate ranges is enough to prove the shapes apart. Ranges that merely
        // touch count as separate here.
        if (rlo >= thi || tlo >= rhi) return 0;
    }
    return 2;
}
