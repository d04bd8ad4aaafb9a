/*
 * Keeps the GUI layer's size settings and works out from them the GUI's width and height and the
 * matrix from window pixels to GUI units. Each setter starts from a fresh GuiSizeSettings, so a
 * fixed size and maximise never mix and nothing survives from an earlier call. Sizes are asked of
 * g_GuiSizeServices at every query, so an unset size follows the window or the application surface
 * as it changes.
 */
#include "runtime/window/gui_size.h"

#include <cmath>

#include "runtime/core/service_census.h"

GuiSizeSettings g_GuiSize;
bool g_AppSurfaceDrawEnabled = true;
int32_t g_AppSurfaceRememberedWidth = 0, g_AppSurfaceRememberedHeight = 0;
GuiSizeServices g_GuiSizeServices;

namespace {

const bool g_listed = (ServiceCensus_Add("GuiSizeServices", g_GuiSizeServices), true);

// A negative size is replaced by the followed one, then divided by the scale and truncated: 1366
// at scale 4 gives 341. A scale of 0 counts as 1.
int32_t Follow(int32_t set, float scale, bool horizontal) {
    int32_t w = set;
    if (w < 0) {
        int32_t bw = 0, bh = 0, sw = 0, sh = 0;
        g_GuiSizeServices.backBufferSize(&bw, &bh);
        if (g_GuiSize.maximise || !g_GuiSizeServices.appSurfaceSize(&sw, &sh))
            w = horizontal ? bw : bh;
        else
            w = horizontal ? sw : sh;
    }
    float s = scale == 0.0f ? 1.0f : scale;
    return int32_t(std::trunc(double(w) / double(s)));
}

}  // namespace

void GuiSize_Reset() {
    g_GuiSize = GuiSizeSettings{};
}

void GuiSize_Set(int32_t width, int32_t height) {
    g_GuiSize = GuiSizeSettings{};
    g_GuiSize.width = width;
    g_GuiSize.height = height;
}

void GuiSize_SetMaximise(int argc, const double* values) {
    g_GuiSize = GuiSizeSettings{};
    g_GuiSize.maximise = true;
    // Exactly -1, -1 means plain maximise, so the scales stay 1.
    if (argc == 2 && values[0] == -1 && values[1] == -1) return;
    if (argc > 0) g_GuiSize.xScale = float(values[0]);
    if (argc > 1) g_GuiSize.yScale = float(values[1]);
    if (argc > 2) g_GuiSize.xOffset = values[2];
    if (argc > 3) g_GuiSize.yOffset = values[3];
}

int32_t GuiSize_Width() {
    return Follow(g_GuiSize.width, g_GuiSize.xScale, true);
}

int32_t GuiSize_Height() {
    return Follow(g_GuiSize.height, g_GuiSize.yScale, false);
}

void GuiSize_WindowToGuiMatrix(float m[16]) {
    for (int i = 0; i < 16; ++i) m[i] = (i % 5 == 0) ? 1.0f : 0.0f;
    if (g_GuiSize.maximise) {
        // The GUI spans the back buffer: one unit is scale pixels, starting
        // at the offset when one is set.
        float sx = g_GuiSize.xScale == 0.0f ? 1.0f : g_GuiSize.xScale;
        float sy = g_GuiSize.yScale == 0.0f ? 1.0f : g_GuiSize.yScale;
        double ox = g_GuiSize.xOffset == kGuiOffsetNotSet ? 0.0 : g_GuiSize.xOffset;
        double oy = g_GuiSize.yOffset == kGuiOffsetNotSet ? 0.0 : g_GuiSize.yOffset;
        m[0] = 1.0f / sx;
        m[5] = 1.0f / sy;
        m[12] = float(-ox / sx);
        m[13] = float(-oy / sy);
        return;
    }
    int32_t x = 0, y = 0, w = 0, h = 0;
    g_GuiSizeServices.appSurfaceRect(&x, &y, &w, &h);
    // Without a drawn rectangle the identity stays, which also avoids dividing by zero below.
    if (w <= 0 || h <= 0) return;
    float gw = float(GuiSize_Width()), gh = float(GuiSize_Height());
    m[0] = gw / float(w);
    m[5] = gh / float(h);
    // Moves the surface's corner to 0: with x 100, w 800 and a GUI 400 wide, m[0] is 0.5 and m[12]
    // is -50.
    m[12] = -float(x) * m[0];
    m[13] = -float(y) * m[5];
}
