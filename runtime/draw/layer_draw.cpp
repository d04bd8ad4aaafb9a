#include "runtime/draw/layer_draw.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "runtime/core/chash.h"
#include "runtime/core/instance.h"
#include "runtime/core/js_object.h"
#include "runtime/data/game_image.h"
#include "runtime/draw/effects.h"
#include "runtime/draw/room_renderer.h"
#include "runtime/draw/shaders.h"
#include "runtime/draw/shapes.h"
#include "runtime/draw/tilemap_draw.h"
#include "runtime/gfx/display.h"
#include "runtime/gfx/matrix.h"
#include "runtime/gfx/render_state.h"
#include "runtime/gfx/vertex_batch.h"
#include "runtime/core/error_report.h"
#include "runtime/script/script.h"
#include "runtime/sprite/nine_slice.h"
#include "runtime/sprite/sprite.h"
#include "runtime/sprite/sprite_table.h"
#include "runtime/window/window_services.h"
#include "runtime/world/camera.h"
#include "runtime/world/event_dispatch.h"
#include "runtime/world/event_passes.h"
#include "runtime/world/found_event_run.h"
#include "runtime/world/game_object.h"
#include "runtime/world/layer.h"
#include "runtime/world/layer_services.h"
#include "runtime/world/room.h"
#include "runtime/world/tilemap.h"

