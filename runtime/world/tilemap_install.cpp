// The tilemaps' part of the program: the collision queries' tilemap tests,
// and what the layers ask of tilemaps each step and at start.
#include "runtime/world/collision.h"
#include "runtime/world/layer.h"
#include "runtime/world/layer_services.h"
#include "runtime/world/tilemap.h"
#include "runtime/world/tilemap_builtins.h"
#include "runtime/world/tilemap_collision.h"
#include "runtime/world/tilemap_elements.h"

void Tilemap_Install() {
    g_CollisionServices.tilemapInstancePlace = Tilemap_InstancePlace;
    g_CollisionServices.tilemapPoint = Tilemap_PointPlace;
    g_CollisionServices.tilemapRectangle = Tilemap_CollisionRect;
    g_CollisionServices.tilemapEllipse = Tilemap_CollisionEllipse;
    g_CollisionServices.tilemapLine = Tilemap_CollisionLine;
    g_CollisionServices.tilemapPosition = [](int32_t id, float& x, float& y) {
        TilemapElementRef ref = TilemapElement_Find(id);
        if (!ref) return false;
        x = ref.map->m_x, y = ref.map->m_y;
        return true;
    };
    g_LayerServices.resetGlobalTileMask = [] { g_TilemapGlobalMask = TILE_MASK_DEFAULT; };
    g_LayerServices.advanceTilemap = [](CLayerTilemapElement* map, double stepsPerSecond) {
        Tilemap_AdvanceFrame(*map, stepsPerSecond);
    };
}
