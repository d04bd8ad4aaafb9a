// The collision, placement and geometry builtins, and the collision area's
// wiring. A builtin reads its arguments, turns its target value into parts
// (an array's elements in order, each a tilemap element or an instance
// target), asks the queries and writes its result.
#include <algorithm>
#include <cmath>
#include <vector>

#include "runtime/core/array.h"
#include "runtime/core/error_report.h"
#include "runtime/core/instance.h"
#include "runtime/core/instance_services.h"
#include "runtime/core/object.h"
#include "runtime/core/service_census.h"
#include "runtime/core/value.h"
#include "runtime/lib/ds_list.h"
#include "runtime/script/arg_getters.h"
#include "runtime/script/builtin_registry.h"
#include "runtime/world/collision.h"
#include "runtime/world/collision_queries.h"
#include "runtime/world/event_passes.h"
#include "runtime/world/game_object.h"
#include "runtime/world/room.h"
#include "runtime/world/room_services.h"
#include "runtime/world/run_state.h"
#include "runtime/world/run_world.h"

// The table of tilemap tests that the queries below call through. They call its entries without
// checking them first, so the table has to be filled before a builtin meets a tilemap part.
CollisionServices g_CollisionServices;
// The comma expression makes the call run during static initialisation and leaves the constant
// simply true. It must stay below g_CollisionServices: globals of one source file are initialised
// in order of definition, so the table exists before it is listed.
const bool g_collisionServicesListed = (ServiceCensus_Add("CollisionServices", g_CollisionServices), true);

