// The older room background colour and numbered backgrounds and foregrounds,
// kept on the layer model: each is a background element on a layer with a
// reserved name, and every call of the setter renews the reserved layers'
// depths so that the colour and the backgrounds lie behind, and the
// foregrounds in front of, every other layer of the room.
#include <algorithm>
#include <string>
#include <vector>

#include "app/compiled_code.h"
#include "app/base/backgrounds.h"
#include "app/base/runhost_glue.h"
#include "runtime/core/array.h"
#include "runtime/core/stack_trace.h"

namespace {

// The two numbered prefixes are equally long (25 characters), which lets the setter find the digit
// after either one with a single length.
const char* const kForeground = "Compatibility_Foreground_";
const char* const kBackground = "Compatibility_Background_";
const char* const kColour = "Compatibility_Colour";
constexpr double kStep = 100;
constexpr int kSlots = 10;  // one digit after the prefix

bool Contains(const std::string& name, const char* part) { return name.find(part) != std::string::npos; }

// Copies the array into a list of its own; a value that is no array gives an empty list, so the
// callers' loops simply do nothing.
std::vector<RValue> Elements(const RValue& array) {
    std::vector<RValue> list;
    if (array.Kind() != VALUE_ARRAY) return list;
    for (int i = 0; i < Array_Length(array.pArray); ++i) list.push_back(*Array_ElementAt(array.pArray, i));
    return list;
}

// The element is at index 0 and its layer at index 1; ColourElement relies on that order.
RValue Pair(CInstance* self, CInstance* other, const RValue& element, const RValue& layer) {
    RValue pair = Rh_Call(self, other, g_fn_array_create, {RValue(2), RValue(-1)});
    Rh_Call(self, other, g_fn_array_set, {pair, RValue(0), element});
    Rh_Call(self, other, g_fn_array_set, {pair, RValue(1), layer});
    return pair;
}

RValue Arg(int argc, RValue** args, int index) {
    RValue value;
    if (index < argc && args[index]) value = *args[index];
    if (value.Kind() == VALUE_UNSET) value.SetUndefined();
    return value;
}

}  // namespace

// Works in three steps: sort the room's layers into reserved and ordinary ones, renew the reserved
// depths, then replace the layer of the requested number with a new one. Argument 0 is the number,
// with -1 for the colour, and argument 2 chooses foreground or background. Position and speed go
// to the layer, the other settings to its element.
RValue& kxl_Script___background_set_element(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
    StackTraceFrame frame("kxl_Script___background_set_element", 0);
    ArrayOwnerScope owner;
    // Starting values that the first ordinary layer replaces. In a room with none, the limits
    // below fall back to their constants.
    double nearest = 1000000000, farthest = -1000000000;
    const size_t prefixLength = std::string(kForeground).size();
    RValue colourLayer(-1);
    RValue layerIds[kSlots];
    bool isForeground[kSlots] = {};
    for (RValue& id : layerIds) id = RValue(-1);
    for (const RValue& layer : Elements(Rh_Call(self, other, g_fn_layer_get_all))) {
        const std::string name = Rh_Call(self, other, g_fn_layer_get_name, {layer}).CStrOrEmpty();
        const bool fore = Contains(name, kForeground);
        if (fore || Contains(name, kBackground)) {
            // Only the one character after the prefix counts.
            const size_t at = name.find(fore ? kForeground : kBackground) + prefixLength;
            // A name that ends at the prefix has no number: it fills no slot, and its depth does
            // not count as an ordinary layer's either.
            if (at >= name.size()) continue;
            const char c = name[at];
            // A character that is no digit counts as slot 0. When two layers share a slot, the one
            // listed later holds it.
            const int slot = c >= '0' && c <= '9' ? c - '0' : 0;
            layerIds[slot] = layer;
            isForeground[slot] = fore;
        } else if (Contains(name, kColour)) {
            colourLayer = layer;
        } else {
            const double depth = double(Rh_Call(self, other, g_fn_layer_get_depth, {layer}));
            nearest = std::min(nearest, depth);
            farthest = std::max(farthest, depth);
        }
    }
    // A larger depth lies further behind. The 1100 leaves room for the colour and ten backgrounds:
    // slot 9 lies 1000 in front of `far`, still 100 behind the farthest ordinary layer. The
    // constant wins unless that layer is deeper than 2147482500.
    const double far = std::max(farthest + (kStep + 1000), 2147483600.0);
    const double near = std::min(nearest - kStep, -2147482000.0);
    for (int n = 0; n < 8; ++n) {
        if (Rh_Equals(layerIds[n], -1)) continue;
        // For slot 2 with both constants in force, a foreground gets -2147482000 - 200 =
        // -2147482200 and a background 2147483600 - 100 - 200 = 2147483300. Higher numbers
        // therefore lie nearer the viewer in both groups.
        const double depth = isForeground[n] ? near - n * kStep : (far - kStep) - n * kStep;
        Rh_Call(self, other, g_fn_layer_depth, {layerIds[n], RValue(depth)});
    }
    if (!Rh_Equals(colourLayer, -1)) Rh_Call(self, other, g_fn_layer_depth, {colourLayer, RValue(far)});

    const RValue number = Arg(argc, args, 0);
    const bool colour = Rh_Equals(number, -1);
    std::string name = kColour;
    double depth = far;
    RValue old = colourLayer;
    if (!colour) {
        // The clamp keeps the index within layerIds, whatever number the script passes.
        const int b = std::clamp(RValue_ToInt32(&number), 0, kSlots - 1);
        RValue foreground = Arg(argc, args, 2);
        const bool isFore = Rh_Equals(foreground, 1);
        name = std::string(isFore ? kForeground : kBackground) + Rh_String(number);
        depth = isFore ? near - b * kStep : (far - kStep) - b * kStep;
        // Foregrounds and backgrounds share the slots, so setting foreground 3 also replaces a
        // background 3.
        old = layerIds[b];
    }
    // The old layer goes before its successor is made, so the reserved name is not held twice. Its
    // elements go with it: an element obtained from an earlier call must not be used afterwards.
    if (!Rh_Equals(old, -1)) Rh_Call(self, other, g_fn_layer_destroy, {old});
    RValue layer = Rh_Call(self, other, g_fn_layer_create, {RValue(depth), Rh_Text(name)});
    Rh_Call(self, other, g_fn_layer_x, {layer, Arg(argc, args, 4)});
    Rh_Call(self, other, g_fn_layer_y, {layer, Arg(argc, args, 5)});
    Rh_Call(self, other, g_fn_layer_hspeed, {layer, Arg(argc, args, 11)});
    Rh_Call(self, other, g_fn_layer_vspeed, {layer, Arg(argc, args, 12)});
    RValue element = Rh_Call(self, other, g_fn_layer_background_create, {layer, Arg(argc, args, 3)});
    const struct {
        const NameIdRecord& builtin;
        int argument;
    } settings[] = {
        {g_fn_layer_background_visible, 1}, {g_fn_layer_background_htiled, 6},  {g_fn_layer_background_vtiled, 7},
        {g_fn_layer_background_xscale, 8},  {g_fn_layer_background_yscale, 9}, {g_fn_layer_background_stretch, 10},
        {g_fn_layer_background_blend, 13},  {g_fn_layer_background_alpha, 14},
    };
    // Each builtin takes the element and the script argument whose index stands beside it in the
    // table; an argument the caller left out arrives as undefined.
    for (const auto& setting : settings) Rh_Call(self, other, setting.builtin, {element, Arg(argc, args, setting.argument)});
    result = Pair(self, other, element, layer);
    return result;
}

