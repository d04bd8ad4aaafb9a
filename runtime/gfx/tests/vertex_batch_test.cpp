// The vertex batch: merging, breaking, fans, formats, the ring and colours.
#include <cstring>
#include <iterator>
#include <vector>

#include "platform/gpu.h"
#include "runtime/gfx/state_manager.h"
#include "runtime/gfx/tests/gfx_test_support.h"

namespace {

class BatchTest : public GfxTest {
protected:
    int64_t Batches() { return Graphics::FrameStats().batches; }
};

TEST_F(BatchTest, EqualRequestsMergeAndAnyChangeBreaksTheBatch) {
    NativeTexture* texture = GR_Primitive_Texture();
    Graphics::Flush();
    struct Case {
        const char* name;
        void (*between)();
        int32_t type;
        int64_t draws;
    } cases[] = {
        {"two triangle-list quads", [] {}, PRIM_TRIANGLELIST, 1},
        {"a render state between", [] { g_States.SetRenderState(RS_ZTESTENABLE, 1 - g_States.GetRenderState(RS_ZTESTENABLE)); },
         PRIM_TRIANGLELIST, 2},
        {"a state set and set back", [] {
             uint32_t z = g_States.GetRenderState(RS_ZTESTENABLE);
             g_States.SetRenderState(RS_ZTESTENABLE, 1 - z);
             g_States.SetRenderState(RS_ZTESTENABLE, z);
         }, PRIM_TRIANGLELIST, 1},
        {"two strips", [] {}, PRIM_TRIANGLESTRIP, 2},
    };
    for (const auto& c : cases) {
        int64_t before = Batches();
        const uint32_t shownBefore = g_FrameVertexBatches;  // what the overlay shows
        Graphics::AllocVerts(c.type, texture, 24, 6);
        c.between();
        Graphics::AllocVerts(c.type, texture, 24, 6);
        if (c.draws == 1) {
            EXPECT_EQ(Graphics::BatchVertexCount(), 12) << c.name;
        }
        Graphics::Flush();
        EXPECT_EQ(Batches() - before, c.draws) << c.name;
        EXPECT_EQ(int64_t(g_FrameVertexBatches - shownBefore), c.draws) << c.name;
    }
}

// Quads merge into batches of thousands, each drawn through shared indices:
// a quad of a later batch must land where its own vertices say, and the two
// triangles of each quad must cover the whole of it. The quads between are
// large (small ones go in small parts) and off the screen.
TEST_F(BatchTest, QuadListsDrawEveryQuadThroughSharedIndices) {
    Graphics::Clear(kBlack, 1.0f, 0, 7);
    const int64_t before = Batches();
    constexpr int32_t kQuads = 16384 + 10;
    auto quad = [](float x0, float y0, float x1, float y1, uint32_t colour) {
        auto* v = static_cast<Vertex16*>(Graphics::AllocVerts(PRIM_QUADLIST, nullptr, 16, 4));
        v[0] = Vertex16{x0, y0, 0, colour};
        v[1] = Vertex16{x1, y0, 0, colour};
        v[2] = Vertex16{x1, y1, 0, colour};
        v[3] = Vertex16{x0, y1, 0, colour};
    };
    quad(0, 0, 8, 8, kRed);
    for (int32_t i = 1; i < kQuads - 1; ++i) quad(100, 100, 140, 140, kBlue);
    quad(16, 0, 24, 8, kGreen);
    Graphics::Flush();
    EXPECT_LT(Batches() - before, 10);
    EXPECT_TRUE(Near(ScreenPixel(1, 6), kRed)) << "below the diagonal of the first quad";
    EXPECT_TRUE(Near(ScreenPixel(6, 1), kRed)) << "above it";
    EXPECT_TRUE(Near(ScreenPixel(17, 6), kGreen)) << "the last quad, past the first run";
    EXPECT_TRUE(Near(ScreenPixel(22, 1), kGreen));
    EXPECT_TRUE(Near(ScreenPixel(12, 4), kBlack));
}

// A long run of merged quads goes to the GPU in parts as it is made: the
// parts keep the quads' order (the last of a thousand over one spot shows)
// and lose none at their seams (the quads at either side of each seam, and
// the first and the last, each on a spot of its own).
TEST_F(BatchTest, ARunOfQuadsDrawnInPartsKeepsTheirOrderAndEveryQuad) {
    Graphics::Clear(kBlack, 1.0f, 0, 7);
    constexpr int32_t kQuads = 1000;
    constexpr int32_t kMarked[] = {0, 255, 256, 767, 768, kQuads - 1};
    const auto colourOf = [](int32_t i) { return 0xFF800000u | uint32_t((i >> 8) * 60) << 8 | uint32_t(i & 0xFF); };
    for (int32_t i = 0; i < kQuads; ++i) {
        float x0 = 0, y0 = 0;
        for (size_t m = 0; m < std::size(kMarked); ++m)
            if (kMarked[m] == i) x0 = 10 + 8 * float(m), y0 = 20;
        auto* v = static_cast<Vertex16*>(Graphics::AllocVerts(PRIM_QUADLIST, nullptr, 16, 4));
        v[0] = Vertex16{x0, y0, 0, colourOf(i)};
        v[1] = Vertex16{x0 + 8, y0, 0, colourOf(i)};
        v[2] = Vertex16{x0 + 8, y0 + 8, 0, colourOf(i)};
        v[3] = Vertex16{x0, y0 + 8, 0, colourOf(i)};
    }
    Graphics::Flush();
    EXPECT_TRUE(Near(ScreenPixel(4, 4), colourOf(kQuads - 2), 0)) << "the last quad over the spot";
    for (size_t m = 0; m < std::size(kMarked); ++m)
        EXPECT_TRUE(Near(ScreenPixel(14 + 8 * int32_t(m), 24), colourOf(kMarked[m]), 0)) << "quad " << kMarked[m];
}

// A run of small quads goes in parts of 128 quads, of large ones in parts of
// 256 and then 512: either way every quad lands, in order, on both sides of
// every seam. The quads are thin strips, 2 wide and short or tall.
TEST_F(BatchTest, RunsOfSmallAndLargeQuadsDrawnInPartsKeepEveryQuadInOrder) {
    constexpr int32_t kQuads = 1000;
    // The seams of both.
    constexpr int32_t kMarked[] = {0, 127, 128, 255, 256, 767, 768, 895, 896, kQuads - 1};
    const auto colourOf = [](int32_t i) { return 0xFF800000u | uint32_t((i >> 8) * 60) << 8 | uint32_t(i & 0xFF); };
    struct Case {
        const char* name;
        float height;
        int64_t batches;
    } cases[] = {
        {"small quads", 8, 8},
        {"large quads", 200, 3},
    };
    for (const Case& c : cases) {
        Graphics::Clear(kBlack, 1.0f, 0, 7);
        const int64_t before = Batches();
        for (int32_t i = 0; i < kQuads; ++i) {
            float x0 = 0;
            for (size_t m = 0; m < std::size(kMarked); ++m)
                if (kMarked[m] == i) x0 = 10 + 4 * float(m);
            auto* v = static_cast<Vertex16*>(Graphics::AllocVerts(PRIM_QUADLIST, nullptr, 16, 4));
            v[0] = Vertex16{x0, 0, 0, colourOf(i)};
            v[1] = Vertex16{x0 + 2, 0, 0, colourOf(i)};
            v[2] = Vertex16{x0 + 2, c.height, 0, colourOf(i)};
            v[3] = Vertex16{x0, c.height, 0, colourOf(i)};
        }
        Graphics::Flush();
        EXPECT_EQ(Batches() - before, c.batches) << c.name;
        EXPECT_TRUE(Near(ScreenPixel(1, 4), colourOf(kQuads - 2), 0)) << c.name << ": the last quad over the spot";
        for (size_t m = 0; m < std::size(kMarked); ++m)
            EXPECT_TRUE(Near(ScreenPixel(11 + 4 * int32_t(m), 4), colourOf(kMarked[m]), 0))
                << c.name << ": quad " << kMarked[m];
    }
}

// Every part of a run drawn in parts goes to the GPU as it is drawn, the
// last too, whatever ends the run: left queued, a software rasteriser would
// fill it only at the present. A run that fits one batch is drawn and
// handed nothing, as before.
TEST_F(BatchTest, EveryPartOfARunIsHandedOverTheLastToo) {
    constexpr int32_t kQuads = 1000;
    const auto quad = [](float size) {
        auto* v = static_cast<Vertex16*>(Graphics::AllocVerts(PRIM_QUADLIST, nullptr, 16, 4));
        v[0] = Vertex16{0, 0, 0, kRed};
        v[1] = Vertex16{size, 0, 0, kRed};
        v[2] = Vertex16{size, size, 0, kRed};
        v[3] = Vertex16{0, size, 0, kRed};
    };
    struct Case {
        const char* name;
        int32_t quads;
        float size;
        void (*end)();
        int64_t batches, handOvers;
    } cases[] = {
        {"small quads, flushed", kQuads, 8, [] {}, 8, 8},
        {"small quads, a triangle after", kQuads, 8,
         [] { Graphics::AllocVerts(PRIM_TRIANGLELIST, nullptr, 16, 3); }, 9, 8},
        {"large quads, flushed", kQuads, 100, [] {}, 3, 3},
        {"a run of one batch", 100, 8, [] {}, 1, 0},
    };
    for (const Case& c : cases) {
        Graphics::Clear(kBlack, 1.0f, 0, 7);
        Graphics::Flush();
        const int64_t batches = Batches(), handOvers = Graphics::FrameStats().handOvers;
        for (int32_t i = 0; i < c.quads; ++i) quad(c.size);
        c.end();
        Graphics::Flush();
        EXPECT_EQ(Batches() - batches, c.batches) << c.name;
        EXPECT_EQ(Graphics::FrameStats().handOvers - handOvers, c.handOvers) << c.name;
    }
}

// A run of quads handed to the GPU in parts leaves the very bytes the same
// quads leave drawn one batch each (which hands nothing over before the
// read): translucent quads that overlap, so a part drawn out of turn, lost
// or drawn twice shows, small ones (in the small parts) and large ones.
TEST_F(BatchTest, QuadsDrawnInPartsLeaveTheSameBytesAsQuadsDrawnOneByOne) {
    constexpr int32_t kQuads = 1000;
    struct Case {
        const char* name;
        float size;
    } cases[] = {
        {"small quads", 5},
        {"large quads", 20},
    };
    const auto screen = [] {
        int32_t format = SURFACE_RGBA8UNORM;
        uint8_t* pixels = Graphics::ReadScreenPixels(0, 0, kWidth, kHeight, &format);
        std::vector<uint8_t> bytes;
        if (pixels) bytes.assign(pixels, pixels + size_t(kWidth) * kHeight * 4);
        MemoryManager::Free(pixels);
        return bytes;
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> drawn[2];
        for (int32_t oneByOne = 0; oneByOne < 2; ++oneByOne) {
            Graphics::Clear(kBlack, 1.0f, 0, 7);
            uint32_t seed = 12345;
            const auto next = [&seed] { return seed = seed * 1103515245u + 12345u, seed >> 8; };
            for (int32_t i = 0; i < kQuads; ++i) {
                const float x0 = float(next() % (kWidth - 4)), y0 = float(next() % (kHeight - 4));
                const uint32_t colour = (0x40u + next() % 0x80u) << 24 | (next() & 0xFFFFFFu);
                auto* v = static_cast<Vertex16*>(Graphics::AllocVerts(PRIM_QUADLIST, nullptr, 16, 4));
                v[0] = Vertex16{x0, y0, 0, colour};
                v[1] = Vertex16{x0 + c.size, y0, 0, colour};
                v[2] = Vertex16{x0 + c.size, y0 + c.size, 0, colour};
                v[3] = Vertex16{x0, y0 + c.size, 0, colour};
                if (oneByOne) Graphics::Flush();
            }
            Graphics::Flush();
            drawn[oneByOne] = screen();
        }
        ASSERT_EQ(drawn[0].size(), size_t(kWidth) * kHeight * 4) << c.name;
        size_t differing = 0;
        for (size_t i = 0; i < drawn[0].size(); ++i) differing += drawn[0][i] != drawn[1][i];
        EXPECT_EQ(differing, 0u) << c.name;
    }
}

TEST_F(BatchTest, ReturnedVerticesLeaveTheBatch) {
    Graphics::AllocVerts(PRIM_TRIANGLELIST, nullptr, 16, 6);
    Graphics::ReturnVertices(2);
    EXPECT_EQ(Graphics::BatchVertexCount(), 4);
    Graphics::ReturnVertices(10);
    EXPECT_EQ(Graphics::BatchVertexCount(), 0);
}

TEST_F(BatchTest, FansDrawAsTriangleLists) {
    Graphics::Clear(kBlack, 1.0f, 0, 7);
    // A fan of 5 around the centre of a 32 x 32 square at the top-left: 3 triangles.
    auto* v = static_cast<Vertex16*>(Graphics::AllocVerts(PRIM_TRIANGLEFAN, nullptr, 16, 5));
    v[0] = Vertex16{0, 0, 0, kGreen};
    v[1] = Vertex16{32, 0, 0, kGreen};
    v[2] = Vertex16{32, 32, 0, kGreen};
    v[3] = Vertex16{0, 32, 0, kGreen};
    v[4] = Vertex16{0, 16, 0, kGreen};
    Graphics::Flush();
    EXPECT_TRUE(Near(ScreenPixel(30, 2), kGreen));
    EXPECT_TRUE(Near(ScreenPixel(2, 30), kGreen));
    EXPECT_TRUE(Near(ScreenPixel(40, 40), kBlack));
}

// Fan lists share their indices: a long run of fans, drawn in parts, lands
// where its own vertices say, each fan's triangles meet only its own centre,
// and fans of other sizes share the batch, a smaller one padded to the size
// of the others and a larger one widening those before it.
TEST_F(BatchTest, FanListsDrawEveryFanThroughSharedIndices) {
    Graphics::Clear(kBlack, 1.0f, 0, 7);
    auto square = [](int32_t size, float x0, float y0, float x1, float y1, uint32_t colour) {
        auto* v = static_cast<Vertex16*>(Graphics::AllocFans(nullptr, VertexKind::Untextured, size));
        ASSERT_NE(v, nullptr);
        const float cx = (x0 + x1) / 2, cy = (y0 + y1) / 2;
        v[0] = Vertex16{cx, cy, 0, colour};
        const float rim[5][2] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}};
        for (int32_t i = 1; i < size; ++i) v[i] = Vertex16{rim[i - 1][0], rim[i - 1][1], 0, colour};
    };
    const int64_t before = Batches();
    constexpr int32_t kFans = 65536 / 6 + 10;
    square(6, 0, 0, 8, 8, kRed);
    for (int32_t i = 1; i < kFans - 1; ++i) square(6, 40, 40, 40, 40, kBlue);  // no area
    square(6, 16, 0, 24, 8, kGreen);
    Graphics::Flush();
    const int64_t drawn = Batches() - before;
    EXPECT_LT(drawn, kFans / 100) << "equal fans merge";
    square(4, 0, 16, 8, 24, kRed);     // half a square: three rim points
    square(5, 16, 16, 24, 24, kBlue);  // three quarters
    square(6, 32, 16, 40, 24, kGreen);
    square(4, 48, 16, 56, 24, kRed);
    EXPECT_EQ(Graphics::BatchVertexCount(), 4 * 6);
    Graphics::Flush();
    EXPECT_EQ(Batches() - before, drawn + 1);
    EXPECT_TRUE(Near(ScreenPixel(1, 6), kRed)) << "the first fan, all round its centre";
    EXPECT_TRUE(Near(ScreenPixel(6, 1), kRed));
    EXPECT_TRUE(Near(ScreenPixel(17, 6), kGreen)) << "the last fan, past the first draw";
    EXPECT_TRUE(Near(ScreenPixel(22, 1), kGreen));
    EXPECT_TRUE(Near(ScreenPixel(12, 4), kBlack)) << "no triangle between two fans";
    struct Probe {
        int32_t x, y;
        uint32_t colour;
        const char* what;
    } probes[] = {
        {6, 17, kRed, "the first small fan's top-right half"},
        {1, 22, kBlack, "and not its other half"},
        {20, 17, kBlue, "the widened fan's top"},
        {23, 20, kBlue, "its right"},
        {20, 23, kBlue, "its bottom"},
        {17, 20, kBlack, "and not its left"},
        {33, 20, kGreen, "the largest fan whole"},
        {38, 20, kGreen, ""},
        {54, 17, kRed, "a small fan after the largest"},
        {49, 22, kBlack, "padded, not closed"},
        {28, 20, kBlack, "nothing between the fans"},
    };
    for (const Probe& p : probes) EXPECT_TRUE(Near(ScreenPixel(p.x, p.y), p.colour)) << p.x << ", " << p.y << ": " << p.what;
}

