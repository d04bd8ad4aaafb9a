// The display: the GPU context of the game window, the window's framebuffer,
// present with frame pacing, window modes and rebuilding after a lost context.
//
// The context stands for the device of the Parts above, the window's
// framebuffer for its swap chain. There is no separate wait for the vertical
// blank on this GPU layer: pacing sleeps, and the swap interval carries the
// vsync setting. The feature level answered is the one whose texture limit
// the context meets (11_0 for 16384).
#include "runtime/gfx/display.h"
#include "runtime/gfx/shader.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/display.h"
#include "platform/gl_context.h"
#include "platform/gpu.h"
#include "platform/window.h"
#include "runtime/core/service_census.h"
#include "runtime/core/timing.h"
#include "runtime/gfx/matrix.h"
#include "runtime/gfx/native_texture.h"
#include "runtime/gfx/render_state.h"
#include "runtime/gfx/state_manager.h"
#include "runtime/gfx/vertex_batch.h"
#include "runtime/script/console_log.h"
#include "runtime/window/runner_block.h"
#include "runtime/window/window_services.h"

namespace {

struct DisplayState {
    uint64_t window = 0;
    PlatGLContext* context = nullptr;
    bool hasDevice = false;
    bool deviceReady = false;
    bool deviceLostReported = false;
    bool swapChain = false;
    int32_t generation = 0;
    int32_t featureLevel = 0;
    uint32_t flags = 0;
    int32_t swapWidth = 0, swapHeight = 0;
    int32_t windowWidth = 0, windowHeight = 0;
    int32_t displayWidth = 0, displayHeight = 0;
    int32_t savedWidth = -1, savedHeight = -1;
    int32_t rememberedWidth = -1, rememberedHeight = -1;
    bool started = false;
    bool firstShow = true;
    bool frameOpen = false;
    int32_t antialiasSupport = 0;
    int32_t antialias = 0;
    int32_t swapInterval = -2;
    int32_t viewport[4] = {};
    bool keepPosition = false;
};

DisplayState g_display;
DisplayTiming g_timing;

int32_t FeatureLevelFor(int32_t maxTextureSize) {
    if (maxTextureSize >= 16384) return 0xB000;
    if (maxTextureSize >= 8192) return 0xA000;
    if (maxTextureSize >= 4096) return 0x9300;
    return 0x9100;
}

int32_t MaxTextureSizeFor(int32_t featureLevel) {
    if (featureLevel >= 0xB000) return 16384;
    if (featureLevel >= 0xA000) return 8192;
    if (featureLevel == 0x9300) return 4096;
    return 2048;
}

bool IsSoftwareRenderer(const char* renderer) {
    return std::strstr(renderer, "llvmpipe") || std::strstr(renderer, "softpipe") ||
           std::strstr(renderer, "swrast") || std::strstr(renderer, "lavapipe");
}

void PumpMessages(int times) {
    for (int i = 0; i < times; ++i)
        g_DisplayServices.pumpMessages();
}

void BindBackBuffer() {
    PlatGpuTexture* none[4] = {};
    PlatGpu_SetRenderTargets(none, nullptr);
}

// Copies the screen texture onto the window's framebuffer with one strip.
void BlitScreen() {
    NativeTexture* screen = Graphics::ScreenTexture();
    // The screen texture stands for a copy not made yet: the window takes
    // the pixels from where they are.
    if (NativeTexture* source = Graphics::PendingScreenSource()) screen = source;
    // A screen nothing drew to yet shows what its new storage holds.
    else if (screen && !screen->resources) Graphics::PrepareTexture(screen, true, -1);
    // A single-sampled screen goes to the window as a framebuffer copy, the
    // cheapest full-window pass there is.
    if (screen && screen->resources && screen->resources->texture && !screen->resources->multisampled) {
        Graphics::Flush();
        PlatGpu_CopyTexture(screen->resources->texture, nullptr, g_display.swapWidth, g_display.swapHeight);
        return;
    }
    Graphics::PushRenderTarget();
    for (int32_t slot = 0; slot < 4; ++slot) Graphics::SetRenderTarget(slot, nullptr);
    Matrix world, view, projection, identity;
    Graphics::GetMatrix(MATRIX_WORLD, world);
    Graphics::GetMatrix(MATRIX_VIEW, view);
    Graphics::GetMatrix(MATRIX_PROJECTION, projection);
    Matrix_Identity(identity);
    Graphics::SetMatrices(&identity, &identity, &identity);
    StateManager::PushStates();
    StateManager::SetRenderState(RS_BLENDENABLE, 0);
    StateManager::SetRenderState(RS_COLORWRITEENABLE, 15);
    StateManager::SetRenderState(RS_ALPHATESTENABLE, 0);
    StateManager::SetRenderState(RS_CULLMODE, 0);
    StateManager::SetRenderState(RS_ZTESTENABLE, 0);
    GR_D3D_SetViewport(0, 0, g_display.swapWidth, g_display.swapHeight);
    auto* v =
        static_cast<Vertex24*>(Graphics::AllocVerts(PRIM_TRIANGLESTRIP, screen, VertexKind::Textured, 4));
    v[0] = Vertex24{0.0f, 1.0f, 0xFFFFFFFFu, -1.0f, -1.0f, 0.0f};
    v[1] = Vertex24{0.0f, 0.0f, 0xFFFFFFFFu, -1.0f, 1.0f, 0.0f};
    v[2] = Vertex24{1.0f, 1.0f, 0xFFFFFFFFu, 1.0f, -1.0f, 0.0f};
    v[3] = Vertex24{1.0f, 0.0f, 0xFFFFFFFFu, 1.0f, 1.0f, 0.0f};
    Graphics::Flush();
    Graphics::SetMatrices(&world, &view, &projection);
    StateManager::PopStates();
    StateManager::SetRenderState(RS_BLENDENABLE, 1);
    GR_D3D_SetViewport(0, 0, g_display.windowWidth, g_display.windowHeight);
    Graphics::PopRenderTarget();
}

void ReleaseEverything() {
    Graphics::FreeDefaultTextures();
    Graphics::FreeBatchResources();
    // The game's shaders keep their uniform values and handles; only the programs go.
    NativeShader_ReleaseAll();
    for (NativeTexture* native = Graphics::FirstNative(); native; native = native->next)
        Graphics::ReleaseTextureResources(native);
    StateManager::ReleaseAll();
}

void SetSwapInterval(int32_t interval) {
    if (interval == g_display.swapInterval) return;
    PlatGL_SetSwapInterval(interval);
    g_display.swapInterval = interval;
}

}  // namespace

