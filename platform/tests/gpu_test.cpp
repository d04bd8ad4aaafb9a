// The GPU layer headless: every texture format keeps its bytes through an
// upload and a read, and rectangles count rows from row 0 of the texture.
#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/gl_context.h"
#include "platform/gpu.h"
#include "platform/tests/kept_program_file.h"
#include "platform/window.h"

namespace {

// Each test in this file runs on a fresh fixture with its own hidden window, GL context and GPU
// layer, so bindings, blend state and textures left by one test cannot reach the next. The tests
// call the PlatGpu functions, then judge the result by pixels read back or by asking GL directly
// through epoxy, which works because the context made here is the current one.
class GpuTest : public ::testing::Test {
protected:
    // The steps depend on each other: the window needs the video system, the context needs the
    // window, and the GPU layer needs the context. The assertions stop at the first failure, and
    // googletest then skips the test body.
    void SetUp() override {
        // SDL reads this variable when its video subsystem starts, so it has to be set before
        // PlatVideo_Init. The offscreen driver needs no display, and the last argument replaces a
        // value already in the environment.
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
    // Reverse order of SetUp: the GPU layer lets go of its GL objects while the context that owns
    // them still exists, and the video system goes last.
    void TearDown() override {
        PlatGpu_Shutdown();
        PlatGL_DestroyContext(context);
        PlatVideo_Quit();
    }
    // Zero stands for no window, which is what SetUp checks against. Two tests below declare a
    // local pixel vector also called window, and inside them that name hides this member.
    uint64_t window = 0;
    PlatGLContext* context = nullptr;
};

// A quad of positions over the whole target, for tests that only colour it.
const char* const kQuadVertex = "#version 330 core\n"
                                "in vec2 in_Position;\n"
                                "void main() { gl_Position = vec4(in_Position, 0.5, 1.0); }\n";
// Colour and alpha are constants, so a drawn pixel reads back as 0xFF0000FF and cannot be confused
// with the blue that the tests clear to.
const char* const kRedFragment = "#version 330 core\n"
                                 "out vec4 out_Colour;\n"
                                 "void main() { out_Colour = vec4(1.0, 0.0, 0.0, 1.0); }\n";
// One attribute: slot 0, two floats, starting at byte 0 of the vertex. The shaders give no layout
// locations, so program creation has to tie in_Position to slot 0; the layouts further down
// likewise use slot 1 for in_Colour and slot 2 for in_TexCoord.
const PlatGpuVertexElement kQuadElements[1] = {{0, 2, PlatGpuAttribType::Float, 0}};

// A quad with texture coordinates, drawn sampling stage 0 or plain red.
const char* const kTexturedVertex =
    "#version 330 core\n"
    "in vec2 in_Position; in vec2 in_TexCoord; out vec2 v_Tex;\n"
    "void main() { v_Tex = in_TexCoord; gl_Position = vec4(in_Position, 0.5, 1.0); }\n";
// The output alpha is exactly the sampled alpha, which is what makes
// PlatGpu_DeclareAlphaFromTexture true of this program. The name tex0 ties the sampler to texture
// stage 0.
const char* const kTexelFragment = "#version 330 core\n"
                                   "uniform sampler2D tex0; in vec2 v_Tex; out vec4 out_Colour;\n"
                                   "void main() { out_Colour = texture(tex0, v_Tex); }\n";
// Takes the same vertex stage but ignores the bound texture: its alpha is 1 even over a
// transparent layer. A draw with it must therefore never be left out on account of the texture.
const char* const kTexturedRedFragment = "#version 330 core\n"
                                         "in vec2 v_Tex; out vec4 out_Colour;\n"
                                         "void main() { out_Colour = vec4(1.0, 0.0, 0.0, 1.0); }\n";

// The four corners run around the square, two floats each, so draws from this buffer use a stride
// of 8 bytes and one quad. They fill 32 of the 256 bytes. The caller owns the buffer and destroys
// it.
PlatGpuBuffer* CreateQuadRing() {
    PlatGpuBuffer* ring = PlatGpu_CreateBuffer(PlatGpuBufferKind::VertexDynamic, 256, nullptr);
    const float quad[8] = {-1, -1, 1, -1, 1, 1, -1, 1};
    PlatGpu_WriteBuffer(ring, 0, quad, sizeof quad, true);
    return ring;
}

// Sends a 4 x 3 texture of each listed format through upload and full read, then through a partial
// read and a refused one. The unequal sides make a swap of width and height visible.
TEST_F(GpuTest, EveryFormatKeepsItsBytes) {
    const PlatGpuFormat formats[] = {PlatGpuFormat::RGBA8, PlatGpuFormat::R16F,    PlatGpuFormat::R32F,
                                     PlatGpuFormat::BGRA4, PlatGpuFormat::R8,      PlatGpuFormat::RG8,
                                     PlatGpuFormat::RGBA16F, PlatGpuFormat::RGBA32F};
    for (PlatGpuFormat format : formats) {
        // All sizes below follow from this value: a row is 4 * bpp bytes and the texture 12 * bpp,
        // so at 4 bytes per pixel that is 16 and 48.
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
        // Steps of 7 give 1, 8, 15, 22 and so on, which repeat only after 256 bytes. Within a
        // texture of 48 bytes no two bytes are equal, so a swapped channel, texel or row shows up
        // in the comparison.
        for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = uint8_t(i * 7 + 1);
        // The low byte is 0 and the high byte runs from 0x3C to 0x43, giving half floats from
        // 0x3C00 (1.0) over 0x4000 (2.0) to 0x4300 (3.5). The byte pattern above could form NaNs,
        // whose bits need not survive a trip through GL.
        if (format == PlatGpuFormat::R16F || format == PlatGpuFormat::RGBA16F)
            for (size_t i = 0; i + 1 < bytes.size(); i += 2) bytes[i] = 0, bytes[i + 1] = uint8_t(0x3C + (i / 2) % 8);
        // The four bytes 00 00 80 3F are the float 1.0 and 00 00 80 40 are 4.0. The two alternate,
        // so neighbouring channels differ and every value is exact.
        if (format == PlatGpuFormat::R32F || format == PlatGpuFormat::RGBA32F)
            for (size_t i = 0; i + 3 < bytes.size(); i += 4)
                bytes[i] = bytes[i + 1] = 0, bytes[i + 2] = 0x80, bytes[i + 3] = uint8_t(0x3F + (i / 4) % 2);
        // The last argument is the length of a source row in bytes; here the rows are packed
        // without gaps. The read below takes no such length and delivers packed rows, which is why
        // the two vectors can be compared whole.
        PlatGpu_UploadTexture(texture, 0, 0, 0, 4, 3, bytes.data(), 4 * bpp);
        // The filler is not the expected content, so a read that reports success without writing
        // anything fails the comparison.
        std::vector<uint8_t> back(bytes.size(), 0xEE);
        ASSERT_TRUE(PlatGpu_ReadTexture(texture, 0, 0, 4, 3, back.data())) << int(format);
        EXPECT_EQ(back, bytes) << "format " << int(format);
        // One row from row 2, column 1.
        std::vector<uint8_t> part(size_t(2 * bpp));
        ASSERT_TRUE(PlatGpu_ReadTexture(texture, 1, 2, 2, 1, part.data()));
        // Texel (1, 2) starts at (2 * 4 + 1) * bpp, which is byte 36 at 4 bytes per pixel. If rows
        // were counted from the bottom, row 2 would be the first row uploaded and the bytes would
        // come from offset 4 instead.
        EXPECT_EQ(0, std::memcmp(part.data(), &bytes[size_t((2 * 4 + 1) * bpp)], part.size())) << int(format);
        // Columns 3 and 4 are asked for, but a width of 4 ends at column 3. A rectangle that
        // sticks out has to be refused, not cut to fit.
        EXPECT_FALSE(PlatGpu_ReadTexture(texture, 3, 0, 2, 1, part.data()));
        PlatGpu_DestroyTexture(texture);
    }
}

// Tries both ends of the allowed width, zero and one above the limit. The height is left at the
// default of the descriptor, so the width is what decides. A refusal gives a null texture and a
// negative status, whereas success above gives 0.
TEST_F(GpuTest, RefusedTexturesReportAStatus) {
    PlatGpuTextureDesc desc;
    desc.width = 0;
    int32_t status = 0;
    EXPECT_EQ(PlatGpu_CreateTexture(desc, &status), nullptr);
    EXPECT_LT(status, 0);
    // The limit is asked of the layer because it depends on the driver; one more than it is the
    // smallest width that must be refused.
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
    // Colour targets are passed as four slots, with null for the unused ones. The same array shape
    // is used throughout the tests, and a null pointer in place of the array selects the window.
    PlatGpuTexture* colours[4] = {target, nullptr, nullptr, nullptr};
    PlatGpu_SetRenderTargets(colours, nullptr);
    // A box in one corner that leaves out most of the 8 x 8 target. In GL itself a clear obeys an
    // enabled scissor test, so the layer has to see to it that this box does not limit the clear.
    PlatGpu_SetScissor(0, 0, 2, 2);
    const float green[4] = {0, 1, 0, 1};
    // The first argument picks what is cleared: 1 is the colour alone, and the tests that pass 7
    // clear colour, depth and stencil together. With 1, the depth and stencil values after the
    // colour have no effect.
    PlatGpu_Clear(1, green, 1.0f, 0);
    uint8_t pixel[4];
    // Pixel (7, 7) is the corner farthest from the 2 x 2 scissor box, so it turns green only if
    // the whole target was cleared.
    ASSERT_TRUE(PlatGpu_ReadTexture(target, 7, 7, 1, 1, pixel));
    EXPECT_EQ(pixel[1], 255);
    // The target is unbound before it is destroyed, so the layer is not left with a current target
    // that no longer exists. The other tests that render into a texture keep the same order.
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
    // Not valid GLSL in either stage, so the same text serves to make the vertex compile fail in
    // one case and the pixel compile in another.
    const char* broken = "#version 330 core\nvoid main() { this is not a shader }\n";
    struct Case {
        const char* vertex;
        const char* pixel;
        bool links;
    };
    // One success and one failure for each step that can go wrong: vertex compile, pixel compile
    // and link. In the last case both stages compile on their own, so a creation that looked only
    // at compile results would pass it wrongly.
    const Case cases[] = {{vertex, pixel, true},
                          {broken, pixel, false},
                          {vertex, broken, false},
                          {vertex, mismatched, false}};
    for (const Case& c : cases) {
        // Seeded with text so that the success case proves something: the creation has to write an
        // empty string itself, as a buffer left alone would still read "untouched".
        char error[256] = "untouched";
        PlatGpuProgram* program = PlatGpu_CreateProgram(c.vertex, c.pixel, error, sizeof error);
        EXPECT_EQ(program != nullptr, c.links) << error;
        if (c.links)
            EXPECT_STREQ(error, "");
        else
            EXPECT_GT(std::strlen(error), 0u);
        // In the three failing cases the program is null here, so destroying null has to be
        // accepted.
        PlatGpu_DestroyProgram(program);
    }
}

// Each switch of the fixed-function state reaches its own capability, both ways.
TEST_F(GpuTest, StateSwitchesReachTheirCapabilities) {
    // Stencil and scissor get the opposite of depth and blending. With on set, blending and depth
    // must be enabled and the other two disabled; the second round turns all four over. A stencil
    // switch wired to the depth capability, for example, fails in either round.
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
        // GL is asked directly, so the checks cover what really reached the context and not what
        // the layer remembers having set.
        EXPECT_EQ(glIsEnabled(GL_BLEND) == GL_TRUE, on);
        EXPECT_EQ(glIsEnabled(GL_DEPTH_TEST) == GL_TRUE, on);
        EXPECT_EQ(glIsEnabled(GL_STENCIL_TEST) == GL_TRUE, !on);
        EXPECT_EQ(glIsEnabled(GL_SCISSOR_TEST) == GL_TRUE, !on);
    }
}

// The window gets the texture upright, every pixel exactly at the same size
// and the corners' texels when stretched; the drawing state it found stays.
TEST_F(GpuTest, ATextureGoesOntoTheWindowUprightAndTheStateStays) {
    constexpr int32_t kW = 32, kH = 32;
    PlatGpu_SetWindowSize(kW, kH);
    PlatGpuTextureDesc desc;
    desc.width = kW;
    desc.height = kH;
    desc.renderTarget = true;
    PlatGpuTexture* source = PlatGpu_CreateTexture(desc, nullptr);
    ASSERT_NE(source, nullptr);
    std::vector<uint8_t> texels(size_t(kW) * kH * 4);
    for (int32_t y = 0; y < kH; ++y)
        for (int32_t x = 0; x < kW; ++x) {
            // Rows are packed from row 0 on, four bytes per texel: texel (3, 2) starts at (2 * 32
            // + 3) * 4 = 268.
            uint8_t* t = &texels[(size_t(y) * kW + x) * 4];
            // Red encodes the column and green the row. The largest value is 31 * 8 = 248, so
            // nothing wraps in a byte and each texel is unique; a flipped, mirrored or shifted
            // picture fails the exact comparison below.
            t[0] = uint8_t(x * 8), t[1] = uint8_t(y * 8), t[2] = uint8_t((x + y) & 0xFF), t[3] = 255;
        }
    PlatGpu_UploadTexture(source, 0, 0, 0, kW, kH, texels.data(), kW * 4);

    // What the drawing code had in place: a texture target, blending and a scissor.
    PlatGpuTexture* colours[4] = {source, nullptr, nullptr, nullptr};
    PlatGpu_SetRenderTargets(colours, nullptr);
    PlatGpuBlendState blend;
    blend.enable = true;
    PlatGpu_ApplyBlend(blend);
    PlatGpuRasterState raster;
    raster.scissor = true;
    PlatGpu_ApplyRaster(raster);
    // Deliberately odd numbers that do not match the 32 x 32 area a copy to the window covers, so
    // a viewport left over from the copy cannot pass for the one set here.
    PlatGpu_SetViewport(1, 2, 3, 4, 0.0f, 1.0f);
    // The values before the copy are read from GL instead of being taken from the calls above. The
    // comparison then holds however the layer translates a viewport or names its framebuffers.
    GLint programBefore = 0, drawBefore = 0, viewportBefore[4] = {}, clipOrigin = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &programBefore);
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &drawBefore);
    glGetIntegerv(GL_VIEWPORT, viewportBefore);

    // A null destination means the window, and the last two arguments are the size to cover.
    // Blending and the scissor test are on at this point, so the copy has to work regardless of
    // them and still leave them on.
    PlatGpu_CopyTexture(source, nullptr, kW, kH);
    std::vector<uint8_t> window(texels.size(), 0xEE);
    ASSERT_TRUE(PlatGpu_ReadWindowPixels(0, 0, kW, kH, window.data()));
    EXPECT_EQ(window, texels);  // row 0 of the texture is the window's top row

    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    EXPECT_TRUE(glIsEnabled(GL_SCISSOR_TEST));
    // The starting -1 is no program or framebuffer name, so a query that wrote nothing could not
    // match an earlier value of 0.
    GLint program = -1, draw = -1, viewport[4] = {};
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &draw);
    glGetIntegerv(GL_VIEWPORT, viewport);
    glGetIntegerv(GL_CLIP_ORIGIN, &clipOrigin);
    EXPECT_EQ(program, programBefore);
    EXPECT_EQ(draw, drawBefore);
    // Arrays would be compared as pointers; wrapping them in vectors compares the four numbers and
    // prints them on failure.
    EXPECT_EQ(std::vector<GLint>(viewport, viewport + 4), std::vector<GLint>(viewportBefore, viewportBefore + 4));
    // GL starts with the lower left as its clip origin. The layer draws with the upper left, so a
    // copy that changes the origin has to put this value back, or later draws would come out
    // upside down.
    EXPECT_EQ(clipOrigin, GL_UPPER_LEFT);

    // A quarter-size picture stretched over the window: uniform blocks of one
    // colour keep their colour in the middle of each block, the right way up.
    PlatGpuTextureDesc small = desc;
    // 32 / 4 gives an 8 x 8 picture, each texel covering 4 x 4 window pixels. Its four blocks of 4
    // x 4 texels therefore cover 16 x 16 window pixels each.
    small.width = kW / 4;
    small.height = kH / 4;
    PlatGpuTexture* quarter = PlatGpu_CreateTexture(small, nullptr);
    ASSERT_NE(quarter, nullptr);
    std::vector<uint8_t> blocks(size_t(small.width) * small.height * 4);
    for (int32_t y = 0; y < small.height; ++y)
        for (int32_t x = 0; x < small.width; ++x) {
            uint8_t* t = &blocks[(size_t(y) * small.width + x) * 4];
            // Red marks the top half and green the left half, so the four blocks carry four
            // different pairs: both, red, green, neither. A flip in either direction changes at
            // least one checked corner.
            t[0] = y < small.height / 2 ? 255 : 0, t[1] = x < small.width / 2 ? 255 : 0, t[2] = 0, t[3] = 255;
        }
    PlatGpu_UploadTexture(quarter, 0, 0, 0, small.width, small.height, blocks.data(), small.width * 4);
    PlatGpu_CopyTexture(quarter, nullptr, kW, kH);
    ASSERT_TRUE(PlatGpu_ReadWindowPixels(0, 0, kW, kH, window.data()));
    // Captures the vector by reference, so it looks at the pixels of the latest read. The places
    // checked, 4 and 27, lie far from the block edge at 16, where linear filtering may mix two
    // colours.
    auto at = [&](int32_t x, int32_t y) { return &window[(size_t(y) * kW + x) * 4]; };
    EXPECT_EQ(at(4, 4)[0], 255);    // top left: red and green
    EXPECT_EQ(at(4, 4)[1], 255);
    EXPECT_EQ(at(27, 4)[0], 255);   // top right: red only
    EXPECT_EQ(at(27, 4)[1], 0);
    EXPECT_EQ(at(4, 27)[0], 0);     // bottom left: green only
    EXPECT_EQ(at(4, 27)[1], 255);
    EXPECT_EQ(at(27, 27)[0], 0);    // bottom right: neither
    EXPECT_EQ(at(27, 27)[1], 0);

    PlatGpu_SetRenderTargets(nullptr, nullptr);
    PlatGpu_DestroyTexture(quarter);
    PlatGpu_DestroyTexture(source);
}

