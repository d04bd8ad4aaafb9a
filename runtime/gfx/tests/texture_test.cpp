// Native textures and render targets, and pixels moved between them and memory.
#include <cstring>

#include "runtime/core/error_report.h"
#include "runtime/gfx/tests/gfx_test_support.h"

namespace {

class TextureTest : public GfxTest {
protected:
    // A native whose pixel (x, y) is (x, y, 7, 255).
    NativeTexture* Gradient(int32_t w, int32_t h) {
        std::vector<uint8_t> pixels(size_t(w) * h * 4);
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) {
                uint8_t* p = &pixels[(size_t(y) * w + x) * 4];
                p[0] = uint8_t(x), p[1] = uint8_t(y), p[2] = 7, p[3] = 255;
            }
        return Graphics::CreateTextureFromRaw(pixels.data(), int32_t(pixels.size()), w, h, nullptr, SURFACE_RGBA8UNORM);
    }
};

TEST_F(TextureTest, ReadsAreClippedAndOutsidePartsStayZero) {
    NativeTexture* texture = Gradient(10, 10);
    uint8_t* pixels = Graphics::ReadTexturePixels(texture, -2, -2, 4, 4);
    ASSERT_NE(pixels, nullptr);
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 4; ++x) {
            const uint8_t* p = pixels + (y * 4 + x) * 4;
            if (x < 2 || y < 2) {
                EXPECT_EQ(p[3], 0) << x << "," << y;
            } else {
                EXPECT_EQ(p[0], x - 2);
                EXPECT_EQ(p[1], y - 2);
                EXPECT_EQ(p[3], 255);
            }
        }
    MemoryManager::Free(pixels);
    EXPECT_EQ(Graphics::ReadTexturePixels(texture, 10, 0, 4, 4), nullptr);
    EXPECT_EQ(Graphics::ReadTexturePixels(texture, -5, -5, 5, 5), nullptr);
    Graphics::FreeTexture(texture);
}

TEST_F(TextureTest, WritesAreClippedRowByRow) {
    NativeTexture* texture = Gradient(8, 8);
    std::vector<uint8_t> block(4 * 4 * 4);
    for (size_t i = 0; i < block.size(); i += 4) block[i] = 200, block[i + 1] = uint8_t(i / 4), block[i + 3] = 255;
    Graphics::WriteTexturePixels(block.data(), texture, -1, 6, 4, 4);
    uint8_t* pixels = Graphics::ReadTexturePixels(texture, 0, 0, 8, 8);
    ASSERT_NE(pixels, nullptr);
    // Source (1, 0) lands on (0, 6); source (3, 1) on (2, 7); (3, 6) is untouched.
    EXPECT_EQ(pixels[(6 * 8 + 0) * 4 + 1], 1);
    EXPECT_EQ(pixels[(7 * 8 + 2) * 4 + 1], 7);
    EXPECT_EQ(pixels[(6 * 8 + 3) * 4 + 0], 3);
    EXPECT_EQ(pixels[(5 * 8 + 0) * 4 + 0], 0);
    MemoryManager::Free(pixels);
    Graphics::FreeTexture(texture);
}

