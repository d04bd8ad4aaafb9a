// Layers and layer elements: in the layer game model everything a room shows
// stands on a layer as an element (an instance, a background, a sprite, a
// tilemap, a legacy tile, a particle system or a sequence), and the room's
// layers are drawn deepest first.
//
// Invariants:
//  - A room's layers form one list ordered by ascending depth; a layer
//    inserted by depth goes after every layer of equal depth. Every layer of
//    the list is in the room's layer map under its id.
//  - Every element of every layer of a room is in the room's element map
//    under its id; an instance element is also in the instance-element map
//    under its instance id (one element per instance id).
//  - A layer's element list reads: the instance elements of active bound
//    instances, then the other elements, then the instance elements of
//    deactivated instances. The instance draw pass walks from the head and
//    stops at the first element that is not such an instance element.
//  - Layer ids and element ids are unique in the whole run and never reused:
//    the counters only grow.
//  - Layers and elements come from per-kind pools and are never freed while
//    the program runs, so a pointer to one stays readable after it is
//    removed; a removed one has id -1 until it is taken again. Walks that run
//    scripts between steps use LayerWalk, which notices a layer destroyed
//    under it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "runtime/core/value.h"
#include "runtime/world/tilemap.h"

class CInstance;
class CRoom;
class GCObjectContainer;
struct CLayer;

enum class LayerElementKind : uint32_t {
    Undefined = 0,
    Background = 1,
    Instance = 2,
    OldTilemap = 3,  // reserved: nothing makes one
    Sprite = 4,
    Tilemap = 5,
    ParticleSystem = 6,
    Tile = 7,
    Sequence = 8,
};

// The header every element kind starts with.
struct CLayerElement {
    LayerElementKind m_type = LayerElementKind::Undefined;
    int32_t m_id = -1;
    bool m_instantiated = false;  // run-time set-up done
    std::string m_name;           // empty: no name
    CLayer* m_layer = nullptr;
    CLayerElement* m_pNext = nullptr;
    CLayerElement* m_pPrevious = nullptr;
};

struct CLayerInstanceElement : CLayerElement {
    int32_t m_instanceId = -1;
    CInstance* m_pInstance = nullptr;  // null until bound
};

struct LayerBackgroundSettings {
    bool visible = true;
    bool foreground = false;
    int32_t sprite = -1;
    bool htiled = false;
    bool vtiled = false;
    float xscale = 1, yscale = 1;
    bool stretch = false;
    uint32_t blend = 0xFFFFFFFF;
    float alpha = 1;
    float imageIndex = 0;
    float imageSpeed = 1;
    int32_t speedType = 0;  // 0 frames per second, 1 frames per game frame
};

struct CLayerBackgroundElement : CLayerElement {
    // Null only for an element whose settings were never made; such an
    // element ignores setters and reads as missing.
    std::unique_ptr<LayerBackgroundSettings> m_pSettings;
};

struct CLayerSpriteElement : CLayerElement {
    int32_t m_sprite = -1;
    float m_headPosition = 0;
    float m_headDirection = 1;
    float m_imageIndex = 0;
    float m_imageSpeed = 1;
    int32_t m_speedType = 0;
    float m_xscale = 1, m_yscale = 1;
    float m_angle = 0;
    uint32_t m_blend = 0xFFFFFFFF;
    float m_alpha = 1;
    float m_x = 0, m_y = 0;
};

// A grid of tile words over a rectangle of its layer; its tile data is the
// tilemap module's (runtime/world/tilemap.h), which owns what the cells mean.
struct CLayerTilemapElement : CLayerElement, CTilemap {};

struct CLayerParticleSystemElement : CLayerElement {
    int32_t m_systemId = -1;  // -1 until instantiated
    int32_t m_asset = -1;
    float m_xscale = 1, m_yscale = 1;
    float m_angle = 0;
    uint32_t m_blend = 0xFFFFFF;
    float m_alpha = 1;
    float m_x = 0, m_y = 0;
};

// A legacy tile: a region of a sprite's image placed on a layer.
struct CLayerTileElement : CLayerElement {
    bool m_visible = false;
    int32_t m_sprite = -1;
    float m_x = 0, m_y = 0;
    int32_t m_width = 0, m_height = 0;
    float m_xscale = 1, m_yscale = 1;
    float m_reserved = 0;  // kept in saved rooms, otherwise unused
    uint32_t m_blend = 0xFFFFFFFF;
    float m_alpha = 1;
    int32_t m_left = 0, m_top = 0;
};

