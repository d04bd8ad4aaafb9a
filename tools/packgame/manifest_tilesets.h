// Tilesets of the manifest: a background whose entry in "backgrounds" has a
// "tileset" member is cut into tiles and laid out again as the runtime
// draws them:
//   {"name": "ts_ground", "image": "images/ground.png",
//    "tileset": {"tileWidth": 16, "tileHeight": 16, "offsetX": 0, "offsetY": 0,
//                "separationX": 0, "separationY": 0, "border": 2, "columns": 8,
//                "collisionSprite": -1, "frameLengthMs": 100,
//                "animations": {"5": [5, 6, 7]}}}
// The source image holds its tiles in rows from (offsetX, offsetY), each
// tile followed by its separation; tile k counts row by row from 0 and is
// tile index k of the tileset (the first tile stands for index 0, the empty
// tile, and is never drawn). The laid-out image puts tile k at column
// k mod columns and row k div columns (columns: those of the source unless
// given), each in a cell of its size plus a border of its own edge pixels
// all round, so filtering never reaches a neighbour. Animations list the
// frames of a tile by their tile numbers; frames per tile is the longest
// list, shorter lists repeat, and tiles without one show themselves.
// "collisionSprite" names the sprite whose mask holds the tiles' shapes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct json_object;
struct ManifestPack;
struct BackgroundRecord;
struct PngPixels;

// Turns image (the decoded source) into the laid-out tileset image and
// fills record's tileset values and frame table.
void Manifest_ReadTileset(json_object* value, const std::string& where, ManifestPack& pack, BackgroundRecord& record,
                          PngPixels& image);

// A tilemap layer's "rows": a list of rows, each a list of cells, a cell
// being a tile word as a number or a text of the tile index followed by
// any of the flags "m" (mirror), "f" (flip) and "r" (rotate), such as "5mf".
// Fills width, height and the words row by row; every row must be as long
// as the first.
void Manifest_ReadTileRows(json_object* value, const std::string& where, int32_t& width, int32_t& height,
                           std::vector<uint32_t>& words);
