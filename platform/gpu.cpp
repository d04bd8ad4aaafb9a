// The GPU over OpenGL 3.3 core (see gpu.h for the orientation rules):
// textures and render targets, clears, buffers, the fixed-function state,
// samplers and draws. Programs live in gpu_programs.cpp, pictures onto the
// window and between textures in gpu_present.cpp.
//
// One vertex array object serves every draw; one framebuffer object holds
// the bound render targets and a second one is used for reads and resolves.
// The state applied last is kept here so clears can put aside what they must
// not obey (scissor, write masks) and restore it afterwards.
#include "platform/gpu.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "platform/gpu_gl.h"
#include "platform/gpu_internal.h"

using namespace gpu_gl;

namespace gpu_gl {

struct FormatInfo {
    GLenum internal, format, type;
    int32_t bytes;
};

FormatInfo InfoOf(PlatGpuFormat format) {
    switch (format) {
        case PlatGpuFormat::RGBA8: return {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, 4};
        case PlatGpuFormat::R16F: return {GL_R16F, GL_RED, GL_HALF_FLOAT, 2};
        case PlatGpuFormat::R32F: return {GL_R32F, GL_RED, GL_FLOAT, 4};
        case PlatGpuFormat::BGRA4: return {GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV, 2};
        case PlatGpuFormat::R8: return {GL_R8, GL_RED, GL_UNSIGNED_BYTE, 1};
        case PlatGpuFormat::RG8: return {GL_RG8, GL_RG, GL_UNSIGNED_BYTE, 2};
        case PlatGpuFormat::RGBA16F: return {GL_RGBA16F, GL_RGBA, GL_HALF_FLOAT, 8};
        case PlatGpuFormat::RGBA32F: return {GL_RGBA32F, GL_RGBA, GL_FLOAT, 16};
        case PlatGpuFormat::Depth24Stencil8:
            return {GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8, 4};
        case PlatGpuFormat::Unknown: break;
    }
    return {0, 0, 0, 1};
}

// How a texture's storage is made. An rgba8 render target that resolves
// nothing is stored blue first, as the window is: Mesa's software renderer
// copies such a picture onto the window row by row instead of shading every
// pixel (about a sixth of the time at 800 x 600). Only the unsized form with
// the packed type makes the driver choose that order. A resolve target keeps
// the order of its multisampled texture, as a resolve requires. Uploads and
// reads stay red first: the driver swaps the bytes.
bool StoredBlueFirst(const PlatGpuTextureDesc& desc) {
    return desc.renderTarget && !desc.resolveTarget && desc.samples <= 1 && desc.format == PlatGpuFormat::RGBA8;
}

FormatInfo StorageOf(const PlatGpuTextureDesc& desc) {
    FormatInfo info = InfoOf(desc.format);
    if (StoredBlueFirst(desc)) info.internal = GL_RGBA, info.format = GL_BGRA, info.type = GL_UNSIGNED_INT_8_8_8_8_REV;
    return info;
}



// A frame drawn into one target only inside a rectangle of it
// (PlatGpu_LimitDrawing): none while target is null.
struct DrawingLimit {
    const PlatGpuTexture* target = nullptr;
    Rect rect;
};
DrawingLimit g_limit;

// The ranges of clip-space y the next draw reaches (GpuExec_BoundNextDraw).
struct DrawBound {
    const float* clipY = nullptr;
    int32_t count = 0;
};
DrawBound g_nextBound;

// What is known of a target a kept picture was put over: the rows draws
// have written since (a flag a row), for as long as every write since was a
// draw whose rows were known. Its write number tells: `written` moves with
// the target's own at each such draw, and any other write (a clear, an
// upload, a copy or resolve into it, a draw of unknown rows) leaves the two
// apart. A target with no entry, or whose number has moved on, may differ
// from the picture in any row.
struct PutRows {
    uint64_t target = 0;  // the texture's identity
    uint64_t written = 0;
    std::vector<uint8_t> rows;
};
// The application surface trades its storage with the screen's every
// frame, so a kept picture goes over two textures by turns.
constexpr size_t kPutTargetsKnown = 4;
std::vector<PutRows> g_putRows;
int64_t g_rowsPut = 0;
// The rows a draw whose vertices' y (in rows of the target) runs from y0
// down to y1 may write. A filled triangle writes the pixels whose centre
// (row + 0.5) lies inside it, a centre on its edge on one side only: rows
// from ceil(y0 - 0.5) >= floor(y0) to floor(y1 - 0.5) < ceil(y1). A point one
// pixel wide writes row floor(y), within floor(y0) to floor(y1) <= ceil(y1).
// A line one pixel wide writes the rows whose pixels' diamonds it passes
// through, from floor(y0) to below ceil(y1), but the rasteriser may place
// its fragments a row from those, so a line takes one row more each side,
// and points go with it. The renderer snaps the vertices to a fraction of a
// pixel whose grid holds every integer and half, so no snap moves a vertex
// across a row's edge or a pixel's centre; the rounding of the transform
// itself the vertex batch has added to the ranges.
constexpr int32_t kLineRowMargin = 1;
// Bands of written rows closer than this go back as one copy: each copy
// costs the driver a mapping of both textures.
constexpr int32_t kBandGap = 8;

void ForEachBand(const std::vector<uint8_t>& a, const std::vector<uint8_t>* b,
                 const std::function<void(int32_t, int32_t)>& copy) {
    const int32_t height = int32_t(a.size());
    int32_t first = -1, end = -1;
    for (int32_t y = 0; y < height; ++y) {
        if (!a[size_t(y)] && !(b && (*b)[size_t(y)])) continue;
        if (first >= 0 && y - end >= kBandGap) copy(first, end - first), first = -1;
        if (first < 0) first = y;
        end = y + 1;
    }
    if (first >= 0) copy(first, end - first);
}

PutRows* PutRowsOf(const PlatGpuTexture* texture) {
    for (PutRows& entry : g_putRows)
        if (entry.target == texture->id) return &entry;
    return nullptr;
}

void ForgetPutRows(const PlatGpuTexture* texture) {
    std::erase_if(g_putRows, [&](const PutRows& entry) { return entry.target == texture->id; });
}

// Marks the rows a bounded draw into a texture may write: each range's rows
// through the viewport (clip-space y = +1 is its first row inside a
// texture), one more each side unless it fills triangles. False for a range
// that is not one (not a number, or upside down).
bool MarkBoundRows(PutRows& entry, const DrawBound& bound, bool filled) {
    const double margin = filled ? 0.0 : kLineRowMargin;
    const double height = double(entry.rows.size());
    const double top = g_gpu.viewport.y, half = 0.5 * g_gpu.viewport.h;
    for (int32_t i = 0; i < bound.count; ++i) {
        const double low = bound.clipY[2 * i], high = bound.clipY[2 * i + 1];
        if (!(low <= high)) return false;
        const double first = std::clamp(std::floor(top + (1.0 - high) * half) - margin, 0.0, height);
        const double end = std::clamp(std::ceil(top + (1.0 - low) * half) + margin, 0.0, height);
        if (first < end) std::memset(entry.rows.data() + size_t(first), 1, size_t(end - first));
    }
    return true;
}

GpuState g_gpu;
GpuContent g_window;
uint64_t g_keptPictures = 0;

// Quads one indexed draw takes: their vertices' numbers fit 16 bits.
constexpr int32_t kQuadsPerDraw = 16384;

GLenum BlendFactor(uint8_t value) {
    switch (value) {
        case 1: return GL_ZERO;
        case 2: return GL_ONE;
        case 3: return GL_SRC_COLOR;
        case 4: return GL_ONE_MINUS_SRC_COLOR;
        case 5: return GL_SRC_ALPHA;
        case 6: return GL_ONE_MINUS_SRC_ALPHA;
        case 7: return GL_DST_ALPHA;
        case 8: return GL_ONE_MINUS_DST_ALPHA;
        case 9: return GL_DST_COLOR;
        case 10: return GL_ONE_MINUS_DST_COLOR;
        case 11: return GL_SRC_ALPHA_SATURATE;
        case 14: return GL_CONSTANT_COLOR;
        case 15: return GL_ONE_MINUS_CONSTANT_COLOR;
        case 16: return GL_SRC1_COLOR;
        case 17: return GL_ONE_MINUS_SRC1_COLOR;
        case 18: return GL_SRC1_ALPHA;
        case 19: return GL_ONE_MINUS_SRC1_ALPHA;
        default: return GL_ZERO;
    }
}

GLenum Comparison(uint8_t value) {
    static const GLenum kFuncs[] = {GL_NEVER,  GL_LESS,     GL_EQUAL,  GL_LEQUAL,
                                    GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};
    return value >= 1 && value <= 8 ? kFuncs[value - 1] : GL_ALWAYS;
}

GLenum StencilOp(uint8_t value) {
    static const GLenum kOps[] = {GL_KEEP, GL_ZERO, GL_REPLACE, GL_INCR, GL_DECR, GL_INVERT, GL_INCR_WRAP, GL_DECR_WRAP};
    return value >= 1 && value <= 8 ? kOps[value - 1] : GL_KEEP;
}

// Rectangles count rows from row 0 of the target; the window's framebuffer
// counts from its bottom, so they are flipped there.
Rect ToGL(const Rect& r) {
    if (!g_gpu.bound.toWindow) return r;
    return Rect{r.x, g_gpu.windowHeight - r.y - r.h, r.w, r.h};
}

bool Limited() {
    return g_limit.target && !g_gpu.bound.toWindow && g_gpu.bound.colours[0] == g_limit.target;
}

Rect Intersection(const Rect& a, const Rect& b) {
    const int32_t x = std::max(a.x, b.x), y = std::max(a.y, b.y);
    return Rect{x, y, std::max(std::min(a.x + a.w, b.x + b.w) - x, 0), std::max(std::min(a.y + a.h, b.y + b.h) - y, 0)};
}

// The scissor the drawing code asked for, and inside the frame's limit
// while its target is bound; the test is on whenever either cuts.
void ApplyScissor() {
    Rect s = ToGL(g_gpu.scissor);
    const bool limited = Limited();
    if (limited) s = g_gpu.raster.scissor ? Intersection(s, g_limit.rect) : g_limit.rect;
    glScissor(s.x, s.y, std::max(s.w, 0), std::max(s.h, 0));
    if (g_gpu.raster.scissor || limited)
        glEnable(GL_SCISSOR_TEST);
    else
        glDisable(GL_SCISSOR_TEST);
}

void ApplyRects() {
    Rect v = ToGL(g_gpu.viewport);
    glViewport(v.x, v.y, std::max(v.w, 0), std::max(v.h, 0));
    glDepthRange(g_gpu.minDepth, g_gpu.maxDepth);
    ApplyScissor();
}

void ApplyOrientation() {
    // Upper-left inside textures keeps row 0 at the top; the window is shown
    // upright with the usual lower-left origin. Facing follows clip space in
    // both (the upper-left origin flips the area's sign with the rows), so
    // clockwise as seen on the target is the front either way.
    glClipControl(g_gpu.bound.toWindow ? GL_LOWER_LEFT : GL_UPPER_LEFT, GL_ZERO_TO_ONE);
    glFrontFace(GL_CW);
}

void Attach(GLenum attachment, PlatGpuTexture* texture) {
    if (!texture || !texture->hasStorage)
        glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, attachment, GL_TEXTURE_2D, 0, 0);
    else
        glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, attachment, texture->target, texture->name, 0);
}

