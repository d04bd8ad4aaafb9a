// The magnifier lens: an instance whose `mag_` variables make it a lens, and
// the global scripts that set it up, zoom it, query and change it. No lens
// script raises an error: misuse becomes one line of debug output and the
// script returns early or falls back.
//
// Every script but `magnify_create`, `magnify_free` and `magnify_log` takes
// the lens as an optional last argument at a fixed position; without it the
// lens is the calling instance.
#include <cmath>
#include <string>

#include "app/compiled_code.h"
#include "app/runhost/runhost.h"
#include "app/base/runhost_glue.h"
#include "gamedata/asset_indices.h"
#include "runtime/core/stack_trace.h"

namespace {

// The object index is turned into a double where the lens is created, because script values carry
// numbers as reals.
constexpr int kObjectMagnifyControl = game_object::obj_Magnify_Control;

// Goes through the `magnify_log` script instead of printing directly, so the prefix on each line
// is written in one place.
void Log(CInstance* self, const std::string& message) {
    Rh_Script(self, self, kxl_Script_magnify_log, {Rh_Text(message)});
}

// The lens a script works on: argument `position` when given, else self;
// null (after the script's line) for a given instance that does not exist.
CInstance* Lens(CInstance* self, int argc, RValue** args, int position, const std::string& missing) {
    // Positions count from 0, so a getter with one argument (`argc` 1, position 0) has a lens
    // given and one with no arguments works on `self`.
    if (argc <= position) return self;
    const RValue given = *args[position];
    // Existence is asked before the instance is looked up, and a lookup that still gives null
    // counts as missing too. Callers have to test for null before touching the lens.
    CInstance* lens = Rh_True(Rh_Call(self, g_fn_instance_exists, {given})) ? Rh_InstanceOf(given) : nullptr;
    if (!lens) Log(self, missing);
    return lens;
}

// Builds the line from the bare script name, such as "magnify_get_width() - ERROR! Given instance
// does not exist." Setup and the zoom steps pass wording of their own.
std::string MissingInstance(const char* script) { return std::string(script) + "() - ERROR! Given instance does not exist."; }

// Fills the caller's result slot and hands back the same reference, so a script can store its
// value and return in one statement.
RValue& Done(RValue& result, const RValue& value) {
    result = value;
    return result;
}

// The application surface at the size the lens reads it: the view's, or
// the room's without views. Only a surface that is there is resized.
void SizeApplicationSurface(CInstance* self) {
    // The existence test comes first because the application surface can be absent, and resizing
    // is only valid on a live surface.
    const RValue surface = Rh_GetBuiltin(self, g_var_application_surface);
    if (!Rh_True(Rh_Call(self, g_fn_surface_exists, {surface}))) return;
    // At the view's or room's size one surface pixel covers one room unit, which is the scale
    // `magnify_draw` computes its offsets in. With views on, view 0's camera is the one read, as
    // it is there.
    if (Rh_True(Rh_GetBuiltin(self, g_var_view_enabled))) {
        const RValue camera = Rh_GetBuiltin(self, g_var_view_camera, 0);
        Rh_Call(self, g_fn_surface_resize,
             {surface, Rh_Call(self, g_fn_camera_get_view_width, {camera}), Rh_Call(self, g_fn_camera_get_view_height, {camera})});
    } else {
        Rh_Call(self, g_fn_surface_resize, {surface, Rh_GetBuiltin(self, g_var_room_width), Rh_GetBuiltin(self, g_var_room_height)});
    }
}

// Ties a script's name, needed for the debug line, to the variable it reads, so that one function
// can serve all the getter scripts.
struct Getter {
    const char* name;
    const NameIdRecord* variable;
};

// A missing lens yields false after the debug line. For `mag_outline` or `mag_overlay` that is
// also a legitimate value, so the result alone does not tell the two cases apart.
RValue& Get(CInstance* self, RValue& result, int argc, RValue** args, const Getter& g) {
    CInstance* lens = Lens(self, argc, args, 0, MissingInstance(g.name));
    return Done(result, lens ? Rh_Get(lens, *g.variable) : RValue(false));
}

// The four codes are the indices of the `shapes` table in `magnify_draw`: 0 ellipse, 1 box, 2
// triangle, 3 rounded rectangle. A fifth shape needs an entry in both places and a longer loop
// there.
bool IsShapeCode(double shape) {
    for (double code : {0.0, 1.0, 2.0, 3.0})
        if (Rh_Equals(RValue(shape), code)) return true;
    return false;
}

// Shared by the width and height setters. `self` does the logging, while the variable and the
// surface belong to `lens`, which may be another instance.
void SetSize(CInstance* self, CInstance* lens, const RValue& value, const NameIdRecord& variable, const char* invalid) {
    // The sign and the fraction are dropped: -120.7 becomes 120, while 0.4 becomes 0 and is
    // refused, leaving the old size and surface untouched.
    const double size = std::floor(std::abs(Rh_Number(value)));
    if (size == 0) {
        Log(self, invalid);
        return;
    }
    Rh_Set(lens, variable, RValue(size));
    // The surface still has the old size. Freeing it makes `magnify_draw` find none and create one
    // at the new size; without this the new size would not reach the surface.
    Rh_Call(lens, g_fn_surface_free, {Rh_Get(lens, g_var_mag_surf)});
}

}  // namespace

