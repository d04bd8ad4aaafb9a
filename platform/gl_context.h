// The OpenGL context of a window: 3.3 core at least, through libepoxy.
// The context keeps row 0 at the top and depth 0..1 (glClipControl with
// GL_UPPER_LEFT and GL_ZERO_TO_ONE) when the driver has clip control, which
// PlatGL_HasClipControl reports; the window gets one flipped blit at present.
#pragma once

#include <cstdint>

struct PlatGLContext;

// Creates the context for a window made with opengl set and makes it current;
// null (with PlatVideo_LastError) on failure.
PlatGLContext* PlatGL_CreateContext(uint64_t window);
void PlatGL_DestroyContext(PlatGLContext* context);
bool PlatGL_MakeCurrent(PlatGLContext* context);
// Gives the current context's window a drawable of the window's new size. A
// window's buffers follow its size by themselves; an offscreen window's
// pbuffer keeps the size it was made at, so a larger window would draw only
// into its first size's corner (the bottom left, as the window counts rows),
// and is replaced by one of the new size, empty. False when no such drawable
// can be made: the old one stays.
bool PlatGL_FitDrawable(PlatGLContext* context, int32_t width, int32_t height);
bool PlatGL_HasClipControl(const PlatGLContext* context);
// "major.minor" as a number, 45 for 4.5.
int32_t PlatGL_Version(const PlatGLContext* context);
void PlatGL_SwapBuffers(PlatGLContext* context);
// Whether the current context's window keeps its picture from one swap to
// the next, so that a present need only write what changed: true for a
// surface whose swap does nothing (an offscreen pbuffer), false for a window
// whose buffer may hold anything after a swap.
bool PlatGL_WindowKeepsItsPicture();
// How many times a window was swapped so far, for tests and measurements.
int64_t PlatGL_Swaps();
// 0 off, 1 on, -1 adaptive; false when the driver refuses.
bool PlatGL_SetSwapInterval(int32_t interval);
void PlatGL_GetDrawableSize(PlatGLContext* context, int32_t& width, int32_t& height);
// A lost context: the driver reset it (its reset status, where the driver
// reports one) or the window's events said the device or its render targets
// were reset. Everything made on it is gone and must be made again on a new
// context. Reading the answer clears a reset the events noted.
bool PlatGL_ContextLost(PlatGLContext* context);
// The event path notes a device or render-target reset for the next check.
void PlatGL_NoteContextReset();
