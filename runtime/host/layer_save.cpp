// The layer record of a saved room, read and written field by field.
#include "runtime/host/layer_save.h"

#include <vector>

#include "runtime/core/ibuffer.h"
#include "runtime/host/save_stream.h"
#include "runtime/world/layer.h"
#include "runtime/world/layer_room.h"

namespace {

// The least bytes each saved element takes, for bounding counts.
constexpr int32_t kBackgroundBytes = 13 * 4;
// The least a tilemap can take is 29 bytes: the tileset, one byte for an empty name, five numbers
// (x, y, width, height, frame) and the mask. The cells are left out because a tilemap may have
// none. Adding a field to a record means raising its constant here too.
constexpr int32_t kTilemapBytes = 4 + 1 + 5 * 4 + 4;
constexpr int32_t kSpriteBytes = 10 * 4;
constexpr int32_t kTileBytes = 13 * 4;

// A script held as a struct has no number that would mean anything in a later run, so it is
// written as -1.
int32_t ScriptNumber(const RValue& value) {
    return value.Kind() == VALUE_STRUCT ? -1 : RValue_ToInt32(&value);
}

// Gathers the elements of one kind in list order, because the record needs their count before the
// first of them. The cast trusts m_type to match the element's real class.
template <class T>
std::vector<const T*> OfKind(const CLayer* layer, LayerElementKind kind) {
    std::vector<const T*> found;
    for (const CLayerElement* e = layer->m_pFirstElement; e; e = e->m_pNext)
        if (e->m_type == kind) found.push_back(static_cast<const T*>(e));
    return found;
}

// Elements read so far, linked only once the whole record is read.
struct ReadElements {
    std::vector<CLayerElement*> items;
    // Owns the elements until they are linked, so each early return of the reader frees them
    // without code of its own.
    ~ReadElements() {
        for (CLayerElement* e : items) Layer_FreeElement(e);
    }
};

}  // namespace

