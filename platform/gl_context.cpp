// OpenGL contexts through SDL, functions through libepoxy.
#include "platform/gl_context.h"

#include <SDL.h>
#include <epoxy/egl.h>
#include <epoxy/gl.h>

#include <dlfcn.h>
#include <link.h>

#include <atomic>
#include <set>
#include <string>

#include "platform/window.h"
#include "platform/window_internal.h"

struct PlatGLContext {
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    int32_t version = 0;
    bool clipControl = false;
    bool resetStatus = false;  // the driver answers glGetGraphicsResetStatus
    bool keepsPicture = false;  // see PlatGL_WindowKeepsItsPicture
    // The pbuffer of the window's present size, made by PlatGL_FitDrawable
    // once the window left the size it was made at; none while the video
    // layer's own surface still fits. Current whenever the context is.
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLSurface fitted = EGL_NO_SURFACE;
};

namespace {
std::atomic<bool> g_resetNoted{false};
int64_t g_swaps = 0;

// The GL driver stays loaded until the process ends. The video layer's quit
// unloads it, and blocks it allocated for the process then point into code no
// longer mapped: the leak checker of a sanitizer build can no longer tell the
// driver's blocks from ours. The next video start loads it again anyway.
// The driver loads in steps (its client library with an OpenGL window, the
// rest with the first context), so each step pins what it loaded.
std::set<std::string> g_pinned;

// The context current on this thread, as this file made it so.
PlatGLContext* g_current = nullptr;

// Whether the surface the context draws to keeps its picture from one swap
// to the next: a pbuffer (the offscreen video driver's), whose swap does
// nothing. A window's back buffer may hold anything after a swap.
bool DrawsToPbuffer() {
    if (!epoxy_has_egl()) return false;
    const EGLDisplay display = eglGetCurrentDisplay();
    const EGLSurface surface = eglGetCurrentSurface(EGL_DRAW);
    if (display == EGL_NO_DISPLAY || surface == EGL_NO_SURFACE) return false;
    // Only a pbuffer answers this: for a window or a pixmap the value is left as it was.
    EGLint largest = -1;
    return eglQuerySurface(display, surface, EGL_LARGEST_PBUFFER, &largest) && largest != -1;
}
}  // namespace

PlatLoadedLibraries PlatGL_LoadedLibraries() {
    PlatLoadedLibraries names;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* out) {
            if (info->dlpi_name && info->dlpi_name[0])
                static_cast<std::set<std::string>*>(out)->insert(info->dlpi_name);
            return 0;
        },
        &names);
    return names;
}

