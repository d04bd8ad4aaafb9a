/*
 * Runs the per-frame event passes over the world's instances: alarms, steps, leaving the room or a
 * view, timelines, joysticks and queued async calls. ObjectLists_Build sorts the objects by the
 * events in their event maps into one list per type and number, and most passes reach instances
 * through those lists, so an event is raised here only after a build has seen it. The timeline
 * pass walks the room's active instances instead. A pass takes a creation stamp before it walks,
 * and instances with a later stamp wait for another pass. Sprites, cameras, joysticks, locks and
 * web requests are reached through the hooks of g_EventPassServices.
 */
#include "runtime/host/event_passes.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <deque>
#include <unordered_set>

#include "runtime/core/chash.h"
#include "runtime/core/instance.h"
#include "runtime/core/mutex.h"
#include "runtime/core/object.h"
#include "runtime/core/value.h"
#include "runtime/core/timing.h"
#include "runtime/host/event_dispatch.h"
#include "runtime/host/game_data.h"
#include "runtime/host/game_object.h"
#include "runtime/host/host_flags.h"
#include "runtime/host/host_log.h"
#include "runtime/host/run_frame.h"
#include "runtime/host/run_state.h"
#include "runtime/host/time_source.h"
#include "runtime/script/vm_exec.h"
#include "runtime/world/room.h"

// Hooks start out null and are tested before each use here. Without spriteExists, for example,
// Sized is false for all instances, and the room and view tests fall back on points.
EventPassServices g_EventPassServices = {};

namespace {

constexpr int32_t kListTypes = 15;
// Must stay above the largest value ListLimit returns, now 128, because ListOf checks a number
// against that limit and not against the array size.
constexpr int32_t kListNumbers = 256;
constexpr int32_t kListGrowth = 5;

// A growable array of object indices that keeps its storage across rebuilds.
struct ObjectList {
    // Owned by the list. There is no destructor, so the storage goes only through Free, and a
    // copied ObjectList would share the pointer.
    int32_t* items = nullptr;
    int32_t count = 0;
    int32_t capacity = 0;

