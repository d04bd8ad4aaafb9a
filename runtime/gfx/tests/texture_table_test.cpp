// The texture table and the textured-quad family.
#include "runtime/gfx/tests/gfx_test_support.h"
#include "runtime/gfx/display.h"
#include "runtime/gfx/texture.h"

#include <tuple>
#include <vector>

namespace {

class TextureTableTest : public GfxTest {
protected:
    int32_t Solid(int32_t w, int32_t h, uint32_t word) {
        std::vector<uint32_t> pixels(size_t(w) * h, word);
        return GR_Texture_Create_From_Data(w, h, reinterpret_cast<const uint8_t*>(pixels.data()), w * h * 4,
                                           SURFACE_RGBA8UNORM);
    }
    const Vertex24* Batched() { return static_cast<const Vertex24*>(Graphics::BatchVertices()); }
};

TEST_F(TextureTableTest, RunTimeSlotsAreReusedAndPageSlotsStay) {
    int32_t a = Solid(4, 4, kWhite);
    int32_t b = Solid(4, 4, kWhite);
    EXPECT_NE(a, b);
    GR_Texture_Free(a);
    EXPECT_EQ(GR_Texture_Find(a), nullptr);
    EXPECT_EQ(Solid(2, 2, kWhite), a);

    GRTexture* page = GR_Texture_Find(b);
    page->pageNumber = 3;
    GR_Texture_Free(b);
    ASSERT_NE(GR_Texture_Find(b), nullptr);
    EXPECT_EQ(GR_Texture_Find(b)->native, nullptr);
    EXPECT_EQ(GR_Texture_Get(b, false, false, false, true), nullptr);  // not loaded, no stand-by
    EXPECT_FALSE(GR_Texture_Draw(b, 0, 0, 0, 0, 1, 1, 0, 0xFFFFFF, 1.0));
    EXPECT_EQ(GR_Texture_Get_Width(-1), 1.0f);
    EXPECT_EQ(GR_Texture_Get_Height(9999), 1.0f);
}

TEST_F(TextureTableTest, StandByImagesAreBorrowedWhileATextureLoads) {
    static int32_t s_standBy = -1;
    s_standBy = Solid(2, 2, kGreen);
    int32_t loading = Solid(2, 2, kWhite);
    GRTexture* record = GR_Texture_Find(loading);
    Graphics::FreeTexture(record->native);
    record->native = nullptr;
    record->pageNumber = 0;
    TextureServices saved = g_TextureServices;
    g_TextureServices.loadingTexture = [] { return s_standBy; };
    GRTexture* got = GR_Texture_Get(loading, false, false, false, true);
    ASSERT_EQ(got, record);
    EXPECT_EQ(record->borrowed, 1);
    EXPECT_EQ(record->native, GR_Texture_Find(s_standBy)->native);
    EXPECT_EQ(GR_Texture_Get_Native(loading), nullptr);
    g_TextureServices = saved;
}

TEST_F(TextureTableTest, DrawnQuadsAndTheirRules) {
    int32_t texture = Solid(4, 2, kWhite);
    // A record of size 0 becomes 8 x 8 and stays so.
    GRTexture* record = GR_Texture_Find(texture);
    record->width = 0;
    Graphics::Flush();
    ASSERT_TRUE(GR_Texture_Draw(texture, 0, 0, 10, 20, 1, 1, 0, 0x123456, 0.5));
    EXPECT_EQ(record->width, 8);
    EXPECT_EQ(record->texelWidth, 0.125f);
    const Vertex24* v = Batched();
    EXPECT_EQ(v[0].x, 10);
    EXPECT_EQ(v[2].x, 18);
    EXPECT_EQ(v[2].y, 28);
    EXPECT_EQ(v[0].colour, 0x7F123456u);  // 0.5 x 255 truncated
    // One quad: corners 1, 2, 3, 4, the fourth below the first.
    EXPECT_EQ(Graphics::BatchVertexCount(), 4);
    EXPECT_EQ(v[3].x, 10);
    EXPECT_EQ(v[3].y, 28);
    Graphics::Flush();

    struct AlphaCase {
        double alpha;
        uint32_t top;
    } alphas[] = {{1.5, 0xFF}, {-0.2, 0x00}, {1.0, 0xFF}};
    for (const auto& c : alphas) {
        GR_Texture_Draw(texture, 0, 0, 0, 0, 1, 1, 0, 0xFFFFFF, c.alpha);
        EXPECT_EQ(Batched()[0].colour >> 24, c.top) << c.alpha;
        Graphics::Flush();
    }

    // 0.0005 radians: below the plain member's threshold, above the general one's.
    GR_Texture_Draw(texture, 0, 0, 0, 0, 1, 1, 0.0005f, 0xFFFFFF, 1);
    EXPECT_EQ(Batched()[1].y, 0.0f);
    Graphics::Flush();
    GR_Texture_Draw_General(texture, 0, 0, 8, 8, 0, 0, 1, 1, 0.0005f, 0, 0, 0, 0, 1);
    EXPECT_NE(Batched()[1].y, 0.0f);
    Graphics::Flush();
}

TEST_F(TextureTableTest, PageEntriesClipToTheStoredPixels) {
    int32_t page = Solid(64, 64, kWhite);
    // A 32 x 32 image of which only (8, 8)..(24, 24) is stored, at (10, 20) of the page.
    TPE tpe{10, 20, 16, 16, 8, 8, 16, 16, 32, 32, int16_t(page)};
    Graphics::Flush();
    EXPECT_FALSE(GR_Texture_Draw_Part_TPE(&tpe, 0, 0, 6, 6, 100, 100, 1, 1, 0, 0xFFFFFF, 1));
    EXPECT_EQ(Graphics::BatchVertexCount(), 0);
    ASSERT_TRUE(GR_Texture_Draw_Part_TPE(&tpe, 4, 4, 10, 10, 100, 100, 1, 1, 0, 0xFFFFFF, 1));
    const Vertex24* v = Batched();
    EXPECT_EQ(v[0].x, 104);  // the stored pixels start 4 further in
    EXPECT_EQ(v[0].y, 104);
    EXPECT_EQ(v[1].x, 110);  // 6 pixels of them
    EXPECT_FLOAT_EQ(v[0].u, 10.0f / 64);
    EXPECT_FLOAT_EQ(v[0].v, 20.0f / 64);
    Graphics::Flush();

    TPE thin{0, 0, 4, 4, 0, 0, 0, 0, 4, 4, int16_t(page)};
    ASSERT_TRUE(GR_Texture_Draw_TPE(&thin, 0, 0, 0, 0, 1, 1, 0, -1, 1));
    EXPECT_EQ(thin.cropWidth, 1);
    EXPECT_EQ(thin.cropHeight, 1);
    EXPECT_EQ(Batched()[2].x, 1.0f);
    Graphics::Flush();
}

TEST_F(TextureTableTest, PageEntryDrawsMapTheWholeStoredRegion) {
    int32_t page = Solid(64, 64, kWhite);
    TPE tpe{10, 20, 16, 16, 0, 0, 16, 16, 16, 16, int16_t(page)};
    using Corner = std::tuple<float, float, uint32_t>;  // u, v, colour
    std::vector<std::vector<Corner>> drawn;
    auto take = [&] {
        const Vertex24* v = Batched();
        std::vector<Corner> seen;
        for (int i = 0; i < 6; ++i) seen.emplace_back(v[i].u, v[i].v, v[i].colour);
        drawn.push_back(seen);
        Graphics::Flush();
    };
    Graphics::Flush();
    ASSERT_TRUE(GR_Texture_Draw_TPE(&tpe, 0, 0, 0, 0, 1, 1, 0, -1, 1));
    take();
    ASSERT_TRUE(GR_Texture_Draw_Pos_TPE(&tpe, 0, 0, 16, 0, 16, 16, 0, 16, -1, 1));
    take();
    ASSERT_TRUE(GR_Texture_Draw_Simple_TPE(&tpe, 0, 0));
    take();
    EXPECT_FLOAT_EQ(std::get<0>(drawn[0][0]), 10.0f / 64);
    EXPECT_FLOAT_EQ(std::get<1>(drawn[0][0]), 20.0f / 64);
    EXPECT_FLOAT_EQ(std::get<0>(drawn[0][2]), 26.0f / 64);  // the opposite corner
    EXPECT_FLOAT_EQ(std::get<1>(drawn[0][2]), 36.0f / 64);
    EXPECT_EQ(std::get<2>(drawn[0][0]), 0xFFFFFFFFu);
    EXPECT_EQ(drawn[1], drawn[0]);
    EXPECT_EQ(drawn[2], drawn[0]);
}

TEST_F(TextureTableTest, TexturesDrawUprightOnTheScreen) {
    const uint8_t pixels[16] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
    int32_t texture = GR_Texture_Create_From_Data(2, 2, pixels, 16, SURFACE_RGBA8UNORM);
    GR_Texture_Set_Interpolation(false);
    Graphics::Clear(kBlack, 1.0f, 0, 7);
    ASSERT_TRUE(GR_Texture_Draw(texture, 0, 0, 0, 0, 16, 16, 0, 0xFFFFFF, 1));
    EXPECT_TRUE(Near(ScreenPixel(4, 4), kRed));
    EXPECT_TRUE(Near(ScreenPixel(28, 4), kGreen));
    EXPECT_TRUE(Near(ScreenPixel(4, 28), kBlue));
    // Rotated a quarter turn counter-clockwise about the top-left corner: the image goes up.
    Graphics::Clear(kBlack, 1.0f, 0, 7);
    ASSERT_TRUE(GR_Texture_Draw(texture, 0, 0, 0, 47, 16, 16, 3.14159265f / 2, 0xFFFFFF, 1));
    EXPECT_TRUE(Near(ScreenPixel(4, 43), kRed));     // top-left stays at the pivot
    EXPECT_TRUE(Near(ScreenPixel(4, 20), kGreen));   // the top edge now points up
    EXPECT_TRUE(Near(ScreenPixel(28, 43), kBlue));   // the left edge now points right
}

TEST_F(TextureTableTest, AlphaTexturesAreWhiteWithTheGivenAlpha) {
    const uint8_t alpha[4] = {0, 64, 128, 255};
    int32_t texture = GR_Texture_Create_From_Alpha(2, 2, alpha);
    ASSERT_GE(texture, 0);
    NativeTexture* native = GR_Texture_Get_Native(texture);
    ASSERT_NE(native, nullptr);
    uint8_t* pixels = Graphics::ReadTexturePixels(native, 0, 0, 2, 2);
    ASSERT_NE(pixels, nullptr);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(pixels[i * 4], 255);
        EXPECT_EQ(pixels[i * 4 + 3], alpha[i]);
    }
    MemoryManager::Free(pixels);
    EXPECT_EQ(GR_Texture_Create_From_Alpha(0, 2, alpha), -1);
}

}  // namespace

