// The life of layers in a room: elements set up when their room runs and
// undone when it ends, elements and layers removed, whole rooms' layers made
// live, torn down, cleared and copied, the per-step layer update, and layer
// scripts.
#include <algorithm>
#include <cmath>
#include <vector>

#include "runtime/core/chash.h"
#include "runtime/core/error_report.h"
#include "runtime/core/instance.h"
#include "runtime/core/instance_services.h"
#include "runtime/core/object.h"
#include "runtime/data/game_image.h"
#include "runtime/script/console_log.h"
#include "runtime/world/game_object.h"
#include "runtime/world/instance_commands.h"
#include "runtime/world/layer.h"
#include "runtime/world/layer_room.h"
#include "runtime/world/layer_services.h"
#include "runtime/world/room.h"

namespace {

// Gives null for an element of another kind, so callers can use the result both as the test and as
// the cast pointer.
CLayerInstanceElement* AsInstance(CLayerElement* element) {
    return element->m_type == LayerElementKind::Instance ? static_cast<CLayerInstanceElement*>(element) : nullptr;
}

// The list holds element ids, not the ids of the running sequence instances. A room without layer
// state has nothing to forget, hence the early return.
void ForgetSequenceElement(CRoomLayers* layers, int32_t id) {
    if (!layers) return;
    auto& list = layers->m_sequenceElements;
    list.erase(std::remove(list.begin(), list.end(), id), list.end());
}

// The objects the layer's values hold, kept alive while it holds them.
void RefreshKeeper(CLayer* layer) {
    // One slot for each of the three values read below; a fourth value that can hold an object
    // needs a larger array as well as a place in the loop.
    QVObjectBase* held[3];
    int count = 0;
    for (const RValue* value : {&layer->m_beginScript, &layer->m_endScript, &layer->m_effect})
        if (value->Kind() == VALUE_STRUCT && value->pObj) held[count++] = value->pObj;
    // The keeper is rebuilt from scratch on each call. The old one is taken off the permanent
    // roots first, so an object the layer has just let go of is no longer held through it.
    if (layer->m_pKeeper) {
        GCRoots_RemovePermanent(layer->m_pKeeper);
        layer->m_pKeeper = nullptr;
    }
    // With three plain numbers in the values there is nothing to keep alive, and the layer stays
    // without a keeper.
    if (count == 0) return;
    auto* keeper = new GCObjectContainer();
    for (int i = 0; i < count; ++i) keeper->Insert(held[i]);
    GCRoots_AddPermanent(keeper);
    layer->m_pKeeper = keeper;
}

// Tells whether a value may be stored as a script, not whether it can run. The number -1 passes
// here but fails Runnable, so a script can store it to leave a layer with nothing to call. A
// struct passes when it is a method.
bool ValidScriptValue(const RValue& value) {
    switch (value.Kind()) {
        case VALUE_NUMBER:
        case VALUE_INT32:
        case VALUE_INT64:
        case VALUE_BOOL:
            return true;
        case VALUE_STRUCT:
            return QVObjectBase::IsMethod(value.pObj);
        default:
            return false;
    }
}

// The slot has to be one of the layer's own values, since RefreshKeeper reads those and not the
// argument. A refused value is reported under the given name and leaves the old script in force.
void SetScript(CLayer* layer, RValue& slot, const RValue& value, const char* name) {
    if (!layer) return;
    if (!ValidScriptValue(value)) {
        Error_Report("%s :: invalid script reference", name);
        return;
    }
    slot = value;
    RefreshKeeper(layer);
}

// Stricter than ValidScriptValue: numbers count from 0 upwards, so 0 is runnable and -1 is not.
bool Runnable(const RValue& value) {
    if (value.Kind() == VALUE_STRUCT) return QVObjectBase::IsMethod(value.pObj);
    return RValue_ToInt32(&value) >= 0;
}

// The frame an animation index shows, brought back into 0 .. frames by one
// step (a missing sprite has 0 frames and leaves it as it is).
float WrapOnce(float index, int32_t frames) {
    // With 8 frames, 8.25 becomes 0.25 and -0.25 becomes 7.75. One step is taken per call, so 17
    // becomes 9, not 1.
    if (index >= float(frames)) return index - float(frames);
    if (index < 0) return index + float(frames);
    return index;
}

// Also fills the caller's info when the sprite is found. A sprite that is not found counts as 0
// frames, which WrapOnce passes through unchanged.
int32_t FrameCount(int32_t sprite, CInstanceSpriteInfo* info) {
    return g_InstanceServices.spriteInfo(sprite, info) ? info->frameCount : 0;
}

}  // namespace

