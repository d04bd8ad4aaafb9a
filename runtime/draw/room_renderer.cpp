#include "runtime/draw/room_renderer.h"

#include <algorithm>
#include <cmath>

#include "runtime/core/error_report.h"
#include "runtime/core/chash.h"
#include "runtime/core/instance.h"
#include "runtime/core/instance_services.h"
#include "runtime/core/service_census.h"
#include "runtime/data/game_image.h"
#include "runtime/draw/debug_overlay.h"
#include "runtime/draw/layer_draw.h"
#include "runtime/draw/shaders.h"
#include "runtime/draw/shapes.h"
#include "runtime/draw/surfaces.h"
#include "runtime/gfx/display.h"
#include "runtime/gfx/matrix.h"
#include "runtime/gfx/native_texture.h"
#include "runtime/gfx/render_state.h"
#include "runtime/gfx/texture.h"
#include "runtime/gfx/vertex_batch.h"
#include "runtime/input/io_state.h"
#include "runtime/script/game_variables.h"
#include "runtime/sprite/sprite.h"
#include "runtime/sprite/sprite_table.h"
#include "runtime/window/view_mapping.h"
#include "runtime/window/window_services.h"
#include "runtime/world/camera.h"
#include "runtime/world/event_dispatch.h"
#include "runtime/world/game_object.h"
#include "runtime/world/room.h"

RoomRendererServices g_RoomRendererServices;
static const bool g_roomRendererListed = (ServiceCensus_Add("RoomRendererServices", g_RoomRendererServices), true);

ApplicationSurfaceState g_ApplicationSurfaceState;
GuiState g_GuiState;