// Mesa's software renderer fills a blue-first target without a depth
// buffer through its linear rasteriser, which writes some shaders' colours
// (a constant from a uniform) with red and blue swapped. A depth buffer in
// the framebuffer keeps every draw into a texture on the general rasteriser,
// as before blue-first storage; the window, drawn into only by its copy,
// keeps the linear one. The stand-in buffer, as large as the largest such
// target, is never tested or written: while it stands in, the depth and
// stencil tests are switched off, as for a framebuffer without depth.
void GuardTarget() {
    PlatGpuTexture* colour = g_gpu.bound.colours[0];
    PlatGpuTexture* depth = g_gpu.bound.depth;
    const bool guard = !g_gpu.bound.toWindow && colour && colour->blueFirst && (!depth || !depth->hasStorage);
    if (guard) {
        const int32_t w = std::max(g_gpu.guardWidth, colour->desc.width);
        const int32_t h = std::max(g_gpu.guardHeight, colour->desc.height);
        if (!g_gpu.guardDepth || w != g_gpu.guardWidth || h != g_gpu.guardHeight) {
            if (!g_gpu.guardDepth) glGenRenderbuffers(1, &g_gpu.guardDepth);
            glBindRenderbuffer(GL_RENDERBUFFER, g_gpu.guardDepth);
            glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT16, w, h);
            glBindRenderbuffer(GL_RENDERBUFFER, 0);
            g_gpu.guardWidth = w, g_gpu.guardHeight = h;
        }
        glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, g_gpu.guardDepth);
    }
    if (guard == g_gpu.guarded) return;
    g_gpu.guarded = guard;
    GpuExec_ApplyDepthStencil(g_gpu.depthStencil, g_gpu.stencilRef);
}

// Gives the bound depth-stencil texture its storage, holding what it holds
// so far: the driver's initial contents, or the values of the whole clears
// remembered in its place.
void MakeDepthStorage() {
    PlatGpuTexture* depth = g_gpu.bound.toWindow ? nullptr : g_gpu.bound.depth;
    if (!depth || depth->hasStorage) return;
    const FormatInfo info = InfoOf(depth->desc.format);
    {
        KeepTextureBinding keep;
        glBindTexture(depth->target, depth->name);
        if (depth->target == GL_TEXTURE_2D_MULTISAMPLE)
            glTexImage2DMultisample(GL_TEXTURE_2D_MULTISAMPLE, depth->desc.samples, info.internal, depth->desc.width,
                                    depth->desc.height, GL_TRUE);
        else
            glTexImage2D(GL_TEXTURE_2D, 0, GLint(info.internal), depth->desc.width, depth->desc.height, 0, info.format,
                         info.type, nullptr);
    }
    depth->hasStorage = true;
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, g_gpu.drawFbo);
    Attach(GL_DEPTH_STENCIL_ATTACHMENT, depth);
    GuardTarget();
    if (!depth->depthSolid && !depth->stencilSolid) return;
    glDisable(GL_SCISSOR_TEST);
    glDepthMask(GL_TRUE);
    glStencilMask(0xFF);
    if (depth->depthSolid) glClearBufferfv(GL_DEPTH, 0, &depth->solidDepth);
    if (depth->stencilSolid) {
        const GLint value = depth->solidStencil;
        glClearBufferiv(GL_STENCIL, 0, &value);
    }
    ApplyScissor();
    GpuExec_ApplyDepthStencil(g_gpu.depthStencil, g_gpu.stencilRef);
}

// A draw that tests depth or stencil needs the bound texture's storage.
void MakeDepthStorageForTests() {
    if (g_gpu.depthStencil.depthEnable || g_gpu.depthStencil.stencilEnable) MakeDepthStorage();
}

void BindDrawTargets() {
    if (g_gpu.bound.toWindow) {
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        return;
    }
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, g_gpu.drawFbo);
}