namespace {

// The answer of the single-hit queries when nothing is hit. They write it before searching, so a
// hit replaces it and a miss needs no further step.
constexpr double kNoone = -4.0;

// One part of a target value.
struct TargetPart {
    // Picks the route of the part: true sends value to the tests in g_CollisionServices, false to
    // the Command_ queries.
    bool tilemap;
    // The low half of a reference, or the plain number given. Without the tilemap flag it can also
    // be a negative such as -1 or -2, which SelfOrOther may convert.
    int32_t value;
};

// Takes null, and checks the kind as well, so SelfOrOther reads m_id only from a real instance.
bool IsInstance(const CInstance* instance) {
    return instance && instance->m_kind == OBJECT_KIND_INSTANCE;
}

// A reference of another kind than tilemap, object or instance is reported
// under the query's name and then used through its index.
TargetPart ReadPart(RValue* value, const char* name) {
    // A reference packs its type in the upper 32 bits of v64 and its index in the lower 32; type 2
    // with index 5 would be 0x0000000200000005. The mask drops the bits of kind that do not name
    // the kind.
    if ((value->kind & KIND_MASK) == VALUE_REF) {
        // Made unsigned before the shift, so a set top bit is not smeared into the type.
        const uint32_t type = uint32_t(uint64_t(value->v64) >> 32);
        const int32_t index = value->v32;
        if (type == REFTYPE_BACKGROUND) return {true, index};
        // A null name turns the report off; the value is used in the same way with or without it.
        if (name && type != REFTYPE_OBJECT && type != REFTYPE_INSTANCE)
            Error_Report("%s being called with handle that isn't a tilemap, instance or object %d\n", name, int(type));
        return {false, index};
    }
    // Anything but a reference is read as a number, with no type to check.
    return {false, QVGetInt32(value, 0)};
}

// Visits the parts in order until visit answers false. Array elements that
// are no tilemap are read as numbers.
template <class Visit>
void ForEachPart(RValue* target, const char* name, Visit visit) {
    // An array value without storage skips this branch and is read as a single target below.
    if ((target->kind & KIND_MASK) == VALUE_ARRAY && target->pArray) {
        RValueArray* array = target->pArray;
        // The length is asked for again on each turn, so the loop does not run on a stale bound.
        // An empty array makes no visit at all, which leaves a single query at its "nothing hit"
        // answer.
        for (int32_t i = 0; i < Array_Length(array); ++i) {
            RValue* element = Array_ElementAt(array, i);
            // Only the tilemap type is told apart here. Unlike a lone reference in ReadPart, an
            // element of an unexpected type is not reported.
            bool tilemap = (element->kind & KIND_MASK) == VALUE_REF &&
                           uint32_t(uint64_t(element->v64) >> 32) == REFTYPE_BACKGROUND;
            TargetPart part = tilemap ? TargetPart{true, element->v32} : TargetPart{false, QVGetInt32(element, 0)};
            // Stopping early is what gives the array's order its meaning: for a target of [a, b]
            // where both are touched, a single query answers a and b is not tested.
            if (!visit(part)) return;
        }
        // Without this return the array itself would go on to be read as one more target.
        return;
    }
    // There is a single part here, so the visitor's answer to go on or stop has no use.
    visit(ReadPart(target, name));
}

// Builds a reference in the layout ReadPart takes apart. The index passes through uint32_t because
// a negative one would otherwise be sign-extended and fill the type's half with ones.
void SetRef(RValue& result, uint32_t type, int32_t index) {
    result.SetUndefined();
    result.v64 = int64_t((uint64_t(type) << 32) | uint32_t(index));
    result.flags = 0;
    result.kind = VALUE_REF;
}

// The instance pointer decides which kind of reference is made. The tilemap field is looked at
// only when that pointer is null, so instance hits can carry -1 there.
void SetHit(RValue& result, const CollisionHit& hit) {
    if (hit.instance)
        SetRef(result, REFTYPE_INSTANCE, hit.instance->m_id);
    else
        SetRef(result, REFTYPE_BACKGROUND, hit.tilemap);
}

// -1 and -2 as the calling and the other instance's ids, for the queries that convert them.
int32_t SelfOrOther(int32_t target, CInstance* self, CInstance* other) {
    // When self or other is no instance the number goes on unchanged, so the query receives the -1
    // or -2 itself.
    if (target == -1 && IsInstance(self)) return self->m_id;
    if (target == -2 && IsInstance(other)) return other->m_id;
    return target;
}

// The hits into the user's list, in finding order or by increasing squared
// distance from (cx, cy); the count.
int32_t CopyResultsToList(const CollisionHits& hits, int32_t listIndex, float cx, float cy, bool ordered) {
    struct Keyed {
        float key;
        CollisionHit hit;
    };
    // The keys are worked out here, before the list lock is taken, so the position lookups do not
    // run under it.
    std::vector<Keyed> keyed;
    for (const CollisionHit& hit : hits) {
        float key = 0;
        if (ordered) {
            float x = 0, y = 0;
            bool placed = true;
            if (hit.instance)
                x = hit.instance->m_x, y = hit.instance->m_y;
            else
                placed = g_CollisionServices.tilemapPosition(hit.tilemap, x, y);
            // The square root is left out since it would not change the order: from (0, 0) an
            // instance at (3, 4) gets 25 and one at (6, 0) gets 36. A tilemap whose position
            // cannot be had gets 0 and so sorts to the front.
            key = placed ? (x - cx) * (x - cx) + (y - cy) * (y - cy) : 0;
        }
        keyed.push_back({key, hit});
    }
    // std::sort is not stable, so hits at equal distance may come out in any order. Without
    // ordered the sort is skipped and the finding order stands.
    if (ordered) std::sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) { return a.key < b.key; });
    // Looked up again by index: the list is never held across the query.
    DsMutexLock lock;
    CDS_List* list = DsList_Find(listIndex);
    // A list that is gone by now takes no hits, and the count is 0 even if the query found some.
    if (!list) return 0;
    // Nothing clears the list first; the hits join whatever it already holds.
    for (const Keyed& k : keyed) {
        RValue value;
        SetHit(value, k.hit);
        list->Add(&value);
    }
    // Counts this query's hits, not the length of the list.
    return int32_t(hits.size());
}

// The list argument: false (result left undefined, the error reported) when
// it names no list.
bool ListExists(int32_t index) {
    // The lock covers this lookup alone and is released on return. The answer can therefore go out
    // of date while the query runs, which is why the copy looks the list up anew.
    DsMutexLock lock;
    return DsList_Get(index) != nullptr;
}

