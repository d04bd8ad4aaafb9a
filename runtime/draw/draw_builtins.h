// The graphics builtin module: drawing state and colours, shapes and
// primitives, surfaces, pixels and screenshots, display and window.
#pragma once

#include <cstdint>

#include "runtime/script/builtin_registry.h"

// Registers the module's builtins, with the rows areas above it added, and
// resets the drawing state for the game's model.
void Function_Graphics_Init();
// Adds the debug overlay's rows to the module and gives the graphics back end
// the drawing state it reads (quad corner colours, the draw alpha, corner
// ids) and the surface table's clean-up for a lost device.
void DrawBuiltins_Install();
// The module's table in registration order (tests compare against it).
int32_t DrawBuiltins_Count();
// draw_enable_drawevent's switch, which the frame reads.
bool DrawBuiltins_DrawEventEnabled();
void DrawBuiltins_SetDrawEventEnabled(bool on);
const char* DrawBuiltins_Name(int32_t index);

// Rows of the module that an area above drawing supplies (fonts, sprites):
// registered right after the row named `after`, in the order they were
// added, so the module keeps its order without drawing linking upward.
// Must be called before the module registers (at install).
struct GraphicsBuiltinRow {
    const char* name;
    TRoutine routine;
    int32_t argc;
};
void DrawBuiltins_AddRows(const char* after, const GraphicsBuiltinRow* rows, int32_t count);

// The skeleton builtins join the graphics module after the skeleton blend
// switch; skeletons draw their outlines and read the room's speed here.
void SkeletonBuiltins_Install();
