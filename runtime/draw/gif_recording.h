// Animated GIFs recorded in memory from surfaces: gif_open, gif_add_surface,
// gif_save and gif_save_buffer. giflib writes the stream through its output
// callback into a grow buffer; each frame gets a palette learned from its
// own pixels or the fixed 8-8-4 palette. Main thread only.
#pragma once

#include <cstdint>

// The fixed palette's index of a script colour (blue << 16 | green << 8 | red).
int32_t Gif_FixedPaletteIndex(int32_t colour);

// Closes every recording never saved, at the end of the run; their
// buffers stay in the buffer table.
void GifRecording_FreeAll();

// The four gif_ builtins, of the miscellaneous module; registered only for
// games of the layer model.
void GifRecording_RegisterBuiltins();