// Which placement values a script has set on a sequence element; the
// sequence runtime reads them when it places what the sequence shows.
enum : uint32_t {
    SEQUENCE_ELEMENT_CHANGED_ANGLE = 0x100,
    SEQUENCE_ELEMENT_CHANGED_POSITION = 0x4000,
    SEQUENCE_ELEMENT_CHANGED_SCALE = 0x8000,
    SEQUENCE_ELEMENT_CHANGED_HEAD = 0x4000000,
};

struct CLayerSequenceElement : CLayerElement {
    int32_t m_sequence = -1;
    int32_t m_instance = -1;  // the sequence instance's id, -1 until instantiated
    float m_speed = 1;
    int32_t m_speedType = 0;
    float m_xscale = 1, m_yscale = 1;
    float m_angle = 0;
    uint32_t m_blend = 0xFFFFFFFF;
    float m_alpha = 1;
    float m_x = 0, m_y = 0;
    float m_startPosition = 0;
    uint32_t m_changeFlags = 0;
};

// One parameter of a layer effect described by room data.
struct LayerEffectParam {
    enum Kind : int32_t { FLOATS = 1, INTS = 2, BYTES = 3, TEXTS = 4 };
    std::string name;
    int32_t kind = FLOATS;
    std::vector<float> floats;
    std::vector<std::string> texts;
};

struct CLayerEffectInfo {
    std::string type;
    std::vector<LayerEffectParam> params;
    bool affectsSingleLayer = true;  // false for an effect layer
};

struct CLayer {
    int32_t m_id = -1;
    int32_t m_depth = 0;  // larger is further back
    float m_x = 0, m_y = 0;
    float m_hspeed = 0, m_vspeed = 0;
    bool m_visible = true;
    bool m_destroying = false;  // Layer_Destroy runs on it
    bool m_dynamic = false;     // made for a depth; no name
    bool m_hasName = false;
    std::string m_name;
    RValue m_beginScript{-1};  // -1: none
    RValue m_endScript{-1};
    bool m_effectEnabled = true;
    bool m_effectEnabledRequested = true;
    RValue m_effect;  // undefined: none
    std::unique_ptr<CLayerEffectInfo> m_pEffectInfo;
    int32_t m_shader = -1;
    CLayerElement* m_pFirstElement = nullptr;
    CLayerElement* m_pLastElement = nullptr;
    int32_t m_elementCount = 0;
    // How many of those are instance elements: a layer of nothing else has
    // no element that animates by itself, and the per-step update skips it.
    int32_t m_instanceElementCount = 0;
    CLayer* m_pNext = nullptr;
    CLayer* m_pPrevious = nullptr;
    // Holds the structs of the script and effect values for the collector
    // while the layer stores any (null: none).
    GCObjectContainer* m_pKeeper = nullptr;
    uint32_t m_walkMark = 0;  // the last LayerWalk that passed it

    const char* Name() const { return m_hasName ? m_name.c_str() : nullptr; }
};

// ---- Global layer state ----------------------------------------------------------------
extern int32_t g_LastLayerId;         // last id given to a layer made at run time
extern int32_t g_HighestRoomLayerId;  // highest layer id of the room data
extern int32_t g_NextElementId;
// Counts every change of any layer's list of elements (an element linked or
// unlinked) and of the instance an instance element stands for: what was
// found walking a layer's elements holds while it stays.
extern uint64_t g_LayerElementChanges;
extern int32_t g_LayerTargetRoom;  // room index the layer builtins act on; -1 the current room
extern bool g_LayerDepthForced;
extern float g_LayerForcedDepth;
// The instance layer scripts run as: outside every room, made when a first
// runnable layer script is stored (null until then).
extern CInstance* g_LayerScriptInstance;

// ---- The room's layer list -------------------------------------------------------------
// Null for a null room or a room without layers.
CLayer* Layer_First(const CRoom* room);  // the lowest depth
CLayer* Layer_Last(const CRoom* room);   // the highest depth, drawn first
int32_t Layer_Count(const CRoom* room);

// Walks a room's layers from the deepest to the shallowest while scripts run
// between the steps: a layer destroyed under the walk (or one that moved) is
// noticed, and the walk goes on with the deepest layer it has not passed.
class LayerWalk {
public:
    explicit LayerWalk(CRoom* room);
    // The next layer, null at the end.
    CLayer* Next();

private:
    CRoom* m_room;
    CLayer* m_current = nullptr;
    int32_t m_currentId = -1;
    uint32_t m_mark;
    bool m_started = false;
};

