// The motion builtins: motion vectors, steering, bouncing, moving up to or
// out of contact, sliding with move_and_collide, random placement, snapping
// and wrapping; and the motion-planning builtins (straight and potential
// steps and paths, and the grids). Each reads its arguments and calls the
// command or the planner; obstacles are found by the placement queries.
#include <cmath>
#include <cstdint>
#include <vector>

#include "runtime/core/array.h"
#include "runtime/core/compare.h"
#include "runtime/core/error_report.h"
#include "runtime/core/instance.h"
#include "runtime/core/object.h"
#include "runtime/core/random.h"
#include "runtime/core/value.h"
#include "runtime/lib/ds.h"
#include "runtime/lib/ds_grid.h"
#include "runtime/script/arg_getters.h"
#include "runtime/script/builtin_registry.h"
#include "runtime/script/vm_interp.h"
#include "runtime/world/collision.h"
#include "runtime/world/collision_queries.h"
#include "runtime/world/instance_iterator.h"
#include "runtime/world/motion_builtins.h"
#include "runtime/world/motion_grid.h"
#include "runtime/world/motion_planning.h"
#include "runtime/world/path.h"
#include "runtime/world/path_table.h"
#include "runtime/world/room.h"
#include "runtime/world/run_state.h"

namespace {

// Moves instances and runs the motion planner on behalf of script calls. MotionBuiltins_Register
// ties script names to small routines that read their arguments and pass them to a Command_Move
// function, an MP_ planner function or a grid looked up by index. Angles are in degrees and y
// grows downwards, which is why vertical steps use minus the sine. Commands that move step by step
// write each new position to the instance, so the next probe starts from there. In planning grids
// this code writes -1 for a blocked cell and 0 for a free one.
constexpr float kPi = 3.1415927f;
// Passed as the target wherever a builtin takes no object argument.
constexpr int32_t kTargetAll = -3;

// Null counts as no instance. Routines that call this directly mostly return in silence, while
// RequireSelf also raises an error.
bool IsInstance(const CInstance* self) {
    return self && self->m_kind == OBJECT_KIND_INSTANCE;
}

// Raises the error when self is no instance.
bool RequireSelf(CInstance* self) {
    if (IsInstance(self)) return true;
    Error_Report("current self is not an instance");
    return false;
}

// Chooses the obstacle test: the "_all" builtins pass true and the "_solid" builtins pass false.
bool FreeAt(CInstance* self, float x, float y, bool all) {
    return all ? Command_PlaceEmpty(self, x, y, kTargetAll) : Command_PlaceFree(self, x, y);
}

// Turns a distance into a number of one-pixel steps. Zero, negative and NaN distances give 1000,
// the negated comparison being what catches NaN. Others are rounded, halves to the even number:
// 12.5 gives 12, and 0.4 gives no step at all.
int32_t StepCount(float maxdist) {
    if (!(maxdist > 0.0f)) return 1000;
    // Beyond a room's reach a count means nothing but time: held to 2^31 - 1.
    double n = std::nearbyint(double(maxdist));
    // Converting a double beyond the int32 range would be undefined, so the cap comes before the
    // cast.
    return n > 2147483647.0 ? 2147483647 : int32_t(n);
}

}  // namespace

