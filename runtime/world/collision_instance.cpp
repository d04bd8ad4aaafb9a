// The tests of one instance's collision mask: bounding box first, then the
// rotated rectangle by separating axes, then the mask pixels for precise
// masks. The box is the cheap answer every test starts from; it is cached on
// the instance and recomputed only when a change marked it out of date.
#include <algorithm>
#include <array>
#include <cmath>

#include "runtime/core/instance.h"
#include "runtime/sprite/nine_slice.h"
#include "runtime/sprite/skeleton_sprite.h"
#include "runtime/sprite/sprite.h"
#include "runtime/sprite/sprite_table.h"
#include "runtime/world/collision.h"

namespace {

// Mask kinds of a sprite.
enum MaskKind : int32_t { kMaskRectangle = 0, kMaskPrecise = 1, kMaskRotated = 2 };

constexpr double kPi = 3.14159265358979323846;

// Either flag is enough. The shape tests ask this before anything else, so an instance on its way
// out is neither hit nor has its box refreshed.
bool Gone(const CInstance* instance) {
    return (instance->m_instanceFlags & (INSTANCE_DESTROYED | INSTANCE_AWAITING_MANAGED_DESTROY)) != 0;
}

// A mask index of 0 or more overrides the drawn sprite; a negative one means the sprite serves as
// its own mask.
const CSprite* MaskSprite(const CInstance* instance) {
    return Sprite_Get(instance->m_maskIndex >= 0 ? instance->m_maskIndex : instance->m_spriteIndex);
}

// The collision sprite when it can be tested against (it has frames).
const CSprite* UsableMask(const CInstance* instance) {
    // Collision_ComputeBoundingBox uses MaskSprite directly, so a sprite without frames can still
    // give a box, but the shape tests, which come through here, do not hit it.
    const CSprite* sprite = MaskSprite(instance);
    return sprite && sprite->m_numFrames > 0 ? sprite : nullptr;
}

// The skeleton that stands for a skeleton mask: the instance's own skeleton
// animation when the mask is its sprite, else one made for the mask sprite.
CSkeletonInstance* MaskSkeleton(CInstance* instance, const CSprite* sprite) {
    // A null answer sends the caller on to the sprite tests, so a skeleton that is not valid falls
    // back instead of failing.
    if (!sprite || sprite->m_kind != 2 || !sprite->Skeleton() || !sprite->Skeleton()->IsValid()) return nullptr;
    if (instance->m_maskIndex < 0 || instance->m_maskIndex == instance->m_spriteIndex)
        return Skeleton_GetInstance(instance);
    // Made on first need and kept on the instance, so later tests reuse it rather than build one
    // per query.
    if (!instance->m_pMaskSkeleton) {
        instance->m_pMaskSkeleton = new CSkeletonInstance(sprite->Skeleton());
        instance->m_pMaskSkeleton->m_pRateSprite = sprite;
    }
    return instance->m_pMaskSkeleton;
}

// Which test a skeleton mask answers.
enum class SkeletonTest { Point, Line, Rectangle, Ellipse };

// A skeleton mask's answer, posed at the instance's image_index, place, scale and angle.
bool SkeletonHit(CInstance* instance, CSkeletonInstance* skeleton, SkeletonTest test, float x1, float y1, float x2,
                 float y2) {
    // Gathered here once so all four tests see the same pose. Callers must have checked the box
    // already; the point test ignores x2 and y2.
    const float f = Skeleton_InstanceFrame(instance, skeleton), x = instance->m_x, y = instance->m_y;
    const float xs = instance->m_imageXScale, ys = instance->m_imageYScale, a = instance->m_imageAngle;
    switch (test) {
    case SkeletonTest::Point: return skeleton->CollisionPoint(f, x, y, xs, ys, a, x1, y1);
    case SkeletonTest::Line: return skeleton->CollisionLine(f, x, y, xs, ys, a, x1, y1, x2, y2);
    case SkeletonTest::Rectangle: return skeleton->CollisionRectangle(f, x, y, xs, ys, a, x1, y1, x2, y2);
    case SkeletonTest::Ellipse: return skeleton->CollisionEllipse(f, x, y, xs, ys, a, x1, y1, x2, y2);
    }
    return false;
}

// The cast drops the fraction, so an image index of 2.9 still tests frame 2.
int32_t MaskFrame(CInstance* instance) {
    return int32_t(instance->GetImageIndex());
}

int32_t Round(float v) {
    return int32_t(std::nearbyint(v));
}

// The flag is set and cleared by Collision_ComputeBoundingBox from the mask's kind, so it can be
// trusted only after the box was refreshed.
bool PreciseFlag(const CInstance* instance) {
    return (instance->m_instanceFlags & INSTANCE_PRECISE) != 0;
}

// Copies the cached box in the order left, top, right, bottom that the sprite tests receive; it
// does not refresh it.
void Box(const CInstance* instance, float out[4]) {
    out[0] = instance->m_bboxLeft, out[1] = instance->m_bboxTop;
    out[2] = instance->m_bboxRight, out[3] = instance->m_bboxBottom;
}

// The interval of the dot products of the points with the axis.
void Project(const float* xs, const float* ys, int32_t n, float ax, float ay, float& lo, float& hi) {
    // Starting from the first point avoids made-up extremes, but requires n to be at least 1.
    lo = hi = xs[0] * ax + ys[0] * ay;
    for (int32_t i = 1; i < n; ++i) {
        float d = xs[i] * ax + ys[i] * ay;
        lo = std::min(lo, d), hi = std::max(hi, d);
    }
}

// The unit normal of the edge; false for an edge of no length (no axis).
bool EdgeNormal(float x0, float y0, float x1, float y1, float& ax, float& ay) {
    float dx = x1 - x0, dy = y1 - y0;
    float n = std::sqrt(dx * dx + dy * dy);
    // Caught before the division below, which would otherwise give an axis of NaN.
    if (n == 0) return false;
    // The edge turned by a quarter: from (0, 0) to (4, 0) the axis is (0, 1). Dividing by the
    // length makes projections real distances, which OverlapsEllipse needs when it adds a radius
    // to them.
    ax = -dy / n, ay = dx / n;
    return true;
}

bool ApartOn(float ax, float ay, const float* xa, const float* ya, int32_t na, const float* xb, const float* yb,
             int32_t nb) {
    float loA, hiA, loB, hiB;
    Project(xa, ya, na, ax, ay, loA, hiA);
    Project(xb, yb, nb, ax, ay, loB, hiB);
    // Touching intervals count as apart: [0, 4] and [4, 8] meet at 4 and are still separated.
    return hiA <= loB || loA >= hiB;
}

// The unrotated extents of the mask about the instance's position.
void MaskExtents(const CSprite& sprite, float xscale, float yscale, float& L, float& T, float& R, float& B) {
    // With nine-slice on, the sprite works out its scaled box itself, since the plain scaling
    // below would not match how it stretches.
    const CNineSliceData* n = sprite.GetNineSlice();
    if (sprite.m_kind == 0 && n && n->m_enabled) {
        float box[4];
        sprite.GetBoundingBox(box, xscale, yscale);
        L = box[0], T = box[1], R = box[2], B = box[3];
        return;
    }
    // The stored right and bottom are the last pixels covered, hence the + 1. Columns 0 to 15 with
    // origin 8 and scale 1 run from -8 to 8, which is 16 wide; scale 2 gives -16 to 16. A negative
    // scale leaves L greater than R, which the projections tolerate because they take the minimum
    // and maximum themselves.
    const float sl = sprite.m_bboxLeft, st = sprite.m_bboxTop, sr = sprite.m_bboxRight, sb = sprite.m_bboxBottom;
    const float ox = float(sprite.m_xOrigin), oy = float(sprite.m_yOrigin);
    L = (std::min(sl, sr) - ox) * xscale, R = (std::max(sl, sr) - ox + 1) * xscale;
    T = (std::min(st, sb) - oy) * yscale, B = (std::max(st, sb) - oy + 1) * yscale;
}

}  // namespace