// A texture of one colour (a whole clear) reaches the window as that colour;
// once anything else writes it, the window shows what was written.
TEST_F(GpuTest, ATextureOfOneColourIsPresentedUntilSomethingElseWritesIt) {
    constexpr int32_t kW = 32, kH = 32;
    PlatGpu_SetWindowSize(kW, kH);
    PlatGpuTextureDesc desc;
    desc.width = kW;
    desc.height = kH;
    desc.renderTarget = true;
    PlatGpuTexture* source = PlatGpu_CreateTexture(desc, nullptr);
    ASSERT_NE(source, nullptr);
    PlatGpuTexture* colours[4] = {source, nullptr, nullptr, nullptr};
    // The texture stays bound as the target for the whole test, so the second clear further down
    // reaches it without binding it again.
    PlatGpu_SetRenderTargets(colours, nullptr);
    const float green[4] = {0, 1, 0, 1};
    PlatGpu_Clear(1, green, 1.0f, 0);
    std::vector<uint8_t> window(size_t(kW) * kH * 4);
    // Returns a copy of the four bytes, which lets a pixel be compared with a literal vector and
    // printed whole on failure.
    auto at = [&](int32_t x, int32_t y) {
        const uint8_t* p = &window[(size_t(y) * kW + x) * 4];
        return std::vector<uint8_t>(p, p + 4);
    };
    PlatGpu_CopyTexture(source, nullptr, kW, kH);
    ASSERT_TRUE(PlatGpu_ReadWindowPixels(0, 0, kW, kH, window.data()));
    EXPECT_EQ(at(0, 0), (std::vector<uint8_t>{0, 255, 0, 255}));
    EXPECT_EQ(at(kW - 1, kH - 1), (std::vector<uint8_t>{0, 255, 0, 255}));

    const uint8_t red[4] = {255, 0, 0, 255};
    // One texel of 1024 is enough to end the one-colour state. If the layer still presented the
    // remembered clear colour, pixel (0, 0) would come out green.
    PlatGpu_UploadTexture(source, 0, 0, 0, 1, 1, red, 4);
    PlatGpu_CopyTexture(source, nullptr, kW, kH);
    ASSERT_TRUE(PlatGpu_ReadWindowPixels(0, 0, kW, kH, window.data()));
    EXPECT_EQ(at(0, 0), (std::vector<uint8_t>{255, 0, 0, 255}));
    // The neighbour must still be green: the upload replaces one texel, and the rest has to keep
    // what the clear gave it.
    EXPECT_EQ(at(1, 0), (std::vector<uint8_t>{0, 255, 0, 255}));

    // A copy over the whole of another texture hands the colour on.
    PlatGpu_Clear(1, green, 1.0f, 0);
    PlatGpuTexture* copy = PlatGpu_CreateTexture(desc, nullptr);
    ASSERT_NE(copy, nullptr);
    // With a texture as destination the window size does not apply, and the tests pass 0 for both
    // lengths.
    PlatGpu_CopyTexture(source, copy, 0, 0);
    // Written after the copy on purpose. The copy must own its colour at this point; if it merely
    // referred to the source, its pixel (0, 0) would turn red as well.
    PlatGpu_UploadTexture(source, 0, 0, 0, 1, 1, red, 4);
    PlatGpu_CopyTexture(copy, nullptr, kW, kH);
    ASSERT_TRUE(PlatGpu_ReadWindowPixels(0, 0, kW, kH, window.data()));
    EXPECT_EQ(at(0, 0), (std::vector<uint8_t>{0, 255, 0, 255}));

    PlatGpu_SetRenderTargets(nullptr, nullptr);
    PlatGpu_DestroyTexture(copy);
    PlatGpu_DestroyTexture(source);
}

