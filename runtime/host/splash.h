// The splash image ("splash.png" beside the game), drawn fitted into the
// window for the first frames of start-up.
#pragma once

#include <cstddef>
#include <cstdint>

// What the splash needs of the graphics back end; the back end installs it.
// Without it the splash draws nothing.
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
// Milliseconds each call after the first waits, so the image stays a moment.
extern int32_t g_SplashDelayMs;

// True when "splash.png" opens for reading in the program folder.
bool Splash_IsDue();
// frame >= 0: draws the image (loading it on the first call) and returns the
// number of calls so far; -1 frees the file bytes and the texture.
int32_t Splash_Draw(int32_t frame);

// The image fitted into the window with bars: the rectangle it covers, in
// fractions (0..1) of the window's width and height.
struct SplashRect {
    float x0 = 0, y0 = 0, x1 = 1, y1 = 1;
};
SplashRect Splash_Fit(int32_t windowWidth, int32_t windowHeight, int32_t imageWidth, int32_t imageHeight);