// ---- Oriented rectangles -------------------------------------------------------------------

bool OrientedRect::Overlaps(const OrientedRect& o) const {
    // Opposite edges are parallel, so two edges of each rectangle give all the axes needed, four
    // in total. A single axis on which the two are apart proves there is no overlap.
    for (const OrientedRect* r : {this, &o})
        for (int32_t e = 0; e < 2; ++e) {
            float ax, ay;
            if (!EdgeNormal(r->x[e], r->y[e], r->x[e + 1], r->y[e + 1], ax, ay)) continue;
            if (ApartOn(ax, ay, x, y, 4, o.x, o.y, 4)) return false;
        }
    return true;
}

// The point must lie strictly between both pairs of sides, so a point on the border is outside. A
// rectangle with no width or height contains nothing, which is why a missing axis ends the test
// here while Overlaps skips it.
bool OrientedRect::ContainsPoint(float px, float py) const {
    for (int32_t e = 0; e < 2; ++e) {
        float ax, ay, lo, hi;
        if (!EdgeNormal(x[e], y[e], x[e + 1], y[e + 1], ax, ay)) return false;
        Project(x, y, 4, ax, ay, lo, hi);
        float d = px * ax + py * ay;
        if (d >= hi || d <= lo) return false;
    }
    return true;
}

