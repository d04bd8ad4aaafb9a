// The manifest's filter and effect definitions: "effects" in game.json, a
// list of {"name": "_filter_tint", "file": "effects/tint.json"}, each file the
// definition's JSON text as the program reads it (name, display name, type
// "filter" or "effect", parameters). A filter's shader is the one named after
// it with "_shader" added, listed under "shaders".
#pragma once

struct json_object;
struct ManifestPack;

// Writes FEDS (nothing when the manifest has no effects).
void Manifest_PackEffects(json_object* value, ManifestPack& pack);