uint32_t Display_Flags() { return g_display.flags; }
DisplayTiming& Display_Timing() { return g_timing; }
void Graphics_LogMessage(const char* text) {
    size_t length = std::strlen(text);
    Log_Debug(length && text[length - 1] == '\n' ? "%s" : "%s\n", text);
}

GraphicsServices g_GraphicsServices;
const bool g_graphicsServicesListed = (ServiceCensus_Add("GraphicsServices", g_GraphicsServices), true);
DisplayServices g_DisplayServices;
const bool g_displayServicesListed = (ServiceCensus_Add("DisplayServices", g_DisplayServices), true);
bool Display_HasDevice() { return g_display.hasDevice; }
bool Display_DeviceReady() { return g_display.deviceReady; }
int32_t Display_DeviceGeneration() { return g_display.generation; }
int32_t Display_FeatureLevel() { return g_display.featureLevel; }

void GR_D3D_CheckHResult(int32_t status, const char* call, const char* file, int32_t line) {
    if (status >= 0 || g_display.deviceLostReported) return;
    const char* name = file ? std::strrchr(file, '/') : nullptr;
    if (!name) name = file ? file : "";
    char text[1024];
    int n = std::snprintf(text, sizeof text, "Win32 function failed: HRESULT: 0x%x\n\nCall: %s at line %d in file %s",
                          uint32_t(status), call ? call : "", line, name);
    if (status == kPlatGpuDeviceRemoved) {
        g_display.deviceLostReported = true;
        // This layer cannot tell a further reason: the removal is its own reason.
        int32_t reason = kPlatGpuDeviceRemoved;
        if (n > 0 && size_t(n) < sizeof text)
            std::snprintf(text + n, sizeof text - size_t(n), "\nDevice lost - reason: 0x%x\n", uint32_t(reason));
        if (reason == kPlatGpuDeviceRemoved) {
            Log_Debug("%s", text);
            return;
        }
    }
    g_GraphicsServices.showMessage(text);
}