// A draw of a texture that holds only transparent texels, through a program
// whose alpha is the texel's, under a blend that keeps the target where the
// source is transparent, changes no byte and is not run; any other draw runs
// and writes what it writes. "Ran" is the draw's own sample count.
TEST_F(GpuTest, ADrawOfOnlyTransparentTexelsUnderAKeepingBlendIsNotRun) {
    // Each case clears a layer to transparent, draws it over a blue target and checks two things:
    // how many samples the draw produced and what two target pixels hold. The target alone could
    // not tell a skipped draw from one that ran and changed nothing.
    constexpr int32_t kW = 8, kH = 8;
    char error[512] = {};
    PlatGpuProgram* texel = PlatGpu_CreateProgram(kTexturedVertex, kTexelFragment, error, sizeof error);
    PlatGpuProgram* red = PlatGpu_CreateProgram(kTexturedVertex, kTexturedRedFragment, error, sizeof error);
    ASSERT_TRUE(texel && red) << error;
    // Tells the layer that the alpha this program writes is the alpha of the texture it samples.
    // The layer cannot assume that of any program, so the red one stays undeclared and its case
    // must run.
    PlatGpu_DeclareAlphaFromTexture(texel);
    PlatGpu_DeclareAlphaFromTexture(nullptr);  // nothing to declare: ignored
    PlatGpuTextureDesc desc;
    desc.width = kW, desc.height = kH, desc.renderTarget = true;
    PlatGpuTexture* target = PlatGpu_CreateTexture(desc, nullptr);
    PlatGpuTexture* layer = PlatGpu_CreateTexture(desc, nullptr);
    PlatGpuTextureDesc depthDesc = desc;
    depthDesc.format = PlatGpuFormat::Depth24Stencil8;
    PlatGpuTexture* depth = PlatGpu_CreateTexture(depthDesc, nullptr);
    PlatGpuSamplerDesc nearest;
    // With linear filtering an opaque corner texel could bleed into its neighbours; nearest
    // sampling keeps each target pixel tied to a single texel.
    nearest.minLinear = nearest.magLinear = nearest.mipLinear = false;
    PlatGpuSampler* sampler = PlatGpu_CreateSampler(nearest);
    PlatGpuBuffer* ring = PlatGpu_CreateBuffer(PlatGpuBufferKind::VertexDynamic, 1024, nullptr);
    ASSERT_TRUE(target && layer && depth && sampler && ring);
    // Each vertex is x, y, u, v, hence the 16-byte stride and the texture coordinates at byte 8.
    // The picture's v runs against y, which does not matter here because all four corner texels
    // get the same treatment.
    const float quad[16] = {-1, -1, 0, 1, 1, -1, 1, 1, 1, 1, 1, 0, -1, 1, 0, 0};
    PlatGpu_WriteBuffer(ring, 0, quad, sizeof quad, true);
    const PlatGpuVertexElement elements[2] = {{0, 2, PlatGpuAttribType::Float, 0}, {2, 2, PlatGpuAttribType::Float, 8}};

    // With a source alpha of 0 this works out as source * 0 + target * 1, so the target keeps its
    // bytes. This is the blend under which a draw may be left out.
    PlatGpuBlendState over;  // source alpha, one minus source alpha
    over.enable = true, over.srcColour = 5, over.dstColour = 6, over.srcAlpha = 5, over.dstAlpha = 6;
    PlatGpuBlendState off = over;
    off.enable = false;
    // Only the colour factor changes; the alpha factor stays at one minus source alpha. A
    // transparent texel turns opaque blue into 0 in red, green and blue but leaves alpha at 255,
    // which gives the expected 0xFF000000.
    PlatGpuBlendState cleared = over;  // the target's colour scaled by zero
    cleared.dstColour = 1;
    // The colour is added without being multiplied by alpha, so an alpha of 0 does not by itself
    // prove that nothing is added. The case expects the draw to run, although clear texels with a
    // colour of 0 leave the target blue.
    PlatGpuBlendState added = over;  // one, one: still keeps the target
    added.srcColour = 2, added.dstColour = 2, added.srcAlpha = 2, added.dstAlpha = 2;
    // A draw that changes no colour can still change depth or stencil. These states make sure such
    // draws are carried out: the colour stays blue in both cases while samples are counted.
    PlatGpuDepthStencilState noDepth, depthWrite, stencilWrite;
    depthWrite.depthEnable = true, depthWrite.depthFunc = 8;
    stencilWrite.stencilEnable = true, stencilWrite.pass = 3;  // replace
    const uint8_t opaqueRed[4] = {255, 0, 0, 255};
    struct Case {
        const char* what;
        PlatGpuProgram* program;
        PlatGpuBlendState blend;
        PlatGpuDepthStencilState depthStencil;
        // The inputs are whether a depth texture is bound and whether opaque texels are put into
        // the layer; the last flag is the expected outcome, whether samples passed.
        bool withDepth, texelWritten, ran;
        uint32_t corner, middle;  // target pixels (0, 0) and (4, 4) afterwards, bytes r g b a
    };
    // Read as a little-endian word the lowest byte is red, so 0xFFCC3311 is r 11, g 33, b CC, a
    // FF. The three colour channels all differ, which exposes a swapped order.
    const uint32_t kBlue = 0xFFCC3311u, kClear = 0u;
    // The first two cases are the ones that may be skipped, and each of the others changes one
    // condition. With blending off, for instance, the transparent texel itself is written, so the
    // target ends as 0 and not as blue.
    const Case cases[] = {
        {"source over", texel, over, noDepth, false, false, false, kBlue, kBlue},
        {"source over, depth and stencil bound but not written", texel, over, noDepth, true, false, false, kBlue, kBlue},
        {"blending off", texel, off, noDepth, false, false, true, kClear, kClear},
        {"the target's colour scaled by zero", texel, cleared, noDepth, false, false, true, 0xFF000000u, 0xFF000000u},
        {"added", texel, added, noDepth, false, false, true, kBlue, kBlue},
        {"a program whose alpha is its own", red, over, noDepth, false, false, true, 0xFF0000FFu, 0xFF0000FFu},
        {"one texel written", texel, over, noDepth, false, true, true, 0xFF0000FFu, kBlue},
        {"depth written", texel, over, depthWrite, true, false, true, kBlue, kBlue},
        {"stencil written", texel, over, stencilWrite, true, false, true, kBlue, kBlue},
    };
    GLuint query = 0;
    glGenQueries(1, &query);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The layer is bound as a target first so that it can be cleared as a whole; that clear is
        // how the layer comes to know that all its texels are transparent.
        PlatGpuTexture* colours[4] = {layer, nullptr, nullptr, nullptr};
        PlatGpu_SetRenderTargets(colours, nullptr);
        const float transparent[4] = {0, 0, 0, 0};
        PlatGpu_Clear(1, transparent, 1.0f, 0);
        // The four corners, so a corner of the target shows one whichever way up the layer lies.
        if (c.texelWritten)
            for (int32_t y : {0, kH - 1})
                for (int32_t x : {0, kW - 1}) PlatGpu_UploadTexture(layer, 0, x, y, 1, 1, opaqueRed, 4);
        colours[0] = target;
        // Depth and stencil tests need the texture bound here. Where none is bound the clear below
        // is limited to colour, so that it does not ask for parts that are absent.
        PlatGpu_SetRenderTargets(colours, c.withDepth ? depth : nullptr);
        PlatGpu_SetViewport(0, 0, kW, kH, 0.0f, 1.0f);
        PlatGpu_SetScissor(0, 0, kW, kH);
        // Dividing by 255 makes the clear land exactly on the bytes 11, 33 and CC that the
        // expected word holds.
        const float blue[4] = {0x11 / 255.0f, 0x33 / 255.0f, 0xCC / 255.0f, 1};
        PlatGpu_Clear(c.withDepth ? 7 : 1, blue, 1.0f, 0);
        PlatGpu_ApplyBlend(c.blend);
        // The reference value 1 differs from the stencil cleared to 0, so the replacing case
        // really changes the stencil.
        PlatGpu_ApplyDepthStencil(c.depthStencil, 1);
        PlatGpu_UseProgram(c.program);
        PlatGpu_BindTexture(0, layer);
        PlatGpu_BindSampler(0, sampler);
        // The query starts after the clears and bindings and ends right after the draw, so it
        // counts nothing else. A draw over the whole target that runs gives at least 8 * 8 = 64
        // samples, a skipped one gives 0.
        glBeginQuery(GL_SAMPLES_PASSED, query);
        PlatGpu_DrawQuads(ring, 0, 16, elements, 2, 1);
        glEndQuery(GL_SAMPLES_PASSED);
        GLuint samples = 0;
        // Asking for the result makes GL wait until the draw is finished, so no polling is needed.
        glGetQueryObjectuiv(query, GL_QUERY_RESULT, &samples);
        EXPECT_EQ(samples > 0, c.ran) << samples;
        uint32_t pixels[kW * kH] = {};
        ASSERT_TRUE(PlatGpu_ReadTexture(target, 0, 0, kW, kH, pixels));
        EXPECT_EQ(pixels[0], c.corner);
        EXPECT_EQ(pixels[4 * kW + 4], c.middle);
        // The next round renders into the layer again. Leaving it bound for sampling at the same
        // time would invite a feedback loop, for which GL defines no result.
        PlatGpu_BindTexture(0, nullptr);
        PlatGpu_ApplyDepthStencil(PlatGpuDepthStencilState{}, 0);
    }
    glDeleteQueries(1, &query);
    PlatGpu_SetRenderTargets(nullptr, nullptr);
    PlatGpu_DestroyBuffer(ring);
    PlatGpu_DestroySampler(sampler);
    PlatGpu_DestroyTexture(depth);
    PlatGpu_DestroyTexture(layer);
    PlatGpu_DestroyTexture(target);
    PlatGpu_DestroyProgram(red);
    PlatGpu_DestroyProgram(texel);
}