// ---- Set-up of one element -------------------------------------------------------------

void Layer_InstantiateElement(CRoom* room, CLayer* layer, CLayerElement* element) {
    // An element already set up is left alone, so calling this again neither binds an instance
    // twice nor starts a second sequence.
    if (!room || !layer || !element || element->m_instantiated) return;
    CRoomLayers* layers = Layer_RoomState(room, true);
    switch (element->m_type) {
        case LayerElementKind::Instance: {
            auto* own = static_cast<CLayerInstanceElement*>(element);
            CInstance* instance = Instance_FindById(own->m_instanceId);
            // No instance with this id exists yet. The element stays marked as not set up, so a
            // later call can try again.
            if (!instance) return;
            if (instance->m_instanceFlags & INSTANCE_ON_LAYER) {
                // The instance moves here: its old element goes.
                if (CLayer* old = Layer_Find(room, instance->m_layer)) {
                    for (CLayerElement* e = old->m_pFirstElement; e; e = e->m_pNext) {
                        CLayerInstanceElement* other = AsInstance(e);
                        // The element being set up is passed over, because it may sit on this same
                        // layer and already point to the instance.
                        if (!other || other == own || other->m_pInstance != instance) continue;
                        // The old element is taken apart by hand rather than with
                        // Layer_RemoveElement, which would also take the instance off its layer.
                        // The instance lives on and is bound to the new element below.
                        Layer_ForgetElement(*layers, other);
                        Layer_UnlinkElementFromList(old, other);
                        Layer_FreeElement(other);
                        // Leaving the loop here is required: the element was just freed, so its
                        // next pointer must not be read.
                        break;
                    }
                }
            }
            // Entered after the old element has been forgotten, so that the entry for this
            // instance id names the new element.
            layers->m_instanceElements.Insert(own->m_instanceId, own);
            own->m_pInstance = instance;
            // Counts changes in which element is bound to which instance;
            // Layer_UninstantiateElement raises it too when it breaks a binding.
            ++g_LayerElementChanges;
            instance->m_instanceFlags |= INSTANCE_ON_LAYER;
            instance->m_layer = layer->m_id;
            break;
        }
        case LayerElementKind::ParticleSystem: {
            auto* own = static_cast<CLayerParticleSystemElement*>(element);
            // An element that already has a system keeps it. One without an asset gets no system
            // but still counts as set up.
            if (own->m_asset != -1 && own->m_systemId == -1)
                own->m_systemId = g_LayerServices.instantiateParticleSystem(own);
            break;
        }
        case LayerElementKind::Sequence: {
            auto* own = static_cast<CLayerSequenceElement*>(element);
            int32_t id = g_LayerServices.createSequenceInstance(own);
            // On failure the element is neither listed nor marked as set up, so
            // Layer_UninstantiateElement will later pass it by.
            if (id < 0) {
                Log_Debug("Couldn't create new sequence instance for layer element\n");
                return;
            }
            own->m_instance = id;
            layers->m_sequenceElements.push_back(own->m_id);
            break;
        }
        case LayerElementKind::Background:
        case LayerElementKind::Sprite:
        case LayerElementKind::Tilemap:
        case LayerElementKind::Tile:
        case LayerElementKind::OldTilemap:
            break;
        default:
            // An unknown kind is not marked as set up.
            return;
    }
    element->m_instantiated = true;
}

