// Graphics start-up and shutdown, frame begin and end, the drawing area and
// viewport, and the 2-D view: a look-at view from z = -16000 and an
// orthographic projection whose negative height makes y grow downwards.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/gpu.h"
#include "platform/window.h"
#include "runtime/core/timing.h"
#include "runtime/data/game_image.h"
#include "runtime/gfx/display.h"
#include "runtime/gfx/matrix.h"
#include "runtime/gfx/native_texture.h"
#include "runtime/gfx/render_state.h"
#include "runtime/gfx/texture.h"
#include "runtime/gfx/vertex_batch.h"
#include "runtime/gfx/vertex_buffer.h"
#include "runtime/window/runner_block.h"

namespace {

// Keeps the frame-wide drawing state in g_frame and turns changes to it into viewports, scissors
// and matrices for the graphics layer. A caller runs GR_D3D_Init first, brackets its drawing with
// Start_Frame and End_Frame, and ends with GR_D3D_Shutdown, which empties g_frame. A change of
// view records the area and a culling rectangle beside the matrices, so sprite culling can read
// them without inverting anything. Changes of viewport or scissor flush the vertex batch first,
// because what is already batched belongs to the old setting.
constexpr float kDegToRad = 0.017453292f;

// State shared by the functions below. The viewport is remembered here because GR_Reset_Scissor
// needs it, and the view and cull rectangles must describe the same view. The primitive id is -1
// and its pointer null until GR_D3D_Init makes the texture.
struct FrameState {
    int32_t drawWidth = 0, drawHeight = 0;
    int32_t viewport[4] = {};
    ViewArea view = {0, 0, 0, 0, 0};
    CullRect cull = {0, 0, 0, 0};
    FrustumPlane frustum[6] = {};
    float depth = 0.0f;
    bool spriteCullingOff = false;
    int64_t lastPresent = 0;
    int32_t primitiveId = -1;
    GRTexture* primitive = nullptr;
};

FrameState g_frame;

// The eye sits 16000 in front of z = 0 and looks straight at it, so near 1 and far 32000 cover z
// from -15999 to 16000. The angle turns only the up vector: 0 gives (0, 1), 90 gives (-1, 0). Eye
// and target share the rectangle's centre, so the view turns about its middle.
void BuildView(float x, float y, float w, float h, float angle, Matrix& view, Matrix& projection) {
    float eye[3] = {x + w * 0.5f, y + h * 0.5f, -16000.0f};
    float target[3] = {x + w * 0.5f, y + h * 0.5f, 0.0f};
    float a = -angle * kDegToRad;
    float up[3] = {std::sin(a), std::cos(a), 0.0f};
    Matrix_Build_LookAt(view, eye, target, up);
    Matrix_Build_Projection_Ortho(projection, w, -h, 1.0f, 32000.0f);
}

void RememberViewport(int32_t x, int32_t y, int32_t w, int32_t h) {
    g_frame.viewport[0] = x, g_frame.viewport[1] = y, g_frame.viewport[2] = w, g_frame.viewport[3] = h;
}

float Length3(const float* v) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

}  // namespace

