// Tilemap elements on the layers of the target room (the room the layer
// builtins act on), as the tilemap builtins, tilemap drawing and the
// collision queries find them by element id.
#pragma once

#include <cstdint>

struct CTilemap;
struct RValue;

struct TilemapElementRef {
    CTilemap* map = nullptr;  // null: no tilemap element of that id in the target room
    bool hasLayer = false;
    float layerX = 0, layerY = 0;  // the owning layer's offset

    explicit operator bool() const { return map != nullptr; }
    // The map's top-left in the room.
    float Left() const;
    float Top() const;
};
TilemapElementRef TilemapElement_Find(int32_t id);

// layer_tilemap_create and friends; a layer is a name or an id. False from
// the layer forms when the layer is missing.
bool TilemapElement_Create(const RValue& layer, float x, float y, int32_t tileset, int32_t width, int32_t height,
                           int32_t& id);
// Destroys whatever element has that id (of any kind).
void TilemapElement_Destroy(int32_t id);
bool TilemapElement_Exists(const RValue& layer, int32_t id, bool& found);
bool TilemapElement_LastOnLayer(const RValue& layer, int32_t& id);

