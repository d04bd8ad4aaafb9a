// The splash image ("splash.png" beside the game), drawn fitted into the
// window for the first frames of start-up.
#pragma once

#include <cstddef>
#include <cstdint>

#include "runtime/gfx/splash_graphics.h"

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
