// The outside pass: outside room, intersect boundary, and the view events.
#include <algorithm>
#include <cmath>

#include "runtime/data/game_image.h"
#include "runtime/world/event_dispatch.h"
#include "runtime/world/event_pass_walk.h"
#include "runtime/world/event_passes.h"
#include "runtime/world/room.h"
#include "runtime/world/run_state.h"

namespace {

// Sized instances use their box, the others their point.
bool Sized(CInstance* instance) {
    // Callers read the box right after this call and rely on it being fresh, so Sized must come
    // before any use of the m_bbox fields. For an instance with neither sprite nor mask the box is
    // not refreshed and must not be used.
    bool sized = g_EventPassServices.spriteExists(instance->m_spriteIndex) ||
                 g_EventPassServices.spriteExists(instance->m_maskIndex);
    if (sized && (instance->m_instanceFlags & INSTANCE_BBOX_DIRTY))
        g_EventPassServices.computeBoundingBox(instance);
    return sized;
}

// The room's edge itself counts as inside: x equal to width is not outside.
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

// Expects the corners to be filled in already, and in order around the view, since each edge runs
// to the next corner and the last one back to the first.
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
    // The bounds are cut to whole numbers towards zero, 3.7 to 3 and -3.7 to -3, while the corners
    // keep their fractions for the exact tests.
    v.left = std::trunc(minX);
    v.right = std::trunc(maxX);
    v.top = std::trunc(minY);
    v.bottom = std::trunc(maxY);
}

ViewShape ShapeOf(const CView& view) {
    ViewShape v;
    if (g_NewGameModel) {
        // Any mark other than 0 sends the tests to the corners, whatever the camera's rotation.
        v.angleMark = -1;
        float m[16];
        // The corners stay 0 as well, so such a view acts as the single point (0, 0).
        if (!g_EventPassServices.cameraInvViewProj(view.cameraId, m))
            return v;  // no camera: every bound 0
        // Listed around the rectangle, as SetCornersAndBounds needs.
        static const float kClip[4][2] = {{-1, 1}, {1, 1}, {1, -1}, {-1, -1}};
        for (int k = 0; k < 4; ++k) {
            float x = kClip[k][0], y = kClip[k][1];
            // Each corner is transformed with z taken as 0, so the matrix's z terms drop out.
            float w = x * m[3] + y * m[7] + m[15];
            if (w == 0) w = 1;
            v.cx[k] = (x * m[0] + y * m[4] + m[12]) / w;
            v.cy[k] = (x * m[1] + y * m[5] + m[13]) / w;
        }
        SetCornersAndBounds(v);
        return v;
    }
    // The corners are left unset on this way out; the mark of 0 keeps the tests from reading them.
    if (view.angle <= 0.0001f) {
        v.left = std::nearbyint(view.xview);
        v.top = std::nearbyint(view.yview);
        v.right = std::nearbyint(view.xview + view.wview);
        v.bottom = std::nearbyint(view.yview + view.hview);
        return v;
    }
    v.angleMark = view.angle;
    // Negated because y grows downwards: a positive angle turns the corners counter-clockwise on
    // screen. A 200 by 100 view at (0, 0) turned by 90 has its centre at (100, 50), and its corner
    // (0, 100) lands on (150, 150).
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
    bool anyPositive = false, anyNegative = false;
    for (int k = 0; k < 4; ++k) {
        // The sign of this cross product tells on which side of edge k the point lies; 0 is on its
        // line.
        float side = (y - v.cy[k]) * v.ex[k] - (x - v.cx[k]) * v.ey[k];
        // With strictly, a point on an edge's line sets both flags and so counts as not inside;
        // without it, such a point sets neither.
        if (side > 0 || (strictly && side == 0)) anyPositive = true;
        if (side < 0 || (strictly && side == 0)) anyNegative = true;
    }
    return !(anyPositive && anyNegative);
}

bool BoxOverlapsView(const ViewShape& v, const CInstance* i) {
    const float bx[4] = {i->m_bboxLeft, i->m_bboxRight, i->m_bboxRight, i->m_bboxLeft};
    const float by[4] = {i->m_bboxTop, i->m_bboxTop, i->m_bboxBottom, i->m_bboxBottom};
    // Projects box and view onto the axis and looks for a gap between the two ranges. Ranges that
    // only touch are not separated.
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
    // The box's own edge normals are the x and y axes; the view's follow in the loop, where an
    // edge of no length is skipped because it has no normal.
    if (separated(1, 0) || separated(0, 1)) return false;
    for (int k = 0; k < 4; ++k)
        if ((v.ex[k] != 0 || v.ey[k] != 0) && separated(-v.ey[k], v.ex[k])) return false;
    return true;
}

bool BoxBeyond(const ViewShape& v, const CInstance* i) {
    return i->m_bboxRight < v.left || i->m_bboxLeft > v.right || i->m_bboxBottom < v.top ||
           i->m_bboxTop > v.bottom;
}