// No hits gives the number 0. A missing list is told apart from that, because callers return
// before this point and leave the result undefined.
void FinishList(RValue& result, const CollisionHits& hits, int32_t list, float cx, float cy, bool ordered) {
    result = double(CopyResultsToList(hits, list, cx, cy, ordered));
}

// ---- Shape queries ------------------------------------------------------------------------

enum class Shape { kPoint, kRectangle, kEllipse, kLine };

// One description for all four shapes, so the single and list walks need no variant per shape. A
// point uses x1 and y1 and leaves the others 0, a rectangle or ellipse gives two opposite corners,
// a line its two ends.
struct ShapeQuery {
    Shape shape;
    float x1, y1, x2, y2;
    // The tilemap tests take no notMe, since it concerns the calling instance; the point test on a
    // tilemap takes no precise flag either.
    bool precise, notMe;
};

// The tilemap counterpart of InstanceHit: it answers yes or no for a whole tilemap, so the hit is
// recorded as the tilemap's index and not as a tile.
bool TilemapHit(const ShapeQuery& q, int32_t tilemap) {
    const CollisionServices& s = g_CollisionServices;
    switch (q.shape) {
        case Shape::kPoint:
            return s.tilemapPoint(q.x1, q.y1, tilemap);
        case Shape::kRectangle:
            return s.tilemapRectangle(q.x1, q.y1, q.x2, q.y2, tilemap, q.precise);
        case Shape::kEllipse:
            return s.tilemapEllipse(q.x1, q.y1, q.x2, q.y2, tilemap, q.precise);
        case Shape::kLine:
            return s.tilemapLine(q.x1, q.y1, q.x2, q.y2, tilemap, q.precise);
    }
    return false;
}

// With null hits the returned instance is the answer, as SingleShape uses it. With hits given the
// query collects into it, and ListShape ignores the return value.
CInstance* InstanceHit(CInstance* self, const ShapeQuery& q, int32_t target, CollisionHits* hits) {
    switch (q.shape) {
        case Shape::kPoint:
            return Command_CollisionPoint(self, q.x1, q.y1, target, q.precise, q.notMe, hits);
        case Shape::kRectangle:
            return Command_CollisionRectangle(self, q.x1, q.y1, q.x2, q.y2, target, q.precise, q.notMe, hits);
        case Shape::kEllipse:
            return Command_CollisionEllipse(self, q.x1, q.y1, q.x2, q.y2, target, q.precise, q.notMe, hits);
        case Shape::kLine:
            return Command_CollisionLine(self, q.x1, q.y1, q.x2, q.y2, target, q.precise, q.notMe, hits);
    }
    return nullptr;
}

// Answers the first part that is touched, in the target's order and not by distance. Returning
// true from the visitor moves on to the next part; returning false ends the walk with the result
// already written.
void SingleShape(RValue& result, CInstance* self, const ShapeQuery& q, RValue* target, const char* name) {
    result = kNoone;
    ForEachPart(target, name, [&](TargetPart part) {
        if (part.tilemap) {
            if (!TilemapHit(q, part.value)) return true;
            SetRef(result, REFTYPE_BACKGROUND, part.value);
            return false;
        }
        CInstance* hit = InstanceHit(self, q, part.value, nullptr);
        if (!hit) return true;
        SetRef(result, REFTYPE_INSTANCE, hit->m_id);
        return false;
    });
}

// Unlike SingleShape the visitor returns true for every part, so the whole target is searched
// before anything is written to the user's list.
void ListShape(RValue& result, CInstance* self, const ShapeQuery& q, RValue* target, const char* name, int32_t list,
               bool ordered, float cx, float cy) {
    // Checked before the query, so a bad list costs no collision work and the result is not
    // touched.
    if (!ListExists(list)) return;
    CollisionHits hits;
    ForEachPart(target, name, [&](TargetPart part) {
        if (part.tilemap) {
            // A tilemap adds at most one entry per part, however many of its tiles are covered.
            if (TilemapHit(q, part.value)) hits.push_back({nullptr, part.value});
        } else {
            InstanceHit(self, q, part.value, &hits);
        }
        return true;
    });
    FinishList(result, hits, list, cx, cy, ordered);
}