// The line is treated as a shape of two points, tested first against the directions of the
// rectangle's sides.
bool OrientedRect::OverlapsLine(float x1, float y1, float x2, float y2) const {
    const float lx[2] = {x1, x2}, ly[2] = {y1, y2};
    for (int32_t e = 0; e < 2; ++e) {
        float ax, ay;
        if (EdgeNormal(x[e], y[e], x[e + 1], y[e + 1], ax, ay) && ApartOn(ax, ay, x, y, 4, lx, ly, 2)) return false;
    }
    // The line's own normal catches a slanted line that passes a corner: its extents overlap the
    // rectangle along both sides, yet the whole rectangle lies to one side of it. A line of no
    // length has no normal and is judged by the sides alone.
    float ax, ay;
    if (EdgeNormal(x1, y1, x2, y2, ax, ay) && ApartOn(ax, ay, x, y, 4, lx, ly, 2)) return false;
    return true;
}

bool OrientedRect::OverlapsEllipse(float cx, float cy, float rx, float ry) const {
    // Keeps the division by rx below from meeting zero.
    if (rx == 0) return false;
    // Squeezed along x the ellipse becomes a circle of radius |ry|.
    const float k = std::fabs(ry / rx), r = std::fabs(ry);
    // Only x is squeezed, for the corners and the centre alike. With rx = 20 and ry = 10, k is 0.5
    // and r is 10, so a corner at x = 40 moves to 20 while its y stays.
    float sx[4];
    for (int32_t i = 0; i < 4; ++i) sx[i] = x[i] * k;
    const float scx = cx * k;
    for (int32_t e = 0; e < 2; ++e) {
        float ax, ay, lo, hi;
        if (!EdgeNormal(sx[e], y[e], sx[e + 1], y[e + 1], ax, ay)) continue;
        Project(sx, y, 4, ax, ay, lo, hi);
        // On a unit axis the circle covers d - r to d + r, and it misses when that interval only
        // touches the rectangle's or lies beyond it.
        float d = scx * ax + cy * ay;
        if (d - r >= hi || d + r <= lo) return false;
    }
    return true;
}

// ---- Boxes -----------------------------------------------------------------------------------