bool OutsideView(const ViewShape& v, CInstance* i) {
    if (Sized(i)) {
        // For a turned view the bounds are larger than the view, so they can only rule a box out;
        // one lying in an empty corner of the bounds is settled by the overlap test.
        if (BoxBeyond(v, i)) return true;
        return v.angleMark != 0 && !BoxOverlapsView(v, i);
    }
    if (i->m_x < v.left || i->m_x > v.right || i->m_y < v.top || i->m_y > v.bottom) return true;
    return v.angleMark != 0 && !InsideView(v, i->m_x, i->m_y, false);
}

// Sized instances only: the box crosses the view's edge.
bool OnViewBoundary(const ViewShape& v, CInstance* i) {
    // Sized comes first so that BoxBeyond sees a fresh box.
    if (!Sized(i) || BoxBeyond(v, i)) return false;
    // Only a box strictly within all four bounds is off the boundary; with left at 0, a box
    // starting at exactly 0 is on it.
    if (v.angleMark == 0)
        return !(v.left < i->m_bboxLeft && i->m_bboxRight < v.right && v.top < i->m_bboxTop &&
                 i->m_bboxBottom < v.bottom);
    if (!BoxOverlapsView(v, i)) return false;
    const float bx[4] = {i->m_bboxLeft, i->m_bboxRight, i->m_bboxRight, i->m_bboxLeft};
    const float by[4] = {i->m_bboxTop, i->m_bboxTop, i->m_bboxBottom, i->m_bboxBottom};
    // The box is known to overlap the view, so one corner not strictly inside means it reaches the
    // edge. A box that encloses the whole view counts too.
    for (int k = 0; k < 4; ++k)
        if (!InsideView(v, bx[k], by[k], true)) return true;
    return false;
}

}  // namespace

// Runs the room events before the view events, and does nothing without a current room.
void Run_OutsidePass() {
    if (!g_pCurrentRoom) return;
    float width = float(g_pCurrentRoom->m_width), height = float(g_pCurrentRoom->m_height);
    // Outside room: once per exit, remembered in the instance.
    EventPass_ForEachInstanceWithEvent(EVENT_OTHER, 0, Run_TakeCreationStamp(), [&](CInstance* i) {
        // The whole box must be past an edge: in a room 640 wide, a box from 630 to 650 is not
        // outside, one from 650 to 670 is.
        bool outside = Sized(i) ? i->m_bboxRight < 0 || i->m_bboxLeft > width || i->m_bboxBottom < 0 ||
                                      i->m_bboxTop > height
                                : PointOutside(i, width, height);
        if (!outside) {
            // Back inside, so the next exit raises the event again.
            i->m_instanceFlags &= ~INSTANCE_OUTSIDE_ROOM;
            return;
        }
        if (!(i->m_instanceFlags & INSTANCE_OUTSIDE_ROOM)) PerformEventSafe(i, i, EVENT_OTHER, 0);
        // Set even if the event moved the instance back into the room; the flag is then cleared by
        // the next pass that finds it inside.
        i->m_instanceFlags |= INSTANCE_OUTSIDE_ROOM;
    });
    // Intersect boundary: every pass while it holds.
    EventPass_ForEachInstanceWithEvent(EVENT_OTHER, 1, Run_TakeCreationStamp(), [&](CInstance* i) {
        // One side past an edge is enough, so a box wholly outside the room counts as crossing
        // too. A box that ends exactly on the edge does not.
        bool crosses = Sized(i) ? i->m_bboxLeft < 0 || i->m_bboxRight > width || i->m_bboxTop < 0 ||
                                      i->m_bboxBottom > height
                                : PointOutside(i, width, height);
        if (crosses) PerformEventSafe(i, i, EVENT_OTHER, 1);
    });
    if (!g_pCurrentRoom->m_enableViews) return;
    ViewShape shapes[8];
    bool shown[8];
    // Visibility and shapes are taken for all views before any view event runs, so a view changed
    // by an event is not seen until the next pass.
    for (int j = 0; j < 8; ++j) {
        shown[j] = g_pCurrentRoom->m_views[j].visible;
        if (shown[j]) shapes[j] = ShapeOf(g_pCurrentRoom->m_views[j]);
    }
    // One stamp serves the walks of all eight views here, and a second one serves the boundary
    // walks below.
    int64_t stamp = Run_TakeCreationStamp();
    for (int j = 0; j < 8; ++j) {
        if (!shown[j]) continue;
        EventPass_ForEachInstanceWithEvent(EVENT_OTHER, 40 + j, stamp, [&](CInstance* i) {
            // No flag is kept here, unlike for the room: the event comes on every pass while the
            // instance is outside. View 3 raises event 43, and its boundary event is 53.
            if (OutsideView(shapes[j], i)) PerformEventSafe(i, i, EVENT_OTHER, 40 + j);
        });
    }
    stamp = Run_TakeCreationStamp();
    for (int j = 0; j < 8; ++j) {
        if (!shown[j]) continue;
        EventPass_ForEachInstanceWithEvent(EVENT_OTHER, 50 + j, stamp, [&](CInstance* i) {
            if (OnViewBoundary(shapes[j], i)) PerformEventSafe(i, i, EVENT_OTHER, 50 + j);
        });
    }
}