namespace {

// Draw event numbers.
constexpr int32_t kGui = 64, kDrawBegin = 72, kDrawEnd = 73, kGuiBegin = 74, kGuiEnd = 75, kPreDraw = 76,
                  kPostDraw = 77;
// Render states the application surface is drawn without.
constexpr int32_t kCullMode = 8, kDepthTest = 1, kFogFlag = 21, kFog = 13, kBlend = 12, kAlphaTest = 5,
                  kStencil = 25;

VisibleRect g_visible;
float g_portScaleX = 1, g_portScaleY = 1;

// The next frame's limit (RoomRenderer_LimitNextFrame), in room coordinates.
struct FrameLimit {
    bool set = false;
    float left = 0, top = 0, right = 0, bottom = 0;
};
FrameLimit g_frameLimit;
// The limit the frame being drawn keeps to, once the window was limited to it.
FrameLimit g_drawingLimit;

int32_t g_viewCurrent = 0;
const CRoom* g_lastRoom = nullptr;

void FlushPending() { g_RoomRendererServices.flushPending(); }

bool AppSurfaceExists() { return GR_Surface_Exists(g_ApplicationSurface); }

// The whole-number box around a view's area turned by its angle.
VisibleRect ViewRect(float x, float y, float w, float h, float angle) {
    VisibleRect r;
    if (angle == 0.0f) {
        r = {std::floor(x), std::floor(y), std::ceil(x + w), std::ceil(y + h)};
        return r;
    }
    const float a = angle * 3.1415927f / 180.0f, c = std::fabs(std::cos(a)), s = std::fabs(std::sin(a));
    const float cx = x + w / 2, cy = y + h / 2, hw = (w * c + h * s) / 2, hh = (w * s + h * c) / 2;
    r = {std::floor(cx - hw), std::floor(cy - hh), std::ceil(cx + hw), std::ceil(cy + hh)};
    return r;
}

// Step 2 of the frame: the application surface exists at its size, or is
// gone while disabled.
void PrepareApplicationSurface(CRoom* room, int32_t windowWidth, int32_t windowHeight) {
    ApplicationSurfaceState& app = g_ApplicationSurfaceState;
    if (app.enabled) {
        int32_t wanted = 0, wantedHeight = 0;
        GR_Resize_For_Room(room, &wanted, &wantedHeight);
        if (!app.inUse && app.restoreWidth > 0) wanted = app.restoreWidth, wantedHeight = app.restoreHeight;
        if (!AppSurfaceExists()) {
            g_ApplicationSurface = kNoApplicationSurface;
            const int32_t id = GR_Surface_Create(wanted, wantedHeight, -1, SURFACE_RGBA8UNORM);
            if (id >= 0) {
                g_ApplicationSurface = id;
                g_ApplicationWidth = wanted, g_ApplicationHeight = wantedHeight;
                app.recordedWidth = wanted, app.recordedHeight = wantedHeight;
            }
        } else if (room != g_lastRoom && (wanted != app.recordedWidth || wantedHeight != app.recordedHeight)) {
            // A room of another size resizes the drawing area as it starts.
            g_ApplicationPendingWidth = wanted, g_ApplicationPendingHeight = wantedHeight;
            app.recordedWidth = wanted, app.recordedHeight = wantedHeight;
        }
        if (AppSurfaceExists() && g_ApplicationPendingWidth > 0 && g_ApplicationPendingHeight > 0) {
            GR_Surface_Resize(g_ApplicationSurface, g_ApplicationPendingWidth, g_ApplicationPendingHeight);
            g_ApplicationWidth = g_ApplicationPendingWidth, g_ApplicationHeight = g_ApplicationPendingHeight;
        }
        g_ApplicationPendingWidth = g_ApplicationPendingHeight = -1;
    } else {
        if (app.inUse && AppSurfaceExists()) app.restoreWidth = g_ApplicationWidth, app.restoreHeight = g_ApplicationHeight;
        g_ApplicationWidth = windowWidth, g_ApplicationHeight = windowHeight;
        if (AppSurfaceExists()) GR_Surface_Free(g_ApplicationSurface, true);
        g_ApplicationSurface = kNoApplicationSurface;
    }
    app.inUse = app.enabled && AppSurfaceExists();
    g_GameVariables.applicationSurface = app.inUse ? g_ApplicationSurface : -1;
    g_lastRoom = room;
    ViewMappingInputs& mapping = g_ViewMappingInputs;
    mapping.appSurfaceWidth = g_ApplicationWidth;
    mapping.appSurfaceHeight = g_ApplicationHeight;
    mapping.appSurfaceRequested = app.enabled;
    mapping.appSurfaceInUse = app.inUse;
}

// A followed view's new position along one axis.
float Follow(float view, float size, float target, float border, float roomSize, int32_t speed) {
    float next = view;
    if (size <= 2 * border) next = target - size / 2;
    else if (view > target - border) next = target - border;
    else if (target + border > view + size) next = target + border - size;
    next = std::max(next, 0.0f);
    if (next + size > roomSize) next = roomSize - size;
    if (speed >= 0) next = std::clamp(next, view - float(speed), view + float(speed));
    return next;
}

CInstance* FollowedInstance(int32_t target) {
    constexpr uint32_t kSkip = INSTANCE_DESTROYED | INSTANCE_DEACTIVATED | 0x100000u;
    if (target <= 99999) {
        CObject* object = Object_FindByIndex(target);
        CObjectListNode* node = object ? object->m_allInstances.m_pFirst : nullptr;
        CInstance* first = node ? node->m_pInstance : nullptr;
        return first && !(first->m_instanceFlags & kSkip) ? first : nullptr;
    }
    CInstance* instance = Instance_FindById(target);
    return instance && !(instance->m_instanceFlags & kSkip) ? instance : nullptr;
}

void RunEventPass(CRoom* room, int32_t number) {
    Layers_DrawEvent(room, g_visible, number);
    FlushPending();
}

// The GUI view in window pixels: GUI units scaled and offset as the GUI
// settings say, the visible rectangle its extent.
void SetGuiView() {
    const int32_t w = Display_GetWindowWidth(), h = Display_GetWindowHeight();
    float left, top, sx, sy;
    GR_GUI_Area(&left, &top, &sx, &sy);
    GR_Set_Viewport(0, 0, w, h);
    GR_Set_View(left, top, float(w) / sx, float(h) / sy, 0.0f);
    g_visible = {std::trunc(std::floor(left)), std::trunc(std::floor(top)), std::trunc(std::ceil(left + float(w) / sx)),
                 std::trunc(std::ceil(top + float(h) / sy))};
}

// The application surface's rectangle in the window: the whole window, or
// letterboxed when the aspect ratio is kept.
void AppSurfaceRect(int32_t* x, int32_t* y, int32_t* w, int32_t* h) {
    int32_t ox = 0, oy = 0;
    View_LetterboxOffsets(ox, oy);
    *x = ox, *y = oy;
    *w = Display_GetWindowWidth() - 2 * ox;
    *h = Display_GetWindowHeight() - 2 * oy;
}

// Where GR_Draw_Application_Surface puts the surface inside the area it is
// given: all of it, or fitted to the surface's aspect ratio and centred.
struct DrawnArea {
    float left = 0, top = 0, w = 0, h = 0;
};
DrawnArea AppSurfaceArea(const Surface& surface, int32_t width, int32_t height, bool keepAspect) {
    const float sw = float(surface.width), sh = float(surface.height);
    DrawnArea area{0, 0, float(width), float(height)};
    if (keepAspect) {
        const float aspect = sw / sh, fitted = float(width) / aspect;
        if (float(height) > fitted) area.h = sh / sw * float(width), area.top = (float(height) - area.h) / 2;
        else if (fitted > float(height)) area.w = aspect * float(height), area.left = (float(width) - area.w) / 2;
    }
    return area;
}

// Drawn 1:1 with blending off the surface is a plain copy, which the back
// end does without a textured pass.
bool CopiedOneToOne(const Surface& surface, const DrawnArea& area, int32_t x, int32_t y, bool resetStates) {
    return x == 0 && y == 0 && area.left == 0 && area.top == 0 && area.w == float(surface.width) &&
           area.h == float(surface.height) && resetStates && GR_Surface_Stack_Depth() == 0 &&
           !Graphics_UserShaderCurrent();
}

// Whether this frame's drawing of the application surface (step 13) will
// copy it over the whole window, every pixel and channel, with nothing drawn
// into the window before it after the postponed clear: then that clear is
// never seen, and a full-window pass is saved.
bool AppSurfaceWillCoverWindow(CRoom* room, int32_t w, int32_t h, bool checkTarget = true) {
    if (!g_ApplicationSurfaceState.drawEnabled || !g_ApplicationSurfaceState.inUse) return false;
    if (!Layers_DrawEventRunsNothing(room, kPostDraw)) return false;
    const Surface* surface = GR_Surface_Get(g_ApplicationSurface);
    if (!surface || surface->texture < 0 || surface->width != w || surface->height != h) return false;
    const DrawnArea area = AppSurfaceArea(*surface, w, h, g_ViewMappingInputs.keepAspect);
    return CopiedOneToOne(*surface, area, 0, 0, true) &&
           (!checkTarget || Graphics::CanCopyOverRenderTarget(GR_Texture_Get_Native(surface->texture)));
}

// A size a script asked for in this frame is taken at once when the
// application surface will cover the window at that size: whatever this
// frame drew onto the screen so far would be covered, so the frame is
// presented at its own size rather than drawn for nothing and followed by
// another. The window took the size when the script asked, and until a
// frame of that size is presented it shows its last picture cut or padded
// to it: a modal box the next frame brings up would stand over that. (A
// frame whose application surface will not cover the window waits, as a
// user's drag does.)
void TakeAskedWindowSize(CRoom* room, int32_t& w, int32_t& h) {
    if (g_WindowSizeCountdown != 1 || g_PendingWindowWidth <= 0 ||
        g_PendingWindowHeight <= 0 || Window_IsFullscreen() ||
        !AppSurfaceWillCoverWindow(room, g_PendingWindowWidth, g_PendingWindowHeight, false))
        return;
    GR_D3D_Resize();
    g_WindowSizeCountdown = 0;
    w = Display_GetWindowWidth(), h = Display_GetWindowHeight();
    g_TakenWindowWidth = w, g_TakenWindowHeight = h;
}

}  // namespace

