// Bounding polygons and triangle clipping.
#include "runtime/skeleton/skeleton_geometry.h"

#include <algorithm>
#include <cmath>

#include "runtime/skeleton/skeleton.h"

namespace skel {

// Tests points and segments against polygons, collects a skeleton's bounding boxes in world space,
// and clips triangles to a polygon. SkeletonBounds::Update must run after the bones have moved and
// before the point and segment queries, which read the polygons it stored. SkeletonClipping takes
// its polygon in ClipStart, applies it in ClipTriangles and drops it in ClipEnd. Polygons are flat
// x, y arrays, and their counts are in floats, so four corners have a count of 8.
bool Polygon_Contains(const float* v, int32_t count, float x, float y) {
    bool inside = false;
    int32_t n = count / 2;
    for (int32_t i = 0, j = n - 1; i < n; j = i++) {
        float xi = v[2 * i], yi = v[2 * i + 1], xj = v[2 * j], yj = v[2 * j + 1];
        // Each edge crossed by a ray towards greater x flips the result. Treating one end as
        // strictly above and the other as not counts a shared corner once and skips level edges,
        // so yj - yi is never zero in the division.
        if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi) inside = !inside;
    }
    return inside;
}

namespace {

// Whether segments p1-p2 and p3-p4 cross (touching counts).
bool SegmentsCross(float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4) {
    auto orient = [](float ax, float ay, float bx, float by, float cx, float cy) {
        float v = (bx - ax) * (cy - ay) - (by - ay) * (cx - ax);
        return v > 0 ? 1 : v < 0 ? -1 : 0;
    };
    auto onSegment = [](float ax, float ay, float bx, float by, float cx, float cy) {
        return std::min(ax, bx) <= cx && cx <= std::max(ax, bx) && std::min(ay, by) <= cy && cy <= std::max(ay, by);
    };
    int o1 = orient(x1, y1, x2, y2, x3, y3), o2 = orient(x1, y1, x2, y2, x4, y4);
    int o3 = orient(x3, y3, x4, y4, x1, y1), o4 = orient(x3, y3, x4, y4, x2, y2);
    // Each segment has the other's ends on different sides. Segments on one line give four zeros
    // and fall through to the range tests: (0,0)-(4,0) meets (2,0)-(6,0) because x 2 lies between
    // 0 and 4.
    if (o1 != o2 && o3 != o4) return true;
    if (o1 == 0 && onSegment(x1, y1, x2, y2, x3, y3)) return true;
    if (o2 == 0 && onSegment(x1, y1, x2, y2, x4, y4)) return true;
    if (o3 == 0 && onSegment(x3, y3, x4, y4, x1, y1)) return true;
    if (o4 == 0 && onSegment(x3, y3, x4, y4, x2, y2)) return true;
    return false;
}

}  // namespace

// Only the edges are tested, so a segment wholly inside the polygon gives false.
bool Polygon_IntersectsSegment(const float* v, int32_t count, float x1, float y1, float x2, float y2) {
    int32_t n = count / 2;
    for (int32_t i = 0, j = n - 1; i < n; j = i++)
        if (SegmentsCross(x1, y1, x2, y2, v[2 * j], v[2 * j + 1], v[2 * i], v[2 * i + 1])) return true;
    return false;
}

// boundingBoxes[i] and polygons[i] describe the same slot, which the queries depend on, so both
// lists must grow together. Without updateAabb the earlier minimum and maximum stay in place.
void SkeletonBounds::Update(const Skeleton& skeleton, bool updateAabb) {
    boundingBoxes.clear();
    polygons.clear();
    for (const auto& slot : skeleton.slots) {
        if (!slot->attachment || slot->attachment->type != AttachmentType::BoundingBox) continue;
        const auto* box = static_cast<const BoundingBoxAttachment*>(slot->attachment);
        boundingBoxes.push_back(box);
        Polygon polygon;
        polygon.vertices.resize(size_t(box->worldVerticesLength));
        box->ComputeWorldVertices(*slot, 0, box->worldVerticesLength, polygon.vertices.data(), 0, 2);
        polygons.push_back(std::move(polygon));
    }
    if (updateAabb) UpdateAabb();
}

void SkeletonBounds::UpdateAabb() {
    bool any = false;
    for (const Polygon& p : polygons)
        for (size_t i = 0; i + 1 < p.vertices.size(); i += 2) {
            float x = p.vertices[i], y = p.vertices[i + 1];
            // The first vertex sets all four limits; starting from zero would pull the origin into
            // the box.
            if (!any) {
                minX = maxX = x, minY = maxY = y, any = true;
                continue;
            }
            minX = std::min(minX, x), maxX = std::max(maxX, x);
            minY = std::min(minY, y), maxY = std::max(maxY, y);
        }
    if (!any) minX = minY = maxX = maxY = 0;
}

// When boxes overlap, the first in the skeleton's slot order wins.
const BoundingBoxAttachment* SkeletonBounds::ContainsPoint(float x, float y) const {
    for (size_t i = 0; i < polygons.size(); ++i)
        if (Polygon_Contains(polygons[i].vertices.data(), int32_t(polygons[i].vertices.size()), x, y))
            return boundingBoxes[i];
    return nullptr;
}

