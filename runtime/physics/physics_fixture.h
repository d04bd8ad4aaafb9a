// Fixture definitions: reusable descriptions of one shape with its material
// and body settings, known to scripts by id and bound to instances. They
// belong to no world; their numbers are already in metres.
//
// A chain is kept as its point list and bound as two-sided edge segments,
// so a body rests on it from either side, whichever way it was drawn.
#pragma once

#include <box2d/box2d.h>

#include <cstdint>
#include <vector>

class CInstance;

enum class PhysicsShapeKind : int32_t { None = -1, Circle = 0, Edge = 1, Polygon = 2, Chain = 3 };

class CPhysicsFixture {
public:
    float m_linearDamping = 0;
    float m_angularDamping = 0;
    bool m_awake = true;
    bool m_kinematic = false;
    bool m_loop = false;
    // A box keeps no point list; a polygon or chain starts one of capacity 8.
    std::vector<b2Vec2> m_points;
    int32_t m_capacity = 0;
    bool m_hasPointList = false;
    int32_t m_id = 0;

    PhysicsShapeKind m_kind = PhysicsShapeKind::None;
    bool m_isBox = false;
    b2CircleShape m_circle;
    b2PolygonShape m_polygon;
    b2EdgeShape m_edge;

    float m_friction = 0.2f;
    float m_restitution = 0;
    float m_density = 0;
    bool m_sensor = false;
    uint32_t m_category = 1;
    uint32_t m_mask = 0xFFFF;
    int16_t m_group = 0;

    static CPhysicsFixture* Create();
    static CPhysicsFixture* Find(int32_t id);
    static bool Delete(int32_t id);
    // At shutdown; the ids go on counting.
    static void ClearTable();

    void SetCircleShape(float radius);
    void SetBoxShape(float halfWidth, float halfHeight);
    void SetEdgeShape(float x1, float y1, float x2, float y2);
    void SetPolygonShape();
    void SetChainShape(bool loop);
    // False when the point is refused (a full polygon; a circle, edge or box).
    bool AddPoint(float x, float y);
    void ReservePoints(int32_t capacity);
    // Makes the polygon match its points before a bind; false after the
    // error (too few points, or a polygon the library would refuse).
    bool FinishShape(const CInstance* instance);
    bool HasShape() const { return m_kind != PhysicsShapeKind::None; }

private:
    void DiscardShape();
};

// The segments a chain's points make: the consecutive pairs, and the closing
// one for a loop; coincident neighbours make none.
std::vector<b2EdgeShape> Physics_ChainEdges(const std::vector<b2Vec2>& points, bool loop);
// Whether the library accepts these points as a polygon, raising the
// condition it would assert when not ("count >= 3", "m_count >= 3",
// "area > b2_epsilon").
bool Physics_CheckPolygon(const std::vector<b2Vec2>& points);