// ---- Operations ------------------------------------------------------------------------
// A null room makes each do nothing and answer its failure value.
void Layer_InitPools();
CLayer* Layer_Create(CRoom* room, int32_t depth, const char* name);
CLayer* Layer_CreateDynamic(CRoom* room, int32_t depth);
CLayer* Layer_Find(CRoom* room, int32_t id);
// The first layer in list order whose name equals the name ignoring case.
CLayer* Layer_FindByName(CRoom* room, const char* name);
// The first layer of that depth (and dynamic when asked), or null.
CLayer* Layer_FindAtDepth(CRoom* room, int32_t depth, bool dynamicOnly);
// The element of that id, remembered as the last found; its layer through
// the out argument when one is given.
CLayerElement* Layer_FindElement(CRoom* room, int32_t id, CLayer** layer = nullptr);
int32_t Layer_GetInstanceLayerId(CRoom* room, int32_t instanceId);
// The room the layer builtins act on.
CRoom* Layer_GetTargetRoom();

// New pooled elements of each kind, at their kind's defaults, on no layer.
CLayerInstanceElement* Layer_NewInstanceElement();
CLayerBackgroundElement* Layer_NewBackgroundElement();
CLayerSpriteElement* Layer_NewSpriteElement();
CLayerTilemapElement* Layer_NewTilemapElement();
CLayerParticleSystemElement* Layer_NewParticleSystemElement();
CLayerTileElement* Layer_NewTileElement();
CLayerSequenceElement* Layer_NewSequenceElement();

void Layer_LinkElement(CRoom* room, CLayer* layer, CLayerElement* element, bool append);
// Gives the element the next id, links it and optionally sets it up; the id,
// -1 when an argument is missing.
int32_t Layer_AddElement(CRoom* room, CLayer* layer, CLayerElement* element, bool instantiate);
int32_t Layer_AddElementAtDepth(CRoom* room, int32_t depth, CLayerElement* element, bool instantiate,
                                bool dynamic);

// Instances on layers.
void Layer_AddInstance(CRoom* room, CLayer* layer, CInstance* instance);
void Layer_AddInstanceAtDepth(CRoom* room, CInstance* instance);
void Layer_RemoveInstance(CRoom* room, CInstance* instance);
void Layer_UpdateInstanceOrder(CRoom* room, CInstance* instance);
void Layer_SetDepth(CRoom* room, CLayer* layer, int32_t depth, bool merge);
void Layer_OnInstanceDepthChanged(CRoom* room, CInstance* instance);

// Run-time set-up and removal (layer_lifecycle.cpp).
void Layer_InstantiateElement(CRoom* room, CLayer* layer, CLayerElement* element);
void Layer_UninstantiateElement(CRoom* room, CLayerElement* element);
void Layer_RemoveElement(CRoom* room, CLayer* layer, CLayerElement* element, bool destroyInstance);
void Layer_DestroyElement(CRoom* room, int32_t id, bool removeEmptyDynamicLayer, bool destroyInstance);
void Layer_Destroy(CRoom* room, int32_t id);
void Layer_InstantiateRoom(CRoom* room);
void Layer_UninstantiateRoom(CRoom* room);
void Layer_ClearRoom(CRoom* room);
void Layer_CopyRoom(CRoom* room, const CRoom* source);

// Layer scripts: a number, int32, int64 or bool, or a function object; any
// other value raises "<name> :: invalid script reference" and keeps the old
// value.
void Layer_SetBeginScript(CLayer* layer, const RValue& value);
void Layer_SetEndScript(CLayer* layer, const RValue& value);
bool Layer_HasRunnableBeginScript(const CLayer* layer);
bool Layer_HasRunnableEndScript(const CLayer* layer);
// Makes g_LayerScriptInstance when the layer has a runnable script.
void Layer_EnsureScriptInstance(const CLayer* layer);

// The layer's effect (an effect instance's struct; undefined: none). A struct
// is kept alive while the layer holds it, and the room lists the layer among
// its layers with an effect (once) until the effect goes.
void Layer_SetEffect(CRoom* room, CLayer* layer, const RValue& value);
// The ids of the room's layers with an effect (null: none).
const std::vector<int32_t>* Layer_EffectLayers(const CRoom* room);