// Reads the corners from arguments 0 to 3, the precise flag from position first and notMe from the
// one after it. The callers pass 5 because argument 4 is the target.
ShapeQuery Rect(RValue* args, Shape shape, int first) {
    return {shape, QVGetFloat(args, 0), QVGetFloat(args, 1), QVGetFloat(args, 2), QVGetFloat(args, 3),
            QVGetBool(args, first), QVGetBool(args, first + 1)};
}

BUILTIN_ROUTINE(F_CollisionPoint) {
    ShapeQuery q{Shape::kPoint, QVGetFloat(args, 0), QVGetFloat(args, 1), 0, 0, QVGetBool(args, 3), QVGetBool(args, 4)};
    SingleShape(result, self, q, &args[2], "collision_point");
}
BUILTIN_ROUTINE(F_CollisionPointList) {
    ShapeQuery q{Shape::kPoint, QVGetFloat(args, 0), QVGetFloat(args, 1), 0, 0, QVGetBool(args, 3), QVGetBool(args, 4)};
    // Hits are ordered by distance from the tested point itself.
    ListShape(result, self, q, &args[2], "collision_point_list", QVGetInt32(args, 5), QVGetBool(args, 6), q.x1, q.y1);
}
BUILTIN_ROUTINE(F_CollisionRectangle) {
    SingleShape(result, self, Rect(args, Shape::kRectangle, 5), &args[4], "collision_rectangle");
}
BUILTIN_ROUTINE(F_CollisionRectangleList) {
    ShapeQuery q = Rect(args, Shape::kRectangle, 5);
    // Ordering is measured from the middle of the rectangle: corners (0, 0) and (10, 20) give (5,
    // 10).
    ListShape(result, self, q, &args[4], "collision_rectangle_list", QVGetInt32(args, 7), QVGetBool(args, 8),
              (q.x1 + q.x2) / 2, (q.y1 + q.y2) / 2);
}
// A circle is tested as the ellipse in its enclosing square: centre (50, 50) with radius 10
// becomes (40, 40) to (60, 60). The flags sit at 4 and 5, one place earlier than for the other
// shapes with corners, because three numbers describe a circle.
ShapeQuery Circle(RValue* args) {
    const float x = QVGetFloat(args, 0), y = QVGetFloat(args, 1), r = QVGetFloat(args, 2);
    return {Shape::kEllipse, x - r, y - r, x + r, y + r, QVGetBool(args, 4), QVGetBool(args, 5)};
}
BUILTIN_ROUTINE(F_CollisionCircle) {
    SingleShape(result, self, Circle(args), &args[3], "Collision test");
}
BUILTIN_ROUTINE(F_CollisionCircleList) {
    // The flags and list are one place earlier than in the ellipse version, in step with Circle.
    ListShape(result, self, Circle(args), &args[3], "Collision test", QVGetInt32(args, 6), QVGetBool(args, 7),
              QVGetFloat(args, 0), QVGetFloat(args, 1));
}
BUILTIN_ROUTINE(F_CollisionEllipse) {
    SingleShape(result, self, Rect(args, Shape::kEllipse, 5), &args[4], "Collision test");
}
BUILTIN_ROUTINE(F_CollisionEllipseList) {
    ShapeQuery q = Rect(args, Shape::kEllipse, 5);
    ListShape(result, self, q, &args[4], "Collision test", QVGetInt32(args, 7), QVGetBool(args, 8), (q.x1 + q.x2) / 2,
              (q.y1 + q.y2) / 2);
}
BUILTIN_ROUTINE(F_CollisionLine) {
    SingleShape(result, self, Rect(args, Shape::kLine, 5), &args[4], "collision_line");
}
BUILTIN_ROUTINE(F_CollisionLineList) {
    ShapeQuery q = Rect(args, Shape::kLine, 5);
    // Ordered from the line's first end, not its middle, so the list runs outward from where the
    // line starts.
    ListShape(result, self, q, &args[4], "collision_line_list", QVGetInt32(args, 7), QVGetBool(args, 8), q.x1, q.y1);
}