// Gives a colour render target its storage, holding what it holds so far:
// the colour of the whole clears remembered in its place, or the driver's
// initial contents. Where it is bound as a target it joins the framebuffer.
// Every state the clear puts aside is put back.
void MakeColourStorage(PlatGpuTexture* texture) {
    if (!texture || texture->hasStorage || texture->desc.format == PlatGpuFormat::Depth24Stencil8) return;
    const FormatInfo info = StorageOf(texture->desc);
    {
        KeepTextureBinding keep;
        glBindTexture(GL_TEXTURE_2D, texture->name);
        glTexImage2D(GL_TEXTURE_2D, 0, GLint(info.internal), texture->desc.width, texture->desc.height, 0, info.format,
                     info.type, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    }
    texture->hasStorage = true;
    if (texture->solid) {
        // The read framebuffer serves as a scratch target: its draw buffer is
        // its first attachment.
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, g_gpu.readFbo);
        glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture->name, 0);
        glDisable(GL_SCISSOR_TEST);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glClearBufferfv(GL_COLOR, 0, texture->solidColour);
        glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
        GpuExec_ApplyBlend(g_gpu.blend);
    }
    BindDrawTargets();
    if (!g_gpu.bound.toWindow)
        for (int i = 0; i < 4; ++i)
            if (g_gpu.bound.colours[i] == texture) Attach(GLenum(GL_COLOR_ATTACHMENT0 + i), texture);
    ApplyScissor();
}

// A draw writes its colour targets and samples its stages: each needs storage.
void MakeDrawStorage() {
    if (!g_gpu.bound.toWindow)
        for (PlatGpuTexture* colour : g_gpu.bound.colours) MakeColourStorage(colour);
    for (PlatGpuTexture* stage : g_gpu.bound.stages) MakeColourStorage(stage);
}


// Notes the state a draw is made with, once for each distinct one.
void RecordDrawState(uint64_t program, int32_t stride) {
    if (g_gpu.drawStates.size() >= kDrawStatesKept) return;
    PlatGpuDrawState state;
    state.program = program;
    state.blend = g_gpu.blend;
    state.toWindow = g_gpu.bound.toWindow;
    const PlatGpuTexture* target = g_gpu.bound.toWindow ? nullptr : g_gpu.bound.colours[0];
    state.target = target ? target->desc.format : PlatGpuFormat::Unknown;
    state.depthAttached = !g_gpu.bound.toWindow && g_gpu.bound.depth && g_gpu.bound.depth->hasStorage;
    state.depthTest = g_gpu.depthStencil.depthEnable;
    state.stencilTest = g_gpu.depthStencil.stencilEnable;
    state.sampler = g_gpu.bound.samplers[0] ? g_gpu.bound.samplers[0]->look : 0;
    if (const PlatGpuTexture* stage = g_gpu.bound.stages[0])
        state.powerOfTwo = uint8_t(IsPowerOfTwo(stage->desc.width) | IsPowerOfTwo(stage->desc.height) << 1);
    state.stride = stride;
    state.vertexBase = g_gpu.vertexBase;
    if (std::find(g_gpu.drawStates.begin(), g_gpu.drawStates.end(), state) == g_gpu.drawStates.end())
        g_gpu.drawStates.push_back(state);
}

// A draw may write any bound colour target, and the depth and stencil it
// has writes enabled for (depth is written only with its test on). A
// target a kept picture was put over learns the rows a bounded draw may
// have written (`triangles`: the draw's primitives are triangles, filled
// unless the raster state draws their edges); a draw of unknown rows leaves
// it unknown whole.
void MarkTargetsDrawn(const DrawBound& bound, bool triangles) {
    if (g_gpu.bound.toWindow) g_window.written = GpuSerial_Next();
    for (PlatGpuTexture* colour : g_gpu.bound.colours) {
        if (!colour) continue;
        PutRows* entry = g_putRows.empty() ? nullptr : PutRowsOf(colour);
        const bool known = entry && entry->written == colour->written && bound.count > 0 && !g_gpu.bound.toWindow &&
                           MarkBoundRows(*entry, bound, triangles && !g_gpu.raster.wireframe);
        colour->solid = false, colour->written = GpuSerial_Next();
        if (known)
            entry->written = colour->written;
        else if (entry)
            ForgetPutRows(colour);
    }
    if (g_gpu.bound.depth) g_gpu.bound.depth->written = GpuSerial_Next();
    if (PlatGpuTexture* depth = g_gpu.bound.depth) {
        const PlatGpuDepthStencilState& state = g_gpu.depthStencil;
        if (state.depthEnable && state.depthWrite) depth->depthSolid = false;
        if (state.stencilEnable && state.writeMask != 0) depth->stencilSolid = false;
    }
}

// A draw that can change no byte: its program's alpha comes from a texture
// that holds nothing but transparent texels (a surface cleared to alpha 0
// and not drawn on since, as a layer nothing was stamped on yet), the blend
// keeps the target wherever the source alpha is 0 (the source colour scaled
// by its alpha or by zero, the target's colour and alpha by one or by one
// minus the source alpha), and neither depth nor stencil is written. Such
// a full-window pass is common and costs a software rasteriser as much as
// any other.
bool DrawWritesNothing() {
    const PlatGpuProgram* program = g_gpu.bound.program;
    const PlatGpuTexture* texture = g_gpu.bound.stages[0];
    if (!program || !program->alphaFromTexture || !texture || !texture->solid || texture->solidColour[3] != 0.0f ||
        texture->desc.levels != 1)
        return false;
    const PlatGpuBlendState& blend = g_gpu.blend;
    auto scaledAway = [](uint8_t f) { return f == 1 || f == 5 || f == 11; };  // zero, source alpha (saturated)
    auto kept = [](uint8_t f) { return f == 2 || f == 6; };                     // one, one minus source alpha
    if (!blend.enable || !scaledAway(blend.srcColour) || !kept(blend.dstColour) || !kept(blend.dstAlpha))
        return false;
    if (!g_gpu.bound.depth) return true;
    const PlatGpuDepthStencilState& state = g_gpu.depthStencil;
    if (state.depthEnable && state.depthWrite) return false;
    const bool stencilKept = state.stencilFail == 1 && state.depthFail == 1 && state.pass == 1;
    return !state.stencilEnable || state.writeMask == 0 || stencilKept;
}


}  // namespace gpu_gl

namespace gpu_gl {

uint64_t g_serial = 0;

void Forget(const void* object) {
    for (auto*& t : g_gpu.bound.stages)
        if (t == object) t = nullptr;
    for (auto*& sampler : g_gpu.bound.samplers)
        if (sampler == object) sampler = nullptr;
    for (auto*& b : g_gpu.bound.uniforms)
        if (b == object) b = nullptr;
    if (g_gpu.bound.program == object) g_gpu.bound.program = nullptr;
    GpuFrame_Forget(object);
}

}  // namespace gpu_gl

uint64_t GpuSerial_Next() { return ++g_serial; }
uint64_t GpuSerial_Now() { return g_serial; }
GpuContent& GpuWindow_Content() { return g_window; }

const GpuBindings& GpuExec_Bindings() {
    return g_gpu.bound;
}

uint64_t GpuExec_StateDigest() {
    Digest d;
    const PlatGpuBlendState& b = g_gpu.blend;
    d.Mix(uint64_t(b.enable) | uint64_t(b.srcColour) << 8 | uint64_t(b.dstColour) << 16 | uint64_t(b.srcAlpha) << 24 |
          uint64_t(b.dstAlpha) << 32 | uint64_t(b.writeMask) << 40);
    const PlatGpuDepthStencilState& z = g_gpu.depthStencil;
    d.Mix(uint64_t(z.depthEnable) | uint64_t(z.depthWrite) << 1 | uint64_t(z.stencilEnable) << 2 |
          uint64_t(z.depthFunc) << 8 | uint64_t(z.readMask) << 16 | uint64_t(z.writeMask) << 24 |
          uint64_t(z.stencilFail) << 32 | uint64_t(z.depthFail) << 40 | uint64_t(z.pass) << 48 |
          uint64_t(z.stencilFunc) << 56);
    d.Mix(g_gpu.stencilRef);
    const PlatGpuRasterState& r = g_gpu.raster;
    d.Mix(uint64_t(r.wireframe) | uint64_t(r.cull) << 8 | uint64_t(r.scissor) << 16);
    for (const Rect& rect : {g_gpu.viewport, g_gpu.scissor}) {
        d.Mix(uint64_t(uint32_t(rect.x)) << 32 | uint32_t(rect.y));
        d.Mix(uint64_t(uint32_t(rect.w)) << 32 | uint32_t(rect.h));
    }
    uint32_t depthRange[2];
    std::memcpy(&depthRange[0], &g_gpu.minDepth, 4);
    std::memcpy(&depthRange[1], &g_gpu.maxDepth, 4);
    d.Mix(uint64_t(depthRange[0]) << 32 | depthRange[1]);
    d.Mix(uint64_t(uint32_t(g_gpu.windowWidth)) << 32 | uint32_t(g_gpu.windowHeight));
    d.Mix(g_gpu.bound.toWindow);
    return d.h;
}

