/*
 * Converts points between window pixels, the application surface and the room, using the view
 * slots and inputs held in globals. A window point first loses the letterbox bars and is scaled to
 * the surface, then is taken relative to the slot's port, and last goes through either the camera
 * matrix or the view rectangle with its angle. The mouse mapping and the hit test share this path
 * and try slots from the highest down. The slots, the inputs and the client size in the runner
 * block must be filled in before a call, since nothing here fetches them.
 */
#include "runtime/window/view_mapping.h"

#include <cmath>
#include <cstdint>

#include "runtime/data/game_image.h"
#include "runtime/window/runner_block.h"

// Change slots through ViewSlot_Set, which keeps g_EnabledViewSlots equal to the number of enabled
// ones. Writing the enabled field directly would put the count out of step.
ViewSlot g_ViewSlots[kViewSlots];
int32_t g_EnabledViewSlots = 0;
ViewMappingInputs g_ViewMappingInputs;

void ViewMapping_Reset() {
    // The two camera callbacks outlive the reset and all other inputs return to their defaults.
    // The slots are not touched.
    ViewMappingInputs fresh;
    fresh.cameraInverseViewProjection = g_ViewMappingInputs.cameraInverseViewProjection;
    fresh.cameraViewProjection = g_ViewMappingInputs.cameraViewProjection;
    g_ViewMappingInputs = fresh;
}

namespace {

// Float to integer without undefined results: a zero-sized window or view
// gives infinities, which must not become arbitrary integers.
int32_t ToInt(double v) {
    // NaN is the one value that differs from itself. It arises from 0 times infinity, for example
    // at window x 0 with a client width of 0, and it would pass both range checks below.
    if (!(v == v)) return 0;
    if (v >= 2147483647.0) return INT32_MAX;
    if (v <= -2147483648.0) return INT32_MIN;
    return int32_t(v);
}
// Nearest integer, halves to even (the rounding mode is never changed).
int32_t Nearest(double v) {
    return ToInt(std::nearbyint(v));
}

bool Mappable(int32_t view) {
    if (view < 0 || view >= kViewSlots) return false;
    const ViewSlot& s = g_ViewSlots[view];
    // The port size is a divisor in View_WindowToRoom, so an empty port maps nothing. The range
    // check must come before the array is read.
    return s.enabled && s.portWidth != 0 && s.portHeight != 0;
}

// Step 1 of the mapping: the window point in application-surface pixels.
void WindowToSurface(int32_t wx, int32_t wy, int32_t& sx, int32_t& sy) {
    const ViewMappingInputs& in = g_ViewMappingInputs;
    int32_t ox = 0, oy = 0;
    View_LetterboxOffsets(ox, oy);
    // The bars are taken off the client size as well as off the point. With a surface 640 wide, a
    // client width of 800 and bars of 80, the factor is 640 / 640 = 1 and window x 400 becomes
    // 320. A scaleX of 2 would halve that to 160.
    float fx = float(in.appSurfaceWidth) / float(g_pRunnerBlock->clientWidth - 2 * ox) / in.scaleX;
    float fy = float(in.appSurfaceHeight) / float(g_pRunnerBlock->clientHeight - 2 * oy) / in.scaleY;
    sx = ToInt(float(wx - ox) * fx);
    sy = ToInt(float(wy - oy) * fy);
}

}  // namespace

void ViewSlots_Reset() {
    for (ViewSlot& s : g_ViewSlots) s = ViewSlot{};
    g_EnabledViewSlots = 0;
    // Both surface flags go back on along with the slots, so a caller that wants them off must set
    // them after this call.
    g_ViewMappingInputs.appSurfaceRequested = true;
    g_ViewMappingInputs.appSurfaceInUse = true;
}

void ViewSlot_Set(int32_t index, bool enabled, const ViewSlot& values) {
    if (index < 0 || index >= kViewSlots) return;
    ViewSlot& s = g_ViewSlots[index];
    // The count moves just when the state flips, so enabling a slot twice counts once. This must
    // precede the copy, which overwrites the old state.
    if (enabled && !s.enabled) ++g_EnabledViewSlots;
    if (!enabled && s.enabled) --g_EnabledViewSlots;
    s = values;
    // The argument decides, whatever the enabled field in values says.
    s.enabled = enabled ? 1 : 0;
}

