// Frames that repeat a picture the window shows are not drawn again, and
// every frame that would change a pixel is: read back from the window after
// each frame of a sequence.
#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "platform/gl_context.h"
#include "platform/gpu.h"
#include "platform/window.h"

namespace {

constexpr int32_t kSize = 16;
constexpr uint32_t kRed = 0xFF0000FF, kGreen = 0xFF00FF00, kBlue = 0xFFFF0000;  // bytes r, g, b, a in memory

const char* const kVertex = R"(#version 330 core
in vec2 in_Position;
in vec4 in_Colour;
out vec4 v_colour;
void main() {
    v_colour = in_Colour;
    gl_Position = vec4(in_Position, 0.0, 1.0);
}
)";
const char* const kPixel = R"(#version 330 core
in vec4 v_colour;
out vec4 out_Colour;
void main() {
    out_Colour = v_colour;
}
)";

struct Vertex {
    float x, y;
    uint32_t colour;
};

class GpuFramesTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        ASSERT_TRUE(PlatVideo_Init()) << PlatVideo_LastError();
        PlatWindowDesc desc;
        desc.width = kSize;
        desc.height = windowHeight;
        desc.hidden = true;
        window = PlatWindow_Create(desc);
        ASSERT_NE(window, 0u);
        context = PlatGL_CreateContext(window);
        ASSERT_NE(context, nullptr) << PlatVideo_LastError();
        ASSERT_TRUE(PlatGpu_Init());
        PlatGpu_SetWindowSize(kSize, windowHeight);
        char error[512] = {};
        program = PlatGpu_CreateProgram(kVertex, kPixel, error, sizeof error);
        ASSERT_NE(program, nullptr) << error;
        ring = PlatGpu_CreateBuffer(PlatGpuBufferKind::VertexDynamic, 4096, nullptr);
        ASSERT_NE(ring, nullptr);
        PlatGpuTextureDesc target;
        target.width = target.height = kSize;
        target.renderTarget = true;
        for (PlatGpuTexture*& t : targets) {
            t = PlatGpu_CreateTexture(target, nullptr);
            ASSERT_NE(t, nullptr);
        }
        // The state a frame leaves, as if one had run before.
        PlatGpuTexture* colours[4] = {targets[0], nullptr, nullptr, nullptr};
        PlatGpu_SetRenderTargets(colours, nullptr);
        PlatGpu_SetViewport(0, 0, kSize, kSize, 0.0f, 1.0f);
        PlatGpu_SetScissor(0, 0, kSize, kSize);
        PlatGpu_UseProgram(program);
    }
    void TearDown() override {
        for (PlatGpuTexture* t : targets) PlatGpu_DestroyTexture(t);
        PlatGpu_DestroyBuffer(ring);
        PlatGpu_DestroyProgram(program);
        PlatGpu_Shutdown();
        PlatGL_DestroyContext(context);
        PlatVideo_Quit();
    }

    // One frame as the runtime draws one: its target cleared to black (or
    // not), the left half filled through the vertex ring at `at`, the target
    // copied onto the window. True when the frame was not drawn.
    bool Frame(PlatGpuTexture* target, uint32_t colour, int32_t at, bool clear = true) {
        BeginFrameInto(target, clear);
        DrawLeftHalf(colour, at);
        return EndFrameShowing(target);
    }

    // A frame begun drawing into the whole of target, cleared to black (or not).
    static void BeginFrameInto(PlatGpuTexture* target, bool clear = true) {
        PlatGpu_BeginFrame();
        PlatGpuTexture* colours[4] = {target, nullptr, nullptr, nullptr};
        PlatGpu_SetRenderTargets(colours, nullptr);
        PlatGpu_SetViewport(0, 0, kSize, kSize, 0.0f, 1.0f);
        PlatGpu_SetScissor(0, 0, kSize, kSize);
        const float black[4] = {0, 0, 0, 1};
        if (clear) PlatGpu_Clear(1, black, 1.0f, 0);
    }

    // The target copied onto the window and the frame ended: true when it was not drawn.
    static bool EndFrameShowing(PlatGpuTexture* target) {
        PlatGpu_CopyTexture(target, nullptr, kSize, kSize);
        return PlatGpu_EndFrame(true);
    }

    // The left half of what is bound filled with `colour`, its vertices
    // written at `at` in the ring (the ring begun again at 0).
    void DrawLeftHalf(uint32_t colour, int32_t at) { DrawBand(-1, 0, colour, at, program); }

    // The band between left and right (-1 to 1) filled through `with`.
    void DrawBand(float left, float right, uint32_t colour, int32_t at, PlatGpuProgram* with) {
        const Vertex band[6] = {{left, -1, colour}, {right, -1, colour}, {right, 1, colour},
                                {left, -1, colour}, {right, 1, colour},  {left, 1, colour}};
        PlatGpu_WriteBuffer(ring, at, band, sizeof band, at == 0);
        PlatGpuVertexElement elements[2];
        elements[0] = {0, 2, PlatGpuAttribType::Float, 0};
        elements[1] = {1, 4, PlatGpuAttribType::UNorm8, 8};
        PlatGpu_UseProgram(with);
        PlatGpu_Draw(4, ring, at, sizeof(Vertex), elements, 2, 6);
    }

    // The window's left and right halves as "rrggbbaa rrggbbaa".
    static std::string Shown() {
        std::vector<uint8_t> pixels(size_t(kSize) * kSize * 4);
        if (!PlatGpu_ReadWindowPixels(0, 0, kSize, kSize, pixels.data())) return "unreadable";
        char text[32];
        const uint8_t* l = &pixels[(size_t(8) * kSize + 3) * 4];
        const uint8_t* r = &pixels[(size_t(8) * kSize + 12) * 4];
        std::snprintf(text, sizeof text, "%02x%02x%02x%02x %02x%02x%02x%02x", l[0], l[1], l[2], l[3], r[0], r[1], r[2],
                      r[3]);
        return text;
    }

    // The window's height; the targets are kSize square whatever it is.
    int32_t windowHeight = kSize;
    uint64_t window = 0;
    PlatGLContext* context = nullptr;
    PlatGpuProgram* program = nullptr;
    PlatGpuBuffer* ring = nullptr;
    PlatGpuTexture* targets[2] = {};
};

