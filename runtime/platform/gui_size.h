// The GUI size builtins' side of the room renderer's GUI settings: a size
// of -1 follows the window's back buffer (maximised, or with no application
// surface) or else the application surface. The settings go back to their
// start values whenever a game starts.
#pragma once

#include <cstdint>

constexpr float kGuiOffsetNotSet = 2147483648.0f;

// display_set_gui_size: the size, maximise off, offsets unset, scales 1.
void GuiSize_Set(int32_t width, int32_t height);
// display_set_gui_maximise with its count of arguments (up to four): two -1s
// keep scale 1 and no offsets; otherwise they set the scales, then offsets.
void GuiSize_SetMaximise(int argc, const double* values);
void GuiSize_Reset();
// The GUI's size as display_get_gui_width and _height answer.
int32_t GuiSize_Width();
int32_t GuiSize_Height();
// Window pixels to GUI units, as the GUI pass maps them (4 x 4, row-major,
// row vectors).
void GuiSize_WindowToGuiMatrix(float m[16]);
