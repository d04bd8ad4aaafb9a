// The GPU of the platform layer: OpenGL 3.3 core through libepoxy, in the
// shape the graphics back end asks for: textures and render targets, vertex
// and uniform buffers, programs, fixed-function state given as whole
// descriptions, and draws.
//
// Orientation: a texture's row 0 is its top. Inside render-target textures
// clip-space y = +1 is row 0 and depth runs 0..1 (clip control upper-left,
// zero-to-one), and viewport and scissor rectangles count rows from row 0.
// The window's own framebuffer is drawn upright too: while it is the target
// the clip origin is lower-left and rectangles are flipped to its height, so
// drawing onto the window needs no flip of its own. The window holds colour
// only: depth and stencil live in textures, and while the window is the
// target the depth and stencil tests pass and their clears do nothing.
//
// Every call needs the context of PlatGpu_Init current on the calling thread
// (the main thread). Status codes are 0 for success and negative on failure.
#pragma once

#include <cstdint>

struct PlatGpuTexture;
struct PlatGpuBuffer;
struct PlatGpuProgram;
struct PlatGpuSampler;

constexpr int32_t kPlatGpuFail = int32_t(0x80004005);
constexpr int32_t kPlatGpuInvalidArg = int32_t(0x80070057);
constexpr int32_t kPlatGpuOutOfMemory = int32_t(0x8007000E);
constexpr int32_t kPlatGpuDeviceRemoved = int32_t(0x887A0005);

enum class PlatGpuFormat : uint8_t {
    Unknown,
    RGBA8,     // red first in memory
    R16F,
    R32F,
    BGRA4,     // 16-bit words: blue in bits 0..3, alpha in 12..15
    R8,
    RG8,
    RGBA16F,
    RGBA32F,
    Depth24Stencil8,
};
int32_t PlatGpu_BytesPerPixel(PlatGpuFormat format);

// Starts the GPU layer on the current context; false when it is not 3.3 core
// or cannot keep row 0 at the top.
bool PlatGpu_Init();
// Forgets every cached binding; objects still alive are the caller's to destroy.
void PlatGpu_Shutdown();
bool PlatGpu_Ready();
int32_t PlatGpu_MaxTextureSize();
// Highest sample count (at most 16) a render target of the format can have; 0 or 1: none.
int32_t PlatGpu_MaxSamples(PlatGpuFormat format);
// True when the format can be sampled, rendered into and blended.
bool PlatGpu_FormatRenderable(PlatGpuFormat format);
// The renderer's name ("llvmpipe ...").
const char* PlatGpu_Renderer();

struct PlatGpuTextureDesc {
    int32_t width = 1, height = 1;
    int32_t levels = 1;  // mip levels, 1 for none
    int32_t samples = 1;  // above 1: a multisampled render target (one level, never sampled)
    PlatGpuFormat format = PlatGpuFormat::RGBA8;
    bool renderTarget = false;
    // Receives the resolve of a multisampled texture of the same format.
    bool resolveTarget = false;
};
// Null with a negative status on failure.
PlatGpuTexture* PlatGpu_CreateTexture(const PlatGpuTextureDesc& desc, int32_t* status);
void PlatGpu_DestroyTexture(PlatGpuTexture* texture);
const PlatGpuTextureDesc& PlatGpu_TextureDesc(const PlatGpuTexture* texture);
// Writes a rectangle of one level; rows of rowPitch bytes, row 0 first.
void PlatGpu_UploadTexture(PlatGpuTexture* texture, int32_t level, int32_t x, int32_t y, int32_t w, int32_t h,
                           const void* pixels, int32_t rowPitch);
