// Geometry over a posed skeleton: the bounding-box attachments as world
// polygons with their axis-aligned box, and the clipping of triangles by a
// clipping attachment's polygon.
#pragma once

#include <cstdint>
#include <vector>

#include "runtime/skeleton/skeleton_data.h"

namespace skel {

class Skeleton;
class Slot;

class SkeletonBounds {
public:
    // The world polygons of every slot that shows a bounding box, in slot
    // order, and (with updateAabb) the box round them.
    void Update(const Skeleton& skeleton, bool updateAabb);
    void UpdateAabb();
    // The first bounding box whose polygon holds the point; null for none.
    const BoundingBoxAttachment* ContainsPoint(float x, float y) const;
    // The first bounding box with an edge (closing edge included) that the
    // segment crosses; null for none.
    const BoundingBoxAttachment* IntersectsSegment(float x1, float y1, float x2, float y2) const;

    struct Polygon {
        std::vector<float> vertices;  // x, y pairs
    };
    std::vector<const BoundingBoxAttachment*> boundingBoxes;
    std::vector<Polygon> polygons;
    float minX = 0, minY = 0, maxX = 0, maxY = 0;
};

// Whether the point lies inside the polygon (x, y pairs), by the even-odd rule.
bool Polygon_Contains(const float* vertices, int32_t count, float x, float y);
// Whether the segment crosses any edge of the polygon, closing edge included.
bool Polygon_IntersectsSegment(const float* vertices, int32_t count, float x1, float y1, float x2, float y2);

class SkeletonClipping {
public:
    // Starts clipping by the slot's clipping attachment (its world polygon).
    void ClipStart(const Slot& slot, const ClippingAttachment& clip);
    // Ends clipping when the slot is the clip's end slot.
    void ClipEnd(const Slot& slot);
    void ClipEnd();
    bool IsClipping() const { return m_clipAttachment != nullptr; }
    // Clips the triangles (vertex x, y and u, v pairs, 16-bit indices) into
    // clippedVertices, clippedUVs and clippedTriangles.
    void ClipTriangles(const float* vertices, const uint16_t* triangles, int32_t triangleCount, const float* uvs);

    std::vector<float> clippedVertices;
    std::vector<float> clippedUVs;
    std::vector<uint16_t> clippedTriangles;

private:
    const ClippingAttachment* m_clipAttachment = nullptr;
    std::vector<float> m_polygon;  // counter-clockwise
};

}  // namespace skel