// Reverses the set-up but leaves the element in its layer's list, so the same element can be set
// up again later.
void Layer_UninstantiateElement(CRoom* room, CLayerElement* element) {
    if (!element || !element->m_instantiated) return;
    if (CLayerInstanceElement* own = AsInstance(element)) {
        // Looked up by id instead of through the stored pointer, because the instance may already
        // be gone. The pointer is just compared, not followed, until the lookup has confirmed it.
        CInstance* instance = Instance_FindById(own->m_instanceId);
        if (instance && own->m_pInstance == instance) {
            instance->m_instanceFlags &= ~uint32_t(INSTANCE_ON_LAYER);
            instance->m_layer = -1;
        }
        own->m_pInstance = nullptr;
        ++g_LayerElementChanges;
    } else if (element->m_type == LayerElementKind::Sequence) {
        auto* own = static_cast<CLayerSequenceElement*>(element);
        // Uses the room state as it stands, which may be null; the helper accepts that.
        ForgetSequenceElement(Layer_RoomState(room), own->m_id);
        if (own->m_instance >= 0) g_LayerServices.freeSequenceInstance(own->m_instance);
        own->m_instance = -1;
    }
    element->m_instantiated = false;
}

// ---- Removal ---------------------------------------------------------------------------

void Layer_RemoveElement(CRoom* room, CLayer* layer, CLayerElement* element, bool destroyInstance) {
    // The element must belong to the given layer. Nothing happens otherwise, nor when the room has
    // no layer state.
    CRoomLayers* layers = Layer_RoomState(room);
    if (!layers || !layer || !element || element->m_layer != layer) return;
    CLayerInstanceElement* own = AsInstance(element);
    // Read now because Layer_UninstantiateElement clears the pointer.
    CInstance* bound = own ? own->m_pInstance : nullptr;
    // The element can outlive the instance it was bound to (a room's
    // instances go before its layers): only an instance its id still finds
    // is touched. An unbound element (of a room that is not running) names
    // an id that a live instance of another room may carry, so that one is
    // left alone too.
    if (bound && Instance_FindById(own->m_instanceId) != bound) bound = nullptr;
    Layer_ForgetElement(*layers, element);
    Layer_UninstantiateElement(room, element);
    // Out of the list before any destroy event runs, so that whatever the
    // event does to the layer never meets a half-removed element.
    Layer_UnlinkElementFromList(layer, element);
    // While the destroy event runs, a nested removal of this element fails the layer check at the
    // top and returns, so the element is not freed twice.
    element->m_layer = nullptr;
    if (bound) {
        // Repeats what Layer_UninstantiateElement does for an element that was set up, and also
        // covers a bound one that was not marked so. The instance is off its layer before it is
        // destroyed.
        bound->m_instanceFlags &= ~uint32_t(INSTANCE_ON_LAYER);
        bound->m_layer = -1;
        if (destroyInstance) Instance_Destroy(bound, bound, bound->m_id, true, true);
    }
    // Freed last, after the destroy event has had its turn.
    Layer_FreeElement(element);
}

// An unknown id does nothing. The layer goes along with its last element only if the caller asks
// for it, the layer is dynamic and its id is not negative.
void Layer_DestroyElement(CRoom* room, int32_t id, bool removeEmptyDynamicLayer, bool destroyInstance) {
    CLayer* layer = nullptr;
    CLayerElement* element = Layer_FindElement(room, id, &layer);
    if (!element || !layer) return;
    Layer_RemoveElement(room, layer, element, destroyInstance);
    if (removeEmptyDynamicLayer && layer->m_dynamic && layer->m_elementCount == 0 && layer->m_id >= 0)
        Layer_Destroy(room, layer->m_id);
}

