// The resource module's asset builtins of this area: textures and texture
// groups, tilesets, scripts, timelines, objects, asset lookup and asset
// tags.
#pragma once

// Registers the asset families of the resource module: textures, tile sets,
// scripts, timelines, sequences, objects, lookups by name, effects and tags.
void AssetBuiltins_Register();