int32_t PlatGpu_BytesPerPixel(PlatGpuFormat format) { return InfoOf(format).bytes; }

bool PlatGpu_Init() {
    if (g_gpu.ready) return true;
    if (epoxy_gl_version() < 33) return false;
    if (epoxy_gl_version() < 45 && !epoxy_has_gl_extension("GL_ARB_clip_control")) return false;
    g_gpu = GpuState{};
    g_putRows.clear();
    const GLubyte* renderer = glGetString(GL_RENDERER);
    g_gpu.renderer = renderer ? reinterpret_cast<const char*>(renderer) : "";
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &g_gpu.maxTextureSize);
    glGetIntegerv(GL_MAX_COLOR_TEXTURE_SAMPLES, &g_gpu.maxColourSamples);
    glGetIntegerv(GL_MAX_DEPTH_TEXTURE_SAMPLES, &g_gpu.maxDepthSamples);
    g_gpu.copyImage = epoxy_gl_version() >= 43 || epoxy_has_gl_extension("GL_ARB_copy_image");
    g_gpu.anisotropy = epoxy_gl_version() >= 46 || epoxy_has_gl_extension("GL_EXT_texture_filter_anisotropic") ||
                       epoxy_has_gl_extension("GL_ARB_texture_filter_anisotropic");
    glGenVertexArrays(1, &g_gpu.vao);
    glBindVertexArray(g_gpu.vao);
    glGenFramebuffers(1, &g_gpu.drawFbo);
    glGenFramebuffers(1, &g_gpu.readFbo);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glEnable(GL_SCISSOR_TEST);
    glDisable(GL_DITHER);
    g_gpu.bound.toWindow = true;
    g_gpu.ready = true;
    ApplyOrientation();
    GpuExec_ApplyBlend(PlatGpuBlendState{});
    GpuExec_ApplyDepthStencil(PlatGpuDepthStencilState{}, 0);
    GpuExec_ApplyRaster(PlatGpuRasterState{});
    return true;
}

void PlatGpu_Shutdown() {
    if (!g_gpu.ready) return;
    GpuFrame_ActNow(0);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &g_gpu.drawFbo);
    glDeleteFramebuffers(1, &g_gpu.readFbo);
    glDeleteVertexArrays(1, &g_gpu.vao);
    if (g_gpu.quadIndices) glDeleteBuffers(1, &g_gpu.quadIndices);
    if (g_gpu.fanIndices) glDeleteBuffers(1, &g_gpu.fanIndices);
    if (g_gpu.presentProgram) glDeleteProgram(g_gpu.presentProgram);
    if (g_gpu.presentVao) glDeleteVertexArrays(1, &g_gpu.presentVao);
    if (g_gpu.presentSampler) glDeleteSamplers(1, &g_gpu.presentSampler);
    if (g_gpu.guardDepth) glDeleteRenderbuffers(1, &g_gpu.guardDepth);
    if (g_gpu.kept) glDeleteTextures(1, &g_gpu.kept);
    g_gpu = GpuState{};
}

bool PlatGpu_Ready() { return g_gpu.ready; }
int32_t PlatGpu_MaxTextureSize() { return g_gpu.maxTextureSize; }
const char* PlatGpu_Renderer() { return g_gpu.renderer.c_str(); }

int32_t PlatGpu_MaxSamples(PlatGpuFormat format) {
    if (format == PlatGpuFormat::Unknown) return 0;
    int32_t samples = format == PlatGpuFormat::Depth24Stencil8 ? g_gpu.maxDepthSamples : g_gpu.maxColourSamples;
    return std::min(samples, 16);
}

bool PlatGpu_FormatRenderable(PlatGpuFormat format) {
    // Every colour format of the table is renderable, filterable and blendable in 3.3 core.
    return format != PlatGpuFormat::Unknown && format != PlatGpuFormat::Depth24Stencil8;
}

PlatGpuTexture* PlatGpu_CreateTexture(const PlatGpuTextureDesc& desc, int32_t* status) {
    GpuFrame_ActNow(GpuSerial_Next());
    FormatInfo info = InfoOf(desc.format);
    int32_t result = 0;
    PlatGpuTexture* texture = nullptr;
    if (!g_gpu.ready || info.internal == 0 || desc.width < 1 || desc.height < 1 || desc.levels < 1 ||
        desc.width > g_gpu.maxTextureSize || desc.height > g_gpu.maxTextureSize) {
        result = kPlatGpuInvalidArg;
    } else {
        while (glGetError() != GL_NO_ERROR) {
        }
        texture = new PlatGpuTexture;
        texture->desc = desc;
        texture->id = texture->written = GpuSerial_Next();
        texture->blueFirst = StoredBlueFirst(desc);
        KeepTextureBinding keep;
        glGenTextures(1, &texture->name);
        if (desc.format == PlatGpuFormat::Depth24Stencil8) {
            // Its storage waits for the first test or partial clear (MakeDepthStorage).
            texture->hasStorage = false;
            texture->desc.levels = 1;
            if (desc.samples > 1) texture->target = GL_TEXTURE_2D_MULTISAMPLE;
        } else if (desc.renderTarget && desc.samples <= 1 && desc.levels == 1 && desc.format == PlatGpuFormat::RGBA8) {
            // Its storage waits for the first draw, upload, read or copy (MakeColourStorage).
            texture->hasStorage = false;
        } else if (desc.samples > 1) {
            texture->target = GL_TEXTURE_2D_MULTISAMPLE;
            texture->desc.levels = 1;
            glBindTexture(GL_TEXTURE_2D_MULTISAMPLE, texture->name);
            glTexImage2DMultisample(GL_TEXTURE_2D_MULTISAMPLE, desc.samples, info.internal, desc.width, desc.height,
                                    GL_TRUE);
        } else {
            glBindTexture(GL_TEXTURE_2D, texture->name);
            const FormatInfo storage = StorageOf(desc);
            int32_t w = desc.width, h = desc.height;
            for (int32_t level = 0; level < desc.levels; ++level) {
                glTexImage2D(GL_TEXTURE_2D, level, GLint(storage.internal), w, h, 0, storage.format, storage.type,
                             nullptr);
                w = std::max(1, w / 2);
                h = std::max(1, h / 2);
            }
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, desc.levels - 1);
        }
        GLenum error = glGetError();
        if (error != GL_NO_ERROR) {
            result = error == GL_OUT_OF_MEMORY ? kPlatGpuOutOfMemory : kPlatGpuFail;
            glDeleteTextures(1, &texture->name);
            delete texture;
            texture = nullptr;
        }
    }
    if (status) *status = result;
    return texture;
}

void PlatGpu_DestroyTexture(PlatGpuTexture* texture) {
    if (!texture) return;
    if (g_limit.target == texture) g_limit = DrawingLimit{};
    GpuFrame_ActNow(texture->id);
    Forget(texture);
    bool bound = false;
    for (auto& colour : g_gpu.bound.colours)
        if (colour == texture) {
            colour = nullptr;
            bound = true;
        }
    if (g_gpu.bound.depth == texture) {
        g_gpu.bound.depth = nullptr;
        bound = true;
    }
    if (g_gpu.ready) {
        glDeleteTextures(1, &texture->name);
        if (bound) GpuExec_SetRenderTargets(g_gpu.bound.colours, g_gpu.bound.depth);
    }
    delete texture;
}

