// Pictures onto the window and between textures: a copy of the window's
// own size goes over as a flipped blit, one of another size is drawn with
// the present's own program, and a picture of one colour is a clear.
#include <epoxy/gl.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/gl_context.h"
#include "platform/gpu.h"
#include "platform/gpu_gl.h"
#include "platform/gpu_internal.h"

using namespace gpu_gl;

namespace {

// A picture of another size than the window's is one rectangle over the
// whole window, drawn as the two triangles of a quad, its texture
// coordinates turned upside down (the window counts rows from its bottom, a
// texture from its top) and stretched with filtering. One of the window's
// own size goes over as a flipped framebuffer blit instead: with Mesa's
// software renderer the 1000 x 700 run room's picture costs its frame about
// 1.5 ms less that way than drawn (blue-first as it is stored), and a whole
// empty run, its first present included, takes no longer.
const char* const kPresentVertex = R"(#version 330 core
out vec2 v_uv;
void main() {
    const int kCorners[6] = int[6](0, 1, 2, 2, 1, 3);
    int corner = kCorners[gl_VertexID];
    vec2 p = vec2((corner & 1) != 0 ? 1.0 : -1.0, (corner & 2) != 0 ? 1.0 : -1.0);
    v_uv = vec2((p.x + 1.0) * 0.5, (1.0 - p.y) * 0.5);
    gl_Position = vec4(p, 0.0, 1.0);
}
)";
const char* const kPresentPixel = R"(#version 330 core
uniform sampler2D u_source;
in vec2 v_uv;
out vec4 out_Colour;
void main() {
    out_Colour = texture(u_source, v_uv);
}
)";