TEST_F(BatchTest, UnknownVertexFormatIsLoggedAndStridesOne) {
    Graphics::AllocVerts(PRIM_TRIANGLELIST, nullptr, 0x1000003, 3);
    EXPECT_TRUE(GfxLogged("Invalid vertex format: 0x1000003\n"));
    Graphics::Flush();
    EXPECT_TRUE(GfxLogged("Draw failed due to invalid input layout\n"));
    EXPECT_EQ(Graphics::BatchVertexCount(), 0);
}

TEST_F(BatchTest, OneBigBatchMakesARingBufferOfItsOwnSize) {
    Graphics::Flush();
    int32_t before[16];
    int32_t count = Graphics::RingBufferSizes(before, 16);
    const int32_t vertices = 0x90000 / 24 + 1000;
    auto* v = static_cast<Vertex24*>(Graphics::AllocVerts(PRIM_TRIANGLELIST, nullptr, 24, vertices));
    std::memset(v, 0, size_t(vertices) * 24);
    Graphics::Flush();
    int32_t sizes[16];
    int32_t after = Graphics::RingBufferSizes(sizes, 16);
    ASSERT_EQ(after, count + 1);
    EXPECT_EQ(sizes[after - 1], vertices * 24);
}

TEST_F(BatchTest, ColourWords) {
    EXPECT_EQ(Colour_CombineAlpha(0x12345678u, 0x80), 0x80345678u);
    struct Case {
        uint32_t a, b;
        double t;
        uint32_t expected;
    } cases[] = {
        {0x000000, 0xFFFFFF, 0.5, 0x808080},   // 127.5 rounds to even 128
        {0x0000FF, 0x00FF00, 0.25, 0x0040BF},  // red 191.25 → 191, green 63.75 → 64
        {0x102030, 0x102030, 0.7, 0x102030},
        {0xFF000000, 0xFF000000, 0.0, 0x000000},  // the top byte is always zero
    };
    for (const auto& c : cases) EXPECT_EQ(Colour_Blend(c.a, c.b, c.t), c.expected) << std::hex << c.a;
}