void Collision_ComputeBoundingBox(CInstance* instance, bool updateTree) {
    // Uses MaskSprite rather than UsableMask, so the three cases below are a skeleton mask, no
    // sprite at all, and a plain sprite. Each one writes all four edges and settles the precise
    // flag, so nothing remains from an earlier mask.
    const CSprite* sprite = MaskSprite(instance);
    float skeletonBox[4];
    if (CSkeletonInstance* skeleton = MaskSkeleton(instance, sprite)) {
        // The global names the instance being posed while the skeleton works out its box. The
        // former value is put back right after, so a computation made in the middle of other
        // skeleton work does not disturb it.
        CInstance* previous = g_SkeletonDrawInstance;
        g_SkeletonDrawInstance = instance;
        const bool boxed = skeleton->GetBoundingBox(skeletonBox, Skeleton_InstanceFrame(instance, skeleton), instance->m_x,
                                                    instance->m_y, instance->m_imageXScale, instance->m_imageYScale,
                                                    instance->m_imageAngle);
        g_SkeletonDrawInstance = previous;
        // A skeleton that yields no box collapses to the instance's position, so the cached edges
        // are never left holding the unset array.
        if (!boxed) skeletonBox[0] = skeletonBox[2] = instance->m_x, skeletonBox[1] = skeletonBox[3] = instance->m_y;
        instance->m_bboxLeft = skeletonBox[0], instance->m_bboxTop = skeletonBox[1];
        instance->m_bboxRight = skeletonBox[2], instance->m_bboxBottom = skeletonBox[3];
        // Skeletons answer by their own tests, so the pixel tests guarded by this flag must stay
        // off.
        instance->m_instanceFlags &= ~uint32_t(INSTANCE_PRECISE);
    } else if (!sprite) {
        // With no sprite the box is a single point at the position. The shape tests still miss
        // such an instance, because UsableMask finds nothing.
        instance->m_bboxLeft = instance->m_bboxRight = instance->m_x;
        instance->m_bboxTop = instance->m_bboxBottom = instance->m_y;
        instance->m_instanceFlags &= ~uint32_t(INSTANCE_PRECISE);
    } else {
        float box[4];
        Sprite_InstanceBoundingBox(*sprite, instance->m_x, instance->m_y, instance->m_imageXScale,
                                   instance->m_imageYScale, instance->m_imageAngle, box);
        instance->m_bboxLeft = box[0], instance->m_bboxTop = box[1];
        instance->m_bboxRight = box[2], instance->m_bboxBottom = box[3];
        if (sprite->m_collisionKind == kMaskPrecise)
            instance->m_instanceFlags |= INSTANCE_PRECISE;
        else
            instance->m_instanceFlags &= ~uint32_t(INSTANCE_PRECISE);
    }
    // Cleared before the tree update, so a refresh asked for during that update would find the box
    // current and not compute it again.
    instance->m_instanceFlags &= ~uint32_t(INSTANCE_BBOX_DIRTY);
    // Re-filed whatever the box became, so a stale entry never stays behind.
    if (updateTree) Collision_UpdateTree(instance);
}

// Costs one flag test when the box is current. Code that moves, scales or turns an instance must
// therefore mark it dirty, or the tests go on using the old box.
void Collision_RefreshBoundingBox(CInstance* instance) {
    if (instance->m_instanceFlags & INSTANCE_BBOX_DIRTY) Collision_ComputeBoundingBox(instance, true);
}

bool Collision_OrientedMaskRect(CInstance* instance, OrientedRect& out) {
    const CSprite* sprite = MaskSprite(instance);
    // The output is left unfilled here, so callers must check the answer before using the
    // rectangle, as their || chains do.
    if (!sprite) return false;
    float L, T, R, B;
    MaskExtents(*sprite, instance->m_imageXScale, instance->m_imageYScale, L, T, R, B);
    // The sign is turned because y grows downward while the angle turns the other way: at 90
    // degrees c is 0 and s is -1, so the offset (8, 0) lands at (0, -8), above the position.
    const double t = -double(instance->m_imageAngle) * kPi / 180.0;
    const float c = float(std::cos(t)), s = float(std::sin(t));
    // The turning point sits half a pixel left of and above the position, so an instance at (100,
    // 50) turns its mask about (99.5, 49.5). The whole rectangle carries that offset.
    const float px = instance->m_x - 0.5f, py = instance->m_y - 0.5f;
    // The corners go round the rectangle, so neighbours in the arrays share a side. The tests
    // above take edges 0 to 1 and 1 to 2 and rely on this order.
    const float us[4] = {L, R, R, L}, vs[4] = {T, T, B, B};
    for (int32_t i = 0; i < 4; ++i) {
        out.x[i] = px + c * us[i] - s * vs[i];
        out.y[i] = py + s * us[i] + c * vs[i];
    }
    return true;
}

// ---- Shape tests ---------------------------------------------------------------------------