namespace {

TEST_F(TextureTableTest, TiledTexturesCoverTheAreaFromAnAlignedStart) {
    int32_t texture = GR_Texture_Create_From_Data(1, 1, reinterpret_cast<const uint8_t*>(&kGreen), 4, SURFACE_RGBA8UNORM);
    Graphics::Clear(kBlack, 1.0f, 0, 7);
    // Tiles of 10 x 10 starting from x = 3 (aligned to -7), covering 0..40 wide, one row at y = 5.
    ASSERT_TRUE(GR_Texture_Draw_Tiled(texture, 0, 0, 3, 5, 10, 10, true, false, 0, 0, 40, 40, 0xFFFFFF, 1));
    EXPECT_EQ(Graphics::BatchVertexCount(), 4);  // fans: one tile per batch
    Graphics::Flush();
    EXPECT_TRUE(Near(ScreenPixel(0, 6), kGreen));
    EXPECT_TRUE(Near(ScreenPixel(42, 14), kGreen));  // the last column starts at 33
    EXPECT_TRUE(Near(ScreenPixel(44, 14), kBlack));
    EXPECT_TRUE(Near(ScreenPixel(10, 16), kBlack));  // one row only
    EXPECT_FALSE(GR_Texture_Draw_Tiled(texture, 0, 0, 0, 0, 0, 1, true, true, 0, 0, 40, 40, 0, 1));
}

// A page entry tiled over the view (64 x 48, widened by 0.999 on every
// side): 4 x 2 stored pixels cropped 1 in from the left of a 6 x 3 image.
TEST_F(TextureTableTest, TiledPageEntriesCoverTheViewFromAStartBeforeIt) {
    int32_t page = Solid(8, 8, kGreen);
    TPE tpe{2, 2, 4, 2, 1, 0, 4, 2, 6, 3, int16_t(page)};
    Graphics::Clear(kBlack, 1.0f, 0, 7);
    // Columns every 12 from fmod(5 + 0.999, 12) - 0.999 - 12 = -7; the stored
    // pixels sit 2 in from each column's start, 8 wide, 4 high (at y = 2).
    ASSERT_TRUE(GR_Texture_Draw_Tiled_TPE(&tpe, 0, 0, 5, 2, 2, 2, true, false, 0, 0, 0, 0, 0xFFFFFF, 1));
    int32_t columns = int32_t((64 + 2 * 0.999 + 12 - 1) / 12) + 2;
    EXPECT_EQ(Graphics::BatchVertexCount(), columns * 6) << "one triangle list";
    Graphics::Flush();
    EXPECT_TRUE(Near(ScreenPixel(0, 3), kGreen));    // the column from -7: -5..3
    EXPECT_TRUE(Near(ScreenPixel(4, 3), kBlack));    // the gap 3..7
    EXPECT_TRUE(Near(ScreenPixel(8, 3), kGreen));    // the column from 5: 7..15
    EXPECT_TRUE(Near(ScreenPixel(62, 3), kGreen));   // the last column before the view ends: 55..63
    EXPECT_TRUE(Near(ScreenPixel(8, 7), kBlack));    // one row only
    // Neither axis tiled: one copy at the position, with the origin.
    Graphics::Clear(kBlack, 1.0f, 0, 7);
    ASSERT_TRUE(GR_Texture_Draw_Tiled_TPE(&tpe, 1, 0, 20, 20, 1, 1, false, false, 0, 0, 0, 0, 0xFFFFFF, 1));
    EXPECT_EQ(Graphics::BatchVertexCount(), 4) << "one quad";
    Graphics::Flush();
    EXPECT_TRUE(Near(ScreenPixel(20, 20), kGreen));
    EXPECT_TRUE(Near(ScreenPixel(24, 20), kBlack));
    // Scales too small to tile, or views needing too many tiles, draw nothing.
    EXPECT_FALSE(GR_Texture_Draw_Tiled_TPE(&tpe, 0, 0, 0, 0, 0.00005f, 1, true, true, 0, 0, 0, 0, 0, 1));
    EXPECT_FALSE(GR_Texture_Draw_Tiled_TPE(&tpe, 0, 0, 0, 0, 0.001f, 0.001f, true, true, 0, 0, 0, 0, 0, 1));
    EXPECT_EQ(Graphics::BatchVertexCount(), 0);
    EXPECT_FALSE(GR_Texture_Draw_Tiled_TPE(nullptr, 0, 0, 0, 0, 1, 1, true, true, 0, 0, 0, 0, 0, 1));
}

// Under a camera that is not a plain two-dimensional one the view's rectangle
// says nothing of what shows: a tiled entry is drawn once, with its origin.
TEST_F(TextureTableTest, ATiledPageEntryIsDrawnOnceUnderACameraThatIsNotPlain) {
    int32_t page = Solid(8, 8, kGreen);
    TPE tpe{2, 2, 4, 2, 1, 0, 4, 2, 6, 3, int16_t(page)};
    const GraphicsServices saved = g_GraphicsServices;
    g_GraphicsServices.plainView = [] { return false; };
    Graphics::Clear(kBlack, 1.0f, 0, 7);
    ASSERT_TRUE(GR_Texture_Draw_Tiled_TPE(&tpe, 1, 0, 20, 20, 1, 1, true, true, 0, 0, 0, 0, 0xFFFFFF, 1));
    EXPECT_EQ(Graphics::BatchVertexCount(), 4) << "one quad";
    Graphics::Flush();
    g_GraphicsServices = saved;
    EXPECT_TRUE(Near(ScreenPixel(20, 20), kGreen));
    EXPECT_TRUE(Near(ScreenPixel(24, 20), kBlack));
    EXPECT_TRUE(Near(ScreenPixel(8, 20), kBlack)) << "no column before it";
    EXPECT_TRUE(Near(ScreenPixel(20, 8), kBlack)) << "no row above it";
}

}  // namespace

