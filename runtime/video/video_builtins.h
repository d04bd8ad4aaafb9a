// The video builtins: thin wrappers over the player (video_player.h), and
// video_draw's frame surface and frame buffer. Surfaces belong to the drawing
// layer, which the program wires in; without it no surface exists, and
// video_draw still copies each frame into its buffer but has no surface to
// show it in.
#pragma once

#include <cstdint>

struct VideoSurfaceServices {
    // A new rgba8unorm surface of the size; its id, or -1.
    int32_t (*create)(int32_t width, int32_t height) = [](int32_t, int32_t) { return -1; };
    void (*free)(int32_t surface) = [](int32_t) {};
    // Writes width x height rgba8 pixels, rows top to bottom, over the surface.
    void (*write)(int32_t surface, const uint8_t* pixels, int32_t width, int32_t height) =
        [](int32_t, const uint8_t*, int32_t, int32_t) {};
};
extern VideoSurfaceServices g_VideoSurfaceServices;

// Registers the video builtins in their order, one name each.
void VideoFunctions_Register();
// video_draw's surface and buffer (-1 while it keeps none), for tests.
int32_t VideoDraw_Surface();
int32_t VideoDraw_Buffer();
// Frees video_draw's surface and buffer (end of a run).
void VideoDraw_Free();

// The video area's part of the program's wiring (called by the composition
// root): the runtime's clock for the player. The root itself adds the player's step after each frame,
// its shutdown and the surfaces.
void Video_Install();