bool Collision_Point(CInstance* instance, float px, float py, bool precise) {
    if (Gone(instance)) return false;
    Collision_RefreshBoundingBox(instance);
    // The box first: the mouse's test of every instance each frame finds
    // almost all of them away from the point, and the mask's sprite need not
    // be looked up for those (either answer alone is a miss).
    const float tol = g_PreciseCollisionCompat ? 1.0f : -0.00001f;
    // The left and top edges belong to the box, and tol settles the right and bottom ones. For a
    // box from 10 to 20, a point at x = 20.5 hits with the compatibility option (20.5 < 21) and
    // misses without it, where even 20 itself is just outside.
    if (px >= instance->m_bboxRight + tol || px < instance->m_bboxLeft || py >= instance->m_bboxBottom + tol ||
        py < instance->m_bboxTop)
        return false;
    const CSprite* sprite = UsableMask(instance);
    if (!sprite) return false;
    if (CSkeletonInstance* skeleton = MaskSkeleton(instance, sprite))
        return SkeletonHit(instance, skeleton, SkeletonTest::Point, px, py, 0, 0);
    // The box of a turned mask is larger than the mask, so its empty corners are ruled out here.
    if (sprite->m_collisionKind == kMaskRotated) {
        OrientedRect rect;
        if (!Collision_OrientedMaskRect(instance, rect) || !rect.ContainsPoint(px, py)) return false;
    }
    // A box or rotated mask is settled by now; only a precise mask goes on to its pixels, and only
    // when the caller asked for it.
    if (!precise || sprite->m_collisionKind != kMaskPrecise) return true;
    return sprite->CollisionPoint(MaskFrame(instance), Round(instance->m_x), Round(instance->m_y),
                                  instance->m_imageXScale, instance->m_imageYScale, instance->m_imageAngle, Round(px),
                                  Round(py));
}

namespace {

// Whether the overlap of [a1, a2] and [b1, b2] covers a pixel centre on both
// axes (the box rule without the compatibility option).
bool CoversPixelCentre(float minx, float miny, float maxx, float maxy, const CInstance* i, float leftBias) {
    // Adding a half before floor makes a and b differ only when a pixel centre lies between the
    // edges. An overlap from 10.2 to 10.4 gives 10 and 10, so none; from 10.2 to 10.6 gives 10 and
    // 11, covering 10.5. The caller must have found that the ranges meet, as a reversed range
    // could also give two different numbers.
    float a = std::floor(std::max(minx, i->m_bboxLeft) + leftBias);
    float b = std::floor(std::min(maxx, i->m_bboxRight) + 0.5f);
    if (a == b) return false;
    float c = std::floor(std::max(miny, i->m_bboxTop) + leftBias);
    float d = std::floor(std::min(maxy, i->m_bboxBottom) + 0.5f);
    return c != d;
}

}  // namespace

bool Collision_Rectangle(CInstance* instance, float x1, float y1, float x2, float y2, bool precise) {
    if (Gone(instance)) return false;
    Collision_RefreshBoundingBox(instance);
    const CSprite* sprite = UsableMask(instance);
    if (!sprite) return false;
    const bool compat = g_PreciseCollisionCompat;
    // Without the option the tolerance is zero rather than the small negative value of the point
    // test, since the pixel-centre rule at the end decides thin contacts.
    const float tol = compat ? 1.0f : 0.0f;
    // The corners may come in any order; everything below, apart from the skeleton test, uses the
    // sorted values.
    float minx = std::min(x1, x2), maxx = std::max(x1, x2), miny = std::min(y1, y2), maxy = std::max(y1, y2);
    if (minx >= instance->m_bboxRight + tol || instance->m_bboxLeft > maxx || miny >= instance->m_bboxBottom + tol ||
        instance->m_bboxTop > maxy)
        return false;
    if (CSkeletonInstance* skeleton = MaskSkeleton(instance, sprite))
        return SkeletonHit(instance, skeleton, SkeletonTest::Rectangle, x1, y1, x2, y2);
    if (sprite->m_collisionKind == kMaskRotated) {
        OrientedRect mask;
        // The query becomes an upright rectangle with its corners in the same going-round order,
        // so the general overlap test can serve.
        const OrientedRect query{{minx, maxx, maxx, minx}, {miny, miny, maxy, maxy}};
        if (!Collision_OrientedMaskRect(instance, mask) || !mask.Overlaps(query)) return false;
    }
    // Pixels decide alone when they are asked for: this branch returns before the pixel-centre
    // rule.
    if (precise && PreciseFlag(instance)) {
        float box[4];
        Box(instance, box);
        // The rounding comes after the box and rotated tests, so it affects which pixels are read
        // and not whether they are reached.
        if (compat) {
            minx = std::nearbyint(minx), miny = std::nearbyint(miny);
            maxx = std::nearbyint(maxx), maxy = std::nearbyint(maxy);
        }
        return sprite->CollisionRectangle(MaskFrame(instance), box, Round(instance->m_x), Round(instance->m_y),
                                          instance->m_imageXScale, instance->m_imageYScale, instance->m_imageAngle,
                                          minx, miny, maxx, maxy);
    }
    // With the option, meeting boxes are enough, even where no pixel centre is shared.
    if (compat) return true;
    return CoversPixelCentre(minx, miny, maxx, maxy, instance, 0.5f);
}

