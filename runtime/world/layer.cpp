// Layers and elements: the pools, ids, the room's layer list and maps,
// element order, lookup, instances on layers and depth changes.
#include "runtime/world/layer.h"

#include <algorithm>
#include <cmath>
#include <strings.h>

#include "runtime/core/instance.h"
#include "runtime/core/object.h"
#include "runtime/data/game_image.h"
#include "runtime/script/console_log.h"
#include "runtime/world/layer_room.h"
#include "runtime/world/layer_services.h"
#include "runtime/world/room.h"
#include "runtime/world/run_state.h"

// Highest layer id given out at run time. NewNumberedLayer takes the larger of this and
// g_HighestRoomLayerId plus one, then stores the result here: with 5 here and 9 there, the new
// layer gets 10 and this becomes 10.
int32_t g_LastLayerId = 0;
int32_t g_HighestRoomLayerId = 0;
int32_t g_NextElementId = 0;
// Rises with each link and each unlink of an element, so moving one element counts twice; binding
// an instance to its element counts as well. A reader can compare it with a remembered value to
// learn that element lists changed.
uint64_t g_LayerElementChanges = 0;
int32_t g_LayerTargetRoom = -1;
bool g_LayerDepthForced = false;
float g_LayerForcedDepth = 0;
CInstance* g_LayerScriptInstance = nullptr;