// A window as tall as the targets below, which go onto it as they are.
class GpuFramesTallWindowTest : public GpuFramesTest {
protected:
    static constexpr int32_t kTall = 128;
    GpuFramesTallWindowTest() { windowHeight = kTall; }
};

const char* const kRedShown = "ff0000ff 000000ff";
const char* const kGreenShown = "00ff00ff 000000ff";

TEST_F(GpuFramesTest, AFrameRepeatingTheShownPictureIsKeptAndAnyChangeIsDrawn) {
    PlatGpuTexture* a = targets[0];
    PlatGpuTexture* b = targets[1];
    struct Step {
        const char* what;
        PlatGpuTexture* target;
        uint32_t colour;
        int32_t at;
        bool kept;
        const char* shown;
    };
    const Step steps[] = {
        {"the first frame is drawn", a, kRed, 0, false, kRedShown},
        {"the same calls again, the vertices elsewhere in the ring", a, kRed, 96, true, kRedShown},
        {"and again", a, kRed, 192, true, kRedShown},
        {"another colour is drawn", a, kGreen, 288, false, kGreenShown},
        {"which then repeats", a, kGreen, 0, true, kGreenShown},
        // The application surface trades its storage with the screen's: the
        // same frame drawn into the other texture, then into the first.
        {"into a texture that holds nothing of it", b, kGreen, 96, false, kGreenShown},
        {"back into the first, which holds that output as the frame's first target", a, kGreen, 192, false,
         kGreenShown},
        {"into the second, which holds it as the second", b, kGreen, 288, true, kGreenShown},
        {"into the first, which now does too", a, kGreen, 0, true, kGreenShown},
    };
    for (const Step& s : steps) {
        const int64_t before = PlatGpu_FramesKept();
        EXPECT_EQ(Frame(s.target, s.colour, s.at), s.kept) << s.what;
        EXPECT_EQ(PlatGpu_FramesKept() - before, s.kept ? 1 : 0) << s.what;
        EXPECT_EQ(Shown(), s.shown) << s.what;
    }
}