void Layer_Destroy(CRoom* room, int32_t id) {
    CRoomLayers* layers = Layer_RoomState(room);
    CLayer* layer = Layer_Find(room, id);
    // The flag stops a nested call: removing an element can run a destroy event, and that event
    // may ask for this same layer to be destroyed. The layer is still linked then, so Layer_Find
    // would find it.
    if (!layers || !layer || layer->m_destroying) return;
    layer->m_destroying = true;
    while (CLayerElement* first = layer->m_pFirstElement) Layer_RemoveElement(room, layer, first, true);
    // Unlinked once it is empty. The loop above rereads the first element each round, so elements
    // that a destroy event adds or removes are taken into account.
    Layer_UnlinkLayer(*layers, layer);
    auto& effects = layers->m_effectLayers;
    effects.erase(std::remove(effects.begin(), effects.end(), id), effects.end());
    Layer_FreeLayer(layer);
}

// ---- Whole rooms -----------------------------------------------------------------------

void Layer_InstantiateRoom(CRoom* room) {
    // With no new game model set, rooms get no element set-up here, and Layer_UpdateElements skips
    // them too.
    if (!g_NewGameModel || !room) return;
    // Setting up an instance element may remove another element, so each is
    // checked to be still in place before it is set up.
    struct Item {
        CLayerElement* element;
        int32_t id;
        CLayer* layer;
    };
    std::vector<Item> items;
    // The list is complete before the first set-up, which may unlink an element on any layer and
    // would upset a walk along the live links.
    for (CLayer* layer = Layer_First(room); layer; layer = layer->m_pNext)
        for (CLayerElement* e = layer->m_pFirstElement; e; e = e->m_pNext) items.push_back({e, e->m_id, layer});
    for (const Item& item : items)
        if (item.element->m_id == item.id && item.element->m_layer == item.layer)
            Layer_InstantiateElement(room, item.layer, item.element);

    // Runs after the elements are set up, since binding one sets the flag tested here. What is
    // left are instances that no element claimed, active or not.
    for (CInstance* list : {room->m_pFirstActive, room->m_pFirstInactive})
        for (CInstance* instance = list; instance; instance = instance->m_pNext)
            if (!(instance->m_instanceFlags & INSTANCE_ON_LAYER)) Layer_AddInstanceAtDepth(room, instance);

    // Moves the elements of deactivated instances to the end of their layer. They are taken from
    // last to first, so they end up in reverse: A, b, C, d with b and d deactivated becomes A, C,
    // d, b.
    for (CLayer* layer = Layer_First(room); layer; layer = layer->m_pNext) {
        // A copy of the order, because relinking an element changes the very links this walk would
        // follow.
        std::vector<CLayerElement*> backwards;
        for (CLayerElement* e = layer->m_pLastElement; e; e = e->m_pPrevious) backwards.push_back(e);
        for (CLayerElement* e : backwards) {
            CLayerInstanceElement* own = AsInstance(e);
            if (!own || !own->m_pInstance || !(own->m_pInstance->m_instanceFlags & INSTANCE_DEACTIVATED)) continue;
            Layer_UnlinkElementFromList(layer, e);
            e->m_pPrevious = layer->m_pLastElement;
            (layer->m_pLastElement ? layer->m_pLastElement->m_pNext : layer->m_pFirstElement) = e;
            layer->m_pLastElement = e;
            // Paired with the unlink above, so that moving an element leaves the totals as they
            // were. Layer_UpdateElements relies on the two counts to tell whether a layer holds
            // anything but instances.
            ++layer->m_elementCount;
            ++layer->m_instanceElementCount;
        }
    }
}

// Layers and elements stay in their lists; what is undone is their tie to live instances and
// sequences.
void Layer_UninstantiateRoom(CRoom* room) {
    for (CLayer* layer = Layer_First(room); layer; layer = layer->m_pNext)
        for (CLayerElement* e = layer->m_pFirstElement; e; e = e->m_pNext) Layer_UninstantiateElement(room, e);
    // The script instance is shared by the layers of whatever room is running. It is dropped from
    // the roots rather than deleted, and the cleared pointer lets Layer_EnsureScriptInstance make
    // a new one.
    if (g_LayerScriptInstance) {
        GCRoots_RemovePermanent(g_LayerScriptInstance);
        g_LayerScriptInstance = nullptr;
    }
}