namespace {

constexpr int32_t kDraw = 0;
constexpr int32_t kEventDraw = 8;
constexpr uint32_t kHidden = INSTANCE_DESTROYED | INSTANCE_DEACTIVATED | INSTANCE_AWAITING_MANAGED_DESTROY;
constexpr uint32_t kSequenceDrawn = INSTANCE_SEQUENCE_MADE_2 | INSTANCE_DRAWN_BY_SEQUENCE;
constexpr int32_t kCullMode = 8, kFog = 13;

// ---- Shared by both models ---------------------------------------------------------------

// The object of an index and whether it has a draw handler of a number, the
// last answer kept: a walk asks it for one instance after another of the same
// object. The answer holds while no object's handlers changed and no object
// or instance came or went (an object leaves its index only by its deletion,
// which is such a change, and one made takes a new index).
struct DrawHandler {
    CObject* object = nullptr;  // null where no object has the index
    CEvent* event = nullptr;  // its handler, null where it has none
};
class DrawHandlerAnswer {
public:
    const DrawHandler& Of(int32_t objectIndex, int32_t number) {
        if (objectIndex != m_index || number != m_number || m_maps != g_EventMapChanges ||
            m_lists != g_InstanceListChanges) {
            m_answer.object = Object_FindByIndex(objectIndex);
            m_answer.event = m_answer.object ? m_answer.object->GetEvent(EVENT_DRAW, number) : nullptr;
            m_index = objectIndex;
            m_number = number;
            m_maps = g_EventMapChanges;
            m_lists = g_InstanceListChanges;
        }
        return m_answer;
    }

private:
    DrawHandler m_answer;
    int32_t m_index = -1, m_number = -1;
    uint64_t m_maps = 0, m_lists = 0;
};
DrawHandlerAnswer g_drawHandler;

// An instance's draw: its draw event, or its sprite when its object has none.
void DrawInstance(CInstance* instance, bool hasDrawEvent) {
    if (hasDrawEvent) {
        PerformEventSafe(instance, instance, EVENT_DRAW, kDraw);
        return;
    }
    CSprite* sprite = Sprite_Get(instance->m_spriteIndex);
    if (!sprite) return;
    if (instance->m_instanceFlags & INSTANCE_SIMPLE_DRAW) sprite->DrawSimpleInstance(instance);
    else sprite->DrawInstance(instance);
}

bool Shown(const CInstance* instance) {
    return (instance->m_instanceFlags & INSTANCE_VISIBLE) && !(instance->m_instanceFlags & kHidden);
}

// ---- The legacy model: no layers --------------------------------------------------------

// The room's visible instances that take part, deepest first (equal depths
// keep the room's order). Taken again for each pass: an event may create,
// destroy or hide instances.
std::vector<CInstance*> ByDepth(CRoom* room, int32_t number) {
    std::vector<CInstance*> drawers;
    for (CInstance* instance = room->m_pFirstActive; instance; instance = instance->m_pNext) {
        if (!Shown(instance)) continue;
        CObject* object = Object_FindByIndex(instance->m_objectIndex);
        if (!object) continue;
        if (object->HasEvent(EVENT_DRAW, number) || (number == kDraw && Sprite_Exists(instance->m_spriteIndex)))
            drawers.push_back(instance);
    }
    const auto deeperFirst = [](const CInstance* a, const CInstance* b) { return a->m_depth > b->m_depth; };
    // Instances mostly keep their depths from frame to frame: a list already
    // in order is what the stable sort would give back.
    if (!std::is_sorted(drawers.begin(), drawers.end(), deeperFirst))
        std::stable_sort(drawers.begin(), drawers.end(), deeperFirst);
    return drawers;
}

bool LegacyPass(CRoom* room, int32_t number, bool clearFirst) {
    bool cleared = false;
    // An event pass that no object has runs nothing: the walk over every
    // instance of the room is spared (the draw itself also draws sprites).
    int32_t objects = 0;
    if (number != kDraw && (ObjectLists_Get(EVENT_DRAW, number, &objects), objects == 0)) return false;
    for (CInstance* instance : ByDepth(room, number)) {
        if (instance->m_instanceFlags & kHidden) continue;
        CObject* object = Object_FindByIndex(instance->m_objectIndex);
        if (!object) continue;
        if (number == kDraw) {
            DrawInstance(instance, object->HasEvent(EVENT_DRAW, kDraw));
            continue;
        }
        if (clearFirst && !cleared) {
            GR_Draw_Clear(uint32_t(Window_GetColour()));
            cleared = true;
        }
        PerformEventSafe(instance, instance, EVENT_DRAW, number);
    }
    return cleared;
}

// ---- Layers -----------------------------------------------------------------------------

// The running event as layer scripts and effect callbacks see it, put back
// afterwards (also when an error unwinds).
class LayerEventScope {
public:
    LayerEventScope(const CLayer* layer, int32_t number)
        : m_object(g_EventObject), m_type(g_EventType), m_number(g_EventNumber) {
        g_EventObject = layer->m_id;
        g_EventType = kEventDraw;
        g_EventNumber = number;
    }
    ~LayerEventScope() {
        g_EventObject = m_object;
        g_EventType = m_type;
        g_EventNumber = m_number;
    }

private:
    int32_t m_object, m_type, m_number;
};

// The layer-script instance carries the layer while its script runs.
class ScriptInstanceScope {
public:
    ScriptInstanceScope(CInstance* instance, int32_t layer) : m_instance(instance) {
        m_instance->m_instanceFlags |= INSTANCE_ON_LAYER;
        m_instance->m_layer = layer;
    }
    ~ScriptInstanceScope() {
        m_instance->m_instanceFlags &= ~uint32_t(INSTANCE_ON_LAYER);
        m_instance->m_layer = -1;
    }

private:
    CInstance* m_instance;
};

void Layer_RunScript(const CLayer* layer, const RValue& script, int32_t number) {
    const uint32_t kind = script.Kind();
    if (kind == VALUE_UNDEFINED || kind == VALUE_UNSET) return;
    LayerEventScope event(layer, number);
    RValue result;
    if (RValue_IsFunction(&script)) {
        CInstance* self = g_CameraManager.GetScriptInstance();
        if (!self) self = g_LayerScriptInstance;
        JS_CallValue(self, &result, &script, 0, nullptr);
        return;
    }
    const int32_t index = RValue_ToInt32(&script);
    if (index == -1) return;
    Layer_EnsureScriptInstance(layer);
    CInstance* instance = g_LayerScriptInstance;
    if (!instance) return;
    ScriptInstanceScope scope(instance, layer->m_id);
    Script_Perform(index, instance, instance, 0, &result, nullptr);
}

bool HasEffect(const CLayer* layer) { return layer->m_effectEnabled && layer->m_effect.Kind() == VALUE_STRUCT; }

// "layer_begin" or "layer_end" on the host of the layer's effect, with the
// layer's id as a 32-bit integer.
void Layer_CallEffect(const CLayer* layer, const char* name, int32_t number) {
    if (!HasEffect(layer)) return;
    QVObjectBase* host = EffectsManager_GetHost(layer->m_effect);
    if (!host) return;
    LayerEventScope event(layer, number);
    RValue argument;
    argument.v32 = layer->m_id;
    argument.kind = VALUE_INT32;
    EffectsManager_CallHostMethod(host, name, 1, &argument);
}

void Layer_SetShader(int32_t shader) {
    if (shader != -1) GR_Shader_Set(shader);
}

void SetLayerDepth(const CLayer* layer) {
    GR_Draw_Set_Depth(g_LayerDepthForced ? g_LayerForcedDepth : float(layer->m_depth));
}

CullRect Cull(const VisibleRect& visible) { return CullRect{visible.left, visible.top, visible.right, visible.bottom}; }

// A background without a sprite fills the whole target in its colour.
void FillTarget(uint32_t blend, float alpha) {
    Matrix world, view, projection, identity;
    Graphics::GetMatrix(MATRIX_WORLD, world);
    Graphics::GetMatrix(MATRIX_VIEW, view);
    Graphics::GetMatrix(MATRIX_PROJECTION, projection);
    Matrix_Identity(identity);
    Graphics::SetMatrices(&identity, &identity, &identity);
    g_States.PushStates();
    g_States.SetRenderState(kCullMode, 0);
    g_States.SetRenderState(kFog, 0);
    const uint32_t a = uint32_t(std::clamp(int32_t(alpha * 255.0f), 0, 255));
    const uint32_t colour = a << 24 | (blend & 0xFFFFFF);
    // On the white pixel, as the shapes draw: the program that draws them
    // and the room's surfaces fills the background too.
    auto* v = static_cast<Vertex24*>(
        Graphics::AllocVerts(PRIM_TRIANGLESTRIP, GR_Primitive_Texture(), VertexKind::Textured, 4));
    v[0] = Vertex24{0, 0, colour, -1, -1, 1};
    v[1] = Vertex24{0, 0, colour, -1, 1, 1};
    v[2] = Vertex24{0, 0, colour, 1, -1, 1};
    v[3] = Vertex24{0, 0, colour, 1, 1, 1};
    Graphics::Flush();
    Graphics::SetMatrices(&world, &view, &projection);
    g_States.PopStates(false);
}

void Layer_DrawBackground(CRoom* room, const CLayer* layer, const CLayerBackgroundElement* element,
                          const VisibleRect& visible) {
    const LayerBackgroundSettings* s = element->m_pSettings.get();
    if (!s || !s->visible) return;
    CSprite* sprite = Sprite_Get(s->sprite);
    if (!sprite) return FillTarget(s->blend, s->alpha);
    if (sprite->GetNineSlice() && sprite->GetNineSlice()->m_enabled)
        return Error_Report("Background can't draw sprites that have nine-slice drawing enabled\n");
    float sx = s->xscale, sy = s->yscale;
    if (s->stretch && room && sprite->m_width > 0 && sprite->m_height > 0)
        sx = float(room->m_width) / float(sprite->m_width), sy = float(room->m_height) / float(sprite->m_height);
    // Tiled from the layer's origin, whatever the sprite's own origin.
    const int32_t ox = sprite->m_xOrigin, oy = sprite->m_yOrigin;
    sprite->m_xOrigin = sprite->m_yOrigin = 0;
    sprite->DrawTiled(int32_t(s->imageIndex), layer->m_x, layer->m_y, sx, sy, s->htiled, s->vtiled, visible.left,
                      visible.top, visible.right - visible.left, visible.bottom - visible.top,
                      int32_t(s->blend & 0xFFFFFF), s->alpha);
    sprite->m_xOrigin = ox, sprite->m_yOrigin = oy;
}

// A legacy tile or tile element: the part of its sprite's first frame,
// when its box meets the visible rectangle.
void DrawTile(const CLayer* layer, const CLayerTileElement* tile, const VisibleRect& visible) {
    if (!tile->m_visible) return;
    CSprite* sprite = Sprite_Get(tile->m_sprite);
    if (!sprite) return;
    float left = tile->m_x, right = tile->m_x + float(tile->m_width) * tile->m_xscale;
    float top = tile->m_y, bottom = tile->m_y + float(tile->m_height) * tile->m_yscale;
    if (left > right) std::swap(left, right);
    if (top > bottom) std::swap(top, bottom);
    if (visible.right < left || visible.bottom < top || right < visible.left || bottom < visible.top) return;
    sprite->DrawPart(0, float(tile->m_left), float(tile->m_top), float(tile->m_width), float(tile->m_height),
                     tile->m_x + layer->m_x, tile->m_y + layer->m_y, tile->m_xscale, tile->m_yscale,
                     int32_t(tile->m_blend & 0xFFFFFF), tile->m_alpha);
}

void DrawTilemap(CLayer* layer, CLayerTilemapElement* element, const VisibleRect& visible) {
    // The element's cells are lent to the map for the draw, not copied.
    CTilemap map;
    map.m_tileset = element->m_tileset;
    map.m_x = element->m_x, map.m_y = element->m_y;
    map.m_width = element->m_width, map.m_height = element->m_height;
    map.m_frame = element->m_frame;
    map.m_mask = element->m_mask;
    map.m_cells.swap(element->m_cells);
    struct GiveBack {
        CTilemap& map;
        CLayerTilemapElement* element;
        ~GiveBack() { element->m_cells.swap(map.m_cells); }
    } giveBack{map, element};
    Tilemap_Draw(Cull(visible), map, layer->m_x + map.m_x, layer->m_y + map.m_y, GR_Draw_Get_Depth());
}

// The draw events of a run of instances that follow one another in a layer
// and share one handler, run as one FoundEventRun: the dispatch's depth and
// event variables are set once for the run. Anything else drawn between two
// of them ends the run first, so it sees them as a plain dispatch leaves
// them; so does a change of any object's handlers (the handler the run holds
// may have gone with it).
class DrawEventRun {
public:
    void Perform(CInstance* instance, CEvent* event) {
        if (m_run && (m_event != event || m_maps != g_EventMapChanges)) m_run.reset();
        if (!m_run) {
            m_run.emplace(event, EVENT_DRAW, kDraw);
            m_event = event;
            m_maps = g_EventMapChanges;
        }
        m_run->Perform(instance);
    }
    void End() { m_run.reset(); }

private:
    std::optional<FoundEventRun> m_run;
    CEvent* m_event = nullptr;
    uint64_t m_maps = 0;
};

// Draws the layer's elements; false when a deactivated instance ended them.
void DrawElements(CRoom* room, CLayer* layer, const VisibleRect& visible) {
    DrawEventRun events;
    for (CLayerElement* element = layer->m_pFirstElement; element;) {
        // Taken first: a draw event may remove the element it runs for.
        CLayerElement* next = element->m_pNext;
        if (element->m_type != LayerElementKind::Instance) events.End();
        switch (element->m_type) {
        case LayerElementKind::Background:
            Layer_DrawBackground(room, layer, static_cast<CLayerBackgroundElement*>(element), visible);
            break;
        case LayerElementKind::Instance: {
            CInstance* instance = static_cast<CLayerInstanceElement*>(element)->m_pInstance;
            if (!instance) break;
            if (instance->m_instanceFlags & INSTANCE_DEACTIVATED) return;
            if (!Shown(instance) || (instance->m_instanceFlags & kSequenceDrawn) == kSequenceDrawn) break;
            const DrawHandler& handler = g_drawHandler.Of(instance->m_objectIndex, kDraw);
            if (!handler.object) break;
            if (handler.event) {
                events.Perform(instance, handler.event);
            } else {
                events.End();
                DrawInstance(instance, false);
            }
            break;
        }
        case LayerElementKind::Sprite: {
            auto* s = static_cast<CLayerSpriteElement*>(element);
            if (CSprite* sprite = Sprite_Get(s->m_sprite))
                sprite->Draw(s->m_imageIndex, s->m_x + layer->m_x, s->m_y + layer->m_y, s->m_xscale, s->m_yscale,
                             s->m_angle, int32_t(s->m_blend & 0xFFFFFF), s->m_alpha);
            break;
        }
        case LayerElementKind::Tilemap:
            DrawTilemap(layer, static_cast<CLayerTilemapElement*>(element), visible);
            break;
        case LayerElementKind::Tile:
            DrawTile(layer, static_cast<CLayerTileElement*>(element), visible);
            break;
        case LayerElementKind::Sequence:
            g_LayerServices.drawSequenceElement(layer, static_cast<CLayerSequenceElement*>(element));
            break;
        case LayerElementKind::ParticleSystem:
            g_LayerServices.drawParticleSystemElement(layer, static_cast<CLayerParticleSystemElement*>(element));
            break;
        case LayerElementKind::OldTilemap:
        case LayerElementKind::Undefined:
            break;
        }
        // An element whose layer changed under the draw (moved or removed)
        // ends this layer's walk: its successor is no longer this layer's.
        if (next && next->m_layer != layer) return;
        element = next;
    }
}

// An instance of a layer as a pass found it.
struct PassInstance {
    int32_t id;
    CInstance* instance;
};

// The instances of one layer that take an event pass: its leading instance
// elements, up to the first element of another kind or a deactivated instance.
std::vector<PassInstance> PassInstances(const CLayer* layer) {
    std::vector<PassInstance> found;
    for (const CLayerElement* element = layer->m_pFirstElement; element; element = element->m_pNext) {
        if (element->m_type != LayerElementKind::Instance) break;
        CInstance* instance = static_cast<const CLayerInstanceElement*>(element)->m_pInstance;
        if (!instance) continue;
        if (instance->m_instanceFlags & INSTANCE_DEACTIVATED) break;
        found.push_back({instance->m_id, instance});
    }
    return found;
}

// Whether the instance (taken again by id: the event before it may have
// destroyed it) runs the event.
CInstance* Takes(int32_t id, int32_t number) {
    CInstance* instance = Instance_FindById(id);
    if (!instance || !Shown(instance)) return nullptr;
    return g_drawHandler.Of(instance->m_objectIndex, number).event ? instance : nullptr;
}

// Takes for the instances a layer's walk found, the instance as found while
// no instance came, went or changed its object since, and no object's
// handlers changed: its id still finds it then.
class PassTaker {
public:
    explicit PassTaker(int32_t number)
        : m_number(number), m_lists(g_InstanceListChanges), m_maps(g_EventMapChanges) {}
    bool Unchanged() const { return g_InstanceListChanges == m_lists && g_EventMapChanges == m_maps; }
    CInstance* Of(const PassInstance& found) const {
        if (!Unchanged()) return Takes(found.id, m_number);
        if (!Shown(found.instance)) return nullptr;
        return g_drawHandler.Of(found.instance->m_objectIndex, m_number).event ? found.instance : nullptr;
    }

private:
    int32_t m_number;
    uint64_t m_lists, m_maps;
};

// What a layer's walk of one event pass found, kept for the next pass over
// it: the instances PassInstances gives, while no layer's elements changed
// and no instance came, went, changed its object or was (de)activated; and
// of them the places of those whose objects have the event, while no
// object's handlers changed either. A pass then meets only those (the
// controller among a thousand elements), not every instance of the layer.
struct KeptPass {
    const CLayer* layer = nullptr;
    int32_t layerId = -1, number = -1;
    uint64_t elements = 0, lists = 0, maps = 0;
    std::vector<PassInstance> found;
    std::vector<uint32_t> takers;
};
std::vector<KeptPass> g_keptPasses;
constexpr size_t kPassesKept = 16;

// The kept pass of the layer, found again where what it rests on changed;
// taken out of the list while the pass runs (an event of it may run
// another pass).
KeptPass TakeKeptPass(const CLayer* layer, int32_t number) {
    KeptPass kept;
    for (auto it = g_keptPasses.begin(); it != g_keptPasses.end(); ++it)
        if (it->layer == layer && it->layerId == layer->m_id && it->number == number) {
            kept = std::move(*it);
            g_keptPasses.erase(it);
            break;
        }
    if (kept.layer != layer || kept.elements != g_LayerElementChanges || kept.lists != g_InstanceListChanges) {
        kept.layer = layer, kept.layerId = layer->m_id, kept.number = number;
        kept.elements = g_LayerElementChanges, kept.lists = g_InstanceListChanges;
        kept.found = PassInstances(layer);
        kept.maps = ~g_EventMapChanges;
    }
    if (kept.maps != g_EventMapChanges) {
        kept.maps = g_EventMapChanges;
        kept.takers.clear();
        for (size_t i = 0; i < kept.found.size(); ++i)
            if (g_drawHandler.Of(kept.found[i].instance->m_objectIndex, number).event) kept.takers.push_back(uint32_t(i));
    }
    return kept;
}

void KeepPass(KeptPass&& kept) {
    if (g_keptPasses.size() >= kPassesKept) g_keptPasses.erase(g_keptPasses.begin());
    g_keptPasses.push_back(std::move(kept));
}

// Whether an object with the pass's event has an instance that is not
// being destroyed: without one the pass runs no code.
bool AnyInstanceHasEvent(int32_t number) {
    int32_t count = 0;
    const int32_t* objects = ObjectLists_Get(EVENT_DRAW, number, &count);
    for (int32_t i = 0; i < count; ++i) {
        CObject* object = Object_FindByIndex(objects[i]);
        if (!object) continue;
        for (CObjectListNode* node = object->m_directInstances.m_pFirst; node; node = node->m_pNext) {
            const CInstance* instance = node->m_pInstance;
            if (instance && !(instance->m_instanceFlags & (INSTANCE_DESTROYED | INSTANCE_AWAITING_MANAGED_DESTROY)))
                return true;
        }
    }
    return false;
}

// The single instance of the pass's event, when exactly one object has it
// and that object exactly one instance; *none when no object counts.
CInstance* SingleInstance(int32_t number, bool* none, bool* general) {
    *none = *general = false;
    int32_t count = 0;
    const int32_t* objects = ObjectLists_Get(EVENT_DRAW, number, &count);
    if (count < 1) {
        *none = true;
        return nullptr;
    }
    CInstance* single = nullptr;
    bool counted = false;
    for (int32_t i = 0; i < count; ++i) {
        CObject* object = Object_FindByIndex(objects[i]);
        if (!object) continue;
        CObjectListNode* first = object->m_directInstances.m_pFirst;
        CInstance* instance = first ? first->m_pInstance : nullptr;
        if (!instance || (instance->m_instanceFlags & (INSTANCE_DESTROYED | INSTANCE_AWAITING_MANAGED_DESTROY)))
            continue;
        if (count == 1 && object->m_directInstances.m_count == 1 && !counted) {
            single = instance;
            counted = true;
            continue;
        }
        *general = true;
        return nullptr;
    }
    if (!counted) *none = true;
    return single;
}

bool LayerPass(CRoom* room, int32_t number, bool clearFirst, bool setDepth) {
    bool cleared = false;
    auto perform = [&](CInstance* instance) {
        if (clearFirst && !cleared) {
            GR_Draw_Clear(uint32_t(Window_GetColour()));
            cleared = true;
        }
        PerformEventSafe(instance, instance, EVENT_DRAW, number);
    };
    if (!g_LayerScriptInstance) {
        bool none = false, general = false;
        CInstance* single = SingleInstance(number, &none, &general);
        if (none) return false;
        if (single) {
            CLayer* layer = Layer_Find(room, single->m_layer);
            if (!layer || !layer->m_visible) return false;
            const int32_t id = single->m_id;
            Layer_CallEffect(layer, "layer_begin", number);
            Layer_SetShader(layer->m_shader);
            Layer_RunScript(layer, layer->m_beginScript, number);
            if (CInstance* instance = Takes(id, number)) {
                if (setDepth) SetLayerDepth(layer);
                perform(instance);
            }
            Layer_RunScript(layer, layer->m_endScript, number);
            if (layer->m_shader != -1) GR_Shader_Reset();
            Layer_CallEffect(layer, "layer_end", number);
            return cleared;
        }
    }
    LayerWalk walk(room);
    while (CLayer* layer = walk.Next()) {
        if (!layer->m_visible) continue;
        Layer_CallEffect(layer, "layer_begin", number);
        Layer_SetShader(layer->m_shader);
        Layer_RunScript(layer, layer->m_beginScript, number);
        if (setDepth) SetLayerDepth(layer);
        KeptPass kept = TakeKeptPass(layer, number);
        const PassTaker taker(number);
        size_t next = 0;  // the first instance found not yet asked
        for (const uint32_t place : kept.takers) {
            if (!taker.Unchanged()) break;
            if (CInstance* instance = taker.Of(kept.found[place])) perform(instance);
            next = place + 1;
        }
        // Once anything the places rest on changed, the rest of the
        // instances found is asked one by one, as a walk of them all asks.
        if (!taker.Unchanged())
            for (size_t i = next; i < kept.found.size(); ++i)
                if (CInstance* instance = taker.Of(kept.found[i])) perform(instance);
        KeepPass(std::move(kept));
        Layer_RunScript(layer, layer->m_endScript, number);
        if (layer->m_shader != -1) GR_Shader_Reset();
        Layer_CallEffect(layer, "layer_end", number);
    }
    return cleared;
}

}  // namespace

