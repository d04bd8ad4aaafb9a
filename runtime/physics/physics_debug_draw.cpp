// Debug drawing: the world as the library sees it through its draw
// interface, and one body's shapes and joints walked by hand, both with the
// runtime's primitives in room pixels. Every operation leaves the draw
// colour as it found it.
#include "runtime/physics/physics_debug_draw.h"

#include <cmath>

#include "runtime/draw/draw_state.h"
#include "runtime/draw/shapes.h"
#include "runtime/physics/physics_world.h"

namespace {

// The library's 0..1 colour as the runtime's: each channel x 256, low byte.
int32_t ColourOf(const b2Color& c) {
    return GR_Make_Colour_RGB(int32_t(c.r * 256.0f) & 0xFF, int32_t(c.g * 256.0f) & 0xFF,
                              int32_t(c.b * 256.0f) & 0xFF);
}

// Sets a colour for one block and puts the previous one back on leaving it. The initialiser of
// saved runs before the constructor's body, so the old colour is read before the new one replaces
// it.
struct ColourScope {
    uint32_t saved = GR_Draw_Get_Colour();
    explicit ColourScope(int32_t colour) { GR_Draw_Set_Colour(colour); }
    ~ColourScope() { GR_Draw_Set_Colour(int32_t(saved)); }
};

// The library calls these methods with positions in metres, and each divides by m_scale to reach
// pixels: 5 metres at 0.1 land at 50. The scale is read on each call, so a changed one shows at
// the next draw. The world is borrowed, not owned, and must outlive this object.
class DebugRender : public b2Draw {
public:
    explicit DebugRender(const CPhysicsWorld* world) : m_world(world) {}

    void DrawPolygon(const b2Vec2* v, int32 count, const b2Color& colour) override {
        ColourScope scope(ColourOf(colour));
        const float s = m_world->m_scale;
        for (int32 i = 0; i < count; ++i) {
            const b2Vec2& a = v[i];
            const b2Vec2& b = v[(i + 1) % count];
            GR_Draw_Line(a.x / s, a.y / s, b.x / s, b.y / s);
        }
    }
    void DrawSolidPolygon(const b2Vec2* v, int32 count, const b2Color& colour) override {
        if (count <= 2) return;
        ColourScope scope(ColourOf(colour));
        const float s = m_world->m_scale;
        // A fan around vertex 0 gives count - 2 triangles: 4 points make 0-1-2 and 0-2-3. This
        // fills the outline exactly only when the polygon is convex.
        for (int32 i = 1; i + 1 < count; ++i)
            GR_Draw_Triangle(v[0].x / s, v[0].y / s, v[i].x / s, v[i].y / s, v[i + 1].x / s, v[i + 1].y / s, false);
    }
    void DrawCircle(const b2Vec2& centre, float radius, const b2Color& colour) override {
        ColourScope scope(ColourOf(colour));
        Ellipse(centre, radius, true);
    }
    void DrawSolidCircle(const b2Vec2& centre, float radius, const b2Vec2&, const b2Color& colour) override {
        ColourScope scope(ColourOf(colour));
        Ellipse(centre, radius, false);
    }
    void DrawSegment(const b2Vec2& p1, const b2Vec2& p2, const b2Color& colour) override {
        ColourScope scope(ColourOf(colour));
        const float s = m_world->m_scale;
        GR_Draw_Line(p1.x / s, p1.y / s, p2.x / s, p2.y / s);
    }
    void DrawTransform(const b2Transform& xf) override {
        const float s = m_world->m_scale;
        const b2Vec2 p = xf.p;
        const b2Vec2 x = p + 0.4f * xf.q.GetXAxis();
        const b2Vec2 y = p + 0.4f * xf.q.GetYAxis();
        {
            // The braces end this scope early, so the caller's colour is back before the second
            // axis saves it.
            ColourScope scope(255);
            GR_Draw_Line(p.x / s, p.y / s, x.x / s, x.y / s);
        }
        ColourScope scope(0xFF0000);
        GR_Draw_Line(p.x / s, p.y / s, y.x / s, y.y / s);
    }
    void DrawPoint(const b2Vec2& p, float size, const b2Color& colour) override {
        ColourScope scope(ColourOf(colour));
        const float s = m_world->m_scale;
        // The size is taken as pixels and only the centre is divided by the scale: x = 10 at 0.1
        // with size 4 spans 98 to 102.
        const float half = size * 0.5f;
        GR_Draw_Ellipse(p.x / s - half, p.y / s - half, p.x / s + half, p.y / s + half, false);
    }

private:
    void Ellipse(const b2Vec2& centre, float radius, bool outline) {
        const float s = m_world->m_scale;
        GR_Draw_Ellipse((centre.x - radius) / s, (centre.y - radius) / s, (centre.x + radius) / s,
                        (centre.y + radius) / s, outline);
    }
    const CPhysicsWorld* m_world;
};

// Takes pixels, so the mark stays 4 wide and 4 high whatever the world's scale.
void Cross(float x, float y) {
    GR_Draw_Line(x - 2, y - 2, x + 2, y + 2);
    GR_Draw_Line(x - 2, y + 2, x + 2, y - 2);
}

}  // namespace

