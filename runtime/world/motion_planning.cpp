/*
 * Moves instances towards a goal in single steps, or records a whole run of such steps as a path.
 * The path functions really move the instance while planning, because the collision queries are
 * asked about that instance, and PlanScope puts it back at the end. Every step goes through Free
 * to learn what is in the way. The potential functions also share one set of global turning
 * limits, so changing these affects all instances. MPGrid_AddInstance is separate: it marks the
 * cells an instance covers as blocked in a grid.
 */
#include "runtime/world/motion_planning.h"

#include <algorithm>
#include <cmath>

#include "runtime/core/instance.h"
#include "runtime/sprite/sprite.h"
#include "runtime/sprite/sprite_table.h"
#include "runtime/world/collision.h"
#include "runtime/world/collision_queries.h"
#include "runtime/world/motion_grid.h"
#include "runtime/world/path.h"

namespace {

constexpr float kPi = 3.1415927f;
constexpr int32_t kTargetAll = -3;
// A planned path ends after this many points: a tiny step over a long way
// must not run (and allocate) without end.
constexpr int32_t kMaxPlanPoints = 1 << 20;

// maxRotation and rotationStep are in degrees; lookAhead is a multiple of the step size.
struct PotentialSettings {
    float maxRotation = 30.0f;
    float rotationStep = 10.0f;
    float lookAhead = 3.0f;
    bool onTheSpot = true;
} g_settings;

// checkAll matters only for the target -3; with any other target it is ignored.
bool Free(CInstance* self, float x, float y, int32_t target, bool checkAll) {
    if (target == kTargetAll)
        return checkAll ? Command_PlaceEmpty(self, x, y, kTargetAll) : Command_PlaceFree(self, x, y);
    return !Command_PlaceMeeting(self, x, y, target);
}

void MoveTo(CInstance* self, float x, float y) {
    // The direction comes from the old position, so it must be set before the move; afterwards
    // both points would be the same and give 0.
    self->SetDirection(Motion_PointDirection(self->m_x, self->m_y, x, y));
    self->SetPosition(x, y);
}

// The point one step towards the goal, or the goal itself within a step.
bool Trial(const CInstance* self, float xg, float yg, float stepSize, float& x, float& y) {
    float dx = xg - self->m_x, dy = yg - self->m_y;
    float d = std::sqrt(dx * dx + dy * dy);
    // Also catches a distance of 0, which would otherwise divide by zero below. From (0, 0) to
    // (30, 40) with step 10 the distance is 50 and the trial point is (6, 8).
    if (d <= stepSize) {
        x = xg, y = yg;
        return true;
    }
    x = self->m_x + dx / d * stepSize;
    y = self->m_y + dy / d * stepSize;
    return false;
}

// Moves one step in the direction and returns true, or returns false and leaves the instance as it
// was when the turn is too sharp or the way is not free.
bool TryDirection(CInstance* self, float direction, float stepSize, int32_t target, bool checkAll) {
    float tried = direction, current = self->m_direction;
    // Bounded loops: a direction of a huge magnitude is brought in by fmod first.
    tried = std::fmod(tried, 360.0f);
    current = std::fmod(current, 360.0f);
    while (tried <= 0.0f) tried += 360.0f;
    while (tried >= 360.0f) tried -= 360.0f;
    while (current < 0.0f) current += 360.0f;
    // Both angles are now from 0 up to 360, so a difference over 180 is the long way round: 350
    // against 10 gives 340, folded to a turn of 20.
    float turn = std::fabs(tried - current);
    if (turn > 180.0f) turn = 360.0f - turn;
    if (turn > g_settings.maxRotation) return false;
    float radians = tried * kPi / 180.0f, c = std::cos(radians), s = std::sin(radians);
    // The far point is tested first, then the landing point; with step 4 and the default
    // look-ahead of 3 these lie 12 and 4 away. Nothing between them is tested.
    float ahead = stepSize * g_settings.lookAhead;
    if (!Free(self, self->m_x + c * ahead, self->m_y - s * ahead, target, checkAll)) return false;
    float x = self->m_x + c * stepSize, y = self->m_y - s * stepSize;
    if (!Free(self, x, y, target, checkAll)) return false;
    self->SetDirection(direction);
    self->SetPosition(x, y);
    return true;
}

// A path planned from where the instance stands; its place and direction are
// put back whatever the planning did.
struct PlanScope {
    CInstance* self;
    float x, y, direction;
    // Must be created before the first trial move, as it records the place to return to.
    explicit PlanScope(CInstance* instance)
        : self(instance), x(instance->m_x), y(instance->m_y), direction(instance->m_direction) {}
    ~PlanScope() {
        self->SetPosition(x, y);
        self->SetDirection(direction);
    }
};

// Discards the path's old points. Callers reject bad arguments before this, so a refused call
// leaves the path alone.
void StartPlan(CPath* path, const CInstance* self) {
    path->Clear();
    path->SetKind(0);
    path->SetClosed(false);
    path->AddPoint(self->m_x, self->m_y, 100.0f);
}

}  // namespace

