// Precise collision tests: once the bounding boxes overlap, whether any
// pixel of a sprite's mask, placed with an instance's position, scale and
// rotation, meets another shape. Pure queries: they allocate nothing and stop
// at the first hit. A sprite without a mask counts as fully set.
#include <algorithm>
#include <cmath>

#include "runtime/core/compare.h"
#include "runtime/sprite/sprite.h"

namespace {

// Room point relative to the instance -> mask space (the inverse of drawing).
struct Mapping {
    // The cosine and sine belong to the negated angle, so Map undoes the drawing rotation. The
    // origin is added last, because mask columns and rows count from the frame's corner and not
    // from the origin.
    float c = 1, s = 0, xscale = 1, yscale = 1, xo = 0, yo = 0;
    bool rotated = false;

    // Takes the angle in degrees and starts in the rotated form even for an angle of 0. A caller
    // that finds the angle close enough to zero switches with Unrotated afterwards.
    Mapping(const CSprite& sprite, float angle, float xs, float ys) : xscale(xs), yscale(ys) {
        xo = float(sprite.m_xOrigin), yo = float(sprite.m_yOrigin);
        const float a = -angle * 3.1415927f / 180.0f;
        c = std::cos(a), s = std::sin(a);
        rotated = true;
    }
    // Makes Map skip the sine and cosine terms, so mx depends on dx alone and my on dy alone.
    void Unrotated() { rotated = false; }
    // Map divides by both scales, so they must not be zero.
    void Map(float dx, float dy, float& mx, float& my) const {
        if (!rotated) {
            mx = dx / xscale + xo, my = dy / yscale + yo;
            return;
        }
        // Rotation is undone before scale. At 90 degrees c is 0 and s is -1, so a point 10 above
        // the instance (dx 0, dy -10) gives mx = 10 / xscale + xo and my = yo: the sprite's right
        // side points up in the room.
        mx = (dy * s + dx * c) / xscale + xo;
        my = (dy * c - dx * s) / yscale + yo;
    }
};

bool Within(float value, float epsilon) {
    return value >= -epsilon && value <= epsilon;
}

int32_t Floor32768(float v) { return int32_t(v + 32768.0f) - 32768; }
// Ceiling as the negated floor of the negated value: 2.25 gives 32765.75, then 32765, then -3, and
// so 3.
int32_t Ceil32768(float v) { return -(int32_t(-v + 32768.0f) - 32768); }

// Where a mask point is accepted in the exclusive tests: the sprite's own
// box, its right and bottom edges exclusive, held inside the frame for precise sprites.
struct Acceptance {
    float left, top, right, bottom;
    // Adding 1 turns the inclusive right and bottom box edges into exclusive ends: a box of
    // columns 0 to 15 accepts 15.9 but not 16.
    explicit Acceptance(const CSprite& s)
        : left(s.m_bboxLeft), top(s.m_bboxTop), right(s.m_bboxRight + 1), bottom(s.m_bboxBottom + 1) {
        // The clamp keeps accepted points on real mask pixels. With a width of 32, a box whose
        // right edge is 40 ends at 32 and not at 41.
        if (s.m_collisionKind == 1) {
            left = std::clamp(left, 0.0f, float(s.m_width)), right = std::clamp(right, 0.0f, float(s.m_width));
            top = std::clamp(top, 0.0f, float(s.m_height)), bottom = std::clamp(bottom, 0.0f, float(s.m_height));
        }
    }
    bool Column(float mx) const { return left <= mx && mx < right; }
    bool Row(float my) const { return top <= my && my < bottom; }
};

}  // namespace

