// The layer part of a room: its layer list, the three id maps and the
// last-found element, kept apart from CRoom so that only the layer modules
// see the maps. A room gets one on first use; clearing its layers frees it.
#pragma once

#include <cstdint>
#include <vector>

#include "runtime/core/hash_map.h"
#include "runtime/world/layer.h"

using LayerMap = CHashMap<int32_t, CLayer*, CHashMap_HashInt, CHashMap_KeyEqualsInt>;
using ElementMap = CHashMap<int32_t, CLayerElement*, CHashMap_HashInt, CHashMap_KeyEqualsInt>;
using InstanceElementMap = CHashMap<int32_t, CLayerInstanceElement*, CHashMap_HashInt, CHashMap_KeyEqualsInt>;

struct CRoomLayers {
    CLayer* m_pFirst = nullptr;
    CLayer* m_pLast = nullptr;
    int32_t m_count = 0;
    LayerMap m_layers{128};
    ElementMap m_elements{128};
    InstanceElementMap m_instanceElements{128};
    CLayerElement* m_pLastFound = nullptr;
    std::vector<int32_t> m_sequenceElements;  // ids of the room's sequence elements
    std::vector<int32_t> m_effectLayers;      // ids of the layers with an effect
};

// The room's layer part, made when asked with create; null otherwise.
CRoomLayers* Layer_RoomState(const CRoom* room, bool create = false);

// Pool returns (layer.cpp): the item's fields go back to their defaults.
void Layer_FreeElement(CLayerElement* element);
void Layer_FreeLayer(CLayer* layer);
CLayer* Layer_NewLayer();

// List and map upkeep shared by the layer modules.
void Layer_InsertByDepth(CRoomLayers& layers, CLayer* layer);
void Layer_AppendLayer(CRoomLayers& layers, CLayer* layer);
void Layer_UnlinkLayer(CRoomLayers& layers, CLayer* layer);
void Layer_UnlinkElementFromList(CLayer* layer, CLayerElement* element);
// Out of the element maps and the last-found memory (not out of its list).
void Layer_ForgetElement(CRoomLayers& layers, CLayerElement* element);
// Takes the instance's element off its layer (the layer given must be the
// element's); a dynamic layer left empty is destroyed.
void Layer_RemoveInstanceElement(CRoom* room, CLayer* layer, CInstance* instance);