// The record holds no field names or tags: Layer_ReadSaveRecord must read the same fields in the
// same order and width, and a change on one side alone shifts everything after it. The counts are
// written ahead of the backgrounds, tilemaps, sprites and tiles, in that order.
void Layer_WriteToBuffer(const CLayer* layer, SaveWriter& out) {
    out.S32(layer->m_id);
    out.Text(layer->m_hasName ? layer->m_name.c_str() : "");
    out.S32(layer->m_depth);
    out.F32(layer->m_x);
    out.F32(layer->m_y);
    out.F32(layer->m_hspeed);
    out.F32(layer->m_vspeed);
    out.Flag(layer->m_visible);
    out.Flag(layer->m_dynamic);
    // A function object is not saved.
    out.S32(ScriptNumber(layer->m_beginScript));
    out.S32(ScriptNumber(layer->m_endScript));
    // An effect that is undefined, unset or a struct is written as -1, which the reader takes as
    // no effect.
    const uint32_t effect = layer->m_effect.Kind();
    out.S32(effect == VALUE_UNDEFINED || effect == VALUE_UNSET || effect == VALUE_STRUCT
                ? -1
                : RValue_ToInt32(&layer->m_effect));
    out.S32(layer->m_shader);

    // Backgrounds without settings are dropped before counting, since the count must equal the
    // number of records that follow.
    std::vector<const LayerBackgroundSettings*> backgrounds;
    for (const auto* e : OfKind<CLayerBackgroundElement>(layer, LayerElementKind::Background))
        if (e->m_pSettings) backgrounds.push_back(e->m_pSettings.get());
    out.S32(int32_t(backgrounds.size()));
    for (const LayerBackgroundSettings* s : backgrounds) {
        out.Flag(s->visible);
        out.Flag(s->foreground);
        out.S32(s->sprite);
        out.Flag(s->htiled);
        out.Flag(s->vtiled);
        out.F32(s->xscale);
        out.F32(s->yscale);
        out.Flag(s->stretch);
        // The colour goes through a signed number and is cast back on reading, which keeps all its
        // bits: 0xFFFFFFFF is written as -1 and read as 0xFFFFFFFF.
        out.S32(int32_t(s->blend));
        out.F32(s->alpha);
        out.F32(s->imageIndex);
        out.F32(s->imageSpeed);
        out.S32(s->speedType);
    }

    std::vector<const CLayerTilemapElement*> tilemaps = OfKind<CLayerTilemapElement>(layer, LayerElementKind::Tilemap);
    out.S32(int32_t(tilemaps.size()));
    for (const CLayerTilemapElement* t : tilemaps) {
        // The reader expects exactly width * height words. A 20 by 10 map with 200 cells is
        // written whole; with 199 it is written as 0 by 0 with no words, and its other fields are
        // still kept.
        const bool cells = t->m_width > 0 && t->m_height > 0 &&
                           t->m_cells.size() == size_t(t->m_width) * size_t(t->m_height);
        out.S32(t->m_tileset);
        out.Text(t->m_name.c_str());
        out.F32(t->m_x);
        out.F32(t->m_y);
        out.S32(cells ? t->m_width : 0);
        out.S32(cells ? t->m_height : 0);
        out.F32(t->m_frame);
        if (cells)
            for (uint32_t word : t->m_cells) out.U32(word);
        out.U32(t->m_mask);
    }

    std::vector<const CLayerSpriteElement*> sprites = OfKind<CLayerSpriteElement>(layer, LayerElementKind::Sprite);
    out.S32(int32_t(sprites.size()));
    for (const CLayerSpriteElement* s : sprites) {
        out.S32(s->m_sprite);
        out.F32(s->m_imageSpeed);
        out.S32(s->m_speedType);
        out.F32(s->m_xscale);
        out.F32(s->m_yscale);
        out.F32(s->m_angle);
        out.U32(s->m_blend);
        out.F32(s->m_alpha);
        out.F32(s->m_x);
        out.F32(s->m_y);
    }

    std::vector<const CLayerTileElement*> tiles = OfKind<CLayerTileElement>(layer, LayerElementKind::Tile);
    out.S32(int32_t(tiles.size()));
    for (const CLayerTileElement* t : tiles) {
        out.Flag(t->m_visible);
        out.S32(t->m_sprite);
        out.F32(t->m_x);
        out.F32(t->m_y);
        out.S32(t->m_width);
        out.S32(t->m_height);
        out.F32(t->m_xscale);
        out.F32(t->m_yscale);
        out.F32(t->m_reserved);
        out.U32(t->m_blend);
        out.F32(t->m_alpha);
        out.S32(t->m_left);
        out.S32(t->m_top);
    }
}