// Walks the whole room pixels of the overlap of both boxes, last column and row included, and asks
// both masks about each pixel until one is set in both.
bool CSprite::CollisionSpriteInclusive(int32_t frame, const float bbox[4], int32_t x, int32_t y, float xscale,
                                       float yscale, float angle, const CSprite* other, int32_t otherFrame,
                                       const float otherBox[4], int32_t ox, int32_t oy, float oxscale,
                                       float oyscale, float oangle) const {
    // Map divides by the scales, so a zero scale has to leave before any mapping.
    if (!other || xscale == 0 || yscale == 0 || oxscale == 0 || oyscale == 0) return false;
    if (m_numFrames <= 0 || other->m_numFrames <= 0) return false;
    const uint8_t* maskA = GetMask(frame);
    const uint8_t* maskB = other->GetMask(otherFrame);
    const float eps = float(g_MathEpsilon);
    // A mirrored sprite is not unit, since -1 differs from 1 by 2, so it takes the mapped path
    // below.
    const bool unit = std::fabs(xscale - 1) <= eps && std::fabs(yscale - 1) <= eps && std::fabs(oxscale - 1) <= eps &&
                      std::fabs(oyscale - 1) <= eps;
    const bool rotated = !Within(angle, eps) || !Within(oangle, eps);
    // The casts drop the fraction: edges at 10.2 and 10.7 both become pixel 10. Boxes that do not
    // meet give left above right or top above bottom, and the loops do not run.
    const int32_t left = int32_t(std::max(bbox[0], otherBox[0])), top = int32_t(std::max(bbox[1], otherBox[1]));
    const int32_t right = int32_t(std::min(bbox[2], otherBox[2])), bottom = int32_t(std::min(bbox[3], otherBox[3]));
    if (unit && !rotated) {
        // At scale 1 without rotation the mask pixel is a plain integer offset: with the instance
        // at x 100 and an origin of 8, room column 95 is mask column 3.
        for (int32_t px = left; px <= right; ++px)
            for (int32_t py = top; py <= bottom; ++py)
                if (MaskBitSet(px - x + m_xOrigin, py - y + m_yOrigin, maskA) &&
                    other->MaskBitSet(px - ox + other->m_xOrigin, py - oy + other->m_yOrigin, maskB))
                    return true;
        return false;
    }
    // Mirrored masks are sampled one pixel over.
    const float ax = float(x) - (xscale < 0 ? 1 : 0), ay = float(y) - (yscale < 0 ? 1 : 0);
    const float bx = float(ox) - (oxscale < 0 ? 1 : 0), by = float(oy) - (oyscale < 0 ? 1 : 0);
    Mapping ma(*this, angle, xscale, yscale), mb(*other, oangle, oxscale, oyscale);
    // One rotated sprite is enough to keep both mappings in the rotated form.
    if (!rotated) ma.Unrotated(), mb.Unrotated();
    auto hits = [](const CSprite& s, const uint8_t* mask, float mx, float my) {
        // The range is tested on the floats before the cast, because -0.5 would truncate to 0 and
        // pass as the first column.
        if (!(mx >= 0 && mx < float(s.m_width) && my >= 0 && my < float(s.m_height))) return false;
        return s.MaskBitSet(int32_t(mx), int32_t(my), mask);
    };
    for (int32_t px = left; px <= right; ++px)
        for (int32_t py = top; py <= bottom; ++py) {
            float mx, my;
            ma.Map(float(px) - ax, float(py) - ay, mx, my);
            // A miss in this sprite saves mapping the other one. mx and my are then reused, so
            // this test has to come before the second Map.
            if (!hits(*this, maskA, mx, my)) continue;
            mb.Map(float(px) - bx, float(py) - by, mx, my);
            if (hits(*other, maskB, mx, my)) return true;
        }
    return false;
}

// Works on fractional positions and samples pixel centres, with the far edges of the boxes left
// out, where the inclusive test samples whole coordinates up to and including them.
bool CSprite::CollisionSpriteExclusive(int32_t frame, const float bbox[4], float x, float y, float xscale,
                                       float yscale, float angle, const CSprite* other, int32_t otherFrame,
                                       const float otherBox[4], float ox, float oy, float oxscale, float oyscale,
                                       float oangle) const {
    if (!other || xscale == 0 || yscale == 0 || oxscale == 0 || oyscale == 0) return false;
    const uint8_t* maskA = GetMask(frame);
    const uint8_t* maskB = other->GetMask(otherFrame);
    const float eps = float(g_MathEpsilon);
    const bool rotatedA = !Within(angle, eps), rotatedB = !Within(oangle, eps);
    // Columns start at the centre of the first touched pixel: a left edge of 10.2 starts at 10.5.
    // A right edge of 20 makes 19.5 the last column, and 20.3 makes it 20.5.
    const float firstColumn = float(Floor32768(std::max(bbox[0], otherBox[0]))) + 0.5f;
    const float endColumn = float(Ceil32768(std::min(bbox[2], otherBox[2])));
    const float firstRow = float(Floor32768(std::max(bbox[1], otherBox[1]))) + 0.5f;
    const float endRow = float(Ceil32768(std::min(bbox[3], otherBox[3])));
    const Acceptance accA(*this), accB(*other);
    Mapping ma(*this, angle, xscale, yscale), mb(*other, oangle, oxscale, oyscale);
    // Here the rotated form is chosen per sprite, not for the pair.
    if (!rotatedA) ma.Unrotated();
    if (!rotatedB) mb.Unrotated();
    for (float px = firstColumn; px < endColumn; px += 1) {
        for (float py = firstRow; py < endRow; py += 1) {
            float mx, my, nx, ny;
            ma.Map(px - x, py - y, mx, my);
            mb.Map(px - ox, py - oy, nx, ny);
            if (!accA.Column(mx) || !accB.Column(nx)) {
                // Without rotation mx and nx do not change with py, so no later row can bring the
                // column back. With a rotated sprite the next row may, so the search goes on.
                if (!rotatedA && !rotatedB) break;  // the whole column is out
                continue;
            }
            // Without a mask the first sprite is not held to its rows here; the row range of the
            // loop, cut from both boxes, limits it.
            if (maskA && (!accA.Row(my) || !MaskBitSet(int32_t(mx), int32_t(my), maskA))) continue;
            // Without a mask the second sprite is limited by its column alone when unrotated.
            if (!maskB && !rotatedA && !rotatedB) return true;
            // A second sprite without a mask arrives here when either sprite is rotated. Its row
            // must be tested then, as the upright room box around a rotated sprite also has
            // corners outside the sprite.
            if (!accB.Row(ny) || !other->MaskBitSet(int32_t(nx), int32_t(ny), maskB)) continue;
            return true;
        }
    }
    return false;
}

