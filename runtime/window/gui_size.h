// The GUI layer's size settings, shared by the GUI size builtins and the GUI
// draw pass: a size of -1 follows the window (or the application surface),
// scales of 1, offsets "not set", maximise off. They go back to these start
// values whenever a game starts.
#pragma once

#include <cstdint>

constexpr double kGuiOffsetNotSet = 2147483648.0;

struct GuiSizeSettings {
    int32_t width = -1, height = -1;
    float xScale = 1.0f, yScale = 1.0f;
    double xOffset = kGuiOffsetNotSet, yOffset = kGuiOffsetNotSet;
    bool maximise = false;
};
extern GuiSizeSettings g_GuiSize;

// Whether the renderer copies the application surface to the window at the
// end of the frame (application_surface_draw_enable), and the surface size
// remembered when the surface is turned off.
extern bool g_AppSurfaceDrawEnabled;
extern int32_t g_AppSurfaceRememberedWidth, g_AppSurfaceRememberedHeight;

// What the GUI size reads of the areas above: the window's back buffer and
// the application surface (false when none exists); installed by the program.
struct GuiSizeServices {
    void (*backBufferSize)(int32_t* width, int32_t* height) = [](int32_t*, int32_t*) {};
    bool (*appSurfaceSize)(int32_t* width, int32_t* height) = [](int32_t*, int32_t*) { return false; };
    // Where the application surface lands in the window.
    void (*appSurfaceRect)(int32_t* x, int32_t* y, int32_t* width, int32_t* height) =
        [](int32_t*, int32_t*, int32_t*, int32_t*) {};
};
extern GuiSizeServices g_GuiSizeServices;

void GuiSize_Reset();
// display_set_gui_size: the size, maximise off, offsets unset, scales 1.
void GuiSize_Set(int32_t width, int32_t height);
// display_set_gui_maximise with its count of arguments (up to four).
void GuiSize_SetMaximise(int argc, const double* values);
// The GUI's width and height as display_get_gui_width and _height answer.
int32_t GuiSize_Width();
int32_t GuiSize_Height();
// Window pixels to GUI units (4 x 4, row-major, row vectors): the GUI covers
// the application surface's rectangle, or with maximise the whole back
// buffer scaled and offset as set.
void GuiSize_WindowToGuiMatrix(float m[16]);