namespace {

// A free list that grows by its growth count, doubling it each time; items
// are reset to their defaults when they come back and are never freed.
template <class T, LayerElementKind Kind>
class Pool {
public:
    // Nothing is allocated here; the first Fill or Take on the empty list does that.
    explicit Pool(int32_t initial) : m_growth(initial) {}
    void Fill() {
        if (m_free.empty()) Grow();
    }
    T* Take() {
        if (m_free.empty()) Grow();
        T* item = m_free.back();
        m_free.pop_back();
        return item;
    }
    // The reset happens on return, not on the next Take, so ids, links and pointers held in the
    // item are gone once this runs. The list is last in, first out: an address just given back is
    // the next one handed out.
    void Give(T* item) {
        *item = T();
        // Assigning T() overwrites the kind too, and Layer_FreeElement picks the pool by it, so it
        // is stamped again here as in Grow.
        if constexpr (Kind != LayerElementKind::Undefined) item->m_type = Kind;
        m_free.push_back(item);
    }

private:
    void Grow() {
        for (int32_t i = 0; i < m_growth; ++i) {
            T* item = new T();
            if constexpr (Kind != LayerElementKind::Undefined) item->m_type = Kind;
            m_free.push_back(item);
        }
        // A pool starting at 32 adds 32 items, then 64, then 128, for totals of 32, 96 and 224.
        m_growth *= 2;
    }
    std::vector<T*> m_free;
    int32_t m_growth;
};

// One pool per concrete type, so each item returns as the type it was allocated as. Undefined
// marks the layer pool, for which no m_type is written.
struct Pools {
    Pool<CLayer, LayerElementKind::Undefined> layers{32};
    Pool<CLayerBackgroundElement, LayerElementKind::Background> backgrounds{32};
    Pool<CLayerInstanceElement, LayerElementKind::Instance> instances{256};
    Pool<CLayerSpriteElement, LayerElementKind::Sprite> sprites{64};
    Pool<CLayerTilemapElement, LayerElementKind::Tilemap> tilemaps{32};
    Pool<CLayerParticleSystemElement, LayerElementKind::ParticleSystem> particles{32};
    Pool<CLayerTileElement, LayerElementKind::Tile> tiles{1024};
    Pool<CLayerSequenceElement, LayerElementKind::Sequence> sequences{32};
};

Pools& ThePools() {
    static Pools* pools = new Pools;  // lives to the end of the program
    return *pools;
}

bool g_poolsFilled = false;

// An element with no bound instance counts as not active, the same as one whose instance is
// deactivated.
bool IsActiveBoundInstance(const CLayerElement* element) {
    if (element->m_type != LayerElementKind::Instance) return false;
    const CInstance* instance = static_cast<const CLayerInstanceElement*>(element)->m_pInstance;
    return instance && !(instance->m_instanceFlags & INSTANCE_DEACTIVATED);
}

// Links an element behind another, or at the head when after is null. The element must be in no
// list. Its own links are set first because the neighbours are patched through them. The element's
// m_layer and the room's maps are left to the caller.
void InsertElementAfter(CLayer* layer, CLayerElement* after, CLayerElement* element) {
    element->m_pPrevious = after;
    element->m_pNext = after ? after->m_pNext : layer->m_pFirstElement;
    (element->m_pNext ? element->m_pNext->m_pPrevious : layer->m_pLastElement) = element;
    (after ? after->m_pNext : layer->m_pFirstElement) = element;
    ++g_LayerElementChanges;
    ++layer->m_elementCount;
    if (element->m_type == LayerElementKind::Instance) ++layer->m_instanceElementCount;
}

// Same scheme for layers, null meaning the head. It neither checks depth order nor enters the
// layer in the id map, so callers must do both.
void InsertLayerAfter(CRoomLayers& layers, CLayer* after, CLayer* layer) {
    layer->m_pPrevious = after;
    layer->m_pNext = after ? after->m_pNext : layers.m_pFirst;
    (layer->m_pNext ? layer->m_pNext->m_pPrevious : layers.m_pLast) = layer;
    (after ? after->m_pNext : layers.m_pFirst) = layer;
    ++layers.m_count;
}

// A depth as the layers keep it: truncated, and held inside the integers.
int32_t WholeDepth(float depth) {
    // NaN is the one value unequal to itself. It has to be caught first, since it would fail both
    // range tests and reach a cast that is undefined for it.
    if (!(depth == depth)) return 0;
    // 2147483520 is the largest float below 2^31, so it and everything above become INT32_MAX.
    // Values in range drop their fraction toward zero: 12.7 gives 12 and -12.7 gives -12.
    if (depth >= 2147483520.0f) return INT32_MAX;
    if (depth <= -2147483648.0f) return INT32_MIN;
    return int32_t(depth);
}

// With a null room the layer still gets its id and depth but is put in no list.
CLayer* NewNumberedLayer(CRoom* room, int32_t depth) {
    CLayer* layer = Layer_NewLayer();
    layer->m_id = std::max(g_LastLayerId, g_HighestRoomLayerId) + 1;
    g_LastLayerId = layer->m_id;
    layer->m_depth = depth;
    if (CRoomLayers* layers = Layer_RoomState(room, true)) Layer_InsertByDepth(*layers, layer);
    return layer;
}

// Moves the head element of one layer into another and frees the emptied layer. Only that one
// element is carried over, so the layer must hold no more than one; Layer_OnInstanceDepthChanged
// checks the count before it asks for a merge. The element maps need no change, because the
// element keeps its address and its ids.
void MergeInto(CRoomLayers& layers, CLayer* layer, CLayer* target) {
    CLayerElement* element = layer->m_pFirstElement;
    if (element) {
        Layer_UnlinkElementFromList(layer, element);
        element->m_layer = target;
        CInstance* instance =
            element->m_type == LayerElementKind::Instance ? static_cast<CLayerInstanceElement*>(element)->m_pInstance
                                                          : nullptr;
        if (instance) instance->m_layer = target->m_id;
        if (!instance || !(instance->m_instanceFlags & INSTANCE_ON_INACTIVE_LIST)) {
            InsertElementAfter(target, nullptr, element);
        } else {
            // An instance on the inactive list goes in front of the first such instance in the
            // target, or to the tail if there is none. For a target of A, B, X with only X
            // inactive, the result is A, B, the moved one, X.
            CLayerElement* before = target->m_pFirstElement;
            while (before) {
                const CInstance* other = before->m_type == LayerElementKind::Instance
                                             ? static_cast<CLayerInstanceElement*>(before)->m_pInstance
                                             : nullptr;
                if (other && (other->m_instanceFlags & INSTANCE_ON_INACTIVE_LIST)) break;
                before = before->m_pNext;
            }
            InsertElementAfter(target, before ? before->m_pPrevious : target->m_pLastElement, element);
        }
    }
    // Unlinking must come before freeing: it reads the layer's links and id, which the return to
    // the pool resets.
    Layer_UnlinkLayer(layers, layer);
    Layer_FreeLayer(layer);
}

}  // namespace