bool GR_D3D_Init(uint64_t window, int32_t width, int32_t height, uint32_t flags) {
    SharedRunnerBlock& record = *g_pRunnerBlock;
    // The window is asked only when the record has no usable client size yet; the limits below
    // depend on it.
    if (record.clientWidth <= 0 || record.clientHeight <= 0)
        PlatWindow_GetClientSize(window, record.clientWidth, record.clientHeight);
    if (width > record.clientWidth) width = record.clientWidth;
    if (height > record.clientHeight) height = record.clientHeight;
    g_frame.drawWidth = width, g_frame.drawHeight = height;
    bool result = Display_Init(window, width, height, flags);
    Matrix identity;
    Matrix_Identity(identity);
    Graphics::SetMatrix(MATRIX_WORLD, identity);
    // The table is emptied before the primitive texture is made, otherwise the new entry would go
    // with it. The id and pointer are reset with it because they refer to an entry of that table.
    GR_Texture_Free_Table();
    g_frame.primitiveId = -1;
    g_frame.primitive = nullptr;
    g_States.SetDefaults();
    GR_Reset_Render_State();
    Graphics::Clear(0, 1.0f, 0, 7);
    int32_t ww = Display_GetWindowWidth(), wh = Display_GetWindowHeight();
    if (Display_HasDevice()) {
        Graphics::Flush();
        RememberViewport(0, 0, ww, wh);
        GR_D3D_SetViewport(0, 0, ww, wh);
    }
    // The first view covers the whole window, even when the drawing area recorded above is
    // smaller.
    GR_Set_View(0.0f, 0.0f, float(ww), float(wh), 0.0f);
    if (!g_frame.primitive) {
        // White throughout, so every coordinate and filter samples 1.0; three
        // texels a side, not one: a software renderer generates its sampling
        // code apart for textures whose sides are powers of two, and the
        // shapes on it then share the code that draws the surfaces (of any
        // other size) with the same blend.
        uint8_t white[3 * 3 * 4];
        std::memset(white, 0xFF, sizeof white);
        g_frame.primitiveId = GR_Texture_Create_From_Data(3, 3, white, int32_t(sizeof white), SURFACE_RGBA8UNORM);
        g_frame.primitive = GR_Texture_Get(g_frame.primitiveId, false, false, false, true);
    }
    return result;
}

// Buffers and table textures are released while the display still exists. Native textures left
// over go last; the loop ends only because FreeTexture takes the freed one out of what FirstNative
// returns.
void GR_D3D_Shutdown() {
    VertexBuffer_ReleaseAllGPU();
    if (g_frame.primitiveId >= 0) GR_Texture_Free(g_frame.primitiveId);
    GR_Texture_Free_Table();
    Display_Shutdown();
    while (NativeTexture* native = Graphics::FirstNative()) Graphics::FreeTexture(native);
    g_frame = FrameState{};
}

bool GR_D3D_Resize() {
    Display_Reset();
    Graphics::Clear(0, 1.0f, 0, 7);
    // After the reset the GPU must be given its states again: the requested ones as a whole under
    // the new game model, the reset set otherwise.
    if (g_NewGameModel)
        g_States.ApplyAll();
    else
        GR_Reset_Render_State();
    return true;
}

void GR_Apply_Window_Size() { Display_ApplyPendingWindowSize(); }

bool Start_Frame() {
    if (!Display_HasDevice()) return false;
    Display_BeginFrame();
    return true;
}

bool End_Frame(bool show) {
    if (!Display_HasDevice()) return false;
    Display_EndFrame();
    if (show) {
        int64_t t = Timing_Now();
        Display_Present();
        // The time spent presenting, without the wait for the vertical blank: started at 1000,
        // finished at 6000 with 4000 waited, it records 1000. The wait is read after
        // Display_Present, which is the call being measured.
        g_frame.lastPresent = Timing_Now() - Display_Timing().lastVBlankWait - t;
    } else {
        // A frame that isn't shown still ends on the GPU and is still paced, so skipping the
        // present doesn't let the loop run free.
        PlatGpu_EndFrame(false);
        Display_VSyncPace();
        g_frame.lastPresent = 0;
    }
    return true;
}

void GR_Set_Drawing_Area(int32_t width, int32_t height) {
    const SharedRunnerBlock& record = *g_pRunnerBlock;
    if (record.clientWidth > 0 && width > record.clientWidth) width = record.clientWidth;
    if (record.clientHeight > 0 && height > record.clientHeight) height = record.clientHeight;
    // The comparison comes after the limits: in a 1280x720 client, asking for 1920x1080 twice does
    // nothing the second time. An unchanged size also leaves the current view and viewport as they
    // are.
    if (width == g_frame.drawWidth && height == g_frame.drawHeight) return;
    g_frame.drawWidth = width, g_frame.drawHeight = height;
    if (Display_HasDevice()) {
        Graphics::Flush();
        RememberViewport(0, 0, width, height);
        GR_D3D_SetViewport(0, 0, width, height);
    }
    GR_Set_View(0.0f, 0.0f, float(width), float(height), 0.0f);
}

