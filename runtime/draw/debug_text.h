// 2-D pixel drawing for the runtime's own debug views, outside ImGui, and a
// small bitmap font (built-in image 15 with its glyph table) with three
// primitives. Everything draws into the current vertex batch; the text and
// rectangle primitives assume the 2-D setup is in force.
#pragma once

#include <cstdint>

struct NativeTexture;

// The debug font's line height: the height of "@" plus 2.
extern const int32_t g_DebugTextLineHeight;

// The debug font's texture, decoded on first use and again after the device
// lost it; null without a device.
NativeTexture* DebugText_FontTexture();

// Pixel drawing over the window's drawing size: pushes the GPU state, saves
// the view, projection and render states 1, 8, 21 and 13, sets an
// orthographic pixel view and binds the debug font. End2D undoes it.
void DebugOverlay_Begin2D();
void DebugOverlay_End2D();
// The pixel view alone (no push, no texture), for the renderer and its
// reset callback, over w x h pixels.
void DebugOverlay_Setup2D(int32_t w, int32_t h);

// Up to max characters of the text from (x, y) at scale (sx, sy); the width
// drawn in pixels. A tab moves the pen to the next multiple of 64.
int32_t Debug_DrawText(float x, float y, float sx, float sy, uint32_t colour, const char* text, int32_t max);
// The formatted text (at most 2047 characters) outlined one pixel each way
// diagonally; the width + 2, or 0 for a null format.
int32_t Debug_DrawTextOutlined(float x, float y, uint32_t outline, uint32_t colour, const char* format, ...)
    __attribute__((format(printf, 5, 6)));
// The width Debug_DrawText would give up to max characters at scale 1.
int32_t DebugText_Width(const char* text, int32_t max);
// A filled rectangle, untextured.
void Debug_DrawRect(float x, float y, float w, float h, uint32_t colour);
