// The room's frame. Each frame the room is drawn through its views into the
// application surface (an off-screen surface the size of the drawing area),
// which is then stretched over the window; the GUI passes draw over the
// window in GUI coordinates, then the cursor sprite and the debug overlay.
// The draw event passes run in a fixed order around the layer walk:
// pre-draw, then per view draw begin, the layers (the draw event), draw end,
// then post-draw, GUI begin, GUI, GUI end.
//
// With the application surface disabled the room draws straight into the
// window and no surface exists. Everything runs on the main thread.
#pragma once

#include <cstdint>

class CRoom;

// What the renderer needs of the host: the frame's flush of pending
// activations, object changes and layer moves, run after each event pass.
struct RoomRendererServices {
    void (*flushPending)() = [] {};
};
extern RoomRendererServices g_RoomRendererServices;

// application_surface_enable and application_surface_draw_enable's state.
struct ApplicationSurfaceState {
    bool enabled = true;
    bool inUse = true;
    bool drawEnabled = true;
    int32_t restoreWidth = 0, restoreHeight = 0;
    int32_t recordedWidth = 0, recordedHeight = 0;
};
extern ApplicationSurfaceState g_ApplicationSurfaceState;

// display_set_gui_size and display_set_gui_maximise's state.
struct GuiState {
    int32_t width = -1, height = -1;
    bool maximise = false;
    float maximiseXScale = 1, maximiseYScale = 1;
    float maximiseXOffset = 2147483648.0f, maximiseYOffset = 2147483648.0f;
    bool pass = false;
};
extern GuiState g_GuiState;

// The area of the current view in room (or GUI) coordinates: left, top,
// right, bottom, whole numbers.
struct VisibleRect {
    float left = 0, top = 0, right = 0, bottom = 0;
};
const VisibleRect& GR_Visible_Rect();
// The view being drawn (view_current).
int32_t GR_View_Current();

void DrawRoom(CRoom* room);
void DrawTheRoom(CRoom* room, const VisibleRect& visible);
void GR_Update_Views(CRoom* room);
void GR_Draw_Application_Surface(int32_t id, int32_t x, int32_t y, int32_t width, int32_t height, bool keepAspect,
                                 bool interpolate, bool resetStates);
// The GUI view's area in GUI coordinates and the scale from GUI units to
// window pixels.
void GR_GUI_Area(float* left, float* top, float* scaleX, float* scaleY);
void GR_Apply_GUI_Size();
void GR_Restore_GUI_View();
// The drawing size a room asks for: its visible views' ports or the room,
// at least 8 x 8 with views, within the window.
void GR_Resize_For_Room(CRoom* room, int32_t* width, int32_t* height);

// The next frame draws into the window only where the rectangle of the
// room (left, top, right, bottom) shows: for a caller that knows nothing
// else it shows changed since the last frame it drew whole (an idle
// editor's fading cursor), so the window keeps the rest of its picture.
// Set again before every frame (false: the next frame is drawn whole);
// ignored where the room's views or the application surface make the
// window's last picture unknown.
void RoomRenderer_LimitNextFrame(bool limit, float left, float top, float right, float bottom);
// While a frame is drawn into the window only inside such a rectangle: true,
// and the rectangle of the room. A draw event that knows it draws wholly
// outside it may leave its drawing out (what it sets still counts).
bool RoomRenderer_DrawingLimit(float box[4]);

// Forgets the application surface's and GUI state (a new game, tests).
void RoomRenderer_Reset();