// ---- Placement ------------------------------------------------------------------------------

// The first hit of self's mask at (x, y) against the target's parts; every
// hit goes to hits when given.
bool PlaceParts(CInstance* self, float x, float y, RValue* target, const char* name, CollisionHits* hits,
                CollisionHit* first) {
    bool found = false;
    ForEachPart(target, name, [&](TargetPart part) {
        if (part.tilemap) {
            // Tilemap and instance hits are treated alike from here: collecting goes on when there
            // is a list, and the first hit ends the walk when there is none.
            if (!g_CollisionServices.tilemapInstancePlace(self, x, y, part.value, true)) return true;
            found = true;
            if (hits) hits->push_back({nullptr, part.value});
            if (first) *first = {nullptr, part.value};
            return hits != nullptr;
        }
        CInstance* hit = Command_InstancePlace(self, x, y, part.value, hits);
        if (hits) {
            // While collecting, the list itself tells whether something was hit, so the returned
            // instance is not needed. This relies on the caller handing in an empty list.
            found = found || !hits->empty();
            return true;
        }
        if (!hit) return true;
        found = true;
        // The -1 marks that no tilemap is meant; SetHit reads the instance.
        if (first) *first = {hit, -1};
        return false;
    });
    return found;
}

BUILTIN_ROUTINE(F_InstancePlace) {
    result = kNoone;
    // An empty hit, with no instance and no tilemap index.
    CollisionHit hit{nullptr, -1};
    if (PlaceParts(self, QVGetFloat(args, 0), QVGetFloat(args, 1), &args[2], "Collision test", nullptr, &hit))
        SetHit(result, hit);
}
BUILTIN_ROUTINE(F_InstancePlaceList) {
    const int32_t list = QVGetInt32(args, 3);
    // The result stays undefined for a missing list, and the placement test is not run.
    if (!ListExists(list)) return;
    const float x = QVGetFloat(args, 0), y = QVGetFloat(args, 1);
    CollisionHits hits;
    PlaceParts(self, x, y, &args[2], "instance_place_list", &hits, nullptr);
    FinishList(result, hits, list, x, y, QVGetBool(args, 4));
}

// The point version of PlaceParts. It returns nothing, so a caller wanting a single answer starts
// first at {nullptr, -1} and looks afterwards whether it changed.
void PositionParts(float x, float y, RValue* target, const char* name, CollisionHits* hits, CollisionHit* first,
                   CInstance* self, CInstance* other, bool convert) {
    ForEachPart(target, name, [&](TargetPart part) {
        if (part.tilemap) {
            if (!g_CollisionServices.tilemapPoint(x, y, part.value)) return true;
            if (hits) hits->push_back({nullptr, part.value});
            if (first) *first = {nullptr, part.value};
            return hits != nullptr;
        }
        // Only position_meeting asks for the conversion; the instance_position builtins pass the
        // number on as it is.
        int32_t t = convert ? SelfOrOther(part.value, self, other) : part.value;
        CInstance* hit = Command_InstancePosition(x, y, t, hits);
        if (!hit) return true;
        if (first) *first = {hit, -1};
        return false;
    });
}

BUILTIN_ROUTINE(F_InstancePosition) {
    result = kNoone;
    CollisionHit hit{nullptr, -1};
    PositionParts(QVGetFloat(args, 0), QVGetFloat(args, 1), &args[2], "instance_position", nullptr, &hit, self, other,
                  false);
    // A hit has either an instance or a tilemap index of 0 or more, so the starting value
    // {nullptr, -1} fails both checks and the result stays at kNoone.
    if (hit.instance || hit.tilemap >= 0) SetHit(result, hit);
}
BUILTIN_ROUTINE(F_InstancePositionList) {
    const int32_t list = QVGetInt32(args, 3);
    if (!ListExists(list)) return;
    const float x = QVGetFloat(args, 0), y = QVGetFloat(args, 1);
    CollisionHits hits;
    PositionParts(x, y, &args[2], "instance_position_list", &hits, nullptr, self, other, false);
    // The routine is registered with four arguments, so the ordering flag is read only when a
    // fifth was passed; without it the hits keep their finding order.
    FinishList(result, hits, list, x, y, argc > 4 && QVGetBool(args, 4));
}

