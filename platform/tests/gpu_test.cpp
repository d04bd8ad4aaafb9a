// The GPU layer headless: every texture format keeps its bytes through an
// upload and a read, and rectangles count rows from row 0 of the texture.
#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/gl_context.h"
#include "platform/gpu.h"
#include "platform/window.h"

namespace {

class GpuTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        ASSERT_TRUE(PlatVideo_Init()) << PlatVideo_LastError();
        PlatWindowDesc desc;
        desc.width = 32;
        desc.height = 32;
        desc.hidden = true;
        window = PlatWindow_Create(desc);
        ASSERT_NE(window, 0u);
        context = PlatGL_CreateContext(window);
        ASSERT_NE(context, nullptr) << PlatVideo_LastError();
        ASSERT_TRUE(PlatGpu_Init());
    }
    void TearDown() override {
        PlatGpu_Shutdown();
        PlatGL_DestroyContext(context);
        PlatVideo_Quit();
    }
    uint64_t window = 0;
    PlatGLContext* context = nullptr;
};

TEST_F(GpuTest, EveryFormatKeepsItsBytes) {
    const PlatGpuFormat formats[] = {PlatGpuFormat::RGBA8, PlatGpuFormat::R16F,    PlatGpuFormat::R32F,
                                     PlatGpuFormat::BGRA4, PlatGpuFormat::R8,      PlatGpuFormat::RG8,
                                     PlatGpuFormat::RGBA16F, PlatGpuFormat::RGBA32F};
    for (PlatGpuFormat format : formats) {
        int32_t bpp = PlatGpu_BytesPerPixel(format);
        PlatGpuTextureDesc desc;
        desc.width = 4;
        desc.height = 3;
        desc.format = format;
        int32_t status = 0;
        PlatGpuTexture* texture = PlatGpu_CreateTexture(desc, &status);
        ASSERT_NE(texture, nullptr) << int(format);
        EXPECT_EQ(status, 0);
        // Half-float and float patterns that survive exactly: small whole numbers.
        std::vector<uint8_t> bytes(size_t(4 * 3 * bpp));
        for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = uint8_t(i * 7 + 1);
        if (format == PlatGpuFormat::R16F || format == PlatGpuFormat::RGBA16F)
            for (size_t i = 0; i + 1 < bytes.size(); i += 2) bytes[i] = 0, bytes[i + 1] = uint8_t(0x3C + (i / 2) % 8);
        if (format == PlatGpuFormat::R32F || format == PlatGpuFormat::RGBA32F)
            for (size_t i = 0; i + 3 < bytes.size(); i += 4)
                bytes[i] = bytes[i + 1] = 0, bytes[i + 2] = 0x80, bytes[i + 3] = uint8_t(0x3F + (i / 4) % 2);
        PlatGpu_UploadTexture(texture, 0, 0, 0, 4, 3, bytes.data(), 4 * bpp);
        std::vector<uint8_t> back(bytes.size(), 0xEE);
        ASSERT_TRUE(PlatGpu_ReadTexture(texture, 0, 0, 4, 3, back.data())) << int(format);
        EXPECT_EQ(back, bytes) << "format " << int(format);
        // One row from row 2, column 1.
        std::vector<uint8_t> part(size_t(2 * bpp));
        ASSERT_TRUE(PlatGpu_ReadTexture(texture, 1, 2, 2, 1, part.data()));
        EXPECT_EQ(0, std::memcmp(part.data(), &bytes[size_t((2 * 4 + 1) * bpp)], part.size())) << int(format);
        EXPECT_FALSE(PlatGpu_ReadTexture(texture, 3, 0, 2, 1, part.data()));
        PlatGpu_DestroyTexture(texture);
    }
}

TEST_F(GpuTest, RefusedTexturesReportAStatus) {
    PlatGpuTextureDesc desc;
    desc.width = 0;
    int32_t status = 0;
    EXPECT_EQ(PlatGpu_CreateTexture(desc, &status), nullptr);
    EXPECT_LT(status, 0);
    desc.width = PlatGpu_MaxTextureSize() + 1;
    EXPECT_EQ(PlatGpu_CreateTexture(desc, &status), nullptr);
    EXPECT_LT(status, 0);
}