    // Grows by a fixed five: the sixth append moves the items from a block of 5 to one of 10. The
    // old block is deleted, so a pointer read before an append may dangle after it.
    void Append(int32_t index) {
        if (count == capacity) {
            auto* grown = new int32_t[size_t(capacity + kListGrowth)];
            for (int32_t i = 0; i < count; ++i) grown[i] = items[i];
            delete[] items;
            items = grown;
            capacity += kListGrowth;
        }
        items[count++] = index;
    }
    void Free() {
        delete[] items;
        items = nullptr;
        count = capacity = 0;
    }
};

ObjectList g_lists[kListTypes][kListNumbers];
std::unordered_set<uint64_t> g_collisionPairs;

// The numbers 0 ... limit of each type that have a list; -1: none (collisions, 11).
int32_t ListLimit(int32_t type) {
    // Limits are inclusive, so 0 still means one list, number 0. An event whose number lies above
    // its limit gets no list and is not reached by the walks below.
    switch (type) {
        case EVENT_CREATE:
        case EVENT_DESTROY:
        case EVENT_PRECREATE:
            return 0;
        case EVENT_ALARM:
            return 12;
        case EVENT_STEP:
            return 16;
        case EVENT_KEYBOARD:
        case EVENT_MOUSE:
        case EVENT_OTHER:
        case EVENT_KEYPRESS:
        case EVENT_KEYRELEASE:
        case EVENT_GESTURE:
            return 128;
        case EVENT_DRAW:
            return 77;
        default:
            return -1;
    }
}

ObjectList* ListOf(int32_t type, int32_t number) {
    if (type < 0 || type >= kListTypes || number < 0 || number > ListLimit(type)) return nullptr;
    return &g_lists[type][number];
}

// The order of the two indices does not matter: (3, 7) and (7, 3) both give 7 in the high half and
// 3 in the low half. The casts to uint32_t keep the low half from spilling into the high one.
uint64_t PairKey(int32_t a, int32_t b) {
    uint32_t high = uint32_t(a > b ? a : b), low = uint32_t(a > b ? b : a);
    return uint64_t(high) << 32 | low;
}

// The flags are read at the moment of the visit, so an instance that an earlier handler of the
// same pass destroyed or deactivated is passed over. An instance whose stamp equals the pass's own
// still takes part.
bool Skipped(const CInstance* instance, int64_t stamp) {
    return (instance->m_instanceFlags &
            (INSTANCE_DESTROYED | INSTANCE_DEACTIVATED | INSTANCE_AWAITING_MANAGED_DESTROY)) ||
           instance->m_creationStamp > stamp;
}

// The common walk: each object of the list (type, number), each of its direct
// instances, the next node taken before the visit.
// A handler may rebuild the lists (object_set_parent), so the list is read
// again for each object rather than kept across the calls.
template <class Visit>
void ForEachInstanceWithEvent(int32_t type, int32_t number, int64_t stamp, Visit visit) {
    for (int32_t i = 0;; ++i) {
        int32_t count = 0;
        // This also gives the current count, so a list that a handler made shorter ends the walk
        // instead of being read past its end.
        const int32_t* objects = ObjectLists_Get(type, number, &count);
        if (i >= count) break;
        CObject* object = Object_FindByIndex(objects[i]);
        if (!object) continue;
        for (CObjectListNode* node = object->m_directInstances.m_pFirst; node;) {
            CObjectListNode* next = node->m_pNext;
            CInstance* instance = node->m_pInstance;
            if (instance && !Skipped(instance, stamp)) visit(instance);
            node = next;
        }
    }
}

// The caller supplies the stamp, which lets several events share one stamp or take one each. The
// instance is both self and other.
void RaiseForEach(int32_t type, int32_t number, int64_t stamp) {
    ForEachInstanceWithEvent(type, number, stamp, [&](CInstance* instance) {
        PerformEventSafe(instance, instance, type, number);
    });
}

// Marks both sides of a collision event with OBJECT_HAS_COLLISION in any case, but stores pairs
// only when withPairs holds. ObjectLists_Build must have emptied the pair set first, since this
// only inserts.
void CreateColPairs() {
    int64_t start = Timing_Now();
    bool anyPhysics = false;
    // One object that uses physics is enough to turn the pairs on, so this has to finish before
    // the loop below starts.
    Object_ForEach([](CObject* object, void* any) { *static_cast<bool*>(any) |= object->m_physicsUses; },
                   &anyPhysics);
    bool withPairs = ((g_GameHeader.featureMask >> 57) & 1) || g_AnyObjectManaged || anyPhysics;
    int32_t withEvents = 0;
    for (int32_t i = 0; i < g_ObjectCount; ++i) {
        CObject* object = Object_FindByIndex(i);
        if (!object) continue;
        bool has = false;
        object->m_pEvents->ForEach([&](CEventMap::Entry& e) {
            if (Event_KeyType(e.key) != EVENT_COLLISION) return;
            has = true;
            object->m_flags |= OBJECT_HAS_COLLISION;
            int32_t otherIndex = Event_KeyNumber(e.key);
            // The event may name an object that does not exist; its pair is still stored, and only
            // the mark on the other side is left out.
            if (CObject* other = Object_FindByIndex(otherIndex)) other->m_flags |= OBJECT_HAS_COLLISION;
            if (withPairs) g_collisionPairs.insert(PairKey(i, otherIndex));
        });
        if (has && withPairs) ++withEvents;
    }
    int64_t micros = Timing_Now() - start;
    Log_Runner(
        "CreateColPairs took %lfs %lld usecs for %d object types obj_col_numb=%d physobjcount=%d resizes %d "
        "final size %d\n",
        double(micros / 1000) / 1000.0, (long long)micros, int(g_ObjectCount), 0, int(withEvents), 0,
        int(g_collisionPairs.size()));
}

// Sized instances use their box, the others their point.
bool Sized(CInstance* instance) {
    // Also brings a dirty bounding box up to date, so callers must ask this before they read
    // m_bboxLeft and the other box fields. A mask without a sprite is enough to count as sized.
    if (!g_EventPassServices.spriteExists) return false;
    bool sized = g_EventPassServices.spriteExists(instance->m_spriteIndex) ||
                 g_EventPassServices.spriteExists(instance->m_maskIndex);
    if (sized && (instance->m_instanceFlags & INSTANCE_BBOX_DIRTY) && g_EventPassServices.computeBoundingBox)
        g_EventPassServices.computeBoundingBox(instance);
    return sized;
}

// The room's edges belong to the room: with a width of 640, x = 640 is inside and 640.5 is
// outside.
bool PointOutside(const CInstance* i, float width, float height) {
    return i->m_x < 0 || i->m_x > width || i->m_y < 0 || i->m_y > height;
}

// A view's rectangle for the view events: its axis-aligned bounds, its
// corners and edges (next corner - corner), and the angle mark (0: the bounds
// are the view; otherwise the corners decide).
struct ViewShape {
    float left = 0, top = 0, right = 0, bottom = 0;
    float angleMark = 0;
    float cx[4] = {}, cy[4] = {};
    float ex[4] = {}, ey[4] = {};
};

void SetCornersAndBounds(ViewShape& v) {
    float minX = v.cx[0], maxX = v.cx[0], minY = v.cy[0], maxY = v.cy[0];
    for (int k = 0; k < 4; ++k) {
        minX = std::min(minX, v.cx[k]);
        maxX = std::max(maxX, v.cx[k]);
        minY = std::min(minY, v.cy[k]);
        maxY = std::max(maxY, v.cy[k]);
        v.ex[k] = v.cx[(k + 1) % 4] - v.cx[k];
        v.ey[k] = v.cy[(k + 1) % 4] - v.cy[k];
    }
    v.left = std::trunc(minX);
    v.right = std::trunc(maxX);
    v.top = std::trunc(minY);
    v.bottom = std::trunc(maxY);
}

// Three ways to a shape: the camera's matrix in the new game model, plain bounds for an unrotated
// view, and turned corners for a rotated one. The plain way leaves corners and edges at zero, so
// the corner tests may run only when angleMark is not 0.
ViewShape ShapeOf(const CView& view) {
    ViewShape v;
    if (g_NewGameModel) {
        // Any mark other than 0 sends the tests on to the corners, whether or not the camera is
        // turned. If the camera gives no matrix, the edges stay zero and InsideView accepts every
        // point, which leaves the decision to the zero bounds.
        v.angleMark = -1;
        float m[16];
        if (!g_EventPassServices.cameraInvViewProj ||
            !g_EventPassServices.cameraInvViewProj(view.cameraId, m))
            return v;  // no camera: every bound 0
        // Listed around the square and not row by row, as SetCornersAndBounds joins neighbours
        // into edges.
        static const float kClip[4][2] = {{-1, 1}, {1, 1}, {1, -1}, {-1, -1}};
        for (int k = 0; k < 4; ++k) {
            float x = kClip[k][0], y = kClip[k][1];
            // The corners are carried back to room coordinates at depth 0, so the third row of the
            // matrix plays no part. The divide by w undoes perspective, and a w of 0 becomes 1 to
            // avoid dividing by zero.
            float w = x * m[3] + y * m[7] + m[15];
            if (w == 0) w = 1;
            v.cx[k] = (x * m[0] + y * m[4] + m[12]) / w;
            v.cy[k] = (x * m[1] + y * m[5] + m[13]) / w;
        }
        SetCornersAndBounds(v);
        return v;
    }
    if (view.angle <= 0.0001f) {
        // In the default rounding mode nearbyint takes halves to the even number: 2.5 becomes 2
        // and 3.5 becomes 4.
        v.left = std::nearbyint(view.xview);
        v.top = std::nearbyint(view.yview);
        v.right = std::nearbyint(view.xview + view.wview);
        v.bottom = std::nearbyint(view.yview + view.hview);
        return v;
    }
    v.angleMark = view.angle;
    // The view turns about its centre. A 100 by 50 view at (0, 0) with angle 90 has its centre at
    // (50, 25); its corner (0, 50) moves to (75, 75) and (100, 50) to (75, -25), so the bounds
    // become 25 to 75 across and -25 to 75 down.
    double turn = -double(view.angle) * 3.14159265358979323846 / 180.0;
    double c = std::cos(turn), s = std::sin(turn);
    double midX = view.xview + view.wview / 2.0, midY = view.yview + view.hview / 2.0;
    const double corners[4][2] = {{view.xview, view.yview + view.hview},
                                  {view.xview + view.wview, view.yview + view.hview},
                                  {view.xview + view.wview, view.yview},
                                  {view.xview, view.yview}};
    for (int k = 0; k < 4; ++k) {
        double dx = corners[k][0] - midX, dy = corners[k][1] - midY;
        v.cx[k] = float(midX + dx * c - dy * s);
        v.cy[k] = float(midY + dx * s + dy * c);
    }
    SetCornersAndBounds(v);
    return v;
}

// The rotated tests. Whatever the corner order (and so the sign on the inner
// side of an edge), a point is inside when it lies on the same side of all
// four edges; a box and the view overlap unless one of their edge normals
// separates them.
bool InsideView(const ViewShape& v, float x, float y, bool strictly) {
    // With strictly set, a point exactly on an edge's line counts for both signs and is refused;
    // without it such a point counts for neither and does not decide.
    bool anyPositive = false, anyNegative = false;
    for (int k = 0; k < 4; ++k) {
        float side = (y - v.cy[k]) * v.ex[k] - (x - v.cx[k]) * v.ey[k];
        if (side > 0 || (strictly && side == 0)) anyPositive = true;
        if (side < 0 || (strictly && side == 0)) anyNegative = true;
    }
    return !(anyPositive && anyNegative);
}

bool BoxOverlapsView(const ViewShape& v, const CInstance* i) {
    const float bx[4] = {i->m_bboxLeft, i->m_bboxRight, i->m_bboxRight, i->m_bboxLeft};
    const float by[4] = {i->m_bboxTop, i->m_bboxTop, i->m_bboxBottom, i->m_bboxBottom};
    // Projects the box and the view on one axis and looks for a gap. The axis need not have length
    // 1, since both projections scale alike. Touching is no gap: 0 to 10 against 10 to 20 still
    // overlaps.
    auto separated = [&](float ax, float ay) {
        float boxMin = 0, boxMax = 0, viewMin = 0, viewMax = 0;
        for (int k = 0; k < 4; ++k) {
            float b = bx[k] * ax + by[k] * ay, w = v.cx[k] * ax + v.cy[k] * ay;
            if (k == 0 || b < boxMin) boxMin = b;
            if (k == 0 || b > boxMax) boxMax = b;
            if (k == 0 || w < viewMin) viewMin = w;
            if (k == 0 || w > viewMax) viewMax = w;
        }
        return boxMax < viewMin || viewMax < boxMin;
    };
    // The box's own two axes come first, then the normals of the view's edges. An edge of zero
    // length has no direction and is skipped.
    if (separated(1, 0) || separated(0, 1)) return false;
    for (int k = 0; k < 4; ++k)
        if ((v.ex[k] != 0 || v.ey[k] != 0) && separated(-v.ey[k], v.ex[k])) return false;
    return true;
}

bool BoxBeyond(const ViewShape& v, const CInstance* i) {
    return i->m_bboxRight < v.left || i->m_bboxLeft > v.right || i->m_bboxBottom < v.top ||
           i->m_bboxTop > v.bottom;
}

// The bounds give the quick answer; a turned view can still miss a box that lies within its
// bounds, near a corner, so the exact test follows when angleMark is set.
bool OutsideView(const ViewShape& v, CInstance* i) {
    if (Sized(i)) {
        if (BoxBeyond(v, i)) return true;
        return v.angleMark != 0 && !BoxOverlapsView(v, i);
    }
    if (i->m_x < v.left || i->m_x > v.right || i->m_y < v.top || i->m_y > v.bottom) return true;
    return v.angleMark != 0 && !InsideView(v, i->m_x, i->m_y, false);
}

// Sized instances only: the box crosses the view's edge.
bool OnViewBoundary(const ViewShape& v, CInstance* i) {
    // Sized has to come first here, as BoxBeyond reads the box that it refreshes.
    if (!Sized(i) || BoxBeyond(v, i)) return false;
    // The comparisons are strict, so a box that only touches the view's edge from inside already
    // counts as crossing it.
    if (v.angleMark == 0)
        return !(v.left < i->m_bboxLeft && i->m_bboxRight < v.right && v.top < i->m_bboxTop &&
                 i->m_bboxBottom < v.bottom);
    if (!BoxOverlapsView(v, i)) return false;
    const float bx[4] = {i->m_bboxLeft, i->m_bboxRight, i->m_bboxRight, i->m_bboxLeft};
    const float by[4] = {i->m_bboxTop, i->m_bboxTop, i->m_bboxBottom, i->m_bboxBottom};
    // The box is known to overlap the view here. If all four box corners lie strictly inside, so
    // does the whole box, because the view is convex; one corner that does not means the edge is
    // crossed.
    for (int k = 0; k < 4; ++k)
        if (!InsideView(v, bx[k], by[k], true)) return true;
    return false;
}

// First moment whose time is >= x (the count when none), last whose time is <= x (-1).
int32_t FirstMomentFrom(int32_t timeline, int32_t count, double x) {
    // Both searches rely on moments being in ascending order of time. With times 0, 10 and 20, x =
    // 10 gives index 1 here and x = 25 gives the count, 3. When x is not a number no comparison
    // holds, so this returns the count and the search below returns -1.
    for (int32_t i = 0; i < count; ++i)
        if (Timeline_Moment(timeline, i).time >= x) return i;
    return count;
}
int32_t LastMomentUpTo(int32_t timeline, int32_t count, double x) {
    for (int32_t i = count - 1; i >= 0; --i)
        if (Timeline_Moment(timeline, i).time <= x) return i;
    return -1;
}

}  // namespace