bool GR_D3D_CreateDevice() {
    g_display.deviceLostReported = false;
    g_display.hasDevice = false;
    PlatGLContext* context = g_display.window ? PlatGL_CreateContext(g_display.window) : nullptr;
    if (context && !PlatGpu_Init()) {
        PlatGL_DestroyContext(context);
        context = nullptr;
    }
    if (!context) {
        GR_D3D_CheckHResult(kPlatGpuFail, "", __FILE__, __LINE__);
        return false;
    }
    g_display.context = context;
    g_display.hasDevice = true;
    ++g_display.generation;
    g_display.swapInterval = -2;
    g_display.featureLevel = FeatureLevelFor(PlatGpu_MaxTextureSize());
    Log_Debug(IsSoftwareRenderer(PlatGpu_Renderer()) ? "DirectX11: Using warp device\n"
                                                     : "DirectX11: Using hardware device\n");
    return true;
}

void GR_D3D_CreateSwapChain(uint64_t window, int32_t width, int32_t height, uint32_t flags) {
    g_display.window = window;
    g_display.flags = flags;
    g_display.windowWidth = g_display.swapWidth = width;
    g_display.windowHeight = g_display.swapHeight = height;
    if (!g_display.hasDevice) return;
    if (g_display.swapChain) {
        Log_Debug("Resizing swap chain...\n");
        g_DisplayResizing = true;
        BindBackBuffer();
        PlatWindow_SetFullscreen(window, g_pRunnerBlock->fullscreenRequested != 0);
        g_pRunnerBlock->fullscreenInEffect = g_pRunnerBlock->fullscreenRequested;
        g_DisplayResizing = false;
    } else {
        PlatRect bounds;
        if (PlatDisplay_Bounds(PlatDisplay_Primary(), bounds)) {
            g_display.displayWidth = bounds.right;
            g_display.displayHeight = bounds.bottom;
        }
        if (g_pRunnerBlock->fullscreenRequested) PlatWindow_SetFullscreen(window, true);
        g_pRunnerBlock->fullscreenInEffect = g_pRunnerBlock->fullscreenRequested;
        g_display.swapChain = true;
    }
    // An offscreen window's drawable stays at the size it was made at.
    if (!PlatGL_FitDrawable(g_display.context, width, height))
        Log_Debug("The window's drawable keeps its size: no other could be made\n");
    PlatGpu_SetWindowSize(width, height);
    BindBackBuffer();
    GR_D3D_SetViewport(0, 0, width, height);
    const float black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    PlatGpu_Clear(1, black, 1.0f, 0);
    // A new or resized swap chain starts black: whatever the window showed is gone.
    PlatGpu_ForgetWindowPicture();
    g_PendingWindowWidth = g_PendingWindowHeight = -1;
}

bool Display_Init(uint64_t window, int32_t width, int32_t height, uint32_t flags) {
    g_display.window = window;
    SharedRunnerBlock& record = *g_pRunnerBlock;
    bool fullscreen = g_display.started ? record.fullscreenRequested != 0 : (flags & 1) != 0;
    g_display.started = true;
    if (fullscreen) {
        PlatRect bounds;
        if (PlatDisplay_Bounds(PlatDisplay_Primary(), bounds)) {
            g_display.savedWidth = width, g_display.savedHeight = height;
            width = bounds.right - bounds.left;
            height = bounds.bottom - bounds.top;
        }
        record.clientWidth = width, record.clientHeight = height;
        record.fullscreenRequested = record.fullscreenInEffect = 1;
    } else {
        record.fullscreenRequested = record.fullscreenInEffect = 0;
    }
    g_display.antialias = 0;
    g_timing.vsync = (flags & 2) != 0;
    if (GR_D3D_CreateDevice()) {
        GR_D3D_CreateSwapChain(window, width, height, flags);
        Graphics::SetMaxTextureSize(MaxTextureSizeFor(g_display.featureLevel));
        Graphics::RecreateDefaultTextures();
        Graphics::CreateBuiltInShaders();
        NativeShader_RecreateAll();
        StateManager::SetDirty(StateManager::DIRTY_ALL);
        g_display.deviceReady = true;
    } else {
        g_display.flags = flags;
        g_display.windowWidth = g_display.swapWidth = width;
        g_display.windowHeight = g_display.swapHeight = height;
    }
    GR_Texture_Set_Interpolation((flags & 8) != 0);
    g_display.antialiasSupport = 0;
    if (g_display.hasDevice) {
        int32_t colour = PlatGpu_MaxSamples(PlatGpuFormat::RGBA8);
        int32_t depth = PlatGpu_MaxSamples(PlatGpuFormat::Depth24Stencil8);
        for (int32_t count : {2, 4, 8, 16})
            if (count <= colour && count <= depth) g_display.antialiasSupport |= count;
    }
    return true;
}