TEST_F(TextureTest, CopySurfaceRepeatsTheEdgesAndRefusesBadInput) {
    NativeTexture* texture = Graphics::CreateTexture(32, 32, 0, 0, SURFACE_RGBA8UNORM);
    std::vector<uint8_t> source(30 * 20 * 4);
    for (int32_t y = 0; y < 20; ++y)
        for (int32_t x = 0; x < 30; ++x) {
            uint8_t* p = &source[(size_t(y) * 30 + x) * 4];
            p[0] = uint8_t(x), p[1] = uint8_t(y), p[2] = 1, p[3] = 255;
        }
    ASSERT_TRUE(Graphics::CopySurface(texture, 30, 20, source.data(), int32_t(source.size()), SURFACE_RGBA8UNORM));
    auto at = [&](int32_t x, int32_t y) { return texture->pixels + (size_t(y) * 32 + x) * 4; };
    EXPECT_EQ(at(30, 5)[0], 29);  // column 29 repeated
    EXPECT_EQ(at(30, 5)[1], 5);
    EXPECT_EQ(at(12, 20)[1], 19);  // row 19 repeated
    EXPECT_EQ(at(30, 20)[0], 29);  // the corner
    EXPECT_EQ(at(30, 20)[1], 19);
    EXPECT_EQ(at(31, 5)[3], 0);    // beyond the one-pixel edge: untouched

    std::vector<uint8_t> before(texture->pixels, texture->pixels + 32 * 32 * 4);
    EXPECT_FALSE(Graphics::CopySurface(texture, 30, 20, source.data(), int32_t(source.size()), SURFACE_R8UNORM));
    EXPECT_TRUE(GfxLogged("Graphics::CopySurface - source buffer does not match format of destination texture\n"));
    EXPECT_FALSE(Graphics::CopySurface(texture, 30, 20, source.data(), 100, SURFACE_RGBA8UNORM));
    EXPECT_TRUE(
        GfxLogged("Graphics::CopySurface - source buffer does not have enough data for specified width/height\n"));
    // Negative sizes are refused before anything is written outside the buffer.
    const int32_t badSizes[][2] = {{30, -1}, {-1, 20}, {-30, -20}};
    for (const auto& size : badSizes)
        EXPECT_FALSE(Graphics::CopySurface(texture, size[0], size[1], source.data(), int32_t(source.size()),
                                           SURFACE_RGBA8UNORM))
            << size[0] << " x " << size[1];
    EXPECT_EQ(std::memcmp(before.data(), texture->pixels, before.size()), 0);
    Graphics::FreeTexture(texture);
}

TEST_F(TextureTest, NegativeSizesMakeEmptyNatives) {
    const int32_t sizes[][2] = {{-2, -2}, {-1, 16}, {16, -70000}};
    for (const auto& size : sizes) {
        NativeTexture* texture = Graphics::CreateTexture(size[0], size[1], 0, 0, SURFACE_RGBA8UNORM);
        EXPECT_EQ(texture->pixels, nullptr) << size[0] << " x " << size[1];
        EXPECT_GE(texture->width, 0);
        EXPECT_GE(texture->height, 0);
        Graphics::FreeTexture(texture);
    }
}

TEST_F(TextureTest, RawImagesWithoutASizeAreRefused) {
    // "RAW " with width, height and kind; the pixels follow from byte 16.
    auto raw = [](int32_t w, int32_t h, uint32_t kind, size_t pixelBytes) {
        std::vector<uint8_t> data(16 + pixelBytes, 0x5A);
        const uint32_t header[4] = {0x20574152u, uint32_t(w), uint32_t(h), kind};
        std::memcpy(data.data(), header, sizeof header);
        return data;
    };
    struct Case {
        int32_t w, h;
        uint32_t kind;
        size_t pixelBytes;
        bool valid;
    } cases[] = {
        {2, 2, 0, 16, true},     // rgba8unorm, exactly enough
        {2, 2, 1, 8, true},      // rgba4unorm
        {2, 2, 0, 15, true},     // one byte short: the texture is made, its pixels are not read
        {-2, 100, 0, 0, false},  // a negative width would make the product negative
        {-4, -4, 0, 64, false},
        {0, 8, 0, 0, false},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> data = raw(c.w, c.h, c.kind, c.pixelBytes);
        GfxLogLines().clear();
        Graphics::TextureInfo info;
        NativeTexture* texture = Graphics::CreateTextureFromImage(data.data(), int32_t(data.size()), &info, true);
        ASSERT_NE(texture, nullptr);
        if (c.valid) {
            EXPECT_EQ(info.width, c.w);
            EXPECT_EQ(info.height, c.h);
        } else {
            EXPECT_EQ(info.width, 1) << c.w << " x " << c.h;
            EXPECT_EQ(info.height, 1);
            EXPECT_EQ(info.format, 0);
            EXPECT_TRUE(GfxLogged("an error occured"));
        }
        Graphics::PrefetchTexture(texture);  // reads no pixels the data does not hold
        if (c.valid) {
            EXPECT_NE(texture->resources, nullptr);
        }
        Graphics::FreeTexture(texture);
    }
}