// -1 and -2 become the instances' ids before the placement test.
void ConvertSelfOther(RValue* target, RValue& converted, CInstance* self, CInstance* other) {
    // Works on a copy, so the caller's argument is not changed.
    converted = *target;
    // Arrays and references pass as they are, which means that a -1 or -2 inside an array is not
    // converted.
    if ((target->kind & KIND_MASK) == VALUE_ARRAY || (target->kind & KIND_MASK) == VALUE_REF) return;
    int32_t value = QVGetInt32(target, 0);
    if (value == -1 || value == -2) converted = double(SelfOrOther(value, self, other));
}

BUILTIN_ROUTINE(F_PlaceMeeting) {
    RValue target;
    ConvertSelfOther(&args[2], target, self, other);
    // Neither a list nor a first hit is asked for, as the walk's found flag is all that is needed.
    bool hit = PlaceParts(self, QVGetFloat(args, 0), QVGetFloat(args, 1), &target, "Collision test", nullptr, nullptr);
    result = hit ? 1.0 : 0.0;
}
BUILTIN_ROUTINE(F_PlaceFree) {
    result = Command_PlaceFree(self, QVGetFloat(args, 0), QVGetFloat(args, 1)) ? 1.0 : 0.0;
}
BUILTIN_ROUTINE(F_PlaceEmpty) {
    const float x = QVGetFloat(args, 0), y = QVGetFloat(args, 1);
    // A third argument turns this into the reverse of place_meeting for that target, though
    // without the conversion of -1 and -2.
    if (argc >= 3)
        result = PlaceParts(self, x, y, &args[2], "Collision test", nullptr, nullptr) ? 0.0 : 1.0;
    else
        result = Command_PlaceEmpty(self, x, y, -3) ? 1.0 : 0.0;
}
// The result starts at 0 and becomes 1 only when both axes pass, so each early return means "not
// snapped".
BUILTIN_ROUTINE(F_PlaceSnapped) {
    result = 0.0;
    if (!Builtin_RequireInstance(self)) return;
    const double h = QVGetReal(args, 0), v = QVGetReal(args, 1);
    const double x = self->m_x, y = self->m_y;
    // Distance to the nearest multiple of the step: x = 33 with step 16 rounds to 2 steps, 32, and
    // is off by 1, so it fails. The tolerance of 0.001 absorbs rounding error. A step of zero or
    // less leaves the axis unchecked, which also keeps zero out of the division.
    if (h > 0 && std::fabs(x - std::nearbyint(x / h) * h) >= 0.001) return;
    if (v > 0 && std::fabs(y - std::nearbyint(y / v) * v) >= 0.001) return;
    result = 1.0;
}
BUILTIN_ROUTINE(F_PositionMeeting) {
    CollisionHit hit{nullptr, -1};
    PositionParts(QVGetFloat(args, 0), QVGetFloat(args, 1), &args[2], "position_meeting", nullptr, &hit, self, other,
                  true);
    // The same check for a changed hit as in instance_position, reduced to 1 or 0.
    result = hit.instance || hit.tilemap >= 0 ? 1.0 : 0.0;
}
BUILTIN_ROUTINE(F_PositionEmpty) {
    result = Command_PositionEmpty(QVGetFloat(args, 0), QVGetFloat(args, 1)) ? 1.0 : 0.0;
}
BUILTIN_ROUTINE(F_PositionChange) {
    Command_PositionChange(QVGetFloat(args, 0), QVGetFloat(args, 1), QVGetInt32(args, 2), QVGetBool(args, 3));
}
BUILTIN_ROUTINE(F_PositionDestroy) {
    Command_PositionDestroy(QVGetFloat(args, 0), QVGetFloat(args, 1));
}
BUILTIN_ROUTINE(F_DistanceToPoint) {
    result = Command_DistanceToPoint(self, QVGetReal(args, 0), QVGetReal(args, 1));
}
BUILTIN_ROUTINE(F_DistanceToObject) {
    // The target is read as one number, so an array is not walked here as it is in the collision
    // builtins.
    result = Command_DistanceToObject(self, SelfOrOther(QVGetInt32(args, 0), self, other));
}

