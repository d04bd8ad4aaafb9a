// The platform area's part of the program's wiring.
#include "runtime/input/io_state.h"
#include "runtime/platform/gui_size.h"
#include "runtime/platform/os_services.h"
#include "runtime/platform/platform_builtins.h"
#include "runtime/window/window_services.h"
#include "runtime/world/run_world.h"

namespace {

void (*g_previousPrepare)() = nullptr;

// Every game starts with the GUI following the window.
void PrepareGame() {
    if (g_previousPrepare) g_previousPrepare();
    GuiSize_Reset();
}

void AppSurfaceRect(int32_t* x, int32_t* y, int32_t* width, int32_t* height) {
    int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    Window_GetAppSurfaceRect(x1, y1, x2, y2);
    *x = x1;
    *y = y1;
    *width = x2 - x1;
    *height = y2 - y1;
}

}  // namespace

void Platform_Install() {
    Ruvo_Functions_RegisterVariables();

    g_UrlLauncherServices.launch = OsServices_SpawnDetached;

    // Virtual keys and gestures map window points into the same GUI.
    g_InputServices.surfaceRect = [](int32_t* x, int32_t* y, int32_t* width, int32_t* height) {
        AppSurfaceRect(x, y, width, height);
        return true;
    };
    g_InputServices.guiSize = [](int32_t* width, int32_t* height) {
        *width = GuiSize_Width();
        *height = GuiSize_Height();
        return true;
    };
    g_InputServices.windowToGui = [](float m[16]) {
        GuiSize_WindowToGuiMatrix(m);
        return true;
    };

    if (g_RunWorld.prepareGameState != PrepareGame) {
        g_previousPrepare = g_RunWorld.prepareGameState;
        g_RunWorld.prepareGameState = PrepareGame;
    }
}