// Turns the instance away from what it is about to hit. The advanced form searches in steps of 10
// degrees for free headings on both sides and mirrors the direction between them. The simple form
// reverses the horizontal speed, the vertical speed or both.
void Command_MoveBounce(CInstance* self, bool advanced, bool all) {
    if (!RequireSelf(self)) return;
    bool blocked = false;
    // An instance that already overlaps something goes back to its previous position first, and
    // the probes below start from there. It also counts as blocked, so the advanced form will turn
    // it even if the nearby headings are free.
    if (!FreeAt(self, self->m_x, self->m_y, all)) {
        self->SetPosition(self->m_xprevious, self->m_yprevious);
        blocked = true;
    }
    const float x0 = self->m_x, y0 = self->m_y;
    if (advanced) {
        const float speed = self->m_speed;
        // The search starts from the direction rounded to a multiple of 10, so 47 becomes 50.
        const float d0 = std::nearbyint(self->m_direction / 10.0f) * 10.0f;
        auto freeProbe = [&](float a) {
            float r = a * kPi / 180.0f;
            return FreeAt(self, x0 + std::cos(r) * speed, y0 - std::sin(r) * speed, all);
        };
        float a1 = d0;
        // 35 steps of 10 degrees cover every multiple of 10 around the circle except d0 itself. If
        // none is free, a1 ends at d0 - 350.
        for (int i = 0; i < 35; ++i) {
            a1 -= 10.0f;
            if (freeProbe(a1)) break;
            blocked = true;
        }
        // The same search the other way round. A failed probe in either search marks the move as
        // blocked.
        float a2 = d0;
        bool found = false;
        for (int i = 0; i < 35; ++i) {
            a2 += 10.0f;
            if (freeProbe(a2)) {
                found = true;
                break;
            }
            blocked = true;
        }
        // Nothing was in the way: the first probe on each side was free and the instance hadn't
        // been put back, so the direction stays.
        if (found && !blocked) return;
        // Mirrors d0 about the middle of the blocked arc. Falling onto a flat floor with d0 = 320,
        // the free headings may be a1 = 180 and a2 = 360, which gives 180 + 360 + 180 - 320 = 400,
        // the same heading as 40: up and to the right.
        self->SetDirection(a1 + a2 + 180.0f - d0);
        return;
    }
    const float hs = self->m_hspeed, vs = self->m_vspeed;
    // Each axis is probed alone from the same start, which tells a wall from a floor.
    bool h = FreeAt(self, x0 + hs, y0, all), v = FreeAt(self, x0, y0 + vs, all);
    if (!h) {
        self->SetHSpeed(-hs);
        if (!v) self->SetVSpeed(-vs);
    } else if (!v) {
        self->SetVSpeed(-vs);
    } else if (!FreeAt(self, x0 + hs, y0 + vs, all)) {
        self->SetHSpeed(-hs);
        self->SetVSpeed(-vs);
    }
}

// Advances one pixel at a time and stops before the first blocked place. With a distance of 5 and
// only 3 free steps ahead it moves 3. An instance that starts in contact isn't moved.
void Command_MoveContact(CInstance* self, float dir, float maxdist, bool all) {
    if (!RequireSelf(self)) return;
    const float r = dir * kPi / 180.0f, dx = std::cos(r), dy = -std::sin(r);
    const int32_t n = StepCount(maxdist);
    if (!FreeAt(self, self->m_x, self->m_y, all)) return;
    for (int32_t i = 0; i < n; ++i) {
        if (!FreeAt(self, self->m_x + dx, self->m_y + dy, all)) break;
        self->SetPosition(self->m_x + dx, self->m_y + dy);
    }
}

// The counterpart of Command_MoveContact: it acts only when the start is blocked, and it steps
// first and tests afterwards. If no free place turns up, the instance stays where the last step
// left it, the full distance away.
void Command_MoveOutside(CInstance* self, float dir, float maxdist, bool all) {
    if (!RequireSelf(self)) return;
    const float r = dir * kPi / 180.0f, dx = std::cos(r), dy = -std::sin(r);
    const int32_t n = StepCount(maxdist);
    if (FreeAt(self, self->m_x, self->m_y, all)) return;
    for (int32_t i = 0; i < n; ++i) {
        self->SetPosition(self->m_x + dx, self->m_y + dy);
        if (FreeAt(self, self->m_x, self->m_y, all)) break;
    }
}

// Uses the offset to the point as a speed vector to set the heading, then SetSpeed sets the
// length, so the order matters: an offset of (3, 4) with speed 10 is meant to end as (6, 8). Self
// isn't checked here, so the caller must pass a valid instance.
void Command_MoveTowardsPoint(CInstance* self, float x, float y, float speed) {
    self->SetHSpeed(x - self->m_x);
    self->SetVSpeed(y - self->m_y);
    self->SetSpeed(speed);
}

// Rounds each coordinate to the nearest multiple, with halves going to the even multiple: for a
// snap of 16, x = 24 gives 32 but x = 8 gives 0. A snap of zero or less leaves that axis alone.
void Command_MoveSnap(CInstance* self, float hsnap, float vsnap) {
    if (!RequireSelf(self)) return;
    float x = self->m_x, y = self->m_y;
    if (hsnap > 0.0f) x = std::nearbyint(x / hsnap) * hsnap;
    if (vsnap > 0.0f) y = std::nearbyint(y / vsnap) * vsnap;
    self->SetPosition(x, y);
}

