// The graphics builtin module: drawing state and colours, shapes and
// primitives, surfaces, pixels and screenshots, display and window.
#pragma once

#include <cstdint>

#include "runtime/script/builtin_registry.h"

// Rows of the module, as a table holds them.
struct GraphicsBuiltinRow {
    const char* name;
    TRoutine routine;
    int32_t argc;
};
void DrawBuiltins_RegisterRows(const GraphicsBuiltinRow* rows, int32_t count);

// The module's own rows in four parts, between which other families register
// theirs (the fonts' and the skeletons'), so the module keeps its order
// without drawing linking upward. The first resets the drawing state for the
// game's model: display, window, colours, shapes, primitives.
void DrawBuiltins_RegisterDisplayToPrimitives();
// Sprite and texture queries, through texture_global_scale.
void DrawBuiltins_RegisterTextureQueries();
// Sprites and surfaces drawn, surfaces, through the skeleton blend switch.
void DrawBuiltins_RegisterSpritesAndSurfaces();
// The swf anti-aliasing switches.
void DrawBuiltins_RegisterSwfSwitches();

// Resets the debug overlay's buttons and gives the graphics back end
// the drawing state it reads (quad corner colours, the draw alpha, corner
// ids) and the surface table's clean-up for a lost device.
void DrawBuiltins_Install();
// The module's own rows in registration order (tests compare against them).
int32_t DrawBuiltins_Count();
// draw_enable_drawevent's switch, which the frame reads.
bool DrawBuiltins_DrawEventEnabled();
void DrawBuiltins_SetDrawEventEnabled(bool on);
const char* DrawBuiltins_Name(int32_t index);

// The skeleton builtins, of the graphics module after the skeleton blend
// switch.
void SkeletonBuiltins_Register();
// Skeletons draw their outlines and read the room's speed here.
void SkeletonBuiltins_Install();
