// Surfaces: off-screen render targets that scripts create, draw into and draw
// from by an integer id, and the surface stack that setting a target pushes.
//
// Ids rise: a freed id is never handed out again, so a script's stale id
// names nothing and every operation refuses it. Setting a surface as target 0
// saves the view state (viewport, view area, culling flag and the four target
// slots) and resetting restores it. The stack holds 17 entries; the back
// end's render-target stack is shallower, and a set that would push past it
// is refused with the stack-full message and leaves nothing pushed.
#pragma once

#include <cstdint>

struct CBitmap32;

struct Surface {
    int32_t id = -1;
    int32_t texture = -1;  // -1 while being resized
    int32_t width = 0, height = 0;
};

constexpr int32_t kSurfaceStackDepth = 17;
constexpr int32_t kNoApplicationSurface = int32_t(0xFEEEDEAD);

int32_t GR_Surface_Create(int32_t width, int32_t height, int32_t id, int32_t format);
void GR_Surface_Free(int32_t id, bool force);
void GR_Surface_Free_All();
Surface* GR_Surface_Release_Texture(int32_t id);
bool GR_Surface_Resize(int32_t id, int32_t width, int32_t height);
bool GR_Surface_Exists(int32_t id);
Surface* GR_Surface_Get(int32_t id);
// Every surface in the order of the surface table (ascending ids).
void GR_Surface_Visit(void (*visit)(const Surface& surface, void* context), void* context);
int32_t GR_Surface_Get_Width(int32_t id);
int32_t GR_Surface_Get_Height(int32_t id);
int32_t GR_Surface_Get_Texture(int32_t id);
int32_t GR_Surface_Get_Format(int32_t id);
bool GR_Surface_Format_Valid(int32_t format);
const char* GR_Surface_Format_Name(int32_t format);

bool GR_Surface_Set_Target(int32_t slot, int32_t id);
bool GR_Surface_Reset_Target();
int32_t GR_Surface_Get_Target();
int32_t GR_Surface_Get_Target_Ext(int32_t slot);
bool GR_Surface_In_Stack(int32_t id);
int32_t GR_Surface_Stack_Depth();

void GR_Surface_Draw(int32_t id, float x, float y);
void GR_Surface_Draw_Ext(int32_t id, float x, float y, float xscale, float yscale, float angle, int32_t colour,
                         float alpha);
void GR_Surface_Draw_Stretched(int32_t id, float x, float y, float width, float height, int32_t colour,
                               float alpha);
bool GR_Surface_Draw_Part(int32_t id, float left, float top, float width, float height, float x, float y,
                          float xscale, float yscale, int32_t colour, float alpha);
void GR_Surface_Draw_General(int32_t id, float left, float top, float width, float height, float x, float y,
                             float xscale, float yscale, float angle, int32_t c1, int32_t c2, int32_t c3, int32_t c4,
                             float alpha);
void GR_Surface_Draw_Tiled(int32_t id, float x, float y, float xscale, float yscale, bool horizontal, bool vertical,
                           float left, float top, float right, float bottom, int32_t colour, float alpha);

// A rectangle of a surface as rgba8 rows (memory-manager memory the caller
// frees); the parts outside the surface are zero. Null when it cannot be read.
uint8_t* GR_Surface_Read_Part(int32_t id, int32_t x, int32_t y, int32_t w, int32_t h);

// The application surface (kept by the room renderer): its id and the size
// its getters report.
extern int32_t g_ApplicationSurface;
extern int32_t g_ApplicationWidth, g_ApplicationHeight;
// A size asked for the application surface, applied by the room renderer at
// its next frame; -1 when none is pending.
extern int32_t g_ApplicationPendingWidth, g_ApplicationPendingHeight;

// Forgets every surface and the stack; for tests and a new game.
void Surfaces_Reset();
