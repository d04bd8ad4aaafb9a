// The splash image's drawing through the graphics back end: the table of
// what the host's splash calls (decoding, the fitted quad, freeing), which
// SplashGraphics_Install fills.
#pragma once

#include <cstddef>
#include <cstdint>

// What the splash needs of the graphics back end. Until installed no image
// decodes, so the splash draws nothing.
struct SplashGraphics {
    // Decodes the encoded image into a texture; null on failure.
    void* (*createTexture)(const uint8_t* bytes, size_t size, int32_t& width, int32_t& height) =
        [](const uint8_t*, size_t, int32_t&, int32_t&) -> void* { return nullptr; };
    void (*freeTexture)(void* texture) = [](void*) {};
    // Sets an orthographic projection of the window's drawing size (depth 1
    // to 32000) and draws the texture white over the rectangle (window
    // pixels) at depth 1, texture coordinates 0 to 1.
    void (*drawQuad)(void* texture, float x0, float y0, float x1, float y1) = [](void*, float, float, float, float) {};
    // The window's drawing size (the sizes stay as given).
    void (*drawingSize)(int32_t& width, int32_t& height) = [](int32_t&, int32_t&) {};
};
extern SplashGraphics g_SplashGraphics;

void SplashGraphics_Install();