// Prints one prefixed line and returns undefined. It takes no lens argument, since the message is
// all it needs.
RValue& kxl_Script_magnify_log(CInstance* self, CInstance*, RValue& result, int argc, RValue** args) {
    StackTraceFrame frame("kxl_Script_magnify_log", 0);
    const RValue message = Rh_Argument(argc, args, 0);
    Rh_Call(self, g_fn_show_debug_message, {Rh_Text(">>>>>>>>>> Utimate Magnify Log: " + Rh_String(message))});
    return Done(result, RValue());
}

// Arguments 0 and 1 are the place the lens is drawn, 2 and 3 the point it magnifies, 4 a layer
// given by id or by name. Returns the new instance.
RValue& kxl_Script_magnify_create(CInstance* self, CInstance*, RValue& result, int argc, RValue** args) {
    StackTraceFrame frame("kxl_Script_magnify_create", 0);
    RValue layer = Rh_Argument(argc, args, 4);
    // A name is resolved to an id first; an unknown name gives an id that fails the check below
    // and takes the same fallback as a bad id.
    if (layer.Kind() == VALUE_STRING) layer = Rh_Call(self, g_fn_layer_get_id, {layer});
    if (!Rh_True(Rh_Call(self, g_fn_layer_exists, {layer}))) {
        Log(self, "magnify_create() - ERROR! Given layer ID doesn't exist. _new layer created at depth 0.");
        layer = Rh_Call(self, g_fn_layer_create, {RValue(0), Rh_Text("Magnify_Layer")});
    }
    const RValue made = Rh_Call(self, g_fn_instance_create_layer, {RValue(0), RValue(0), layer, RValue(double(kObjectMagnifyControl))});
    // These writes must follow the creation. Creating the instance runs its Create event, whose
    // setup resets all four position variables to 0, so values stored any earlier would be lost.
    if (CInstance* lens = Rh_InstanceOf(made)) {
        Rh_Set(lens, g_var_mag_x, Rh_Argument(argc, args, 2));
        Rh_Set(lens, g_var_mag_y, Rh_Argument(argc, args, 3));
        Rh_Set(lens, g_var_mag_draw_x, Rh_Argument(argc, args, 0));
        Rh_Set(lens, g_var_mag_draw_y, Rh_Argument(argc, args, 1));
    }
    return Done(result, made);
}

// Takes eleven settings in the order of the table below, then the optional lens as argument 11. A
// missing lens returns false with nothing stored.
RValue& kxl_Script_magnify_setup(CInstance* self, CInstance*, RValue& result, int argc, RValue** args) {
    StackTraceFrame frame("kxl_Script_magnify_setup", 0);
    CInstance* lens = self;
    if (argc > 11) {
        lens = Rh_True(Rh_Call(self, g_fn_instance_exists, {*args[11]})) ? Rh_InstanceOf(*args[11]) : nullptr;
        if (!lens) {
            Log(self, "magnify_setup() - ERROR! Given instance ID does not exist.");
            return Done(result, RValue(false));
        }
    }
    // Position in this table is the script's argument number: 0 is the width, 6 the zoom, 10 the
    // overlay sprite. Reordering it changes the meaning of every call.
    const NameIdRecord* stored[] = {&g_var_mag_width,    &g_var_mag_height,   &g_var_mag_sprite,  &g_var_mag_image,
                                    &g_var_mag_shape,    &g_var_mag_outline,  &g_var_mag_zoom,    &g_var_mag_zoom_add,
                                    &g_var_mag_zoom_max, &g_var_mag_overlay,  &g_var_mag_overlay_sprite};
    // Values go in unchecked, unlike in the setters, which round sizes, correct frames and test
    // sprites.
    for (int k = 0; k < 11; ++k) Rh_Set(lens, *stored[k], Rh_Argument(argc, args, k));
    // No surface yet: the existence test in `magnify_draw` fails on -1, and the first draw creates
    // one.
    Rh_Set(lens, g_var_mag_surf, RValue(-1));
    for (const NameIdRecord* v : {&g_var_mag_x, &g_var_mag_y, &g_var_mag_draw_x, &g_var_mag_draw_y}) Rh_Set(lens, *v, RValue(0));
    SizeApplicationSurface(self);
    return Done(result, RValue(true));
}

