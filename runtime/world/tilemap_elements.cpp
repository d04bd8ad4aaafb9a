// Tilemap elements on the target room's layers.
#include "runtime/world/tilemap_elements.h"

#include "runtime/core/value.h"
#include "runtime/world/layer.h"
#include "runtime/world/room.h"
#include "runtime/world/run_state.h"
#include "runtime/world/tilemap.h"

namespace {

// A layer named by a text (any case, first in the room's order) or by id.
CLayer* LayerOf(CRoom* room, const RValue& layer) {
    // Only a string is matched by name; every other kind goes through the integer conversion and
    // is taken as a layer id.
    if (layer.Kind() == VALUE_STRING) return Layer_FindByName(room, layer.CStrOrEmpty());
    return Layer_Find(room, RValue_ToInt32(&layer));
}

}  // namespace

float TilemapElementRef::Left() const {
    // Dereferences map, so the reference must be tested first. A map at x 100 on a layer offset by
    // -16 starts at 84.
    return map->m_x + layerX;
}
float TilemapElementRef::Top() const {
    return map->m_y + layerY;
}

TilemapElementRef TilemapElement_Find(int32_t id) {
    TilemapElementRef ref;
    CRoom* room = Layer_GetTargetRoom();
    if (!room) return ref;
    CLayerElement* element = Layer_FindElement(room, id);
    // The kind is checked before the downcast, so the id of another sort of element gives an empty
    // reference.
    if (!element || element->m_type != LayerElementKind::Tilemap) return ref;
    ref.map = static_cast<CLayerTilemapElement*>(element);
    if (const CLayer* layer = element->m_layer) {
        ref.hasLayer = true;
        // The offset is copied at lookup; a reference kept while the layer moves goes on giving
        // the old place.
        ref.layerX = layer->m_x;
        ref.layerY = layer->m_y;
    }
    return ref;
}

bool TilemapElement_Create(const RValue& layerArg, float x, float y, int32_t tileset, int32_t width, int32_t height,
                           int32_t& id) {
    CRoom* room = Layer_GetTargetRoom();
    CLayer* layer = room ? LayerOf(room, layerArg) : nullptr;
    // Leaving before the element is made means a failed call has nothing to release and leaves id
    // untouched.
    if (!layer) return false;
    CLayerTilemapElement* element = Layer_NewTilemapElement();
    // Initialised before it joins the layer, so the room never lists a half-built map.
    Tilemap_Init(*element, tileset, x, y, width, height);
    id = Layer_AddElement(room, layer, element, room == g_pCurrentRoom);
    return true;
}

void TilemapElement_Destroy(int32_t id) {
    if (CRoom* room = Layer_GetTargetRoom()) Layer_DestroyElement(room, id, true, false);
}

bool TilemapElement_Exists(const RValue& layerArg, int32_t id, bool& found) {
    CRoom* room = Layer_GetTargetRoom();
    CLayer* layer = room ? LayerOf(room, layerArg) : nullptr;
    if (!layer) return false;
    // The return value tells whether the layer was found, and found is written only then.
    found = false;
    for (const CLayerElement* e = layer->m_pFirstElement; e; e = e->m_pNext)
        if (e->m_id == id) {
            // An element of another kind with this id ends the search as not found.
            found = e->m_type == LayerElementKind::Tilemap;
            break;
        }
    return true;
}

bool TilemapElement_LastOnLayer(const RValue& layerArg, int32_t& id) {
    CRoom* room = Layer_GetTargetRoom();
    CLayer* layer = room ? LayerOf(room, layerArg) : nullptr;
    if (!layer) return false;
    // Stays -1 when the layer exists but holds no tilemap, which still returns true.
    id = -1;
    for (const CLayerElement* e = layer->m_pLastElement; e; e = e->m_pPrevious)
        if (e->m_type == LayerElementKind::Tilemap) {
            id = e->m_id;
            break;
        }
    return true;
}