const BoundingBoxAttachment* SkeletonBounds::IntersectsSegment(float x1, float y1, float x2, float y2) const {
    for (size_t i = 0; i < polygons.size(); ++i)
        if (Polygon_IntersectsSegment(polygons[i].vertices.data(), int32_t(polygons[i].vertices.size()), x1, y1, x2, y2))
            return boundingBoxes[i];
    return nullptr;
}

// ---- clipping ------------------------------------------------------------------------------

void SkeletonClipping::ClipStart(const Slot& slot, const ClippingAttachment& clip) {
    // One clip is active at a time; a further start is ignored until the current one ends.
    if (m_clipAttachment) return;
    int32_t n = clip.worldVerticesLength;
    // Fewer than three corners enclose nothing, so no clip begins.
    if (n < 6) return;
    m_polygon.assign(size_t(n), 0);
    clip.ComputeWorldVertices(slot, 0, n, m_polygon.data(), 0, 2);
    // Counter-clockwise, so "inside" is to the left of every edge.
    float area = 0;
    // Sums twice the signed area, with j starting at the last corner to close the outline. The
    // square (0,0), (0,1), (1,1), (1,0) gives -2, so its corners are reversed below.
    for (int32_t i = 0, j = n - 2; i < n; j = i, i += 2)
        area += m_polygon[size_t(j)] * m_polygon[size_t(i) + 1] - m_polygon[size_t(i)] * m_polygon[size_t(j) + 1];
    if (area < 0)
        for (int32_t i = 0, j = n - 2; i < j; i += 2, j -= 2) {
            std::swap(m_polygon[size_t(i)], m_polygon[size_t(j)]);
            std::swap(m_polygon[size_t(i) + 1], m_polygon[size_t(j) + 1]);
        }
    m_clipAttachment = &clip;
}

void SkeletonClipping::ClipEnd(const Slot& slot) {
    // A clip with a null endSlot never matches here and lasts until ClipEnd() is called without a
    // slot.
    if (m_clipAttachment && m_clipAttachment->endSlot == &slot.data) ClipEnd();
}

void SkeletonClipping::ClipEnd() {
    m_clipAttachment = nullptr;
    m_polygon.clear();
}

// triangleCount is the number of indices, three per triangle. Each call replaces the previous
// results, and with no clip active the triangles pass through uncut.
void SkeletonClipping::ClipTriangles(const float* vertices, const uint16_t* triangles, int32_t triangleCount,
                                     const float* uvs) {
    clippedVertices.clear();
    clippedUVs.clear();
    clippedTriangles.clear();
    struct P {
        float x, y, u, v;
    };
    std::vector<P> in, out;
    const size_t clipN = m_polygon.size() / 2;
    for (int32_t t = 0; t + 2 < triangleCount; t += 3) {
        in.clear();
        for (int k = 0; k < 3; ++k) {
            size_t i = triangles[t + k];
            in.push_back({vertices[2 * i], vertices[2 * i + 1], uvs[2 * i], uvs[2 * i + 1]});
        }
        // Sutherland-Hodgman against each edge of the (convex) clip polygon.
        for (size_t e = 0; e < clipN && !in.empty(); ++e) {
            float ax = m_polygon[2 * e], ay = m_polygon[2 * e + 1];
            float bx = m_polygon[2 * ((e + 1) % clipN)], by = m_polygon[2 * ((e + 1) % clipN) + 1];
            auto side = [&](const P& p) { return (bx - ax) * (p.y - ay) - (by - ay) * (p.x - ax); };
            out.clear();
            for (size_t i = 0; i < in.size(); ++i) {
                const P& cur = in[i];
                const P& prev = in[(i + in.size() - 1) % in.size()];
                float sc = side(cur), sp = side(prev);
                if ((sc >= 0) != (sp >= 0)) {
                    // The two sides differ in sign here, so the divisor is not zero. With sp -1
                    // and sc 3, f is 0.25, a quarter of the way from prev to cur. The crossing
                    // goes in before cur to keep the corners in order.
                    float f = sp / (sp - sc);
                    out.push_back({prev.x + (cur.x - prev.x) * f, prev.y + (cur.y - prev.y) * f,
                                   prev.u + (cur.u - prev.u) * f, prev.v + (cur.v - prev.v) * f});
                }
                if (sc >= 0) out.push_back(cur);
            }
            // The result of this edge is the input of the next, and after the last edge it is left
            // in in.
            std::swap(in, out);
        }
        if (in.size() < 3) continue;
        size_t base = clippedVertices.size() / 2;
        // Indices are 16-bit, so the first triangle that no longer fits ends the output, and those
        // after it are dropped too.
        if (base + in.size() > 65535) break;
        for (const P& p : in) {
            clippedVertices.push_back(p.x), clippedVertices.push_back(p.y);
            clippedUVs.push_back(p.u), clippedUVs.push_back(p.v);
        }
        // The clipped shape is convex, so a fan from its first corner covers it: five corners give
        // 0-1-2, 0-2-3 and 0-3-4.
        for (size_t k = 1; k + 1 < in.size(); ++k) {
            clippedTriangles.push_back(uint16_t(base));
            clippedTriangles.push_back(uint16_t(base + k));
            clippedTriangles.push_back(uint16_t(base + k + 1));
        }
    }
}

}  // namespace skel