TEST_F(BatchTest, CullModesFollowTheWindingOnTheTarget) {
    // Clockwise as seen on the target: top-left, top-right, bottom-left.
    struct Case {
        uint32_t cull;
        bool drawn;
    } cases[] = {{0, true}, {1, false}, {2, true}};
    for (const auto& c : cases) {
        Graphics::Clear(kBlack, 1.0f, 0, 7);
        g_States.SetRenderState(RS_CULLMODE, c.cull);
        auto* v = static_cast<Vertex16*>(Graphics::AllocVerts(PRIM_TRIANGLELIST, nullptr, 16, 3));
        v[0] = Vertex16{0, 0, 0, kRed};
        v[1] = Vertex16{32, 0, 0, kRed};
        v[2] = Vertex16{0, 32, 0, kRed};
        Graphics::Flush();
        EXPECT_TRUE(Near(ScreenPixel(4, 4), c.drawn ? kRed : kBlack)) << "cull " << c.cull;
    }
}

TEST_F(BatchTest, BlendModesAndAlphaTest) {
    struct Case {
        const char* name;
        int32_t mode;
        bool alphaTest;
        uint32_t alphaRef;
        uint32_t source;
        uint32_t expected;
    } cases[] = {
        {"normal", 0, false, 0, 0x80FFFFFFu, 0xFF808080u},
        {"additive", 1, false, 0, 0x800000FFu, 0xFF000080u},
        {"alpha test drops a=0x80 at ref 0x80", 0, true, 0x80, 0x80FFFFFFu, 0xFF000000u},
        {"alpha test keeps a=0x81 at ref 0x80", 0, true, 0x80, 0x81FFFFFFu, 0xFF818181u},
    };
    for (const auto& c : cases) {
        GR_Set_Blend_Mode(0);
        g_States.SetRenderState(RS_BLENDENABLE, 1);
        Graphics::Clear(kBlack, 1.0f, 0, 7);
        GR_Set_Blend_Mode(c.mode);
        g_States.SetRenderState(RS_ALPHATESTENABLE, c.alphaTest ? 1 : 0);
        g_States.SetRenderState(RS_ALPHAREF, c.alphaRef);
        FillRect(0, 0, 16, 16, c.source);
        Graphics::Flush();
        Rgba seen = ScreenPixel(8, 8);
        seen.a = 0xFF;  // the destination alpha depends on the alpha factors, not checked here
        EXPECT_TRUE(Near(seen, c.expected, 3)) << c.name;
    }
}