// ---- Pools -----------------------------------------------------------------------------

void Layer_InitPools() {
    // Everything below runs once per program; later calls leave the pools and the script instance
    // as they are.
    if (g_poolsFilled) return;
    Pools& pools = ThePools();
    pools.layers.Fill();
    pools.backgrounds.Fill();
    pools.instances.Fill();
    pools.sprites.Fill();
    pools.tilemaps.Fill();
    pools.particles.Fill();
    pools.tiles.Fill();
    pools.sequences.Fill();
    if (g_LayerScriptInstance) {
        GCRoots_RemovePermanent(g_LayerScriptInstance);
        g_LayerScriptInstance = nullptr;
    }
    g_LayerServices.resetGlobalTileMask();
    g_poolsFilled = true;
}

CLayer* Layer_NewLayer() {
    return ThePools().layers.Take();
}

// The keeper's permanent root is removed while the pointer is still known, since the reset in Give
// wipes it. The layer must already be out of its room's list and map.
void Layer_FreeLayer(CLayer* layer) {
    if (layer->m_pKeeper) GCRoots_RemovePermanent(layer->m_pKeeper);
    ThePools().layers.Give(layer);
}

CLayerInstanceElement* Layer_NewInstanceElement() { return ThePools().instances.Take(); }
CLayerBackgroundElement* Layer_NewBackgroundElement() { return ThePools().backgrounds.Take(); }
CLayerSpriteElement* Layer_NewSpriteElement() { return ThePools().sprites.Take(); }
CLayerTilemapElement* Layer_NewTilemapElement() { return ThePools().tilemaps.Take(); }
CLayerParticleSystemElement* Layer_NewParticleSystemElement() { return ThePools().particles.Take(); }
CLayerTileElement* Layer_NewTileElement() { return ThePools().tiles.Take(); }
CLayerSequenceElement* Layer_NewSequenceElement() { return ThePools().sequences.Take(); }

// The kind decides both the cast and the pool, so m_type must match the object's real type. Unlink
// and forget the element first: afterwards its id, links and layer are back to defaults, and the
// room's maps would still point at it.
void Layer_FreeElement(CLayerElement* element) {
    Pools& pools = ThePools();
    switch (element->m_type) {
        case LayerElementKind::Background:
            return pools.backgrounds.Give(static_cast<CLayerBackgroundElement*>(element));
        case LayerElementKind::Instance:
            return pools.instances.Give(static_cast<CLayerInstanceElement*>(element));
        case LayerElementKind::Sprite:
            return pools.sprites.Give(static_cast<CLayerSpriteElement*>(element));
        case LayerElementKind::Tilemap:
            return pools.tilemaps.Give(static_cast<CLayerTilemapElement*>(element));
        case LayerElementKind::ParticleSystem:
            return pools.particles.Give(static_cast<CLayerParticleSystemElement*>(element));
        case LayerElementKind::Tile:
            return pools.tiles.Give(static_cast<CLayerTileElement*>(element));
        case LayerElementKind::Sequence:
            return pools.sequences.Give(static_cast<CLayerSequenceElement*>(element));
        default:
            return;  // no other kind is ever made
    }
}

// ---- The room's list -------------------------------------------------------------------

CRoomLayers* Layer_RoomState(const CRoom* room, bool create) {
    // Layer state is made on demand. Readers leave create off and treat null as a room without
    // layers; writers pass true, which attaches new state even through a const room pointer.
    if (!room) return nullptr;
    if (!room->m_pLayers && create) const_cast<CRoom*>(room)->m_pLayers = new CRoomLayers;
    return room->m_pLayers;
}

CLayer* Layer_First(const CRoom* room) {
    CRoomLayers* layers = Layer_RoomState(room);
    return layers ? layers->m_pFirst : nullptr;
}