bool CSprite::CollisionPoint(int32_t frame, int32_t x, int32_t y, float xscale, float yscale, float angle,
                             int32_t px, int32_t py) const {
    if (m_numFrames <= 0) return false;
    // Half a pixel is added so that the centre of the room pixel is mapped. With x 10, origin 0
    // and xscale -1, pixel 9 gives dx -0.5 and mask column 0, so mirroring needs no extra shift.
    const float dx = float(px) - (float(x) - 0.5f), dy = float(py) - (float(y) - 0.5f);
    Mapping m(*this, angle, xscale, yscale);
    if (std::fabs(angle) < 0.0001f) m.Unrotated();
    float mx, my;
    m.Map(dx, dy, mx, my);
    // Floor sends -0.3 to -1, which the range test rejects; truncation would turn it into column
    // 0.
    const int32_t cx = int32_t(std::floor(mx)), cy = int32_t(std::floor(my));
    if (cx < 0 || cy < 0 || cx >= m_width || cy >= m_height) return false;
    return MaskBitSet(cx, cy, GetMask(frame));
}

bool CSprite::CollisionRectangle(int32_t frame, const float bbox[4], int32_t x, int32_t y, float xscale,
                                 float yscale, float angle, float left, float top, float right, float bottom) const {
    const uint8_t* mask = GetMask(frame);
    // Without a mask the answer rests on the box test made beforehand, and it comes before the
    // frame count is looked at.
    if (!mask) return true;
    if (m_numFrames <= 0) return false;
    // Expects left <= right and top <= bottom; a reversed pair leaves the loops without a pixel.
    const int32_t l = int32_t(std::max(bbox[0], left)), t = int32_t(std::max(bbox[1], top));
    const int32_t r = int32_t(std::min(bbox[2], right)), b = int32_t(std::min(bbox[3], bottom));
    const bool unit = xscale == 1 && yscale == 1 && std::fabs(angle) < 0.0001f;
    Mapping m(*this, angle, xscale, yscale);
    for (int32_t px = l; px <= r; ++px)
        for (int32_t py = t; py <= b; ++py) {
            int32_t cx, cy;
            if (unit) {
                cx = int32_t(float(px) - (float(x) - 0.5f) + float(m_xOrigin));
                cy = int32_t(float(py) - (float(y) - 0.5f) + float(m_yOrigin));
            } else {
                float mx, my;
                m.Map(float(px) - (float(x) - 0.5f), float(py) - (float(y) - 0.5f), mx, my);
                cx = int32_t(std::floor(mx)), cy = int32_t(std::floor(my));
            }
            // The frame bounds are tested first, so the mask is asked about pixels inside the
            // frame.
            if (cx >= 0 && cy >= 0 && cx < m_width && cy < m_height && MaskBitSet(cx, cy, mask)) return true;
        }
    return false;
}

