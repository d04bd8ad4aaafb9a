// The manifest's paths: "paths" in game.json, a list whose positions are the
// path indices (null leaves an index empty):
//   {"name": "pth_patrol", "kind": "smooth", "closed": false, "precision": 4,
//    "points": [[32, 32], [96, 32, 50], ...]}
// kind is "straight" (the default) or "smooth"; closed defaults to true and
// precision to 4 (0 to 8); each point is [x, y] or [x, y, speed], the speed
// factor in percent (100 when left out).
#pragma once

struct json_object;
struct ManifestPack;

// Writes PATH.
void Manifest_PackPaths(json_object* value, ManifestPack& pack);