// Instances are not destroyed here: the elements are removed with destroyInstance false, so a live
// bound instance merely loses its layer.
void Layer_ClearRoom(CRoom* room) {
    CRoomLayers* layers = Layer_RoomState(room);
    if (!layers) return;
    while (CLayer* layer = layers->m_pFirst) {
        while (CLayerElement* first = layer->m_pFirstElement) Layer_RemoveElement(room, layer, first, false);
        Layer_UnlinkLayer(*layers, layer);
        Layer_FreeLayer(layer);
    }
    // The state goes last, because Layer_RemoveElement does nothing without it and the loop above
    // would then never end.
    delete layers;
    room->m_pLayers = nullptr;
}

namespace {

// A copy of one element with its id and name, on no layer and not set up.
CLayerElement* CopyElement(const CLayerElement* from) {
    CLayerElement* copy = nullptr;
    switch (from->m_type) {
        case LayerElementKind::Background: {
            auto* own = Layer_NewBackgroundElement();
            const auto* source = static_cast<const CLayerBackgroundElement*>(from);
            // The settings are owned through a pointer, so they are duplicated; the two rooms can
            // then animate their backgrounds independently.
            if (source->m_pSettings) own->m_pSettings = std::make_unique<LayerBackgroundSettings>(*source->m_pSettings);
            copy = own;
            break;
        }
        case LayerElementKind::Instance: {
            auto* own = Layer_NewInstanceElement();
            // Just the id is carried over. The copy is bound to an instance when it is set up.
            own->m_instanceId = static_cast<const CLayerInstanceElement*>(from)->m_instanceId;
            copy = own;
            break;
        }
        case LayerElementKind::Sprite: {
            auto* own = Layer_NewSpriteElement();
            *own = *static_cast<const CLayerSpriteElement*>(from);
            copy = own;
            break;
        }
        case LayerElementKind::Tilemap: {
            auto* own = Layer_NewTilemapElement();
            *own = *static_cast<const CLayerTilemapElement*>(from);
            copy = own;
            break;
        }
        case LayerElementKind::ParticleSystem: {
            auto* own = Layer_NewParticleSystemElement();
            *own = *static_cast<const CLayerParticleSystemElement*>(from);
            own->m_systemId = -1;  // the copy makes its own system when it is set up
            copy = own;
            break;
        }
        case LayerElementKind::Tile: {
            auto* own = Layer_NewTileElement();
            *own = *static_cast<const CLayerTileElement*>(from);
            copy = own;
            break;
        }
        case LayerElementKind::Sequence: {
            auto* own = Layer_NewSequenceElement();
            *own = *static_cast<const CLayerSequenceElement*>(from);
            own->m_instance = -1;  // likewise its own sequence instance
            copy = own;
            break;
        }
        // Kinds without a case above, OldTilemap among them, give null, and Layer_CopyRoom leaves
        // them out.
        default:
            return nullptr;
    }
    // The whole-element assignments above also bring over the source's layer, links and set-up
    // flag. Without this reset the copy would point into the source room's list and be skipped at
    // set-up.
    copy->m_id = from->m_id;
    copy->m_name = from->m_name;
    copy->m_instantiated = false;
    copy->m_layer = nullptr;
    copy->m_pNext = copy->m_pPrevious = nullptr;
    return copy;
}

}  // namespace

