// The manifest's sprites: "sprites" in game.json, a list whose positions are
// the sprite indices (null leaves an index empty):
//   {"name": "spr_dot", "frames": ["images/dot0.png", "images/dot1.png"],
//    "origin": [4, 4], "boundingBox": "automatic" | "full" | [left, top, right, bottom],
//    "mask": "precise" | "rectangle" | "ellipse" | "diamond", "separateMasks": true,
//    "nineSlice": {"left": 4, "top": 4, "right": 4, "bottom": 4, "enabled": true,
//                  "tileModes": ["stretch", "stretch", "stretch", "stretch", "repeat"]},
//    "transparent": true, "smooth": false, "preload": true,
//    "sequence": {<a sequence as in manifest_sequences.h: its playback speed
//                 and type, its messages and a "SpriteFramesTrack">}}
// A sprite's nine-slice and sequence need the layer game model; the
// sequence's origin becomes the sprite's.
// A vector sprite gives "vector" (see ReadVector) instead of frames, with
// its name and origin; a skeleton sprite gives "skeleton": {"json":
// "hero.json", "atlas": "hero.atlas", "pages": ["hero.png"]} (the atlas's
// page images in its order), with its name and origin.
// Every frame is a PNG of the sprite's size. The frames go onto texture
// pages of their own (after the manifest's own pages) with a shelf packer,
// each frame one texture page entry. Sprites of every mask but the rectangle
// carry masks: one per frame, or with separateMasks false one holding every
// frame's shape; precise masks come from the pixels' alpha, ellipses and
// diamonds are inscribed in the bounding box.
#pragma once

#include <cstdint>

struct json_object;
struct ManifestPack;

// The edge of the square pages sprite frames share (the smallest power of two
// from SPRITE_PAGE_SMALLEST that holds them all on one page, else pages of
// SPRITE_PAGE_SIZE), the largest frame side that still shares a page (a
// larger frame is put on a page of its own, see Shelf_PackApart), and the
// empty pixels kept around each frame.
constexpr uint32_t SPRITE_PAGE_SIZE = 2048;
constexpr uint32_t SPRITE_PAGE_SMALLEST = 256;
constexpr uint32_t SPRITE_PAGE_ALONE = 256;
constexpr uint32_t SPRITE_PAGE_GAP = 1;

// Writes SPRT and adds the frames' entries and pages to the pack.
void Manifest_PackSprites(json_object* value, ManifestPack& pack);