bool Collision_Ellipse(CInstance* instance, float x1, float y1, float x2, float y2, bool precise) {
    if (Gone(instance)) return false;
    Collision_RefreshBoundingBox(instance);
    const CSprite* sprite = UsableMask(instance);
    if (!sprite) return false;
    const float tol = g_PreciseCollisionCompat ? 1.0f : -0.00001f;
    const float minx = std::min(x1, x2), maxx = std::max(x1, x2), miny = std::min(y1, y2), maxy = std::max(y1, y2);
    const float left = instance->m_bboxLeft, top = instance->m_bboxTop;
    const float right = instance->m_bboxRight, bottom = instance->m_bboxBottom;
    // Tests the ellipse's enclosing box, which rejects distant instances before any curve
    // arithmetic.
    if (minx >= right + tol || left > maxx || miny >= bottom + tol || top > maxy) return false;
    if (CSkeletonInstance* skeleton = MaskSkeleton(instance, sprite))
        return SkeletonHit(instance, skeleton, SkeletonTest::Ellipse, x1, y1, x2, y2);
    // An ellipse that rounds to no width or height would give a radius of zero and a division by
    // it below. With x1 = 9.8 and x2 = 10.2 both round to 10, so it is tested as a rectangle
    // instead.
    if (Round(x1) == Round(x2) || Round(y1) == Round(y2)) return Collision_Rectangle(instance, x1, y1, x2, y2, precise);

    // The centre and radii for the corner check come from whole-pixel corners, and the same
    // rounded values go to the pixel test at the end. The rotated test uses the unrounded ones.
    const double gx = std::nearbyint(minx), gy = std::nearbyint(miny);
    const double hx = std::nearbyint(maxx), hy = std::nearbyint(maxy);
    const double cx = (gx + hx) / 2, cy = (gy + hy) / 2, rx = (hx - gx) / 2, ry = (hy - gy) / 2;
    const float mx = (x1 + x2) / 2, my = (y1 + y2) / 2;
    // Beside a corner of the box the ellipse must reach into it.
    if ((mx < left || mx > right) && (my < top || my > bottom)) {
        // When the centre is level with the box or straight above or below it, the overlap of the
        // two boxes is enough; diagonally from it, a box corner has to lie in the ellipse. For an
        // ellipse from (0, 0) to (20, 10) and a corner at (18, 9), 64/100 + 16/25 is 1.28, above
        // 1, so that corner is outside.
        const double us[4] = {left, left, right, right}, vs[4] = {top, bottom, top, bottom};
        bool inside = false;
        for (int32_t i = 0; i < 4 && !inside; ++i) {
            double du = us[i] - cx, dv = vs[i] - cy;
            inside = du * du / (rx * rx) + dv * dv / (ry * ry) <= 1.0;
        }
        if (!inside) return false;
    }
    if (sprite->m_collisionKind == kMaskRotated) {
        OrientedRect mask;
        if (!Collision_OrientedMaskRect(instance, mask) ||
            !mask.OverlapsEllipse(mx, my, std::fabs(x1 - x2) / 2, std::fabs(y2 - y1) / 2))
            return false;
    }
    // The flag was settled by the refresh at the top, so the cached state and the mask agree here.
    if (!precise || !PreciseFlag(instance)) return true;
    float box[4];
    Box(instance, box);
    return sprite->CollisionEllipse(MaskFrame(instance), box, Round(instance->m_x), Round(instance->m_y),
                                    instance->m_imageXScale, instance->m_imageYScale, instance->m_imageAngle,
                                    float(gx), float(gy), float(hx), float(hy));
}