// Looks for the colour layer and makes one when the room has none, so even a read can add a layer.
// A colour layer without a background element gives the pair -1, -1 and nothing is created.
RValue& kxl_Script___background_get_colour_element(CInstance* self, CInstance* other, RValue& result, int, RValue**) {
    StackTraceFrame frame("kxl_Script___background_get_colour_element", 0);
    ArrayOwnerScope owner;
    RValue element(-1), found(-1);
    bool haveLayer = false;
    for (const RValue& layer : Elements(Rh_Call(self, other, g_fn_layer_get_all))) {
        if (!Contains(Rh_Call(self, other, g_fn_layer_get_name, {layer}).CStrOrEmpty(), kColour)) continue;
        found = layer;
        haveLayer = true;
        break;
    }
    if (haveLayer) {
        RValue layer(-1);
        // The last background element of the layer wins.
        for (const RValue& candidate : Elements(Rh_Call(self, other, g_fn_layer_get_all_elements, {found})))
            if (Rh_Equals(Rh_Call(self, other, g_fn_layer_get_element_type, {candidate}), 1)) element = candidate, layer = found;
        result = Pair(self, other, element, layer);
        return result;
    }
    // In the setter's argument order: number -1, invisible, no foreground, no sprite, position
    // 0,0, tiled both ways, scale 1, stretched, no speed, blend 0 (black), alpha 1.
    RValue values[] = {RValue(-1), RValue(false), RValue(false), RValue(-1), RValue(0), RValue(0), RValue(true), RValue(true),
                       RValue(1),  RValue(1),     RValue(true),  RValue(0),  RValue(0), RValue(0), RValue(1)};
    RValue* list[15];
    for (int i = 0; i < 15; ++i) list[i] = &values[i];
    return kxl_Script___background_set_element(self, other, result, 15, list);
}

namespace {
// The element alone, or -1 when there is none; like the getter it calls, it may create the colour
// layer.
RValue ColourElement(CInstance* self, CInstance* other) {
    RValue pair;
    kxl_Script___background_get_colour_element(self, other, pair, 0, nullptr);
    if (pair.Kind() != VALUE_ARRAY || Array_Length(pair.pArray) < 1) return RValue(-1);
    return *Array_ElementAt(pair.pArray, 0);
}
}  // namespace

RValue& kxl_Script___background_get_colour(CInstance* self, CInstance* other, RValue& result, int, RValue**) {
    StackTraceFrame frame("kxl_Script___background_get_colour", 0);
    ArrayOwnerScope owner;
    RValue element = ColourElement(self, other);
    result = Rh_Equals(element, -1) ? RValue(0) : Rh_Call(self, other, g_fn_layer_background_get_blend, {element});
    return result;
}

// Changes only the blend of the colour element, leaving its visibility and alpha as they are. The
// result is the colour given, or 0 when there is no element to set.
RValue& kxl_Script___background_set_colour(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
    StackTraceFrame frame("kxl_Script___background_set_colour", 0);
    ArrayOwnerScope owner;
    RValue element = ColourElement(self, other);
    if (Rh_Equals(element, -1)) {
        result = 0.0;
        return result;
    }
    RValue colour = Arg(argc, args, 0);
    Rh_Call(self, other, g_fn_layer_background_blend, {element, colour});
    result = colour;
    return result;
}

RValue& kxl_Script___init_background(CInstance*, CInstance*, RValue& result, int, RValue**) { return result; }

// The same setter for C++ callers: it wraps the number as a script argument and drops the result.
void Rh_BackgroundSetColour(CInstance* self, CInstance* other, double colour) {
    RValue value(colour), ignored;
    RValue* args[1] = {&value};
    kxl_Script___background_set_colour(self, other, ignored, 1, args);
}
