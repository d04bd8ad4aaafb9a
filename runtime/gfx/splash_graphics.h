// The splash image's drawing through the graphics back end: installs the
// hooks the window host's splash calls (decoding, the fitted quad, freeing).
#pragma once

void SplashGraphics_Install();