// Multiplies the zoom by one plus the step, so each step is a share of the current zoom: with step
// 0.1, 2 goes to 2.2 and then to 2.42.
RValue& kxl_Script_magnify_zoom_in(CInstance* self, CInstance*, RValue& result, int argc, RValue** args) {
    StackTraceFrame frame("kxl_Script_magnify_zoom_in", 0);
    if (CInstance* lens = Lens(self, argc, args, 0, "magnify_zoom_in() - ERROR! Given instance ID does not exist in room.")) {
        // The limit's sign is ignored, since setup may have stored a negative one.
        const double zoom = Rh_Real(lens, g_var_mag_zoom), limit = std::abs(Rh_Real(lens, g_var_mag_zoom_max));
        const double next = zoom + zoom * Rh_Real(lens, g_var_mag_zoom_add);
        // Capped at the limit: at 9.5 with step 0.1 and limit 10, the next value 10.45 is stored
        // as 10.
        Rh_Set(lens, g_var_mag_zoom, RValue(next > limit ? limit : next));
    }
    return Done(result, RValue());
}

// Takes a share of the current zoom away, so it does not exactly undo a zoom in: with step 0.1, 2
// goes up to 2.2 and back down to 1.98.
RValue& kxl_Script_magnify_zoom_out(CInstance* self, CInstance*, RValue& result, int argc, RValue** args) {
    StackTraceFrame frame("kxl_Script_magnify_zoom_out", 0);
    if (CInstance* lens = Lens(self, argc, args, 0, "magnify_zoom_out() - ERROR! Given instance ID does not exist in room.")) {
        const double zoom = Rh_Real(lens, g_var_mag_zoom), limit = std::abs(Rh_Real(lens, g_var_mag_zoom_max));
        const double next = zoom - zoom * Rh_Real(lens, g_var_mag_zoom_add);
        Rh_Set(lens, g_var_mag_zoom, RValue(next < -limit ? -limit : next));
    }
    return Done(result, RValue());
}

// The surface goes; `mag_surf` keeps its number, which names no surface.
RValue& kxl_Script_magnify_free(CInstance* self, CInstance*, RValue& result, int, RValue**) {
    StackTraceFrame frame("kxl_Script_magnify_free", 0);
    const RValue surface = Rh_Get(self, g_var_mag_surf);
    // The test makes a repeated call harmless: the second one finds no surface and does nothing.
    // It also covers a lens that was set up but not yet drawn.
    if (Rh_True(Rh_Call(self, g_fn_surface_exists, {surface}))) Rh_Call(self, g_fn_surface_free, {surface});
    return Done(result, RValue());
}

