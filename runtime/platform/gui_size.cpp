/*
 * Keeps the GUI size settings in g_GuiState and works out the size that results from them. The two
 * setters store their values and then have the renderer apply them, while the getters compute the
 * size anew on each call, so a followed window or surface size is current.
 */
#include "runtime/platform/gui_size.h"

#include <cmath>

#include "runtime/draw/room_renderer.h"
#include "runtime/draw/surfaces.h"
#include "runtime/gfx/display.h"

namespace {

void Unscaled() {
    g_GuiState.maximiseXOffset = g_GuiState.maximiseYOffset = kGuiOffsetNotSet;
    g_GuiState.maximiseXScale = g_GuiState.maximiseYScale = 1;
}

// A negative size means follow. The result is divided by the scale and cut towards zero: 1281 at
// scale 2 gives 640. A scale of 0 counts as 1, which avoids a division by zero.
int32_t Follow(int32_t set, float scale, int32_t backBuffer, int32_t surface) {
    int32_t w = set;
    if (w < 0) w = g_GuiState.maximise || !GR_Surface_Exists(g_ApplicationSurface) ? backBuffer : surface;
    float s = scale == 0.0f ? 1.0f : scale;
    return int32_t(std::trunc(double(w) / double(s)));
}

}  // namespace

void GuiSize_Set(int32_t width, int32_t height) {
    g_GuiState.width = width;
    g_GuiState.height = height;
    g_GuiState.maximise = false;
    Unscaled();
    // Inside the GUI events the new size takes effect at once.
    GR_Apply_GUI_Size();
}

void GuiSize_SetMaximise(int argc, const double* values) {
    g_GuiState.maximise = true;
    g_GuiState.width = g_GuiState.height = -1;
    Unscaled();
    if (!(argc == 2 && values[0] == -1 && values[1] == -1)) {
        // Arguments left out keep the values Unscaled has just set.
        if (argc > 0) g_GuiState.maximiseXScale = float(values[0]);
        if (argc > 1) g_GuiState.maximiseYScale = float(values[1]);
        if (argc > 2) g_GuiState.maximiseXOffset = float(values[2]);
        if (argc > 3) g_GuiState.maximiseYOffset = float(values[3]);
    }
    GR_Apply_GUI_Size();
}

// Returns every field but pass to its start value. Unlike the setters, it does not apply the size.
void GuiSize_Reset() {
    bool pass = g_GuiState.pass;
    g_GuiState = GuiState{};
    g_GuiState.pass = pass;
}

int32_t GuiSize_Width() {
    return Follow(g_GuiState.width, g_GuiState.maximiseXScale, Display_GetWindowWidth(), g_ApplicationWidth);
}

int32_t GuiSize_Height() {
    return Follow(g_GuiState.height, g_GuiState.maximiseYScale, Display_GetWindowHeight(), g_ApplicationHeight);
}

void GuiSize_WindowToGuiMatrix(float m[16]) {
    // The GUI pass puts GUI point p at window pixel (p - left) * scale.
    float left = 0, top = 0, sx = 1, sy = 1;
    GR_GUI_Area(&left, &top, &sx, &sy);
    for (int i = 0; i < 16; ++i) m[i] = (i % 5 == 0) ? 1.0f : 0.0f;
    // The inverse of the GUI pass: with row vectors, x becomes x / sx + left.
    m[0] = 1.0f / sx;
    m[5] = 1.0f / sy;
    m[12] = left;
    m[13] = top;
}