void Layers_Draw(CRoom* room, const VisibleRect& visible) {
    if (!room) return;
    if (!Layer_First(room)) {
        LegacyPass(room, kDraw, false);
        return;
    }
    LayerWalk walk(room);
    while (CLayer* layer = walk.Next()) {
        if (!layer->m_visible) continue;
        SetLayerDepth(layer);
        Layer_CallEffect(layer, "layer_begin", kDraw);
        Layer_SetShader(layer->m_shader);
        Layer_RunScript(layer, layer->m_beginScript, kDraw);
        // The begin script may have destroyed the layer: its fields are
        // pooled defaults then (id -1) and nothing of it draws.
        if (layer->m_id != -1) DrawElements(room, layer, visible);
        Layer_RunScript(layer, layer->m_endScript, kDraw);
        if (layer->m_shader != -1) GR_Shader_Reset();
        Layer_CallEffect(layer, "layer_end", kDraw);
    }
    Graphics::Flush();
}

void Layers_DrawEvent(CRoom* room, const VisibleRect&, int32_t number) {
    if (!room) return;
    if (!Layer_First(room)) {
        LegacyPass(room, number, false);
        return;
    }
    LayerPass(room, number, false, true);
}

bool Layers_DrawEventRunsNothing(CRoom* room, int32_t number) {
    // Once a layer script exists every pass over layers walks them all.
    if (Layer_First(room) && g_LayerScriptInstance) return false;
    // An object whose handler has no instance in the room (a button of
    // another room) runs nothing.
    return !AnyInstanceHasEvent(number);
}

bool Layers_DrawEventClear(CRoom* room, const VisibleRect&, int32_t number, bool clearFirst) {
    if (!room) return false;
    if (!Layer_First(room)) return LegacyPass(room, number, clearFirst);
    return LayerPass(room, number, clearFirst, false);
}