bool Display_VSyncPace() {
    g_timing.previousStamp = g_timing.currentStamp;
    int64_t now = Timing_Now();
    // Nothing was presented before this frame: there is nothing to pace it against.
    bool first = g_timing.currentStamp == -1;
    if (first) g_timing.currentStamp = now;
    int64_t frameTime = g_timing.gameSpeed > 0 ? int64_t(1000000 / g_timing.gameSpeed) : 16666;
    float refreshPeriod = 1000000.0f / (g_timing.refreshRate > 0.0f ? g_timing.refreshRate : 60.0f);
    bool result;
    // A wait that input ends begins the next frame early within its period:
    // its stamp is the deadline it would have woken at, so the frames after
    // it keep their deadlines and the rate counts the same frames. The input
    // may end only the wait after this frame's own deadline, so no period
    // holds two frames.
    bool cut = false;
    int64_t deadline = 0;
    if (g_WindowSizeCountdown == 1) {
        result = false;
    } else if (g_timing.vsyncInterval < 1 || first) {
        result = true;
    } else if (now - g_timing.currentStamp - g_timing.frameError >= frameTime) {
        result = true;
    } else {
        float budgetF = float(frameTime - 1500 - (now - g_timing.currentStamp) + g_timing.frameError);
        int64_t budget = int64_t(budgetF);
        if (budget < 0) budget = 0;
        if (budget > 1000000) budget = 1000000;
        // The idle work spends part of the wait; the sleep ends at the same
        // deadline whatever it took.
        deadline = Timing_Now() + budget;
        g_DisplayServices.idleWork(budget);
        // This sleep is the wait for the vertical blank: the GPU layer has no
        // other, and a swap does not always wait (an offscreen window never
        // does). So pacing never falls back to the swap alone.
        cut = Timing_SleepUntilInput(deadline, g_timing.previousStamp);
        result = false;
    }
    int64_t t = cut ? deadline : Timing_Now();
    g_timing.currentStamp = t;
    if (g_timing.previousStamp != -1) {
        int64_t error = g_timing.previousStamp + g_timing.frameError - t + frameTime;
        int64_t bound = int64_t(refreshPeriod);
        if (error < -bound) error = -bound;
        if (error > bound) error = bound;
        g_timing.frameError = error;
    }
    return result;
}

bool Display_LimitFrameTo(int32_t x, int32_t y, int32_t w, int32_t h) {
    if (!g_display.hasDevice || !g_display.frameOpen || Graphics::PendingScreenSource()) return false;
    const NativeTexture* screen = Graphics::ScreenTexture();
    if (!screen || !screen->resources || !screen->resources->texture) return false;
    PlatGpu_LimitDrawing(screen->resources->texture, x, y, w, h);
    return true;
}

