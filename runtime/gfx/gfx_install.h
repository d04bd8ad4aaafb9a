// The graphics back end's part of the program's wiring (called by the
// composition root): the image decoders behind textures made from encoded
// images, the batch's vertex format lookups, the buffers' vertex buffer
// lookups and the splash image's drawing. The device itself starts with the game's
// graphics (GR_D3D_Init) and the texture loader with its own start-up step.
#pragma once

void Gfx_Install();
// The tile-set builtins over backgrounds, the first of the layer module's.
void InitTilesetFunctions();