void GR_Get_Drawing_Area(int32_t& width, int32_t& height) {
    width = g_frame.drawWidth;
    height = g_frame.drawHeight;
}

void GR_Set_Viewport(int32_t x, int32_t y, int32_t w, int32_t h) {
    if (!Display_HasDevice()) return;
    Graphics::Flush();
    RememberViewport(x, y, w, h);
    GR_D3D_SetViewport(x, y, w, h);
}

void GR_Set_Scissor(int32_t x, int32_t y, int32_t w, int32_t h) {
    if (!Display_HasDevice()) return;
    // What the batch holds was drawn under the scissor before.
    Graphics::Flush();
    // A negative size becomes an empty rectangle. The scissor isn't kept in g_frame.
    GR_D3D_SetScissor(x, y, std::max(w, 0), std::max(h, 0));
}

void GR_Reset_Scissor() {
    if (!Display_HasDevice()) return;
    Graphics::Flush();
    // Lifting the cut means a scissor equal to the remembered viewport, so a viewport set without
    // RememberViewport would leave this rectangle out of date.
    GR_D3D_SetScissor(g_frame.viewport[0], g_frame.viewport[1], g_frame.viewport[2], g_frame.viewport[3]);
}

void GR_Set_View(float x, float y, float w, float h, float angle) {
    g_frame.view = ViewArea{x, y, w, h, angle};
    GR_Set_View_Bounds(x, y, w, h, angle);
    Matrix view, projection;
    BuildView(x, y, w, h, angle, view, projection);
    Graphics::SetMatrices(nullptr, &view, &projection);
}

void GR_Set_Ortho_View(float x, float y, float w, float h, float angle) {
    Matrix view, projection;
    BuildView(x, y, w, h, angle, view, projection);
    Graphics::SetMatrix(MATRIX_VIEW, view);
    Graphics::SetMatrix(MATRIX_PROJECTION, projection);
    // The recorded view area and cull rectangle still describe the previous view, so culling
    // against them could drop visible sprites. The flag stays on until GR_Set_Sprite_Culling_Off
    // clears it or shutdown resets the state.
    g_frame.spriteCullingOff = true;
}

// Finds the upright rectangle around the turned view, about the same centre. For 100x50 at 90
// degrees, W is 50 and H is 100, so the bounds run from x + 25 to x + 75 and from y - 25 to y +
// 75. An unturned view skips the trigonometry and gets a margin of just under one unit.
void GR_Set_View_Bounds(float x, float y, float w, float h, float angle) {
    if (std::fabs(angle) < 0.001f) {
        g_frame.cull = CullRect{x - 0.999f, y - 0.999f, x + w + 0.999f, y + h + 0.999f};
        return;
    }
    float s = std::fabs(std::sin(angle * kDegToRad)), c = std::fabs(std::cos(angle * kDegToRad));
    float W = c * w + s * h, H = s * w + c * h;
    g_frame.cull = CullRect{x + (w - W) / 2, y + (h - H) / 2, x + (w + W) / 2, y + (h + H) / 2};
}