// A linked program is kept in the user's cache folder and the next creation
// of the same stages loads it, with its samplers bound again; a kept file the
// driver refuses is compiled again and rewritten.
TEST_F(GpuTest, ALinkedProgramIsKeptAndLoadedByTheNextCreation) {
    namespace fs = std::filesystem;
    // The process id keeps test runs that go on at the same time out of each other's folder.
    // Leftovers of an earlier process with the same id are removed next, as the file counts below
    // start from an empty folder.
    const fs::path cache = fs::temp_directory_path() / ("orvena_kept_" + std::to_string(getpid()));
    fs::remove_all(cache);
    const char* const previous = std::getenv("XDG_CACHE_HOME");
    // The text is copied before setenv, which may invalidate the pointer getenv returned. That
    // pointer is used afterwards merely to tell whether the variable was set at all.
    const std::string saved = previous ? previous : "";
    // SetUp has already started the GPU layer at this point, so the test relies on the cache
    // folder being looked up when a program is created, not once at start.
    setenv("XDG_CACHE_HOME", cache.c_str(), 1);
    const fs::path folder = cache / "orvena" / "programs";

    const char* const kVertex = "#version 330 core\n"
                                "in vec2 in_Position; in vec2 in_TexCoord; out vec2 v_Tex;\n"
                                "void main() { v_Tex = in_TexCoord; gl_Position = vec4(in_Position, 0.5, 1.0); }\n";
    // Samples tex1, not tex0, for a reason: a sampler uniform starts at 0, and loading a program
    // binary resets uniforms to their starting values. Unless the layer binds the sampler to stage
    // 1 after loading, the draw reads stage 0.
    const char* const kSecondStage = "#version 330 core\n"
                                     "uniform sampler2D tex1; in vec2 v_Tex; out vec4 out_Colour;\n"
                                     "void main() { out_Colour = texture(tex1, v_Tex); }\n";
    const char* const kRed = "#version 330 core\n"
                             "in vec2 v_Tex; out vec4 out_Colour;\n"
                             "void main() { out_Colour = vec4(1.0, 0.0, 0.0, 1.0); }\n";
    constexpr int32_t kW = 4, kH = 4;
    PlatGpuTextureDesc desc;
    desc.width = kW, desc.height = kH, desc.renderTarget = true;
    PlatGpuTexture* target = PlatGpu_CreateTexture(desc, nullptr);
    PlatGpuTexture* stages[2] = {PlatGpu_CreateTexture(desc, nullptr), PlatGpu_CreateTexture(desc, nullptr)};
    PlatGpuBuffer* ring = PlatGpu_CreateBuffer(PlatGpuBufferKind::VertexDynamic, 1024, nullptr);
    ASSERT_TRUE(target && stages[0] && stages[1] && ring);
    const float blue[4] = {0, 0, 1, 1}, green[4] = {0, 1, 0, 1};
    // Stage 0 becomes blue and stage 1 green. A green pixel proves that tex1 reads stage 1, and a
    // blue one would show that the sampler kept its starting value.
    for (int stage = 0; stage < 2; ++stage) {
        PlatGpuTexture* colours[4] = {stages[stage], nullptr, nullptr, nullptr};
        PlatGpu_SetRenderTargets(colours, nullptr);
        PlatGpu_Clear(1, stage == 0 ? blue : green, 1.0f, 0);
    }
    const float quad[16] = {-1, -1, 0, 1, 1, -1, 1, 1, 1, 1, 1, 0, -1, 1, 0, 0};
    PlatGpu_WriteBuffer(ring, 0, quad, sizeof quad, true);
    const PlatGpuVertexElement elements[2] = {{0, 2, PlatGpuAttribType::Float, 0}, {2, 2, PlatGpuAttribType::Float, 8}};
    // Creates the program, draws with it over black and gives the middle pixel.
    auto drawn = [&](const char* pixel) {
        char error[512] = {};
        PlatGpuProgram* program = PlatGpu_CreateProgram(kVertex, pixel, error, sizeof error);
        // A lambda that returns a value cannot use the ASSERT macros, which return nothing. The 0
        // returned on failure matches no expected colour, because those all have an alpha of 255.
        EXPECT_NE(program, nullptr) << error;
        if (!program) return 0u;
        PlatGpuTexture* colours[4] = {target, nullptr, nullptr, nullptr};
        PlatGpu_SetRenderTargets(colours, nullptr);
        PlatGpu_SetViewport(0, 0, kW, kH, 0.0f, 1.0f);
        PlatGpu_SetScissor(0, 0, kW, kH);
        const float black[4] = {0, 0, 0, 1};
        PlatGpu_Clear(1, black, 1.0f, 0);
        PlatGpu_ApplyBlend(PlatGpuBlendState{});
        PlatGpu_UseProgram(program);
        PlatGpu_BindTexture(0, stages[0]);
        PlatGpu_BindTexture(1, stages[1]);
        PlatGpu_DrawQuads(ring, 0, 16, elements, 2, 1);
        uint32_t pixels[kW * kH] = {};
        EXPECT_TRUE(PlatGpu_ReadTexture(target, 0, 0, kW, kH, pixels));
        PlatGpu_BindTexture(0, nullptr);
        PlatGpu_BindTexture(1, nullptr);
        PlatGpu_UseProgram(nullptr);
        PlatGpu_DestroyProgram(program);
        return pixels[2 * kW + 2];
    };
    // Before anything has been kept the folder may be absent, which counts as an empty list. The
    // order of a directory listing is unspecified, so callers pick files by path and not by
    // position.
    auto kept = [&] {
        std::vector<fs::path> files;
        if (fs::exists(folder))
            for (const auto& entry : fs::directory_iterator(folder)) files.push_back(entry.path());
        return files;
    };
    const auto bytes = KeptFile_Bytes;
    const auto head = KeptFile_Head;
    // Splits the part after the head into records: 4 bytes of binary format, 8 bytes of length,
    // then that many bytes. A record is returned with its 12-byte header, so it can be pasted into
    // another file unchanged. The length is copied out with memcpy because it need not be aligned.
    auto binaries = [&](const std::string& file) {
        std::vector<std::string> records;
        for (size_t at = head(file).size(); at + 12 <= file.size();) {
            uint64_t length = 0;
            std::memcpy(&length, file.data() + at + 4, 8);
            records.push_back(file.substr(at, 12 + size_t(length)));
            at += 12 + size_t(length);
        }
        return records;
    };
    // Builds what binaries() takes apart, in the machine's own byte order. The text "not a
    // program" has 13 bytes and gives a record of 25.
    auto record = [](uint32_t format, const std::string& bytes) {
        const uint64_t length = bytes.size();
        return std::string(reinterpret_cast<const char*>(&format), 4) +
               std::string(reinterpret_cast<const char*>(&length), 8) + bytes;
    };
    // The stream is a temporary, so the file is flushed and closed at the end of the statement,
    // before the next program creation opens it.
    auto write = [](const fs::path& file, const std::string& bytes) {
        std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
    };
    const uint32_t kGreen = 0xFF00FF00u, kRedPixel = 0xFF0000FFu;

    EXPECT_EQ(drawn(kSecondStage), kGreen);
    const std::vector<fs::path> first = kept();
    ASSERT_EQ(first.size(), 1u);
    const fs::path secondStageFile = first[0];
    const std::string original = bytes(secondStageFile);
    ASSERT_EQ(binaries(original).size(), 1u);
    // The complete record the driver's binary was stored in, header included; the later files and
    // expectations are put together from it.
    const std::string sampling = binaries(original)[0];
    // The binary format this driver uses is taken from the record it just produced, so that
    // made-up records can carry a format the driver knows or a different one.
    uint32_t format = 0;
    std::memcpy(&format, sampling.data(), 4);
    EXPECT_EQ(drawn(kSecondStage), kGreen);  // loaded: tex1 reads stage 1 again
    // An unchanged file shows that loading does not rewrite it.
    EXPECT_EQ(bytes(secondStageFile), original);
    EXPECT_EQ(drawn(kRed), kRedPixel);
    // Other stages get a file of their own. The loop after this finds it as the path that is not
    // the first one.
    ASSERT_EQ(kept().size(), 2u);
    fs::path redFile;
    for (const fs::path& file : kept())
        if (file != secondStageFile) redFile = file;
    ASSERT_EQ(binaries(bytes(redFile)).size(), 1u);
    const std::string red = binaries(bytes(redFile))[0];

    // The file under the sampling program's name holding the red program's
    // binary: the creation draws what the file holds.
    write(secondStageFile, head(original) + red);
    // The source asked for would give green, so a red pixel can come from nowhere but the kept
    // binary. This proves that the file is really loaded and not just written.
    EXPECT_EQ(drawn(kSecondStage), kRedPixel);
    // Binaries the driver refuses before one it takes (another process's
    // and a damaged one): the one it takes is loaded, the file left as it is.
    const std::string refused = record(format, "not a program"), other = record(format + 1, "another driver's");
    const std::string mixed = head(original) + refused + other + sampling;
    write(secondStageFile, mixed);
    EXPECT_EQ(drawn(kSecondStage), kGreen);
    EXPECT_EQ(bytes(secondStageFile), mixed);
    // None it takes: compiled again, its binary kept before the others (at
    // most four binaries: the oldest goes).
    write(secondStageFile, head(original) + refused + other + refused + other);
    EXPECT_EQ(drawn(kSecondStage), kGreen);
    // The old file held four records. The new binary goes in front and would make five, so the
    // last one, the second of the other format, falls off and the first three move down one place.
    EXPECT_EQ(bytes(secondStageFile), head(original) + sampling + refused + other + refused);
    // A damaged rest of the file is dropped; what came before it is kept.
    write(secondStageFile, head(original) + other + record(format, "cut short").substr(0, 15));
    // The cut record consists of its 12 header bytes and 3 of the 9 bytes its length announces, so
    // it cannot be read. The record before it is whole but refused; the program is compiled, and
    // the new binary is placed in front of it.
    EXPECT_EQ(drawn(kSecondStage), kGreen);
    EXPECT_EQ(bytes(secondStageFile), head(original) + sampling + other);

    PlatGpu_SetRenderTargets(nullptr, nullptr);
    PlatGpu_DestroyBuffer(ring);
    for (PlatGpuTexture* texture : stages) PlatGpu_DestroyTexture(texture);
    PlatGpu_DestroyTexture(target);
    // A variable that was absent is removed again instead of being set to an empty text, so later
    // code in this process meets the environment as it was.
    if (previous) setenv("XDG_CACHE_HOME", saved.c_str(), 1);
    else unsetenv("XDG_CACHE_HOME");
    fs::remove_all(cache);
}

}  // namespace