CLayer* Layer_Last(const CRoom* room) {
    CRoomLayers* layers = Layer_RoomState(room);
    return layers ? layers->m_pLast : nullptr;
}

int32_t Layer_Count(const CRoom* room) {
    CRoomLayers* layers = Layer_RoomState(room);
    return layers ? layers->m_count : 0;
}

void Layer_InsertByDepth(CRoomLayers& layers, CLayer* layer) {
    CLayer* after = nullptr;
    // Layers run from lowest to highest depth. The <= puts a newcomer behind its equals: adding
    // 100 to 0, 100, 200 gives 0, 100, new 100, 200.
    for (CLayer* l = layers.m_pFirst; l && l->m_depth <= layer->m_depth; l = l->m_pNext) after = l;
    InsertLayerAfter(layers, after, layer);
    layers.m_layers.Insert(layer->m_id, layer);
}

// Depth is not looked at, so layers must be appended in ascending order; Layer_FindAtDepth stops
// at the first greater depth and would miss one that is out of place.
void Layer_AppendLayer(CRoomLayers& layers, CLayer* layer) {
    InsertLayerAfter(layers, layers.m_pLast, layer);
    layers.m_layers.Insert(layer->m_id, layer);
}

// Takes the layer out of the list and the id map but does not free it, so Layer_SetDepth can put
// the same layer back elsewhere.
void Layer_UnlinkLayer(CRoomLayers& layers, CLayer* layer) {
    (layer->m_pPrevious ? layer->m_pPrevious->m_pNext : layers.m_pFirst) = layer->m_pNext;
    (layer->m_pNext ? layer->m_pNext->m_pPrevious : layers.m_pLast) = layer->m_pPrevious;
    layer->m_pNext = layer->m_pPrevious = nullptr;
    --layers.m_count;
    LayerMap::Entry* entry = layers.m_layers.Find(layer->m_id);
    // The entry is removed only if it still leads to this layer; another layer entered under the
    // same id keeps its entry.
    if (entry && entry->value == layer) layers.m_layers.Remove(layer->m_id);
}

// Only the list and its counts change. The element keeps its m_layer and its map entries, so a
// caller moving it must set the new layer, and one discarding it must also call
// Layer_ForgetElement.
void Layer_UnlinkElementFromList(CLayer* layer, CLayerElement* element) {
    (element->m_pPrevious ? element->m_pPrevious->m_pNext : layer->m_pFirstElement) = element->m_pNext;
    (element->m_pNext ? element->m_pNext->m_pPrevious : layer->m_pLastElement) = element->m_pPrevious;
    element->m_pNext = element->m_pPrevious = nullptr;
    ++g_LayerElementChanges;
    --layer->m_elementCount;
    if (element->m_type == LayerElementKind::Instance) --layer->m_instanceElementCount;
}

// Drops the room's ways of finding an element by id. It reads the element's kind and ids, so it
// must run before the element is freed.
void Layer_ForgetElement(CRoomLayers& layers, CLayerElement* element) {
    ElementMap::Entry* entry = layers.m_elements.Find(element->m_id);
    if (entry && entry->value == element) layers.m_elements.Remove(element->m_id);
    if (element->m_type == LayerElementKind::Instance) {
        int32_t instanceId = static_cast<CLayerInstanceElement*>(element)->m_instanceId;
        InstanceElementMap::Entry* own = layers.m_instanceElements.Find(instanceId);
        if (own && own->value == element) layers.m_instanceElements.Remove(instanceId);
    }
    // Without this, Layer_FindElement could answer from its remembered pointer with an element
    // already back in the pool.
    if (layers.m_pLastFound == element) layers.m_pLastFound = nullptr;
}

// ---- Layers ----------------------------------------------------------------------------

CLayer* Layer_Create(CRoom* room, int32_t depth, const char* name) {
    CLayer* layer = NewNumberedLayer(room, depth);
    if (name) {
        layer->m_name = name;
        // A separate flag tells an unnamed layer from one with an empty name; Layer_FindByName
        // skips the unnamed.
        layer->m_hasName = true;
    }
    return layer;
}