void GR_Set_View_From_Matrices(const Matrix& view, const Matrix& projection, const Matrix* inverseView,
                               const Matrix* inverseViewProjection) {
    // A non-zero element here makes w depend on depth, which is a perspective projection. No
    // single rectangle fits it, so the whole room stands for the view; sizes below 1 become 1.
    if (projection.m[11] != 0.0f) {
        int32_t rw = 1, rh = 1;
        g_DisplayServices.roomSize(rw, rh);
        if (rw <= 0) rw = 1;
        if (rh <= 0) rh = 1;
        g_frame.view = ViewArea{0.0f, 0.0f, float(rw), float(rh), 0.0f};
        GR_Set_View_Bounds(0.0f, 0.0f, float(rw), float(rh), 0.0f);
        return;
    }
    Matrix vinv, q;
    if (inverseView) {
        vinv = *inverseView;
    } else {
        vinv = view;
        Matrix_Invert(vinv);
    }
    if (inverseViewProjection) {
        q = *inverseViewProjection;
    } else {
        Matrix_Multiply(q, view, projection);
        Matrix_Invert(q);
    }
    // A row of the inverse is the world vector for one clip unit, and clip space is two units
    // wide: a row of length 320 gives a width of 640.
    float width = 2.0f * Length3(&q.m[0]);
    float height = 2.0f * Length3(&q.m[4]);
    float x = vinv.m[12] - width / 2.0f;
    float y = vinv.m[13] - height / 2.0f;
    const float* r1 = &q.m[4];
    float n = Length3(r1);
    float ratio = r1[1] / n;
    // Rounding can push the ratio just past 1, where acos would return NaN.
    if (ratio < -1.0f) ratio = -1.0f;
    if (ratio > 1.0f) ratio = 1.0f;
    double a = std::acos(double(ratio));
    const double pi2 = 6.283185307179586;
    // acos covers only 0 to 180 degrees, so the sign of x picks the other half: a row pointing
    // along (1, 0) gives 90, along (-1, 0) gives 270.
    if (r1[0] / n < 0.0f) a = pi2 - a;
    float angle = float(a / pi2 * 360.0);
    g_frame.view = ViewArea{x, y, width, height, angle};
    GR_Set_View_Bounds(x, y, width, height, angle);
}

ViewArea GR_Get_View_Area() { return g_frame.view; }
CullRect GR_Get_View_Cull() { return g_frame.cull; }

const FrustumPlane* GR_Get_View_Frustum() {
    // The planes are worked out again only after the matrices have changed; otherwise the stored
    // ones are returned. The pointer refers to g_frame, so a later call may change what it shows.
    if (!Graphics::TakeFrustumDirty()) return g_frame.frustum;
    const TransformBlock& t = Graphics::CurrentTransform();
    Matrix m;
    Matrix_Multiply(m, t.view, t.projection);
    auto col = [&](int k, float out[4]) {
        for (int r = 0; r < 4; ++r) out[r] = m.m[4 * r + k];
    };
    float c0[4], c1[4], c2[4], c3[4];
    col(0, c0), col(1, c1), col(2, c2), col(3, c3);
    float planes[6][4];
    for (int i = 0; i < 4; ++i) {
        // With row vectors, column k of the product gives clip coordinate k. Left is x >= -w,
        // hence w + x >= 0, and the others follow the same way; near is z >= 0 alone because depth
        // starts at 0. Points inside give a value of zero or more for each plane.
        planes[0][i] = c3[i] + c0[i];
        planes[1][i] = c3[i] - c0[i];
        planes[2][i] = c3[i] - c1[i];
        planes[3][i] = c3[i] + c1[i];
        planes[4][i] = c2[i];
        planes[5][i] = c3[i] - c2[i];
    }
    for (int p = 0; p < 6; ++p) {
        // Only the normal's three parts set the length, but d is divided too, so the plane
        // equation gives true distances. A zero normal is left undivided.
        float length = Length3(planes[p]);
        if (length != 0.0f)
            for (float& v : planes[p]) v /= length;
        g_frame.frustum[p] = FrustumPlane{planes[p][0], planes[p][1], planes[p][2], planes[p][3]};
    }
    return g_frame.frustum;
}

float GR_Clamp_Depth(float depth) {
    if (depth < -16000.0f) return -16000.0f;
    if (depth > 16000.0f) return 16000.0f;
    return depth;
}

void GR_Draw_Set_Depth(float depth) { g_frame.depth = GR_Clamp_Depth(depth); }
void GR_Draw_Set_Depth_Unclamped(float depth) { g_frame.depth = depth; }
float GR_Draw_Get_Depth() { return g_frame.depth; }
bool GR_Get_Sprite_Culling_Off() { return g_frame.spriteCullingOff; }
void GR_Set_Sprite_Culling_Off(bool off) { g_frame.spriteCullingOff = off; }
int64_t GR_Last_Present_Time() { return g_frame.lastPresent; }
NativeTexture* GR_Primitive_Texture() { return g_frame.primitive ? g_frame.primitive->native : nullptr; }
int32_t GR_Primitive_Texture_Id() { return g_frame.primitiveId; }