void View_LetterboxOffsets(int32_t& offsetX, int32_t& offsetY) {
    const ViewMappingInputs& in = g_ViewMappingInputs;
    offsetX = offsetY = 0;
    if (!in.keepAspect || !in.appSurfaceInUse) return;
    float sw = float(in.appSurfaceWidth), sh = float(in.appSurfaceHeight);
    float ww = float(in.drawWidth), wh = float(in.drawHeight);
    // Compares the draw height with the height the surface would have at full width. For 640 x 480
    // drawn in 800 x 480 that is 600, so the spare room is at the sides: (800 - 640) / 2 = 80. In
    // 640 x 600 it is 480, so the bars are (600 - 480) / 2 = 60 at top and bottom. One offset at
    // least stays 0, and a 0 x 0 surface gives NaN, which becomes 0.
    if (wh > ww / (sw / sh))
        offsetY = ToInt((wh - sh / sw * ww) * 0.5f);
    else
        offsetX = ToInt((ww - sw / sh * wh) * 0.5f);
}

bool View_IsScreenView(int32_t index) {
    const ViewMappingInputs& in = g_ViewMappingInputs;
    // The room has views for the first 8 slots alone, so a higher slot is not a screen view even
    // when enabled.
    if (index < 0 || index >= 8 || !g_ViewSlots[index].enabled || !in.hasRoom) return false;
    return in.roomViews[index].visible && in.roomViews[index].surfaceId == -1;
}

void View_WindowToRoom(int32_t view, int32_t wx, int32_t wy, int32_t& rx, int32_t& ry) {
    // The outputs keep what the caller put in them, so they need a value before the call.
    if (!Mappable(view)) return;
    const ViewSlot& s = g_ViewSlots[view];
    int32_t sx = 0, sy = 0;
    WindowToSurface(wx, wy, sx, sy);
    int32_t px = sx - ToInt(s.portX), py = sy - ToInt(s.portY);

    if (g_NewGameModel) {
        const float* m = g_ViewMappingInputs.cameraInverseViewProjection
                             ? g_ViewMappingInputs.cameraInverseViewProjection(s.cameraId)
                             : nullptr;
        if (!m) {
            rx = px;
            ry = py;
            return;
        }
        // The port becomes the range -1 to 1, with its middle at 0. With a port 640 wide, m[0] =
        // 160 and m[12] = 200, the left edge gives -160 + 200 + 0.5 = 40.5, cut to 40.
        float u = float(px) / s.portWidth * 2 - 1, v = float(py) / s.portHeight * 2 - 1;
        rx = ToInt(m[0] * u + m[4] * v + m[12] + 0.5f);
        ry = ToInt(m[1] * u + m[5] * v + m[13] + 0.5f);
        return;
    }
    float vx = s.viewX, vy = s.viewY, vw = s.viewWidth, vh = s.viewHeight, pw = s.portWidth,
          ph = s.portHeight;
    if (std::fabs(s.angle) < 0.0001f) {
        rx = Nearest(vx + float(px) * vw / pw);
        ry = Nearest(vy + float(py) * vh / ph);
        return;
    }
    double t = double(-s.angle * 3.1415927f / 180.0f);
    // The turn is about the middle of the view, so the point is first measured from there. The
    // angle is negated here and positive in View_RoomToWindow, so the two turn opposite ways.
    double f = double(px) * vw / pw - vw / 2.0, g = double(py) * vh / ph - vh / 2.0;
    rx = Nearest(std::cos(t) * f + (vx + vw / 2.0) + std::sin(t) * g);
    ry = Nearest((vh / 2.0 + vy) - std::sin(t) * f + std::cos(t) * g);
}