// A depth-stencil texture is attached only once a draw tests depth or
// stencil: the driver fills no storage for the many targets that never do.
// What whole clears gave it before then is what the tests meet.
TEST_F(GpuTest, ADepthStencilTextureGetsItsStorageAtTheFirstTestThatReadsIt) {
    // Each case clears depth and stencil before any draw, draws a red quad at depth 0.5, and then
    // looks both at the pixel and at the framebuffer. The pixel shows that the cleared values were
    // honoured, the attachment shows whether storage was needed for it.
    constexpr int32_t kW = 4, kH = 4;
    char error[512] = {};
    PlatGpuProgram* red = PlatGpu_CreateProgram(kQuadVertex, kRedFragment, error, sizeof error);
    ASSERT_TRUE(red) << error;
    PlatGpuBuffer* ring = CreateQuadRing();
    PlatGpuDepthStencilState none, less, stencilEqual;
    // Comparison 2 is less than and 3 is equal. The write and mask settings stay at the defaults
    // of the state struct.
    less.depthEnable = true, less.depthFunc = 2;
    stencilEqual.stencilEnable = true, stencilEqual.stencilFunc = 3;
    struct Case {
        const char* what;
        float clearDepth;
        uint8_t clearStencil;
        PlatGpuDepthStencilState state;
        // Whether the framebuffer is expected to hold a depth texture once the draw is done.
        bool attached;
        uint32_t pixel;  // bytes r g b a
    };
    const uint32_t kRedPixel = 0xFF0000FFu, kBlue = 0xFFCC3311u;
    // Depth runs from 0 to 1 here, so z = 0.5 is stored as 0.5 and passes against 0.75. Under GL's
    // default range of -1 to 1 it would become 0.75, and the second case would fail. The stencil
    // cases compare the reference 3 with the cleared 3 or 2.
    const Case cases[] = {
        {"no test", 0.25f, 0, none, false, kRedPixel},
        {"depth 0.5 less than the cleared 0.75", 0.75f, 0, less, true, kRedPixel},
        {"depth 0.5 not less than the cleared 0.25", 0.25f, 0, less, true, kBlue},
        {"stencil equal to the cleared 3", 1.0f, 3, stencilEqual, true, kRedPixel},
        {"stencil not equal to the cleared 2", 1.0f, 2, stencilEqual, true, kBlue},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PlatGpuTextureDesc desc;
        desc.width = kW, desc.height = kH, desc.renderTarget = true;
        // Both textures are made anew for each case, because a depth texture that has received its
        // storage would spoil the check in the next one.
        PlatGpuTexture* target = PlatGpu_CreateTexture(desc, nullptr);
        desc.format = PlatGpuFormat::Depth24Stencil8;
        PlatGpuTexture* depth = PlatGpu_CreateTexture(desc, nullptr);
        ASSERT_TRUE(target && depth);
        PlatGpuTexture* colours[4] = {target, nullptr, nullptr, nullptr};
        PlatGpu_SetRenderTargets(colours, depth);
        PlatGpu_SetViewport(0, 0, kW, kH, 0.0f, 1.0f);
        PlatGpu_SetScissor(0, 0, kW, kH);
        const float blue[4] = {0x11 / 255.0f, 0x33 / 255.0f, 0xCC / 255.0f, 1};
        // At this moment nothing has tested depth or stencil, so the layer has to remember both
        // values and apply them when the storage is made.
        PlatGpu_Clear(7, blue, c.clearDepth, c.clearStencil);
        PlatGpu_ApplyDepthStencil(c.state, 3);
        PlatGpu_UseProgram(red);
        PlatGpu_DrawQuads(ring, 0, 8, kQuadElements, 1, 1);
        uint32_t pixels[kW * kH] = {};
        ASSERT_TRUE(PlatGpu_ReadTexture(target, 0, 0, kW, kH, pixels));
        EXPECT_EQ(pixels[kW + 1], c.pixel);
        // Binds the pair again so that the query below looks at the framebuffer belonging to these
        // two textures, whatever the read left bound.
        PlatGpu_SetRenderTargets(colours, depth);
        GLint type = -1;
        // GL reports GL_NONE as the type when nothing is attached and GL_TEXTURE when a texture
        // is, so the comparison gives the flag of the case directly.
        glGetFramebufferAttachmentParameteriv(GL_DRAW_FRAMEBUFFER, GL_DEPTH_ATTACHMENT,
                                              GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE, &type);
        EXPECT_EQ(type == GL_TEXTURE, c.attached) << "only a depth-stencil texture with storage is attached";
        PlatGpu_ApplyDepthStencil(PlatGpuDepthStencilState{}, 0);
        PlatGpu_SetRenderTargets(nullptr, nullptr);
        PlatGpu_DestroyTexture(depth);
        PlatGpu_DestroyTexture(target);
    }
    PlatGpu_DestroyBuffer(ring);
    PlatGpu_DestroyProgram(red);
}

