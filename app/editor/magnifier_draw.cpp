// The lens drawn, and the two lens objects. `magnify_draw` paints the lens's
// shape as a mask into its surface, draws the application surface scaled by
// the zoom around the magnified point through the mask's alpha, and puts the
// surface at the lens's draw position. The editor's lens
// (`obj_Magnify_DEMO_Control_1`) stands in the Editor room when the option
// "lente_ingrandimento" is on: the middle button shows and hides it, it
// follows the mouse, the arrows size it and the wheel zooms it. It must draw
// after what it magnifies, so the game data puts it on a layer in front.
#include <cmath>

#include "app/base/app_event.h"
#include "app/compiled_code.h"
#include "app/runhost/runhost.h"
#include "app/base/runhost_glue.h"
#include "gamedata/asset_indices.h"
#include "runtime/core/stack_trace.h"

namespace {

// A double like the other script numbers. It serves as the mask's fill, the clear colour and the
// neutral tint for drawing the surface.
constexpr double kWhite = 16777215;
// The plain lens takes its mask and overlay as sprites 67 and 68. The game
// data has no lens picture: those indices hold two construct pictures, named
// here as what they are. Nothing creates the plain lens.
constexpr int kSpriteLensMask = game_sprite::spr_costrutto_aumenta;
constexpr int kSpriteLensOverlay = game_sprite::spr_costrutto_ripeti_per;

// The drawing scripts have no value to give, so they return undefined.
RValue& Nothing(RValue& result) {
    result = RValue();
    return result;
}
double Arg(int argc, RValue** args, int k) { return Rh_Number(Rh_Argument(argc, args, k)); }
// An outline's size: none for a value that is not true, 1 for true itself.
double Outline(const RValue& o) { return Rh_True(o) ? (o.Kind() == VALUE_BOOL ? 1 : Rh_Number(o)) : 0; }

// Passes the eleven settings in setup's order and fixes those both lenses share: frame 0, outline
// 5, step 0.1, limit 10, overlay off. No twelfth argument is passed, so `self` is set up.
void Setup(CInstance* self, double width, double height, double sprite, double shape, double zoom, double overlaySprite) {
    Rh_Script(self, self, kxl_Script_magnify_setup,
              {RValue(width), RValue(height), RValue(sprite), RValue(0), RValue(shape), RValue(5), RValue(zoom), RValue(0.1),
               RValue(10), RValue(false), RValue(overlaySprite)});
}

// Read afresh on each call, because the setters may change or refuse a size between two reads.
double LensWidth(CInstance* self) { return Rh_Number(Rh_Script(self, self, kxl_Script_magnify_get_width)); }
double LensHeight(CInstance* self) { return Rh_Number(Rh_Script(self, self, kxl_Script_magnify_get_height)); }

// Shown, hidden, and the application surface switched to match.
void Toggle(CInstance* self) {
    // Negates the truth of `enable`, so the 0 stored by the Create event becomes true on the first
    // call.
    Rh_Set(self, g_var_enable, RValue(!Rh_True(Rh_Get(self, g_var_enable))));
    const RValue surface = Rh_GetBuiltin(self, g_var_application_surface);
    const RValue width = Rh_Call(self, g_fn_window_get_width);
    // The width decides whether a resize is due; the resize then sets both sides to the window's.
    if (Rh_True(Rh_Call(self, g_fn_surface_exists, {surface})) && !Rh_Equals(Rh_Call(self, g_fn_surface_get_width, {surface}), Rh_Number(width)))
        Rh_Call(self, g_fn_surface_resize, {surface, width, Rh_Call(self, g_fn_window_get_height)});
    // The lens magnifies what is on the application surface, so the surface is in use exactly
    // while the lens is shown.
    Rh_Call(self, g_fn_application_surface_enable, {Rh_Get(self, g_var_enable)});
}

}  // namespace