// One script per variable: the script's name is pasted into the function name and quoted for the
// stack frame and the debug line. The lens is argument 0.
#define MAGNIFY_GETTER(script, variable)                                                                     \
    RValue& kxl_Script_##script(CInstance* self, CInstance*, RValue& result, int argc, RValue** args) {       \
        StackTraceFrame frame("kxl_Script_" #script, 0);                                                     \
        return Get(self, result, argc, args, {#script, &g_var_##variable});                                  \
    }
MAGNIFY_GETTER(magnify_get_width, mag_width)
MAGNIFY_GETTER(magnify_get_height, mag_height)
MAGNIFY_GETTER(magnify_get_sprite, mag_sprite)
MAGNIFY_GETTER(magnify_get_index, mag_image)
MAGNIFY_GETTER(magnify_get_shape, mag_shape)
MAGNIFY_GETTER(magnify_get_outline, mag_outline)
MAGNIFY_GETTER(magnify_get_overlay, mag_overlay)
MAGNIFY_GETTER(magnify_get_overlay_sprite, mag_overlay_sprite)
MAGNIFY_GETTER(magnify_get_zoom, mag_zoom)
MAGNIFY_GETTER(magnify_get_zoom_add, mag_zoom_add)
MAGNIFY_GETTER(magnify_get_zoom_max, mag_zoom_max)
#undef MAGNIFY_GETTER

// The setters of a pair: the two arguments as they are, the lens the third.
#define MAGNIFY_PAIR_SETTER(script, first, second)                                                           \
    RValue& kxl_Script_##script(CInstance* self, CInstance*, RValue& result, int argc, RValue** args) {       \
        StackTraceFrame frame("kxl_Script_" #script, 0);                                                     \
        CInstance* lens = Lens(self, argc, args, 2, MissingInstance(#script));                               \
        if (!lens) return Done(result, RValue(false));                                                       \
        Rh_Set(lens, g_var_##first, Rh_Argument(argc, args, 0));                                             \
        Rh_Set(lens, g_var_##second, Rh_Argument(argc, args, 1));                                            \
        return Done(result, RValue(true));                                                                   \
    }
MAGNIFY_PAIR_SETTER(magnify_set_pos, mag_x, mag_y)
MAGNIFY_PAIR_SETTER(magnify_set_draw_pos, mag_draw_x, mag_draw_y)
#undef MAGNIFY_PAIR_SETTER

RValue& kxl_Script_magnify_set_sprite(CInstance* self, CInstance*, RValue& result, int argc, RValue** args) {
    // An existing sprite becomes the lens's mask, with argument 1 as its frame. The result is true
    // whenever the lens was found, even if the sprite was not.
    StackTraceFrame frame("kxl_Script_magnify_set_sprite", 0);
    CInstance* lens = Lens(self, argc, args, 2, MissingInstance("magnify_set_sprite"));
    if (!lens) return Done(result, RValue(false));
    const RValue sprite = Rh_Argument(argc, args, 0);
    if (Rh_True(Rh_Call(self, g_fn_sprite_exists, {sprite}))) {
        Rh_Set(lens, g_var_mag_sprite, sprite);
        // One step back into range, not a remainder.
        const double frames = Rh_Number(Rh_Call(self, g_fn_sprite_get_number, {sprite}));
        // With 8 frames, 9 becomes 1 and -1 becomes 7, but 20 only comes down to 12.
        double image = Rh_Number(Rh_Argument(argc, args, 1));
        if (image >= frames) image -= frames;
        else if (image < 0) image += frames;
        Rh_Set(lens, g_var_mag_image, RValue(image));
    } else {
        // -1 is the value `magnify_draw` tests for to paint a shape instead of a sprite.
        Rh_Set(lens, g_var_mag_sprite, RValue(-1));
        // Shape -1 means the sprite gave the form, and that sprite is now gone, so no mask would
        // be painted. The ellipse steps in; a lens that already has a shape code keeps it and
        // nothing is logged.
        if (Rh_Equals(Rh_Get(lens, g_var_mag_shape), -1)) {
            Rh_Set(lens, g_var_mag_shape, RValue(int64_t(0)));
            Rh_Set(lens, g_var_mag_outline, RValue(true));
            Log(self, "magnify_set_sprite() - ERROR! No sprite found. Default shape used.");
        }
    }
    return Done(result, RValue(true));
}

// Stores one of the four codes, or falls back on the sprite or the ellipse. A code shows only
// while `mag_sprite` is -1, because `magnify_draw` looks at the sprite first.
RValue& kxl_Script_magnify_set_shape(CInstance* self, CInstance*, RValue& result, int argc, RValue** args) {
    StackTraceFrame frame("kxl_Script_magnify_set_shape", 0);
    CInstance* lens = Lens(self, argc, args, 2, MissingInstance("magnify_set_shape"));
    if (!lens) return Done(result, RValue(false));
    const double shape = Rh_Number(Rh_Argument(argc, args, 0));
    if (IsShapeCode(shape)) {
        // Rounded to an integer, so the stored code is exact even if the argument was a real.
        Rh_Set(lens, g_var_mag_shape, RValue(int64_t(std::llround(shape))));
    } else if (Rh_True(Rh_Call(self, g_fn_sprite_exists, {Rh_Get(lens, g_var_mag_sprite)}))) {
        // An unknown code with a usable sprite is no error: -1 leaves the form to the sprite.
        Rh_Set(lens, g_var_mag_shape, RValue(int64_t(-1)));
    } else {
        Rh_Set(lens, g_var_mag_shape, RValue(int64_t(0)));
        Rh_Call(self, g_fn_show_debug_message, {Rh_Text("MAGNIFY ERROR: Unknown shape given.")});
    }
    // Stored for every outcome above. It may be a boolean or a thickness; the drawing scripts take
    // true as 1.
    Rh_Set(lens, g_var_mag_outline, Rh_Argument(argc, args, 1));
    return Done(result, RValue(true));
}

RValue& kxl_Script_magnify_set_overlay(CInstance* self, CInstance*, RValue& result, int argc, RValue** args) {
    StackTraceFrame frame("kxl_Script_magnify_set_overlay", 0);
    CInstance* lens = Lens(self, argc, args, 2, MissingInstance("magnify_set_overlay"));
    if (!lens) return Done(result, RValue(false));
    Rh_Set(lens, g_var_mag_overlay_sprite, Rh_Argument(argc, args, 0));
    Rh_Set(lens, g_var_mag_overlay, Rh_Argument(argc, args, 1));
    // Only a switched-on overlay needs an existing sprite; `magnify_draw` relies on this and draws
    // it without asking. Switched off, the sprite is kept as given.
    if (Rh_True(Rh_Get(lens, g_var_mag_overlay)) && !Rh_True(Rh_Call(self, g_fn_sprite_exists, {Rh_Get(lens, g_var_mag_overlay_sprite)}))) {
        Rh_Set(lens, g_var_mag_overlay, RValue(false));
        Rh_Set(lens, g_var_mag_overlay_sprite, RValue(-1));
        Log(self, "magnify_set_overlay() -  ERROR! No overlay sprite selected.");
    }
    return Done(result, RValue(true));
}

// The size setters: the argument, the lens the second.
#define MAGNIFY_SIZE_SETTER(script, variable, what)                                                          \
    RValue& kxl_Script_##script(CInstance* self, CInstance*, RValue& result, int argc, RValue** args) {       \
        StackTraceFrame frame("kxl_Script_" #script, 0);                                                     \
        CInstance* lens = Lens(self, argc, args, 1, MissingInstance(#script));                               \
        if (!lens) return Done(result, RValue(false));                                                       \
        SetSize(self, lens, Rh_Argument(argc, args, 0), g_var_##variable,                                    \
                #script "() - ERROR! Invalid " what ".");                                                     \
        return Done(result, RValue(true));                                                                   \
    }
// The result is true once the lens exists, including when a size of 0 was refused; the debug line
// is the only sign of that.
MAGNIFY_SIZE_SETTER(magnify_set_width, mag_width, "width")
MAGNIFY_SIZE_SETTER(magnify_set_height, mag_height, "height")
#undef MAGNIFY_SIZE_SETTER

RValue& kxl_Script_magnify_set_zoom(CInstance* self, CInstance*, RValue& result, int argc, RValue** args) {
    StackTraceFrame frame("kxl_Script_magnify_set_zoom", 0);
    CInstance* lens = Lens(self, argc, args, 3, MissingInstance("magnify_set_zoom"));
    if (!lens) return Done(result, RValue(false));
    // An undefined argument leaves its setting alone, so a caller can change just the step by
    // passing undefined for the other two.
    const RValue zoom = Rh_Argument(argc, args, 0), step = Rh_Argument(argc, args, 1), limit = Rh_Argument(argc, args, 2);
    // The floor keeps the zoom above zero: both 0 and -3 are stored as 0.001. The limit is not
    // applied here; a zoom of 20 with limit 10 stays until the next zoom in brings it to 10.
    if (zoom.Kind() != VALUE_UNDEFINED) Rh_Set(lens, g_var_mag_zoom, RValue(std::max(0.001, Rh_Number(zoom))));
    if (step.Kind() != VALUE_UNDEFINED) Rh_Set(lens, g_var_mag_zoom_add, step);
    if (limit.Kind() != VALUE_UNDEFINED) Rh_Set(lens, g_var_mag_zoom_max, RValue(std::abs(Rh_Number(limit))));
    return Done(result, RValue(true));
}
