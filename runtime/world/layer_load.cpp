// Room layers from the room data: each layer record of a ROOM record becomes
// a layer of the room's data record with its elements, none of them set up;
// live rooms are copies of it.
#include <algorithm>
#include <charconv>
#include <cstring>
#include <string>

#include "runtime/data/chunk_layouts.h"
#include "runtime/world/layer.h"
#include "runtime/world/layer_load.h"
#include "runtime/world/layer_room.h"

namespace {

// Builds a room's layers from its layer records. For each record Layer_LoadRoomLayers takes a new
// layer, copies its fields, attaches effect data if an effect is named, has LoadElements create
// and link the elements, and then inserts the layer by depth. The name and effect data must be in
// place before LoadElements runs, because it reads both. Element ids come from the shared counter
// g_NextElementId, and g_HighestRoomLayerId is raised along the way. Colours are split in two: the
// low 24 bits are the blend and the top byte is the alpha, so 0x80FFFFFF gives 128 / 255, about
// 0.5.
float AlphaOf(uint32_t colour) {
    return float(colour >> 24) / 255.0f;
}

// Drops a property without a value, or one whose text contains ".png" or ".jpg" at any position.
// The match is case-sensitive, so "a.PNG" is kept. The null test has to come first because strstr
// needs a string.
bool SkippedProperty(const RoomLayerEffectProperty& p) {
    return !p.value || std::strstr(p.value, ".png") || std::strstr(p.value, ".jpg");
}

// Text that doesn't start with a number gives 0, and anything after the number is ignored: "1.5px"
// gives 1.5. from_chars accepts neither leading blanks nor a plus sign, so both are stepped over
// by hand.
float NumberOf(const char* text) {
    while (*text == ' ' || *text == '\t') ++text;
    double value = 0;
    const char* end = text + std::strlen(text);
    std::from_chars(text + (*text == '+'), end, value);
    return float(value);
}

// "#RRGGBBAA"-style texts read as one hexadecimal number, its bytes from the
// lowest up giving the four values; any other text gives four zeros.
void AddColour(LayerEffectParam& param, const char* text) {
    uint64_t word = 0;
    if (text[0] == '#') {
        // Thirteen hexadecimal digits are 52 bits, so the number fits the 64-bit word and
        // from_chars can't fail by overflow.
        std::string digits = std::string(text + 1).substr(0, 13);
        std::from_chars(digits.data(), digits.data() + digits.size(), word, 16);
    }
    // "#11223344" is read as 0x11223344, so the floats pushed are 0x44, 0x33, 0x22 and 0x11, each
    // divided by 255.
    for (int i = 0; i < 4; ++i) param.floats.push_back(float((word >> (8 * i)) & 0xFF) / 255.0f);
}

// Gathers consecutive properties of one name into one parameter with several values. Names are
// compared by address, not by text, so a run holds together only while the records share the same
// name pointer. A skipped property leaves the run open.
std::unique_ptr<CLayerEffectInfo> EffectInfoOf(const RoomLayerSource& source) {
    auto info = std::make_unique<CLayerEffectInfo>();
    info->type = source.effectType;
    const char* previous = nullptr;
    for (const RoomLayerEffectProperty& p : source.properties) {
        if (SkippedProperty(p) || p.kind < 0 || p.kind > 2) continue;
        // The empty test matters when the first name is null: it would equal the initial previous,
        // and back() would then be called on an empty list.
        if (info->params.empty() || p.name != previous) {
            LayerEffectParam param;
            param.name = p.name ? p.name : "";
            param.kind = p.kind == 2 ? LayerEffectParam::TEXTS : LayerEffectParam::FLOATS;
            info->params.push_back(std::move(param));
            previous = p.name;
        }
        // Taken after the push_back above, which may move the list's storage.
        LayerEffectParam& param = info->params.back();
        if (p.kind == 0)
            param.floats.push_back(NumberOf(p.value));
        else if (p.kind == 1)
            AddColour(param, p.value);
        else
            param.texts.push_back(p.value);
    }
    info->affectsSingleLayer = true;
    return info;
}

// Ids rise in the order in which elements are created, across all layers and rooms loaded.
void AddLoaded(CRoom* room, CLayer* layer, CLayerElement* element) {
    element->m_id = g_NextElementId++;
    Layer_LinkElement(room, layer, element, false);
}

// What sprite and sequence elements of an asset layer share: their name,
// place, scale, blend, alpha, angle and speed type.
template <class Element>
void CopyPlacement(Element* element, const RoomLayerSpriteSource& from) {
    element->m_name = from.name ? from.name : "";
    element->m_x = float(from.x);
    element->m_y = float(from.y);
    element->m_xscale = from.xscale;
    element->m_yscale = from.yscale;
    element->m_blend = from.colour & 0xFFFFFF;
    element->m_alpha = AlphaOf(from.colour);
    element->m_speedType = from.speedType;
    element->m_angle = from.angle;
}

// Creates the elements that the record's kind calls for. A kind without a case leaves the layer
// without elements.
void LoadElements(CRoom* room, CLayer* layer, const RoomLayerSource& source) {
    switch (RoomLayerKind(source.kind)) {
        case RoomLayerKind::Background: {
            const RoomLayerBackgroundSource& from = source.background;
            CLayerBackgroundElement* element = Layer_NewBackgroundElement();
            auto settings = std::make_unique<LayerBackgroundSettings>();
            settings->visible = from.visible;
            settings->foreground = from.foreground;
            settings->sprite = from.sprite;
            settings->htiled = from.htiled;
            settings->vtiled = from.vtiled;
            settings->stretch = from.stretch;
            settings->blend = from.colour & 0xFFFFFF;
            settings->alpha = AlphaOf(from.colour);
            settings->imageIndex = from.imageIndex;
            settings->imageSpeed = from.imageSpeed;
            settings->speedType = from.speedType;
            element->m_pSettings = std::move(settings);
            // Background and tilemap elements carry the layer's name, not one of their own.
            element->m_name = layer->m_name;
            AddLoaded(room, layer, element);
            break;
        }
        case RoomLayerKind::Instances:
            for (int32_t id : source.instances) {
                CLayerInstanceElement* element = Layer_NewInstanceElement();
                // Only the instance's id is stored here, no pointer to an instance.
                element->m_instanceId = id;
                AddLoaded(room, layer, element);
            }
            break;
        case RoomLayerKind::Assets:
            // An asset layer is filled in a fixed order of tiles, sprites, sequences and particle
            // systems, and the element ids follow that order.
            for (const RoomLayerTileSource& from : source.tiles) {
                CLayerTileElement* element = Layer_NewTileElement();
                element->m_visible = true;
                element->m_x = float(from.x);
                element->m_y = float(from.y);
                element->m_sprite = from.sprite;
                element->m_left = from.left;
                element->m_top = from.top;
                element->m_width = from.width;
                element->m_height = from.height;
                element->m_xscale = from.xscale;
                element->m_yscale = from.yscale;
                element->m_blend = from.colour & 0xFFFFFF;
                element->m_alpha = AlphaOf(from.colour);
                AddLoaded(room, layer, element);
            }
            for (const RoomLayerSpriteSource& from : source.sprites) {
                CLayerSpriteElement* element = Layer_NewSpriteElement();
                CopyPlacement(element, from);
                element->m_sprite = from.index;
                element->m_imageSpeed = from.imageSpeed;
                // The head position starts at the same frame as the image index.
                element->m_imageIndex = element->m_headPosition = from.imageIndex;
                AddLoaded(room, layer, element);
            }
            // Sequences use the same source type as sprites: its image speed becomes the sequence
            // speed and its image index the start position.
            for (const RoomLayerSpriteSource& from : source.sequences) {
                CLayerSequenceElement* element = Layer_NewSequenceElement();
                CopyPlacement(element, from);
                element->m_sequence = from.index;
                element->m_speed = from.imageSpeed;
                element->m_startPosition = from.imageIndex;
                AddLoaded(room, layer, element);
            }
            for (const RoomLayerParticleSource& from : source.particles) {
                CLayerParticleSystemElement* element = Layer_NewParticleSystemElement();
                element->m_name = from.name ? from.name : "";
                element->m_asset = from.index;
                element->m_x = float(from.x);
                element->m_y = float(from.y);
                element->m_xscale = from.xscale;
                element->m_yscale = from.yscale;
                element->m_angle = from.angle;
                element->m_blend = from.colour & 0xFFFFFF;
                element->m_alpha = AlphaOf(from.colour);
                AddLoaded(room, layer, element);
            }
            break;
        case RoomLayerKind::Tilemap: {
            // Without a tileset no element is made, but the layer itself is still added to the
            // room.
            if (source.tileset < 0) break;
            CLayerTilemapElement* element = Layer_NewTilemapElement();
            element->m_tileset = source.tileset;
            element->m_width = source.width;
            element->m_height = source.height;
            element->m_cells = source.tileWords;
            element->m_name = layer->m_name;
            AddLoaded(room, layer, element);
            break;
        }
        case RoomLayerKind::Effect:
            // EffectInfoOf sets this flag to true, and only layers of the effect kind turn it off.
            // The pointer is null when the record names no effect type.
            if (layer->m_pEffectInfo) layer->m_pEffectInfo->affectsSingleLayer = false;
            break;
        default:
            break;
    }
}

}  // namespace