void View_RoomToWindow(int32_t view, float x, float y, int32_t& wx, int32_t& wy) {
    // Set the fallback first: the early returns below, for a bad or disabled slot, an empty view
    // or a missing camera, leave the rounded room point as the answer.
    wx = Nearest(x);
    wy = Nearest(y);
    // Only a slot that was drawn has a view to map through.
    if (view < 0 || view >= kViewSlots) return;
    const ViewSlot& s = g_ViewSlots[view];
    if (!s.enabled || s.viewWidth == 0 || s.viewHeight == 0) return;

    if (g_NewGameModel) {
        const float* m = g_ViewMappingInputs.cameraViewProjection
                             ? g_ViewMappingInputs.cameraViewProjection(s.cameraId)
                             : nullptr;
        if (!m) return;
        // The projected point is divided by w before the range -1 to 1 is stretched over the port.
        // A result of 0 lands in the middle, at 320 for a port 640 wide that starts at 0.
        float w = m[3] * x + m[7] * y + m[15];
        wx = ToInt(((m[0] * x + m[4] * y + m[12]) / w * 0.5f + 0.5f) * s.portWidth + s.portX);
        wy = ToInt(((m[1] * x + m[5] * y + m[13]) / w * 0.5f + 0.5f) * s.portHeight + s.portY);
        return;
    }
    double fp = double(x - s.viewX) * s.portWidth / s.viewWidth;
    double gp = double(y - s.viewY) * s.portHeight / s.viewHeight;
    if (std::fabs(s.angle) < 0.01f) {
        wx = Nearest(s.portX + fp);
        wy = Nearest(gp + s.portY);
        return;
    }
    double t = double(s.angle * 3.1415927f / 180.0f);
    double f = fp - s.portWidth / 2.0, g = gp - s.portHeight / 2.0;
    wx = Nearest(std::cos(t) * f + (s.portWidth / 2.0 + s.portX) + std::sin(t) * g);
    wy = Nearest((s.portHeight / 2.0 + s.portY) - std::sin(t) * f + std::cos(t) * g);
}

namespace {

bool AnyScreenView() {
    for (int32_t i = 0; i < 8; ++i)
        if (View_IsScreenView(i)) return true;
    return false;
}

// Maps through the slot and tells whether the point lies in it (half-open).
bool MapAndHit(int32_t slot, int32_t wx, int32_t wy, int32_t& rx, int32_t& ry) {
    // The outputs are written even on a miss, and View_MouseToRoom relies on that for its
    // fallback.
    View_WindowToRoom(slot, wx, wy, rx, ry);
    const ViewSlot& s = g_ViewSlots[slot];
    // With the new model the surface point is tested against the port. Otherwise the mapped room
    // point is tested against the view rectangle. The right and bottom edges are outside in both,
    // so of two touching views just one claims the shared edge.
    if (g_NewGameModel) {
        int32_t sx = 0, sy = 0;
        WindowToSurface(wx, wy, sx, sy);
        return s.portX <= float(sx) && float(sx) < s.portX + s.portWidth && s.portY <= float(sy) &&
               float(sy) < s.portY + s.portHeight;
    }
    return s.viewX <= float(rx) && float(rx) < s.viewX + s.viewWidth && s.viewY <= float(ry) &&
           float(ry) < s.viewY + s.viewHeight;
}

}  // namespace

void View_MouseToRoom(int32_t wx, int32_t wy, int32_t& rx, int32_t& ry) {
    const ViewMappingInputs& in = g_ViewMappingInputs;
    if (in.hasRoom && AnyScreenView()) {
        // Highest slot first, so where views overlap the later one wins. Each miss overwrites the
        // result of the slot before it.
        for (int32_t slot = kViewSlots - 1; slot >= 0; --slot)
            if (View_IsScreenView(slot) && MapAndHit(slot, wx, wy, rx, ry)) return;
        return;  // no view hit: the lowest screen view's mapping stands
    }
    int32_t ox = 0, oy = 0;
    View_LetterboxOffsets(ox, oy);
    // Without a screen view the window less its bars is stretched over the whole room: at a room
    // width of 1280 and a client width of 640, x 100 becomes 200. Without a room the factors stay
    // 1 and just the bars are taken off.
    float fx = 1, fy = 1;
    if (in.hasRoom) {
        fx = float(in.roomWidth) / float(g_pRunnerBlock->clientWidth - 2 * ox);
        fy = float(in.roomHeight) / float(g_pRunnerBlock->clientHeight - 2 * oy);
    }
    rx = ToInt(float(wx - ox) * fx);
    ry = ToInt(float(wy - oy) * fy);
}

int32_t View_FindViewAtPoint(int32_t wx, int32_t wy) {
    // Follows the same order and test as View_MouseToRoom, so both agree on which view a point
    // belongs to. The mapped point is thrown away here.
    if (!g_ViewMappingInputs.hasRoom || !AnyScreenView()) return -1;
    for (int32_t slot = kViewSlots - 1; slot >= 0; --slot) {
        int32_t rx = 0, ry = 0;
        if (View_IsScreenView(slot) && MapAndHit(slot, wx, wy, rx, ry)) return slot;
    }
    return -1;
}