const PlatGpuTextureDesc& PlatGpu_TextureDesc(const PlatGpuTexture* texture) { return texture->desc; }

void GpuExec_UploadTexture(PlatGpuTexture* texture, int32_t level, int32_t x, int32_t y, int32_t w, int32_t h,
                           const void* pixels, int32_t rowPitch) {
    if (!g_gpu.ready || !texture || texture->target != GL_TEXTURE_2D || w <= 0 || h <= 0) return;
    FormatInfo info = InfoOf(texture->desc.format);
    MakeColourStorage(texture);
    KeepTextureBinding keep;
    glBindTexture(GL_TEXTURE_2D, texture->name);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, rowPitch / info.bytes);
    glTexSubImage2D(GL_TEXTURE_2D, level, x, y, w, h, info.format, info.type, pixels);
    texture->written = GpuSerial_Next();
    if (level == 0) texture->solid = texture->depthSolid = texture->stencilSolid = false;
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
}

bool PlatGpu_ReadTexture(PlatGpuTexture* texture, int32_t x, int32_t y, int32_t w, int32_t h, void* out) {
    GpuFrame_ActNow(texture ? texture->id ^ (uint64_t(uint32_t(x)) << 20) ^ (uint64_t(uint32_t(y)) << 40) : 1);
    if (!g_gpu.ready || !texture || texture->target != GL_TEXTURE_2D || w <= 0 || h <= 0 || x < 0 || y < 0 ||
        x + w > texture->desc.width || y + h > texture->desc.height)
        return false;
    FormatInfo info = InfoOf(texture->desc.format);
    if (texture->desc.format == PlatGpuFormat::Depth24Stencil8 || info.internal == 0) return false;
    MakeColourStorage(texture);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, g_gpu.readFbo);
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture->name, 0);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    bool complete = glCheckFramebufferStatus(GL_READ_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    if (complete) glReadPixels(x, y, w, h, info.format, info.type, out);
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    return complete;
}

bool PlatGpu_ReadWindowPixels(int32_t x, int32_t y, int32_t w, int32_t h, void* out) {
    GpuFrame_ActNow(2);
    if (!g_gpu.ready || w <= 0 || h <= 0) return false;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glReadBuffer(GL_BACK);
    glReadPixels(x, g_gpu.windowHeight - y - h, w, h, GL_RGBA, GL_UNSIGNED_BYTE, out);
    // The window counts rows from its bottom.
    auto* rows = static_cast<uint8_t*>(out);
    std::string swap(size_t(w) * 4, '\0');
    for (int32_t top = 0, bottom = h - 1; top < bottom; ++top, --bottom) {
        std::memcpy(swap.data(), rows + size_t(top) * w * 4, swap.size());
        std::memcpy(rows + size_t(top) * w * 4, rows + size_t(bottom) * w * 4, swap.size());
        std::memcpy(rows + size_t(bottom) * w * 4, swap.data(), swap.size());
    }
    return true;
}

void GpuExec_Resolve(PlatGpuTexture* multisampled, PlatGpuTexture* target) {
    if (!g_gpu.ready || !multisampled || !target) return;
    MakeColourStorage(target);
    target->solid = false;
    target->written = GpuSerial_Next();
    GLuint resolveFbo = 0;
    glGenFramebuffers(1, &resolveFbo);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, g_gpu.readFbo);
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, multisampled->target, multisampled->name, 0);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, resolveFbo);
    glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target->name, 0);
    glDisable(GL_SCISSOR_TEST);
    int32_t w = std::min(multisampled->desc.width, target->desc.width);
    int32_t h = std::min(multisampled->desc.height, target->desc.height);
    glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    ApplyScissor();
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, multisampled->target, 0, 0);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &resolveFbo);
    BindDrawTargets();
}

void GpuExec_SetRenderTargets(PlatGpuTexture* const colours[4], PlatGpuTexture* depth) {
    bool any = depth != nullptr;
    for (int i = 0; i < 4; ++i) {
        g_gpu.bound.colours[i] = colours ? colours[i] : nullptr;
        any = any || g_gpu.bound.colours[i];
    }
    g_gpu.bound.depth = depth;
    if (!g_gpu.ready) return;
    g_gpu.bound.toWindow = !any;
    if (any) {
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, g_gpu.drawFbo);
        GLenum buffers[4];
        int32_t count = 0;
        for (int i = 0; i < 4; ++i) {
            Attach(GLenum(GL_COLOR_ATTACHMENT0 + i), g_gpu.bound.colours[i]);
            buffers[i] = g_gpu.bound.colours[i] ? GLenum(GL_COLOR_ATTACHMENT0 + i) : GL_NONE;
            if (g_gpu.bound.colours[i]) count = i + 1;
        }
        Attach(GL_DEPTH_STENCIL_ATTACHMENT, depth);
        GuardTarget();
        if (count == 0)
            glDrawBuffer(GL_NONE);
        else
            glDrawBuffers(count, buffers);
    } else {
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        glDrawBuffer(GL_BACK);
        GuardTarget();
    }
    ApplyOrientation();
    ApplyRects();
}

void GpuExec_SetWindowSize(int32_t width, int32_t height) {
    g_gpu.windowWidth = std::max(width, 1);
    g_gpu.windowHeight = std::max(height, 1);
    if (g_gpu.ready && g_gpu.bound.toWindow) ApplyRects();
}

void GpuExec_SetViewport(int32_t x, int32_t y, int32_t w, int32_t h, float minDepth, float maxDepth) {
    g_gpu.viewport = Rect{x, y, w, h};
    g_gpu.minDepth = minDepth;
    g_gpu.maxDepth = maxDepth;
    if (!g_gpu.ready) return;
    Rect v = ToGL(g_gpu.viewport);
    glViewport(v.x, v.y, std::max(v.w, 0), std::max(v.h, 0));
    glDepthRange(minDepth, maxDepth);
}

void GpuExec_SetScissor(int32_t x, int32_t y, int32_t w, int32_t h) {
    g_gpu.scissor = Rect{x, y, w, h};
    if (!g_gpu.ready) return;
    ApplyScissor();
}

void PlatGpu_LimitDrawing(const PlatGpuTexture* target, int32_t x, int32_t y, int32_t w, int32_t h) {
    g_limit = DrawingLimit{target, Rect{x, y, std::max(w, 0), std::max(h, 0)}};
    if (g_gpu.ready) ApplyScissor();
}