void Layer_LoadRoomLayers(CRoom* room, const std::vector<RoomLayerSource>& list) {
    // Stands before the null check, so a call without a room also prepares the pools.
    Layer_InitPools();
    if (!room) return;
    for (const RoomLayerSource& source : list) {
        // Asked for inside the loop, so an empty list doesn't create a layer part for the room.
        CRoomLayers* layers = Layer_RoomState(room, true);
        CLayer* layer = Layer_NewLayer();
        layer->m_id = source.id;
        layer->m_depth = source.depth;
        layer->m_x = source.x;
        layer->m_y = source.y;
        layer->m_hspeed = source.hspeed;
        layer->m_vspeed = source.vspeed;
        layer->m_visible = source.visible;
        layer->m_effectEnabled = layer->m_effectEnabledRequested = source.effectEnabled;
        if (source.name) {
            layer->m_name = source.name;
            layer->m_hasName = true;
        }
        if (source.effectType) layer->m_pEffectInfo = EffectInfoOf(source);
        LoadElements(room, layer, source);
        // The depth must be set by now, since it decides the layer's place in the list.
        Layer_InsertByDepth(*layers, layer);
        // Records may come in any id order: after ids 5 and 2 the highest stays at 5 or above.
        g_HighestRoomLayerId = std::max(g_HighestRoomLayerId, layer->m_id);
    }
}
