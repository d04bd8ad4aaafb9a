// The manifest's backgrounds: "backgrounds" in game.json, a list whose
// positions are the background indices (null leaves an index empty):
//   {"name": "bg_sky", "image": "images/sky.png", "transparent": false,
//    "smooth": false, "preload": false}
// and, for a tileset, a "tileset" member (manifest_tilesets.h).
// Each image is a PNG; the images go onto texture pages of their own (after
// the pages already gathered) with the shelf packer, each image one texture
// page entry that the background's record names.
#pragma once

#include <cstdint>

struct json_object;
struct ManifestPack;

// The largest edge of the square pages backgrounds are packed onto (smaller
// pages are used when everything fits on one), and the empty pixels kept
// around each image.
constexpr uint32_t BACKGROUND_PAGE_SIZE = 2048;
constexpr uint32_t BACKGROUND_PAGE_GAP = 1;

// Writes BGND and adds the images' entries and pages to the pack.
void Manifest_PackBackgrounds(json_object* value, ManifestPack& pack);