namespace {

// Does nothing when self is no instance, without the error that the bounce, contact, outside and
// snap commands raise.
BUILTIN_ROUTINE(F_MotionSet) {
    if (!IsInstance(self)) return;
    self->SetDirection(QVGetFloat(args, 0));
    self->SetSpeed(QVGetFloat(args, 1));
}

BUILTIN_ROUTINE(F_MotionAdd) {
    if (IsInstance(self)) self->AddMotion(QVGetFloat(args, 0), QVGetFloat(args, 1));
}

BUILTIN_ROUTINE(F_MoveTowardsPoint) {
    if (IsInstance(self)) Command_MoveTowardsPoint(self, QVGetFloat(args, 0), QVGetFloat(args, 1), QVGetFloat(args, 2));
}

BUILTIN_ROUTINE(F_MoveBounceAll) {
    Command_MoveBounce(self, QVGetBool(args, 0), true);
}
BUILTIN_ROUTINE(F_MoveBounceSolid) {
    Command_MoveBounce(self, QVGetBool(args, 0), false);
}
BUILTIN_ROUTINE(F_MoveContactAll) {
    Command_MoveContact(self, QVGetFloat(args, 0), QVGetFloat(args, 1), true);
}
BUILTIN_ROUTINE(F_MoveContactSolid) {
    Command_MoveContact(self, QVGetFloat(args, 0), QVGetFloat(args, 1), false);
}
BUILTIN_ROUTINE(F_MoveOutsideAll) {
    Command_MoveOutside(self, QVGetFloat(args, 0), QVGetFloat(args, 1), true);
}
BUILTIN_ROUTINE(F_MoveOutsideSolid) {
    Command_MoveOutside(self, QVGetFloat(args, 0), QVGetFloat(args, 1), false);
}

BUILTIN_ROUTINE(F_MoveSnap) {
    Command_MoveSnap(self, QVGetFloat(args, 0), QVGetFloat(args, 1));
}

BUILTIN_ROUTINE(F_MoveWrap) {
    CRoom* room = g_pCurrentRoom;
    if (!room || !IsInstance(self)) return;
    const bool hor = QVGetBool(args, 0), vert = QVGetBool(args, 1);
    const float margin = QVGetFloat(args, 2);
    const float w = float(room->m_width), h = float(room->m_height);
    if (hor) {
        float x = self->m_x;
        // The jump is the room size plus both margins, so the instance reappears just beyond the
        // opposite edge. With a width of 640 and a margin of 32, x = -40 becomes 664, which is
        // within 672, so the next test leaves it there.
        if (x < -margin) x = x + w + 2.0f * margin;
        if (x > w + margin) x = x - w - 2.0f * margin;
        if (x != self->m_x) self->SetPosition(x, self->m_y);
    }
    if (vert) {
        float y = self->m_y;
        if (y < -margin) y = y + h + 2.0f * margin;
        if (y > h + margin) y = y - h - 2.0f * margin;
        // Reads m_x again, so a horizontal wrap made just before is kept.
        if (y != self->m_y) self->SetPosition(self->m_x, y);
    }
}

BUILTIN_ROUTINE(F_MoveRandom) {
    CRoom* room = g_pCurrentRoom;
    if (!room || !IsInstance(self)) return;
    const int32_t hsnap = QVGetInt32(args, 0), vsnap = QVGetInt32(args, 1);
    double minX = 0, maxX = room->m_width, minY = 0, maxY = room->m_height;
    // With a sprite or mask, the range shrinks so that the bounding box, not just the origin, lies
    // inside the room. For x = 100, box edges 84 and 115 and a room width of 640, x is drawn
    // between 16 and 625. The box must be refreshed before it is read.
    if (self->m_spriteIndex >= 0 || self->m_maskIndex >= 0) {
        Collision_RefreshBoundingBox(self);
        minX = std::nearbyint(double(self->m_x) - self->m_bboxLeft);
        maxX = std::nearbyint(double(room->m_width) + self->m_x - self->m_bboxRight);
        minY = std::nearbyint(double(self->m_y) - self->m_bboxTop);
        maxY = std::nearbyint(double(room->m_height) + self->m_y - self->m_bboxBottom);
    }
    // An empty (or reversed) range draws nothing from it: the position is its minimum.
    auto draw = [](double low, double high) {
        double span = high - low;
        // Written as a negation so that NaN also returns the minimum. The remainder below needs a
        // span of at least 1, as a modulo by zero is undefined.
        if (!(span >= 1.0) || span > 2147483647.0) return low;
        // The upper end is never drawn: from 16 to 625 the span is 609, the remainder runs from 0
        // to 608 and the result from 16 to 624.
        return low + double(Random_Next32() % uint32_t(span));
    };
    // After 100 blocked tries the instance simply stays where it was.
    for (int attempt = 0; attempt < 100; ++attempt) {
        double x = draw(minX, maxX), y = draw(minY, maxY);
        // Snapping goes down to a multiple here, not to the nearest one as in move_snap: 47 with a
        // snap of 32 gives 32.
        if (hsnap > 0) x = hsnap * std::floor(x / hsnap);
        if (vsnap > 0) y = vsnap * std::floor(y / vsnap);
        if (Command_PlaceFree(self, float(x), float(y))) {
            self->SetPosition(float(x), float(y));
            return;
        }
    }
}

// The hit list of move_and_collide: each reference once, in the order first met.
struct HitList {
    // Must already hold an array when Add is first called.
    RValue* result;
    std::vector<int64_t> seen;
    // The payload is recorded before the array is written, so the last index of seen is also the
    // array index, and the two stay in step.
    void Add(int64_t payload) {
        for (int64_t s : seen)
            if (s == payload) return;
        seen.push_back(payload);
        RValue hit;
        hit.v64 = payload;
        hit.flags = 0;
        hit.kind = VALUE_REF;
        RValue_SetArrayElement(result, &hit, nullptr, int(seen.size()) - 1);
    }
};

// Splits the movement into equal steps and, where the straight step is blocked, tries to slide
// past the obstacle. The result is an array of the things hit, whether or not the instance moved.
BUILTIN_ROUTINE(F_MoveAndCollide) {
    if (!IsInstance(self)) {
        Error_Report("Error:: move_and_collide::current self is not an instance");
        return;
    }
    // Set before the early returns below, so each of them hands the script an array, possibly
    // empty.
    RValue list;
    list.pArray = Array_New();
    list.flags = 0;
    list.kind = VALUE_ARRAY;
    result = list;
    // An argument passed as undefined counts as left out and takes its default.
    auto given = [&](int i) { return argc > i && (args[i].kind & KIND_MASK) != VALUE_UNDEFINED; };
    const float dx = QVGetFloat(args, 0), dy = QVGetFloat(args, 1);
    const int32_t iterations = argc >= 4 && given(3) ? QVGetInt32(args, 3) : 4;
    // The slide offsets count only when the call is long enough to hold both, and the same goes
    // for the two limits below. A negative limit means no limit.
    const float xoff = argc >= 6 && given(4) ? QVGetFloat(args, 4) : 0.0f;
    const float yoff = argc >= 6 && given(5) ? QVGetFloat(args, 5) : 0.0f;
    const float maxX = argc >= 8 && given(6) ? QVGetFloat(args, 6) : -1.0f;
    const float maxY = argc >= 8 && given(7) ? QVGetFloat(args, 7) : -1.0f;

    RValue target = args[2];
    // The numbers -1 and -2 are replaced by the ids of self and other, and -4 ends the call with
    // an empty list.
    if ((target.kind & KIND_MASK) == VALUE_NUMBER) {
        int32_t number = int32_t(target.val);
        if (number == -1) target = RValue(double(self->m_id));
        else if (number == -2 && IsInstance(other)) target = RValue(double(other->m_id));
        else if (number == -4) return;
    }
    // An instance that already touches the target doesn't move, and the contact isn't listed.
    if (Collision_PlaceMeeting(self, self->m_x, self->m_y, &target) != -1) return;
    const float startX = self->m_x, startY = self->m_y;
    // Limits are measured from the starting position, not from the last step, so they cap the
    // total displacement: from 100 with a limit of 5, x stays within 95 to 105.
    auto clamp = [&](float& x, float& y) {
        if (maxX >= 0.0f) x = std::fmin(std::fmax(x, startX - maxX), startX + maxX);
        if (maxY >= 0.0f) y = std::fmin(std::fmax(y, startY - maxY), startY + maxY);
    };
    // Besides saving work, this keeps the division by len below away from zero.
    if (std::fabs(dx) < g_MathEpsilon && std::fabs(dy) < g_MathEpsilon) return;
    const bool slideGiven = !(xoff == 0.0f && yoff == 0.0f);
    float ux = 0.0f, uy = 0.0f;
    if (slideGiven) {
        float l = std::sqrt(xoff * xoff + yoff * yoff);
        ux = xoff / l, uy = yoff / l;
    }
    const float len = std::sqrt(dx * dx + dy * dy);
    const float dirx = dx / len, diry = dy / len;
    // Must come before the division by iterations.
    if (iterations <= 0) return;
    const float step = len / float(iterations);
    float remaining = len;
    // Falls by one with each step, so later steps try fewer slides: with 4 iterations, k reaches
    // 4, 3, 2 and then 1.
    int32_t kMax = iterations + 1;
    HitList hits{&result, {}};
    // One over the square root of 2. With k = 1 and no slide offset it makes the diagonal
    // candidate exactly as long as the straight step.
    const float c = 0.70710677f;
    // A candidate free of hits moves self there; else its hit is listed.
    auto tryAt = [&](float x, float y) {
        clamp(x, y);
        int64_t hit = Collision_PlaceMeeting(self, x, y, &target);
        if (hit == -1) {
            self->SetPosition(x, y);
            return true;
        }
        hits.Add(hit);
        return false;
    };
    for (int32_t it = 0; it < iterations; ++it, --kMax) {
        float s = step;
        // Slides can use up more than one step's worth of the distance, so the last step may have
        // to be shorter.
        if (step > remaining) {
            if (remaining <= 0.0f) return;
            s = remaining;
        }
        if (tryAt(self->m_x + dirx * s, self->m_y + diry * s)) {
            remaining -= s;
            continue;
        }
        if (kMax <= 1) return;
        bool moved = false;
        // Each larger k leans further sideways. Without a slide offset both sides are tried: for a
        // move to the right with s = 2 and k = 1, first (+1.41, -1.41), then (+1.41, +1.41). With
        // an offset only its own direction is tried. A slide takes k * s off the remaining
        // distance.
        for (int32_t k = 1; k < kMax && !moved; ++k) {
            const float fk = float(k);
            if (!slideGiven) {
                if (tryAt(self->m_x + (dirx + fk * diry) * c * s, self->m_y + (diry - fk * dirx) * c * s) ||
                    tryAt(self->m_x + (dirx - fk * diry) * c * s, self->m_y + (diry + fk * dirx) * c * s)) {
                    remaining -= fk * s;
                    moved = true;
                }
            } else if (tryAt(self->m_x + (dirx + fk * ux) * c * s, self->m_y + (diry + fk * uy) * c * s)) {
                remaining -= fk * s;
                moved = true;
            }
        }
        // Neither the straight step nor a slide was free, so the movement ends here with the hits
        // found so far.
        if (!moved) return;
    }
}

// ---- motion planning ----------------------------------------------------------------------

BUILTIN_ROUTINE(F_MpLinearStep) {
    if (!IsInstance(self)) return;
    result = MP_LinearStep(self, QVGetFloat(args, 0), QVGetFloat(args, 1), QVGetFloat(args, 2), kTargetAll,
                           QVGetBool(args, 3))
                 ? 1.0
                 : 0.0;
}

// The object forms take their target from the script and fix the last argument to true, where the
// plain forms read it from the script.
BUILTIN_ROUTINE(F_MpLinearStepObject) {
    if (!IsInstance(self)) return;
    result = MP_LinearStep(self, QVGetFloat(args, 0), QVGetFloat(args, 1), QVGetFloat(args, 2), QVGetInt32(args, 3),
                           true)
                 ? 1.0
                 : 0.0;
}

BUILTIN_ROUTINE(F_MpPotentialStep) {
    if (!IsInstance(self)) return;
    result = MP_PotentialStep(self, QVGetFloat(args, 0), QVGetFloat(args, 1), QVGetFloat(args, 2), kTargetAll,
                              QVGetBool(args, 3))
                 ? 1.0
                 : 0.0;
}

BUILTIN_ROUTINE(F_MpPotentialStepObject) {
    if (!IsInstance(self)) return;
    result = MP_PotentialStep(self, QVGetFloat(args, 0), QVGetFloat(args, 1), QVGetFloat(args, 2),
                              QVGetInt32(args, 3), true)
                 ? 1.0
                 : 0.0;
}

// The path argument of the planners: a missing path raises before anything else.
CPath* PlanPath(RValue* args) {
    int32_t index = QVGetRef(args, 0, REFTYPE_PATH, false);
    if (!Path_Exists(index)) {
        Error_Report("Trying to assign to a non-existing path.");
        return nullptr;
    }
    return Path_GetByIndex(index);
}

BUILTIN_ROUTINE(F_MpLinearPath) {
    CPath* path = PlanPath(args);
    if (!path || !IsInstance(self)) return;
    result = MP_LinearPath(self, path, QVGetFloat(args, 1), QVGetFloat(args, 2), QVGetFloat(args, 3), kTargetAll,
                           QVGetBool(args, 4))
                 ? 1.0
                 : 0.0;
}

BUILTIN_ROUTINE(F_MpLinearPathObject) {
    CPath* path = PlanPath(args);
    if (!path || !IsInstance(self)) return;
    result = MP_LinearPath(self, path, QVGetFloat(args, 1), QVGetFloat(args, 2), QVGetFloat(args, 3),
                           QVGetInt32(args, 4), true)
                 ? 1.0
                 : 0.0;
}

BUILTIN_ROUTINE(F_MpPotentialPath) {
    CPath* path = PlanPath(args);
    if (!path || !IsInstance(self)) return;
    result = MP_PotentialPath(self, path, QVGetFloat(args, 1), QVGetFloat(args, 2), QVGetFloat(args, 3),
                              QVGetFloat(args, 4), kTargetAll, QVGetBool(args, 5))
                 ? 1.0
                 : 0.0;
}

BUILTIN_ROUTINE(F_MpPotentialPathObject) {
    CPath* path = PlanPath(args);
    if (!path || !IsInstance(self)) return;
    result = MP_PotentialPath(self, path, QVGetFloat(args, 1), QVGetFloat(args, 2), QVGetFloat(args, 3),
                              QVGetFloat(args, 4), QVGetInt32(args, 5), true)
                 ? 1.0
                 : 0.0;
}

BUILTIN_ROUTINE(F_MpPotentialSettings) {
    MP_PotentialSettings(QVGetFloat(args, 0), QVGetFloat(args, 1), QVGetFloat(args, 2), QVGetBool(args, 3));
}

BUILTIN_ROUTINE(F_MpGridCreate) {
    result = double(MPGrid_Create(QVGetInt32(args, 0), QVGetInt32(args, 1), QVGetInt32(args, 2), QVGetInt32(args, 3),
                                  QVGetInt32(args, 4), QVGetInt32(args, 5)));
}

BUILTIN_ROUTINE(F_MpGridDestroy) {
    MPGrid_Destroy(QVGetInt32(args, 0));
}

BUILTIN_ROUTINE(F_MpGridClearAll) {
    // An index without a grid is ignored silently, as in the other builtins that change cells.
    if (CGrid* grid = MPGrid_Get(QVGetInt32(args, 0))) grid->ClearAll();
}

BUILTIN_ROUTINE(F_MpGridClearCell) {
    if (CGrid* grid = MPGrid_Get(QVGetInt32(args, 0))) grid->SetCell(QVGetInt32(args, 1), QVGetInt32(args, 2), 0);
}

BUILTIN_ROUTINE(F_MpGridAddCell) {
    if (CGrid* grid = MPGrid_Get(QVGetInt32(args, 0))) grid->SetCell(QVGetInt32(args, 1), QVGetInt32(args, 2), -1);
}

BUILTIN_ROUTINE(F_MpGridGetCell) {
    CGrid* grid = MPGrid_Get(QVGetInt32(args, 0));
    // A missing grid gives -1, the value a blocked cell also holds.
    result = grid ? double(grid->GetCell(QVGetInt32(args, 1), QVGetInt32(args, 2))) : -1.0;
}

// The value is a template argument so that one body serves two builtins: 0 for
// mp_grid_clear_rectangle and -1 for mp_grid_add_rectangle.
template <int32_t Value>
BUILTIN_ROUTINE(F_MpGridSetRectangle) {
    if (CGrid* grid = MPGrid_Get(QVGetInt32(args, 0)))
        grid->SetRectangle(QVGetInt32(args, 1), QVGetInt32(args, 2), QVGetInt32(args, 3), QVGetInt32(args, 4), Value);
}

BUILTIN_ROUTINE(F_MpGridAddInstances) {
    CGrid* grid = MPGrid_Get(QVGetInt32(args, 0));
    const int32_t target = QVGetInt32(args, 1);
    const bool precise = QVGetBool(args, 2);
    if (!grid) return;
    CInstanceIterator it;
    CInstanceIterator::Init(&it, target, self, other, false);
    while (CInstance* instance = CInstanceIterator::Next(&it)) {
        // Instances that are destroyed, deactivated or waiting to be destroyed don't block cells.
        // Advance below runs for them too, so the walk goes on past them.
        if (instance->m_kind == OBJECT_KIND_INSTANCE &&
            !(instance->m_instanceFlags &
              (INSTANCE_DESTROYED | INSTANCE_DEACTIVATED | INSTANCE_AWAITING_MANAGED_DESTROY)))
            MPGrid_AddInstance(grid, instance, precise);
        CInstanceIterator::Advance(&it);
    }
}

BUILTIN_ROUTINE(F_MpGridPath) {
    CGrid* grid = MPGrid_Get(QVGetInt32(args, 0));
    int32_t index = QVGetRef(args, 1, REFTYPE_PATH, false);
    if (!Path_Exists(index)) {
        Error_Report("Trying to assign to a non-existing path.");
        return;
    }
    // A missing grid counts as no path found and gives 0, whereas a missing path has already
    // raised an error.
    bool found = grid && grid->FindPath(Path_GetByIndex(index), QVGetInt32(args, 2), QVGetInt32(args, 3),
                                        QVGetInt32(args, 4), QVGetInt32(args, 5), QVGetBool(args, 6));
    result = found ? 1.0 : 0.0;
}

// Fetches the table anew on each call, so the answer reflects the grids that exist at that moment.
// An index outside the table gives null.
CDS_Grid* DsGridAt(int32_t index) {
    int32_t count = 0;
    void** table = DsGrid_GetTable(&count);
    return table && index >= 0 && index < count ? static_cast<CDS_Grid*>(table[index]) : nullptr;
}

BUILTIN_ROUTINE(F_MpGridToDsGrid) {
    CGrid* grid = MPGrid_Get(QVGetInt32(args, 0));
    CDS_Grid* ds = DsGridAt(QVGetInt32(args, 1));
    if (!grid || !ds) return Error_Report("Invalid source or destination grid");
    // A grid whose size matches but which has no cells is refused as well, unless the size is zero
    // and there is nothing to copy.
    if (ds->m_width != grid->HCells() || ds->m_height != grid->VCells() || (!ds->HasCells() && ds->m_width * ds->m_height > 0))
        return Error_Report("Error, grid sizes do not match (mp_grid_to_ds_grid) ");
    for (int32_t h = 0; h < grid->HCells(); ++h)
        for (int32_t v = 0; v < grid->VCells(); ++v) {
            RValue* cell = ds->Cell(h, v);
            // Lets go of whatever heap value the cell held before the number overwrites it.
            cell->ReleaseIfHeap();
            *cell = RValue(double(grid->GetCell(h, v)));
        }
}

// ds_grid_to_mp_grid belongs to the data-structure builtins, which lie below
// the grids and hand the work over: the ds grid's cells block the grid's
// cells, through the function when one is given.
void ImportDsGrid(int32_t mpGridIndex, int32_t dsIndex, RValue* function) {
    CDS_Grid* ds = DsGridAt(dsIndex);
    CGrid* grid = MPGrid_Get(mpGridIndex);
    if (!grid || !ds) return Error_Report("ds_grid_to_mp_grid :: Invalid source or destination grid");
    if (ds->m_width != grid->HCells() || ds->m_height != grid->VCells() || (!ds->HasCells() && ds->m_width * ds->m_height > 0))
        return Error_Report("ds_grid_to_mp_grid :: Error, grid sizes do not match");
    // Goes row by row, so a script function is called for (0, 0), (1, 0) and so on before the next
    // row.
    for (int32_t v = 0; v < grid->VCells(); ++v)
        for (int32_t h = 0; h < grid->HCells(); ++h) {
            bool blocked;
            if (function) {
                // The function gets the cell's value, its column and its row, and a true answer
                // blocks the cell.
                RValue callArgs[3] = {*ds->Cell(h, v), RValue(double(h)), RValue(double(v))};
                RValue answer;
                Method_Call(nullptr, nullptr, &answer, function, 3, callArgs);
                blocked = RValue_ToBool(&answer);
                // The function may have changed or freed the ds grid.
                ds = DsGridAt(dsIndex);
                // If the ds grid is gone or no longer covers this cell, the import stops. Cells
                // already written keep their new state, and this answer is dropped.
                if (!ds || !ds->Inside(h, v)) return;
            } else {
                RValue* value = ds->Cell(h, v);
                double number = RValue_ToReal(value);
                // Any number other than 0 blocks: 0.5 and -1 do so alike.
                blocked = number != 0.0;  // NaN counts as not 0
            }
            grid->SetCell(h, v, blocked ? -1 : 0);
        }
}

}  // namespace