// Paints the mask from (0, 0) in the lens's own surface, which the caller must already have made
// the target.
RValue& kxl_Script_magnify_draw_ellipse(CInstance* self, CInstance*, RValue& result, int argc, RValue** args) {
    StackTraceFrame frame("kxl_Script_magnify_draw_ellipse", 0);
    const double w = Arg(argc, args, 0), h = Arg(argc, args, 1), o = Outline(Rh_Argument(argc, args, 2));
    if (o == 0) {
        Rh_Call(self, g_fn_draw_ellipse_colour, {RValue(0), RValue(0), RValue(w), RValue(h), RValue(kWhite), RValue(kWhite), RValue(false)});
    } else {
        // Black first, white over it: the inner ellipse leaves a ring `o` wide. At width 300 and
        // outline 5 the white one runs from 5 to 295.
        Rh_Call(self, g_fn_draw_ellipse_colour, {RValue(0), RValue(0), RValue(w), RValue(h), RValue(0), RValue(0), RValue(false)});
        Rh_Call(self, g_fn_draw_ellipse_colour, {RValue(o), RValue(o), RValue(w - o), RValue(h - o), RValue(kWhite), RValue(kWhite), RValue(false)});
    }
    return Nothing(result);
}

// Same two passes as the ellipse, with one colour for all four corners.
RValue& kxl_Script_magnify_draw_box(CInstance* self, CInstance*, RValue& result, int argc, RValue** args) {
    StackTraceFrame frame("kxl_Script_magnify_draw_box", 0);
    const double w = Arg(argc, args, 0), h = Arg(argc, args, 1), o = Outline(Rh_Argument(argc, args, 2));
    auto box = [&](double x1, double y1, double x2, double y2, double c) {
        Rh_Call(self, g_fn_draw_rectangle_colour,
             {RValue(x1), RValue(y1), RValue(x2), RValue(y2), RValue(c), RValue(c), RValue(c), RValue(c), RValue(false)});
    };
    if (o == 0) {
        box(0, 0, w, h, kWhite);
    } else {
        box(0, 0, w, h, 0);
        // At width 300 and outline 5 the white box runs from 5 to 300 - 10 + 3 = 293; with outline
        // 1 it runs from 1 to 299.
        box(o, o, w - 2 * o + std::ceil(o / 2), h - 2 * o + std::ceil(o / 2), kWhite);
    }
    return Nothing(result);
}

// The base lies on the bottom edge and the tip at the middle of the top edge.
RValue& kxl_Script_magnify_draw_triangle(CInstance* self, CInstance*, RValue& result, int argc, RValue** args) {
    StackTraceFrame frame("kxl_Script_magnify_draw_triangle", 0);
    const double w = Arg(argc, args, 0), h = Arg(argc, args, 1), o = Outline(Rh_Argument(argc, args, 2));
    auto triangle = [&](double x1, double y1, double x2, double y2, double x3, double y3, double c) {
        Rh_Call(self, g_fn_draw_triangle_colour, {RValue(x1), RValue(y1), RValue(x2), RValue(y2), RValue(x3), RValue(y3), RValue(c),
                                            RValue(c), RValue(c), RValue(false)});
    };
    if (o == 0) {
        triangle(0, h, w / 2, 0, w, h, kWhite);
    } else {
        // An extra inset for the left corner and the tip: 1 when that side is odd, 2 when even.
        // The tolerance absorbs rounding in sizes that are not exact integers.
        const double ax = std::abs(std::fmod(w, 2)) > 0.00001 ? 1 : 2, ay = std::abs(std::fmod(h, 2)) > 0.00001 ? 1 : 2;
        triangle(0, h, w / 2, 0, w, h, 0);
        // At width 300 and outline 5 the base runs from 5 + 2 = 7 to 300 - 10 = 290.
        triangle(o + ax, h - o, w / 2, o + ay, w - 2 * o, h - o, kWhite);
    }
    return Nothing(result);
}

RValue& kxl_Script_magnify_draw_roundrect(CInstance* self, CInstance*, RValue& result, int argc, RValue** args) {
    StackTraceFrame frame("kxl_Script_magnify_draw_roundrect", 0);
    const double w = Arg(argc, args, 0), h = Arg(argc, args, 1), o = Outline(Rh_Argument(argc, args, 2));
    if (o == 0) {
        Rh_Call(self, g_fn_draw_roundrect_colour_ext,
             {RValue(0), RValue(0), RValue(w), RValue(h), RValue(35), RValue(35), RValue(kWhite), RValue(kWhite), RValue(false)});
    } else {
        Rh_Call(self, g_fn_draw_roundrect_colour_ext,
             {RValue(0), RValue(0), RValue(w), RValue(h), RValue(35), RValue(35), RValue(0), RValue(0), RValue(false)});
        // The inner corners follow the lens's size while the outer ones stay at 35: a 900 by 200
        // lens gets 225 and 50.
        Rh_Call(self, g_fn_draw_roundrect_colour_ext, {RValue(o), RValue(o), RValue(w - o), RValue(h - o), RValue(w / 4), RValue(h / 4),
                                                 RValue(kWhite), RValue(kWhite), RValue(false)});
    }
    return Nothing(result);
}