bool Display_Present() {
    if (!g_display.hasDevice) return true;
    if (g_display.firstShow) {
        PlatWindow_Show(g_display.window);
        PumpMessages((g_display.flags & 0x4000) ? 1 : 10);
        g_display.firstShow = false;
    }
    BlitScreen();
    // A frame that repeated the last one drew nothing: the window still
    // shows that picture and is not presented again; the frame is paced all
    // the same.
    const bool kept = PlatGpu_EndFrame(true);
    g_timing.lastVBlankWait = 0;
    if (g_WindowSizeCountdown != 1) {
        if (!g_timing.sleepTiming && !g_timing.sleepFallback) {
            // The pacing frees the swap from the refresh only when no vsync
            // interval is asked for, and then always: the interval is known
            // before the wait. So the frame goes to the window as soon as it
            // is drawn, and the wait after it fills the rest of the frame's
            // period; waiting first would show every frame most of a period
            // late. The frames' deadlines and stamps stay where they were.
            if (!kept) {
                SetSwapInterval(g_timing.vsyncInterval == 0 ? 0 : 1);
                PlatGL_SwapBuffers(g_display.context);
            }
            int64_t start = Timing_Now();
            if (!g_timing.lastFrame) Display_VSyncPace();
            g_timing.lastVBlankWait = Timing_Now() - start;
        } else if (!kept) {
            // Under the sleep timing method the tick's wait before the next
            // frame paces this one, drawn or kept: the frame goes out now.
            SetSwapInterval(g_timing.vsync ? 1 : 0);
            PlatGL_SwapBuffers(g_display.context);
        }
    }
    // A lost context is noticed where a lost device shows: at the present.
    if (PlatGL_ContextLost(g_display.context)) {
        Display_DeviceLost();
        return true;
    }
    int32_t modeRate = PlatDisplay_RefreshRate(PlatDisplay_Primary());
    if (modeRate > 0) {
        g_timing.compositorRate = float(modeRate);
        float larger = std::fmax(float(modeRate), g_timing.refreshRate);
        float smaller = std::fmin(float(modeRate), g_timing.refreshRate);
        if (smaller > 0.0f && larger / smaller > 1.01f) g_timing.refreshRate = float(modeRate);
    }
    if (g_timing.compositorRate <= g_timing.refreshRate) g_timing.refreshRate = g_timing.compositorRate;
    return true;
}

void Display_BeginFrame() {
    if (g_display.frameOpen || !g_display.hasDevice) return;
    Graphics::UnbindAllTextures();
    Graphics::SetRenderTarget(0, Graphics::ScreenTexture());
    g_display.frameOpen = true;
    PlatGpu_BeginFrame();
}

void Display_EndFrame() {
    if (!g_display.frameOpen) return;
    if (g_display.hasDevice) {
        Graphics::Flush();
        Graphics::ResetFrameStats();
    }
    g_display.frameOpen = false;
}

bool Display_Reset() {
    Display_ApplyWindowMode();
    return true;
}

void Display_ApplyWindowMode() {
    SharedRunnerBlock& w = *g_pRunnerBlock;
    int32_t& pendingW = g_PendingWindowWidth;
    int32_t& pendingH = g_PendingWindowHeight;
    g_timing.sleepFallback = false;
    bool wasFullscreen = w.fullscreenInEffect != 0;
    if (!w.fullscreenRequested && g_display.savedWidth != -1) {
        if (pendingW == -1) pendingW = g_display.savedWidth, pendingH = g_display.savedHeight;
        g_display.savedWidth = g_display.savedHeight = -1;
        wasFullscreen = true;
    }
    bool stay = w.fullscreenRequested && wasFullscreen;
    bool pending = pendingW != -1;
    int32_t targetW = pending && !stay ? pendingW : g_display.windowWidth;
    int32_t targetH = pending && !stay ? pendingH : g_display.windowHeight;
    bool same = stay || (targetW == g_display.windowWidth && targetH == g_display.windowHeight);
    if (same) g_display.keepPosition = true;
    if (!w.fullscreenRequested) {
        if (wasFullscreen) PlatWindow_SetFullscreen(g_display.window, false);
        if (!pending && !same && g_display.rememberedWidth != -1)
            w.clientWidth = g_display.rememberedWidth, w.clientHeight = g_display.rememberedHeight;
    } else if (!stay) {
        PlatRect bounds;
        if (PlatDisplay_Bounds(PlatDisplay_Primary(), bounds)) {
            int32_t mw = bounds.right - bounds.left, mh = bounds.bottom - bounds.top;
            g_display.windowWidth = w.clientWidth = g_display.displayWidth = mw;
            g_display.windowHeight = w.clientHeight = g_display.displayHeight = mh;
        }
    }
    if (!w.fullscreenRequested && pending && !stay) {
        g_display.windowWidth = pendingW;
        g_display.windowHeight = pendingH;
    }
    if (w.fullscreenRequested) {
        if (pending && !stay) g_display.rememberedWidth = pendingW, g_display.rememberedHeight = pendingH;
        if (!g_display.keepPosition) Log_Debug("Resizing fullscreen window...");
        GR_D3D_CreateSwapChain(g_display.window, g_display.windowWidth, g_display.windowHeight, g_display.flags);
    } else {
        if (pending) g_display.rememberedWidth = pendingW, g_display.rememberedHeight = pendingH;
        if (!same && g_display.rememberedWidth != -1) {
            w.clientWidth = g_display.windowWidth = g_display.rememberedWidth;
            w.clientHeight = g_display.windowHeight = g_display.rememberedHeight;
        }
        int32_t width = g_display.windowWidth, height = g_display.windowHeight;
        GR_D3D_CreateSwapChain(g_display.window, width, height, g_display.flags);
        if (!g_display.keepPosition) Log_Debug("Resizing window...");
        PlatWindow_SetClientSize(g_display.window, width, height);
        g_WindowResized = true;
    }
    g_display.keepPosition = false;
    Graphics::RecreateScreenTexture();
    GR_Set_Drawing_Area(g_display.windowWidth, g_display.windowHeight);
    Graphics::Clear(0, 1.0f, 0, 7);
    if (!stay) pendingW = pendingH = -1;
}

