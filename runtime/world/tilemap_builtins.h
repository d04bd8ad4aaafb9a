// The tilemap and tile-word builtins, registered among the layer module's
// builtins (the builtin order lists them there).
#pragma once

void Tilemap_RegisterBuiltins();

// Fills what the collision queries ask of tilemaps. The composition root calls it.
void Tilemap_Install();
