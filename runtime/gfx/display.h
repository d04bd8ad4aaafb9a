// The display: the GPU context of the game window (the "device"), the
// window's framebuffer (the "swap chain"), presenting a frame with its pacing,
// window-mode changes, rebuilding after a lost context, and the graphics
// start-up, frame begin/end, drawing area, viewport and the 2-D view.
//
// Every frame is drawn into the screen texture (a render target of window
// size); presenting copies it onto the window's framebuffer with one textured
// strip and swaps. Errors of the GPU layer go through GR_D3D_CheckHResult.
#pragma once

#include <cstdint>

struct Matrix;

// The window record is the host's runner block (client size, focus,
// fullscreen requested and in effect); the pending size of a user resize,
// its countdown and the resizing flag are the window services' and the
// main loop's (runtime/host window_services.h, run_tick.h).

// Option flags of the display (the game header's word): bit 0 fullscreen,
// bit 1 vsync, bit 3 texture interpolation, bit 4 application-surface
// scaling, 0x4000 show the window once at the first present.
uint32_t Display_Flags();

bool GR_D3D_CreateDevice();
void GR_D3D_CreateSwapChain(uint64_t window, int32_t width, int32_t height, uint32_t flags);
bool Display_Init(uint64_t window, int32_t width, int32_t height, uint32_t flags);
bool Display_Present();
// Until this frame is presented, what is drawn into the screen stays inside
// the rectangle (x, y, w, h) of it, and the rest keeps the last frame's
// pixels; none while the screen stands for a copy not made yet. True when
// the frame is limited.
bool Display_LimitFrameTo(int32_t x, int32_t y, int32_t w, int32_t h);
bool Display_VSyncPace();
void Display_BeginFrame();
void Display_EndFrame();
bool Display_Reset();
void Display_ApplyWindowMode();
void Display_ApplyPendingWindowSize();
void Display_DeviceLost();
void Display_Shutdown();
bool Display_HasDevice();
bool Display_DeviceReady();
// Counts device creations; GPU objects made for an older one are stale.
int32_t Display_DeviceGeneration();
// The feature level the device answers to, as 0xMM00 (0xB000 for 11_0).
int32_t Display_FeatureLevel();

// Reports a failed GPU call (status below 0) once, unless the device is lost.
void GR_D3D_CheckHResult(int32_t status, const char* call, const char* file, int32_t line);
void GR_D3D_SetViewport(int32_t x, int32_t y, int32_t w, int32_t h);
void GR_D3D_SetScissor(int32_t x, int32_t y, int32_t w, int32_t h);
// The viewport set last through GR_D3D_SetViewport.
void GR_D3D_GetViewport(int32_t& x, int32_t& y, int32_t& w, int32_t& h);

int32_t Display_GetWidth();
int32_t Display_GetHeight();
int32_t Display_GetWindowWidth();
int32_t Display_GetWindowHeight();
int32_t Display_GetSwapChainWidth();
int32_t Display_GetSwapChainHeight();
// The GPU context standing for the device (null without one), as an opaque handle.
void* Display_GetDeviceHandle();
void Display_SetAntialias(int32_t level);
int32_t Display_GetAntialias();
int32_t Display_GetAntialiasSupport();
void Display_SetVSync(bool on);

// Pacing inputs written by the main loop.
struct DisplayTiming {
    float refreshRate = 60.0f;
    float compositorRate = 60.0f;
    int32_t gameSpeed = 60;
    bool vsync = true;
    bool sleepTiming = false;
    bool sleepFallback = false;
    int32_t vsyncInterval = 1;
    int64_t frameError = 0;
    int64_t currentStamp = -1, previousStamp = -1;
    int64_t lastVBlankWait = 0;
    // The game ends with this frame: it is presented at once, since no
    // frame follows for a wait to pace.
    bool lastFrame = false;
};
DisplayTiming& Display_Timing();