namespace {

TEST_F(TextureTableTest, ResidencyChangesAreWrittenAtTheTextureDebugLevel) {
    int32_t texture = Solid(4, 2, kWhite);
    NativeTexture* native = GR_Texture_Get_Native(texture);
    const std::string id = std::to_string(texture);
    const std::string grouped = "Group: \"grp_main\", Texture ID: " + id + ", Width: 4, Height 2\n";
    const std::string loose = "Group: None, Texture ID: " + id + ", Width: 4, Height 2\n";
    TextureServices saved = g_TextureServices;
    g_TextureServices.groupName = [](int32_t group) { return group == 3 ? "grp_main" : ""; };
    struct Case {
        int32_t level;
        int32_t group;
        std::string expected;  // empty: nothing written
    };
    const Case kCases[] = {
        {0, 3, ""}, {1, 3, grouped}, {2, 3, grouped}, {1, -1, ""}, {2, -1, loose}, {-1, -1, ""},
    };
    for (const Case& c : kCases) {
        GR_Texture_Find(texture)->group = c.group;
        g_TextureDebugLevel = c.level;
        GfxLogLines().clear();
        Graphics::PrefetchTexture(native);
        Graphics::FlushTexture(native);
        g_TextureDebugLevel = 0;
        if (c.expected.empty()) {
            for (const std::string& line : GfxLogLines())
                EXPECT_EQ(line.find("Texture "), std::string::npos) << c.level << " " << c.group << ": " << line;
            continue;
        }
        EXPECT_TRUE(GfxLogged("Texture unpacked - " + c.expected)) << c.level << " " << c.group;
        EXPECT_TRUE(GfxLogged("Texture flushed - " + c.expected)) << c.level << " " << c.group;
    }
    GR_Texture_Find(texture)->group = -1;
    g_TextureServices = saved;
}

}  // namespace
