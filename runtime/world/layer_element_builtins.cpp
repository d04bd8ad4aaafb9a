// The builtins of the background, sprite, legacy tile and sequence elements
// (layer_background_*, layer_sprite_*, layer_tile_*, layer_sequence_* and
// sequence_instance_exists). An id that names no element of the kind, in the
// room the layer builtins act on, is no error: setters do nothing and getters
// answer their kind's default.
#include <cmath>
#include <strings.h>

#include "runtime/core/error_report.h"
#include "runtime/core/instance_services.h"
#include "runtime/core/value.h"
#include "runtime/script/arg_getters.h"
#include "runtime/script/builtin_registry.h"
#include "runtime/script/console_log.h"
#include "runtime/world/layer.h"
#include "runtime/world/layer_builtins_internal.h"
#include "runtime/world/layer_room.h"
#include "runtime/world/layer_services.h"
#include "runtime/world/run_state.h"

namespace {

// The field's type picks the reader: Setter calls Read<Field>, so a bool field goes through
// QVGetBool and a float field through QVGetFloat. The primary template has no body, so a field of
// any type beyond the four below needs its own specialization before Setter can be used with it.
template <class T>
T Read(RValue* args, int position);
template <>
bool Read<bool>(RValue* args, int position) { return QVGetBool(args, position); }
template <>
float Read<float>(RValue* args, int position) { return QVGetFloat(args, position); }
template <>
int32_t Read<int32_t>(RValue* args, int position) { return QVGetInt32(args, position); }
// Goes through the signed reader and converts modulo 2^32, so a reader result of -1 is stored as
// 4294967295, and Getter would then answer that positive number.
template <>
uint32_t Read<uint32_t>(RValue* args, int position) { return uint32_t(QVGetInt32(args, position)); }

// A setter of one field: -1, the value of argument 1 stored when argument 0
// names a record of the kind.
template <class Record, class Field>
void Setter(RValue& result, int argc, RValue* args, const char* name, Record* (*find)(RValue*),
            Field Record::*field) {
    // The answer is -1 in every case, after a successful store as well, so a script can't tell a
    // stored value from an ignored one.
    result = -1.0;
    if (!LayerArgs_CountNamed(argc, 2, name)) return;
    // Argument 1 is read only once the record is found, so for an unknown id its value is never
    // converted.
    if (Record* record = find(args)) record->*field = Read<Field>(args, 1);
}

// A getter of one field: the field, or the kind's default for a missing record.
template <class Record, class Field>
void Getter(RValue& result, int argc, RValue* args, const char* name, Record* (*find)(RValue*),
            Field Record::*field, double missing) {
    // Stands only when the argument count is wrong. With the right count the next assignment
    // replaces it, so layer_background_get_xscale answers 1 for an unknown id but -1 for a bad
    // call.
    result = -1.0;
    if (!LayerArgs_CountNamed(argc, 1, name)) return;
    result = missing;
    // Every field type leaves as a real: a bool becomes 0 or 1, and a float is widened without
    // rounding, so a stored 0.1f comes back as about 0.100000001.
    if (Record* record = find(args)) result = double(record->*field);
}

// Asks the instance services for the sprite's info. An unknown sprite counts 0 frames, which
// callers must test before dividing by the count.
int32_t FrameCount(int32_t sprite) {
    CInstanceSpriteInfo info{};
    return g_InstanceServices.spriteInfo(sprite, &info) ? info.frameCount : 0;
}

// Makes an element on the layer of argument 0 in the target room: its id,
// set up at once when that room runs.
int32_t AddToLayer(CLayer* layer, CLayerElement* element) {
    CRoom* room = Layer_GetTargetRoom();
    // The last argument is true only when the target room is the running one. As the element may
    // be set up inside this call, callers fill in its fields first.
    return Layer_AddElement(room, layer, element, room == g_pCurrentRoom);
}

// The first element of the layer (argument 0) whose name equals the name
// ignoring case, when it is of the kind: its id, else -1.
int32_t NamedOnLayer(RValue* args, const char* name, LayerElementKind kind) {
    CLayer* layer = LayerArgs_Layer(Layer_GetTargetRoom(), args, 0);
    // An empty name finds nothing, just as the loop skips elements without a name, so unnamed
    // elements can't be matched by passing an empty string.
    if (!layer || !name || !*name) return -1;
    // The first name match ends the search even when its kind is wrong. With a sprite "Sky" ahead
    // of a background "sky", asking for the background answers -1, although a later element would
    // fit.
    for (CLayerElement* e = layer->m_pFirstElement; e; e = e->m_pNext)
        if (!e->m_name.empty() && strcasecmp(e->m_name.c_str(), name) == 0) return e->m_type == kind ? e->m_id : -1;
    return -1;
}

// Shared by the background, sprite and tile destroyers. The name serves only the argument count
// error; the id goes to Layer_DestroyElement as given, for the target room. The answer is -1
// whether or not something was destroyed.
void DestroyElement(RValue& result, int argc, RValue* args, const char* name) {
    result = -1.0;
    if (!LayerArgs_CountNamed(argc, 1, name)) return;
    Layer_DestroyElement(Layer_GetTargetRoom(), QVGetInt32(args, 0), true, false);
}

// ---- Backgrounds ------------------------------------------------------------------------

LayerBackgroundSettings* Background(RValue* args) {
    // The cast relies on LayerArgs_ElementOfKind having checked the kind, since static_cast itself
    // checks nothing.
    auto* element =
        static_cast<CLayerBackgroundElement*>(LayerArgs_ElementOfKind(args, 0, LayerElementKind::Background));
    // Background values live in a settings record owned by the element, not in the element itself.
    // An element without such a record is treated like a missing one, so Setter and Getter need
    // only one null test.
    return element ? element->m_pSettings.get() : nullptr;
}

using BG = LayerBackgroundSettings;

// Makes a background element showing the sprite of argument 1 and answers its id. A missing layer
// raises a runtime error here, unlike an unknown element id in the setters.
BUILTIN_ROUTINE(F_LayerBackgroundCreate) {
    // Set before any check, so each early return below answers -1.
    result = -1.0;
    if (!LayerArgs_CountNamed(argc, 2, "layer_background_create")) return;
    CLayer* layer = LayerArgs_Layer(Layer_GetTargetRoom(), args, 0);
    if (!layer) {
        Error_Report("layer_background_create() - could not find specified layer in current room");
        return;
    }
    // Made only after the layer is known, so the failing paths above leave no element behind.
    CLayerBackgroundElement* element = Layer_NewBackgroundElement();
    // The settings have to exist before the sprite is stored, and both have to be in place before
    // AddToLayer, which may set the element up at once.
    element->m_pSettings = std::make_unique<LayerBackgroundSettings>();
    element->m_pSettings->sprite = QVGetInt32(args, 1);
    result = double(AddToLayer(layer, element));
}

BUILTIN_ROUTINE(F_LayerBackgroundDestroy) { DestroyElement(result, argc, args, "layer_background_destroy"); }

// Answers 1 or 0 once the argument count is right, and -1 when it is wrong.
BUILTIN_ROUTINE(F_LayerBackgroundExists) {
    result = -1.0;
    if (!LayerArgs_CountNamed(argc, 2, "layer_background_exists")) return;
    result = double(LayerArgs_KindOnLayer(args, LayerElementKind::Background));
}

// Takes only a layer: the background looked for is the one that bears the layer's own name,
// ignoring case. For a layer "Sky" the first element named "sky" decides, and the answer is -1 if
// that element is no background or if the layer has no name.
BUILTIN_ROUTINE(F_LayerBackgroundGetId) {
    result = -1.0;
    if (!LayerArgs_CountNamed(argc, 1, "layer_background_get_id")) return;
    CLayer* layer = LayerArgs_Layer(Layer_GetTargetRoom(), args, 0);
    if (layer && layer->m_hasName)
        result = double(NamedOnLayer(args, layer->m_name.c_str(), LayerElementKind::Background));
}

// These setters pass Background as the finder and a member pointer as the target. The pointer's
// type also settles how argument 1 is converted, so changing a field's type in
// LayerBackgroundSettings changes how scripts' values are read.
BUILTIN_ROUTINE(F_LayerBackgroundVisible) { Setter(result, argc, args, "layer_background_visible", Background, &BG::visible); }
BUILTIN_ROUTINE(F_LayerBackgroundHtiled) { Setter(result, argc, args, "layer_background_htiled", Background, &BG::htiled); }
BUILTIN_ROUTINE(F_LayerBackgroundVtiled) { Setter(result, argc, args, "layer_background_vtiled", Background, &BG::vtiled); }
BUILTIN_ROUTINE(F_LayerBackgroundStretch) { Setter(result, argc, args, "layer_background_stretch", Background, &BG::stretch); }
BUILTIN_ROUTINE(F_LayerBackgroundXscale) { Setter(result, argc, args, "layer_background_xscale", Background, &BG::xscale); }
BUILTIN_ROUTINE(F_LayerBackgroundYscale) { Setter(result, argc, args, "layer_background_yscale", Background, &BG::yscale); }
BUILTIN_ROUTINE(F_LayerBackgroundBlend) { Setter(result, argc, args, "layer_background_blend", Background, &BG::blend); }
BUILTIN_ROUTINE(F_LayerBackgroundAlpha) { Setter(result, argc, args, "layer_background_alpha", Background, &BG::alpha); }
BUILTIN_ROUTINE(F_LayerBackgroundSpeed) { Setter(result, argc, args, "layer_background_speed", Background, &BG::imageSpeed); }
// Stores the same field as layer_background_change below. Neither touches imageIndex, so an index
// wrapped for the previous sprite's frame count stays as it was.
BUILTIN_ROUTINE(F_LayerBackgroundSprite) { Setter(result, argc, args, "layer_background_sprite", Background, &BG::sprite); }
BUILTIN_ROUTINE(F_LayerBackgroundChange) { Setter(result, argc, args, "layer_background_change", Background, &BG::sprite); }

// Not a plain Setter because the index is wrapped into the frames of the current sprite. A script
// that changes both should set the sprite first, since the wrap uses whichever sprite is set at
// the time of this call.
BUILTIN_ROUTINE(F_LayerBackgroundIndex) {
    result = -1.0;
    if (!LayerArgs_CountNamed(argc, 2, "layer_background_index")) return;
    LayerBackgroundSettings* settings = Background(args);
    if (!settings) return;
    float index = QVGetFloat(args, 1);
    // The count is 0 for an unknown sprite; the index is then stored as given, which also avoids a
    // remainder by zero.
    const int32_t frames = FrameCount(settings->sprite);
    // The inner fmod keeps the sign of its first operand, so adding the count and taking the
    // remainder again brings negatives into range. With 4 frames, -1 gives -1, then 3, then 3; 9.5
    // gives 1.5, then 5.5, then 1.5. Fractions survive, and an index already in range skips the
    // arithmetic.
    if (frames > 0 && !(index >= 0 && index < float(frames)))
        index = std::fmod(std::fmod(index, float(frames)) + float(frames), float(frames));
    settings->imageIndex = index;
}

// The last argument is the answer for an id that names no background: here it counts as visible,
// and further down its scales are 1 and its sprite and index -1. Scripts see these values, so
// changing one changes what they get for a stale id.
BUILTIN_ROUTINE(F_LayerBackgroundGetVisible) { Getter(result, argc, args, "layer_background_get_visible", Background, &BG::visible, 1); }
BUILTIN_ROUTINE(F_LayerBackgroundGetSprite) { Getter(result, argc, args, "layer_background_get_sprite", Background, &BG::sprite, -1); }
BUILTIN_ROUTINE(F_LayerBackgroundGetHtiled) { Getter(result, argc, args, "layer_background_get_htiled", Background, &BG::htiled, 0); }
BUILTIN_ROUTINE(F_LayerBackgroundGetVtiled) { Getter(result, argc, args, "layer_background_get_vtiled", Background, &BG::vtiled, 0); }
BUILTIN_ROUTINE(F_LayerBackgroundGetXscale) { Getter(result, argc, args, "layer_background_get_xscale", Background, &BG::xscale, 1); }
BUILTIN_ROUTINE(F_LayerBackgroundGetYscale) { Getter(result, argc, args, "layer_background_get_yscale", Background, &BG::yscale, 1); }
BUILTIN_ROUTINE(F_LayerBackgroundGetStretch) { Getter(result, argc, args, "layer_background_get_stretch", Background, &BG::stretch, 0); }
BUILTIN_ROUTINE(F_LayerBackgroundGetBlend) { Getter(result, argc, args, "layer_background_get_blend", Background, &BG::blend, 0); }
BUILTIN_ROUTINE(F_LayerBackgroundGetAlpha) { Getter(result, argc, args, "layer_background_get_alpha", Background, &BG::alpha, 0); }
BUILTIN_ROUTINE(F_LayerBackgroundGetIndex) { Getter(result, argc, args, "layer_background_get_index", Background, &BG::imageIndex, -1); }
BUILTIN_ROUTINE(F_LayerBackgroundGetSpeed) { Getter(result, argc, args, "layer_background_get_speed", Background, &BG::imageSpeed, 0); }

// ---- Sprites ---------------------------------------------------------------------------

CLayerSpriteElement* Sprite(RValue* args) {
    // Null for an unknown id or an element of another kind, so the sprite builtins treat both
    // alike.
    return static_cast<CLayerSpriteElement*>(LayerArgs_ElementOfKind(args, 0, LayerElementKind::Sprite));
}

using SP = CLayerSpriteElement;

// Makes a sprite element from layer, x, y and sprite, and answers its id, or -1 with a runtime
// error when the layer isn't found.
BUILTIN_ROUTINE(F_LayerSpriteCreate) {
    result = -1.0;
    if (!LayerArgs_CountNamed(argc, 4, "layer_sprite_create")) return;
    CLayer* layer = LayerArgs_Layer(Layer_GetTargetRoom(), args, 0);
    if (!layer) {
        Error_Report("layer_sprite_create() - could not find specified layer in current room\n");
        return;
    }
    CLayerSpriteElement* element = Layer_NewSpriteElement();
    // Position and sprite are stored before AddToLayer, so an element set up at once in the
    // running room already has them.
    element->m_x = QVGetFloat(args, 1);
    element->m_y = QVGetFloat(args, 2);
    element->m_sprite = QVGetInt32(args, 3);
    result = double(AddToLayer(layer, element));
}

BUILTIN_ROUTINE(F_LayerSpriteDestroy) { DestroyElement(result, argc, args, "layer_sprite_destroy"); }

BUILTIN_ROUTINE(F_LayerSpriteExists) {
    result = -1.0;
    if (!LayerArgs_CountNamed(argc, 2, "layer_sprite_exists")) return;
    result = double(LayerArgs_KindOnLayer(args, LayerElementKind::Sprite));
}

// Unlike layer_background_get_id, the name searched for comes from argument 1, not from the layer.
// Only the first element with that name is considered, so a namesake of another kind in front of
// it gives -1.
BUILTIN_ROUTINE(F_LayerSpriteGetId) {
    result = -1.0;
    if (!LayerArgs_CountNamed(argc, 2, "layer_sprite_get_id")) return;
    result = double(NamedOnLayer(args, QVGetString(args, 1), LayerElementKind::Sprite));
}

// Sets the image index and, for a sprite with its own frame sequence, also the playback head that
// goes with it. Without such a sequence the index is stored as given, with no wrapping, unlike in
// layer_background_index.
BUILTIN_ROUTINE(F_LayerSpriteIndex) {
    // Answers 0 whatever it does.
    result = 0.0;
    if (!LayerArgs_CountNamed(argc, 2, "layer_sprite_index")) return;
    CLayerSpriteElement* element = Sprite(args);
    if (!element) return;
    float f = QVGetFloat(args, 1);
    // A sprite with its own frame sequence counts its index in frame keys:
    // the head goes as far into the key as the index's fraction says.
    CInstanceSpriteSequence sequence;
    // Both views of the position are kept in step here: m_imageIndex counts keys, while
    // m_headPosition lies on the sequence's own frame scale. Storing only the index would leave
    // the head at its old place.
    if (g_InstanceServices.spriteSequence(element->m_sprite, &sequence)) {
        const float n = float(sequence.keyCount);
        // The double remainder works as it does for backgrounds: with 3 keys, -0.5 becomes 2.5 and
        // 7 becomes 1. Since f itself is changed, the wrapped value is also what m_imageIndex
        // receives at the end.
        if (f < 0 || f >= n) f = std::fmod(std::fmod(f, n) + n, n);
        float frame = 0, extent = 0;
        // The whole part of f picks the key, whose start and extent come back through the two
        // pointers. Both begin at 0, so a call that filled in neither would put the head at 0.
        g_InstanceServices.spriteSequenceKey(element->m_sprite, int32_t(std::trunc(f)), &frame, &extent);
        // For f = 2.25 and a key starting at frame 10 with extent 4, the head is 0.25 * 4 + 10 =
        // 11, a quarter of the way through key 2.
        element->m_headPosition = (f - std::trunc(f)) * extent + frame;
    }
    element->m_imageIndex = f;
}

// Changes only the sprite number; m_imageIndex and m_headPosition keep the values they had with
// the previous sprite.
BUILTIN_ROUTINE(F_LayerSpriteChange) { Setter(result, argc, args, "layer_sprite_change", Sprite, &SP::m_sprite); }
BUILTIN_ROUTINE(F_LayerSpriteSpeed) { Setter(result, argc, args, "layer_sprite_speed", Sprite, &SP::m_imageSpeed); }
BUILTIN_ROUTINE(F_LayerSpriteXscale) { Setter(result, argc, args, "layer_sprite_xscale", Sprite, &SP::m_xscale); }
BUILTIN_ROUTINE(F_LayerSpriteYscale) { Setter(result, argc, args, "layer_sprite_yscale", Sprite, &SP::m_yscale); }
BUILTIN_ROUTINE(F_LayerSpriteAngle) { Setter(result, argc, args, "layer_sprite_angle", Sprite, &SP::m_angle); }
BUILTIN_ROUTINE(F_LayerSpriteBlend) { Setter(result, argc, args, "layer_sprite_blend", Sprite, &SP::m_blend); }
BUILTIN_ROUTINE(F_LayerSpriteAlpha) { Setter(result, argc, args, "layer_sprite_alpha", Sprite, &SP::m_alpha); }
BUILTIN_ROUTINE(F_LayerSpriteX) { Setter(result, argc, args, "layer_sprite_x", Sprite, &SP::m_x); }
BUILTIN_ROUTINE(F_LayerSpriteY) { Setter(result, argc, args, "layer_sprite_y", Sprite, &SP::m_y); }
// For an unknown id the sprite and index getters answer -1, the scales 1 and the others 0, alpha
// included.
BUILTIN_ROUTINE(F_LayerSpriteGetSprite) { Getter(result, argc, args, "layer_sprite_get_sprite", Sprite, &SP::m_sprite, -1); }
BUILTIN_ROUTINE(F_LayerSpriteGetIndex) { Getter(result, argc, args, "layer_sprite_get_index", Sprite, &SP::m_imageIndex, -1); }
BUILTIN_ROUTINE(F_LayerSpriteGetSpeed) { Getter(result, argc, args, "layer_sprite_get_speed", Sprite, &SP::m_imageSpeed, 0); }
BUILTIN_ROUTINE(F_LayerSpriteGetXscale) { Getter(result, argc, args, "layer_sprite_get_xscale", Sprite, &SP::m_xscale, 1); }
BUILTIN_ROUTINE(F_LayerSpriteGetYscale) { Getter(result, argc, args, "layer_sprite_get_yscale", Sprite, &SP::m_yscale, 1); }
BUILTIN_ROUTINE(F_LayerSpriteGetAngle) { Getter(result, argc, args, "layer_sprite_get_angle", Sprite, &SP::m_angle, 0); }
BUILTIN_ROUTINE(F_LayerSpriteGetBlend) { Getter(result, argc, args, "layer_sprite_get_blend", Sprite, &SP::m_blend, 0); }
BUILTIN_ROUTINE(F_LayerSpriteGetAlpha) { Getter(result, argc, args, "layer_sprite_get_alpha", Sprite, &SP::m_alpha, 0); }
BUILTIN_ROUTINE(F_LayerSpriteGetX) { Getter(result, argc, args, "layer_sprite_get_x", Sprite, &SP::m_x, 0); }
BUILTIN_ROUTINE(F_LayerSpriteGetY) { Getter(result, argc, args, "layer_sprite_get_y", Sprite, &SP::m_y, 0); }

// ---- Legacy tiles ----------------------------------------------------------------------

CLayerTileElement* Tile(RValue* args) {
    // Safe to cast only because the kind was checked in the call; the tile setters and getters
    // below use this as their finder.
    return static_cast<CLayerTileElement*>(LayerArgs_ElementOfKind(args, 0, LayerElementKind::Tile));
}

using TL = CLayerTileElement;

// Makes a tile element from layer, x, y, sprite and the region's left, top, width and height. The
// quotes inside the name are part of the text, so the argument count error shows the name in
// quotes, as it does for most tile builtins.
BUILTIN_ROUTINE(F_LayerTileCreate) {
    result = -1.0;
    if (!LayerArgs_CountNamed(argc, 8, "\"layer_tile_create\"")) return;
    CLayer* layer = LayerArgs_Layer(Layer_GetTargetRoom(), args, 0);
    if (!layer) {
        // A missing layer is only logged here, where the other kinds' create builtins raise a
        // runtime error; the script goes on with the answer -1.
        Log_Debug("layer_tile_create() - could not find specified layer in current room\n");
        return;
    }
    CLayerTileElement* element = Layer_NewTileElement();
    // All fields are filled in before AddToLayer, which may set the element up straight away.
    element->m_visible = true;
    element->m_x = QVGetFloat(args, 1);
    element->m_y = QVGetFloat(args, 2);
    element->m_sprite = QVGetInt32(args, 3);
    element->m_left = QVGetInt32(args, 4);
    element->m_top = QVGetInt32(args, 5);
    element->m_width = QVGetInt32(args, 6);
    element->m_height = QVGetInt32(args, 7);
    result = double(AddToLayer(layer, element));
}

BUILTIN_ROUTINE(F_LayerTileDestroy) { DestroyElement(result, argc, args, "\"layer_tile_destroy\""); }

// With two arguments the element must be a tile on the given layer. With one, any element of the
// target room with that id counts, whatever its kind, because Layer_FindElement is asked for the
// id alone.
BUILTIN_ROUTINE(F_LayerTileExists) {
    result = 0.0;
    if (argc != 1 && argc != 2) {
        Error_Report("layer_tile_exists() - takes one or two parameters");
        return;
    }
    if (argc == 1) {
        result = Layer_FindElement(Layer_GetTargetRoom(), QVGetInt32(args, 0)) ? 1.0 : 0.0;
        return;
    }
    result = double(LayerArgs_KindOnLayer(args, LayerElementKind::Tile));
}

// Written out instead of using Setter so that the value is compared as a float: 0.3 and -1 both
// show the tile, and only 0 hides it.
BUILTIN_ROUTINE(F_LayerTileVisible) {
    result = -1.0;
    if (!LayerArgs_CountNamed(argc, 2, "\"layer_tile_visible\"")) return;
    // Any value but 0 shows it, a NaN too.
    if (CLayerTileElement* tile = Tile(args)) tile->m_visible = QVGetFloat(args, 1) != 0.0f;
}

// Replaces the whole region in one call, in the order left, top, width, height, the same order
// that layer_tile_get_region answers. The numbers are stored as given.
BUILTIN_ROUTINE(F_LayerTileRegion) {
    result = -1.0;
    if (!LayerArgs_CountNamed(argc, 5, "layer_tile_region")) return;
    CLayerTileElement* tile = Tile(args);
    if (!tile) return;
    tile->m_left = QVGetInt32(args, 1);
    tile->m_top = QVGetInt32(args, 2);
    tile->m_width = QVGetInt32(args, 3);
    tile->m_height = QVGetInt32(args, 4);
}

// Answers a new array of four reals, so changing the array in a script doesn't move the tile's
// region. For an unknown tile the answer is the number -1 and not an array, which a script has to
// test before indexing.
BUILTIN_ROUTINE(F_LayerTileGetRegion) {
    result = -1.0;
    if (!LayerArgs_CountNamed(argc, 1, "layer_tile_get_region")) return;
    if (CLayerTileElement* tile = Tile(args))
        LayerResult_Reals(result, {double(tile->m_left), double(tile->m_top), double(tile->m_width),
                                   double(tile->m_height)});
}

// The sprite is replaced while the region stays, so the same left, top, width and height then
// apply to the new sprite.
BUILTIN_ROUTINE(F_LayerTileChange) { Setter(result, argc, args, "\"layer_tile_change\"", Tile, &TL::m_sprite); }
BUILTIN_ROUTINE(F_LayerTileX) { Setter(result, argc, args, "\"layer_tile_x\"", Tile, &TL::m_x); }
BUILTIN_ROUTINE(F_LayerTileY) { Setter(result, argc, args, "\"layer_tile_y\"", Tile, &TL::m_y); }
BUILTIN_ROUTINE(F_LayerTileXscale) { Setter(result, argc, args, "\"layer_tile_xscale\"", Tile, &TL::m_xscale); }
BUILTIN_ROUTINE(F_LayerTileYscale) { Setter(result, argc, args, "\"layer_tile_yscale\"", Tile, &TL::m_yscale); }
BUILTIN_ROUTINE(F_LayerTileBlend) { Setter(result, argc, args, "\"layer_tile_blend\"", Tile, &TL::m_blend); }
BUILTIN_ROUTINE(F_LayerTileAlpha) { Setter(result, argc, args, "\"layer_tile_alpha\"", Tile, &TL::m_alpha); }
BUILTIN_ROUTINE(F_LayerTileGetSprite) { Getter(result, argc, args, "\"layer_tile_get_sprite\"", Tile, &TL::m_sprite, -1); }
// A missing tile counts as not visible, whereas layer_background_get_visible answers 1 for a
// missing background.
BUILTIN_ROUTINE(F_LayerTileGetVisible) { Getter(result, argc, args, "\"layer_tile_get_visible\"", Tile, &TL::m_visible, 0); }
BUILTIN_ROUTINE(F_LayerTileGetX) { Getter(result, argc, args, "\"layer_tile_get_x\"", Tile, &TL::m_x, 0); }
BUILTIN_ROUTINE(F_LayerTileGetY) { Getter(result, argc, args, "\"layer_tile_get_y\"", Tile, &TL::m_y, 0); }
BUILTIN_ROUTINE(F_LayerTileGetXscale) { Getter(result, argc, args, "\"layer_tile_get_xscale\"", Tile, &TL::m_xscale, 1); }
BUILTIN_ROUTINE(F_LayerTileGetYscale) { Getter(result, argc, args, "\"layer_tile_get_yscale\"", Tile, &TL::m_yscale, 1); }
BUILTIN_ROUTINE(F_LayerTileGetBlend) { Getter(result, argc, args, "\"layer_tile_get_blend\"", Tile, &TL::m_blend, 0); }
BUILTIN_ROUTINE(F_LayerTileGetAlpha) { Getter(result, argc, args, "\"layer_tile_get_alpha\"", Tile, &TL::m_alpha, 0); }

// ---- Sequences -------------------------------------------------------------------------

CLayerSequenceElement* Sequence(RValue* args) {
    // Finds the element, not the running sequence instance; Playback below goes on from the
    // element to its instance.
    return static_cast<CLayerSequenceElement*>(LayerArgs_ElementOfKind(args, 0, LayerElementKind::Sequence));
}

// A placement setter: the value and its change flag, or a warning line.
void Place(RValue& result, int argc, RValue* args, const char* name, float CLayerSequenceElement::*field,
           uint32_t flag) {
    result = -1.0;
    if (!LayerArgs_CountNamed(argc, 2, name)) return;
    CLayerSequenceElement* element = Sequence(args);
    if (!element) {
        // Here an unknown id leaves a line in the log, where Setter stays silent. It is still no
        // runtime error, and the script goes on.
        Log_Debug("%s() - invalid sequence element specified", name);
        return;
    }
    element->*field = QVGetFloat(args, 1);
    // The flag is or'd in so that changes already marked by other setters stay marked. X and y
    // share the position flag, and xscale and yscale the scale flag, so setting either of a pair
    // marks both.
    element->m_changeFlags |= flag;
}

// The element's sequence instance's playback state (false: none).
bool Playback(RValue* args, LayerSequencePlayback* state, int32_t* instance = nullptr) {
    CLayerSequenceElement* element = Sequence(args);
    // A negative m_instance means that the element has no sequence instance. The placement
    // builtins still work on such an element, since they use only its own fields, but the playback
    // ones do nothing.
    if (!element || element->m_instance < 0) return false;
    // Filled in before the playback is fetched, so the number may be set even when the function
    // returns false. Callers use it only after true.
    if (instance) *instance = element->m_instance;
    // The state is a copy in the caller's record: changing it has no effect on the instance until
    // it is handed back through sequenceSetPlayback.
    return g_LayerServices.sequenceGetPlayback(element->m_instance, state);
}

using SQ = CLayerSequenceElement;

// Makes a sequence element from layer, x, y and sequence, and answers its id. Layer and sequence
// are both checked before the element is made, so a failure leaves nothing to clean up.
BUILTIN_ROUTINE(F_LayerSequenceCreate) {
    result = -1.0;
    if (!LayerArgs_CountNamed(argc, 4, "layer_sequence_create")) return;
    CLayer* layer = LayerArgs_Layer(Layer_GetTargetRoom(), args, 0);
    if (!layer) {
        Error_Report("layer_sequence_create() - could not find specified layer in current room");
        return;
    }
    // The raw argument goes to the layer services, which turn it into a sequence number; a
    // negative number means that none was found.
    const int32_t sequence = g_LayerServices.sequenceFromValue(&args[3]);
    if (sequence < 0) {
        Error_Report("layer_sequence_create() - couldn't find specified sequence\n");
        return;
    }
    CLayerSequenceElement* element = Layer_NewSequenceElement();
    element->m_x = float(QVGetReal(args, 1));
    element->m_y = float(QVGetReal(args, 2));
    element->m_sequence = sequence;
    result = double(AddToLayer(layer, element));
}

// Differs from DestroyElement in sending the sequence instance its destroy event first.
BUILTIN_ROUTINE(F_LayerSequenceDestroy) {
    result = -1.0;
    if (!LayerArgs_CountNamed(argc, 1, "layer_sequence_destroy")) return;
    CLayerSequenceElement* element = Sequence(args);
    LayerSequencePlayback state;
    // The event has to come before the element is destroyed, while the instance can still be
    // reached through it. It is sent only when the instance has a playback state to read.
    if (element && element->m_instance >= 0 && g_LayerServices.sequenceGetPlayback(element->m_instance, &state))
        g_LayerServices.sequenceDestroyEvent(element->m_instance);
    // Passes the id read from the argument again, not the element pointer fetched before the event
    // ran.
    Layer_DestroyElement(Layer_GetTargetRoom(), QVGetInt32(args, 0), true, false);
}

// A wrong argument count leaves 0 here, where the background and sprite versions leave -1.
BUILTIN_ROUTINE(F_LayerSequenceExists) {
    result = 0.0;
    if (!LayerArgs_CountNamed(argc, 2, "layer_sequence_exists")) return;
    result = double(LayerArgs_KindOnLayer(args, LayerElementKind::Sequence));
}

// These setters go through Place, not Setter, because a bare store into the element would leave
// its change flags unset.
BUILTIN_ROUTINE(F_LayerSequenceX) { Place(result, argc, args, "layer_sequence_x", &SQ::m_x, SEQUENCE_ELEMENT_CHANGED_POSITION); }
BUILTIN_ROUTINE(F_LayerSequenceY) { Place(result, argc, args, "layer_sequence_y", &SQ::m_y, SEQUENCE_ELEMENT_CHANGED_POSITION); }
BUILTIN_ROUTINE(F_LayerSequenceAngle) { Place(result, argc, args, "layer_sequence_angle", &SQ::m_angle, SEQUENCE_ELEMENT_CHANGED_ANGLE); }
BUILTIN_ROUTINE(F_LayerSequenceXscale) { Place(result, argc, args, "layer_sequence_xscale", &SQ::m_xscale, SEQUENCE_ELEMENT_CHANGED_SCALE); }
BUILTIN_ROUTINE(F_LayerSequenceYscale) { Place(result, argc, args, "layer_sequence_yscale", &SQ::m_yscale, SEQUENCE_ELEMENT_CHANGED_SCALE); }
// Reads the element's own field, so it answers even when no instance exists yet. The default -1 is
// also a possible coordinate, so it doesn't prove that the element is missing.
BUILTIN_ROUTINE(F_LayerSequenceGetX) { Getter(result, argc, args, "layer_sequence_get_x", Sequence, &SQ::m_x, -1); }
BUILTIN_ROUTINE(F_LayerSequenceGetY) { Getter(result, argc, args, "layer_sequence_get_y", Sequence, &SQ::m_y, -1); }
BUILTIN_ROUTINE(F_LayerSequenceGetAngle) { Getter(result, argc, args, "layer_sequence_get_angle", Sequence, &SQ::m_angle, -1); }
BUILTIN_ROUTINE(F_LayerSequenceGetXscale) { Getter(result, argc, args, "layer_sequence_get_xscale", Sequence, &SQ::m_xscale, -1); }
BUILTIN_ROUTINE(F_LayerSequenceGetYscale) { Getter(result, argc, args, "layer_sequence_get_yscale", Sequence, &SQ::m_yscale, -1); }

// Moves the playback head, clamped to the sequence's length, and marks the element as changed only
// when the head really moves.
BUILTIN_ROUTINE(F_LayerSequenceHeadpos) {
    result = -1.0;
    if (!LayerArgs_CountNamed(argc, 2, "layer_sequence_headpos")) return;
    LayerSequencePlayback state;
    int32_t instance = -1;
    if (!Playback(args, &state, &instance)) return;
    float position = QVGetFloat(args, 1);
    // Written as a negated test so that a NaN ends up at 0 along with the negatives; "position <
    // 0" would let it through.
    if (!(position > 0)) position = 0;
    // The end itself is allowed: with length 60, 75 becomes 60. A negative length sets no upper
    // limit.
    if (state.length >= 0 && position >= state.length) position = state.length;
    // Both positions have to match before the call is skipped. If the head already stands there
    // but the previous position differs, the state is still written so that the two become equal.
    if (position == state.headPosition && position == state.previousHeadPosition) return;
    // Setting both leaves no distance between the previous and the current head, so the jump
    // doesn't look like frames played through.
    state.headPosition = state.previousHeadPosition = position;
    g_LayerServices.sequenceSetPlayback(instance, state);
    Sequence(args)->m_changeFlags |= SEQUENCE_ELEMENT_CHANGED_HEAD;
}

// Only the sign counts: 2.5 gives 1 and -0.2 gives -1. Zero or a NaN passes neither test and keeps
// the direction as it was.
BUILTIN_ROUTINE(F_LayerSequenceHeaddir) {
    result = -1.0;
    if (!LayerArgs_CountNamed(argc, 2, "layer_sequence_headdir")) return;
    LayerSequencePlayback state;
    int32_t instance = -1;
    if (!Playback(args, &state, &instance)) return;
    const float direction = QVGetFloat(args, 1);
    if (direction > 0) state.headDirection = 1;
    if (direction < 0) state.headDirection = -1;
    g_LayerServices.sequenceSetPlayback(instance, state);
}

// Reads the whole state, changes one member and writes it all back, as the other playback setters
// do. The head stays in place, so layer_sequence_play can resume from there.
BUILTIN_ROUTINE(F_LayerSequencePause) {
    result = -1.0;
    if (!LayerArgs_CountNamed(argc, 1, "layer_sequence_pause")) return;
    LayerSequencePlayback state;
    int32_t instance = -1;
    if (!Playback(args, &state, &instance)) return;
    state.paused = true;
    g_LayerServices.sequenceSetPlayback(instance, state);
}

// Clears the pause; the head is moved only if the play had finished. A sequence paused halfway
// goes on from where it stood.
BUILTIN_ROUTINE(F_LayerSequencePlay) {
    result = -1.0;
    if (!LayerArgs_CountNamed(argc, 1, "layer_sequence_play")) return;
    LayerSequencePlayback state;
    int32_t instance = -1;
    if (!Playback(args, &state, &instance)) return;
    state.paused = false;
    if (state.finished) {
        // A finished play starts again from the end its direction starts at.
        if (state.headDirection < 0) {
            // Playing backwards starts on the last frame: with length 60 the head goes to 59. With
            // a negative length there is no known end, so the head is left alone.
            if (state.length >= 0) state.headPosition = state.previousHeadPosition = state.length - 1;
        } else {
            state.headPosition = state.previousHeadPosition = 0;
        }
        // Cleared along with the rewind; if it stayed set, the next call would rewind a sequence
        // that was already playing again.
        state.finished = false;
    }
    g_LayerServices.sequenceSetPlayback(instance, state);
}

// The factor is stored as given, without a range check, and leaves direction, head and pause
// untouched.
BUILTIN_ROUTINE(F_LayerSequenceSpeedscale) {
    result = -1.0;
    if (!LayerArgs_CountNamed(argc, 2, "layer_sequence_speedscale")) return;
    LayerSequencePlayback state;
    int32_t instance = -1;
    if (!Playback(args, &state, &instance)) return;
    state.speedScale = QVGetFloat(args, 1);
    g_LayerServices.sequenceSetPlayback(instance, state);
}

// A getter of the instance's playback state.
template <class Field>
void PlaybackGetter(RValue& result, int argc, RValue* args, const char* name, Field LayerSequencePlayback::*field,
                    double missing) {
    // Set before the argument check, so a wrong count answers the same default as a missing
    // instance, unlike in Getter, where it answers -1.
    result = missing;
    if (!LayerArgs_CountNamed(argc, 1, name)) return;
    LayerSequencePlayback state;
    if (Playback(args, &state)) result = double(state.*field);
}

using PB = LayerSequencePlayback;
BUILTIN_ROUTINE(F_LayerSequenceGetHeadpos) { PlaybackGetter(result, argc, args, "layer_sequence_get_headpos", &PB::headPosition, -1); }
// Without an instance the direction reads as 1, forwards, while the other playback getters answer
// -1.
BUILTIN_ROUTINE(F_LayerSequenceGetHeaddir) { PlaybackGetter(result, argc, args, "layer_sequence_get_headdir", &PB::headDirection, 1); }
BUILTIN_ROUTINE(F_LayerSequenceGetSpeedscale) { PlaybackGetter(result, argc, args, "layer_sequence_get_speedscale", &PB::speedScale, -1); }
BUILTIN_ROUTINE(F_LayerSequenceGetLength) { PlaybackGetter(result, argc, args, "layer_sequence_get_length", &PB::length, -1); }
// Has three answers: 1 paused, 0 not paused, and -1 when there is no playback state, so a script
// comparing with 0 can tell the last two apart.
BUILTIN_ROUTINE(F_LayerSequenceIsPaused) { PlaybackGetter(result, argc, args, "layer_sequence_is_paused", &PB::paused, -1); }
BUILTIN_ROUTINE(F_LayerSequenceIsFinished) { PlaybackGetter(result, argc, args, "layer_sequence_is_finished", &PB::finished, -1); }

// Answers a value made by the layer services: for the instance itself when instanceItself is true,
// otherwise for its sequence. The service writes straight into result, which stays -1 when there
// is no playback state.
void StructOf(RValue& result, int argc, RValue* args, const char* name, bool instanceItself) {
    result = -1.0;
    if (!LayerArgs_CountNamed(argc, 1, name)) return;
    LayerSequencePlayback state;
    int32_t instance = -1;
    if (Playback(args, &state, &instance)) g_LayerServices.sequenceValue(instance, instanceItself, result);
}

BUILTIN_ROUTINE(F_LayerSequenceGetSequence) { StructOf(result, argc, args, "layer_sequence_get_sequence", false); }
BUILTIN_ROUTINE(F_LayerSequenceGetInstance) { StructOf(result, argc, args, "layer_sequence_get_instance", true); }

// True when some sequence element of the target room has the argument's number in m_sequence.
// Without layer state for the room the answer is false.
BUILTIN_ROUTINE(F_SequenceInstanceExists) {
    result = false;
    if (!LayerArgs_CountNamed(argc, 1, "sequence_instance_exists")) return;
    CRoom* room = Layer_GetTargetRoom();
    CRoomLayers* layers = Layer_RoomState(room);
    if (!layers) return;
    const int32_t sequence = QVGetInt32(args, 0);
    // A copy, so the loop goes over the list as it was at the start, whatever happens to the
    // room's own list meanwhile.
    const std::vector<int32_t> ids = layers->m_sequenceElements;
    for (int32_t id : ids) {
        CLayerElement* element = Layer_FindElement(room, id);
        // An id in the list may no longer lead to an element, and the kind has to be checked
        // before the cast, so both tests come before m_sequence is read.
        if (element && element->m_type == LayerElementKind::Sequence &&
            static_cast<CLayerSequenceElement*>(element)->m_sequence == sequence) {
            result = true;
            return;
        }
    }
}

}  // namespace