// The target's own layers go first, even when the source is null or has none, so the target ends
// up empty in that case. The copies keep their ids and are not yet set up; Layer_InstantiateRoom
// does that.
void Layer_CopyRoom(CRoom* room, const CRoom* source) {
    if (!room) return;
    Layer_ClearRoom(room);
    if (!source || !Layer_First(source)) return;
    // Layer_ClearRoom deleted the former state, so it is asked for anew here.
    CRoomLayers* layers = Layer_RoomState(room, true);
    for (const CLayer* from = Layer_First(source); from; from = from->m_pNext) {
        CLayer* layer = Layer_NewLayer();
        layer->m_id = from->m_id;
        layer->m_depth = from->m_depth;
        layer->m_x = from->m_x;
        layer->m_y = from->m_y;
        layer->m_hspeed = from->m_hspeed;
        layer->m_vspeed = from->m_vspeed;
        layer->m_visible = from->m_visible;
        Layer_SetBeginScript(layer, from->m_beginScript);
        Layer_SetEndScript(layer, from->m_endScript);
        layer->m_effectEnabled = from->m_effectEnabled;
        layer->m_effectEnabledRequested = from->m_effectEnabledRequested;
        layer->m_effect = from->m_effect;
        // The script setters refreshed the keeper before the effect was in place, so it has to be
        // rebuilt to hold the effect's object too.
        RefreshKeeper(layer);
        layer->m_shader = from->m_shader;
        // Same rule as in Layer_SetEffect: a layer is listed while its effect is a struct. No
        // search for a duplicate is needed, as the list started out empty.
        if (layer->m_effect.Kind() == VALUE_STRUCT) layers->m_effectLayers.push_back(layer->m_id);
        if (from->m_pEffectInfo) layer->m_pEffectInfo = std::make_unique<CLayerEffectInfo>(*from->m_pEffectInfo);
        Layer_EnsureScriptInstance(layer);
        layer->m_hasName = from->m_hasName;
        layer->m_name = from->m_name;
        Layer_AppendLayer(*layers, layer);
        for (const CLayerElement* e = from->m_pFirstElement; e; e = e->m_pNext)
            if (CLayerElement* copy = CopyElement(e)) Layer_LinkElement(room, layer, copy, false);
    }
}

// ---- The per-step update ---------------------------------------------------------------

void Layer_UpdateElements(CRoom* room) {
    if (!g_NewGameModel || !room) return;
    for (CLayer* layer = Layer_First(room); layer; layer = layer->m_pNext) {
        const double fps = g_InstanceServices.gameSpeed();
        // The layer's speeds are per step and do not depend on the game speed. This comes before
        // the skip below, so a layer holding nothing but instances moves too.
        layer->m_x += layer->m_hspeed;
        layer->m_y += layer->m_vspeed;
        // Equal counts mean there are only instance elements, or none, and nothing to animate.
        if (layer->m_elementCount == layer->m_instanceElementCount) continue;
        for (CLayerElement* e = layer->m_pFirstElement; e; e = e->m_pNext) {
            CInstanceSpriteInfo info{};
            switch (e->m_type) {
                case LayerElementKind::Background: {
                    LayerBackgroundSettings* s = static_cast<CLayerBackgroundElement*>(e)->m_pSettings.get();
                    if (!s) break;
                    // Speed type 1 adds the speed per step; otherwise it is per second. At 60
                    // steps a second, a speed of 15 adds 0.25. A game speed of 0 leaves the image
                    // where it is.
                    if (s->speedType == 1)
                        s->imageIndex += s->imageSpeed;
                    else if (fps != 0)
                        s->imageIndex += float(s->imageSpeed / fps);
                    s->imageIndex = WrapOnce(s->imageIndex, FrameCount(s->sprite, &info));
                    break;
                }
                case LayerElementKind::Sprite: {
                    auto* s = static_cast<CLayerSpriteElement*>(e);
                    CInstanceSpriteSequence sequence;
                    if (g_InstanceServices.spriteSequence(s->m_sprite, &sequence)) {
                        // The sprite's own sequence sets the pace and picks the image.
                        const double per = sequence.playbackSpeedType == SPRITE_SPEED_FRAMES_PER_GAME_FRAME ? 1.0 : fps;
                        if (per == 0) break;
                        // The direction is saved because the wrap below can change the stored one.
                        // The messages need the direction in which this step was travelled.
                        const float from = s->m_headPosition, direction = s->m_headDirection;
                        // With a playback speed of 30 per second at 60 steps a second, direction 1
                        // and image speed 1, the head moves on by 0.5.
                        float head = from + float(sequence.playbackSpeed / per * direction * s->m_imageSpeed);
                        g_InstanceServices.spriteSequenceWrap(s->m_sprite, &head, &s->m_headDirection);
                        s->m_headPosition = head;
                        // Taken from the head after wrapping, so the image matches the stored
                        // position.
                        s->m_imageIndex = g_InstanceServices.spriteSequenceImageAt(s->m_sprite, head);
                        g_InstanceServices.spriteSequenceMessages(s->m_sprite, s->m_id, s->m_imageSpeed, direction,
                                                                  from, head);
                        break;
                    }
                    if (fps == 0 || !g_InstanceServices.spriteInfo(s->m_sprite, &info)) break;
                    const double per = info.playbackSpeedType == SPRITE_SPEED_FRAMES_PER_GAME_FRAME ? 1.0 : fps;
                    // A sprite of 15 frames per second at 60 steps a second, with an image speed
                    // of 2, moves on by 0.5. The lookup above also supplied the frame count for
                    // the wrap.
                    s->m_imageIndex += float(info.playbackSpeed / per * s->m_imageSpeed);
                    s->m_imageIndex = WrapOnce(s->m_imageIndex, info.frameCount);
                    break;
                }
                case LayerElementKind::Tilemap:
                    g_LayerServices.advanceTilemap(static_cast<CLayerTilemapElement*>(e), fps);
                    break;
                default:
                    break;  // instance elements animate with their instances
            }
        }
    }
}

