// Every shape builtin, called as compiled code calls it, draws the pixels it
// should: filled and outlined, in the draw colour or its own colours, opaque
// and translucent. Pixels are read back from the screen texture.
#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <set>

#include "runtime/core/memory_manager.h"
#include "runtime/draw/shapes.h"
#include "runtime/draw/tests/draw_test_support.h"
#include "runtime/gfx/matrix.h"
#include "runtime/gfx/native_texture.h"
#include "runtime/gfx/vertex_batch.h"

namespace {

// The colour word of a source colour at an alpha over a destination word.
uint32_t Blend(uint32_t bgr, double alpha, uint32_t under) {
    uint32_t out = 0xFF000000u;
    for (int shift = 0; shift <= 16; shift += 8) {
        double c = ((bgr >> shift) & 0xFF) * alpha + ((under >> shift) & 0xFF) * (1.0 - alpha);
        out |= uint32_t(std::lround(c)) << shift;
    }
    return out;
}

// A different colour from every case's, so a shape that ignores its own
// colours shows it.
constexpr int32_t kOtherColour = 0x804020;

struct Shape {
    const char* name;
    bool hasOutline;
    // Draws the shape in colour c (a BGR colour) with the given outline flag.
    std::function<void(DrawTest&, double c, double outline)> draw;
    int insideX, insideY;  // lit when filled, dark when outlined
    int edgeX, edgeY;      // lit either way (for thin shapes: a point of the shape lit once)
    bool overWhite = false;  // drawn over a white part of itself (the button)
};

std::vector<Shape> Shapes() {
    auto plain = [](const char* name, std::vector<double> args, bool withOutline) {
        return [name, args, withOutline](DrawTest& t, double c, double outline) {
            t.Call("draw_set_colour", {RValue(c)});
            std::vector<RValue> a;
            for (double v : args) a.emplace_back(v);
            if (withOutline) a.emplace_back(outline);
            t.Call(name, a);
        };
    };
    // Own colours: the draw colour is set to another one first. -1 in args
    // stands for the case's colour.
    auto coloured = [](const char* name, std::vector<double> args, bool withOutline) {
        return [name, args, withOutline](DrawTest& t, double c, double outline) {
            t.Call("draw_set_colour", {RValue(double(kOtherColour))});
            std::vector<RValue> a;
            for (double v : args) a.emplace_back(v == -1 ? c : v);
            if (withOutline) a.emplace_back(outline);
            t.Call(name, a);
        };
    };
    return {
        {"rectangle", true, plain("draw_rectangle", {10, 10, 40, 36}, true), 25, 23, 10, 23},
        {"rectangle_colour", true, coloured("draw_rectangle_colour", {10, 10, 40, 36, -1, -1, -1, -1}, true), 25, 23,
         10, 23},
        {"roundrect", true, plain("draw_roundrect", {10, 10, 40, 36}, true), 25, 23, 11, 23},
        {"roundrect_colour_ext", true, coloured("draw_roundrect_colour_ext", {10, 10, 40, 36, 6, 6, -1, -1}, true),
         25, 23, 11, 23},
        {"triangle", true, plain("draw_triangle", {10, 10, 50, 10, 10, 40}, true), 18, 18, 30, 11},
        {"triangle_colour", true, coloured("draw_triangle_colour", {10, 10, 50, 10, 10, 40, -1, -1, -1}, true), 18, 18,
         30, 11},
        {"circle", true, plain("draw_circle", {30, 24, 14}, true), 31, 25, 44, 25},
        {"circle_colour", true, coloured("draw_circle_colour", {30, 24, 14, -1, -1}, true), 31, 25, 44, 25},
        {"ellipse", true, plain("draw_ellipse", {10, 10, 50, 38}, true), 31, 25, 50, 25},
        {"ellipse_colour", true, coloured("draw_ellipse_colour", {10, 10, 50, 38, -1, -1}, true), 31, 25, 50, 25},
        {"healthbar", false, coloured("draw_healthbar", {10, 10, 50, 30, 100, 0, -1, -1, 0, 0, 0}, false), 30, 20, 30,
         20},
        {"button", false, plain("draw_button", {10, 10, 50, 38, 1}, false), 20, 18, 20, 18, true},
        {"line", false, plain("draw_line", {10, 24, 50, 24}, false), 30, 24, 30, 24},
        {"line_colour", false, coloured("draw_line_colour", {10, 24, 50, 24, -1, -1}, false), 30, 24, 30, 24},
        {"line_width", false, plain("draw_line_width", {10, 24, 50, 24, 6}, false), 30, 25, 30, 25},
        {"line_width_colour", false, coloured("draw_line_width_colour", {10, 24, 50, 24, 6, -1, -1}, false), 30, 25,
         30, 25},
        {"point", false, plain("draw_point", {20, 20}, false), 20, 20, 20, 20},
        {"point_colour", false, coloured("draw_point_colour", {20, 20, -1}, false), 20, 20, 20, 20},
        // A pixel of the head off the shaft.
        {"arrow", false, plain("draw_arrow", {10, 24, 50, 24, 12}, false), 44, 23, 44, 23},
        {"primitive", true,
         [](DrawTest& t, double c, double outline) {
             t.Call("draw_set_colour", {RValue(c)});
             t.Call("draw_primitive_begin", {RValue(outline != 0 ? 3.0 : 4.0)});
             // Script-built primitives take no offset: an outline goes through
             // pixel centres, a fill has its edges between pixels.
             const double points[][2] = {{10, 10}, {50, 10}, {10, 40}, {10, 10}}, h = outline != 0 ? 0.5 : 0.0;
             for (int i = 0; i < (outline != 0 ? 4 : 3); ++i)
                 t.Call("draw_vertex", {RValue(points[i][0] + h), RValue(points[i][1] + h)});
             t.Call("draw_primitive_end");
         },
         18, 18, 30, 10},
        {"primitive_colour", true,
         [](DrawTest& t, double c, double outline) {
             t.Call("draw_set_colour", {RValue(double(kOtherColour))});
             double alpha = GR_Draw_Get_Alpha();
             t.Call("draw_primitive_begin", {RValue(outline != 0 ? 3.0 : 4.0)});
             const double points[][2] = {{10, 10}, {50, 10}, {10, 40}, {10, 10}}, h = outline != 0 ? 0.5 : 0.0;
             for (int i = 0; i < (outline != 0 ? 4 : 3); ++i)
                 t.Call("draw_vertex_colour",
                        {RValue(points[i][0] + h), RValue(points[i][1] + h), RValue(c), RValue(alpha)});
             t.Call("draw_primitive_end");
         },
         18, 18, 30, 10},
    };
}

using PrimitivesTest = DrawTest;

TEST_F(PrimitivesTest, EveryShapeFilledAndOutlinedInEveryColourAndAlpha) {
    struct Paint {
        int32_t colour;
        double alpha;
    };
    const Paint paints[] = {{0x0000FF, 1.0}, {0x00FF00, 0.5}, {0xFFFFFF, 0.25}};
    for (const Shape& shape : Shapes())
        for (const Paint& paint : paints)
            for (bool outline : {false, true}) {
                if (outline && !shape.hasOutline) continue;
                SCOPED_TRACE(std::string(shape.name) + (outline ? " outline" : " filled") + " colour " +
                             std::to_string(paint.colour) + " alpha " + std::to_string(paint.alpha));
                Call("draw_clear", {RValue(0.0)});
                Call("draw_set_alpha", {RValue(paint.alpha)});
                shape.draw(*this, double(paint.colour), outline ? 1.0 : 0.0);
                // The alpha as the drawing state stores it: a byte.
                double a = Alpha_ToByte(float(paint.alpha)) / 255.0;
                uint32_t under = shape.overWhite ? Blend(0xFFFFFF, a, kBlack) : kBlack;
                uint32_t expected = Blend(uint32_t(paint.colour), a, under);
                EXPECT_TRUE(RgbNear(shape.edgeX, shape.edgeY, expected)) << "edge";
                if (outline) {
                    EXPECT_TRUE(RgbNear(shape.insideX, shape.insideY, kBlack)) << "inside of an outline";
                } else if (shape.hasOutline) {  // thin shapes are checked at their edge alone
                    EXPECT_TRUE(RgbNear(shape.insideX, shape.insideY, expected)) << "inside";
                }
                Call("draw_set_alpha", {RValue(1.0)});
            }
}

// The pixels a drawing lit, as (x, y) pairs.
using PixelSet = std::set<std::pair<int, int>>;

// The pixels of a set with a 4-neighbour outside it.
PixelSet Border(const PixelSet& set) {
    PixelSet out;
    for (const auto& [x, y] : set)
        if (!set.count({x - 1, y}) || !set.count({x + 1, y}) || !set.count({x, y - 1}) || !set.count({x, y + 1}))
            out.insert({x, y});
    return out;
}

// Left, top, right and bottom of a set.
std::array<int, 4> Bounds(const PixelSet& set) {
    std::array<int, 4> b{1 << 20, 1 << 20, -1, -1};
    for (const auto& [x, y] : set) b = {std::min(b[0], x), std::min(b[1], y), std::max(b[2], x), std::max(b[3], y)};
    return b;
}

class ThinShapesTest : public DrawTest {
protected:
    // What a drawing in white lit on a black screen.
    PixelSet Lit(const std::function<void()>& draw) {
        Call("draw_clear", {RValue(0.0)});
        Call("draw_set_colour", {RValue(double(0xFFFFFF))});
        draw();
        int32_t format = 0;
        uint8_t* pixels = Graphics::ReadScreenPixels(0, 0, kWidth, kHeight, &format);
        PixelSet lit;
        EXPECT_NE(pixels, nullptr);
        if (!pixels) return lit;
        for (int32_t y = 0; y < kHeight; ++y)
            for (int32_t x = 0; x < kWidth; ++x) {
                const uint8_t* p = pixels + (size_t(y) * kWidth + size_t(x)) * 4;
                if (p[0] | p[1] | p[2]) lit.insert({x, y});
            }
        MemoryManager::Free(pixels);
        return lit;
    }
};

// A point lights the pixel it names, a line the pixels between its ends, and
// an outline the edge pixels of the same shape filled: never a pixel beside.
TEST_F(ThinShapesTest, PointsLinesAndOutlinesLightTheirOwnPixels) {
    EXPECT_EQ(Lit([&] { Call("draw_point", Args({20, 30})); }), (PixelSet{{20, 30}}));
    EXPECT_EQ(Lit([&] { Call("draw_point_colour", Args({3, 4, 0xFFFFFF})); }), (PixelSet{{3, 4}}));

    PixelSet row = Lit([&] { Call("draw_line", Args({5, 7, 40, 7})); });
    ASSERT_FALSE(row.empty());
    EXPECT_EQ(Bounds(row)[1], 7);
    EXPECT_EQ(Bounds(row)[3], 7);
    EXPECT_EQ(Bounds(row)[0], 5);
    EXPECT_GE(row.size(), 35u);
    PixelSet column = Lit([&] { Call("draw_line", Args({12, 3, 12, 40})); });
    ASSERT_FALSE(column.empty());
    EXPECT_EQ(Bounds(column)[0], 12);
    EXPECT_EQ(Bounds(column)[2], 12);
    EXPECT_EQ(Bounds(column)[1], 3);

    // Rectangles, whole and fractional corners, one pixel wide, swapped.
    for (const auto& r : std::vector<std::array<double, 4>>{
             {10, 5, 29, 24}, {40, 10, 59, 29}, {3.3, 2.6, 20.7, 9.2}, {30, 5, 30, 20}, {29, 24, 10, 5}}) {
        SCOPED_TRACE(std::to_string(r[0]) + "," + std::to_string(r[1]) + "," + std::to_string(r[2]) + "," +
                     std::to_string(r[3]));
        PixelSet filled = Lit([&] { Call("draw_rectangle", Args({r[0], r[1], r[2], r[3], 0})); });
        PixelSet outline = Lit([&] { Call("draw_rectangle", Args({r[0], r[1], r[2], r[3], 1})); });
        ASSERT_FALSE(filled.empty());
        EXPECT_EQ(outline, Border(filled));
    }
    PixelSet whole = Lit([&] { Call("draw_rectangle", Args({40, 10, 59, 29, 0})); });
    EXPECT_EQ(Bounds(whole), (std::array<int, 4>{40, 10, 59, 29}));

    // Round shapes: the outline stays on the filled shape and reaches its
    // extremes on every side.
    struct Round {
        const char* name;
        std::function<void(double outline)> draw;
    } const rounds[] = {
        {"circle", [&](double o) { Call("draw_circle", Args({30, 24, 14, o})); }},
        {"ellipse", [&](double o) { Call("draw_ellipse", Args({10, 10, 50, 38, o})); }},
        {"roundrect", [&](double o) { Call("draw_roundrect", Args({10, 10, 40, 36, o})); }},
        {"triangle", [&](double o) { Call("draw_triangle", Args({10, 10, 50, 10, 10, 40, o})); }},
    };
    for (const Round& shape : rounds) {
        SCOPED_TRACE(shape.name);
        PixelSet filled = Lit([&] { shape.draw(0); });
        PixelSet outline = Lit([&] { shape.draw(1); });
        ASSERT_FALSE(outline.empty());
        std::array<int, 4> bounds = Bounds(outline), fill = Bounds(filled);
        // The triangle's sharp bottom corner ends its outline half a pixel
        // above the fill's last row.
        if (std::string(shape.name) == "triangle") bounds[3] = fill[3];
        EXPECT_EQ(bounds, fill);
        for (const auto& p : outline) EXPECT_TRUE(filled.count(p)) << p.first << "," << p.second << " outside the fill";
    }
}

// A line wholly beyond one edge of the target lights nothing and is left
// out of the batch; one reaching inside is drawn.
TEST_F(ThinShapesTest, ALineBeyondAnEdgeIsLeftOut) {
    struct Beyond {
        std::array<double, 4> line;
        bool batched;
    } const beyond[] = {
        {{kWidth, 0, kWidth, kHeight}, false},      // the column just past the right edge
        {{0, kHeight, kWidth, kHeight}, false},     // the row just below
        {{-3, 0, -3, kHeight}, false},              // left of the target
        {{-3, -4, kWidth + 5, -2}, false},          // above it, across its width
        {{kWidth, 0, kWidth - 1, kHeight}, true},   // one end inside
        {{-3, 5, kWidth + 5, 5}, true},             // across it
    };
    for (const Beyond& b : beyond) {
        SCOPED_TRACE(std::to_string(b.line[0]) + "," + std::to_string(b.line[1]) + " to " +
                     std::to_string(b.line[2]) + "," + std::to_string(b.line[3]));
        Graphics::Flush();
        GR_Draw_Line(float(b.line[0]), float(b.line[1]), float(b.line[2]), float(b.line[3]));
        EXPECT_EQ(Graphics::BatchVertexCount(), b.batched ? 2 : 0);
        Graphics::Flush();
        if (!b.batched) {
            EXPECT_TRUE(Lit([&] { Call("draw_line", Args({b.line[0], b.line[1], b.line[2], b.line[3]})); }).empty());
        }
    }
}

// A polygon of few sides leaves dark what a round circle covers.
TEST_F(PrimitivesTest, CirclePrecisionShapesTheCircle) {
    struct Case {
        int32_t asked, kept;
        bool cornerLit;  // a point inside the circle but outside the square of four sides
    } cases[] = {{1, 4, false}, {4, 4, false}, {30, 28, true}, {64, 64, true}, {65, 64, true}, {1000, 64, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.asked);
        Call("draw_clear", {RValue(0.0)});
        Call("draw_set_circle_precision", {RValue(double(c.asked))});
        EXPECT_EQ(double(Call("draw_get_circle_precision")), c.kept);
        // The table closes: its last entry repeats the first.
        EXPECT_FLOAT_EQ(GR_Draw_Cos_Table()[c.kept], GR_Draw_Cos_Table()[0]);
        EXPECT_NEAR(GR_Draw_Sin_Table()[c.kept], 0.0f, 1e-5f);
        Call("draw_set_colour", {RValue(double(0xFFFFFF))});
        Call("draw_circle", Args({31, 23, 16, 0}));
        EXPECT_TRUE(Near(ScreenPixel(32, 24), kWhite)) << "centre";
        EXPECT_EQ(Near(ScreenPixel(32 + 9, 24 + 9), kWhite), c.cornerLit);
    }
}

// A filled ellipse reaches the GPU as a fan of shared rim points: its pixels
// are exactly those of its triangles (centre, rim i, rim i + 1) sent whole.
TEST_F(PrimitivesTest, FilledEllipseLightsExactlyItsTriangles) {
    constexpr int32_t kW = 34, kH = 26;
    auto frame = [&] {
        Graphics::Flush();
        std::vector<uint32_t> pixels;
        for (int32_t y = 0; y < kH; ++y)
            for (int32_t x = 0; x < kW; ++x) {
                Rgba p = ScreenPixel(x, y);
                pixels.push_back(uint32_t(p.r) | uint32_t(p.g) << 8 | uint32_t(p.b) << 16);
            }
        return pixels;
    };
    const uint32_t centre = 0xFF00FF00u, edge = 0xFF0000FFu;
    for (int32_t precision : {8, 64}) {
        SCOPED_TRACE(precision);
        GR_Draw_Set_Circle_Precision(precision);
        Call("draw_clear", {RValue(0.0)});
        GR_Draw_Ellipse_Colours(3, 5, 29.5f, 21, centre, edge, false);
        const std::vector<uint32_t> fan = frame();
        Call("draw_clear", {RValue(0.0)});
        const float cx = 16.25f + g_PrimitiveOffsetX, cy = 13 + g_PrimitiveOffsetY, rx = 13.25f, ry = 8;
        const float* cosT = GR_Draw_Cos_Table();
        const float* sinT = GR_Draw_Sin_Table();
        auto* v = static_cast<Vertex16*>(
            Graphics::AllocVerts(PRIM_TRIANGLELIST, GR_Primitive_Texture(), VertexKind::Untextured, 3 * precision));
        const float z = GR_Draw_Get_Depth();
        for (int32_t i = 0; i < precision; ++i) {
            v[3 * i] = Vertex16{cx, cy, z, centre};
            v[3 * i + 1] = Vertex16{cx + rx * cosT[i], cy + ry * sinT[i], z, edge};
            v[3 * i + 2] = Vertex16{cx + rx * cosT[i + 1], cy + ry * sinT[i + 1], z, edge};
        }
        const std::vector<uint32_t> list = frame();
        int32_t lit = 0, differing = 0;
        for (size_t i = 0; i < fan.size(); ++i) {
            lit += fan[i] != 0;
            differing += fan[i] != list[i];
        }
        EXPECT_GT(lit, 200);
        EXPECT_EQ(differing, 0);
    }
}

// Vertices as the batch receives them, for the exact geometry.
class ShapeVerticesTest : public DrawTest {
protected:
    void SetUp() override {
        DrawTest::SetUp();
        Graphics::Flush();
    }
    template <typename V>
    const V* Batched() { return static_cast<const V*>(Graphics::BatchVertices()); }
};

TEST_F(ShapeVerticesTest, RectangleTakesTheOffsetOnItsSecondCornerAndClosesItsFan) {
    GR_Draw_Rectangle(10, 10, 20, 20, false);
    ASSERT_EQ(Graphics::BatchVertexCount(), 5);
    const float expected[5][2] = {{10, 10}, {21.01f, 10}, {21.01f, 21.01f}, {10, 21.01f}, {10, 10}};
    for (int i = 0; i < 5; ++i) {
        EXPECT_FLOAT_EQ(Batched<Vertex24>()[i].x, expected[i][0]) << i;
        EXPECT_FLOAT_EQ(Batched<Vertex24>()[i].y, expected[i][1]) << i;
    }
    Graphics::Flush();
    GR_Draw_Rectangle(20, 20, 10, 10, false);  // swapped after offsetting
    EXPECT_FLOAT_EQ(Batched<Vertex24>()[0].x, 11.0f);
    EXPECT_FLOAT_EQ(Batched<Vertex24>()[1].x, 20.01f);
}

TEST_F(ShapeVerticesTest, CircleVertexCountsFollowThePrecision) {
    GR_Draw_Set_Circle_Precision(4);
    GR_Draw_Circle(10, 10, 5, false);
    // The centre, then the rim from the table's first entry to its last.
    ASSERT_EQ(Graphics::BatchVertexCount(), 4 + 2);
    const Vertex16* fan = static_cast<const Vertex16*>(Graphics::BatchVertices());
    EXPECT_FLOAT_EQ(fan[0].x, 11.0f);
    EXPECT_FLOAT_EQ(fan[1].x, 16.0f);
    EXPECT_FLOAT_EQ(fan[5].x, 11.0f + 5.0f * GR_Draw_Cos_Table()[4]);
    EXPECT_FLOAT_EQ(fan[5].y, 11.0f + 5.0f * GR_Draw_Sin_Table()[4]);
    Graphics::Flush();
    GR_Draw_Circle(10, 10, 5, true);
    EXPECT_EQ(Graphics::BatchVertexCount(), 5);
    Graphics::Flush();
    GR_Draw_Set_Circle_Precision(24);
    GR_Draw_RoundRect(0, 0, 30, 20, 8, 8, false);
    EXPECT_EQ(Graphics::BatchVertexCount(), 24 + 6);
}

// A circle of one colour drops the rim points whose triangles light no pixel
// of their own: it lights exactly the pixels of its whole fan sent as
// triangles, at any radius, place within a pixel and transform, with fewer
// triangles where the rim is small.
TEST_F(ShapeVerticesTest, ACircleOfOneColourLightsTheWholeFansPixelsWithFewerTriangles) {
    constexpr int32_t kPrecision = 64;
    const uint32_t colour = 0xFF20C0E0u;
    struct Case {
        const char* what;
        float x, y, r;
        float scale, turn;  // a world transform about the circle's centre; a scale below 0 mirrors x
        bool fewer;          // fewer triangles than the whole fan
    } cases[] = {
        {"radius 10 on a pixel", 30, 22, 10, 1, 0, true},
        {"radius 10 off a pixel", 30.37f, 21.81f, 10, 1, 0, true},
        {"radius 2.5", 10.5f, 9.25f, 2.5f, 1, 0, true},
        {"radius 0.4", 50.4f, 40.6f, 0.4f, 1, 0, true},
        {"radius 21", 31.2f, 23.9f, 21, 1, 0, true},
        {"scaled and turned", 30, 22, 8, 1.7f, 0.6f, true},
        {"mirrored", 30.6f, 22.2f, 9, -1.3f, 0.2f, true},
        {"larger than the trimming takes", 32, 24, 60, 1, 0, false},
    };
    auto frame = [&] {
        Graphics::Flush();
        std::vector<uint32_t> pixels;
        for (int32_t y = 0; y < kHeight; ++y)
            for (int32_t x = 0; x < kWidth; ++x) {
                Rgba p = ScreenPixel(x, y);
                pixels.push_back(uint32_t(p.r) | uint32_t(p.g) << 8 | uint32_t(p.b) << 16);
            }
        return pixels;
    };
    GR_Draw_Set_Circle_Precision(kPrecision);
    Call("draw_set_colour", {RValue(double(colour & 0xFFFFFF))});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const float cx = c.x + g_PrimitiveOffsetX, cy = c.y + g_PrimitiveOffsetY;
        Matrix world;
        Matrix_Identity(world);
        const float co = std::fabs(c.scale) * std::cos(c.turn), si = std::fabs(c.scale) * std::sin(c.turn);
        world.m[0] = c.scale < 0 ? -co : co, world.m[1] = si, world.m[4] = -si, world.m[5] = co;
        world.m[12] = cx - (cx * world.m[0] + cy * world.m[4]), world.m[13] = cy - (cx * world.m[1] + cy * world.m[5]);
        Graphics::SetMatrix(MATRIX_WORLD, world);
        Call("draw_clear", {RValue(0.0)});
        Graphics::Flush();
        GR_Draw_Circle(c.x, c.y, c.r, false);
        // A fan alone in its batch keeps just the points it draws.
        const int32_t triangles = Graphics::BatchVertexCount() - 2;
        EXPECT_EQ(triangles < kPrecision, c.fewer) << triangles;
        const Vertex16* fan = Batched<Vertex16>();
        for (int32_t i = 1; i <= triangles; ++i)
            EXPECT_TRUE(fan[i].x != fan[i + 1].x || fan[i].y != fan[i + 1].y) << "point " << i << " repeated";
        const std::vector<uint32_t> trimmed = frame();
        Call("draw_clear", {RValue(0.0)});
        Graphics::Flush();
        const float* cosT = GR_Draw_Cos_Table();
        const float* sinT = GR_Draw_Sin_Table();
        auto* v = static_cast<Vertex16*>(
            Graphics::AllocVerts(PRIM_TRIANGLELIST, GR_Primitive_Texture(), VertexKind::Untextured, 3 * kPrecision));
        const float z = GR_Draw_Get_Depth();
        for (int32_t i = 0; i < kPrecision; ++i) {
            v[3 * i] = Vertex16{cx, cy, z, colour};
            v[3 * i + 1] = Vertex16{cx + c.r * cosT[i], cy + c.r * sinT[i], z, colour};
            v[3 * i + 2] = Vertex16{cx + c.r * cosT[i + 1], cy + c.r * sinT[i + 1], z, colour};
        }
        const std::vector<uint32_t> whole = frame();
        int32_t lit = 0, differing = 0;
        for (size_t i = 0; i < whole.size(); ++i) {
            lit += whole[i] != 0;
            differing += whole[i] != trimmed[i];
        }
        EXPECT_GT(lit, 0);
        EXPECT_EQ(differing, 0);
        Matrix_Identity(world);
        Graphics::SetMatrix(MATRIX_WORLD, world);
    }
}

