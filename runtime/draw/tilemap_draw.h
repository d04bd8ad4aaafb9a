// Tilemap drawing: a tilemap, or one tile word, as textured triangles cut
// from the tileset's image. Each tile sits in its own padded cell of the
// image (border, tile, border), so a tile's texture coordinates are its
// column and row times the padded cell size plus the border.
//
// Corner mapping of a tile: mirror swaps left and right texture
// coordinates, flip swaps top and bottom, rotate turns the image a quarter
// clockwise inside the quad; the quad itself keeps its place and size.
#pragma once

#include <cstdint>

struct CTilemap;
struct CullRect;

// The map with its top-left at (x, y), culled to the visible rectangle; the
// effective words (cell, map mask, global mask) decide what shows.
void Tilemap_Draw(const CullRect& visible, const CTilemap& map, float x, float y, float depth);
// The layer walk's form: the map at its place plus the layer's offset, at
// the current depth, culled to the view.
void Tilemap_DrawOnLayer(const CTilemap& map, float layerX, float layerY);
// One tile word (its own transform bits; no mask) at (x, y) in the draw
// colour and alpha, showing animation frame (frame mod frames per tile).
void Tile_Draw(int32_t tileset, uint32_t word, int32_t frame, float x, float y, float depth);

// draw_tilemap and draw_tile, among the layer module's builtins.
void TilemapDraw_RegisterBuiltins();