// What changed outside the frames changes the picture: the frame is drawn.
TEST_F(GpuFramesTest, AFrameIsDrawnWhenWhatItWritesOrReadsChangedOutsideIt) {
    PlatGpuTexture* a = targets[0];
    PlatGpuTexture* other = targets[1];
    ASSERT_FALSE(Frame(a, kRed, 0));
    ASSERT_TRUE(Frame(a, kRed, 96));

    // The window drawn on between frames (a blue texture copied onto it).
    PlatGpuTexture* colours[4] = {other, nullptr, nullptr, nullptr};
    PlatGpu_SetRenderTargets(colours, nullptr);
    const float blue[4] = {0, 0, 1, 1};
    PlatGpu_Clear(1, blue, 1.0f, 0);
    PlatGpu_CopyTexture(other, nullptr, kSize, kSize);
    EXPECT_EQ(Shown(), "0000ffff 0000ffff");
    colours[0] = a;
    PlatGpu_SetRenderTargets(colours, nullptr);
    EXPECT_FALSE(Frame(a, kRed, 192)) << "the window no longer shows the frame";
    EXPECT_EQ(Shown(), kRedShown);
    EXPECT_TRUE(Frame(a, kRed, 288));

    // The target written between frames, so it no longer holds the frame's
    // output; drawn, and the window then shows the frame again.
    const uint32_t texels[4] = {kBlue, kBlue, kBlue, kBlue};
    PlatGpu_UploadTexture(a, 0, 0, 0, 2, 2, texels, 8);
    EXPECT_FALSE(Frame(a, kRed, 0));
    EXPECT_EQ(Shown(), kRedShown);
}

// A frame limited to a rectangle of its target clears and draws only
// there, the scissor test on or off; the rest keeps the last frame's
// pixels. The limit ends with the frame, and one on another target leaves
// this one whole.
TEST_F(GpuFramesTest, ALimitedFrameDrawsAndClearsOnlyInsideItsRectangleOfItsTarget) {
    PlatGpuTexture* a = targets[0];
    PlatGpuTexture* b = targets[1];
    auto at = [](int x) {
        std::vector<uint8_t> pixels(size_t(kSize) * kSize * 4);
        uint32_t pixel = 0;
        if (PlatGpu_ReadWindowPixels(0, 0, kSize, kSize, pixels.data()))
            std::memcpy(&pixel, &pixels[(size_t(8) * kSize + size_t(x)) * 4], 4);
        return pixel;
    };
    constexpr uint32_t kBlack = 0xFF000000;
    for (bool scissor : {true, false}) {
        SCOPED_TRACE(scissor ? "scissor test on" : "scissor test off");
        PlatGpuRasterState raster;
        raster.scissor = scissor;
        PlatGpu_ApplyRaster(raster);
        ASSERT_FALSE(Frame(a, kRed, 0));
        EXPECT_EQ(at(6), kRed);
        EXPECT_EQ(at(12), kBlack);

        PlatGpu_LimitDrawing(a, 0, 0, 4, kSize);
        const float white[4] = {1, 1, 1, 1};
        PlatGpu_BeginFrame();
        PlatGpuTexture* colours[4] = {a, nullptr, nullptr, nullptr};
        PlatGpu_SetRenderTargets(colours, nullptr);
        PlatGpu_Clear(1, white, 1.0f, 0);
        PlatGpu_CopyTexture(a, nullptr, kSize, kSize);
        EXPECT_FALSE(PlatGpu_EndFrame(true));
        EXPECT_EQ(at(2), 0xFFFFFFFFu) << "the clear inside";
        EXPECT_EQ(at(6), kRed) << "and only there";

        PlatGpu_LimitDrawing(a, 0, 0, 4, kSize);
        EXPECT_FALSE(Frame(a, kGreen, 96));
        EXPECT_EQ(at(2), kGreen);
        EXPECT_EQ(at(6), kRed);
        EXPECT_EQ(at(12), kBlack);

        EXPECT_FALSE(Frame(a, kBlue, 192));
        EXPECT_EQ(at(6), kBlue) << "the limit ended with its frame";
        PlatGpu_LimitDrawing(b, 0, 0, 1, 1);
        EXPECT_FALSE(Frame(a, kGreen, 288));
        EXPECT_EQ(at(6), kGreen) << "a limit of another target";
    }
    PlatGpu_ApplyRaster(PlatGpuRasterState{});
}

