// The manifest's particle system designs, in game.json:
//   "particleEmitters": a list whose positions are the emitter indices, each
//     {"name": "em_sparks", "mode": "burst", "number": 20, "region": [0, 0, 32, 32],
//      "regionShape": 1, "life": [20, 30], "speed": [1, 3, 0, 0], "colours": [...], ...}
//   "particleSystems": a list whose positions are the asset indices, each
//     {"name": "ps_sparks", "origin": [0, 0], "oldestFirst": true,
//      "globalSpace": false, "emitters": [0, 2]}
// Ranges are [min, max] or [min, max, increment, wiggle]; colours are three
// words with the alpha in the top byte. Every key but the name is optional
// and defaults as the design's record does.
#pragma once

struct json_object;
struct ManifestPack;

// Writes PSEM.
void Manifest_PackParticleEmitters(json_object* value, ManifestPack& pack);
// Writes PSYS.
void Manifest_PackParticleSystems(json_object* value, ManifestPack& pack);