TEST_F(GpuTest, ClearsOfATargetIgnoreTheScissor) {
    PlatGpuTextureDesc desc;
    desc.width = 8;
    desc.height = 8;
    desc.renderTarget = true;
    PlatGpuTexture* target = PlatGpu_CreateTexture(desc, nullptr);
    ASSERT_NE(target, nullptr);
    PlatGpuTexture* colours[4] = {target, nullptr, nullptr, nullptr};
    PlatGpu_SetRenderTargets(colours, nullptr);
    PlatGpu_SetScissor(0, 0, 2, 2);
    const float green[4] = {0, 1, 0, 1};
    PlatGpu_Clear(1, green, 1.0f, 0);
    uint8_t pixel[4];
    ASSERT_TRUE(PlatGpu_ReadTexture(target, 7, 7, 1, 1, pixel));
    EXPECT_EQ(pixel[1], 255);
    PlatGpu_SetRenderTargets(nullptr, nullptr);
    PlatGpu_DestroyTexture(target);
}

// A failing stage or link yields no program and leaves the driver's reason in
// the error text; the other outcomes must not be mistaken for it.
TEST_F(GpuTest, ProgramsReportWhyTheyFail) {
    const char* vertex = "#version 330 core\nin vec4 in_Position;\nout vec4 v_Colour;\n"
                         "void main() { v_Colour = vec4(1.0); gl_Position = in_Position; }\n";
    const char* pixel = "#version 330 core\nin vec4 v_Colour;\nout vec4 out_Colour;\n"
                        "void main() { out_Colour = v_Colour; }\n";
    // The pixel stage reads a value of another type than the vertex stage writes: only linking sees it.
    const char* mismatched = "#version 330 core\nin vec2 v_Colour;\nout vec4 out_Colour;\n"
                             "void main() { out_Colour = vec4(v_Colour, 0.0, 1.0); }\n";
    const char* broken = "#version 330 core\nvoid main() { this is not a shader }\n";
    struct Case {
        const char* vertex;
        const char* pixel;
        bool links;
    };
    const Case cases[] = {{vertex, pixel, true},
                          {broken, pixel, false},
                          {vertex, broken, false},
                          {vertex, mismatched, false}};
    for (const Case& c : cases) {
        char error[256] = "untouched";
        PlatGpuProgram* program = PlatGpu_CreateProgram(c.vertex, c.pixel, error, sizeof error);
        EXPECT_EQ(program != nullptr, c.links) << error;
        if (c.links)
            EXPECT_STREQ(error, "");
        else
            EXPECT_GT(std::strlen(error), 0u);
        PlatGpu_DestroyProgram(program);
    }
}

// Each switch of the fixed-function state reaches its own capability, both ways.
TEST_F(GpuTest, StateSwitchesReachTheirCapabilities) {
    for (bool on : {true, false}) {
        PlatGpuBlendState blend;
        blend.enable = on;
        PlatGpu_ApplyBlend(blend);
        PlatGpuDepthStencilState depthStencil;
        depthStencil.depthEnable = on;
        depthStencil.stencilEnable = !on;
        PlatGpu_ApplyDepthStencil(depthStencil, 0);
        PlatGpuRasterState raster;
        raster.scissor = !on;
        PlatGpu_ApplyRaster(raster);
        EXPECT_EQ(glIsEnabled(GL_BLEND) == GL_TRUE, on);
        EXPECT_EQ(glIsEnabled(GL_DEPTH_TEST) == GL_TRUE, on);
        EXPECT_EQ(glIsEnabled(GL_STENCIL_TEST) == GL_TRUE, !on);
        EXPECT_EQ(glIsEnabled(GL_SCISSOR_TEST) == GL_TRUE, !on);
    }
}

}  // namespace