void GpuExec_Clear(uint32_t which, const float rgba[4], float depth, uint8_t stencil) {
    if (!g_gpu.ready || which == 0) return;
    // A clear fills its whole target, the scissor aside; a limited frame's
    // clears stay inside its limit too, and leave the rest as it was.
    const bool limited = Limited();
    // A clear of part of a target keeps the rest: it needs the storage.
    if (limited && (which & 1))
        for (PlatGpuTexture* colour : g_gpu.bound.colours) MakeColourStorage(colour);
    if (limited) {
        glScissor(g_limit.rect.x, g_limit.rect.y, g_limit.rect.w, g_limit.rect.h);
        glEnable(GL_SCISSOR_TEST);
    } else {
        glDisable(GL_SCISSOR_TEST);
    }
    if (which & 1) {
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        if (g_gpu.bound.toWindow) {
            glClearBufferfv(GL_COLOR, 0, rgba);
            g_window.written = GpuSerial_Next();
        } else {
            for (int i = 0; i < 4; ++i) {
                PlatGpuTexture* colour = g_gpu.bound.colours[i];
                if (!colour) continue;
                // Already that colour throughout (a room's background cleared
                // frame after frame): the clear would write the same bytes.
                if (colour->solid && std::equal(rgba, rgba + 4, colour->solidColour)) continue;
                // Without storage the colour waits in the solid one.
                if (colour->hasStorage) glClearBufferfv(GL_COLOR, i, rgba);
                colour->written = GpuSerial_Next();
                // Only where a clear of the window would store the same bytes.
                colour->solid = !limited && colour->desc.format == PlatGpuFormat::RGBA8;
                std::copy(rgba, rgba + 4, colour->solidColour);
            }
        }
    }
    bool depthToo = (which & 2) != 0, stencilToo = (which & 4) != 0;
    if (limited && (depthToo || stencilToo)) MakeDepthStorage();
    if (PlatGpuTexture* target = g_gpu.bound.toWindow ? nullptr : g_gpu.bound.depth) {
        // A part already holding the value would be written with the same.
        if (depthToo && target->depthSolid && target->solidDepth == depth) depthToo = false;
        if (stencilToo && target->stencilSolid && target->solidStencil == stencil) stencilToo = false;
        if (depthToo) target->depthSolid = !limited, target->solidDepth = depth;
        if (stencilToo) target->stencilSolid = !limited, target->solidStencil = stencil;
        // Without storage the values wait in the solid ones.
        if (!target->hasStorage) depthToo = stencilToo = false;
    }
    // The window has no depth or stencil to clear.
    if ((depthToo || stencilToo) && g_gpu.bound.depth && !g_gpu.bound.toWindow) {
        g_gpu.bound.depth->written = GpuSerial_Next();
        glDepthMask(GL_TRUE);
        glStencilMask(0xFF);
        if (depthToo && stencilToo)
            glClearBufferfi(GL_DEPTH_STENCIL, 0, depth, stencil);
        else if (depthToo)
            glClearBufferfv(GL_DEPTH, 0, &depth);
        else {
            GLint value = stencil;
            glClearBufferiv(GL_STENCIL, 0, &value);
        }
    }
    // What the clear put aside comes back.
    GpuExec_ApplyBlend(g_gpu.blend);
    GpuExec_ApplyDepthStencil(g_gpu.depthStencil, g_gpu.stencilRef);
    GpuExec_ApplyRaster(g_gpu.raster);
}

namespace {

// A whole single-level colour texture, drawn into without a limit: what a
// kept picture can stand for.
bool Keepable(const PlatGpuTexture* texture) {
    return g_gpu.ready && g_gpu.copyImage && texture && texture->target == GL_TEXTURE_2D && texture->desc.levels == 1 &&
           texture->desc.format != PlatGpuFormat::Depth24Stencil8 && !Limited();
}

}  // namespace

void GpuExec_BoundNextDraw(const float* clipY, int32_t count) {
    g_nextBound = clipY && count > 0 ? DrawBound{clipY, count} : DrawBound{};
}

