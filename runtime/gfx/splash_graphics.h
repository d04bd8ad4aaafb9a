// The splash image's drawing through the graphics back end: the table of
// what the host's splash calls (decoding, the fitted quad, freeing), which
// SplashGraphics_Install fills.
#pragma once

#include <cstddef>
#include <cstdint>

// What the splash needs of the graphics back end. Empty until installed;
// without it the splash draws nothing.
struct SplashGraphics {
    // Decodes the encoded image into a texture; null on failure.
    void* (*createTexture)(const uint8_t* bytes, size_t size, int32_t& width, int32_t& height) = nullptr;
    void (*freeTexture)(void* texture) = nullptr;
    // Sets an orthographic projection of the window's drawing size (depth 1
    // to 32000) and draws the texture white over the rectangle (window
    // pixels) at depth 1, texture coordinates 0 to 1.
    void (*drawQuad)(void* texture, float x0, float y0, float x1, float y1) = nullptr;
    // The window's drawing size.
    void (*drawingSize)(int32_t& width, int32_t& height) = nullptr;
};
extern SplashGraphics g_SplashGraphics;

void SplashGraphics_Install();