CLayer* Layer_CreateDynamic(CRoom* room, int32_t depth) {
    CLayer* layer = NewNumberedLayer(room, depth);
    // A dynamic layer is destroyed when its last element leaves through
    // Layer_RemoveInstanceElement, and it may be merged with another dynamic layer in
    // Layer_SetDepth.
    layer->m_dynamic = true;
    return layer;
}

CLayer* Layer_Find(CRoom* room, int32_t id) {
    CRoomLayers* layers = Layer_RoomState(room);
    if (!layers) return nullptr;
    LayerMap::Entry* entry = layers->m_layers.Find(id);
    return entry ? entry->value : nullptr;
}

// Case is ignored, and among layers sharing a name the one earliest in depth order wins.
CLayer* Layer_FindByName(CRoom* room, const char* name) {
    if (!name) return nullptr;
    for (CLayer* layer = Layer_First(room); layer; layer = layer->m_pNext)
        if (layer->m_hasName && strcasecmp(layer->m_name.c_str(), name) == 0) return layer;
    return nullptr;
}

// Stops at the first layer deeper than asked, which relies on the ascending order. With
// dynamicOnly, a layer of the right depth that is not dynamic is passed over.
CLayer* Layer_FindAtDepth(CRoom* room, int32_t depth, bool dynamicOnly) {
    for (CLayer* layer = Layer_First(room); layer && layer->m_depth <= depth; layer = layer->m_pNext)
        if (layer->m_depth == depth && (!dynamicOnly || layer->m_dynamic)) return layer;
    return nullptr;
}

// Remembers the last hit, so repeated lookups of one id skip the map. The layer output is written
// only on success; on failure the caller's variable keeps its old value.
CLayerElement* Layer_FindElement(CRoom* room, int32_t id, CLayer** layer) {
    CRoomLayers* layers = Layer_RoomState(room);
    if (!layers) return nullptr;
    CLayerElement* found = layers->m_pLastFound;
    if (!found || found->m_id != id) {
        ElementMap::Entry* entry = layers->m_elements.Find(id);
        if (!entry) return nullptr;
        found = entry->value;
        layers->m_pLastFound = found;
    }
    if (layer) *layer = found->m_layer;
    return found;
}

int32_t Layer_GetInstanceLayerId(CRoom* room, int32_t instanceId) {
    CRoomLayers* layers = Layer_RoomState(room);
    if (!layers) return -1;
    InstanceElementMap::Entry* entry = layers->m_instanceElements.Find(instanceId);
    return entry && entry->value->m_layer ? entry->value->m_layer->m_id : -1;
}

// The target index -1 means the current room. For a real index, a live room counts only if it is
// persistent; otherwise the room found by index is used, and the current room is the last resort.
CRoom* Layer_GetTargetRoom() {
    if (g_LayerTargetRoom == -1) return g_pCurrentRoom;
    if (g_LayerTargetRoom >= 0) {
        CRoom* live = g_LayerServices.liveRoom(g_LayerTargetRoom);
        if (live && live->m_persistent) return live;
        if (CRoom* data = g_LayerServices.roomByIndex(g_LayerTargetRoom)) return data;
    }
    return g_pCurrentRoom;
}

// ---- Elements --------------------------------------------------------------------------

void Layer_LinkElement(CRoom* room, CLayer* layer, CLayerElement* element, bool append) {
    CRoomLayers* layers = Layer_RoomState(room, true);
    if (!layers || !layer || !element) return;
    if (append) {
        InsertElementAfter(layer, layer->m_pLastElement, element);
    } else if (element->m_type == LayerElementKind::Instance) {
        InsertElementAfter(layer, nullptr, element);
    } else {
        // Other kinds go behind the unbroken run of active instances at the head. With instances
        // A, B and then sprite S, a new tile gives A, B, tile, S; an instance standing after S
        // does not affect the place.
        CLayerElement* after = nullptr;
        for (CLayerElement* e = layer->m_pFirstElement; e && IsActiveBoundInstance(e); e = e->m_pNext) after = e;
        InsertElementAfter(layer, after, element);
    }
    element->m_layer = layer;
    layers->m_elements.Insert(element->m_id, element);
    if (element->m_type == LayerElementKind::Instance) {
        auto* instanceElement = static_cast<CLayerInstanceElement*>(element);
        layers->m_instanceElements.Insert(instanceElement->m_instanceId, instanceElement);
    }
}