// ---- Layer scripts ---------------------------------------------------------------------

void Layer_SetBeginScript(CLayer* layer, const RValue& value) {
    if (layer) SetScript(layer, layer->m_beginScript, value, "layer_script_begin");
}

void Layer_SetEndScript(CLayer* layer, const RValue& value) {
    if (layer) SetScript(layer, layer->m_endScript, value, "layer_script_end");
}

bool Layer_HasRunnableBeginScript(const CLayer* layer) {
    return layer && Runnable(layer->m_beginScript);
}

bool Layer_HasRunnableEndScript(const CLayer* layer) {
    return layer && Runnable(layer->m_endScript);
}

void Layer_EnsureScriptInstance(const CLayer* layer) {
    // One instance serves all layers, so it is made at most once, and only when a layer has a
    // script that can run.
    if (g_LayerScriptInstance || !(Layer_HasRunnableBeginScript(layer) || Layer_HasRunnableEndScript(layer))) return;
    g_LayerScriptInstance = new CInstance(0, 0, 0, g_InternalObjectIndex, false);
    // Kept as a permanent root until Layer_UninstantiateRoom lets it go.
    GCRoots_AddPermanent(g_LayerScriptInstance);
}

// ---- Effects ---------------------------------------------------------------------------

void Layer_SetEffect(CRoom* room, CLayer* layer, const RValue& value) {
    if (!layer) return;
    // Stored without a check, unlike the scripts. Any value that is not a struct takes the layer
    // off the effect list.
    layer->m_effect = value;
    RefreshKeeper(layer);
    CRoomLayers* layers = Layer_RoomState(room, true);
    if (!layers) return;
    auto& list = layers->m_effectLayers;
    auto at = std::find(list.begin(), list.end(), layer->m_id);
    const bool has = value.Kind() == VALUE_STRUCT;
    if (has && at == list.end()) list.push_back(layer->m_id);
    if (!has && at != list.end()) {
        // The last entry takes its place.
        *at = list.back();
        list.pop_back();
    }
}

// The pointer leads to the live list, not a copy. It is null for a room without layer state and
// must not be kept past Layer_ClearRoom, which deletes that state.
const std::vector<int32_t>* Layer_EffectLayers(const CRoom* room) {
    CRoomLayers* layers = Layer_RoomState(room);
    return layers ? &layers->m_effectLayers : nullptr;
}