bool Collision_Line(CInstance* instance, float x1, float y1, float x2, float y2, bool precise) {
    if (Gone(instance)) return false;
    Collision_RefreshBoundingBox(instance);
    const CSprite* sprite = UsableMask(instance);
    if (!sprite) return false;
    const float tol = g_PreciseCollisionCompat ? 1.0f : -0.00001f;
    const float left = instance->m_bboxLeft, top = instance->m_bboxTop;
    // The tolerance is built into R and B, so the early rejection and the cutting below use the
    // same edges.
    const float R = instance->m_bboxRight + tol, B = instance->m_bboxBottom + tol;
    if (std::min(x1, x2) >= R || left > std::max(x1, x2) || std::min(y1, y2) >= B || top > std::max(y1, y2))
        return false;
    if (CSkeletonInstance* skeleton = MaskSkeleton(instance, sprite))
        return SkeletonHit(instance, skeleton, SkeletonTest::Line, x1, y1, x2, y2);
    // The ends are ordered by x, each with its y, so that the first can be cut at the left edge
    // and the second at the right.
    if (x1 > x2) std::swap(x1, x2), std::swap(y1, y2);
    // Cut to the box's columns; the line's slope carries y along.
    const float dx = x2 - x1, dy = y2 - y1;
    float sx = x1, sy = y1, ex = x2, ey = y2;
    // For a line from (0, 0) to (10, 20) and a left edge at 5, the start moves to (5, 10). A
    // vertical line has no slope to follow and is not cut, which also avoids dividing by zero.
    if (left > x1 && dx != 0) sx = left, sy = y1 + (left - x1) * dy / dx;
    // Computed from the original start and not from the cut one, so the two cuts do not depend on
    // each other.
    if (x2 > R && dx != 0) ex = R, ey = y1 + (R - x1) * dy / dx;
    // Within the box's columns, a line with both ends above or both below it misses. One end above
    // and one below means that it crosses.
    if ((sy < top && ey < top) || (sy >= B && ey >= B)) return false;
    if (sprite->m_collisionKind == kMaskRotated) {
        OrientedRect mask;
        if (!Collision_OrientedMaskRect(instance, mask) || !mask.OverlapsLine(sx, sy, ex, ey)) return false;
    }
    if (!precise || !PreciseFlag(instance)) return true;
    float box[4];
    Box(instance, box);
    // The pixel test gets the shortened line, so it does not have to follow the part outside the
    // box's columns.
    return sprite->CollisionLine(MaskFrame(instance), box, Round(instance->m_x), Round(instance->m_y),
                                 instance->m_imageXScale, instance->m_imageYScale, instance->m_imageAngle, Round(sx),
                                 Round(sy), Round(ex), Round(ey));
}

