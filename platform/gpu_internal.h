// What the GPU layer's two halves share: the objects behind the handles of
// gpu.h, and the calls that act at once. gpu.cpp and its neighbours
// (gpu_gl.h) run the calls on OpenGL;
// gpu_frames.cpp stands in front of the ones a frame is drawn with, and
// holds them while the frame repeats the last one drawn (see there).
#pragma once

#include <epoxy/gl.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/gpu.h"

// What an object holds, as the frames know it: the number of the last write
// that may have changed it (from one count, GpuSerial_Next), and the frame
// that made it hold what it holds: a digest of what that frame left in it,
// the count when the frame began and the write number it left behind.
struct GpuProducer {
    bool known = false;
    uint64_t digest = 0, start = 0, end = 0;
};
struct GpuContent {
    uint64_t written = 0;
    GpuProducer producer;
};

// Every object has an identity that is never used again. The window's
// framebuffer has a content of its own (GpuWindow_Content).
struct PlatGpuTexture : GpuContent {
    GLuint name = 0;
    GLenum target = GL_TEXTURE_2D;
    PlatGpuTextureDesc desc;
    // Invariant: while `solid`, level 0 holds nothing but the colour of the
    // whole clear that made it so (kept for rgba8 only, whose bytes a clear of
    // the window matches exactly). Every other write (a draw into it as a
    // target, an upload, a copy or a resolve into it) clears the flag.
    bool solid = false;
    float solidColour[4] = {};
    // The same for a depth-stencil texture, each part on its own: the value
    // of the last whole clear, until a draw that may write that part.
    bool depthSolid = false, stencilSolid = false;
    float solidDepth = 0.0f;
    uint8_t solidStencil = 0;
    // A depth-stencil texture gets its storage only when a draw tests depth
    // or stencil on it, or a clear covers part of it: until then it is left
    // out of the framebuffer (an attachment no test reads changes no pixel),
    // and a whole clear is only remembered, in the solid values above, to be
    // applied when the storage is made. An rgba8 render target likewise gets
    // its storage at the first draw into it or with it, upload, read, copy or
    // clear of part of it: while it has none its whole clears are kept in
    // `solid`, and a draw it would leave as it is (one sampling it while it
    // is clear to alpha 0) needs none.
    bool hasStorage = true;
    // Stored blue first (an rgba8 render target that resolves nothing):
    // drawn into only with a depth attachment present (see GuardTarget).
    bool blueFirst = false;
    uint64_t id = 0;
};

struct PlatGpuBuffer : GpuContent {
    GLuint name = 0;
    GLenum target = GL_ARRAY_BUFFER;
    GLenum usage = GL_DYNAMIC_DRAW;
    int32_t size = 0;
    PlatGpuBufferKind kind = PlatGpuBufferKind::VertexDynamic;
    uint64_t id = 0;
};

struct PlatGpuProgram : GpuContent {
    GLuint name = 0;
    uint64_t id = 0;
    // A digest of the values each plain uniform was last given (location, digest):
    // setting the same values again changes nothing the program holds.
    std::vector<std::pair<int32_t, uint64_t>> uniforms;
    // Its output alpha is stage 0's texel alpha times at most one.
    bool alphaFromTexture = false;
};

struct PlatGpuSampler {
    GLuint name = 0;
    uint64_t id = 0;
    // A digest of its description: two samplers alike sample alike.
    uint64_t look = 0;
};

uint64_t GpuSerial_Next();
uint64_t GpuSerial_Now();
GpuContent& GpuWindow_Content();

// What is bound now, as the calls that ran left it.
struct GpuBindings {
    PlatGpuTexture* colours[4] = {};
    PlatGpuTexture* depth = nullptr;
    bool toWindow = true;
    PlatGpuTexture* stages[8] = {};
    PlatGpuSampler* samplers[8] = {};
    PlatGpuProgram* program = nullptr;
    PlatGpuBuffer* uniforms[8] = {};
};
const GpuBindings& GpuExec_Bindings();
// A digest of the fixed-function state, rectangles and sizes (not the bindings).
uint64_t GpuExec_StateDigest();