// Reads a rectangle of level 0 into tightly packed rows; false when the
// rectangle is outside the texture or the texture cannot be read.
bool PlatGpu_ReadTexture(PlatGpuTexture* texture, int32_t x, int32_t y, int32_t w, int32_t h, void* out);
// Reads a rectangle of the window's framebuffer (rows from its top) as rgba8.
bool PlatGpu_ReadWindowPixels(int32_t x, int32_t y, int32_t w, int32_t h, void* out);
// Resolves a multisampled texture into a single-sample one of the same size.
void PlatGpu_Resolve(PlatGpuTexture* multisampled, PlatGpuTexture* target);
// Copies a texture's pixels into another texture of the same size as they
// are, or (target null) onto the window's framebuffer of the given size,
// stretched and turned upright in one textured pass. A plain copy: no
// blending, no scissor; the drawing state is left as it was.
void PlatGpu_CopyTexture(PlatGpuTexture* source, PlatGpuTexture* target, int32_t windowWidth, int32_t windowHeight);

// Binds up to four colour targets and a depth target (any may be null). With
// no colour and no depth target the window's framebuffer is the target.
void PlatGpu_SetRenderTargets(PlatGpuTexture* const colours[4], PlatGpuTexture* depth);
// The size of the window's framebuffer, for its flipped rectangles.
void PlatGpu_SetWindowSize(int32_t width, int32_t height);
void PlatGpu_SetViewport(int32_t x, int32_t y, int32_t w, int32_t h, float minDepth, float maxDepth);
void PlatGpu_SetScissor(int32_t x, int32_t y, int32_t w, int32_t h);
// Clears whole targets (the scissor does not apply). Bit 0 colour (every
// bound colour target), bit 1 depth, bit 2 stencil.
void PlatGpu_Clear(uint32_t which, const float rgba[4], float depth, uint8_t stencil);

enum class PlatGpuBufferKind : uint8_t { VertexDynamic, VertexStatic, Uniform };
PlatGpuBuffer* PlatGpu_CreateBuffer(PlatGpuBufferKind kind, int32_t bytes, int32_t* status);
void PlatGpu_DestroyBuffer(PlatGpuBuffer* buffer);
// discard: the buffer's earlier contents may be dropped (nothing drawn later reads them).
void PlatGpu_WriteBuffer(PlatGpuBuffer* buffer, int32_t offset, const void* data, int32_t bytes, bool discard);
// Uniform blocks are bound by slot: vertex slots 0..3 are bindings 0..3,
// pixel slots 0..3 are bindings 4..7.
void PlatGpu_BindUniformBuffer(int32_t binding, PlatGpuBuffer* buffer);

// Links a program; null (with the log in error, when given) when it fails.
// Uniform blocks and samplers are bound to the slots their names declare:
// a block named "VS<slot>_<name>" or "PS<slot>_<name>", a sampler "tex<stage>".
PlatGpuProgram* PlatGpu_CreateProgram(const char* vertexSource, const char* pixelSource, char* error,
                                      int32_t errorSize);
void PlatGpu_DestroyProgram(PlatGpuProgram* program);
void PlatGpu_UseProgram(PlatGpuProgram* program);
// Which stage a failed PlatGpu_CreateProgram stopped at: 0 vertex, 1 pixel, 2 linking.
int32_t PlatGpu_LastProgramFailure();
// Declares that the program's output alpha is the alpha it samples from
// stage 0 scaled by at most one (a texel times the vertex colour). A draw
// through it that samples a texture holding only transparent texels, under
// a blend that keeps the target wherever the source alpha is 0 and with no
// depth or stencil write, would leave every byte as it is: it is not run.
void PlatGpu_DeclareAlphaFromTexture(PlatGpuProgram* program);