bool Collision_Instance(CInstance* self, CInstance* other, bool refresh) {
    // Null, an instance against itself and one being destroyed all count as no collision, so
    // callers need not filter their pairs.
    if (!self || !other || other == self || Gone(self) || Gone(other)) return false;
    // Passing false leaves the boxes as they are cached, and the caller must know that both are
    // current.
    if (refresh) {
        Collision_RefreshBoundingBox(other);
        Collision_RefreshBoundingBox(self);
    }
    const bool compat = g_PreciseCollisionCompat;
    const float tol = compat ? 1.0f : 0.0f;
    // Boxes that only touch, one ending at 16 and the other starting there, are apart without the
    // option. With it the limit becomes 17 and the pair goes on to the finer tests.
    if (other->m_bboxLeft >= self->m_bboxRight + tol || self->m_bboxLeft >= other->m_bboxRight + tol ||
        other->m_bboxTop >= self->m_bboxBottom + tol || self->m_bboxTop >= other->m_bboxBottom + tol)
        return false;
    const CSprite* a = UsableMask(self);
    const CSprite* b = UsableMask(other);
    if (!a || !b) return false;
    CSkeletonInstance* sa = MaskSkeleton(self, a);
    CSkeletonInstance* sb = MaskSkeleton(other, b);
    if (sa || sb) {
        // Skeletons meet by their bounding polygons; a skeleton and a sprite
        // by the polygons and the sprite's mask.
        auto pose = [](CInstance* i) {
            return std::array<float, 6>{0, i->m_x, i->m_y, i->m_imageXScale, i->m_imageYScale, i->m_imageAngle};
        };
        // Slot 0 is the frame and starts at 0; the next two lines fill it for the side that has a
        // skeleton, since a plain sprite has none to ask for.
        auto pa = pose(self), pb = pose(other);
        if (sa) pa[0] = Skeleton_InstanceFrame(self, sa);
        if (sb) pb[0] = Skeleton_InstanceFrame(other, sb);
        if (sa && sb)
            return sa->CollisionSkeleton(pa[0], pa[1], pa[2], pa[3], pa[4], pa[5], *sb, pb[0], pb[1], pb[2], pb[3],
                                         pb[4], pb[5]);
        // Sorts the pair into its skeleton and its plain sprite, whichever of self and other each
        // was, so that one call covers both cases.
        CSkeletonInstance* skeleton = sa ? sa : sb;
        CInstance* plain = sa ? other : self;
        const CSprite* mask = sa ? b : a;
        const auto ps = sa ? pa : pb;
        float box[4];
        Box(plain, box);
        return skeleton->CollisionSprite(ps[0], ps[1], ps[2], ps[3], ps[4], ps[5], *mask, box, MaskFrame(plain),
                                         plain->m_x, plain->m_y, plain->m_imageXScale, plain->m_imageYScale,
                                         plain->m_imageAngle);
    }
    const int32_t ka = a->m_collisionKind, kb = b->m_collisionKind;
    const bool anyPrecise = ka == kMaskPrecise || kb == kMaskPrecise;
    const bool turned = self->m_imageAngle != 0 || other->m_imageAngle != 0;
    // A rotated mask needs this test for its answer. For precise masks it is a cheap rejection
    // before the pixels, worthwhile only when something is turned, as the boxes have already
    // compared unturned ones.
    if (ka == kMaskRotated || kb == kMaskRotated || (anyPrecise && turned)) {
        OrientedRect ra, rb;
        if (!Collision_OrientedMaskRect(self, ra) || !Collision_OrientedMaskRect(other, rb) || !ra.Overlaps(rb))
            return false;
    }
    if (anyPrecise) {
        float boxA[4], boxB[4];
        Box(self, boxA);
        Box(other, boxB);
        const int32_t fa = MaskFrame(self), fb = MaskFrame(other);
        // The two modes differ in more than the edge rule: the inclusive test gets positions
        // rounded to whole pixels, the exclusive one the exact positions.
        if (compat)
            return a->CollisionSpriteInclusive(fa, boxA, Round(self->m_x), Round(self->m_y), self->m_imageXScale,
                                               self->m_imageYScale, self->m_imageAngle, b, fb, boxB, Round(other->m_x),
                                               Round(other->m_y), other->m_imageXScale, other->m_imageYScale,
                                               other->m_imageAngle);
        return a->CollisionSpriteExclusive(fa, boxA, self->m_x, self->m_y, self->m_imageXScale, self->m_imageYScale,
                                           self->m_imageAngle, b, fb, boxB, other->m_x, other->m_y,
                                           other->m_imageXScale, other->m_imageYScale, other->m_imageAngle);
    }
    if (compat) return true;
    // The same pixel-centre idea as in CoversPixelCentre, with the low edge biased slightly under
    // a half. An overlap from 10.5 to 11 then gives 10 and 11 and counts, whereas a bias of
    // exactly 0.5 would give 11 and 11 and miss. The box test above ensures the overlap is not
    // reversed.
    float a0 = std::floor(std::max(self->m_bboxLeft, other->m_bboxLeft) + 0.49999f);
    float b0 = std::floor(std::min(self->m_bboxRight, other->m_bboxRight) + 0.5f);
    if (a0 == b0) return false;
    float c0 = std::floor(std::max(self->m_bboxTop, other->m_bboxTop) + 0.49999f);
    float d0 = std::floor(std::min(self->m_bboxBottom, other->m_bboxBottom) + 0.5f);
    // Both axes have to hold a centre; the x axis was already checked, so the y axis decides.
    return c0 != d0;
}