// The pointer belongs to the list and holds only until the next build or free. An empty list and a
// number without a list look the same to the caller: null and a count of 0.
const int32_t* ObjectLists_Get(int32_t type, int32_t number, int32_t* count) {
    ObjectList* list = ListOf(type, number);
    *count = list ? list->count : 0;
    return list && list->count ? list->items : nullptr;
}

void ObjectLists_Build() {
    // Only the counts are reset, so a rebuild reuses the storage it already has.
    for (auto& type : g_lists)
        for (ObjectList& list : type) list.count = 0;
    g_collisionPairs.clear();
    for (int32_t i = 0; i < g_ObjectCount; ++i) {
        CObject* object = Object_FindByIndex(i);
        if (!object) continue;
        // Appending while scanning indices upwards keeps every list in ascending order.
        object->m_pEvents->ForEach([&](CEventMap::Entry& e) {
            if (ObjectList* list = ListOf(Event_KeyType(e.key), Event_KeyNumber(e.key))) list->Append(i);
        });
    }
    CreateColPairs();
}

void ObjectLists_Free() {
    for (auto& type : g_lists)
        for (ObjectList& list : type) list.Free();
    g_collisionPairs.clear();
}

// Also false for every pair when CreateColPairs found no need to store them, so false alone does
// not prove that the objects have no collision event.
bool ObjectLists_HasCollisionPair(int32_t a, int32_t b) {
    return g_collisionPairs.count(PairKey(a, b)) != 0;
}