void Display_ApplyPendingWindowSize() {
    SharedRunnerBlock& w = *g_pRunnerBlock;
    if (w.fullscreenRequested || w.fullscreenInEffect || g_PendingWindowWidth == -1) return;
    int32_t width = g_PendingWindowWidth, height = g_PendingWindowHeight;
    Window_ApplyPendingSize();
    GR_Set_Drawing_Area(width, height);
}

void Display_DeviceLost() {
    BindBackBuffer();
    g_DisplayServices.freeAllSurfaces();
    ReleaseEverything();
    g_display.deviceReady = false;
    PlatGpu_Shutdown();
    PlatGL_DestroyContext(g_display.context);
    g_display.context = nullptr;
    g_display.hasDevice = false;
    g_display.swapChain = false;
    if (GR_D3D_CreateDevice()) {
        GR_D3D_CreateSwapChain(g_display.window, g_display.swapWidth, g_display.swapHeight, g_display.flags);
        Graphics::RecreateDefaultTextures();
        Graphics::CreateBuiltInShaders();
        NativeShader_RecreateAll();
        StateManager::SetDirty(StateManager::DIRTY_ALL);
        g_display.deviceReady = true;
    }
}

void Display_Shutdown() {
    if (g_display.hasDevice) {
        BindBackBuffer();
        g_DisplayServices.freeAllSurfaces();
        ReleaseEverything();
        PlatGpu_Shutdown();
        PlatGL_DestroyContext(g_display.context);
    }
    g_display = DisplayState{};
    g_timing = DisplayTiming{};
}

void GR_D3D_SetViewport(int32_t x, int32_t y, int32_t w, int32_t h) {
    g_display.viewport[0] = x, g_display.viewport[1] = y, g_display.viewport[2] = w, g_display.viewport[3] = h;
    PlatGpu_SetViewport(x, y, w, h, 0.0f, 1.0f);
    PlatGpu_SetScissor(x, y, w, h);
}

void GR_D3D_SetScissor(int32_t x, int32_t y, int32_t w, int32_t h) { PlatGpu_SetScissor(x, y, w, h); }

void GR_D3D_GetViewport(int32_t& x, int32_t& y, int32_t& w, int32_t& h) {
    x = g_display.viewport[0], y = g_display.viewport[1], w = g_display.viewport[2], h = g_display.viewport[3];
}

int32_t Display_GetWidth() { return g_display.displayWidth; }
int32_t Display_GetHeight() { return g_display.displayHeight; }
int32_t Display_GetWindowWidth() { return g_display.windowWidth; }
int32_t Display_GetWindowHeight() { return g_display.windowHeight; }
int32_t Display_GetSwapChainWidth() { return g_display.swapWidth; }
int32_t Display_GetSwapChainHeight() { return g_display.swapHeight; }
void* Display_GetDeviceHandle() { return g_display.context; }

void Display_SetAntialias(int32_t level) {
    g_display.antialias = level != 0 && (level & g_display.antialiasSupport) ? level : 0;
}

int32_t Display_GetAntialias() { return g_display.antialias; }
int32_t Display_GetAntialiasSupport() { return g_display.antialiasSupport; }
void Display_SetVSync(bool on) { g_timing.vsync = on; }