// An rgba8 render target cleared whole holds no storage until something
// needs its pixels: a draw into it or sampling it, an upload, a read or a
// copy; that storage then holds the colour of the last whole clear. A draw
// sampling it while it is clear to alpha 0 under a keeping blend needs none.
TEST_F(GpuTest, AWhollyClearedTargetGetsItsStorageAtTheFirstUseOfItsPixels) {
    // Each case clears a fresh layer, applies one use to it and checks at once whether that use
    // created storage. The pixels are read after that, as the read creates storage itself and
    // would hide the answer.
    constexpr int32_t kW = 4, kH = 4;
    char error[512] = {};
    PlatGpuProgram* texel = PlatGpu_CreateProgram(kTexturedVertex, kTexelFragment, error, sizeof error);
    PlatGpuProgram* red = PlatGpu_CreateProgram(kTexturedVertex, kTexturedRedFragment, error, sizeof error);
    ASSERT_TRUE(texel && red) << error;
    PlatGpu_DeclareAlphaFromTexture(texel);
    PlatGpuSamplerDesc nearest;
    nearest.minLinear = nearest.magLinear = nearest.mipLinear = false;
    PlatGpuSampler* sampler = PlatGpu_CreateSampler(nearest);
    PlatGpuBuffer* ring = PlatGpu_CreateBuffer(PlatGpuBufferKind::VertexDynamic, 1024, nullptr);
    ASSERT_TRUE(sampler && ring);
    // The whole target, then its middle 2 x 2.
    const float quads[32] = {-1, -1, 0, 1, 1, -1, 1, 1, 1, 1, 1, 0, -1, 1, 0, 0,
                             -0.5f, -0.5f, 0, 1, 0.5f, -0.5f, 1, 1, 0.5f, 0.5f, 1, 0, -0.5f, 0.5f, 0, 0};
    PlatGpu_WriteBuffer(ring, 0, quads, sizeof quads, true);
    const PlatGpuVertexElement elements[2] = {{0, 2, PlatGpuAttribType::Float, 0}, {2, 2, PlatGpuAttribType::Float, 8}};
    PlatGpuBlendState over;
    over.enable = true, over.srcColour = 5, over.dstColour = 6, over.srcAlpha = 5, over.dstAlpha = 6;
    const float green[4] = {0, 1, 0, 1}, transparent[4] = {0, 0, 0, 0},
                blue[4] = {0x11 / 255.0f, 0x33 / 255.0f, 0xCC / 255.0f, 1};
    const uint32_t kGreen = 0xFF00FF00u, kRedPixel = 0xFF0000FFu, kBlue = 0xFFCC3311u;
    PlatGpuTextureDesc desc;
    desc.width = kW, desc.height = kH, desc.renderTarget = true;

    // Draws the layer (sampled whole) over `onto`, cleared blue first.
    auto drawOnto = [&](PlatGpuTexture* layer, PlatGpuTexture* onto) {
        PlatGpuTexture* colours[4] = {onto, nullptr, nullptr, nullptr};
        PlatGpu_SetRenderTargets(colours, nullptr);
        PlatGpu_SetViewport(0, 0, kW, kH, 0.0f, 1.0f);
        PlatGpu_SetScissor(0, 0, kW, kH);
        PlatGpu_Clear(1, blue, 1.0f, 0);
        PlatGpu_ApplyBlend(over);
        PlatGpu_UseProgram(texel);
        PlatGpu_BindTexture(0, layer);
        PlatGpu_BindSampler(0, sampler);
        PlatGpu_DrawQuads(ring, 0, 16, elements, 2, 1);
        // The layer is released from the stage and blending is switched back off, so that the next
        // case does not start from this one's state.
        PlatGpu_BindTexture(0, nullptr);
        PlatGpu_ApplyBlend(PlatGpuBlendState{});
    };
    struct Case {
        const char* what;
        const float* cleared;
        // The uses capture the locals of the test by reference and run inside it, one call per
        // case. Both textures are passed in, and uses that need one alone leave the second
        // parameter unnamed.
        std::function<void(PlatGpuTexture* layer, PlatGpuTexture* other)> use;
        bool storage;
        uint32_t corner, middle;  // the layer's pixels (0, 0) and (1, 1) afterwards, bytes r g b a
        uint32_t otherMiddle;     // the other target's pixel (1, 1), when the use drew onto it (else 0)
    };
    // The two sampling cases differ in the clear colour alone: with opaque green the pixels are
    // needed and storage appears, with alpha 0 the blend would change nothing and the layer stays
    // without. In the second, the other target keeps its blue.
    const Case cases[] = {
        {"cleared again, bound and unbound", green,
         [&](PlatGpuTexture* layer, PlatGpuTexture*) {
             PlatGpuTexture* colours[4] = {layer, nullptr, nullptr, nullptr};
             PlatGpu_SetRenderTargets(colours, nullptr);
             PlatGpu_Clear(1, green, 1.0f, 0);
             PlatGpu_SetRenderTargets(nullptr, nullptr);
         },
         false, kGreen, kGreen, 0},
        {"drawn into", green,
         [&](PlatGpuTexture* layer, PlatGpuTexture*) {
             PlatGpuTexture* colours[4] = {layer, nullptr, nullptr, nullptr};
             PlatGpu_SetRenderTargets(colours, nullptr);
             PlatGpu_SetViewport(0, 0, kW, kH, 0.0f, 1.0f);
             PlatGpu_SetScissor(0, 0, kW, kH);
             PlatGpu_UseProgram(red);
             // Byte 64 selects the small quad, so the result mixes old and new: the corner must
             // show the cleared green and the middle the drawn red. A storage created without the
             // clear colour would fail at the corner.
             PlatGpu_DrawQuads(ring, 64, 16, elements, 2, 1);
         },
         true, kGreen, kRedPixel, 0},
        {"one texel uploaded", green,
         [&](PlatGpuTexture* layer, PlatGpuTexture*) {
             const uint8_t texel[4] = {255, 0, 0, 255};
             PlatGpu_UploadTexture(layer, 0, 0, 0, 1, 1, texel, 4);
         },
         true, kRedPixel, kGreen, 0},
        {"sampled onto another target", green, drawOnto, true, kGreen, kGreen, kGreen},
        {"sampled while clear to alpha 0", transparent, drawOnto, false, 0, 0, kBlue},
        {"copied whole into another texture", green,
         [&](PlatGpuTexture* layer, PlatGpuTexture* other) { PlatGpu_CopyTexture(layer, other, 0, 0); }, true, kGreen,
         kGreen, kGreen},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PlatGpuTexture* layer = PlatGpu_CreateTexture(desc, nullptr);
        PlatGpuTexture* other = PlatGpu_CreateTexture(desc, nullptr);
        ASSERT_TRUE(layer && other);
        PlatGpuTexture* colours[4] = {layer, nullptr, nullptr, nullptr};
        PlatGpu_SetRenderTargets(colours, nullptr);
        PlatGpu_Clear(1, c.cleared, 1.0f, 0);
        // Unbinding comes before the first check, which shows that neither the clear nor the
        // change of targets gives the layer storage.
        PlatGpu_SetRenderTargets(nullptr, nullptr);
        EXPECT_FALSE(PlatGpu_TextureHasStorage(layer));
        c.use(layer, other);
        EXPECT_EQ(PlatGpu_TextureHasStorage(layer), c.storage);
        // Some uses leave the layer or the other texture bound as the target; this unbinds it
        // before the reads and the destruction.
        PlatGpu_SetRenderTargets(nullptr, nullptr);
        uint32_t pixels[kW * kH] = {};
        ASSERT_TRUE(PlatGpu_ReadTexture(layer, 0, 0, kW, kH, pixels));
        EXPECT_TRUE(PlatGpu_TextureHasStorage(layer)) << "a read needs the pixels";
        EXPECT_EQ(pixels[0], c.corner);
        EXPECT_EQ(pixels[kW + 1], c.middle);
        // Zero means that the use did not draw onto the other texture, whose content is then not
        // checked. The real expectations all have an alpha of 255 and so are never zero.
        if (c.otherMiddle) {
            ASSERT_TRUE(PlatGpu_ReadTexture(other, 0, 0, kW, kH, pixels));
            EXPECT_EQ(pixels[kW + 1], c.otherMiddle);
        }
        PlatGpu_DestroyTexture(other);
        PlatGpu_DestroyTexture(layer);
    }
    PlatGpu_DestroyBuffer(ring);
    PlatGpu_DestroySampler(sampler);
    PlatGpu_DestroyProgram(red);
    PlatGpu_DestroyProgram(texel);
}