int32_t ObjectLists_CollisionPairCount() {
    return int32_t(g_collisionPairs.size());
}

void Run_AlarmPass() {
    // One stamp serves all twelve alarms. Since alarms run in ascending order, an alarm 0 handler
    // that sets alarm 1 to 1 sees it fire in this same pass, if the object has that event.
    int64_t stamp = Run_TakeCreationStamp();
    for (int32_t alarm = 0; alarm < 12; ++alarm) {
        ForEachInstanceWithEvent(EVENT_ALARM, alarm, stamp, [&](CInstance* instance) {
            int32_t& value = instance->m_alarm[alarm];
            // A value of 1 drops to 0 and fires; the next pass takes it to -1, where it rests. The
            // countdown precedes the event, so a value set by the handler is kept. Alarms of
            // objects without the event are not reached and do not count down.
            if (value >= 0) --value;
            if (value == 0) PerformEventSafe(instance, instance, EVENT_ALARM, alarm);
        });
    }
}

void Run_StepPass(int32_t kind) {
    RaiseForEach(EVENT_STEP, kind, Run_TakeCreationStamp());
}

void Run_OutsidePass() {
    if (!g_pCurrentRoom) return;
    float width = float(g_pCurrentRoom->m_width), height = float(g_pCurrentRoom->m_height);
    // Outside room: once per exit, remembered in the instance.
    ForEachInstanceWithEvent(EVENT_OTHER, 0, Run_TakeCreationStamp(), [&](CInstance* i) {
        // For a sized instance the whole box must have left the room; for the others the point
        // decides.
        bool outside = Sized(i) ? i->m_bboxRight < 0 || i->m_bboxLeft > width || i->m_bboxBottom < 0 ||
                                      i->m_bboxTop > height
                                : PointOutside(i, width, height);
        if (!outside) {
            i->m_instanceFlags &= ~INSTANCE_OUTSIDE_ROOM;
            return;
        }
        // The flag is set after the event, even if the handler moved the instance back inside. The
        // next pass that finds it inside clears the flag, and only then can the event come again.
        if (!(i->m_instanceFlags & INSTANCE_OUTSIDE_ROOM)) PerformEventSafe(i, i, EVENT_OTHER, 0);
        i->m_instanceFlags |= INSTANCE_OUTSIDE_ROOM;
    });
    // Intersect boundary: every pass while it holds.
    ForEachInstanceWithEvent(EVENT_OTHER, 1, Run_TakeCreationStamp(), [&](CInstance* i) {
        // A box wholly outside passes this test too, so an instance that has left the room goes on
        // receiving this event.
        bool crosses = Sized(i) ? i->m_bboxLeft < 0 || i->m_bboxRight > width || i->m_bboxTop < 0 ||
                                      i->m_bboxBottom > height
                                : PointOutside(i, width, height);
        if (crosses) PerformEventSafe(i, i, EVENT_OTHER, 1);
    });
    if (!g_pCurrentRoom->m_enableViews) return;
    // The shapes are worked out once, before any view event runs, so a handler that moves or hides
    // a view affects the next pass and not this one.
    ViewShape shapes[8];
    bool shown[8];
    for (int j = 0; j < 8; ++j) {
        shown[j] = g_pCurrentRoom->m_views[j].visible;
        if (shown[j]) shapes[j] = ShapeOf(g_pCurrentRoom->m_views[j]);
    }
    int64_t stamp = Run_TakeCreationStamp();
    for (int j = 0; j < 8; ++j) {
        if (!shown[j]) continue;
        // Views 0 to 7 map to numbers 40 to 47 here and to 50 to 57 below. Unlike the outside room
        // event, nothing is remembered, so both repeat while they hold.
        ForEachInstanceWithEvent(EVENT_OTHER, 40 + j, stamp, [&](CInstance* i) {
            if (OutsideView(shapes[j], i)) PerformEventSafe(i, i, EVENT_OTHER, 40 + j);
        });
    }
    stamp = Run_TakeCreationStamp();
    for (int j = 0; j < 8; ++j) {
        if (!shown[j]) continue;
        ForEachInstanceWithEvent(EVENT_OTHER, 50 + j, stamp, [&](CInstance* i) {
            if (OnViewBoundary(shapes[j], i)) PerformEventSafe(i, i, EVENT_OTHER, 50 + j);
        });
    }
}