// A library opened again with RTLD_NODELETE is never unmapped, whoever closes it.
void PlatGL_PinLibrariesLoadedSince(const PlatLoadedLibraries& before) {
    for (const std::string& name : PlatGL_LoadedLibraries())
        if (!before.count(name) && g_pinned.insert(name).second)
            dlopen(name.c_str(), RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
}

PlatGLContext* PlatGL_CreateContext(uint64_t window) {
    SDL_Window* sdl = static_cast<SDL_Window*>(PlatWindow_Native(window));
    if (!sdl) {
        PlatWindow_SetLastError("no such window");
        return nullptr;
    }
    const PlatLoadedLibraries before = PlatGL_LoadedLibraries();
    SDL_GLContext context = SDL_GL_CreateContext(sdl);
    // Any library the question loads stays, as the driver's do.
    const bool pbuffer = context && DrawsToPbuffer();
    PlatGL_PinLibrariesLoadedSince(before);
    if (!context) {
        PlatWindow_SetLastError(SDL_GetError());
        return nullptr;
    }
    int version = epoxy_gl_version();
    if (version < 33) {
        SDL_GL_DeleteContext(context);
        PlatWindow_SetLastError("OpenGL 3.3 core is not available");
        return nullptr;
    }
    auto* result = new PlatGLContext{sdl, context, version, false};
    result->keepsPicture = pbuffer;
    g_current = result;
    result->clipControl = version >= 45 || epoxy_has_gl_extension("GL_ARB_clip_control");
    result->resetStatus = version >= 45 || epoxy_has_gl_extension("GL_KHR_robustness");
    // A reset noted for the context this one replaces is over.
    g_resetNoted = false;
    // Row 0 at the top and depth 0..1, as every render target of the runtime assumes.
    if (result->clipControl) glClipControl(GL_UPPER_LEFT, GL_ZERO_TO_ONE);
    return result;
}

void PlatGL_DestroyContext(PlatGLContext* context) {
    if (!context) return;
    if (SDL_GL_GetCurrentContext() == context->context) SDL_GL_MakeCurrent(context->window, nullptr);
    if (context->fitted != EGL_NO_SURFACE) {
        if (eglGetCurrentSurface(EGL_DRAW) == context->fitted)
            eglMakeCurrent(context->display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        eglDestroySurface(context->display, context->fitted);
    }
    SDL_GL_DeleteContext(context->context);
    if (g_current == context) g_current = nullptr;
    delete context;
}

bool PlatGL_MakeCurrent(PlatGLContext* context) {
    bool made = context && SDL_GL_MakeCurrent(context->window, context->context) == 0;
    // The video layer binds the surface it made with the window.
    if (made && context->fitted != EGL_NO_SURFACE)
        made = eglMakeCurrent(context->display, context->fitted, context->fitted, eglGetCurrentContext());
    if (made) g_current = context;
    return made;
}

bool PlatGL_FitDrawable(PlatGLContext* context, int32_t width, int32_t height) {
    // A window's own buffers follow its size; only a pbuffer stays as made.
    if (!context || !context->keepsPicture || width < 1 || height < 1) return true;
    if (SDL_GL_GetCurrentContext() != context->context) return false;
    const EGLDisplay display = eglGetCurrentDisplay();
    const EGLSurface current = eglGetCurrentSurface(EGL_DRAW);
    EGLint w = 0, h = 0, config = 0;
    if (!eglQuerySurface(display, current, EGL_WIDTH, &w) || !eglQuerySurface(display, current, EGL_HEIGHT, &h) ||
        !eglQuerySurface(display, current, EGL_CONFIG_ID, &config))
        return false;
    if (w == width && h == height) return true;
    const EGLint wanted[] = {EGL_CONFIG_ID, config, EGL_NONE};
    EGLConfig chosen = nullptr;
    EGLint found = 0;
    if (!eglChooseConfig(display, wanted, &chosen, 1, &found) || found < 1) return false;
    const EGLint size[] = {EGL_WIDTH, width, EGL_HEIGHT, height, EGL_NONE};
    const EGLSurface fresh = eglCreatePbufferSurface(display, chosen, size);
    if (fresh == EGL_NO_SURFACE) return false;
    if (!eglMakeCurrent(display, fresh, fresh, eglGetCurrentContext())) {
        eglDestroySurface(display, fresh);
        return false;
    }
    if (context->fitted != EGL_NO_SURFACE) eglDestroySurface(display, context->fitted);
    context->display = display;
    context->fitted = fresh;
    return true;
}

bool PlatGL_WindowKeepsItsPicture() { return g_current && g_current->keepsPicture; }

bool PlatGL_HasClipControl(const PlatGLContext* context) {
    return context && context->clipControl;
}
int32_t PlatGL_Version(const PlatGLContext* context) {
    return context ? context->version : 0;
}

void PlatGL_SwapBuffers(PlatGLContext* context) {
    if (!context) return;
    // The video layer would swap the surface it made, no longer current.
    if (context->fitted != EGL_NO_SURFACE)
        eglSwapBuffers(context->display, context->fitted);
    else
        SDL_GL_SwapWindow(context->window);
    ++g_swaps;
}

int64_t PlatGL_Swaps() { return g_swaps; }

bool PlatGL_SetSwapInterval(int32_t interval) {
    return SDL_GL_SetSwapInterval(interval) == 0;
}

void PlatGL_GetDrawableSize(PlatGLContext* context, int32_t& width, int32_t& height) {
    int w = 0, h = 0;
    if (context) SDL_GL_GetDrawableSize(context->window, &w, &h);
    width = w;
    height = h;
}

bool PlatGL_ContextLost(PlatGLContext* context) {
    bool noted = g_resetNoted.exchange(false);
    if (!context) return false;
    return noted || (context->resetStatus && glGetGraphicsResetStatus() != GL_NO_ERROR);
}

void PlatGL_NoteContextReset() {
    g_resetNoted = true;
}