// ---- Geometry -----------------------------------------------------------------------------------

BUILTIN_ROUTINE(F_PointInCircle) {
    const float dx = QVGetFloat(args, 0) - QVGetFloat(args, 2), dy = QVGetFloat(args, 1) - QVGetFloat(args, 3);
    // The rim belongs to the circle: offsets of 3 and 4 with radius 5 give 5 <= 5. A negative
    // radius contains nothing.
    result = std::sqrt(dx * dx + dy * dy) <= QVGetFloat(args, 4) ? 1.0 : 0.0;
}
BUILTIN_ROUTINE(F_PointInRectangle) {
    const float px = QVGetFloat(args, 0), py = QVGetFloat(args, 1);
    // All four edges count as inside. The corners are not sorted, so a rectangle given with its
    // right side before its left contains no point.
    result = QVGetFloat(args, 2) <= px && px <= QVGetFloat(args, 4) && QVGetFloat(args, 3) <= py &&
                     py <= QVGetFloat(args, 5)
                 ? 1.0
                 : 0.0;
}
BUILTIN_ROUTINE(F_PointInTriangle) {
    float a[8];
    for (int i = 0; i < 8; ++i) a[i] = QVGetFloat(args, i);
    result = Geom_PointInTriangle(a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7]) ? 1.0 : 0.0;
}
BUILTIN_ROUTINE(F_RectangleInRectangle) {
    float a[8];
    for (int i = 0; i < 8; ++i) a[i] = QVGetFloat(args, i);
    // The helper's number is passed on unreduced, unlike the yes or no of point_in_triangle.
    result = double(Geom_RectangleInRectangle(a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7]));
}
BUILTIN_ROUTINE(F_RectangleInCircle) {
    float a[7];
    for (int i = 0; i < 7; ++i) a[i] = QVGetFloat(args, i);
    result = double(Geom_RectangleInCircle(a[0], a[1], a[2], a[3], a[4], a[5], a[6]));
}
BUILTIN_ROUTINE(F_RectangleInTriangle) {
    float a[10];
    for (int i = 0; i < 10; ++i) a[i] = QVGetFloat(args, i);
    result = double(Geom_RectangleInTriangle(a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8], a[9]));
}

}  // namespace

// The third value follows the arguments each routine reads, so it has to change together with
// them. Two routines look at argc for one more than they are registered with:
// instance_position_list for its ordering flag and place_empty for its target.
void CollisionBuiltins_Register() {
    Code_Function_Add("collision_point", F_CollisionPoint, 5, 0);
    Code_Function_Add("collision_point_list", F_CollisionPointList, 7, 0);
    Code_Function_Add("collision_rectangle", F_CollisionRectangle, 7, 0);
    Code_Function_Add("collision_rectangle_list", F_CollisionRectangleList, 9, 0);
    Code_Function_Add("collision_circle", F_CollisionCircle, 6, 0);
    Code_Function_Add("collision_circle_list", F_CollisionCircleList, 8, 0);
    Code_Function_Add("collision_ellipse", F_CollisionEllipse, 7, 0);
    Code_Function_Add("collision_ellipse_list", F_CollisionEllipseList, 9, 0);
    Code_Function_Add("collision_line", F_CollisionLine, 7, 0);
    Code_Function_Add("collision_line_list", F_CollisionLineList, 9, 0);
    Code_Function_Add("instance_place", F_InstancePlace, 3, 0);
    Code_Function_Add("instance_place_list", F_InstancePlaceList, 5, 0);
    Code_Function_Add("instance_position", F_InstancePosition, 3, 0);
    Code_Function_Add("instance_position_list", F_InstancePositionList, 4, 0);
    Code_Function_Add("place_meeting", F_PlaceMeeting, 3, 0);
    Code_Function_Add("place_free", F_PlaceFree, 2, 0);
    Code_Function_Add("place_empty", F_PlaceEmpty, 2, 0);
    Code_Function_Add("place_snapped", F_PlaceSnapped, 2, 0);
    Code_Function_Add("position_meeting", F_PositionMeeting, 3, 0);
    Code_Function_Add("position_empty", F_PositionEmpty, 2, 0);
    Code_Function_Add("position_change", F_PositionChange, 4, 0);
    Code_Function_Add("position_destroy", F_PositionDestroy, 2, 0);
    Code_Function_Add("distance_to_point", F_DistanceToPoint, 2, 0);
    Code_Function_Add("distance_to_object", F_DistanceToObject, 1, 0);
    Code_Function_Add("point_in_circle", F_PointInCircle, 5, 0);
    Code_Function_Add("point_in_rectangle", F_PointInRectangle, 6, 0);
    Code_Function_Add("point_in_triangle", F_PointInTriangle, 8, 0);
    Code_Function_Add("rectangle_in_rectangle", F_RectangleInRectangle, 8, 0);
    Code_Function_Add("rectangle_in_circle", F_RectangleInCircle, 7, 0);
    Code_Function_Add("rectangle_in_triangle", F_RectangleInTriangle, 10, 0);
}