const VisibleRect& GR_Visible_Rect() { return g_visible; }
int32_t GR_View_Current() { return g_viewCurrent; }

void GR_Resize_For_Room(CRoom* room, int32_t* width, int32_t* height) {
    int32_t w = room ? room->m_width : Display_GetWindowWidth(), h = room ? room->m_height : Display_GetWindowHeight();
    if (room && room->m_enableViews) {
        w = h = 8;
        for (const CView& v : room->m_views)
            if (v.visible) w = std::max(w, v.xport + v.wport), h = std::max(h, v.yport + v.hport);
    }
    const int32_t clientWidth = Display_GetWindowWidth(), clientHeight = Display_GetWindowHeight();
    if (clientWidth > 0) w = std::min(w, clientWidth);
    if (clientHeight > 0) h = std::min(h, clientHeight);
    *width = std::max(w, 1);
    *height = std::max(h, 1);
}

void GR_Update_Views(CRoom* room) {
    if (!room) return;
    if (!room->m_enableViews) {
        for (int i = 0; i < 8; ++i) ViewSlot_Set(i, false, ViewSlot{});
        return;
    }
    for (int i = 0; i < 8; ++i) {
        CView& v = room->m_views[i];
        if (!v.visible) continue;
        // In the camera game model each view's camera follows by its own rules.
        if (g_NewGameModel) {
            g_viewCurrent = i;
            if (CCamera* camera = g_CameraManager.GetCamera(v.cameraId)) camera->Update();
            g_viewCurrent = 0;
            continue;
        }
        if (v.object < 0) continue;
        CInstance* target = FollowedInstance(v.object);
        if (!target) continue;
        if (target->m_instanceFlags & INSTANCE_BBOX_DIRTY) g_InstanceServices.computeBoundingBox(target);
        const float tx = std::floor(target->m_x), ty = std::floor(target->m_y);
        v.xview = Follow(v.xview, v.wview, tx, float(v.hborder), float(room->m_width), v.hspeed);
        v.yview = Follow(v.yview, v.hview, ty, float(v.vborder), float(room->m_height), v.vspeed);
    }
    float left = 999999, top = 999999, right = -999999, bottom = -999999;
    for (int i = 0; i < 8; ++i) {
        const CView& v = room->m_views[i];
        ViewSlot slot;
        if (v.visible) {
            slot.viewX = v.xview, slot.viewY = v.yview, slot.viewWidth = v.wview, slot.viewHeight = v.hview;
            slot.portX = float(v.xport), slot.portY = float(v.yport);
            slot.portWidth = float(v.wport), slot.portHeight = float(v.hport);
            slot.angle = v.angle;
            slot.cameraId = v.cameraId;
            left = std::min(left, float(v.xport)), top = std::min(top, float(v.yport));
            right = std::max(right, float(v.xport + v.wport)), bottom = std::max(bottom, float(v.yport + v.hport));
        }
        ViewSlot_Set(i, v.visible, slot);
    }
    // Ports are laid out in drawing-area pixels; the surface may differ.
    g_portScaleX = right > left ? float(g_ApplicationWidth) / (right - left) : 1.0f;
    g_portScaleY = bottom > top ? float(g_ApplicationHeight) / (bottom - top) : 1.0f;
    // The pointer is mapped back through the same scale: without the
    // application surface the ports are stretched over the whole window, and a
    // press must land on what is drawn under it at any window size.
    g_ViewMappingInputs.scaleX = g_portScaleX;
    g_ViewMappingInputs.scaleY = g_portScaleY;
}