// Works on `self` only and expects setup to have run. Order matters: clear, mask, picture through
// the mask, overlay, and only then the finished surface on the screen.
RValue& kxl_Script_magnify_draw(CInstance* self, CInstance*, RValue& result, int, RValue**) {
    StackTraceFrame frame("kxl_Script_magnify_draw", 0);
    const RValue width = Rh_Get(self, g_var_mag_width), height = Rh_Get(self, g_var_mag_height);
    RValue surface = Rh_Get(self, g_var_mag_surf);
    // Asked on every draw, because surfaces are volatile and a size change frees this one on
    // purpose.
    if (!Rh_True(Rh_Call(self, g_fn_surface_exists, {surface}))) {
        surface = Rh_Call(self, g_fn_surface_create, {width, height});
        Rh_Set(self, g_var_mag_surf, surface);
        Rh_Call(self, g_fn_surface_set_target, {surface});
        Rh_Call(self, g_fn_draw_clear_alpha, {RValue(kWhite), RValue(0)});
        Rh_Call(self, g_fn_surface_reset_target);
        // A draw that creates the surface stops here, so the lens appears from the next draw on,
        // both the first time and after a change of size.
        return Nothing(result);
    }
    Rh_Call(self, g_fn_surface_set_target, {surface});
    // Alpha 0 everywhere: whatever the mask leaves uncovered stays transparent when the picture is
    // blended in.
    Rh_Call(self, g_fn_draw_clear_alpha, {RValue(kWhite), RValue(0)});
    const double halfWidth = Rh_Number(width) / 2, halfHeight = Rh_Number(height) / 2;
    const RValue sprite = Rh_Get(self, g_var_mag_sprite);
    if (!Rh_Equals(sprite, -1)) {
        // Stretched to the lens's size, so a mask sprite of any size fits.
        Rh_Call(self, g_fn_draw_sprite_stretched, {sprite, Rh_Get(self, g_var_mag_image), RValue(0), RValue(0), width, height});
    } else {
        using Shape = RValue& (*)(CInstance*, CInstance*, RValue&, int, RValue**);
        // Indexed by shape code, in the order `magnify_set_shape` accepts.
        const Shape shapes[] = {kxl_Script_magnify_draw_ellipse, kxl_Script_magnify_draw_box, kxl_Script_magnify_draw_triangle,
                                kxl_Script_magnify_draw_roundrect};
        const RValue shape = Rh_Get(self, g_var_mag_shape);
        // A code outside 0 to 3, such as -1, paints no mask, and the picture then stays invisible.
        for (int k = 0; k < 4; ++k)
            if (Rh_Equals(shape, k)) Rh_Script(self, self, shapes[k], {width, height, Rh_Get(self, g_var_mag_outline)});
    }
    // Destination alpha, zero: the picture through the mask's alpha alone.
    Rh_Call(self, g_fn_gpu_set_blendmode_ext, {RValue(7), RValue(1)});
    const double zoom = Rh_Real(self, g_var_mag_zoom);
    // Puts the magnified point at the lens's centre. With width 900, zoom 2 and `mag_x` 500, `dx`
    // is 450 - 1000 = -550, and surface pixel 500 lands at -550 + 1000 = 450.
    double dx = halfWidth - Rh_Real(self, g_var_mag_x) * zoom, dy = halfHeight - Rh_Real(self, g_var_mag_y) * zoom;
    // With views the surface starts at the camera's corner, so the distance from there counts.
    // With the camera at 100 in the example above, 400 replaces 500 and `dx` is -350.
    if (Rh_True(Rh_GetBuiltin(self, g_var_view_enabled))) {
        const RValue camera = Rh_GetBuiltin(self, g_var_view_camera, 0);
        dx = halfWidth - std::abs(Rh_Number(Rh_Call(self, g_fn_camera_get_view_x, {camera})) - Rh_Real(self, g_var_mag_x)) * zoom;
        dy = halfHeight - std::abs(Rh_Number(Rh_Call(self, g_fn_camera_get_view_y, {camera})) - Rh_Real(self, g_var_mag_y)) * zoom;
    }
    Rh_Call(self, g_fn_draw_surface_ext, {Rh_GetBuiltin(self, g_var_application_surface), RValue(dx), RValue(dy), RValue(zoom),
                                    RValue(zoom), RValue(0), RValue(kWhite), RValue(1)});
    // Back to normal blending before the overlay; otherwise it and all later drawing would go
    // through the mask's factors.
    Rh_Call(self, g_fn_gpu_set_blendmode, {RValue(0)});
    if (Rh_True(Rh_Get(self, g_var_mag_overlay)))
        Rh_Call(self, g_fn_draw_sprite, {Rh_Get(self, g_var_mag_overlay_sprite), RValue(0), RValue(halfWidth), RValue(halfHeight)});
    // The target has to be released before the next call, since a surface cannot be drawn onto
    // itself.
    Rh_Call(self, g_fn_surface_reset_target);
    Rh_Call(self, g_fn_draw_surface, {surface, Rh_Get(self, g_var_mag_draw_x), Rh_Get(self, g_var_mag_draw_y)});
    return Nothing(result);
}