// Like the rectangle test, but a room pixel must also lie inside the ellipse that fills the given
// rectangle.
bool CSprite::CollisionEllipse(int32_t frame, const float bbox[4], int32_t x, int32_t y, float xscale,
                               float yscale, float angle, float left, float top, float right, float bottom) const {
    const uint8_t* mask = GetMask(frame);
    if (!mask) return true;
    if (m_numFrames <= 0) return false;
    const float cx = (left + right) / 2, cy = (top + bottom) / 2;
    const float rx = (right - left) / 2, ry = (bottom - top) / 2;
    const int32_t l = int32_t(std::max(bbox[0], left)), t = int32_t(std::max(bbox[1], top));
    const int32_t r = int32_t(std::min(bbox[2], right)), b = int32_t(std::min(bbox[3], bottom));
    const bool unit = xscale == 1 && yscale == 1 && std::fabs(angle) < 0.0001f;
    Mapping m(*this, angle, xscale, yscale);
    for (int32_t px = l; px <= r; ++px)
        for (int32_t py = t; py <= b; ++py) {
            // A degenerate ellipse is its centre line.
            const float nx = rx > 0 ? (float(px) - cx) / rx : (float(px) == cx ? 0.0f : 2.0f);
            // The 2 stands for a distance outside the ellipse: squared it is 4, so pixels off the
            // centre line fail the test below.
            const float ny = ry > 0 ? (float(py) - cy) / ry : (float(py) == cy ? 0.0f : 2.0f);
            // Distances are in radii, so the edge is at 1. For a rectangle from 0 to 10 both ways,
            // pixel (1, 1) gives 0.64 + 0.64 = 1.28 and is skipped, while (2, 2) gives 0.72 and is
            // looked up in the mask.
            if (nx * nx + ny * ny > 1) continue;
            int32_t mx, my;
            if (unit) {
                mx = px + m_xOrigin - x, my = py + m_yOrigin - y;
            } else {
                float fx, fy;
                m.Map(float(px) - (float(x) - 0.5f), float(py) - (float(y) - 0.5f), fx, fy);
                mx = int32_t(std::floor(fx)), my = int32_t(std::floor(fy));
            }
            if (mx >= 0 && my >= 0 && mx < m_width && my < m_height && MaskBitSet(mx, my, mask)) return true;
        }
    return false;
}

// Samples one point per pixel step along the longer axis. Expects x1 <= x2, since the x ends are
// used in the order given; the y ends may come either way round.
bool CSprite::CollisionLine(int32_t frame, const float bbox[4], int32_t x, int32_t y, float xscale, float yscale,
                            float angle, int32_t x1, int32_t y1, int32_t x2, int32_t y2) const {
    const uint8_t* mask = GetMask(frame);
    if (!mask) return true;
    if (m_numFrames <= 0) return false;
    // Level and upright lines become a rectangle one pixel thick. This also keeps the slope below
    // finite and nonzero, which both of its uses need.
    if (x1 == x2 || y1 == y2)
        return CollisionRectangle(frame, bbox, x, y, xscale, yscale, angle, float(x1), float(std::min(y1, y2)),
                                  float(x2), float(std::max(y1, y2)));
    Mapping m(*this, angle, xscale, yscale);
    auto hits = [&](float px, float py) {
        float mx, my;
        m.Map(px - (float(x) - 0.5f), py - (float(y) - 0.5f), mx, my);
        const int32_t cx = int32_t(std::floor(mx)), cy = int32_t(std::floor(my));
        return cx >= 0 && cy >= 0 && cx < m_width && cy < m_height && MaskBitSet(cx, cy, mask);
    };
    const float slope = float(y2 - y1) / float(x2 - x1);
    // A steep line steps by rows, so neighbouring samples are less than a pixel apart sideways.
    // From (0, 0) to (2, 10) the slope is 5, and row 5 samples x = 1.
    if (std::abs(x2 - x1) < std::abs(y2 - y1)) {
        const int32_t from = int32_t(std::max(bbox[1], float(std::min(y1, y2))));
        const int32_t to = int32_t(std::min(bbox[3], float(std::max(y1, y2))));
        for (int32_t py = from; py <= to; ++py)
            if (hits(float(x1) + float(py - y1) / slope, float(py))) return true;
    } else {
        // The box cuts the stepped axis alone; a sample that leaves the sprite on the other axis
        // fails the bounds test in hits.
        const int32_t from = int32_t(std::max(bbox[0], float(x1)));
        const int32_t to = int32_t(std::min(bbox[2], float(x2)));
        for (int32_t px = from; px <= to; ++px)
            if (hits(float(px), float(y1) + float(px - x1) * slope)) return true;
    }
    return false;
}