void DrawTheRoom(CRoom* room, const VisibleRect& visible) {
    g_visible = visible;
    const uint32_t which = (room->m_clearDisplay ? 2u : 0u) | (room->m_showColour ? 1u : 0u);
    if (which) Graphics::Clear(room->m_backgroundColour | 0xFF000000u, 1.0f, 0, which | 6u);
    RunEventPass(room, kDrawBegin);
    Layers_Draw(room, g_visible);
    FlushPending();
    RunEventPass(room, kDrawEnd);
}

void GR_Draw_Application_Surface(int32_t id, int32_t x, int32_t y, int32_t width, int32_t height, bool keepAspect,
                                 bool, bool resetStates) {
    Graphics::Flush();
    Surface* surface = GR_Surface_Get(id);
    if (!surface || surface->texture < 0 || surface->width <= 0 || surface->height <= 0) return;
    int32_t shader = -1;
    if (resetStates) {
        shader = GR_Shader_Current();
        g_States.PushStates();
        for (int32_t state : {kCullMode, kDepthTest, kFogFlag, kFog, kBlend, kAlphaTest, kStencil})
            g_States.SetRenderState(state, 0);
        if (shader >= 0) GR_Shader_Reset();
    }
    const DrawnArea area = AppSurfaceArea(*surface, width, height, keepAspect);
    if (!CopiedOneToOne(*surface, area, x, y, resetStates) ||
        !Graphics::CopyOverRenderTarget(GR_Texture_Get_Native(surface->texture)))
        GR_Surface_Draw_Stretched(id, float(x) + area.left, float(y) + area.top, area.w, area.h, 0xFFFFFF, 1.0f);
    Graphics::Flush();
    if (resetStates) {
        g_States.PopStates(false);
        g_States.ApplyAll();
        if (shader >= 0) GR_Shader_Set(shader);
    }
}