// A frame that reads what it writes (drawing onto a target it did not clear)
// would change it every time, and is always drawn.
TEST_F(GpuFramesTest, AFrameDrawingOverWhatItDrewBeforeIsAlwaysDrawn) {
    PlatGpuTexture* a = targets[0];
    ASSERT_FALSE(Frame(a, kRed, 0));
    for (int32_t at : {96, 192, 288}) EXPECT_FALSE(Frame(a, kRed, at, false));
    EXPECT_EQ(Shown(), kRedShown);
}

// An upload's pixels are the caller's only until the call returns: a held
// upload keeps its own copy, so when the frame runs its held calls (at the
// first call that differs, or at its end, an upload being a write over what
// the target held) the upload is what the caller passed, not what its
// buffer holds by then. Each frame uploads the whole target, then reuses
// the buffer.
TEST_F(GpuFramesTest, AHeldUploadKeepsThePixelsItWasGiven) {
    PlatGpuTexture* a = targets[0];
    std::vector<uint32_t> pixels;
    auto frame = [&](uint32_t uploaded, bool greenLeft) {
        PlatGpu_BeginFrame();
        pixels.assign(size_t(kSize) * kSize, uploaded);
        PlatGpu_UploadTexture(a, 0, 0, 0, kSize, kSize, pixels.data(), kSize * 4);
        pixels.assign(pixels.size(), kBlue);
        if (greenLeft) {
            PlatGpuTexture* colours[4] = {a, nullptr, nullptr, nullptr};
            PlatGpu_SetRenderTargets(colours, nullptr);
            PlatGpu_SetViewport(0, 0, kSize, kSize, 0.0f, 1.0f);
            PlatGpu_SetScissor(0, 0, kSize, kSize);
            DrawLeftHalf(kGreen, 0);
        }
        PlatGpu_CopyTexture(a, nullptr, kSize, kSize);
        return PlatGpu_EndFrame(true);
    };
    EXPECT_FALSE(frame(kRed, false));
    EXPECT_EQ(Shown(), "ff0000ff ff0000ff");
    EXPECT_FALSE(frame(kRed, false)) << "the same calls are held, then run at the frame's end";
    EXPECT_EQ(Shown(), "ff0000ff ff0000ff") << "the held upload's own red, not the blue the buffer then held";
    EXPECT_FALSE(frame(kRed, true)) << "held until the draw differs";
    EXPECT_EQ(Shown(), "00ff00ff ff0000ff");
    EXPECT_FALSE(frame(kGreen, false)) << "an upload that differs runs at once";
    EXPECT_EQ(Shown(), "00ff00ff 00ff00ff");
}

