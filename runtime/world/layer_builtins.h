// The layer builtins: layers, their elements and the element kinds'
// builtins, registered in the layer module's slot.
#pragma once

// Chains the layer builtins' registration after what the layer module's
// slot holds (the tile-set and tilemap builtins).
void LayerBuiltins_Install();
