// The layer builtins: layers, their elements and the element kinds'
// builtins, registered in the layer module's slot.
#pragma once

// Puts the layer builtins' registration in the layer module's slot, the
// first of the slot: what else registers there chains after it.
void LayerBuiltins_Install();