// Binds each script name to its routine. The first number repeats the argument count that the
// routine checks itself, so the two have to be changed together; layer_tile_exists, which takes
// one or two, is entered with 2.
void LayerElementBuiltins_Register() {
    Code_Function_Add("layer_background_create", F_LayerBackgroundCreate, 2, 0);
    Code_Function_Add("layer_background_destroy", F_LayerBackgroundDestroy, 1, 0);
    Code_Function_Add("layer_background_exists", F_LayerBackgroundExists, 2, 0);
    Code_Function_Add("layer_background_get_id", F_LayerBackgroundGetId, 1, 0);
    Code_Function_Add("layer_background_visible", F_LayerBackgroundVisible, 2, 0);
    Code_Function_Add("layer_background_htiled", F_LayerBackgroundHtiled, 2, 0);
    Code_Function_Add("layer_background_vtiled", F_LayerBackgroundVtiled, 2, 0);
    Code_Function_Add("layer_background_stretch", F_LayerBackgroundStretch, 2, 0);
    Code_Function_Add("layer_background_xscale", F_LayerBackgroundXscale, 2, 0);
    Code_Function_Add("layer_background_yscale", F_LayerBackgroundYscale, 2, 0);
    Code_Function_Add("layer_background_blend", F_LayerBackgroundBlend, 2, 0);
    Code_Function_Add("layer_background_alpha", F_LayerBackgroundAlpha, 2, 0);
    Code_Function_Add("layer_background_index", F_LayerBackgroundIndex, 2, 0);
    Code_Function_Add("layer_background_speed", F_LayerBackgroundSpeed, 2, 0);
    Code_Function_Add("layer_background_sprite", F_LayerBackgroundSprite, 2, 0);
    // Has its own routine although it stores the same field as layer_background_sprite, so a
    // change in one has to be made in the other to keep them alike.
    Code_Function_Add("layer_background_change", F_LayerBackgroundChange, 2, 0);
    Code_Function_Add("layer_background_get_visible", F_LayerBackgroundGetVisible, 1, 0);
    Code_Function_Add("layer_background_get_sprite", F_LayerBackgroundGetSprite, 1, 0);
    Code_Function_Add("layer_background_get_htiled", F_LayerBackgroundGetHtiled, 1, 0);
    Code_Function_Add("layer_background_get_vtiled", F_LayerBackgroundGetVtiled, 1, 0);
    Code_Function_Add("layer_background_get_xscale", F_LayerBackgroundGetXscale, 1, 0);
    Code_Function_Add("layer_background_get_yscale", F_LayerBackgroundGetYscale, 1, 0);
    Code_Function_Add("layer_background_get_stretch", F_LayerBackgroundGetStretch, 1, 0);
    Code_Function_Add("layer_background_get_blend", F_LayerBackgroundGetBlend, 1, 0);
    Code_Function_Add("layer_background_get_alpha", F_LayerBackgroundGetAlpha, 1, 0);
    Code_Function_Add("layer_background_get_index", F_LayerBackgroundGetIndex, 1, 0);
    Code_Function_Add("layer_background_get_speed", F_LayerBackgroundGetSpeed, 1, 0);

    Code_Function_Add("layer_sprite_create", F_LayerSpriteCreate, 4, 0);
    Code_Function_Add("layer_sprite_destroy", F_LayerSpriteDestroy, 1, 0);
    Code_Function_Add("layer_sprite_exists", F_LayerSpriteExists, 2, 0);
    Code_Function_Add("layer_sprite_get_id", F_LayerSpriteGetId, 2, 0);
    Code_Function_Add("layer_sprite_change", F_LayerSpriteChange, 2, 0);
    Code_Function_Add("layer_sprite_index", F_LayerSpriteIndex, 2, 0);
    Code_Function_Add("layer_sprite_speed", F_LayerSpriteSpeed, 2, 0);
    Code_Function_Add("layer_sprite_xscale", F_LayerSpriteXscale, 2, 0);
    Code_Function_Add("layer_sprite_yscale", F_LayerSpriteYscale, 2, 0);
    Code_Function_Add("layer_sprite_angle", F_LayerSpriteAngle, 2, 0);
    Code_Function_Add("layer_sprite_blend", F_LayerSpriteBlend, 2, 0);
    Code_Function_Add("layer_sprite_alpha", F_LayerSpriteAlpha, 2, 0);
    Code_Function_Add("layer_sprite_x", F_LayerSpriteX, 2, 0);
    Code_Function_Add("layer_sprite_y", F_LayerSpriteY, 2, 0);
    Code_Function_Add("layer_sprite_get_sprite", F_LayerSpriteGetSprite, 1, 0);
    Code_Function_Add("layer_sprite_get_index", F_LayerSpriteGetIndex, 1, 0);
    Code_Function_Add("layer_sprite_get_speed", F_LayerSpriteGetSpeed, 1, 0);
    Code_Function_Add("layer_sprite_get_xscale", F_LayerSpriteGetXscale, 1, 0);
    Code_Function_Add("layer_sprite_get_yscale", F_LayerSpriteGetYscale, 1, 0);
    Code_Function_Add("layer_sprite_get_angle", F_LayerSpriteGetAngle, 1, 0);
    Code_Function_Add("layer_sprite_get_blend", F_LayerSpriteGetBlend, 1, 0);
    Code_Function_Add("layer_sprite_get_alpha", F_LayerSpriteGetAlpha, 1, 0);
    Code_Function_Add("layer_sprite_get_x", F_LayerSpriteGetX, 1, 0);
    Code_Function_Add("layer_sprite_get_y", F_LayerSpriteGetY, 1, 0);

    // The script names here carry no quotes; the quoted forms in the tile routines serve only
    // their error text.
    Code_Function_Add("layer_tile_create", F_LayerTileCreate, 8, 0);
    Code_Function_Add("layer_tile_destroy", F_LayerTileDestroy, 1, 0);
    Code_Function_Add("layer_tile_exists", F_LayerTileExists, 2, 0);
    Code_Function_Add("layer_tile_change", F_LayerTileChange, 2, 0);
    Code_Function_Add("layer_tile_region", F_LayerTileRegion, 5, 0);
    Code_Function_Add("layer_tile_visible", F_LayerTileVisible, 2, 0);
    Code_Function_Add("layer_tile_x", F_LayerTileX, 2, 0);
    Code_Function_Add("layer_tile_y", F_LayerTileY, 2, 0);
    Code_Function_Add("layer_tile_xscale", F_LayerTileXscale, 2, 0);
    Code_Function_Add("layer_tile_yscale", F_LayerTileYscale, 2, 0);
    Code_Function_Add("layer_tile_blend", F_LayerTileBlend, 2, 0);
    Code_Function_Add("layer_tile_alpha", F_LayerTileAlpha, 2, 0);
    Code_Function_Add("layer_tile_get_sprite", F_LayerTileGetSprite, 1, 0);
    Code_Function_Add("layer_tile_get_region", F_LayerTileGetRegion, 1, 0);
    Code_Function_Add("layer_tile_get_visible", F_LayerTileGetVisible, 1, 0);
    Code_Function_Add("layer_tile_get_x", F_LayerTileGetX, 1, 0);
    Code_Function_Add("layer_tile_get_y", F_LayerTileGetY, 1, 0);
    Code_Function_Add("layer_tile_get_xscale", F_LayerTileGetXscale, 1, 0);
    Code_Function_Add("layer_tile_get_yscale", F_LayerTileGetYscale, 1, 0);
    Code_Function_Add("layer_tile_get_blend", F_LayerTileGetBlend, 1, 0);
    Code_Function_Add("layer_tile_get_alpha", F_LayerTileGetAlpha, 1, 0);

    Code_Function_Add("layer_sequence_create", F_LayerSequenceCreate, 4, 0);
    Code_Function_Add("layer_sequence_destroy", F_LayerSequenceDestroy, 1, 0);
    Code_Function_Add("layer_sequence_exists", F_LayerSequenceExists, 2, 0);
    Code_Function_Add("layer_sequence_x", F_LayerSequenceX, 2, 0);
    Code_Function_Add("layer_sequence_y", F_LayerSequenceY, 2, 0);
    Code_Function_Add("layer_sequence_angle", F_LayerSequenceAngle, 2, 0);
    Code_Function_Add("layer_sequence_xscale", F_LayerSequenceXscale, 2, 0);
    Code_Function_Add("layer_sequence_yscale", F_LayerSequenceYscale, 2, 0);
    Code_Function_Add("layer_sequence_headpos", F_LayerSequenceHeadpos, 2, 0);
    Code_Function_Add("layer_sequence_headdir", F_LayerSequenceHeaddir, 2, 0);
    Code_Function_Add("layer_sequence_pause", F_LayerSequencePause, 1, 0);
    Code_Function_Add("layer_sequence_play", F_LayerSequencePlay, 1, 0);
    Code_Function_Add("layer_sequence_speedscale", F_LayerSequenceSpeedscale, 2, 0);
    Code_Function_Add("layer_sequence_get_x", F_LayerSequenceGetX, 1, 0);
    Code_Function_Add("layer_sequence_get_y", F_LayerSequenceGetY, 1, 0);
    Code_Function_Add("layer_sequence_get_angle", F_LayerSequenceGetAngle, 1, 0);
    Code_Function_Add("layer_sequence_get_xscale", F_LayerSequenceGetXscale, 1, 0);
    Code_Function_Add("layer_sequence_get_yscale", F_LayerSequenceGetYscale, 1, 0);
    Code_Function_Add("layer_sequence_get_headpos", F_LayerSequenceGetHeadpos, 1, 0);
    Code_Function_Add("layer_sequence_get_headdir", F_LayerSequenceGetHeaddir, 1, 0);
    Code_Function_Add("layer_sequence_get_speedscale", F_LayerSequenceGetSpeedscale, 1, 0);
    Code_Function_Add("layer_sequence_get_length", F_LayerSequenceGetLength, 1, 0);
    Code_Function_Add("layer_sequence_get_sequence", F_LayerSequenceGetSequence, 1, 0);
    Code_Function_Add("layer_sequence_get_instance", F_LayerSequenceGetInstance, 1, 0);
    Code_Function_Add("layer_sequence_is_paused", F_LayerSequenceIsPaused, 1, 0);
    Code_Function_Add("layer_sequence_is_finished", F_LayerSequenceIsFinished, 1, 0);
    // The one name here without the layer_ prefix: its argument is a sequence number to look for
    // in the whole target room, not an element id.
    Code_Function_Add("sequence_instance_exists", F_SequenceInstanceExists, 1, 0);
}
