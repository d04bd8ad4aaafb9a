// The layer builtins: layers, their elements and the element kinds'
// builtins, of the layer module.
#pragma once

// Registers the layer builtins (after the tile-set and tilemap builtins of
// the same module).
void Function_Layer_Init();