// Untextured batches, and textured ones on the white pixel, whose every
// vertex is opaque draw with the blend off where that writes the same
// pixels; any other blend, or one translucent vertex in the batch, keeps the
// blend.
TEST_F(BatchTest, OpaqueShapesDrawTheSamePixelsWithTheBlendSkipped) {
    constexpr uint32_t kBackground = 0xFF204060u;
    auto rect = [](bool textured, float x0, float y0, float x1, float y1, uint32_t colour) {
        const float xs[6] = {x0, x1, x1, x1, x0, x0}, ys[6] = {y0, y0, y1, y1, y1, y0};
        if (textured) {
            auto* v = static_cast<Vertex24*>(
                Graphics::AllocVerts(PRIM_TRIANGLELIST, GR_Primitive_Texture(), int32_t(VertexKind::Textured), 6));
            for (int i = 0; i < 6; ++i) v[i] = Vertex24{0, 0, colour, xs[i], ys[i], 0};
            return;
        }
        auto* v = static_cast<Vertex16*>(
            Graphics::AllocVerts(PRIM_TRIANGLELIST, GR_Primitive_Texture(), int32_t(VertexKind::Untextured), 6));
        for (int i = 0; i < 6; ++i) v[i] = Vertex16{xs[i], ys[i], 0, colour};
    };
    struct Case {
        const char* name;
        int32_t mode;
        uint32_t translucent;  // of a second rectangle in the same batch; 0 for none
        uint32_t expectedOpaque, expectedTranslucent;
        int tolerance;
    } cases[] = {
        {"normal: the source itself", 0, 0, kRed, 0, 0},
        {"additive adds to the target", 1, 0, 0xFF2040FFu, 0, 0},
        {"subtractive keeps what the source lacks", 3, 0, 0x00204000u, 0, 0},
        {"a translucent vertex keeps the blend for the batch", 0, 0x80FFFFFFu, kRed, 0xBF90A0B0u, 2},
    };
    for (bool textured : {false, true}) {
        SCOPED_TRACE(textured ? "textured on the white pixel" : "untextured");
        for (const auto& c : cases) {
            GR_Set_Blend_Mode(0);
            g_States.SetRenderState(RS_BLENDENABLE, 1);
            Graphics::Clear(kBackground, 1.0f, 0, 7);
            GR_Set_Blend_Mode(c.mode);
            rect(textured, 0, 0, 16, 16, kRed);
            if (c.translucent) rect(textured, 16, 0, 32, 16, c.translucent);
            Graphics::Flush();
            EXPECT_TRUE(Near(ScreenPixel(8, 8), c.expectedOpaque, c.tolerance)) << c.name;
            if (c.translucent) {
                EXPECT_TRUE(Near(ScreenPixel(24, 8), c.expectedTranslucent, c.tolerance)) << c.name;
            }
            EXPECT_TRUE(Near(ScreenPixel(40, 8), kBackground, 0)) << c.name << ": outside the shapes";
        }
    }
    GR_Set_Blend_Mode(0);
}