std::unique_ptr<b2Draw> PhysicsDebugRender_Create(const CPhysicsWorld* world) {
    return std::make_unique<DebugRender>(world);
}

// Translated bit by bit because the library numbers some of its flags differently. For example, 67
// is 64 + 2 + 1 and asks for pairs, joints and shapes. Bits not tested here, such as 16 and 32,
// are dropped.
uint32 PhysicsDebug_LibraryFlags(uint32_t flags) {
    uint32 bits = 0;
    if (flags & 1) bits |= b2Draw::e_shapeBit;
    if (flags & 2) bits |= b2Draw::e_jointBit;
    if (flags & 4) bits |= b2Draw::e_centerOfMassBit;
    if (flags & 8) bits |= b2Draw::e_aabbBit;
    if (flags & 64) bits |= b2Draw::e_pairBit;
    return bits;
}

// The factor is pixels per metre, the inverse of the world's scale. No colour is set here, so the
// current draw colour is used. Shapes other than circles and polygons are passed over.
void PhysicsDebug_DrawBody(const b2Body* body, float factor) {
    if (!body) return;
    for (const b2Fixture* fixture = body->GetFixtureList(); fixture; fixture = fixture->GetNext()) {
        const b2Shape* shape = fixture->GetShape();
        if (shape->GetType() == b2Shape::e_circle) {
            const auto* circle = static_cast<const b2CircleShape*>(shape);
            const b2Vec2 c = body->GetWorldPoint(circle->m_p);
            const float r = circle->m_radius;
            GR_Draw_Ellipse((c.x - r) * factor, (c.y - r) * factor, (c.x + r) * factor, (c.y + r) * factor, true);
        } else if (shape->GetType() == b2Shape::e_polygon) {
            const auto* polygon = static_cast<const b2PolygonShape*>(shape);
            for (int32 i = 0; i < polygon->m_count; ++i) {
                const b2Vec2 a = body->GetWorldPoint(polygon->m_vertices[i]);
                const b2Vec2 b = body->GetWorldPoint(polygon->m_vertices[(i + 1) % polygon->m_count]);
                GR_Draw_Line(a.x * factor, a.y * factor, b.x * factor, b.y * factor);
            }
        }
    }
    // The list holds the joints attached to this body, so a joint is drawn again when its other
    // body is.
    for (const b2JointEdge* edge = body->GetJointList(); edge; edge = edge->next) {
        const b2Joint* joint = edge->joint;
        const b2Vec2 a = joint->GetAnchorA(), b = joint->GetAnchorB();
        switch (joint->GetType()) {
            case e_revoluteJoint:
                Cross(a.x * factor, a.y * factor);
                break;
            case e_prismaticJoint:
                GR_Draw_Line(a.x * factor, a.y * factor, body->GetPosition().x * factor,
                             body->GetPosition().y * factor);
                break;
            case e_distanceJoint:
                GR_Draw_Line(a.x * factor, a.y * factor, b.x * factor, b.y * factor);
                break;
            case e_pulleyJoint: {
                const auto* pulley = static_cast<const b2PulleyJoint*>(joint);
                // Each body of a pulley has its own anchor and ground anchor, so the side
                // belonging to this body is found first; the second line then joins the two ground
                // anchors. The const_cast is there because GetBodyA is not a const method.
                const bool isA = const_cast<b2Joint*>(joint)->GetBodyA() == body;
                const b2Vec2 anchor = isA ? a : b;
                const b2Vec2 ground = isA ? pulley->GetGroundAnchorA() : pulley->GetGroundAnchorB();
                GR_Draw_Line(anchor.x * factor, anchor.y * factor, ground.x * factor, ground.y * factor);
                GR_Draw_Line(pulley->GetGroundAnchorA().x * factor, pulley->GetGroundAnchorA().y * factor,
                             pulley->GetGroundAnchorB().x * factor, pulley->GetGroundAnchorB().y * factor);
                break;
            }
            default:
                break;
        }
    }
}