void Run_TimeSourcePass() {
    TimeSource_Update(g_FrameDelta);
}

void Run_TimelinePass() {
    if (!g_pCurrentRoom) return;
    int64_t stamp = Run_TakeCreationStamp();
    for (CInstance* instance = g_pCurrentRoom->m_pFirstActive; instance;) {
        // Read before any moment runs, since a moment may take the instance out of the active
        // list.
        CInstance* next = instance->m_pNext;
        CInstancePathTimeline* state = instance->m_pPathTimeline;
        int32_t timeline = state ? state->timeline_index : -1;
        int32_t count = Timeline_MomentCount(timeline);
        if (Skipped(instance, stamp) || !(instance->m_instanceFlags & INSTANCE_TIMELINE_RUNNING) || !state ||
            timeline < 0 || count <= 0) {
            instance = next;
            continue;
        }
        // Taken once, so a speed set by a moment has no effect on the range being run.
        float p = state->timeline_position, v = state->timeline_speed;
        if (v > 0) {
            // The range includes p and leaves out p + v. With a moment at 10, position 8 and speed
            // 2 run nothing, and the next pass, starting at 10, runs it exactly once.
            int32_t end = FirstMomentFrom(timeline, count, double(p + v));
            for (int32_t m = FirstMomentFrom(timeline, count, p); m < end; ++m)
                PerformTimelineMoment(instance, instance, timeline, m);
        } else if (v == 0) {
            // A stopped timeline runs what lies from the previous position up to the current one,
            // so a position moved forward by script still performs the moments it jumped over.
            // Afterwards both positions are equal and the next pass runs none.
            int32_t end = FirstMomentFrom(timeline, count, p);
            for (int32_t m = FirstMomentFrom(timeline, count, state->timeline_prevposition); m < end; ++m)
                PerformTimelineMoment(instance, instance, timeline, m);
        } else {
            // Negative speeds and not-a-number run backwards.
            int32_t end = FirstMomentFrom(timeline, count, double(p + v));
            for (int32_t m = LastMomentUpTo(timeline, count, p); m > end; --m)
                PerformTimelineMoment(instance, instance, timeline, m);
        }
        // A moment may have freed or replaced the state, or set the position itself.
        state = instance->m_pPathTimeline;
        if (state) {
            // An unchanged position means no moment set it, so it advances; a position chosen by a
            // moment is kept as it is.
            if (state->timeline_position == p) state->timeline_position = p + v;
            state->timeline_prevposition = p;
        }
        if (instance->m_instanceFlags & INSTANCE_TIMELINE_LOOP) {
            float last = float(Timeline_Moment(timeline, count - 1).time);
            if (v >= 0) {
                // The position must go past the last moment before it wraps. With the last at 20
                // and speed 1, position 20 first runs that moment, then becomes 21 and returns to
                // 0.
                if (state && state->timeline_position > last) state->timeline_position = 0;
            } else if (state && state->timeline_position < 0) {
                state->timeline_position = last;
            }
        }
        instance = next;
    }
}