// Graphics start-up, frames and views.
bool GR_D3D_Init(uint64_t window, int32_t width, int32_t height, uint32_t flags);
void GR_D3D_Shutdown();
bool GR_D3D_Resize();
void GR_Apply_Window_Size();
bool Start_Frame();
bool End_Frame(bool show);
void GR_Set_Drawing_Area(int32_t width, int32_t height);
void GR_Get_Drawing_Area(int32_t& width, int32_t& height);
void GR_Set_Viewport(int32_t x, int32_t y, int32_t w, int32_t h);
// Cuts what is drawn into the target from now on to a rectangle of its pixels
// (rows from the top); a viewport set, or GR_Reset_Scissor, lifts the cut.
void GR_Set_Scissor(int32_t x, int32_t y, int32_t w, int32_t h);
void GR_Reset_Scissor();
void GR_Set_View(float x, float y, float w, float h, float angle);
void GR_Set_Ortho_View(float x, float y, float w, float h, float angle);
void GR_Set_View_From_Matrices(const Matrix& view, const Matrix& projection, const Matrix* inverseView,
                               const Matrix* inverseViewProjection);
void GR_Set_View_Bounds(float x, float y, float w, float h, float angle);
struct ViewArea {
    float x, y, w, h, angle;
};
ViewArea GR_Get_View_Area();
struct CullRect {
    float left, top, right, bottom;
};
CullRect GR_Get_View_Cull();
struct FrustumPlane {
    float a, b, c, d;
};
// Left, right, top, bottom, near, far.
const FrustumPlane* GR_Get_View_Frustum();
float GR_Clamp_Depth(float depth);
void GR_Draw_Set_Depth(float depth);
// The depth as given, without the clamping of GR_Draw_Set_Depth (gpu_set_depth).
void GR_Draw_Set_Depth_Unclamped(float depth);
float GR_Draw_Get_Depth();
bool GR_Get_Sprite_Culling_Off();
void GR_Set_Sprite_Culling_Off(bool off);
int64_t GR_Last_Present_Time();
struct NativeTexture;
NativeTexture* GR_Primitive_Texture();
int32_t GR_Primitive_Texture_Id();

// What the display asks of the modules above the graphics back end. Every
// entry starts at the neutral behaviour beside it until its owner fills it
// at install.
struct DisplayServices {
    // Every surface freed, before the device goes (no surfaces: nothing).
    void (*freeAllSurfaces)() = [] {};
    // The window's messages pumped while the display waits (none).
    void (*pumpMessages)() = [] {};
    // Spare time while waiting for the present, to spend on other work (none).
    void (*idleWork)(int64_t budgetMicroseconds) = [](int64_t) {};
    // The current room's size (no room: the sizes stay as given).
    void (*roomSize)(int32_t& width, int32_t& height) = [](int32_t&, int32_t&) {};
};
extern DisplayServices g_DisplayServices;

// A fault written on the debug console.
void Graphics_LogMessage(const char* text);
// A shader's compile error raised with its text as it stands.
void Graphics_RaiseShaderError(const char* shaderName, int32_t stage, const char* text);

// What the graphics back end asks of the program around it. Every entry
// starts at a working default; the host puts in its own at install.
struct GraphicsServices {
    // A fault the user must see (a failed call, a texture too large): a
    // message box. The default writes the text on the debug console.
    void (*showMessage)(const char* text) = Graphics_LogMessage;
    // A shader that failed to compile (stage 0 vertex, 1 pixel), reported
    // when it is first used; the program names the shader and its stage.
    void (*shaderError)(const char* shaderName, int32_t stage, const char* text) = Graphics_RaiseShaderError;
    // Whether the view being drawn is a plain two-dimensional one (no
    // current camera, or one whose matrices only move and scale): tiles can
    // cover its rectangle. A turned or perspective camera shows other parts
    // of the room, and a tiled image is then drawn once.
    bool (*plainView)() = [] { return true; };
};
extern GraphicsServices g_GraphicsServices;
