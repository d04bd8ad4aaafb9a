// Drawing the script-defined views of the debug overlay and the sections'
// Copy and Paste of their values as JSON (see debug_controls.cpp).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "runtime/draw/debug_overlay.h"

// One view as an ImGui window, inside the overlay's frame.
void DbgControls_DrawView(DBGView& view);
// The references of the buttons pressed since the last call.
std::vector<int32_t> DbgControls_TakePressed();