// What a linked program declares, for programs whose uniforms are set by name
// (the game's own shaders): plain uniforms with their place and shape, and
// vertex inputs with their locations. Uniforms inside blocks are not listed.
enum class PlatGpuUniformKind : uint8_t { Float, Int, Sampler };
struct PlatGpuUniformInfo {
    char name[128];
    int32_t location;
    PlatGpuUniformKind kind;
    int32_t columns, rows;  // 1 x 1 for scalars and samplers; a vec3 is 3 x 1, a mat4 4 x 4
    int32_t elements;       // 0 when the uniform is not an array
};
struct PlatGpuAttribInfo {
    char name[128];
    int32_t location;
};
// Fill at most max entries; return how many the program has.
int32_t PlatGpu_ProgramUniforms(PlatGpuProgram* program, PlatGpuUniformInfo* out, int32_t max);
int32_t PlatGpu_ProgramAttribs(PlatGpuProgram* program, PlatGpuAttribInfo* out, int32_t max);
// Writes count values of the uniform's shape (whole elements) into the
// program; matrices are given as they are stored, 16 floats each.
void PlatGpu_SetProgramUniform(PlatGpuProgram* program, int32_t location, PlatGpuUniformKind kind,
                               int32_t columns, int32_t rows, int32_t count, const void* data);

// Fixed-function state, given whole. Enumerations keep the values of the
// device layer the runtime was written for: blend factors 1 zero .. 16,
// blend operation add only, comparisons 1 never .. 8 always, stencil
// operations 1 keep .. 8 decrement, cull 1 none, 2 front, 3 back.
struct PlatGpuBlendState {
    bool enable = false;
    uint8_t srcColour = 2, dstColour = 1, srcAlpha = 2, dstAlpha = 1;
    uint8_t writeMask = 15;
};
struct PlatGpuDepthStencilState {
    bool depthEnable = false, depthWrite = true;
    uint8_t depthFunc = 2;
    bool stencilEnable = false;
    uint8_t readMask = 0xFF, writeMask = 0xFF;
    uint8_t stencilFail = 1, depthFail = 1, pass = 1, stencilFunc = 8;
};
struct PlatGpuRasterState {
    bool wireframe = false;
    uint8_t cull = 1;
    bool scissor = true;
};
void PlatGpu_ApplyBlend(const PlatGpuBlendState& state);
void PlatGpu_ApplyDepthStencil(const PlatGpuDepthStencilState& state, uint32_t stencilRef);
void PlatGpu_ApplyRaster(const PlatGpuRasterState& state);

struct PlatGpuSamplerDesc {
    bool anisotropic = false;
    bool minLinear = true, magLinear = true, mipLinear = true;
    bool clampU = true, clampV = true;
    float minLod = 0.0f, maxLod = 3.402823466e+38f, lodBias = 0.0f;
    int32_t maxAnisotropy = 16;
};
PlatGpuSampler* PlatGpu_CreateSampler(const PlatGpuSamplerDesc& desc);
void PlatGpu_DestroySampler(PlatGpuSampler* sampler);
void PlatGpu_BindSampler(int32_t stage, PlatGpuSampler* sampler);
void PlatGpu_BindTexture(int32_t stage, PlatGpuTexture* texture);

// One attribute of a vertex layout. Locations: 0 position, 1 colour,
// 2 texture coordinate, 3 normal; further ones as a program declares them.
enum class PlatGpuAttribType : uint8_t { Float, UNorm8, UInt8 };
struct PlatGpuVertexElement {
    uint8_t location = 0;
    uint8_t components = 4;
    PlatGpuAttribType type = PlatGpuAttribType::Float;
    uint16_t offset = 0;
};
// Topologies: 1 points, 2 lines, 3 line strip, 4 triangles, 5 triangle strip.
void PlatGpu_Draw(int32_t topology, PlatGpuBuffer* buffer, int32_t byteOffset, int32_t stride,
                  const PlatGpuVertexElement* elements, int32_t elementCount, int32_t vertexCount);
// Quads of four vertices each (corners in order around the quad), drawn as
// the triangles (0, 1, 2) and (2, 3, 0) through shared indices.
void PlatGpu_DrawQuads(PlatGpuBuffer* buffer, int32_t byteOffset, int32_t stride,
                       const PlatGpuVertexElement* elements, int32_t elementCount, int32_t quadCount);