// The plain lens: configured once, drawn every frame.

APP_EVENT(kxl_Object_obj_Magnify_Control_Create_0) {
    // The form comes from the mask sprite, so the shape is -1, and zoom 1 shows the picture at its
    // own size.
    Setup(self, 300, 300, kSpriteLensMask, -1, 1, kSpriteLensOverlay);
}

APP_EVENT(kxl_Object_obj_Magnify_Control_Draw_0) {
    Rh_Script(self, self, kxl_Script_magnify_draw);
}

// Surfaces are not released along with the instance that made them, so the lens has to free its
// own.
APP_EVENT(kxl_Object_obj_Magnify_Control_CleanUp_0) {
    Rh_Script(self, self, kxl_Script_magnify_free);
}

// The editor's lens.

APP_EVENT(kxl_Object_obj_Magnify_DEMO_Control_1_Create_0) {
    Rh_Call(self, g_fn_ini_open, {Rh_Text("opzioni.ini")});
    // A missing key reads as 0, which leaves the lens off.
    Rh_Set(self, g_var_l, Rh_Call(self, g_fn_ini_read_real, {Rh_Text("accessiblità_editor"), Rh_Text("lente_ingrandimento"), RValue(0)}));
    Rh_Call(self, g_fn_ini_close);
    // 900 by 200, no sprite, shape 3 (the rounded rectangle), zoom 2, no overlay sprite.
    Setup(self, 900, 200, -1, 3, 2, -1);
    Rh_Set(self, g_var_enable, RValue(0));
    // Must come after setup: destroying the instance runs its Destroy event, which reads
    // `mag_surf`, and setup is what gives that variable its -1.
    if (Rh_Equals(Rh_Get(self, g_var_l), 0)) Rh_Call(self, g_fn_instance_destroy);
}

// One press flips `enable` three times: in the press step, then alarm 0 and
// alarm 1 (armed by alarm 0) in the alarm pass of the next step. Every draw
// sees the state the press gave.
APP_EVENT(kxl_Object_obj_Magnify_DEMO_Control_1_Mouse_55) {
    Toggle(self);
    // Starts the chain of the two other flips. From hidden, `enable` goes true, false, true, so
    // the press counts as one change.
    Rh_SetBuiltin(self, g_var_alarm, RValue(1), 0);
}

APP_EVENT(kxl_Object_obj_Magnify_DEMO_Control_1_Alarm_0) {
    Toggle(self);
    Rh_SetBuiltin(self, g_var_alarm, RValue(1), 1);
}

APP_EVENT(kxl_Object_obj_Magnify_DEMO_Control_1_Alarm_1) {
    Toggle(self);
}

APP_EVENT(kxl_Object_obj_Magnify_DEMO_Control_1_Keyboard_37) {
    const double w = LensWidth(self);
    // At width 5 this asks for 0, which the setter refuses, so the width stays at 5.
    if (w > 0) Rh_Script(self, self, kxl_Script_magnify_set_width, {RValue(w - 5)});
}