TEST_F(TextureTest, TexturedQuadsSampleRowZeroAtTheTop) {
    // 2 x 2: red, green / blue, white; drawn over 32 x 32 with point sampling.
    const uint8_t pixels[16] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
    NativeTexture* texture = Graphics::CreateTextureFromRaw(pixels, 16, 2, 2, nullptr, SURFACE_RGBA8UNORM);
    GR_Texture_Set_Interpolation(false);
    Graphics::Clear(kBlack, 1.0f, 0, 7);
    FillRect(0, 0, 32, 32, kWhite, texture);
    struct Probe {
        int32_t x, y;
        uint32_t colour;
    } probes[] = {{4, 4, kRed}, {28, 4, kGreen}, {4, 28, kBlue}, {28, 28, kWhite}};
    for (const auto& p : probes) EXPECT_TRUE(Near(ScreenPixel(p.x, p.y), p.colour)) << p.x << "," << p.y;
    Graphics::FreeTexture(texture);
}

TEST_F(TextureTest, SurfacesAreDrawnIntoAndCopied) {
    NativeTexture* surface = Graphics::CreateTexture(16, 16, 0, 0x2 | 0x4, SURFACE_RGBA8UNORM);
    ASSERT_TRUE(Graphics::PushRenderTarget());
    ASSERT_TRUE(Graphics::SetRenderTarget(0, surface));
    EXPECT_EQ(Graphics::GetRenderTarget(0), surface);
    GR_D3D_SetViewport(0, 0, 16, 16);
    GR_Set_View(0, 0, 16, 16, 0);
    Graphics::Clear(kGreen, 1.0f, 0, 7);
    FillRect(0, 0, 8, 8, kRed);
    Graphics::PopRenderTarget();
    GR_D3D_SetViewport(0, 0, kWidth, kHeight);
    GR_Set_View(0, 0, kWidth, kHeight, 0);

    Graphics::Clear(kBlack, 1.0f, 0, 7);
    g_States.SetRenderState(RS_ZTESTENABLE, 0);
    Graphics::SurfaceCopy(Graphics::ScreenTexture(), 20, 10, surface, 4, 4, 8, 8);
    EXPECT_TRUE(Near(ScreenPixel(21, 11), kRed));    // source (5, 5)
    EXPECT_TRUE(Near(ScreenPixel(26, 16), kGreen));  // source (10, 10)
    EXPECT_TRUE(Near(ScreenPixel(19, 11), kBlack));
    Graphics::FreeTexture(surface);
}

TEST_F(TextureTest, RenderTargetStackLevelsAndSlots) {
    NativeTexture* a = Graphics::CreateTexture(8, 8, 0, 0x2, SURFACE_RGBA8UNORM);
    NativeTexture* b = Graphics::CreateTexture(8, 8, 0, 0x2, SURFACE_RGBA8UNORM);
    int32_t pushed = 0;
    for (int i = 0; i < 9; ++i) pushed += Graphics::PushRenderTarget() ? 1 : 0;
    EXPECT_EQ(pushed, 8);
    EXPECT_EQ(Graphics::RenderTargetLevel(), 8);
    EXPECT_FALSE(Graphics::SetRenderTarget(4, a));
    Graphics::SetRenderTarget(0, a);
    Graphics::SetRenderTarget(1, b);
    // A target cannot be bound as a texture, nor freed while it is one.
    Graphics::SetTexture(0, b);
    EXPECT_TRUE(GfxLogged("Trying to set texture that is also bound as surface - bailing...\n"));
    std::string raised;
    static std::string* s_raised = nullptr;
    s_raised = &raised;
    ErrorRaiseHandler previous = Error_SetRaiseHandler([](const char* message) { *s_raised = message; });
    Graphics::FreeTexture(b);
    Error_SetRaiseHandler(previous);
    EXPECT_EQ(raised, "Cannot free this surface - call surface_reset_target before calling surface_free\n");
    for (int i = 0; i < 9; ++i) Graphics::PopRenderTarget();
    EXPECT_EQ(Graphics::RenderTargetLevel(), 0);
    EXPECT_EQ(Graphics::GetRenderTarget(0), Graphics::ScreenTexture());
    Graphics::FreeTexture(a);
    Graphics::FreeTexture(b);
}