// Batches further into one vertex buffer draw their own vertices with the
// attribute pointers where the buffer begins, whichever way they are drawn:
// the draws of one layout make one state however far in each starts. Only
// vertices that start between two whole ones move the pointers.
TEST_F(GpuTest, BatchesAlongOneBufferDrawTheirOwnVerticesFromOneState) {
    // The buffer holds three colours in two arrangements plus one misaligned square. The pixels
    // prove that each draw picked its own vertices, and the list of draw states at the end proves
    // how many vertex layouts were needed for that.
    constexpr int32_t kW = 4, kH = 4;
    const char* const kVertex = "#version 330 core\n"
                                "in vec2 in_Position; in vec4 in_Colour; out vec4 v_Colour;\n"
                                "void main() { v_Colour = in_Colour; gl_Position = vec4(in_Position, 0.5, 1.0); }\n";
    const char* const kColour = "#version 330 core\n"
                                "in vec4 v_Colour; out vec4 out_Colour;\n"
                                "void main() { out_Colour = v_Colour; }\n";
    char error[512] = {};
    PlatGpuProgram* program = PlatGpu_CreateProgram(kVertex, kColour, error, sizeof error);
    ASSERT_TRUE(program) << error;
    struct Vertex {
        float x, y;
        uint32_t colour;  // bytes r g b a
    };
    // The stride of 12 and the colour offset of 8 are written as plain numbers in the draws, so
    // padding in the struct has to be ruled out at compile time.
    static_assert(sizeof(Vertex) == 12);
    const uint32_t kColours[3] = {0xFF0000FFu, 0xFF00FF00u, 0xFFFF0000u};
    // Each colour as a quad (corners in order, also a fan of four), then as
    // two triangles; then one more square 4 bytes past a whole vertex.
    std::vector<uint8_t> bytes;
    // Appends one vertex per listed corner. Four corners in order make a quad or a fan; 0, 1, 2,
    // 2, 3, 0 makes the same square out of two triangles.
    auto put = [&](std::initializer_list<int> corners, uint32_t colour) {
        static const float kCorner[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
        for (int c : corners) {
            const Vertex v{kCorner[c][0], kCorner[c][1], colour};
            const auto* p = reinterpret_cast<const uint8_t*>(&v);
            bytes.insert(bytes.end(), p, p + sizeof v);
        }
    };
    for (uint32_t colour : kColours) put({0, 1, 2, 3}, colour);
    // Three quads of 4 vertices at 12 bytes make 144, so the triangles begin at vertex 12 exactly.
    const int32_t triangles = int32_t(bytes.size());
    for (uint32_t colour : kColours) put({0, 1, 2, 2, 3, 0}, colour);
    // The triangles add 3 * 6 * 12 = 216 bytes and end at 360. Four more give a start of 364,
    // which leaves a remainder of 4 when divided by 12, so no vertex number counted from the
    // buffer's start can express it.
    bytes.resize(bytes.size() + 4, 0);
    const int32_t between = int32_t(bytes.size());
    put({0, 1, 2, 2, 3, 0}, 0xFFFFFFFFu);
    PlatGpuBuffer* ring = PlatGpu_CreateBuffer(PlatGpuBufferKind::VertexDynamic, int32_t(bytes.size()), nullptr);
    PlatGpuTextureDesc desc;
    desc.width = kW, desc.height = kH, desc.renderTarget = true;
    PlatGpuTexture* target = PlatGpu_CreateTexture(desc, nullptr);
    ASSERT_TRUE(ring && target);
    PlatGpu_WriteBuffer(ring, 0, bytes.data(), int32_t(bytes.size()), true);
    const PlatGpuVertexElement elements[2] = {{0, 2, PlatGpuAttribType::Float, 0}, {1, 4, PlatGpuAttribType::UNorm8, 8}};
    PlatGpuTexture* colours[4] = {target, nullptr, nullptr, nullptr};
    PlatGpu_SetRenderTargets(colours, nullptr);
    PlatGpu_SetViewport(0, 0, kW, kH, 0.0f, 1.0f);
    PlatGpu_SetScissor(0, 0, kW, kH);
    PlatGpu_UseProgram(program);
    // Checks the pixel and then clears to black, so that each draw has to produce its colour
    // itself and cannot pass on what an earlier one left. Returning nothing, it may use ASSERT.
    auto drawn = [&](const char* how, int32_t k, uint32_t colour) {
        uint32_t pixels[kW * kH] = {};
        ASSERT_TRUE(PlatGpu_ReadTexture(target, 0, 0, kW, kH, pixels));
        EXPECT_EQ(pixels[kW + 1], colour) << how << " " << k;
        const float black[4] = {0, 0, 0, 1};
        PlatGpu_Clear(1, black, 1.0f, 0);
    };
    for (int32_t k = 0; k < 3; ++k) {
        // The offset is in bytes: for k = 2 it is 96, which is vertex 8. The draw should be made
        // with that as its first vertex and leave the attribute pointers at the buffer's start.
        PlatGpu_DrawQuads(ring, k * 4 * 12, 12, elements, 2, 1);
        drawn("quad", k, kColours[k]);
        PlatGpu_DrawFans(ring, k * 4 * 12, 12, elements, 2, 4, 1);
        drawn("fan", k, kColours[k]);
        // For k = 1 the offset is 144 + 72 = 216, which is vertex 18. The first argument selects
        // triangles, the last is the number of vertices.
        PlatGpu_Draw(4, ring, triangles + k * 6 * 12, 12, elements, 2, 6);
        drawn("triangles", k, kColours[k]);
    }
    PlatGpu_Draw(4, ring, between, 12, elements, 2, 6);
    drawn("triangles between whole vertices", 0, 0xFFFFFFFFu);
    // There is room for 16 although two are expected, so surplus states show up in the count.
    PlatGpuDrawState states[16];
    const int32_t count = PlatGpu_DrawStates(states, 16);
    // Nine draws of three kinds start at whole vertices and share one state; the misaligned one
    // needs a second, whose base is byte 364.
    ASSERT_EQ(count, 2) << "one state from the buffer's start, one from between two vertices";
    EXPECT_EQ(states[0].vertexBase, 0);
    EXPECT_EQ(states[1].vertexBase, between);
    EXPECT_EQ(states[0].stride, 12);
    PlatGpu_SetRenderTargets(nullptr, nullptr);
    PlatGpu_DestroyTexture(target);
    PlatGpu_DestroyBuffer(ring);
    PlatGpu_DestroyProgram(program);
}

// The window holds colour only: a draw onto it that tests depth or stencil
// passes whatever its clears asked, as every test runs in a texture.
TEST_F(GpuTest, TheWindowHoldsColourOnlySoItsDepthAndStencilTestsPass) {
    // Both cases would leave the target blue in a texture with depth storage, as the earlier depth
    // test shows. Here the same numbers must give red.
    constexpr int32_t kW = 32, kH = 32;
    char error[512] = {};
    PlatGpuProgram* red = PlatGpu_CreateProgram(kQuadVertex, kRedFragment, error, sizeof error);
    ASSERT_TRUE(red) << error;
    PlatGpuBuffer* ring = CreateQuadRing();
    PlatGpuDepthStencilState less, stencilEqual;
    less.depthEnable = true, less.depthFunc = 2;
    stencilEqual.stencilEnable = true, stencilEqual.stencilFunc = 3;
    const struct {
        const char* what;
        PlatGpuDepthStencilState state;
    } cases[] = {
        {"depth 0.5 against a cleared 0.25", less},
        {"stencil equal to 3 against a cleared 2", stencilEqual},
    };
    PlatGpu_SetWindowSize(kW, kH);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Null targets select the window, which is also where PlatGpu_ReadWindowPixels reads from.
        PlatGpu_SetRenderTargets(nullptr, nullptr);
        PlatGpu_SetViewport(0, 0, kW, kH, 0.0f, 1.0f);
        PlatGpu_SetScissor(0, 0, kW, kH);
        const float blue[4] = {0x11 / 255.0f, 0x33 / 255.0f, 0xCC / 255.0f, 1};
        // Asks for depth 0.25 and stencil 2 as well, values against which 0.5 is not less and 3 is
        // not equal. Were they stored anywhere, the draw below would be rejected.
        PlatGpu_Clear(7, blue, 0.25f, 2);
        PlatGpu_ApplyDepthStencil(c.state, 3);
        PlatGpu_UseProgram(red);
        PlatGpu_DrawQuads(ring, 0, 8, kQuadElements, 1, 1);
        uint32_t pixels[kW * kH] = {};
        ASSERT_TRUE(PlatGpu_ReadWindowPixels(0, 0, kW, kH, pixels));
        // Index 5 * 32 + 7 is pixel (7, 5); the next check takes the last pixel (31, 31), so the
        // quad is known to reach the far corner too.
        EXPECT_EQ(pixels[5 * kW + 7], 0xFF0000FFu);
        EXPECT_EQ(pixels[kW * kH - 1], 0xFF0000FFu);
        PlatGpu_ApplyDepthStencil(PlatGpuDepthStencilState{}, 0);
    }
    PlatGpu_DestroyBuffer(ring);
    PlatGpu_DestroyProgram(red);
}

