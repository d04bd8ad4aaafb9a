// Tilemap elements on the target room's layers.
#include "runtime/world/tilemap_elements.h"

#include "runtime/world/tilemap.h"

float TilemapElementRef::Left() const {
    return map->m_x + layerX;
}
float TilemapElementRef::Top() const {
    return map->m_y + layerY;
}

TilemapElementRef TilemapElement_Find(int32_t) {
    return {};
}
bool TilemapElement_Create(const RValue&, float, float, int32_t, int32_t, int32_t, int32_t&) {
    return false;
}
void TilemapElement_Destroy(int32_t) {}
bool TilemapElement_Exists(const RValue&, int32_t, bool&) {
    return false;
}
bool TilemapElement_LastOnLayer(const RValue&, int32_t&) {
    return false;
}
void TilemapElement_AdvanceFrames(double) {}