namespace {

constexpr uint32_t kJoystickTestPresence = 0x10000;
constexpr uint32_t kJoystickPresent[2] = {0x1, 0x2};
// Direction events left, right, up, down and the first button event of each joystick.
constexpr int32_t kJoystickDirections[2][4] = {{16, 17, 18, 19}, {31, 32, 33, 34}};
constexpr int32_t kJoystickFirstButton[2] = {21, 36};

// Bits 0 and 1 hold which joystick is present; the test bit asks the next pass to find that out
// before it reads.
uint32_t g_joystickState = kJoystickTestPresence;
int g_joystickGate = -1;  // -1 not yet worked out, 0 no object has joystick events, 1 some has

// The answer is worked out once from the object lists, so they must be built before the first
// call. A later rebuild does not change it until Joystick_Reset.
bool JoystickEventsWanted() {
    if (g_joystickGate < 0) {
        static const int32_t kRanges[][2] = {{16, 19}, {21, 28}, {31, 34}, {36, 43}};
        g_joystickGate = 0;
        for (const auto& range : kRanges) {
            for (int32_t n = range[0]; n <= range[1]; ++n) {
                int32_t count = 0;
                ObjectLists_Get(EVENT_MOUSE, n, &count);
                if (count > 0) g_joystickGate = 1;
            }
        }
    }
    return g_joystickGate == 1;
}

void RaiseJoystickEvent(int32_t number) {
    RaiseForEach(EVENT_MOUSE, number, Run_TakeCreationStamp());
}

}  // namespace

