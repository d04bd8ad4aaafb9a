// Scratch memory that lives until the end of the current frame. The argument
// getters hand out text and values from it so that builtins never free them;
// the main loop calls FrameArena_Reset once per frame, after which every block
// handed out during the frame is invalid. Main thread only, no lock.
//
// The arena is a base block plus overflow chunks. A frame that outgrows the
// current block gets a chunk 1.5 times as large; the reset frees the chunks and
// grows the base block to the last chunk's size, so the base block ends up the
// size the busiest frame needed and quiet frames allocate nothing.
#pragma once

#include <cstddef>

// n bytes, aligned for any value record (16 bytes).
void* FrameArena_Alloc(size_t n);
void FrameArena_Reset();
// Frees everything, base block included (shutdown).
void FrameArena_Free();
// The base block's capacity, for statistics.
size_t FrameArena_BaseCapacity();