// A frame that repeats the one before up to its right half: its first part
// (the target cleared, the left half filled through a tinted program) leaves
// the same picture each time, so from the second time it is met in a row a
// kept copy stands for its draws. The window shows what drawing them would
// have, as the texture drawn into trades places as the application
// surface's does, and when the tint, which the part reads but none of its
// calls sets, changes between frames.
TEST_F(GpuFramesTest, AFirstPartThatRepeatsIsCopiedFromAKeptPictureUntilWhatItReadsChanges) {
    const char* const tinted = R"(#version 330 core
in vec4 v_colour;
uniform vec4 u_tint;
out vec4 out_Colour;
void main() {
    out_Colour = v_colour * u_tint;
}
)";
    char error[512] = {};
    PlatGpuProgram* tint = PlatGpu_CreateProgram(kVertex, tinted, error, sizeof error);
    ASSERT_NE(tint, nullptr) << error;
    PlatGpuUniformInfo uniform{};
    ASSERT_EQ(PlatGpu_ProgramUniforms(tint, &uniform, 1), 1);
    auto setTint = [&](float r, float g, float b) {
        const float rgba[4] = {r, g, b, 1};
        PlatGpu_SetProgramUniform(tint, uniform.location, PlatGpuUniformKind::Float, 4, 1, 1, rgba);
        // Setting a uniform makes its program current: the frame's last one
        // is made current again, as the frame before left it.
        PlatGpu_UseProgram(program);
    };
    auto frame = [&](PlatGpuTexture* target, uint32_t right, int32_t at) {
        BeginFrameInto(target);
        DrawBand(-1, 0, 0xFFFFFFFF, at, tint);
        DrawBand(0, 1, right, at + 96, program);
        return EndFrameShowing(target);
    };
    setTint(0, 1, 0);
    struct Step {
        const char* what;
        float tint[3];  // set before the frame, when not negative
        uint32_t right;
        bool kept;
        const char* shown;
    };
    const Step steps[] = {
        {"the first frame", {-1, 0, 0}, kRed, false, "00ff00ff ff0000ff"},
        {"its first part met again", {-1, 0, 0}, kBlue, false, "00ff00ff 0000ffff"},
        {"and again: its picture is kept", {-1, 0, 0}, kRed, false, "00ff00ff ff0000ff"},
        {"the kept picture stands for it", {-1, 0, 0}, kBlue, true, "00ff00ff 0000ffff"},
        {"into the other texture", {-1, 0, 0}, kRed, true, "00ff00ff ff0000ff"},
        {"the tint changed between frames", {1, 0, 0}, kBlue, false, "ff0000ff 0000ffff"},
        {"the new part met again", {-1, 0, 0}, kRed, false, "ff0000ff ff0000ff"},
        {"its picture kept in turn stands for it", {-1, 0, 0}, kBlue, true, "ff0000ff 0000ffff"},
    };
    int frames = 0;
    for (const Step& s : steps) {
        if (s.tint[0] >= 0) setTint(s.tint[0], s.tint[1], s.tint[2]);
        const int64_t before = PlatGpu_FramePartsKept();
        // Into the other texture than the one the last frame drew into.
        EXPECT_FALSE(frame(targets[(frames + 1) % 2], s.right, (frames % 2) * 192)) << s.what;
        EXPECT_EQ(PlatGpu_FramePartsKept() - before, s.kept ? 1 : 0) << s.what;
        EXPECT_EQ(Shown(), s.shown) << s.what;
        ++frames;
    }
    PlatGpu_DestroyProgram(tint);
}

// A kept picture put over its target writes every byte of it, so the part's
// clear of that colour is left out then; the depth the same clear empties
// still is. Each frame's right half is drawn testing and writing depth after
// the part: were the depth the last frame wrote left in place, the band
// would fail the test and the kept picture's black would show through.
TEST_F(GpuFramesTest, AKeptPictureTakesThePlaceOfItsPartsColourClearButNotOfItsDepthClear) {
    PlatGpuTextureDesc desc;
    desc.width = desc.height = kSize;
    desc.renderTarget = true;
    desc.format = PlatGpuFormat::Depth24Stencil8;
    PlatGpuTexture* depth = PlatGpu_CreateTexture(desc, nullptr);
    ASSERT_NE(depth, nullptr);
    PlatGpuDepthStencilState none, tested;
    tested.depthEnable = true;
    tested.depthFunc = 2;  // less
    const uint32_t rights[] = {kRed, kBlue, kRed, kBlue, kRed, kBlue};
    int64_t kept = 0;
    for (size_t f = 0; f < std::size(rights); ++f) {
        const int64_t before = PlatGpu_FramePartsKept();
        PlatGpu_BeginFrame();
        // Into each texture by turns, as the application surface trades places.
        PlatGpuTexture* target = targets[(f + 1) % 2];
        PlatGpuTexture* colours[4] = {target, nullptr, nullptr, nullptr};
        PlatGpu_SetRenderTargets(colours, depth);
        PlatGpu_SetViewport(0, 0, kSize, kSize, 0.0f, 1.0f);
        PlatGpu_SetScissor(0, 0, kSize, kSize);
        PlatGpu_ApplyDepthStencil(none, 0);
        const float black[4] = {0, 0, 0, 1};
        PlatGpu_Clear(7, black, 1.0f, 0);
        DrawLeftHalf(kGreen, 0);
        PlatGpu_ApplyDepthStencil(tested, 0);
        DrawBand(0, 1, rights[f], 96, program);
        EXPECT_FALSE(EndFrameShowing(target)) << "frame " << f;
        kept += PlatGpu_FramePartsKept() - before;
        EXPECT_EQ(Shown(), rights[f] == kRed ? "00ff00ff ff0000ff" : "00ff00ff 0000ffff") << "frame " << f;
    }
    EXPECT_GE(kept, 2) << "the kept picture stood for the part";
    PlatGpu_ApplyDepthStencil(PlatGpuDepthStencilState(), 0);
    PlatGpu_DestroyTexture(depth);
}