int32_t Layer_AddElement(CRoom* room, CLayer* layer, CLayerElement* element, bool instantiate) {
    if (!room || !layer || !element) return -1;
    // The id has to be set before linking, because the element map is keyed by it. A call refused
    // above uses up no id.
    element->m_id = g_NextElementId++;
    Layer_LinkElement(room, layer, element, false);
    if (instantiate) Layer_InstantiateElement(room, layer, element);
    return element->m_id;
}

int32_t Layer_AddElementAtDepth(CRoom* room, int32_t depth, CLayerElement* element, bool instantiate,
                                bool dynamic) {
    if (!room || !element) return -1;
    // With dynamic set, a non-dynamic layer at the same depth is ignored and a dynamic one is made
    // if needed. Without it no layer is ever created, and on -1 the element is neither linked nor
    // freed.
    CLayer* layer = Layer_FindAtDepth(room, depth, dynamic);
    if (!layer && dynamic) layer = Layer_CreateDynamic(room, depth);
    if (!layer) return -1;
    return Layer_AddElement(room, layer, element, instantiate);
}

// ---- Instances on layers ---------------------------------------------------------------

void Layer_AddInstance(CRoom* room, CLayer* layer, CInstance* instance) {
    if (!room || !layer || !instance || (instance->m_instanceFlags & INSTANCE_ON_LAYER)) return;
    CRoomLayers* layers = Layer_RoomState(room, true);
    CLayerInstanceElement* element = nullptr;
    if (InstanceElementMap::Entry* entry = layers->m_instanceElements.Find(instance->m_id)) {
        element = entry->value;
        // An element already bound means the instance is on a layer although its flag says
        // otherwise; nothing is changed then.
        if (element->m_pInstance) {
            Log_Debug("Attempting to add instance %d multiple times to a layer\n", int(instance->m_id));
            return;
        }
    }
    const bool inactive = instance->m_instanceFlags & INSTANCE_ON_INACTIVE_LIST;
    if (element) {
        // An element made from room data before the instance existed. Should
        // it stand on another layer than the one asked for, it moves there:
        // the instance's layer id and its element must agree.
        CLayer* own = element->m_layer;
        // Moving is done by hand rather than through Layer_LinkElement, as the maps already hold
        // this element. In the new game model a deactivated instance is sent to the tail even when
        // the layer is right; others already on the right layer keep their place.
        if (own != layer || (g_NewGameModel && (instance->m_instanceFlags & INSTANCE_DEACTIVATED))) {
            if (own) Layer_UnlinkElementFromList(own, element);
            element->m_layer = layer;
            if (g_NewGameModel && (instance->m_instanceFlags & INSTANCE_DEACTIVATED))
                InsertElementAfter(layer, layer->m_pLastElement, element);
            else
                InsertElementAfter(layer, nullptr, element);
        }
    } else {
        element = Layer_NewInstanceElement();
        element->m_id = g_NextElementId++;
        element->m_instanceId = instance->m_id;
    }
    element->m_pInstance = instance;
    ++g_LayerElementChanges;
    element->m_instantiated = true;
    instance->m_instanceFlags |= INSTANCE_ON_LAYER;
    instance->m_layer = layer->m_id;
    // The layer's depth replaces the instance's own, so an instance at 12.7 placed on a layer at
    // 12 ends up at 12.
    instance->m_depth = float(layer->m_depth);
    // Only a new element has no layer yet at this point; one made earlier was placed above and
    // must not be linked twice.
    if (!element->m_layer) Layer_LinkElement(room, layer, element, inactive);
}