bool GpuExec_KeepPicture(PlatGpuTexture* from) {
    if (!Keepable(from)) return false;
    // A new picture: no target is known to hold it anywhere.
    g_putRows.clear();
    ++g_keptPictures;
    const FormatInfo info = StorageOf(from->desc);
    const int32_t w = from->desc.width, h = from->desc.height;
    if (!g_gpu.kept || g_gpu.keptWidth != w || g_gpu.keptHeight != h || g_gpu.keptInternal != info.internal) {
        KeepTextureBinding keep;
        if (!g_gpu.kept) glGenTextures(1, &g_gpu.kept);
        glBindTexture(GL_TEXTURE_2D, g_gpu.kept);
        glTexImage2D(GL_TEXTURE_2D, 0, GLint(info.internal), w, h, 0, info.format, info.type, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
        g_gpu.keptWidth = w, g_gpu.keptHeight = h, g_gpu.keptInternal = info.internal;
    }
    MakeColourStorage(from);
    glCopyImageSubData(from->name, GL_TEXTURE_2D, 0, 0, 0, 0, g_gpu.kept, GL_TEXTURE_2D, 0, 0, 0, 0, w, h, 1);
    return true;
}

bool GpuExec_CanPutKeptPicture(const PlatGpuTexture* to) {
    return Keepable(to) && g_gpu.kept && g_gpu.keptWidth == to->desc.width && g_gpu.keptHeight == to->desc.height &&
           g_gpu.keptInternal == StorageOf(to->desc).internal;
}

// A copy on this thread, not a pass drawn with the picture: Mesa's software
// renderer shades a pass over the whole target pixel by pixel, which at the
// run room's size costs its threads more than this thread saves, even handed
// to them at once to overlap the frame's own work.
//
// Where the target held the picture after the last put and only draws of
// known rows wrote it since, it differs from the picture in those rows
// alone: only their bands are copied (moving sprites over a still room touch
// a fraction of its rows). Any other target is copied whole, and from then on
// its rows are followed.
void GpuExec_PutKeptPicture(PlatGpuTexture* to) {
    if (!GpuExec_CanPutKeptPicture(to)) return;
    MakeColourStorage(to);
    const int32_t width = to->desc.width, height = to->desc.height;
    auto copy = [&](int32_t y, int32_t rows) {
        glCopyImageSubData(g_gpu.kept, GL_TEXTURE_2D, 0, 0, y, 0, to->name, GL_TEXTURE_2D, 0, 0, y, 0, width, rows, 1);
        g_rowsPut += rows;
    };
    PutRows* entry = PutRowsOf(to);
    if (entry && entry->written == to->written && int32_t(entry->rows.size()) == height) {
        ForEachBand(entry->rows, nullptr, copy);
        std::fill(entry->rows.begin(), entry->rows.end(), uint8_t(0));
    } else {
        copy(0, height);
        if (!entry) {
            if (g_putRows.size() >= kPutTargetsKnown) g_putRows.erase(g_putRows.begin());
            entry = &g_putRows.emplace_back();
            entry->target = to->id;
        }
        entry->rows.assign(size_t(height), 0);
    }
    to->solid = false;
    to->written = GpuSerial_Next();
    entry->written = to->written;
}

int64_t PlatGpu_KeptPictureRowsPut() { return g_rowsPut; }

namespace gpu_gl {

const std::vector<uint8_t>* RowsApartFromKeptPicture(const PlatGpuTexture* texture) {
    const PutRows* entry = g_putRows.empty() ? nullptr : PutRowsOf(texture);
    return entry && entry->written == texture->written && int32_t(entry->rows.size()) == texture->desc.height
               ? &entry->rows
               : nullptr;
}

}  // namespace gpu_gl

bool GpuExec_DepthMayBeWritten(const PlatGpuDepthStencilState& state) {
    return (state.depthEnable && state.depthWrite) || (state.stencilEnable && state.writeMask != 0);
}

const PlatGpuDepthStencilState& GpuExec_DepthStencil() { return g_gpu.depthStencil; }

PlatGpuBuffer* PlatGpu_CreateBuffer(PlatGpuBufferKind kind, int32_t bytes, int32_t* status) {
    GpuFrame_ActNow(GpuSerial_Next());
    if (!g_gpu.ready || bytes <= 0) {
        if (status) *status = kPlatGpuInvalidArg;
        return nullptr;
    }
    while (glGetError() != GL_NO_ERROR) {
    }
    auto* buffer = new PlatGpuBuffer;
    buffer->target = kind == PlatGpuBufferKind::Uniform ? GL_UNIFORM_BUFFER : GL_ARRAY_BUFFER;
    buffer->usage = kind == PlatGpuBufferKind::VertexStatic ? GL_STATIC_DRAW : GL_DYNAMIC_DRAW;
    buffer->size = bytes;
    buffer->kind = kind;
    buffer->id = buffer->written = GpuSerial_Next();
    glGenBuffers(1, &buffer->name);
    glBindBuffer(buffer->target, buffer->name);
    glBufferData(buffer->target, bytes, nullptr, buffer->usage);
    glBindBuffer(buffer->target, 0);
    GLenum error = glGetError();
    if (error != GL_NO_ERROR) {
        glDeleteBuffers(1, &buffer->name);
        delete buffer;
        if (status) *status = error == GL_OUT_OF_MEMORY ? kPlatGpuOutOfMemory : kPlatGpuFail;
        return nullptr;
    }
    if (status) *status = 0;
    return buffer;
}

void PlatGpu_DestroyBuffer(PlatGpuBuffer* buffer) {
    if (!buffer) return;
    GpuFrame_ActNow(buffer->id);
    Forget(buffer);
    if (g_gpu.ready) glDeleteBuffers(1, &buffer->name);
    delete buffer;
}

void GpuExec_WriteBuffer(PlatGpuBuffer* buffer, int32_t offset, const void* data, int32_t bytes, bool discard) {
    if (!g_gpu.ready || !buffer || offset < 0 || bytes <= 0) return;
    bytes = std::min(bytes, buffer->size - offset);
    if (bytes <= 0) return;
    glBindBuffer(buffer->target, buffer->name);
    if (discard) glBufferData(buffer->target, buffer->size, nullptr, buffer->usage);
    glBufferSubData(buffer->target, offset, bytes, data);
    buffer->written = GpuSerial_Next();
    glBindBuffer(buffer->target, 0);
}

void GpuExec_BindUniformBuffer(int32_t binding, PlatGpuBuffer* buffer) {
    if (binding >= 0 && binding < 8) g_gpu.bound.uniforms[binding] = buffer;
    if (!g_gpu.ready) return;
    glBindBufferBase(GL_UNIFORM_BUFFER, GLuint(binding), buffer ? buffer->name : 0);
}



namespace {

void SetCapability(GLenum capability, bool on) {
    if (on)
        glEnable(capability);
    else
        glDisable(capability);
}

}  // namespace

void GpuExec_ApplyBlend(const PlatGpuBlendState& state) {
    g_gpu.blend = state;
    if (!g_gpu.ready) return;
    SetCapability(GL_BLEND, state.enable);
    glBlendEquation(GL_FUNC_ADD);
    glBlendFuncSeparate(BlendFactor(state.srcColour), BlendFactor(state.dstColour), BlendFactor(state.srcAlpha),
                        BlendFactor(state.dstAlpha));
    glBlendColor(0.0f, 0.0f, 0.0f, 0.0f);
    glColorMask((state.writeMask & 1) != 0, (state.writeMask & 2) != 0, (state.writeMask & 4) != 0,
                (state.writeMask & 8) != 0);
}

void GpuExec_ApplyDepthStencil(const PlatGpuDepthStencilState& state, uint32_t stencilRef) {
    g_gpu.depthStencil = state;
    g_gpu.stencilRef = stencilRef;
    if (!g_gpu.ready) return;
    // Depth writes happen only with the depth test on, as on the device layer the runtime was written for.
    SetCapability(GL_DEPTH_TEST, state.depthEnable && !g_gpu.guarded);
    glDepthMask(state.depthWrite ? GL_TRUE : GL_FALSE);
    glDepthFunc(Comparison(state.depthFunc));
    SetCapability(GL_STENCIL_TEST, state.stencilEnable && !g_gpu.guarded);
    glStencilFunc(Comparison(state.stencilFunc), GLint(stencilRef & 0xFF), state.readMask);
    glStencilMask(state.writeMask);
    glStencilOp(StencilOp(state.stencilFail), StencilOp(state.depthFail), StencilOp(state.pass));
}

void GpuExec_ApplyRaster(const PlatGpuRasterState& state) {
    g_gpu.raster = state;
    if (!g_gpu.ready) return;
    glPolygonMode(GL_FRONT_AND_BACK, state.wireframe ? GL_LINE : GL_FILL);
    if (state.cull == 2 || state.cull == 3) {
        glEnable(GL_CULL_FACE);
        glCullFace(state.cull == 2 ? GL_FRONT : GL_BACK);
    } else {
        glDisable(GL_CULL_FACE);
    }
    ApplyScissor();
}

PlatGpuSampler* PlatGpu_CreateSampler(const PlatGpuSamplerDesc& desc) {
    if (!g_gpu.ready) return nullptr;
    auto* sampler = new PlatGpuSampler;
    sampler->id = GpuSerial_Next();
    Digest look;
    look.Mix(uint64_t(desc.anisotropic) | uint64_t(desc.minLinear) << 1 | uint64_t(desc.magLinear) << 2 |
             uint64_t(desc.mipLinear) << 3 | uint64_t(desc.clampU) << 4 | uint64_t(desc.clampV) << 5 |
             uint64_t(uint32_t(desc.maxAnisotropy)) << 32);
    for (float f : {desc.minLod, desc.maxLod, desc.lodBias}) {
        uint32_t bits;
        std::memcpy(&bits, &f, 4);
        look.Mix(bits);
    }
    sampler->look = look.h;
    glGenSamplers(1, &sampler->name);
    GLuint s = sampler->name;
    bool minLinear = desc.anisotropic || desc.minLinear;
    bool magLinear = desc.anisotropic || desc.magLinear;
    bool mipLinear = desc.anisotropic || desc.mipLinear;
    GLenum minFilter = minLinear ? (mipLinear ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR_MIPMAP_NEAREST)
                                 : (mipLinear ? GL_NEAREST_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_NEAREST);
    glSamplerParameteri(s, GL_TEXTURE_MIN_FILTER, GLint(minFilter));
    glSamplerParameteri(s, GL_TEXTURE_MAG_FILTER, magLinear ? GL_LINEAR : GL_NEAREST);
    glSamplerParameteri(s, GL_TEXTURE_WRAP_S, desc.clampU ? GL_CLAMP_TO_EDGE : GL_REPEAT);
    glSamplerParameteri(s, GL_TEXTURE_WRAP_T, desc.clampV ? GL_CLAMP_TO_EDGE : GL_REPEAT);
    glSamplerParameteri(s, GL_TEXTURE_WRAP_R, GL_CLAMP_TO_EDGE);
    glSamplerParameterf(s, GL_TEXTURE_MIN_LOD, desc.minLod);
    glSamplerParameterf(s, GL_TEXTURE_MAX_LOD, desc.maxLod);
    glSamplerParameterf(s, GL_TEXTURE_LOD_BIAS, desc.lodBias);
    if (g_gpu.anisotropy)
        glSamplerParameterf(s, GL_TEXTURE_MAX_ANISOTROPY_EXT,
                            desc.anisotropic ? float(std::clamp(desc.maxAnisotropy, 1, 16)) : 1.0f);
    return sampler;
}

void PlatGpu_DestroySampler(PlatGpuSampler* sampler) {
    if (!sampler) return;
    if (GpuFrame_Defer([sampler] { PlatGpu_DestroySampler(sampler); })) return;
    Forget(sampler);
    if (g_gpu.ready) glDeleteSamplers(1, &sampler->name);
    delete sampler;
}

void GpuExec_BindSampler(int32_t stage, PlatGpuSampler* sampler) {
    if (stage >= 0 && stage < 8) g_gpu.bound.samplers[stage] = sampler;
    if (g_gpu.ready && stage >= 0 && stage < 8) glBindSampler(GLuint(stage), sampler ? sampler->name : 0);
}

void GpuExec_BindTexture(int32_t stage, PlatGpuTexture* texture) {
    if (!g_gpu.ready || stage < 0 || stage >= 8) return;
    g_gpu.bound.stages[stage] = texture;
    glActiveTexture(GLenum(GL_TEXTURE0 + stage));
    glBindTexture(GL_TEXTURE_2D, texture && texture->target == GL_TEXTURE_2D ? texture->name : 0);
    glActiveTexture(GL_TEXTURE0);
}

namespace {

// Points the enabled attributes at the buffer and answers the number of the
// vertex at byteOffset, which the draw then starts from. While the offset is
// a whole number of vertices the pointers stay where the buffer begins, so
// the batches of one buffer and layout leave the vertex arrays as they were:
// the software renderer keys its generated vertex fetch on the arrays'
// offsets, and a batch further into the buffer would otherwise cost it
// another compile (or load) for the same layout.
int32_t BindVertices(PlatGpuBuffer* buffer, int32_t byteOffset, int32_t stride, const PlatGpuVertexElement* elements,
                     int32_t elementCount) {
    const bool whole = stride > 0 && byteOffset % stride == 0;
    const int32_t base = whole ? 0 : byteOffset;
    glBindBuffer(GL_ARRAY_BUFFER, buffer->name);
    uint32_t enabled = 0;
    for (int32_t i = 0; i < elementCount; ++i) {
        const PlatGpuVertexElement& e = elements[i];
        if (e.location >= 16) continue;
        const void* at = reinterpret_cast<const void*>(intptr_t(base) + e.offset);
        switch (e.type) {
            case PlatGpuAttribType::Float:
                glVertexAttribPointer(e.location, e.components, GL_FLOAT, GL_FALSE, stride, at);
                break;
            case PlatGpuAttribType::UNorm8:
                glVertexAttribPointer(e.location, e.components, GL_UNSIGNED_BYTE, GL_TRUE, stride, at);
                break;
            case PlatGpuAttribType::UInt8:
                glVertexAttribIPointer(e.location, e.components, GL_UNSIGNED_BYTE, stride, at);
                break;
        }
        enabled |= 1u << e.location;
    }
    for (uint32_t location = 0; location < 16; ++location) {
        bool want = (enabled >> location) & 1, have = (g_gpu.enabledAttribs >> location) & 1;
        if (want && !have) glEnableVertexAttribArray(location);
        if (!want && have) glDisableVertexAttribArray(location);
    }
    g_gpu.enabledAttribs = enabled;
    g_gpu.vertexBase = base;
    return whole ? byteOffset / stride : 0;
}

}  // namespace

void GpuExec_Draw(int32_t topology, PlatGpuBuffer* buffer, int32_t byteOffset, int32_t stride,
                  const PlatGpuVertexElement* elements, int32_t elementCount, int32_t vertexCount) {
    const DrawBound bound = std::exchange(g_nextBound, DrawBound{});
    if (!g_gpu.ready || !buffer || vertexCount <= 0) return;
    if (DrawWritesNothing()) return;
    MakeDrawStorage();
    MakeDepthStorageForTests();
    const int32_t firstVertex = BindVertices(buffer, byteOffset, stride, elements, elementCount);
    RecordDrawState(g_gpu.bound.program ? g_gpu.bound.program->id : 0, stride);
    GLenum mode = GL_POINTS;
    switch (topology) {
        case 2: mode = GL_LINES; break;
        case 3: mode = GL_LINE_STRIP; break;
        case 4: mode = GL_TRIANGLES; break;
        case 5: mode = GL_TRIANGLE_STRIP; break;
        default: break;
    }
    MarkTargetsDrawn(bound, mode == GL_TRIANGLES || mode == GL_TRIANGLE_STRIP);
    glDrawArrays(mode, firstVertex, vertexCount);
}

void GpuExec_DrawQuads(PlatGpuBuffer* buffer, int32_t byteOffset, int32_t stride,
                       const PlatGpuVertexElement* elements, int32_t elementCount, int32_t quadCount) {
    const DrawBound bound = std::exchange(g_nextBound, DrawBound{});
    if (!g_gpu.ready || !buffer || quadCount <= 0) return;
    if (DrawWritesNothing()) return;
    MakeDrawStorage();
    MakeDepthStorageForTests();
    if (!g_gpu.quadIndices) {
        std::vector<uint16_t> indices(size_t(kQuadsPerDraw) * 6);
        for (int32_t q = 0; q < kQuadsPerDraw; ++q) {
            const uint16_t first = uint16_t(q * 4);
            const uint16_t quad[6] = {first, uint16_t(first + 1), uint16_t(first + 2),
                                      uint16_t(first + 2), uint16_t(first + 3), first};
            std::copy(quad, quad + 6, indices.begin() + ptrdiff_t(q) * 6);
        }
        glGenBuffers(1, &g_gpu.quadIndices);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g_gpu.quadIndices);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indices.size() * sizeof(uint16_t)), indices.data(),
                     GL_STATIC_DRAW);
    }
    MarkTargetsDrawn(bound, true);
    // The index buffer belongs to the one vertex array, which stays bound.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g_gpu.quadIndices);
    for (int32_t first = 0; first < quadCount; first += kQuadsPerDraw) {
        const int32_t count = std::min(kQuadsPerDraw, quadCount - first);
        const int32_t base = BindVertices(buffer, byteOffset + first * 4 * stride, stride, elements, elementCount);
        RecordDrawState(g_gpu.bound.program ? g_gpu.bound.program->id : 0, stride);
        glDrawElementsBaseVertex(GL_TRIANGLES, count * 6, GL_UNSIGNED_SHORT, nullptr, base);
    }
}