// A render target without depth storage of its own gets a colour from a
// uniform in its own channel order, and with no depth target a draw passes
// its depth and stencil tests, whatever stands in its framebuffer.
TEST_F(GpuTest, ARenderTargetWithoutDepthStorageKeepsItsChannelsAndPassesItsTests) {
    // Four combinations of tests and depth targets must all give the same orange pixel, so neither
    // the way a framebuffer is made up nor an impossible test may change or stop the draw.
    constexpr int32_t kW = 8, kH = 8;
    const char* const kUniform = "#version 330 core\n"
                                 "uniform vec4 u_colour;\n"
                                 "out vec4 out_Colour;\n"
                                 "void main() { out_Colour = vec4(u_colour.rgb, 1.0); }\n";
    char error[512] = {};
    PlatGpuProgram* program = PlatGpu_CreateProgram(kQuadVertex, kUniform, error, sizeof error);
    ASSERT_TRUE(program) << error;
    PlatGpuBuffer* ring = CreateQuadRing();
    PlatGpuDepthStencilState none, never, stencilNever;
    // Comparison 1 never passes. With no depth target there is nothing to test against, and the
    // draw has to go through even so.
    never.depthEnable = true, never.depthFunc = 1;
    stencilNever.stencilEnable = true, stencilNever.stencilFunc = 1;
    const struct {
        const char* what;
        PlatGpuDepthStencilState state;
        bool depthTarget;
    } cases[] = {
        {"no test, no depth target", none, false},
        {"no test, a depth target never tested", none, true},
        {"a depth test that never passes, no depth target", never, false},
        {"a stencil test that never passes, no depth target", stencilNever, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PlatGpuTextureDesc desc;
        desc.width = kW, desc.height = kH, desc.renderTarget = true;
        PlatGpuTexture* target = PlatGpu_CreateTexture(desc, nullptr);
        desc.format = PlatGpuFormat::Depth24Stencil8;
        PlatGpuTexture* depth = c.depthTarget ? PlatGpu_CreateTexture(desc, nullptr) : nullptr;
        ASSERT_TRUE(target);
        PlatGpuTexture* colours[4] = {target, nullptr, nullptr, nullptr};
        PlatGpu_SetRenderTargets(colours, depth);
        PlatGpu_SetViewport(0, 0, kW, kH, 0.0f, 1.0f);
        PlatGpu_SetScissor(0, 0, kW, kH);
        const float black[4] = {0, 0, 0, 1};
        PlatGpu_Clear(1, black, 1.0f, 0);
        PlatGpu_ApplyDepthStencil(c.state, 3);
        PlatGpu_UseProgram(program);
        PlatGpuUniformInfo uniform = {};
        // The shader has a single active uniform, so the count must be 1. Its location is taken
        // from this answer because the linker is free to choose it.
        ASSERT_EQ(PlatGpu_ProgramUniforms(program, &uniform, 1), 1);
        // The bytes are FF, 80 and 00, three different values: with red and blue exchanged the
        // pixel would read 0xFFFF8000 instead of 0xFF0080FF.
        const float colour[4] = {1.0f, 0x80 / 255.0f, 0.0f, 1.0f};
        PlatGpu_SetProgramUniform(program, uniform.location, PlatGpuUniformKind::Float, 4, 1, 1, colour);
        PlatGpu_DrawQuads(ring, 0, 8, kQuadElements, 1, 1);
        uint32_t pixels[kW * kH] = {};
        ASSERT_TRUE(PlatGpu_ReadTexture(target, 0, 0, kW, kH, pixels));
        EXPECT_EQ(pixels[3 * kW + 4], 0xFF0080FFu);  // bytes ff 80 00 ff: red first
        PlatGpu_ApplyDepthStencil(PlatGpuDepthStencilState{}, 0);
        PlatGpu_SetRenderTargets(nullptr, nullptr);
        if (depth) PlatGpu_DestroyTexture(depth);
        PlatGpu_DestroyTexture(target);
    }
    PlatGpu_DestroyBuffer(ring);
    PlatGpu_DestroyProgram(program);
}

// A multisampled target resolves into the render target beside it with its
// channels in order, whether cleared or drawn (red and blue tell them apart).
TEST_F(GpuTest, AMultisampledTargetResolvesWithItsChannelsInOrder) {
    constexpr int32_t kW = 8, kH = 8;
    // How many samples a format supports depends on the driver, so the test is skipped where four
    // are not offered and does not count as a failure.
    if (PlatGpu_MaxSamples(PlatGpuFormat::RGBA8) < 4) GTEST_SKIP() << "no 4x multisampling here";
    PlatGpuTextureDesc desc;
    desc.width = kW, desc.height = kH, desc.renderTarget = true;
    PlatGpuTextureDesc ms = desc;
    ms.samples = 4;
    PlatGpuTexture* multisampled = PlatGpu_CreateTexture(ms, nullptr);
    // The descriptor was copied for the multisampled texture before this flag is set, so the flag
    // applies to the single-sampled destination alone.
    desc.resolveTarget = true;
    PlatGpuTexture* resolved = PlatGpu_CreateTexture(desc, nullptr);
    ASSERT_TRUE(multisampled && resolved);
    PlatGpuTexture* colours[4] = {multisampled, nullptr, nullptr, nullptr};
    PlatGpu_SetRenderTargets(colours, nullptr);
    PlatGpu_SetViewport(0, 0, kW, kH, 0.0f, 1.0f);
    const float orange[4] = {1.0f, 0x80 / 255.0f, 0.0f, 1.0f};
    PlatGpu_Clear(1, orange, 1.0f, 0);
    // The multisampled texture is unbound before it is resolved. Its clear has to have taken
    // effect by then even though no draw followed it.
    PlatGpu_SetRenderTargets(nullptr, nullptr);
    PlatGpu_Resolve(multisampled, resolved);
    uint32_t pixels[kW * kH] = {};
    ASSERT_TRUE(PlatGpu_ReadTexture(resolved, 0, 0, kW, kH, pixels));
    // All samples of a pixel were cleared to the same colour, so averaging them changes nothing
    // and the bytes can be compared exactly.
    EXPECT_EQ(pixels[3 * kW + 4], 0xFF0080FFu);  // bytes ff 80 00 ff
    PlatGpu_DestroyTexture(resolved);
    PlatGpu_DestroyTexture(multisampled);
}