void GR_GUI_Area(float* left, float* top, float* scaleX, float* scaleY) {
    const int32_t w = Display_GetWindowWidth(), h = Display_GetWindowHeight();
    const bool noSurface = g_ApplicationSurface == kNoApplicationSurface;
    float a = float(g_GuiState.width), b = float(g_GuiState.height);
    if (a < 0) a = float(noSurface ? w : g_ApplicationWidth);
    if (b < 0) b = float(noSurface ? h : g_ApplicationHeight);
    int32_t rx, ry, rw, rh;
    AppSurfaceRect(&rx, &ry, &rw, &rh);
    float sx, sy, ox, oy;
    if (g_GuiState.maximise) {
        ox = g_GuiState.maximiseXOffset == 2147483648.0f ? -std::floor(float(w) / 2)
                                                         : g_GuiState.maximiseXOffset - std::floor(float(w) / 2);
        oy = g_GuiState.maximiseYOffset == 2147483648.0f ? -std::floor(float(h) / 2)
                                                         : g_GuiState.maximiseYOffset - std::floor(float(h) / 2);
        sx = g_GuiState.maximiseXScale, sy = g_GuiState.maximiseYScale;
    } else {
        sx = a > 0 ? float(rw) / a : 1.0f, sy = b > 0 ? float(rh) / b : 1.0f;
        ox = -float(rw) / 2, oy = -float(rh) / 2;
    }
    if (sx == 0) sx = 1;
    if (sy == 0) sy = 1;
    // A GUI point p lands at window pixel w / 2 + ox + p * sx.
    *left = -(float(w) / 2 + ox) / sx;
    *top = -(float(h) / 2 + oy) / sy;
    *scaleX = sx, *scaleY = sy;
}

void GR_Apply_GUI_Size() {
    if (g_GuiState.pass) SetGuiView();
}

void GR_Restore_GUI_View() { SetGuiView(); }

void RoomRenderer_Reset() {
    g_ApplicationSurfaceState = ApplicationSurfaceState{};
    g_GuiState = GuiState{};
    g_visible = VisibleRect{};
    g_portScaleX = g_portScaleY = 1;
    g_viewCurrent = 0;
    g_lastRoom = nullptr;
    g_frameLimit = FrameLimit{};
    g_drawingLimit = FrameLimit{};
}

namespace {

// Where a rectangle of the room lands in the window's pixels through one
// view: the corners through its camera's view and projection, or through
// the plain view-to-port mapping. False where that cannot be told before
// the views are updated: a view that follows, turns, draws into a surface
// of its own, or a camera whose matrices wait for a rebuild.
bool MapThroughView(const CView& v, const FrameLimit& r, float scaleX, float scaleY, float box[4]) {
    if (v.object >= 0 || v.angle != 0 || (v.surfaceId >= 0 && GR_Surface_Exists(v.surfaceId))) return false;
    const float px = float(v.xport) * scaleX, py = float(v.yport) * scaleY;
    const float pw = float(v.wport) * scaleX, ph = float(v.hport) * scaleY;
    auto add = [&](float x, float y) {
        box[0] = std::min(box[0], x), box[1] = std::min(box[1], y);
        box[2] = std::max(box[2], x), box[3] = std::max(box[3], y);
    };
    if (CCamera* camera = g_NewGameModel ? g_CameraManager.GetCamera(v.cameraId) : nullptr) {
        if (camera->IsAutoBuilt() || camera->m_target >= 0 || camera->GetViewAngle() != 0) return false;
        for (float x : {r.left, r.right})
            for (float y : {r.top, r.bottom}) {
                const float in[4] = {x, y, 0, 1};
                float clip[4];
                Matrix_TransformVec4(camera->ViewProjMatrix(), in, clip);
                if (!(clip[3] > 0)) return false;
                add(px + (clip[0] / clip[3] + 1) / 2 * pw, py + (clip[1] / clip[3] + 1) / 2 * ph);
            }
        return true;
    }
    if (!(v.wview > 0 && v.hview > 0)) return false;
    for (float x : {r.left, r.right})
        for (float y : {r.top, r.bottom}) add(px + (x - v.xview) * pw / v.wview, py + (y - v.yview) * ph / v.hview);
    return true;
}

// Limits this frame's drawing into the window to where the set rectangle
// shows, with two pixels to spare for filtering; the limit is spent either
// way. Not with the application surface, which trades its pixels with the
// window's every frame, so the window holds no last picture to keep.
void LimitThisFrame(CRoom* room, bool inUse, int32_t w, int32_t h) {
    const FrameLimit limit = g_frameLimit;
    g_frameLimit = FrameLimit{};
    g_drawingLimit = FrameLimit{};
    if (!limit.set || inUse) return;
    float box[4] = {1e30f, 1e30f, -1e30f, -1e30f};
    if (room->m_enableViews) {
        float left = 999999, top = 999999, right = -999999, bottom = -999999;
        for (const CView& v : room->m_views) {
            if (!v.visible) continue;
            left = std::min(left, float(v.xport)), top = std::min(top, float(v.yport));
            right = std::max(right, float(v.xport + v.wport)), bottom = std::max(bottom, float(v.yport + v.hport));
        }
        const float scaleX = right > left ? float(g_ApplicationWidth) / (right - left) : 1.0f;
        const float scaleY = bottom > top ? float(g_ApplicationHeight) / (bottom - top) : 1.0f;
        for (const CView& v : room->m_views)
            if (v.visible && !MapThroughView(v, limit, scaleX, scaleY, box)) return;
    } else {
        if (room->m_width <= 0 || room->m_height <= 0) return;
        const float sx = float(g_ApplicationWidth) / float(room->m_width), sy = float(g_ApplicationHeight) / float(room->m_height);
        box[0] = limit.left * sx, box[1] = limit.top * sy, box[2] = limit.right * sx, box[3] = limit.bottom * sy;
    }
    const int32_t x1 = std::clamp(int32_t(std::floor(box[0])) - 2, 0, w), y1 = std::clamp(int32_t(std::floor(box[1])) - 2, 0, h);
    const int32_t x2 = std::clamp(int32_t(std::ceil(box[2])) + 2, x1, w), y2 = std::clamp(int32_t(std::ceil(box[3])) + 2, y1, h);
    if (Display_LimitFrameTo(x1, y1, x2 - x1, y2 - y1)) g_drawingLimit = limit;
}

}  // namespace