void GpuExec_DrawFans(PlatGpuBuffer* buffer, int32_t byteOffset, int32_t stride,
                      const PlatGpuVertexElement* elements, int32_t elementCount, int32_t fanSize, int32_t fanCount) {
    const DrawBound bound = std::exchange(g_nextBound, DrawBound{});
    if (!g_gpu.ready || !buffer || fanSize < 3 || fanCount <= 0) return;
    if (DrawWritesNothing()) return;
    MakeDrawStorage();
    MakeDepthStorageForTests();
    // Each draw's vertex numbers fit 16 bits.
    const int32_t fansPerDraw = 65536 / fanSize;
    if (fansPerDraw < 1) return;
    if (!g_gpu.fanIndices || g_gpu.fanIndicesSize != fanSize) {
        const int32_t perFan = 3 * (fanSize - 2);
        std::vector<uint16_t> indices(size_t(fansPerDraw) * size_t(perFan));
        size_t n = 0;
        for (int32_t f = 0; f < fansPerDraw; ++f) {
            const int32_t centre = f * fanSize;
            for (int32_t i = 1; i + 1 < fanSize; ++i) {
                indices[n++] = uint16_t(centre);
                indices[n++] = uint16_t(centre + i);
                indices[n++] = uint16_t(centre + i + 1);
            }
        }
        if (!g_gpu.fanIndices) glGenBuffers(1, &g_gpu.fanIndices);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g_gpu.fanIndices);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indices.size() * sizeof(uint16_t)), indices.data(),
                     GL_STATIC_DRAW);
        g_gpu.fanIndicesSize = fanSize;
    }
    MarkTargetsDrawn(bound, true);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g_gpu.fanIndices);
    for (int32_t first = 0; first < fanCount; first += fansPerDraw) {
        const int32_t count = std::min(fansPerDraw, fanCount - first);
        const int32_t base = BindVertices(buffer, byteOffset + first * fanSize * stride, stride, elements, elementCount);
        RecordDrawState(g_gpu.bound.program ? g_gpu.bound.program->id : 0, stride);
        glDrawElementsBaseVertex(GL_TRIANGLES, count * 3 * (fanSize - 2), GL_UNSIGNED_SHORT, nullptr, base);
    }
}

bool PlatGpuDrawState::operator==(const PlatGpuDrawState& o) const {
    const PlatGpuBlendState &a = blend, &b = o.blend;
    return program == o.program && a.enable == b.enable && a.srcColour == b.srcColour && a.dstColour == b.dstColour &&
           a.srcAlpha == b.srcAlpha && a.dstAlpha == b.dstAlpha && a.writeMask == b.writeMask &&
           toWindow == o.toWindow && target == o.target && depthAttached == o.depthAttached &&
           depthTest == o.depthTest && stencilTest == o.stencilTest && sampler == o.sampler &&
           powerOfTwo == o.powerOfTwo && stride == o.stride && vertexBase == o.vertexBase;
}

int32_t PlatGpu_DrawStates(PlatGpuDrawState* out, int32_t max) {
    const int32_t count = int32_t(g_gpu.drawStates.size());
    for (int32_t i = 0; i < count && i < max; ++i) out[i] = g_gpu.drawStates[size_t(i)];
    return count;
}

bool PlatGpu_TextureHasStorage(const PlatGpuTexture* texture) { return texture && texture->hasStorage; }

void PlatGpu_Finish() {
    GpuFrame_ActNow(5);
    if (g_gpu.ready) glFinish();
}

void GpuExec_Flush() {
    if (g_gpu.ready) glFlush();
}