namespace {

// Gives the box computation the one-argument form the service tables take, with the tree update
// switched on.
void ComputeBoxAndRefile(CInstance* instance) {
    Collision_ComputeBoundingBox(instance, true);
}

}  // namespace

// The single placement test for callers in the engine. The target is used as given: -1 and -2 are
// not turned into ids, as F_PlaceMeeting does beforehand.
int64_t Collision_PlaceMeeting(CInstance* self, float x, float y, RValue* target) {
    CollisionHit hit{nullptr, -1};
    if (!PlaceParts(self, x, y, target, "Collision test", nullptr, &hit)) return -1;
    // Packed in the layout of SetRef, with the type above the index. The index is made unsigned so
    // it cannot spill into the type.
    if (hit.instance) return int64_t(uint64_t(REFTYPE_INSTANCE) << 32 | uint32_t(hit.instance->m_id));
    return int64_t(uint64_t(REFTYPE_BACKGROUND) << 32 | uint32_t(hit.tilemap));
}

// The reset comes first, so entries from the tree's earlier contents do not mix with those of this
// room.
void Collision_RoomPrepare(CRoom* room) {
    Collision_ResetTree();
    Collision_RebuildTree(room, true);
}

// The flag has to fall with the tree: while it is set, collisionKeeps below answers true for every
// instance, and the next game would inherit that.
void Collision_ResetAfterGame() {
    Collision_ResetTree();
    g_AllObjectsCollide = false;
}

// Hooks the collision code into the tables through which the instance, event and room code reach
// it. It must run before those tables are used for collisions.
void Collision_Install() {
    CInstanceServices& instances = g_InstanceServices;
    instances.collisionMarkDirty = Collision_MarkDirty;
    instances.collisionRemove = Collision_Remove;
    // An instance is kept when every object collides, or when its own object has or inherits a
    // collision. One without an object is kept only in the first case.
    instances.collisionKeeps = [](CInstance* instance) {
        return g_AllObjectsCollide ||
               (instance->m_pObject &&
                (instance->m_pObject->m_flags & (OBJECT_HAS_COLLISION | OBJECT_COLLIDES_THROUGH_ANCESTOR)));
    };
    instances.computeBoundingBox = ComputeBoxAndRefile;
    // The same function as for the instances, so a box recomputed during an event pass is re-filed
    // in the tree as well.
    g_EventPassServices.computeBoundingBox = ComputeBoxAndRefile;
    g_RoomServices.collisionDeleteTree = Collision_ResetTree;
    g_RoomServices.collisionRebuildTree = [](CRoom* room) { Collision_RebuildTree(room, true); };
    RunWorld& w = g_RunWorld;
    w.pass[RUN_PASS_COLLISIONS] = Collision_Process;
}