float Motion_PointDirection(float x1, float y1, float x2, float y2) {
    float dx = x2 - x1, dy = y2 - y1;
    if (dx == 0.0f) return dy > 0.0f ? 270.0f : dy < 0.0f ? 90.0f : 0.0f;
    // atan2 counts clockwise on screen because y grows downwards, so the sign is turned: dx 10, dy
    // 10 gives 45 and becomes 315, while dy -10 gives -45 and becomes 45.
    float a = std::atan2(dy, dx) * 180.0f / kPi;
    return a <= 0.0f ? -a : 360.0f - a;
}

// The result tells whether the goal was within one step, not whether the instance moved; an
// occupied goal still gives true.
bool MP_LinearStep(CInstance* self, float xg, float yg, float stepSize, int32_t target, bool checkAll) {
    if (self->m_x == xg && self->m_y == yg) return true;
    float x, y;
    bool arrived = Trial(self, xg, yg, stepSize, x, y);
    if (Free(self, x, y, target, checkAll)) MoveTo(self, x, y);
    return arrived;
}

bool MP_LinearPath(CInstance* self, CPath* path, float xg, float yg, float stepSize, int32_t target, bool checkAll) {
    // Written as a negated comparison so that a NaN step is refused too.
    if (!path || !(stepSize > 0.0f)) return false;
    PlanScope scope(self);
    StartPlan(path, self);
    while (path->PointCount() < kMaxPlanPoints) {
        if (self->m_x == xg && self->m_y == yg) {
            path->AddPoint(xg, yg, 100.0f);
            return true;
        }
        float x, y, wasX = self->m_x, wasY = self->m_y;
        bool arrived = Trial(self, xg, yg, stepSize, x, y);
        if (Free(self, x, y, target, checkAll)) MoveTo(self, x, y);
        if (arrived) {
            path->AddPoint(xg, yg, 100.0f);
            return true;
        }
        // A blocked straight step would be blocked again on the next round, so planning ends here.
        // The points gathered so far stay in the path.
        if (self->m_x == wasX && self->m_y == wasY) return false;
        path->AddPoint(self->m_x, self->m_y, 100.0f);
    }
    return false;
}

bool MP_PotentialStep(CInstance* self, float xg, float yg, float stepSize, int32_t target, bool checkAll) {
    if (self->m_x == xg && self->m_y == yg) return true;
    float dx = xg - self->m_x, dy = yg - self->m_y;
    if (std::sqrt(dx * dx + dy * dy) <= stepSize) {
        if (Free(self, xg, yg, target, checkAll)) MoveTo(self, xg, yg);
        return true;
    }
    float goal = Motion_PointDirection(self->m_x, self->m_y, xg, yg);
    // Tries the goal direction first, then ever wider on both sides: with a step of 10, goal - 10,
    // goal + 10, goal - 20 and so on to 170. The result is false even after a move, since the goal
    // is still more than a step away.
    for (float k = 0.0f; k < 180.0f; k += g_settings.rotationStep) {
        if (TryDirection(self, goal - k, stepSize, target, checkAll)) return false;
        if (TryDirection(self, goal + k, stepSize, target, checkAll)) return false;
    }
    // No direction worked. Turning in place brings other directions within maxRotation for the
    // next call.
    if (g_settings.onTheSpot) self->SetDirection(self->m_direction + g_settings.maxRotation);
    return false;
}

