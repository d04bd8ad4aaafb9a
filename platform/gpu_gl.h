// The OpenGL half's own state and the helpers its files share: gpu.cpp
// (textures, targets, clears, buffers, fixed-function state, samplers and
// draws), gpu_programs.cpp (shaders, kept program binaries, uniforms) and
// gpu_present.cpp (pictures onto the window and between textures). Nothing
// outside those files includes it.
#pragma once

#include <epoxy/gl.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/gpu_internal.h"

namespace gpu_gl {

struct Rect {
    int32_t x = 0, y = 0, w = 0, h = 0;
};

struct GpuState {
    bool ready = false;
    GLuint vao = 0;
    GLuint drawFbo = 0;
    GLuint readFbo = 0;
    std::string renderer;
    int32_t maxTextureSize = 0;
    int32_t maxColourSamples = 0;
    int32_t maxDepthSamples = 0;
    bool anisotropy = false;
    // What is bound now.
    GpuBindings bound;
    // The depth buffer that stands in the draw framebuffer of a blue-first
    // target with no depth storage of its own, and whether it stands there.
    GLuint guardDepth = 0;
    int32_t guardWidth = 0, guardHeight = 0;
    bool guarded = false;
    int32_t windowWidth = 1, windowHeight = 1;
    Rect viewport, scissor;
    float minDepth = 0.0f, maxDepth = 1.0f;
    PlatGpuBlendState blend;
    PlatGpuDepthStencilState depthStencil;
    PlatGpuRasterState raster;
    uint32_t stencilRef = 0;
    uint32_t enabledAttribs = 0;
    // The byte offset the enabled attributes' pointers were given last.
    int32_t vertexBase = 0;
    // The shared indices of quads: (0, 1, 2, 2, 3, 0) + 4k for each quad k.
    GLuint quadIndices = 0;
    // The shared indices of one draw's fans of fanIndicesSize vertices each.
    GLuint fanIndices = 0;
    int32_t fanIndicesSize = 0;
    // The present's own program, empty vertex array and sampler, made at the
    // first present.
    GLuint presentProgram = 0;
    GLuint presentVao = 0;
    GLuint presentSampler = 0;
    // The distinct states drawn with (PlatGpu_DrawStates), at most kDrawStatesKept.
    std::vector<PlatGpuDrawState> drawStates;
    // Whether textures copy into each other directly, and the picture kept
    // for a frame's unchanging first part (GpuExec_KeepPicture): a texture of
    // no handle, so making or filling it adds no call to the frame's.
    bool copyImage = false;
    GLuint kept = 0;
    int32_t keptWidth = 0, keptHeight = 0;
    GLenum keptInternal = 0;
};
extern GpuState g_gpu;
// How many pictures were kept so far, over every start of the GPU layer:
// what was known of rows against one says nothing against the next.
extern uint64_t g_keptPictures;
// What the window's framebuffer holds, as the frames know it.
extern GpuContent g_window;

constexpr size_t kDrawStatesKept = 256;

// Creating or filling a texture binds it on the active unit (unit 0, which
// the drawing code binds textures on and remembers): the binding it found is
// put back, so a texture filled between two draws never leaves unit 0 empty
// under a draw that believes its texture is still bound.
struct KeepTextureBinding {
    GLint texture2d = 0, multisample = 0;
    KeepTextureBinding() {
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture2d);
        glGetIntegerv(GL_TEXTURE_BINDING_2D_MULTISAMPLE, &multisample);
    }
    ~KeepTextureBinding() {
        glBindTexture(GL_TEXTURE_2D, GLuint(texture2d));
        glBindTexture(GL_TEXTURE_2D_MULTISAMPLE, GLuint(multisample));
    }
};

inline bool IsPowerOfTwo(int32_t n) { return n > 0 && (n & (n - 1)) == 0; }

struct Digest {
    uint64_t h = 0x84222325cbf29ce4ull;
    void Mix(uint64_t v) { h = (h ^ v) * 0x9E3779B97F4A7C15ull, h ^= h >> 31; }
};

// The scissor, the viewport and scissor rectangles, and the clip origin of
// the bound target, applied as the drawing code last asked for them.
void ApplyScissor();
void ApplyRects();
void ApplyOrientation();
// The draw framebuffer as the bound targets make it.
void BindDrawTargets();
// Gives a colour render target its storage (see gpu.cpp).
void MakeColourStorage(PlatGpuTexture* texture);
// An object going away: no binding names it afterwards.
void Forget(const void* object);

// The rows of a texture that may differ from the kept picture (a flag a
// row), where the picture was put over it and every write since is known
// by its rows (see GpuExec_PutKeptPicture); null where any row may differ.
const std::vector<uint8_t>* RowsApartFromKeptPicture(const PlatGpuTexture* texture);
// Calls copy(first, count) for each band of rows flagged in a or in b (when
// given, of a's size), in order; bands only a few rows apart go as one.
void ForEachBand(const std::vector<uint8_t>& a, const std::vector<uint8_t>* b,
                 const std::function<void(int32_t, int32_t)>& copy);

// Compiling and linking, and the linked programs kept on disk (gpu_programs.cpp).
GLuint CompileStage(GLenum stage, const char* source, std::string& log);
bool Linked(GLuint program, std::string& log);
std::string KeptProgramKey(const char* tag, const char* vertex, const char* pixel);
GLuint LoadKeptProgram(const std::string& key);
void KeepProgram(GLuint program, const std::string& key);

}  // namespace gpu_gl