// Works in two stages: the whole record is read into locals and the element holder, and only then
// are a layer made and the room changed. That is what lets a bad record leave the room as it was.
bool Layer_ReadSaveRecord(CRoom* room, SaveReader& in) {
    const int32_t id = in.S32();
    const std::string name = in.Text();
    const int32_t depth = in.S32();
    const float x = in.F32(), y = in.F32(), hspeed = in.F32(), vspeed = in.F32();
    const bool visible = in.Flag();
    const bool dynamic = in.Flag();
    const int32_t begin = in.S32();
    const int32_t end = in.S32();
    const int32_t effect = in.S32();
    const int32_t shader = in.S32();

    ReadElements read;
    int32_t count = in.Count(kBackgroundBytes);
    // Checking the reader on each turn stops the loop at the first failed read, rather than making
    // elements out of the rest of a broken record.
    for (int32_t n = 0; n < count && in.Ok(); ++n) {
        auto settings = std::make_unique<LayerBackgroundSettings>();
        settings->visible = in.Flag();
        settings->foreground = in.Flag();
        settings->sprite = in.S32();
        settings->htiled = in.Flag();
        settings->vtiled = in.Flag();
        settings->xscale = in.F32();
        settings->yscale = in.F32();
        settings->stretch = in.Flag();
        settings->blend = uint32_t(in.S32());
        settings->alpha = in.F32();
        settings->imageIndex = in.F32();
        settings->imageSpeed = in.F32();
        settings->speedType = in.S32();
        CLayerBackgroundElement* element = Layer_NewBackgroundElement();
        element->m_pSettings = std::move(settings);
        // A background's own name is not in the record, so it takes the layer's.
        element->m_name = name;
        read.items.push_back(element);
    }
    count = in.Count(kTilemapBytes);
    for (int32_t n = 0; n < count && in.Ok(); ++n) {
        CLayerTilemapElement* element = Layer_NewTilemapElement();
        // Handed to the holder before its fields are read, so that the break below cannot leak it.
        read.items.push_back(element);
        element->m_tileset = in.S32();
        element->m_name = in.Text();
        element->m_x = in.F32();
        element->m_y = in.F32();
        element->m_width = in.S32();
        element->m_height = in.S32();
        element->m_frame = in.F32();
        const int64_t cells = int64_t(element->m_width) * int64_t(element->m_height);
        // The words must be there before anything is sized from them.
        if (element->m_width < 0 || element->m_height < 0 || cells * 4 > in.Buffer()->Remaining()) {
            in.Fail();
            break;
        }
        element->m_cells.assign(size_t(cells), 0);
        for (uint32_t& word : element->m_cells) word = in.U32();
        element->m_mask = in.U32();
    }
    count = in.Count(kSpriteBytes);
    for (int32_t n = 0; n < count && in.Ok(); ++n) {
        CLayerSpriteElement* element = Layer_NewSpriteElement();
        read.items.push_back(element);
        element->m_sprite = in.S32();
        element->m_imageSpeed = in.F32();
        element->m_speedType = in.S32();
        element->m_xscale = in.F32();
        element->m_yscale = in.F32();
        element->m_angle = in.F32();
        element->m_blend = in.U32();
        element->m_alpha = in.F32();
        element->m_x = in.F32();
        element->m_y = in.F32();
    }
    count = in.Count(kTileBytes);
    for (int32_t n = 0; n < count && in.Ok(); ++n) {
        CLayerTileElement* element = Layer_NewTileElement();
        read.items.push_back(element);
        element->m_visible = in.Flag();
        element->m_sprite = in.S32();
        element->m_x = in.F32();
        element->m_y = in.F32();
        element->m_width = in.S32();
        element->m_height = in.S32();
        element->m_xscale = in.F32();
        element->m_yscale = in.F32();
        element->m_reserved = in.F32();
        element->m_blend = in.U32();
        element->m_alpha = in.F32();
        element->m_left = in.S32();
        element->m_top = in.S32();
    }
    // A null room is refused only here, after the record has been read through, so the reader has
    // moved past it in that case too.
    if (!in.Ok() || !room) return false;

    CLayer* layer = Layer_NewLayer();
    layer->m_id = id;
    // The writer stores a missing name as "", so an empty one comes back as no name. A dynamic
    // layer stays unnamed even when the record holds a name.
    layer->m_hasName = !dynamic && !name.empty();
    if (layer->m_hasName) layer->m_name = name;
    layer->m_depth = depth;
    layer->m_x = x;
    layer->m_y = y;
    layer->m_hspeed = hspeed;
    layer->m_vspeed = vspeed;
    layer->m_visible = visible;
    layer->m_dynamic = dynamic;
    Layer_SetBeginScript(layer, RValue(begin));
    Layer_SetEndScript(layer, RValue(end));
    Layer_EnsureScriptInstance(layer);
    // For -1 the effect stays as Layer_NewLayer left it, instead of becoming the number -1.
    if (effect != -1) layer->m_effect = RValue(effect);
    layer->m_shader = shader;
    // A save from an earlier run may hold ids this run has not handed out
    // yet: layers made from now on must not take them again.
    if (id > g_LastLayerId) g_LastLayerId = id;
    Layer_InsertByDepth(*Layer_RoomState(room, true), layer);
    // Elements get fresh ids, as the record holds none: an element id that was kept from before
    // the save does not lead to the restored element. They are linked kind by kind, so how the
    // kinds were mixed in the old list is not restored.
    for (CLayerElement* element : read.items) {
        element->m_id = g_NextElementId++;
        Layer_LinkElement(room, layer, element, false);
    }
    // The layer holds the elements now. Without this the holder's destructor would free them while
    // they are still linked.
    read.items.clear();
    return true;
}