// Circles of many sizes in one frame, filled and outlined, opaque and
// translucent, one colour and two, share their batches with fans of other
// sizes: the frame is the one of every filled circle sent whole as
// triangles, byte for byte.
TEST_F(ShapeVerticesTest, CirclesOfManySizesInOneFrameLightWhatTheirWholeFansLight) {
    constexpr int32_t kW = 320, kH = 240;
    struct Shape {
        float x, y, r;
        double alpha;
        bool outline;
        uint32_t centre;  // a colour of its own at the centre, else 0
    } shapes[] = {
        {20.5f, 20, 1, 1, false, 0},      {30, 20.25f, 2, 1, false, 0},    {40.7f, 21, 3, 1, false, 0},
        {70.37f, 30.81f, 10, 1, false, 0}, {120, 90, 40, 1, false, 0},     {45, 24, 10, 1, true, 0},
        {20, 60.5f, 3, 1, false, 0},       {200.5f, 120.2f, 60, 1, false, 0}, {90, 40, 10, 0.5, false, 0},
        {100.2f, 45.6f, 10, 0.5, false, 0}, {60, 200, 150, 0.5, false, 0},  {20, 80, 2, 0.5, false, 0},
        {140, 100, 40, 0.5, true, 0},     {30, 120, 10, 1, false, 0x00FF00}, {31, 125, 1, 1, false, 0},
        {280.6f, 30.3f, 40, 0.5, false, 0}, {300, 220, 10, 1, false, 0},    {10.5f, 230.5f, 1, 0.5, false, 0},
    };
    const int32_t surface = int32_t(double(Call("surface_create", Args({kW, kH}))));
    GR_Draw_Set_Circle_Precision(64);
    const float* cosT = GR_Draw_Cos_Table();
    const float* sinT = GR_Draw_Sin_Table();
    auto frame = [&](bool whole) -> std::vector<uint8_t> {
        EXPECT_EQ(double(Call("surface_set_target", {RValue(double(surface))})), 1.0);
        Call("draw_clear", {RValue(0.0)});
        uint32_t rgb = 0x2040E0;
        for (const Shape& s : shapes) {
            rgb = (rgb * 2654435761u + 0x9E3779B9u) & 0xFFFFFF;
            Call("draw_set_colour", {RValue(double(rgb))});
            Call("draw_set_alpha", {RValue(s.alpha)});
            if (!whole || s.outline) {
                if (s.centre)
                    GR_Draw_Circle_Colour(s.x, s.y, s.r, int32_t(s.centre), int32_t(rgb), s.outline);
                else
                    GR_Draw_Circle(s.x, s.y, s.r, s.outline);
                continue;
            }
            // The circle's own centre and radius, reckoned as it reckons them.
            const float x1 = s.x - s.r, x2 = s.x + s.r;
            const float r = std::fabs(x1 - x2) / 2.0f;
            const float cx = (x1 + x2) / 2.0f + g_PrimitiveOffsetX;
            const float cy = ((s.y - s.r) + (s.y + s.r)) / 2.0f + g_PrimitiveOffsetY;
            const uint32_t alpha = GR_Draw_Get_Colour() >> 24;
            const uint32_t edge = Colour_CombineAlpha(rgb, alpha);
            const uint32_t centre = s.centre ? Colour_CombineAlpha(s.centre, alpha) : edge;
            auto* v = static_cast<Vertex16*>(
                Graphics::AllocVerts(PRIM_TRIANGLELIST, GR_Primitive_Texture(), VertexKind::Untextured, 3 * 64));
            if (!v) return {};
            const float z = GR_Draw_Get_Depth();
            for (int32_t i = 0; i < 64; ++i) {
                v[3 * i] = Vertex16{cx, cy, z, centre};
                v[3 * i + 1] = Vertex16{cx + r * cosT[i], cy + r * sinT[i], z, edge};
                v[3 * i + 2] = Vertex16{cx + r * cosT[i + 1], cy + r * sinT[i + 1], z, edge};
            }
        }
        Graphics::Flush();
        Call("surface_reset_target");
        uint8_t* pixels = GR_Surface_Read_Part(surface, 0, 0, kW, kH);
        std::vector<uint8_t> bytes;
        EXPECT_NE(pixels, nullptr);
        if (pixels) bytes.assign(pixels, pixels + size_t(kW) * kH * 4);
        MemoryManager::Free(pixels);
        return bytes;
    };
    const std::vector<uint8_t> batched = frame(false), whole = frame(true);
    ASSERT_EQ(batched.size(), whole.size());
    size_t lit = 0, differing = 0, first = batched.size();
    for (size_t i = 0; i < batched.size(); i += 4) {
        lit += whole[i] | whole[i + 1] | whole[i + 2];
        const bool differs = !std::equal(&batched[i], &batched[i] + 4, &whole[i]);
        differing += differs;
        if (differs && first == batched.size()) first = i / 4;
    }
    EXPECT_GT(lit, size_t(kW) * kH / 4);
    EXPECT_EQ(differing, 0u) << "first at " << first % kW << ", " << first / kW;
}