// Makes the routines above callable by name from scripts. ds_grid_to_mp_grid isn't among them,
// since it reaches this code through MotionBuiltins_Install.
void MotionBuiltins_Register() {
    Code_Function_Add("motion_set", F_MotionSet, 2, 0);
    Code_Function_Add("motion_add", F_MotionAdd, 2, 0);
    Code_Function_Add("move_towards_point", F_MoveTowardsPoint, 3, 0);
    Code_Function_Add("move_bounce_all", F_MoveBounceAll, 1, 0);
    Code_Function_Add("move_bounce_solid", F_MoveBounceSolid, 1, 0);
    Code_Function_Add("move_contact_all", F_MoveContactAll, 2, 0);
    Code_Function_Add("move_contact_solid", F_MoveContactSolid, 2, 0);
    Code_Function_Add("move_outside_all", F_MoveOutsideAll, 2, 0);
    Code_Function_Add("move_outside_solid", F_MoveOutsideSolid, 2, 0);
    Code_Function_Add("move_and_collide", F_MoveAndCollide, 5, 0);
    Code_Function_Add("move_random", F_MoveRandom, 2, 0);
    Code_Function_Add("move_snap", F_MoveSnap, 2, 0);
    Code_Function_Add("move_wrap", F_MoveWrap, 3, 0);
    Code_Function_Add("mp_linear_step", F_MpLinearStep, 4, 0);
    Code_Function_Add("mp_linear_step_object", F_MpLinearStepObject, 4, 0);
    Code_Function_Add("mp_linear_path", F_MpLinearPath, 5, 0);
    Code_Function_Add("mp_linear_path_object", F_MpLinearPathObject, 5, 0);
    Code_Function_Add("mp_potential_settings", F_MpPotentialSettings, 4, 0);
    Code_Function_Add("mp_potential_step", F_MpPotentialStep, 4, 0);
    Code_Function_Add("mp_potential_step_object", F_MpPotentialStepObject, 4, 0);
    Code_Function_Add("mp_potential_path", F_MpPotentialPath, 6, 0);
    Code_Function_Add("mp_potential_path_object", F_MpPotentialPathObject, 6, 0);
    Code_Function_Add("mp_grid_create", F_MpGridCreate, 6, 0);
    Code_Function_Add("mp_grid_destroy", F_MpGridDestroy, 1, 0);
    Code_Function_Add("mp_grid_clear_all", F_MpGridClearAll, 1, 0);
    Code_Function_Add("mp_grid_clear_cell", F_MpGridClearCell, 3, 0);
    Code_Function_Add("mp_grid_clear_rectangle", F_MpGridSetRectangle<0>, 5, 0);
    Code_Function_Add("mp_grid_add_cell", F_MpGridAddCell, 3, 0);
    Code_Function_Add("mp_grid_get_cell", F_MpGridGetCell, 3, 0);
    Code_Function_Add("mp_grid_add_rectangle", F_MpGridSetRectangle<-1>, 5, 0);
    Code_Function_Add("mp_grid_add_instances", F_MpGridAddInstances, 3, 0);
    Code_Function_Add("mp_grid_path", F_MpGridPath, 7, 0);
    Code_Function_Add("mp_grid_to_ds_grid", F_MpGridToDsGrid, 1, 0);
}

// Hands the import over as a function pointer, so the ds grid code can call it without knowing the
// planning grids.
void MotionBuiltins_Install() {
    DsGrid_SetMpGridImport(ImportDsGrid);
}