bool EnsurePresentProgram() {
    if (g_gpu.presentProgram) return true;
    std::string log;
    const std::string key = KeptProgramKey("present", kPresentVertex, kPresentPixel);
    GLuint program = LoadKeptProgram(key);
    if (!program) {
        GLuint vs = CompileStage(GL_VERTEX_SHADER, kPresentVertex, log);
        GLuint fs = vs ? CompileStage(GL_FRAGMENT_SHADER, kPresentPixel, log) : 0;
        if (vs && fs) {
            program = glCreateProgram();
            glAttachShader(program, vs);
            glAttachShader(program, fs);
            glBindFragDataLocation(program, 0, "out_Colour");
            glLinkProgram(program);
            if (!Linked(program, log))
                program = 0;
        }
        if (vs) glDeleteShader(vs);
        if (fs) glDeleteShader(fs);
        if (!program) return false;
        KeepProgram(program, key);
    }
    GLint current = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &current);
    glUseProgram(program);
    glUniform1i(glGetUniformLocation(program, "u_source"), 0);
    glUseProgram(GLuint(current));
    glGenVertexArrays(1, &g_gpu.presentVao);
    // Filtering stretches a picture of another size (one of the window's
    // own size goes over as a blit).
    glGenSamplers(1, &g_gpu.presentSampler);
    glSamplerParameteri(g_gpu.presentSampler, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glSamplerParameteri(g_gpu.presentSampler, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glSamplerParameteri(g_gpu.presentSampler, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glSamplerParameteri(g_gpu.presentSampler, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    g_gpu.presentProgram = program;
    return true;
}

// A picture of one colour reaches the window as a clear to that colour: the
// same pixels as drawing it, for the cost of filling memory (an empty room's
// every frame).
void ClearWindow(const float colour[4]) {
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    // glClear, not glClearBufferfv: Mesa's software renderer has been seen to
    // drop a buffer clear of the window's framebuffer after a swap, while
    // glClear reaches it. Nothing else here uses the clear colour.
    glClearColor(colour[0], colour[1], colour[2], colour[3]);
    glClear(GL_COLOR_BUFFER_BIT);
    GpuExec_ApplyBlend(g_gpu.blend);
    ApplyScissor();
    BindDrawTargets();
}

// The window's own pass, as drawStates tells it.
void NoteWindowPass(const PlatGpuTexture* source) {
    PlatGpuDrawState state;
    state.toWindow = true;
    state.powerOfTwo = uint8_t(IsPowerOfTwo(source->desc.width) | IsPowerOfTwo(source->desc.height) << 1);
    if (g_gpu.drawStates.size() < kDrawStatesKept &&
        std::find(g_gpu.drawStates.begin(), g_gpu.drawStates.end(), state) == g_gpu.drawStates.end())
        g_gpu.drawStates.push_back(state);
}

// Draws the texture onto the window's framebuffer upright, stretched to its
// size; every state it changes is put back as the drawing code left it.
bool DrawToWindow(PlatGpuTexture* source, int32_t windowWidth, int32_t windowHeight) {
    if (source->target != GL_TEXTURE_2D || !EnsurePresentProgram()) return false;
    GLint program = 0, sampler = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    glGetIntegerv(GL_SAMPLER_BINDING, &sampler);
    KeepTextureBinding keep;
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glClipControl(GL_LOWER_LEFT, GL_ZERO_TO_ONE);
    glViewport(0, 0, windowWidth, windowHeight);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_STENCIL_TEST);
    glDisable(GL_CULL_FACE);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glUseProgram(g_gpu.presentProgram);
    glBindTexture(GL_TEXTURE_2D, source->name);
    glBindSampler(0, g_gpu.presentSampler);
    glBindVertexArray(g_gpu.presentVao);
    glDrawArrays(GL_TRIANGLES, 0, 6);
    NoteWindowPass(source);
    glBindVertexArray(g_gpu.vao);
    glBindSampler(0, GLuint(sampler));
    glUseProgram(GLuint(program));
    GpuExec_ApplyBlend(g_gpu.blend);
    GpuExec_ApplyDepthStencil(g_gpu.depthStencil, g_gpu.stencilRef);
    GpuExec_ApplyRaster(g_gpu.raster);
    BindDrawTargets();
    ApplyOrientation();
    ApplyRects();
    return true;
}

// What the window holds, where it is known against the kept picture: it was
// last written by a blit of a texture the picture was put over, whose rows
// apart from the picture were known then (`rows`), and nothing has written
// it since (its write number is still `written`). Then, while the window
// keeps its picture between presents, the next such blit need only write
// the rows apart from the picture in either: everywhere else both hold it.
struct WindowRows {
    bool known = false;
    uint64_t written = 0, picture = 0;
    int32_t width = 0, height = 0;
    std::vector<uint8_t> rows;
};
WindowRows g_windowRows;

}  // namespace

void GpuExec_CopyTexture(PlatGpuTexture* source, PlatGpuTexture* target, int32_t windowWidth, int32_t windowHeight) {
    if (!g_gpu.ready || !source) return;
    const uint64_t windowBefore = g_window.written;
    if (target)
        target->written = GpuSerial_Next();
    else
        g_window.written = GpuSerial_Next();
    if (!target && source->solid) return ClearWindow(source->solidColour);
    MakeColourStorage(source);
    MakeColourStorage(target);
    const int32_t w = source->desc.width, h = source->desc.height;
    // At the window's own size the picture goes over as a flipped blit, the
    // same bytes for about half of what the software renderer spends on a
    // textured pass over the window (whose program, sampler and clip origin
    // it would switch to and back); stretched, it is drawn filtered.
    const bool same = w == windowWidth && h == windowHeight;
    if (!target && !same && DrawToWindow(source, windowWidth, windowHeight)) return;
    if (target) {
        // A copy over the whole target hands on what is known of its pixels.
        const bool whole = target->desc.width <= w && target->desc.height <= h;
        target->solid = source->solid && whole;
        std::copy(source->solidColour, source->solidColour + 4, target->solidColour);
    }
    GLuint copyFbo = 0;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, g_gpu.readFbo);
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, source->target, source->name, 0);
    if (target) {
        glGenFramebuffers(1, &copyFbo);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, copyFbo);
        glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, target->target, target->name, 0);
    } else {
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    }
    glDisable(GL_SCISSOR_TEST);
    if (target) {
        glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    } else {
        // Row 0 of a texture is its top; the window's row 0 is its bottom.
        const std::vector<uint8_t>* apart = same ? RowsApartFromKeptPicture(source) : nullptr;
        WindowRows& shown = g_windowRows;
        if (apart && shown.known && shown.written == windowBefore && shown.picture == g_keptPictures && shown.width == w &&
            shown.height == h && shown.rows.size() == apart->size() && PlatGL_WindowKeepsItsPicture()) {
            ForEachBand(*apart, &shown.rows, [&](int32_t y, int32_t rows) {
                glBlitFramebuffer(0, y, w, y + rows, 0, h - y, w, h - y - rows, GL_COLOR_BUFFER_BIT, GL_NEAREST);
            });
        } else {
            glBlitFramebuffer(0, 0, w, h, 0, windowHeight, windowWidth, 0, GL_COLOR_BUFFER_BIT,
                              same ? GL_NEAREST : GL_LINEAR);
        }
        if (apart) {
            shown.known = true, shown.written = g_window.written, shown.picture = g_keptPictures;
            shown.width = w, shown.height = h;
            shown.rows.assign(apart->begin(), apart->end());
        } else {
            shown.known = false;
        }
        if (source->target == GL_TEXTURE_2D) NoteWindowPass(source);
    }
    ApplyScissor();
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, source->target, 0, 0);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    if (copyFbo) glDeleteFramebuffers(1, &copyFbo);
    BindDrawTargets();
}

