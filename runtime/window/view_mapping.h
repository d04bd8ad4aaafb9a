// The views drawn in the last frame and the mapping between window pixels and
// room coordinates through them (mouse position in the room, the pixel under
// a room point).
//
// Invariant: only slots 0-7 are ever enabled (a room has 8 views); the
// renderer disables 0-7 at the start of its view pass and enables each
// visible view with its values. Written during the draw pass, read by input
// code during the next frame's update passes; main thread only.
#pragma once

#include <cstdint>

constexpr int kViewSlots = 32;

struct ViewSlot {
    uint8_t enabled = 0;
    float viewX = 0, viewY = 0, viewWidth = 0, viewHeight = 0;
    float portX = 0, portY = 0, portWidth = 0, portHeight = 0;  // application-surface pixels
    float angle = 0;                                            // degrees
    uint32_t word = 0;                                          // stored by the renderer
    int32_t cameraId = -1;
};

extern ViewSlot g_ViewSlots[kViewSlots];
extern int32_t g_EnabledViewSlots;

// Every slot disabled, the count 0, both application-surface flags 1.
void ViewSlots_Reset();
// Enables or disables a slot with its values, keeping the count of enabled slots.
void ViewSlot_Set(int32_t index, bool enabled, const ViewSlot& values);

// What the mapping reads of other subsystems. The renderer, the display and
// the room code keep these current; a camera's matrices (16 floats, row-major,
// as the graphics back end stores them) come through the two lookups, which
// return null for an unknown camera (and rebuild a self-building camera's
// matrices before answering).
struct ViewMappingInputs {
    int32_t appSurfaceWidth = 640, appSurfaceHeight = 480;
    bool appSurfaceRequested = true;            // application_surface_enable
    bool appSurfaceInUse = true;                // copied from it when a room frame is drawn
    bool keepAspect = false;                    // the display module's flag
    int32_t drawWidth = 640, drawHeight = 480;  // the window's drawing size
    float scaleX = 1, scaleY = 1;               // drawing scale factors
    bool hasRoom = false;
    int32_t roomWidth = 0, roomHeight = 0;
    struct RoomView {
        bool visible = false;
        int32_t surfaceId = -1;  // -1: draws to the screen
    } roomViews[8];
    const float* (*cameraInverseViewProjection)(int32_t cameraId) = nullptr;
    const float* (*cameraViewProjection)(int32_t cameraId) = nullptr;
};
extern ViewMappingInputs g_ViewMappingInputs;
// The inputs as a process starts with them (no room: the mouse unmapped),
// the installed camera lookups kept. A game's end calls it, so the next
// game in the process maps nothing through the last one's room and window.
void ViewMapping_Reset();

// The letterbox bars' sizes: (0, 0) unless the aspect is kept and the
// application surface is in use.
void View_LetterboxOffsets(int32_t& offsetX, int32_t& offsetY);
// True for an enabled slot whose room view is visible and draws to the screen.
bool View_IsScreenView(int32_t index);

// Window point to room point through one slot; writes nothing when the slot
// is outside 0-31, not enabled, or has a zero port.
void View_WindowToRoom(int32_t view, int32_t windowX, int32_t windowY, int32_t& roomX, int32_t& roomY);
// Room point to window pixels through the view being drawn; the room point
// rounded when the slot is not enabled or its view is empty.
void View_RoomToWindow(int32_t view, float x, float y, int32_t& windowX, int32_t& windowY);
// The mouse in the room: through the topmost screen view under it, or scaled
// to the room when no view draws to the screen.
void View_MouseToRoom(int32_t windowX, int32_t windowY, int32_t& roomX, int32_t& roomY);
// The topmost screen view under the window point; -1 for none.
int32_t View_FindViewAtPoint(int32_t windowX, int32_t windowY);