// A kept picture goes back only over the rows of its target that draws of
// known rows wrote since it was last put there, and the target onto the
// window (which keeps its picture between presents, offscreen) only over the
// rows apart from the picture in it or in what the window showed. Each
// frame's first part (a clear, the left half green) repeats; after it come
// shapes that move a little each frame, into two targets by turns as the
// application surface's storage trades places. After every frame the target
// and the window are read back and must hold exactly what the same calls
// leave in a texture drawn outside any frame (no call held, no picture
// kept). Each case adds what could leave a row unknown, or known wrongly.
// The targets are tall, so the shapes and their margins leave rows
// untouched between them.
TEST_F(GpuFramesTallWindowTest, AKeptPicturePutOverTheRowsDrawnSinceLeavesEveryFrameAsDrawnWhole) {
    constexpr int kFrames = 12;
    enum Between { kNothing, kClear, kUpload, kWindowCleared, kMadeAnew };
    struct Case {
        const char* what;
        float rows[4];       // the rows the shapes' tops start from (of the target's kTall)
        int32_t topology;    // 4 the shapes as triangles; 2 and 1 as lines and points on rows' edges, by turns
        bool unbounded;      // frame 5 draws one more shape with no rows told
        Between between;     // what writes the next frame's target (or the window) just before frame 6
        int32_t viewportY, viewportH;
        int32_t height;      // the targets' height once made anew
    };
    const Case cases[] = {
        {"shapes moving over the repeating part", {3, 33, 63, 93}, 4, false, kNothing, 0, kTall, kTall},
        {"a shape drawn without its rows among them", {3, 33, 63, 93}, 4, true, kNothing, 0, kTall, kTall},
        {"the target cleared between frames", {3, 33, 63, 93}, 4, false, kClear, 0, kTall, kTall},
        {"an upload into the target between frames", {3, 33, 63, 93}, 4, false, kUpload, 0, kTall, kTall},
        {"the window cleared between frames", {3, 33, 63, 93}, 4, false, kWindowCleared, 0, kTall, kTall},
        {"shapes partly off the target's top and bottom", {-4.2f, 33, 63, 124.6f}, 4, false, kNothing, 0, kTall,
         kTall},
        {"shapes through a viewport of the target's middle rows", {3, 33, 63, 93}, 4, false, kNothing, 32, 64,
         kTall},
        {"lines and points on the edges of rows", {3, 33, 63, 93}, 2, false, kNothing, 0, kTall, kTall},
        {"the targets made anew at another height", {3, 33, 63, 93}, 4, false, kMadeAnew, 0, kTall, 96},
    };
    PlatGpuTextureDesc desc;
    desc.width = kSize;
    desc.height = kTall;
    desc.renderTarget = true;
    PlatGpuTexture* reference = nullptr;
    PlatGpuTexture* tall[2] = {};
    auto make = [&](PlatGpuTexture*& t, int32_t height) {
        PlatGpu_DestroyTexture(t);
        PlatGpuTextureDesc made = desc;
        made.height = height;
        t = PlatGpu_CreateTexture(made, nullptr);
        return t != nullptr;
    };
    PlatGpuVertexElement elements[2];
    elements[0] = {0, 2, PlatGpuAttribType::Float, 0};
    elements[1] = {1, 4, PlatGpuAttribType::UNorm8, 8};
    auto read = [](PlatGpuTexture* t) {
        const int32_t height = PlatGpu_TextureDesc(t).height;
        std::vector<uint8_t> pixels(size_t(kSize) * size_t(height) * 4);
        if (!PlatGpu_ReadTexture(t, 0, 0, kSize, height, pixels.data())) pixels.clear();
        return pixels;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (PlatGpuTexture*& t : tall) ASSERT_TRUE(make(t, kTall));
        ASSERT_TRUE(make(reference, kTall));
        // What one frame draws into `target`: the part, then the shapes.
        auto draw = [&](PlatGpuTexture* target, int frame) {
            const int32_t height = PlatGpu_TextureDesc(target).height;
            PlatGpuTexture* colours[4] = {target, nullptr, nullptr, nullptr};
            PlatGpu_SetRenderTargets(colours, nullptr);
            PlatGpu_SetViewport(0, 0, kSize, height, 0.0f, 1.0f);
            PlatGpu_SetScissor(0, 0, kSize, height);
            const float black[4] = {0, 0, 0, 1};
            PlatGpu_Clear(1, black, 1.0f, 0);
            DrawLeftHalf(kGreen, 0);
            PlatGpu_SetViewport(0, c.viewportY, kSize, c.viewportH, 0.0f, 1.0f);
            const int shapes = c.unbounded && frame == 5 ? 5 : 4;
            for (int k = 0; k < shapes; ++k) {
                // Four shapes 2.4 rows tall (of a viewport of kTall), 1.3
                // rows further down each frame: their edges fall between
                // pixels' centres and on them. The fifth lies between the
                // first two, in rows none of the others reach.
                const bool points = c.topology != 4 && k % 2;
                const float row = k == 4 ? 22.5f
                                         : c.rows[k] + (c.topology != 4 ? 1.0f : 1.3f) * float(frame % 7);
                const float top = 1.0f - 2.0f * row / float(kTall);
                const float bottom = c.topology == 4 ? top - 2.0f * 2.4f / float(kTall) : top;
                const float left = k % 2 ? -0.75f : 0.1f, right = left + 0.5f;
                const uint32_t colour = k % 2 ? kRed : kBlue;
                const int32_t at = 96 * (k + 1);
                const float clipY[2] = {bottom, top};
                if (k < 4) PlatGpu_BoundNextDraw(clipY, 1);
                if (c.topology != 4) {
                    const Vertex line[2] = {{-1, top, colour}, {points ? -0.5f : 1.0f, top, colour}};
                    PlatGpu_WriteBuffer(ring, at, line, sizeof line, false);
                    PlatGpu_Draw(points ? 1 : 2, ring, at, sizeof(Vertex), elements, 2, 2);
                } else {
                    const Vertex quad[6] = {{left, bottom, colour}, {right, bottom, colour}, {right, top, colour},
                                            {left, bottom, colour}, {right, top, colour},    {left, top, colour}};
                    PlatGpu_WriteBuffer(ring, at, quad, sizeof quad, false);
                    PlatGpu_Draw(4, ring, at, sizeof(Vertex), elements, 2, 6);
                }
            }
            PlatGpu_SetViewport(0, 0, kSize, height, 0.0f, 1.0f);
        };
        const int64_t rowsBefore = PlatGpu_KeptPictureRowsPut(), partsBefore = PlatGpu_FramePartsKept();
        int64_t rowsOfPuts = 0;
        for (int frame = 0; frame < kFrames; ++frame) {
            PlatGpuTexture* target = tall[frame % 2];
            if (frame == 6 && c.between == kMadeAnew) {
                for (PlatGpuTexture*& t : tall) ASSERT_TRUE(make(t, c.height));
                ASSERT_TRUE(make(reference, c.height));
                target = tall[frame % 2];
            } else if (frame == 6 && c.between != kNothing) {
                PlatGpuTexture* colours[4] = {target, nullptr, nullptr, nullptr};
                PlatGpu_SetRenderTargets(colours, nullptr);
                const float white[4] = {1, 1, 1, 1};
                const uint32_t texels[kSize * 2] = {};
                if (c.between == kWindowCleared) {
                    // A picture of one colour onto the window (as a clear of it).
                    colours[0] = reference;
                    PlatGpu_SetRenderTargets(colours, nullptr);
                    PlatGpu_Clear(1, white, 1.0f, 0);
                    PlatGpu_CopyTexture(reference, nullptr, kSize, kTall);
                } else if (c.between == kClear) {
                    PlatGpu_Clear(1, white, 1.0f, 0);
                } else {
                    PlatGpu_UploadTexture(target, 0, 0, 22, kSize, 2, texels, kSize * 4);
                }
                // The frame begins from the bindings the last one left.
                colours[0] = reference;
                PlatGpu_SetRenderTargets(colours, nullptr);
            }
            const int64_t parts = PlatGpu_FramePartsKept();
            PlatGpu_BeginFrame();
            draw(target, frame);
            PlatGpu_CopyTexture(target, nullptr, kSize, kTall);
            PlatGpu_EndFrame(true);
            if (PlatGpu_FramePartsKept() > parts) rowsOfPuts += PlatGpu_TextureDesc(target).height;
            draw(reference, frame);
            const std::vector<uint8_t> drawn = read(target), whole = read(reference);
            ASSERT_FALSE(whole.empty());
            EXPECT_TRUE(drawn == whole) << "frame " << frame;
            // A target of the window's size goes onto it as it is.
            if (PlatGpu_TextureDesc(target).height != kTall) continue;
            std::vector<uint8_t> shown(whole.size());
            ASSERT_TRUE(PlatGpu_ReadWindowPixels(0, 0, kSize, kTall, shown.data()));
            EXPECT_TRUE(shown == whole) << "the window after frame " << frame;
        }
        EXPECT_GE(PlatGpu_FramePartsKept() - partsBefore, 4) << "the part came from the kept picture";
        EXPECT_LT(PlatGpu_KeptPictureRowsPut() - rowsBefore, rowsOfPuts)
            << "some puts went over fewer rows than the whole target";
    }
    for (PlatGpuTexture* t : tall) PlatGpu_DestroyTexture(t);
    PlatGpu_DestroyTexture(reference);
}

