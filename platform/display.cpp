// Displays through SDL, or the made-up set a test installs.
#include "platform/display.h"

#include <SDL.h>

#include <vector>

namespace {

// While set, the queries below answer from the override values and never ask SDL.
bool g_overridden = false;
std::vector<PlatRect> g_overrideRects;
int32_t g_overridePrimary = 0;
int32_t g_overrideRate = 0;

bool VideoUp() {
    return SDL_WasInit(SDL_INIT_VIDEO) != 0;
}

}  // namespace

int32_t PlatDisplay_Count() {
    if (g_overridden) return int32_t(g_overrideRects.size());
    if (!VideoUp()) return 0;
    int n = SDL_GetNumVideoDisplays();
    // SDL reports failure as a negative number, which counts as no displays.
    return n < 0 ? 0 : n;
}

bool PlatDisplay_Bounds(int32_t index, PlatRect& bounds) {
    if (g_overridden) {
        if (index < 0 || index >= int32_t(g_overrideRects.size())) return false;
        bounds = g_overrideRects[size_t(index)];
        return true;
    }
    SDL_Rect r;
    if (!VideoUp() || index < 0 || SDL_GetDisplayBounds(index, &r) != 0) return false;
    // Right and bottom lie one past the last pixel: x 1920 with width 1280 gives left 1920, right
    // 3200.
    bounds = PlatRect{r.x, r.y, r.x + r.w, r.y + r.h};
    return true;
}

int32_t PlatDisplay_Primary() {
    if (g_overridden) return g_overridePrimary;
    // SDL lists the primary display first.
    return 0;
}

int32_t PlatDisplay_RefreshRate(int32_t index) {
    // One rate serves every made-up display; an index outside them gets 0.
    if (g_overridden) return index >= 0 && index < int32_t(g_overrideRects.size()) ? g_overrideRate : 0;
    SDL_DisplayMode mode;
    if (!VideoUp() || index < 0 || SDL_GetCurrentDisplayMode(index, &mode) != 0) return 0;
    return mode.refresh_rate;
}

bool PlatDisplay_Dpi(int32_t index, float* horizontal, float* vertical) {
    float h = 0, v = 0;
    // Made-up displays have no DPI, so an override answers false and leaves both outs untouched.
    if (g_overridden || !VideoUp() || index < 0 || SDL_GetDisplayDPI(index, nullptr, &h, &v) != 0) return false;
    if (horizontal) *horizontal = h;
    if (vertical) *vertical = v;
    return true;
}

void PlatDisplay_SetOverride(const PlatRect* bounds, int32_t count, int32_t primary, int32_t refreshRate) {
    // A count of 0 is still an override, a desktop without displays; only a negative count brings
    // SDL back. In both cases the copied range is empty, so bounds may be null.
    g_overridden = count >= 0;
    g_overrideRects.assign(bounds, bounds + (count > 0 ? count : 0));
    g_overridePrimary = primary;
    g_overrideRate = refreshRate;
}