TEST_F(BatchTest, FogMixesTowardsTheFogColourButKeepsAlpha) {
    Graphics::Clear(kBlack, 1.0f, 0, 7);
    g_States.SetRenderState(RS_BLENDENABLE, 0);
    g_States.SetRenderState(RS_FOGENABLE, 1);
    g_States.SetRenderState(RS_FOGCOLOR, 0x0000FF00u);
    // The 2-D view puts z = 0 at view depth 16000; full fog from there on.
    g_States.SetRenderState(RS_FOGSTART, RenderState_FloatBits(0.0f));
    g_States.SetRenderState(RS_FOGEND, RenderState_FloatBits(1000.0f));
    FillRect(0, 0, 16, 16, 0x800000FFu);
    Graphics::Flush();
    EXPECT_TRUE(Near(ScreenPixel(8, 8), 0x8000FF00u, 3));
}

}  // namespace

namespace {

// A vertex format of position (3 floats) and colour, 16 bytes, under id 0x1000001.
bool LookupFormat(int32_t id, VertexFormatDesc* out) {
    static const PlatGpuVertexElement kElements[] = {
        {0, 3, PlatGpuAttribType::Float, 0},
        {1, 4, PlatGpuAttribType::UNorm8, 12},
    };
    if (id != 0x1000001) return false;
    out->stride = 16;
    out->usageMask = 6;
    out->elements = kElements;
    out->elementCount = 2;
    return true;
}

TEST_F(BatchTest, VertexFormatsDrawWithTheShadersTheirUsageNames) {
    Graphics_SetVertexFormatLookup(LookupFormat);
    Graphics::Clear(kBlack, 1.0f, 0, 7);
    auto* v = static_cast<Vertex16*>(Graphics::AllocVerts(PRIM_TRIANGLESTRIP, nullptr, 0x1000001, 4));
    v[0] = Vertex16{0, 0, 0, kBlue};
    v[1] = Vertex16{10, 0, 0, kBlue};
    v[2] = Vertex16{0, 10, 0, kBlue};
    v[3] = Vertex16{10, 10, 0, kBlue};
    Graphics::Flush();
    EXPECT_TRUE(Near(ScreenPixel(5, 5), kBlue));
    EXPECT_FALSE(GfxLogged("Draw failed due to invalid input layout\n"));
    Graphics_SetVertexFormatLookup(nullptr);
}

TEST_F(BatchTest, LitVerticesTakeTheAmbientAndTheLights) {
    Graphics::Clear(kBlack, 1.0f, 0, 7);
    GR_Set_Lighting(true);
    StateManager::SetAmbient(0xFF202020u);
    const float down[3] = {0, 0, 1};  // shines along +z, onto faces whose normal is -z
    StateManager::SetLight(0, true, 0, down, 0, 0xFF0000FFu);
    auto* v = static_cast<Vertex36*>(Graphics::AllocVerts(PRIM_TRIANGLESTRIP, nullptr, 36, 4));
    const float corners[4][2] = {{0, 0}, {16, 0}, {0, 16}, {16, 16}};
    for (int i = 0; i < 4; ++i) v[i] = Vertex36{corners[i][0], corners[i][1], 0, 0, 0, -1, kWhite, 0, 0};
    Graphics::Flush();
    EXPECT_TRUE(Near(ScreenPixel(8, 8), 0xFF2020FFu, 3));
    GR_Set_Lighting(false);
}

}  // namespace