void Layer_AddInstanceAtDepth(CRoom* room, CInstance* instance) {
    if (!g_NewGameModel || !room || !instance || (instance->m_instanceFlags & INSTANCE_ON_LAYER)) return;
    // A layer id already on the instance takes priority over its depth. Only if that id is -1 or
    // no longer found does the depth choose or create a dynamic layer.
    CLayer* layer = instance->m_layer != -1 ? Layer_Find(room, instance->m_layer) : nullptr;
    if (!layer) {
        int32_t depth = WholeDepth(instance->m_depth);
        layer = Layer_FindAtDepth(room, depth, true);
        if (!layer) layer = Layer_CreateDynamic(room, depth);
    }
    Layer_AddInstance(room, layer, instance);
}

void Layer_RemoveInstanceElement(CRoom* room, CLayer* layer, CInstance* instance) {
    CRoomLayers* layers = Layer_RoomState(room);
    InstanceElementMap::Entry* entry = layers ? layers->m_instanceElements.Find(instance->m_id) : nullptr;
    if (!entry) {
        // No element stands for it: the flag alone was out of step.
        instance->m_instanceFlags &= ~uint32_t(INSTANCE_ON_LAYER);
        instance->m_layer = -1;
        return;
    }
    CLayerInstanceElement* element = entry->value;
    // On a mismatch nothing is touched, flag and layer id included, since unlinking from the wrong
    // layer would corrupt that layer's ends and counts.
    if (element->m_layer != layer) {
        Log_Debug("Layer system integrity compromised, instance %d not on layer %d\n", int(instance->m_id),
                  int(layer->m_id));
        return;
    }
    // The order matters: forgetting and unlinking both read the element, and freeing resets it.
    Layer_ForgetElement(*layers, element);
    Layer_UnlinkElementFromList(layer, element);
    Layer_FreeElement(element);
    instance->m_instanceFlags &= ~uint32_t(INSTANCE_ON_LAYER);
    instance->m_layer = -1;
    // The layer may be gone after this, so callers must not use their layer pointer once the call
    // returns.
    if (layer->m_dynamic && layer->m_elementCount == 0) Layer_Destroy(room, layer->m_id);
}

void Layer_RemoveInstance(CRoom* room, CInstance* instance) {
    if (!room || !instance || !(instance->m_instanceFlags & INSTANCE_ON_LAYER)) return;
    CLayer* layer = Layer_Find(room, instance->m_layer);
    if (!layer) {
        instance->m_instanceFlags &= ~uint32_t(INSTANCE_ON_LAYER);
        instance->m_layer = -1;
        return;
    }
    Layer_RemoveInstanceElement(room, layer, instance);
}

// Puts the element where its instance's state belongs: deactivated at the tail, otherwise at the
// head. It returns to the same layer, so m_layer and the maps stay valid.
void Layer_UpdateInstanceOrder(CRoom* room, CInstance* instance) {
    if (!g_NewGameModel || !room || !instance || !(instance->m_instanceFlags & INSTANCE_ON_LAYER)) return;
    CRoomLayers* layers = Layer_RoomState(room);
    CLayer* layer = Layer_Find(room, instance->m_layer);
    InstanceElementMap::Entry* entry = layers ? layers->m_instanceElements.Find(instance->m_id) : nullptr;
    if (!layer || !entry || !entry->value->m_layer) return;
    CLayerInstanceElement* element = entry->value;
    CLayer* own = element->m_layer;
    Layer_UnlinkElementFromList(own, element);
    if (instance->m_instanceFlags & INSTANCE_DEACTIVATED)
        InsertElementAfter(own, own->m_pLastElement, element);
    else
        InsertElementAfter(own, nullptr, element);
}

// ---- Depth -----------------------------------------------------------------------------