// A target freed while it is bound, inside a frame: the frame's draws after
// it go to the window, as the GPU's own do, and the frame keeps nothing of
// the freed texture (under the address sanitizer a later draw read it and
// the frame's end wrote into it). Each frame makes its own scratch target.
TEST_F(GpuFramesTest, ATargetFreedWhileBoundLeavesTheFrameDrawingToTheWindow) {
    for (uint32_t colour : {kRed, kGreen, kGreen}) {
        PlatGpu_BeginFrame();
        PlatGpuTextureDesc desc;
        desc.width = desc.height = kSize;
        desc.renderTarget = true;
        PlatGpuTexture* scratch = PlatGpu_CreateTexture(desc, nullptr);
        ASSERT_NE(scratch, nullptr);
        PlatGpuTexture* colours[4] = {scratch, nullptr, nullptr, nullptr};
        PlatGpu_SetRenderTargets(colours, nullptr);
        const float blue[4] = {0, 0, 1, 1};
        PlatGpu_Clear(1, blue, 1.0f, 0);
        PlatGpu_DestroyTexture(scratch);
        PlatGpu_SetViewport(0, 0, kSize, kSize, 0.0f, 1.0f);
        PlatGpu_SetScissor(0, 0, kSize, kSize);
        DrawLeftHalf(colour, 0);
        PlatGpu_EndFrame(true);
        EXPECT_EQ(Shown().substr(0, 8), colour == kRed ? "ff0000ff" : "00ff00ff");
    }
}

}  // namespace