// Fans of fanSize vertices each (centre first), drawn as the triangles
// (0, i, i + 1) of each fan through shared indices.
void PlatGpu_DrawFans(PlatGpuBuffer* buffer, int32_t byteOffset, int32_t stride,
                      const PlatGpuVertexElement* elements, int32_t elementCount, int32_t fanSize, int32_t fanCount);
// Where the next draw (PlatGpu_Draw, PlatGpu_DrawQuads or PlatGpu_DrawFans)
// can reach: every vertex it places lies at w = 1 inside one of the count
// ranges of clip-space y given as pairs (lowest, highest). For a caller that
// knows both its vertices and the matrix its program places them with;
// the GPU layer then knows which rows of the target the draw may write.
// The next draw takes the ranges, whether or not it is drawn; a draw given
// none may have written any row.
void PlatGpu_BoundNextDraw(const float* clipY, int32_t count);
// A frame's calls, from its start to the copy that presents it. A frame
// that would repeat the last presented one call for call, over objects that
// hold what they held then, is not drawn: PlatGpu_EndFrame answers true and
// the window must not be presented, since it still shows that picture.
// presented: the frame is about to be presented (false: it is not shown,
// and nothing is dropped).
void PlatGpu_BeginFrame();
bool PlatGpu_EndFrame(bool presented);
// Until the frame ends, what is drawn into target while it is the first
// colour target (clears included) stays inside the rectangle (x, y, w, h)
// of it. For a caller that knows the rest of the target would come out as
// it already is: a frame whose only change is small. Null lifts the limit.
void PlatGpu_LimitDrawing(const PlatGpuTexture* target, int32_t x, int32_t y, int32_t w, int32_t h);
// The window's picture may be lost (uncovered, shown again, resized): the
// next frame is drawn and presented whatever it repeats.
void PlatGpu_ForgetWindowPicture();
// How many times the window's picture was lost so far: a caller that leaves
// the window to keep its last picture must draw again once this moves.
int64_t PlatGpu_WindowPictureLosses();
// How many frames were not drawn again so far, and in how many a kept
// picture stood for the draws of a first part that repeated the frame before.
int64_t PlatGpu_FramesKept();
int64_t PlatGpu_FramePartsKept();
// How many rows of their targets the kept pictures have been put over so
// far: a put covers only the rows the target's draws wrote since the last
// one, where every write since is known by its rows. For tests and
// measurements.
int64_t PlatGpu_KeptPictureRowsPut();

// The states draws were made with since PlatGpu_Init, each distinct one
// once, in the order first drawn: what a renderer that generates code for
// every state it draws with (the software one) generates or loads. For tests
// and measurements.
struct PlatGpuDrawState {
    uint64_t program = 0;  // the program's identity; 0 for the present's own
    PlatGpuBlendState blend;
    bool toWindow = false;
    PlatGpuFormat target = PlatGpuFormat::Unknown;  // the first colour target's
    bool depthAttached = false, depthTest = false, stencilTest = false;
    uint64_t sampler = 0;    // stage 0's sampler look; 0 for none
    uint8_t powerOfTwo = 0;  // stage 0's texture: bit 0 its width, bit 1 its height is a power of two
    int32_t stride = 0, vertexBase = 0;  // the vertex arrays' stride and the offset their pointers start at

    bool operator==(const PlatGpuDrawState&) const;
};
// Fills at most max entries; returns how many there are.
int32_t PlatGpu_DrawStates(PlatGpuDrawState* out, int32_t max);
// Whether a texture holds storage of its own yet (a render target wholly
// cleared and not drawn on since need not).
bool PlatGpu_TextureHasStorage(const PlatGpuTexture* texture);

// Waits until the GPU has done everything asked so far.
void PlatGpu_Finish();
// Hands the GPU everything asked so far without waiting for it.
void PlatGpu_Flush();