void Joystick_Reset() {
    g_joystickState = kJoystickTestPresence;
    g_joystickGate = -1;
}

void Joystick_RefreshPresence() {
    // Does nothing until the gate has been worked out as 1, which is why Run_JoystickPass asks
    // JoystickEventsWanted first.
    if (g_joystickGate != 1) return;
    for (int32_t j = 0; j < 2; ++j) {
        bool present = g_EventPassServices.joystickPresent && g_EventPassServices.joystickPresent(j);
        if (present)
            g_joystickState |= kJoystickPresent[j];
        else
            g_joystickState &= ~kJoystickPresent[j];
    }
}

void Run_JoystickPass() {
    if (g_NoDirectInput || !JoystickEventsWanted()) return;
    if (g_joystickState & kJoystickTestPresence) {
        g_joystickState &= ~kJoystickTestPresence;
        Joystick_RefreshPresence();
    }
    for (int32_t j = 0; j < 2; ++j) {
        if (!(g_joystickState & kJoystickPresent[j])) continue;
        uint32_t x = 0, y = 0, buttons = 0;
        // A failed read skips this joystick for the pass but leaves it marked as present, so the
        // next pass tries again.
        if (!g_EventPassServices.joystickRead || !g_EventPassServices.joystickRead(j, &x, &y, &buttons))
            continue;
        // Values from 20000 to 44000 are the rest zone and raise nothing. The axes are tested
        // separately, so a diagonal raises two events, and a held direction raises its event on
        // every pass.
        if (x < 20000) RaiseJoystickEvent(kJoystickDirections[j][0]);
        if (x > 44000) RaiseJoystickEvent(kJoystickDirections[j][1]);
        if (y < 20000) RaiseJoystickEvent(kJoystickDirections[j][2]);
        if (y > 44000) RaiseJoystickEvent(kJoystickDirections[j][3]);
        // Each pressed button among the first eight raises its own event, in ascending order.
        for (int32_t b = 0; b < 8; ++b)
            if (buttons & (1u << b)) RaiseJoystickEvent(kJoystickFirstButton[j] + b);
    }
}

