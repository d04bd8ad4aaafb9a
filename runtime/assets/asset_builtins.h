// The resource module's asset builtins of this area: textures and texture
// groups, tilesets, scripts, timelines, objects, asset lookup and asset
// tags.
#pragma once

// Chains the builtins into the resource module's registration; installing
// again (a restart) keeps the chain as it was.
void AssetBuiltins_Install();
