// Tilemap collision tests: whether a point, a rectangle, an ellipse, a line
// or an instance's mask touches a non-empty tile of a map. A tile's shape is
// its region of the tileset's collision sprite (one region per image cell,
// in rows of sprite width / tile width), reflected and turned as the tile
// word says, exactly as the tile is drawn. A tileset without a collision
// sprite with a mask never collides.
//
// The map's top-left in the room is its origin (map x, y plus the layer's
// offset); the callers that look maps up by id give it.
#pragma once

#include <cstdint>

class CInstance;
struct CTilemap;

struct TileCorner {
    int32_t x, y;
};
// The tile's region in the collision sprite as corners top-left, top-right,
// bottom-right, bottom-left, after the word's mirror and flip swaps and the
// turn its two top bits give (1 a quarter clockwise, 2 a half, 3 three quarters).
void Tile_GetMaskCorners(int32_t frame, int32_t tilesPerRow, int32_t tileWidth, int32_t tileHeight, uint32_t word,
                         TileCorner out[4]);

bool Tilemap_HitPoint(const CTilemap& map, float originX, float originY, float x, float y);
bool Tilemap_HitRect(const CTilemap& map, float originX, float originY, float x1, float y1, float x2, float y2,
                     bool precise);
bool Tilemap_HitEllipse(const CTilemap& map, float originX, float originY, float x1, float y1, float x2, float y2,
                        bool precise);
bool Tilemap_HitLine(const CTilemap& map, float originX, float originY, float x1, float y1, float x2, float y2,
                     bool precise);
// The instance's mask at (x, y); the instance is back where it was after.
bool Tilemap_HitInstance(const CTilemap& map, float originX, float originY, CInstance* instance, float x, float y,
                         bool precise);

// The tests by tilemap element id in the target room, as the collision and
// placement queries call them: no tilemap element of that id is no hit; a
// map whose tileset is missing raises the test's error and is no hit. The
// caller adds the map's reference to its list on a hit.
bool Tilemap_PointPlace(float x, float y, int32_t id);
bool Tilemap_CollisionRect(float x1, float y1, float x2, float y2, int32_t id, bool precise);
bool Tilemap_CollisionEllipse(float x1, float y1, float x2, float y2, int32_t id, bool precise);
bool Tilemap_CollisionLine(float x1, float y1, float x2, float y2, int32_t id, bool precise);
bool Tilemap_InstancePlace(CInstance* instance, float x, float y, int32_t id, bool precise);