APP_EVENT(kxl_Object_obj_Magnify_DEMO_Control_1_Keyboard_38) {
    const double h = LensHeight(self);
    // Height starts at 200 and moves in fives, so it stops at exactly 500 here and at 10 with the
    // down key.
    if (h < 500) Rh_Script(self, self, kxl_Script_magnify_set_height, {RValue(h + 5)});
}

APP_EVENT(kxl_Object_obj_Magnify_DEMO_Control_1_Keyboard_39) {
    const double w = LensWidth(self);
    if (w < 500) Rh_Script(self, self, kxl_Script_magnify_set_width, {RValue(w + 5)});
}

APP_EVENT(kxl_Object_obj_Magnify_DEMO_Control_1_Keyboard_40) {
    const double h = LensHeight(self);
    if (h > 10) Rh_Script(self, self, kxl_Script_magnify_set_height, {RValue(h - 5)});
}

APP_EVENT(kxl_Object_obj_Magnify_DEMO_Control_1_Mouse_60) {
    Rh_Script(self, self, kxl_Script_magnify_zoom_in);
}

APP_EVENT(kxl_Object_obj_Magnify_DEMO_Control_1_Mouse_61) {
    // The test comes before the step, so the zoom can end a little under 1.5: from 2 it goes 1.8,
    // 1.62, 1.458 and stops there.
    if (Rh_Real(self, g_var_mag_zoom) > 1.5) Rh_Script(self, self, kxl_Script_magnify_zoom_out);
}

APP_EVENT(kxl_Object_obj_Magnify_DEMO_Control_1_Draw_0) {
    if (!Rh_True(Rh_Get(self, g_var_enable))) return;
    const double mx = Rh_Number(Rh_GetBuiltin(self, g_var_mouse_x)), my = Rh_Number(Rh_GetBuiltin(self, g_var_mouse_y));
    // The top left corner that centres the lens on the pointer.
    const double x = mx - LensWidth(self) / 2, y = my - LensHeight(self) / 2;
    // Left of 450 the lens widens as the mouse goes left; right of it, 900.
    const double w = LensWidth(self);
    // Only widens: at 350 the width becomes 1000, and moving back towards 450 keeps the widest
    // value reached. Together with the next line this overrides widths set by the arrow keys,
    // except with the mouse at exactly 450.
    if (mx < 450 && w < 900 + (450 - mx)) Rh_Script(self, self, kxl_Script_magnify_set_width, {RValue(900 + (450 - mx))});
    if (mx > 450 && w != 900) Rh_Script(self, self, kxl_Script_magnify_set_width, {RValue(900)});
    // Both positions must be stored before `magnify_draw` runs, since it reads them from the
    // instance.
    Rh_Script(self, self, kxl_Script_magnify_set_pos, {RValue(mx), RValue(my)});
    Rh_Script(self, self, kxl_Script_magnify_set_draw_pos, {RValue(x), RValue(y)});
    Rh_Call(self, g_fn_draw_set_colour, {RValue(kWhite)});
    Rh_Script(self, self, kxl_Script_magnify_draw);
    Rh_Call(self, g_fn_draw_set_colour, {Rh_Script(self, self, kxl_Script___background_get_colour)});
    // Drawn after the lens so the border lies on top. The corner value 35 matches the mask's outer
    // corners, and the final true draws the line only.
    Rh_Call(self, g_fn_draw_roundrect_ext, {RValue(x), RValue(y), RValue(x + LensWidth(self)), RValue(y + LensHeight(self)), RValue(35),
                                      RValue(35), RValue(true)});
    // The draw colour is global state; without this, later drawing would inherit the border's
    // colour.
    Rh_Call(self, g_fn_draw_set_colour, {RValue(kWhite)});
}

APP_EVENT(kxl_Object_obj_Magnify_DEMO_Control_1_Other_5) {
    Rh_Script(self, self, kxl_Script_magnify_free);
    // Hidden again and the application surface off, whatever state the toggles had left.
    Rh_Set(self, g_var_enable, RValue(0));
    Rh_Call(self, g_fn_application_surface_enable, {RValue(false)});
}

APP_EVENT(kxl_Object_obj_Magnify_DEMO_Control_1_Destroy_0) {
    // Also runs for a lens the option removed in its Create event; `mag_surf` is -1 then and
    // nothing is freed.
    Rh_Script(self, self, kxl_Script_magnify_free);
}