void Layer_SetDepth(CRoom* room, CLayer* layer, int32_t depth, bool merge) {
    CRoomLayers* layers = Layer_RoomState(room);
    if (!layers || !layer || depth == layer->m_depth) return;
    const int32_t old = layer->m_depth;
    layer->m_depth = depth;
    const bool canMerge = merge && layer->m_dynamic;
    if (depth < old) {
        CLayer* p = layer->m_pPrevious;
        // Going down, the layer passes its equals and lands in front of them: in 0, 50, 100,
        // changing 100 to 50 puts it before the old 50.
        for (; p && p->m_depth >= depth; p = p->m_pPrevious)
            if (canMerge && p->m_dynamic && p->m_depth == depth) return MergeInto(*layers, layer, p);
        if (p == layer->m_pPrevious) return;
        Layer_UnlinkLayer(*layers, layer);
        InsertLayerAfter(*layers, p, layer);
    } else {
        CLayer* n = layer->m_pNext;
        for (; n && n->m_depth <= depth; n = n->m_pNext)
            if (canMerge && n->m_dynamic && n->m_depth == depth) return MergeInto(*layers, layer, n);
        // No neighbour was passed, so the list is still in order and the map entry is untouched.
        if (n == layer->m_pNext) return;
        Layer_UnlinkLayer(*layers, layer);
        // Going up, it lands behind its equals. A null n means every later layer was passed, so it
        // becomes the last one.
        InsertLayerAfter(*layers, n ? n->m_pPrevious : layers->m_pLast, layer);
    }
    // Layer_UnlinkLayer removed the id from the map and InsertLayerAfter does not put it back.
    layers->m_layers.Insert(layer->m_id, layer);
}

void Layer_OnInstanceDepthChanged(CRoom* room, CInstance* instance) {
    if (!room || !instance || !(instance->m_instanceFlags & INSTANCE_ON_LAYER)) return;
    CLayer* layer = Layer_Find(room, instance->m_layer);
    if (!layer) return;
    const int32_t depth = WholeDepth(instance->m_depth);
    // Whole depths are compared, so a change from 100 to 100.5 moves nothing.
    if (depth == layer->m_depth) return;
    // An instance alone on a dynamic layer takes the layer along for a change under 20: from 100
    // to 110 the layer itself becomes 110. A change to 130 moves the instance to another layer
    // instead.
    if (std::fabs(instance->m_depth - float(layer->m_depth)) < 20.0f && layer->m_dynamic &&
        layer->m_elementCount == 1) {
        const CLayerElement* only = layer->m_pFirstElement;
        if (only->m_type == LayerElementKind::Instance &&
            static_cast<const CLayerInstanceElement*>(only)->m_pInstance == instance)
            Layer_SetDepth(room, layer, depth, true);
        return;
    }
    Layer_RemoveInstanceElement(room, layer, instance);
    // Layer_AddInstanceAtDepth refuses an instance whose flag is set and prefers a stored layer id
    // to the depth, so both must be clear before it runs.
    instance->m_instanceFlags &= ~uint32_t(INSTANCE_ON_LAYER);
    instance->m_layer = -1;
    Layer_AddInstanceAtDepth(room, instance);
}

// ---- Walking ---------------------------------------------------------------------------

namespace {
uint32_t g_walkCount = 0;
}

// Each walk takes a fresh number and stamps it on the layers it returns, so marks left by earlier
// walks need no clearing.
LayerWalk::LayerWalk(CRoom* room) : m_room(room), m_mark(++g_walkCount) {}

// Goes from the greatest depth to the smallest and lets layers be destroyed between calls. A freed
// layer can be reused at the same address, so the current one is trusted only if its pointer, id
// and map entry all agree.
CLayer* LayerWalk::Next() {
    CLayer* next = nullptr;
    if (!m_started) {
        m_started = true;
        next = Layer_Last(m_room);
    } else if (m_current && m_current->m_id == m_currentId && Layer_Find(m_room, m_currentId) == m_current) {
        next = m_current->m_pPrevious;
    } else {
        // The layer under the walk went: go on with the deepest layer not yet
        // passed.
        next = Layer_Last(m_room);
    }
    while (next && next->m_walkMark == m_mark) next = next->m_pPrevious;
    m_current = next;
    // The id is kept beside the pointer so that the next call can tell a reused layer from the one
    // returned here.
    m_currentId = next ? next->m_id : -1;
    if (next) next->m_walkMark = m_mark;
    return next;
}