TEST_F(TextureTest, MipChainsFollowTheMode) {
    std::vector<uint8_t> row(256 * 4);
    for (int32_t x = 0; x < 256; ++x) row[size_t(x) * 4] = uint8_t(x), row[size_t(x) * 4 + 3] = 255;
    NativeTexture* texture = Graphics::CreateTexture(256, 1, 0, 0x20, SURFACE_RGBA8UNORM);
    ASSERT_TRUE(Graphics::CopySurface(texture, 256, 1, row.data(), int32_t(row.size()), SURFACE_RGBA8UNORM));
    Graphics::PrepareTexture(texture, true, 2);
    ASSERT_NE(texture->resources, nullptr);
    EXPECT_EQ(texture->resources->levels, 9);  // 256 x 1 down to 1 x 1
    EXPECT_TRUE(texture->resources->flags & 0x8);
    Graphics::PrepareTexture(texture, true, 0);
    EXPECT_EQ(texture->resources->levels, 1);
    Graphics::FreeTexture(texture);
}

TEST_F(TextureTest, TooLargeImagesAreRefusedWithAMessageAndDrawWhite) {
    RecordingDialogs dialogs;
    std::vector<uint8_t> raw(16, 0);
    const uint32_t header[4] = {0x20574152u, 20000, 10, 0};
    std::memcpy(raw.data(), header, 16);
    NativeTexture* texture = Graphics::CreateTextureFromImage(raw.data(), int32_t(raw.size()), nullptr, true);
    ASSERT_NE(texture, nullptr);
    Graphics::SetTexture(0, texture);
    EXPECT_EQ(texture->resources, nullptr);
    ASSERT_EQ(dialogs.texts.size(), 1u);
    EXPECT_EQ(dialogs.texts[0],
              "Attempting to create a texture of size 20000 x 10 in SetupD3DTexture, this is bigger than the maximum "
              "allowable dimension (16384)\n");
    Graphics::FreeTexture(texture);
}

TEST_F(TextureTest, FormatsAndImageHeaders) {
    for (int32_t format : {6, 9, 10, 12, 13, 14, 15}) EXPECT_TRUE(Graphics::IsFormatSupported(format)) << format;
    for (int32_t format : {0, 1, 5, 7, 16}) EXPECT_FALSE(Graphics::IsFormatSupported(format)) << format;
    // A PNG header gives the size without decoding.
    const uint8_t png[24] = {0x89, 'P', 'N', 'G', 13, 10, 26, 10, 0, 0, 0, 13, 'I', 'H', 'D', 'R',
                             0, 0, 1, 0, 0, 0, 0, 40};
    Graphics::TextureInfo info;
    NativeTexture* texture = Graphics::CreateTextureFromImage(png, sizeof png, &info, false);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(info.width, 256);
    EXPECT_EQ(info.height, 40);
    EXPECT_TRUE(texture->flags & NATIVE_NO_SCALING);
    Graphics::FreeTexture(texture);
    const uint8_t unknown[8] = {'A', 'B', 'C', 'D'};
    EXPECT_EQ(Graphics::CreateTextureFromImage(unknown, sizeof unknown, nullptr, true), nullptr);
}

}  // namespace