// The calls as they act on OpenGL.
void GpuExec_SetRenderTargets(PlatGpuTexture* const colours[4], PlatGpuTexture* depth);
void GpuExec_SetWindowSize(int32_t width, int32_t height);
void GpuExec_SetViewport(int32_t x, int32_t y, int32_t w, int32_t h, float minDepth, float maxDepth);
void GpuExec_SetScissor(int32_t x, int32_t y, int32_t w, int32_t h);
void GpuExec_Clear(uint32_t which, const float rgba[4], float depth, uint8_t stencil);
void GpuExec_WriteBuffer(PlatGpuBuffer* buffer, int32_t offset, const void* data, int32_t bytes, bool discard);
void GpuExec_BindUniformBuffer(int32_t binding, PlatGpuBuffer* buffer);
void GpuExec_UseProgram(PlatGpuProgram* program);
void GpuExec_SetProgramUniform(PlatGpuProgram* program, int32_t location, PlatGpuUniformKind kind, int32_t columns,
                               int32_t rows, int32_t count, const void* data);
void GpuExec_ApplyBlend(const PlatGpuBlendState& state);
void GpuExec_ApplyDepthStencil(const PlatGpuDepthStencilState& state, uint32_t stencilRef);
void GpuExec_ApplyRaster(const PlatGpuRasterState& state);
void GpuExec_BindSampler(int32_t stage, PlatGpuSampler* sampler);
void GpuExec_BindTexture(int32_t stage, PlatGpuTexture* texture);
void GpuExec_Draw(int32_t topology, PlatGpuBuffer* buffer, int32_t byteOffset, int32_t stride,
                  const PlatGpuVertexElement* elements, int32_t elementCount, int32_t vertexCount);
void GpuExec_DrawQuads(PlatGpuBuffer* buffer, int32_t byteOffset, int32_t stride, const PlatGpuVertexElement* elements,
                       int32_t elementCount, int32_t quadCount);
void GpuExec_DrawFans(PlatGpuBuffer* buffer, int32_t byteOffset, int32_t stride, const PlatGpuVertexElement* elements,
                      int32_t elementCount, int32_t fanSize, int32_t fanCount);
// The ranges of clip-space y the next GpuExec_Draw* reaches
// (PlatGpu_BoundNextDraw): read by that draw only, which must run while
// they are still there; none (count 0) for a draw that may reach any row.
void GpuExec_BoundNextDraw(const float* clipY, int32_t count);
void GpuExec_CopyTexture(PlatGpuTexture* source, PlatGpuTexture* target, int32_t windowWidth, int32_t windowHeight);
void GpuExec_UploadTexture(PlatGpuTexture* texture, int32_t level, int32_t x, int32_t y, int32_t w, int32_t h,
                           const void* pixels, int32_t rowPitch);
void GpuExec_Resolve(PlatGpuTexture* multisampled, PlatGpuTexture* target);
void GpuExec_Flush();
// The picture a frame's first part leaves in a target, kept aside and put
// back (see gpu_frames.cpp): false where the target cannot be kept or the
// kept picture does not fit it. A put writes only the rows that may differ
// from the picture: those draws with known rows wrote since the last put
// over the same target, or every row.
bool GpuExec_KeepPicture(PlatGpuTexture* from);
bool GpuExec_CanPutKeptPicture(const PlatGpuTexture* to);
void GpuExec_PutKeptPicture(PlatGpuTexture* to);
// Whether a draw under the state may write depth or stencil, and the state now.
bool GpuExec_DepthMayBeWritten(const PlatGpuDepthStencilState& state);
const PlatGpuDepthStencilState& GpuExec_DepthStencil();

// A call that acts at once (creating, destroying, reading back, waiting)
// first lets the held calls of the frame run; its digest joins the frame's.
void GpuFrame_ActNow(uint64_t digest);
// A call with no effect on any pixel that must keep its place among the
// held calls (a sampler going away after the draws that use it): held when
// the frame is held (true), else the caller runs it.
bool GpuFrame_Defer(std::function<void()> run);
// An object going away: nothing held may name it afterwards.
void GpuFrame_Forget(const void* object);