bool MP_PotentialPath(CInstance* self, CPath* path, float xg, float yg, float stepSize, float factor, int32_t target,
                      bool checkAll) {
    if (!path || !(factor >= 1.0f) || !(stepSize > 0.0f)) return false;
    float sx = xg - self->m_x, sy = yg - self->m_y;
    // Measured before any move: 100 away with factor 4 allows a path of up to 400.
    float limit = factor * std::sqrt(sx * sx + sy * sy);
    PlanScope scope(self);
    StartPlan(path, self);
    float lastLength = path->Length();
    int32_t stalled = 0;
    while (path->PointCount() < kMaxPlanPoints) {
        if (self->m_x == xg && self->m_y == yg) {
            path->AddPoint(xg, yg, 100.0f);
            return true;
        }
        float dx = xg - self->m_x, dy = yg - self->m_y;
        // Arrival is settled here, so the call below only ever takes a step short of the goal and
        // its result can be ignored.
        if (std::sqrt(dx * dx + dy * dy) <= stepSize) {
            if (Free(self, xg, yg, target, checkAll)) MoveTo(self, xg, yg);
            path->AddPoint(xg, yg, 100.0f);
            return true;
        }
        MP_PotentialStep(self, xg, yg, stepSize, target, checkAll);
        path->AddPoint(self->m_x, self->m_y, 100.0f);
        float length = path->Length();
        if (length > limit) return false;
        // A round that only turns adds a point but no length. Up to 100 such rounds in a row are
        // allowed, ample for a full circle of 12 turns at the default 30 degrees; the next one
        // gives up.
        if (length != lastLength) {
            stalled = 0;
            lastLength = length;
        } else if (++stalled > 100) {
            return false;
        }
    }
    return false;
}

void MP_PotentialSettings(float maxRotation, float rotationStep, float lookAhead, bool onTheSpot) {
    // NaN is held at 1 too: the step loop counts up by the rotation step.
    g_settings.maxRotation = maxRotation >= 1.0f ? maxRotation : 1.0f;
    // At 1 or more, the direction loop in MP_PotentialStep ends within 180 rounds.
    g_settings.rotationStep = rotationStep >= 1.0f ? rotationStep : 1.0f;
    g_settings.lookAhead = lookAhead >= 1.0f ? lookAhead : 1.0f;
    g_settings.onTheSpot = onTheSpot;
}

void MP_ResetSettings() {
    g_settings = PotentialSettings{};
}

void MPGrid_AddInstance(CGrid* grid, CInstance* instance, bool precise) {
    if (!grid || !instance) return;
    const float e = g_PreciseCollisionCompat ? 0.0f : 0.0001f;
    // The box is read below, so a stale one must be refreshed first.
    if (instance->m_instanceFlags & INSTANCE_BBOX_DIRTY) Collision_RefreshBoundingBox(instance);
    bool exact = precise;
    // The sprite's own mask kind counts only when the instance has no separate mask set.
    if (!exact && instance->m_maskIndex < 0) {
        const CSprite* sprite = Sprite_Get(instance->m_spriteIndex);
        exact = sprite && sprite->m_collisionKind == 2;
    }
    const int32_t cw = grid->CellWidth(), ch = grid->CellHeight();
    grid->ForEachCellUnder(instance->m_bboxLeft, instance->m_bboxTop, instance->m_bboxRight,
                           instance->m_bboxBottom, e, [&](int32_t h, int32_t v) {
                               if (!exact) return grid->SetCell(h, v, -1);
                               // Already blocked, so the costlier collision test can be skipped.
                               if (grid->GetCell(h, v) < 0) return;
                               float x1 = float(grid->Left() + cw * h), y1 = float(grid->Top() + ch * v);
                               // Edges are inclusive, hence the - 1: with left 0 and cells 32
                               // wide, column 1 spans 32 to 63.
                               float x2 = float(grid->Left() + cw * (h + 1) - 1);
                               float y2 = float(grid->Top() + ch * (v + 1) - 1);
                               if (Collision_Rectangle(instance, x1, y1, x2, y2, true))
                                   grid->SetCell(h, v, -1);
                           });
}