namespace {

struct DeferredCall {
    RValue callable;
    RValue argument;
    bool rootedCallable;
    bool rootedArgument;
};
std::deque<DeferredCall> g_deferredCalls;
std::atomic<Mutex*> g_httpMutex{nullptr};

// A collected value held by the queue lives in the root container until it is
// called; one that was a root already (an instance, the global struct) stays
// one, so only what the queue added is taken out again.
bool Root(const RValue& value) {
    // True means that this call added the root and the caller must hand that on to Unroot. Values
    // other than structs, null objects and a missing container give false.
    if ((value.kind & KIND_MASK) != VALUE_STRUCT || !value.pObj || !g_GCRootContainer ||
        g_GCRootContainer->Contains(value.pObj))
        return false;
    GCRoots_AddPermanent(value.pObj);
    return true;
}
void Unroot(const RValue& value, bool rooted) {
    if (rooted) GCRoots_RemovePermanent(value.pObj);
}

class DataStructuresLockScope {
public:
    DataStructuresLockScope() {
        if (g_EventPassServices.dataStructuresLock) g_EventPassServices.dataStructuresLock();
    }
    ~DataStructuresLockScope() {
        if (g_EventPassServices.dataStructuresUnlock) g_EventPassServices.dataStructuresUnlock();
    }
    // A copy would release the lock a second time.
    DataStructuresLockScope(const DataStructuresLockScope&) = delete;
    DataStructuresLockScope& operator=(const DataStructuresLockScope&) = delete;
};

}  // namespace

void Async_QueueDeferredCall(const RValue& callable, const RValue& argument) {
    // The entry is stored before anything is rooted, and the roots are taken for the stored
    // values, so the flags end up in the entry that Run_AsyncPass later releases.
    DeferredCall& call = g_deferredCalls.emplace_back(DeferredCall{callable, argument, false, false});
    call.rootedCallable = Root(call.callable);
    call.rootedArgument = Root(call.argument);
}

int32_t Async_DeferredCallCount() {
    return int32_t(g_deferredCalls.size());
}

void Run_AsyncPass() {
    // Runs before either lock is taken, whereas webDispatch at the end still runs under both, as
    // the scopes last until the function returns.
    if (g_EventPassServices.webCollect) g_EventPassServices.webCollect();
    MutexScope http(Mutex_CreateOnce(g_httpMutex, "HttpMutex"));
    DataStructuresLockScope dataStructures;
    while (!g_deferredCalls.empty()) {
        // Taken off the queue before it is called, so the callback can queue more calls. Those run
        // in this same pass, because the loop goes on until the queue is empty.
        DeferredCall call = std::move(g_deferredCalls.front());
        g_deferredCalls.pop_front();
        // The call is held by this frame now; its roots go once it has run or failed.
        struct Release {
            DeferredCall& call;
            ~Release() {
                Unroot(call.callable, call.rootedCallable);
                Unroot(call.argument, call.rootedArgument);
            }
        } release{call};
        auto* global = reinterpret_cast<CInstance*>(g_GlobalObject);
        RValue result;
        RValue* arguments[] = {&call.argument};
        VM_CallMethod(global, global, &result, 1, &call.callable, arguments);
    }
    if (g_EventPassServices.webDispatch) g_EventPassServices.webDispatch();
}

void Async_DispatchEvent(int32_t number) {
    // Other numbers, such as 65 or 76 to 79, are dropped without raising anything.
    bool handled = (number >= 60 && number <= 64) || (number >= 66 && number <= 75) || number == 80;
    if (!handled) return;
    int64_t stamp = Run_TakeCreationStamp();
    ForEachInstanceWithEvent(EVENT_OTHER, number, stamp, [&](CInstance* instance) {
        PerformEventDirect(instance, instance, instance->m_objectIndex, EVENT_OTHER, number);
    });
}