bool RoomRenderer_DrawingLimit(float box[4]) {
    if (!g_drawingLimit.set) return false;
    box[0] = g_drawingLimit.left, box[1] = g_drawingLimit.top;
    box[2] = g_drawingLimit.right, box[3] = g_drawingLimit.bottom;
    return true;
}

void RoomRenderer_LimitNextFrame(bool limit, float left, float top, float right, float bottom) {
    g_frameLimit = limit ? FrameLimit{true, std::min(left, right), std::min(top, bottom), std::max(left, right),
                                      std::max(top, bottom)}
                         : FrameLimit{};
}

void DrawRoom(CRoom* room) {
    if (!room) return;
    int32_t w = Display_GetWindowWidth(), h = Display_GetWindowHeight();
    PrepareApplicationSurface(room, w, h);
    const bool inUse = g_ApplicationSurfaceState.inUse;
    LimitThisFrame(room, inUse, w, h);

    GR_Set_Viewport(0, 0, w, h);
    GR_Set_View(0.0f, 0.0f, float(w), float(h), 0.0f);
    g_portScaleX = g_portScaleY = 1;
    g_visible = {0, 0, float(w), float(h)};
    bool postponedClear = false;
    const bool cleared = Layers_DrawEventClear(room, g_visible, kPreDraw, room->m_clearDisplay);
    FlushPending();
    if (room->m_clearDisplay && !cleared) {
        if (inUse) postponedClear = true;
        else GR_Draw_Clear(uint32_t(Window_GetColour()));
    }

    if (inUse) GR_Surface_Set_Target(0, g_ApplicationSurface);
    GR_Update_Views(room);
    if (room->m_enableViews) {
        if (room->m_clearViewBackground) GR_Draw_Clear(uint32_t(Window_GetColour()));
        for (int i = 0; i < 8; ++i) {
            const CView& v = room->m_views[i];
            if (!v.visible) continue;
            g_viewCurrent = i;
            const bool ownSurface = v.surfaceId >= 0 && GR_Surface_Exists(v.surfaceId);
            if (ownSurface) {
                Graphics::Flush();
                GR_Surface_Set_Target(0, v.surfaceId);
                GR_Set_Viewport(0, 0, GR_Surface_Get_Width(v.surfaceId), GR_Surface_Get_Height(v.surfaceId));
            } else {
                GR_Set_Viewport(int32_t(float(v.xport) * g_portScaleX), int32_t(float(v.yport) * g_portScaleY),
                                int32_t(float(v.wport) * g_portScaleX), int32_t(float(v.hport) * g_portScaleY));
            }
            CCamera* camera = nullptr;
            if (g_NewGameModel) {
                g_CameraManager.SetCurrentCamera(v.cameraId);
                if ((camera = g_CameraManager.GetCamera(v.cameraId))) camera->RunBeginScript();
                // The begin script may have destroyed the camera.
                if ((camera = g_CameraManager.GetCamera(v.cameraId))) camera->Apply();
            }
            if (camera) {
                DrawTheRoom(room, ViewRect(camera->GetViewX(), camera->GetViewY(), camera->GetViewWidth(),
                                           camera->GetViewHeight(), camera->GetViewAngle()));
            } else {
                GR_Set_View(v.xview, v.yview, v.wview, v.hview, v.angle);
                DrawTheRoom(room, ViewRect(v.xview, v.yview, v.wview, v.hview, v.angle));
            }
            if (g_NewGameModel) {
                g_CameraManager.SetCurrentCamera(v.cameraId);
                if ((camera = g_CameraManager.GetCamera(v.cameraId))) camera->RunEndScript();
                g_CameraManager.SetCurrentCamera(-1);
            }
            if (ownSurface) GR_Surface_Reset_Target();
        }
        Graphics::Flush();
    } else {
        g_viewCurrent = 0;
        Graphics::Flush();
        GR_Set_Viewport(0, 0, g_ApplicationWidth, g_ApplicationHeight);
        GR_Set_View(0.0f, 0.0f, float(room->m_width), float(room->m_height), 0.0f);
        DrawTheRoom(room, VisibleRect{0, 0, float(room->m_width), float(room->m_height)});
    }

    if (inUse) GR_Surface_Reset_Target();
    if (inUse) TakeAskedWindowSize(room, w, h);
    GR_Set_Viewport(0, 0, w, h);
    GR_Set_View(0.0f, 0.0f, float(w), float(h), 0.0f);
    const float savedScaleX = g_portScaleX, savedScaleY = g_portScaleY;
    g_portScaleX = g_portScaleY = 1;
    if (postponedClear && !AppSurfaceWillCoverWindow(room, w, h)) GR_Draw_Clear(uint32_t(Window_GetColour()));
    g_visible = {0, 0, float(w), float(h)};
    Layers_DrawEventClear(room, g_visible, kPostDraw, false);
    FlushPending();

    if (GR_Surface_Stack_Depth() > 0) {
        // Unwound before the report so the next frame starts with the
        // window as its target.
        while (GR_Surface_Stack_Depth() > 0 && GR_Surface_Reset_Target()) {
        }
        g_portScaleX = savedScaleX, g_portScaleY = savedScaleY;
        return Error_Report("Unbalanced surface stack. You MUST use surface_reset_target() for each set.");
    }
    g_portScaleX = savedScaleX, g_portScaleY = savedScaleY;
    if (g_NewGameModel) GR_Draw_Set_Depth(0.0f);
    if (g_ApplicationSurfaceState.drawEnabled && inUse)
        GR_Draw_Application_Surface(g_ApplicationSurface, 0, 0, w, h, g_ViewMappingInputs.keepAspect, false, true);

    g_GuiState.pass = true;
    struct GuiPassEnd {
        ~GuiPassEnd() { g_GuiState.pass = false; }
    } guiPassEnd;
    SetGuiView();
    for (int32_t number : {kGuiBegin, kGui, kGuiEnd}) RunEventPass(room, number);
    g_GuiState.pass = false;

    if (CSprite* cursor = Sprite_Get(g_GameVariables.cursorSprite)) {
        GR_Set_Viewport(0, 0, w, h);
        GR_Set_View(0.0f, 0.0f, float(w), float(h), 0.0f);
        const bool culling = GR_Get_Sprite_Culling_Off();
        GR_Set_Sprite_Culling_Off(true);
        cursor->Draw(0.0f, float(g_IOFrame.mouseX), float(g_IOFrame.mouseY), 1.0f, 1.0f, 0.0f, 0xFFFFFF, 1.0f);
        GR_Set_Sprite_Culling_Off(culling);
    }
    g_viewCurrent = 0;
    Graphics::Flush();
    DbgOverlay_Draw();
}