// The vertex store holds 1001 vertices; more are dropped, never written past it.
TEST_F(ShapeVerticesTest, PrimitiveBuildKeepsAtMostItsStoreAndNeedsWholePrimitives) {
    GR_Draw_Primitive_Begin(PRIM_TRIANGLELIST, -1);
    GR_Draw_Vertex(0, 0);
    GR_Draw_Vertex(5, 0);
    GR_Draw_Primitive_End();
    EXPECT_EQ(Graphics::BatchVertexCount(), 0) << "two vertices make no triangle";

    GR_Draw_Primitive_Begin(PRIM_POINTLIST, -1);
    for (int i = 0; i < 1500; ++i) GR_Draw_Vertex(float(i % 64), float(i % 48));
    EXPECT_EQ(GR_Draw_Primitive_Vertex_Count(), kPrimitiveMaxVertices);
    GR_Draw_Primitive_End();
    EXPECT_EQ(Graphics::BatchVertexCount(), kPrimitiveMaxVertices);
    EXPECT_FLOAT_EQ(Batched<Vertex24>()[1000].x, float(1000 % 64));
    // An end again submits the same vertices; only a begin resets them.
    GR_Draw_Primitive_End();
    EXPECT_EQ(Graphics::BatchVertexCount(), 2 * kPrimitiveMaxVertices);

    // A made-up texture value is refused, not followed.
    EXPECT_EQ(CallBuiltin("draw_primitive_begin_texture", Args({4, 123456789})), "Illegal texture supplied.");
}

TEST_F(ShapeVerticesTest, DegenerateShapesDrawNothing) {
    GR_Draw_Line_Width(5, 5, 5, 5, 3);
    GR_Draw_Arrow(7, 7, 7, 7, 4);
    EXPECT_EQ(Graphics::BatchVertexCount(), 0);
}

}  // namespace
