// The text-input widget's birth and death: the five creation scripts, which
// fill an `obj_input_text` instance with every setting and default, and its
// create and destroy events. A widget owns two lists (three when it has
// several lines) and, once drawn, one or two surfaces; its destroy event
// frees all of them, so making and destroying widgets never leaks.
#include <cstdint>

#include "app/base/app_event.h"
#include "app/compiled_code.h"
#include "app/widgets/text_box.h"
#include "app/base/game_indices.h"
#include "app/base/runhost_glue.h"
#include "gamedata/asset_indices.h"
#include "runtime/core/stack_trace.h"

namespace {

constexpr int kCursorSprite = game_sprite::spr_cursore;
constexpr double kCursorTime = 700000;
// Added to the width of both surfaces, so a box 200 wide gets surfaces 206 wide. A selected line
// feed has no glyph; its highlight is this wide and needs the extra room at the end of a full
// line.
constexpr double kEolnWidth = 6;
constexpr double kUndoStates = 32;
constexpr double kDoubleClickTime = 500000;
constexpr double kEditAction = 8;  // text set from outside
// The editor's per-line caches cover this many lines.
constexpr int kCachedLines = 1000;
constexpr int kCachedHints = 100;

// Builds a transform in the plane: z stays 0, the only rotation is about the z axis, and z keeps a
// scale of 1.
RValue Matrix(CInstance* self, double x, double y, double angle, double sx, double sy) {
    return Rh_Call(self, self, g_fn_matrix_build,
                   {RValue(x), RValue(y), RValue(0), RValue(0), RValue(0), RValue(angle), RValue(sx), RValue(sy),
                    RValue(1)});
}

// Half of a size in whole pixels, as a 64-bit shift right.
double Half(const RValue& size) { return double(int64_t(Rh_Number(size)) >> 1); }

// The distance from the box's left or top edge to its anchor. For a size of 101, align 1 gives 50
// (the half is rounded down), align 2 gives 101 and any other value gives 0.
double Origin(const RValue& align, const RValue& size) {
    if (Tb_Is(align, 1)) return Half(size);
    if (Tb_Is(align, 2)) return Rh_Number(size);
    return 0;
}

// Takes one byte of a packed colour as a fraction from 0 to 1. With shift 8, 0x00FF8000 yields
// 0x80, so 128 / 255, about 0.5. Red is the lowest byte.
double Byte(const RValue& colour, int shift) { return double((int64_t(Rh_Number(colour)) >> shift) & 0xFF) / 255; }

}  // namespace

// The selection colours as the shader takes them, byte by byte.
void Tb_SplitSelectionColours(CInstance* self) {
    // The shader path of the drawing reads only the split fields, while the path without it reads
    // the packed background colour. After either packed colour changes, this must run again or the
    // two paths disagree.
    const RValue text = Rh_Get(self, g_var_selection_color_text);
    const RValue background = Rh_Get(self, g_var_selection_color_background);
    Rh_Set(self, g_var_selection_red_text, RValue(Byte(text, 0)));
    Rh_Set(self, g_var_selection_green_text, RValue(Byte(text, 8)));
    Rh_Set(self, g_var_selection_blue_text, RValue(Byte(text, 16)));
    Rh_Set(self, g_var_selection_red_background, RValue(Byte(background, 0)));
    Rh_Set(self, g_var_selection_green_background, RValue(Byte(background, 8)));
    Rh_Set(self, g_var_selection_blue_background, RValue(Byte(background, 16)));
}

// Takes sixteen arguments. The order inside matters: the font is measured before the sizes that
// default to its height, those sizes are settled before the origins, and the origins before the
// matrices. The text is set last, when every field above it is in place.
RValue& kxl_Script_input_text_create(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
    StackTraceFrame frame("kxl_Script_input_text_create", 0);
    ArrayOwnerScope owner;
    {
        // The arguments are copied into locals because the creation script takes pointers; the
        // locals live until the call returns. The new instance comes back in `result`, which is
        // also this script's own return value.
        RValue x = Tb_Argument(argc, args, 1), y = Tb_Argument(argc, args, 2), object = RValue(double(kObjectInputText));
        RValue* made[3] = {&x, &y, &object};
        kxl_Script_instance_create(self, other, result, 3, made);
    }
    CInstance* w = Rh_InstanceOf(result);
    // With no instance there is nothing to fill, so the caller gets whatever the creation script
    // left in `result`.
    if (!w) return result;
    // The order here is the argument order, so an entry may not move alone. Entry 0 reads argument
    // 0, and entry k reads argument k + 2 to skip the position: `width` (k = 1) reads argument 3
    // and `fit_style` (k = 13) argument 15, counting from 0.
    const NameIdRecord* const settings[] = {
        &g_var_multiline,       &g_var_width,    &g_var_height,          &g_var_font,           &g_var_color,
        &g_var_alpha,           &g_var_wrapping_width, &g_var_max_length, &g_var_max_lines,     &g_var_line_separation,
        &g_var_h_align,         &g_var_v_align,  &g_var_selection_enabled, &g_var_fit_style};
    // Argument 1 is `multiline`; 2 and 3 are the position, given above.
    for (int k = 0; k < 14; ++k) Rh_Set(w, *settings[k], Tb_Argument(argc, args, k == 0 ? 0 : k + 2));

    // A disabled box has a cursor alpha of 0, so a new box shows no cursor until something enables
    // it.
    Rh_Set(w, g_var_enabled, RValue(false));
    // No surface is made here. The first draw finds none, asks for a redraw itself and makes it
    // then, which is why `update_surfaces` can start false.
    Rh_Set(w, g_var_sf_main, RValue(-1));
    Rh_Set(w, g_var_update_surfaces, RValue(false));
    Rh_Set(w, g_var_cursor_style, RValue(0));
    Rh_Set(w, g_var_cursor_time, RValue(kCursorTime));
    // Cursor positions count from 1: position 1 stands before the first character, so an empty
    // text still has a valid one.
    Rh_Set(w, g_var_cursor_position, RValue(1));
    Rh_Set(w, g_var_cursor_position_previous, RValue(1));
    Rh_Set(w, g_var_action_previous, RValue(kEditAction));
    Rh_Set(w, g_var_text, Rh_Text(""));

    // `string_height` measures in the current draw font, so the font has to be set first. It stays
    // set after this script returns.
    Rh_Call(w, other, g_fn_draw_set_font, {Rh_Get(w, g_var_font)});
    const double charHeight = Rh_Number(Rh_Call(w, other, g_fn_string_height, {Rh_Text(" ")}));
    Rh_Set(w, g_var_char_height, RValue(charHeight));
    Rh_Set(w, g_var_eoln_width, RValue(kEolnWidth));
    Rh_Set(w, g_var_cursor, RValue(kCursorSprite));
    // Scales the cursor sprite to the height of a line: a sprite 20 high with a font 30 high gets
    // 1.5. The drawing uses this scale for both its width and height.
    Rh_Set(w, g_var_cursor_scale,
           RValue(charHeight / Rh_Number(Rh_Call(w, other, g_fn_sprite_get_height, {RValue(kCursorSprite)}))));
    // A separation of -1 asks for the font's own height. A height of -1 means the same, but only
    // in a single-line box; a box of several lines keeps the height it was given.
    if (Tb_Is(Rh_Get(w, g_var_line_separation), -1)) Rh_Set(w, g_var_line_separation, RValue(charHeight));
    if (!Tb_Flag(w, g_var_multiline) && Tb_Is(Rh_Get(w, g_var_height), -1)) Rh_Set(w, g_var_height, RValue(charHeight));

    Rh_Set(w, g_var_clipboard_pasting_enabled, RValue(true));
    // The device code reads -1 here, so every creation empties the stand-in clipboard.
    if (!Tb_Is(Rh_GetBuiltin(w, g_var_os_device), 0)) Rh_SetGlobal(g_var_clipboard_local, Rh_Text(""));

    for (const NameIdRecord* scale : {&g_var_global_scale_x, &g_var_global_scale_y, &g_var_local_scale_x, &g_var_local_scale_y})
        Rh_Set(w, *scale, RValue(1));
    Rh_Set(w, g_var_transformation_was_changed, RValue(false));
    Rh_Set(w, g_var_offset_x, RValue(0));
    Rh_Set(w, g_var_offset_y, RValue(0));

    // The draw places each surface at minus the origin under the global matrix, so the anchor
    // lands on the instance's position. With `h_align` 1 and a width of 200 the origin is 100, and
    // the box spans from x - 100 to x + 100, plus the end-of-line strip.
    const double originX = Origin(Rh_Get(w, g_var_h_align), Rh_Get(w, g_var_width));
    const double originY = Origin(Rh_Get(w, g_var_v_align), Rh_Get(w, g_var_height));
    Rh_Set(w, g_var_origin_x, RValue(originX));
    Rh_Set(w, g_var_origin_y, RValue(originY));

    Rh_Set(w, g_var_matrix_identity, Matrix(w, 0, 0, 0, 1, 1));
    // Moves text drawn at 0 to the anchor inside the surface. For any other fit style this line
    // sets no local matrix, yet a redraw reads it, so it must have a value by then.
    if (Tb_Is(Rh_Get(w, g_var_fit_style), 0)) Rh_Set(w, g_var_matrix_local, Matrix(w, originX, originY, 0, 1, 1));
    const double x = Rh_Number(Rh_GetBuiltin(w, g_var_x)), y = Rh_Number(Rh_GetBuiltin(w, g_var_y));
    // Taken from the position at this moment; moving the instance later does not change either
    // matrix by itself.
    Rh_Set(w, g_var_matrix_global, Matrix(w, x, y, 0, 1, 1));
    Rh_Set(w, g_var_matrix_cursor, Matrix(w, x, y, 0, 1, 1));

    // Extra pixels on the right and bottom edges of each selection rectangle.
    Rh_Set(w, g_var_draw_rectangle_add, RValue(0));
    Rh_Set(w, g_var_shaders, RValue(true));

    Rh_Set(w, g_var_max_undo_redo_states, RValue(kUndoStates));
    // The text and cursor position lists belong to this widget and are released only by its
    // destroy event.
    Rh_Set(w, g_var_undo_redo_text_list, Rh_Call(w, other, g_fn_ds_list_create));
    Rh_Set(w, g_var_undo_redo_cursor_position_list, Rh_Call(w, other, g_fn_ds_list_create));
    Rh_Set(w, g_var_undo_redo_position, RValue(0));
    // The destroy event tests `multiline` again to decide whether to free this list, so the flag
    // must not change while the widget lives: turned off, the list would leak; turned on, a list
    // never made would be freed.
    if (Tb_Flag(w, g_var_multiline)) Rh_Set(w, g_var__new_line_list, Rh_Call(w, other, g_fn_ds_list_create));

    // These fields are written only when selection is on. Turning `selection_enabled` on later
    // would make the draw and destroy events read fields this script never set.
    if (Tb_Flag(w, g_var_selection_enabled)) {
        Rh_Set(w, g_var_sf_selection, RValue(-1));
        // A start of 0 means nothing is selected, since real positions begin at 1.
        Rh_Set(w, g_var_selection_start, RValue(0));
        Rh_Set(w, g_var_selection_end, RValue(0));
        Rh_Set(w, g_var_selection_color_background, RValue(0));
        Rh_Set(w, g_var_selection_alpha_background, RValue(0.6));
        Rh_Set(w, g_var_selection_color_text, RValue(16777215));
        Rh_Set(w, g_var_selection_alpha_text, RValue(1));
        Rh_Set(w, g_var_m_x_previous, RValue(0));
        Rh_Set(w, g_var_mouse_press_taken, RValue(false));
        Rh_Set(w, g_var_mouse_press_watched, RValue(-1));
        Rh_Set(w, g_var_m_y_previous, RValue(0));
        Rh_Set(w, g_var_double_click_time, RValue(kDoubleClickTime));
        // Puts the previous press a whole double-click interval before time zero: even at time 0
        // the gap is 0 - (-500000) = 500000.
        Rh_Set(w, g_var_mouse_pressed_previous, RValue(-kDoubleClickTime));
        // The selection shader's handles are asked for at its first use
        // (DrawSelection): asking compiles the shader, which a box whose
        // text is never selected, as at every start, does not need.
        for (const NameIdRecord* handle : {&g_var_uniform_sf_selection, &g_var_uniform_selection_color_text,
                                           &g_var_uniform_selection_color_background, &g_var_uniform_alpha})
            Rh_Set(w, *handle, RValue());
        // Has to follow the default colours above, as it reads them.
        Tb_SplitSelectionColours(w);
    }
    {
        // The outcome goes to `ignored` so that `result` still holds the widget for the caller.
        RValue widget = result, empty = Rh_Text(""), ignored;
        RValue* set[2] = {&widget, &empty};
        kxl_Script_input_text_set_text(self, other, ignored, 2, set);
    }
    return result;
}

namespace {

// The short forms: each passes its own arguments where they go and fixed
// values everywhere else (null: the next argument of the caller).
RValue& CreateWith(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args,
                   std::initializer_list<const RValue*> layout) {
    // Room for exactly the sixteen arguments of the full script. Nothing checks the bound, so a
    // layout may not be longer.
    RValue values[16];
    RValue* pointers[16];
    int next = 0, k = 0;
    for (const RValue* fixed : layout) {
        // Only a null entry uses up one of the caller's arguments. In the plain single-line layout
        // the fixed -1 for the height takes none, so the entry after it receives the caller's
        // fourth argument, the font.
        values[k] = fixed ? *fixed : Tb_Argument(argc, args, next++);
        pointers[k] = &values[k];
        ++k;
    }
    return kxl_Script_input_text_create(self, other, result, k, pointers);
}

// Layouts hold pointers to these, so they are objects that last for the whole run rather than
// temporaries.
const RValue kTrue(true), kFalse(false), kMinusOne(-1), kZero(0), kOne(1);

}  // namespace

RValue& kxl_Script_input_text_create_singleline(CInstance* self, CInstance* other, RValue& result, int argc,
                                                RValue** args) {
    // The -1 values for height and line separation become the font's height in the full script.
    StackTraceFrame frame("kxl_Script_input_text_create_singleline", 0);
    // x, y, width, font
    return CreateWith(self, other, result, argc, args,
                      {&kFalse, nullptr, nullptr, nullptr, &kMinusOne, nullptr, &kZero, &kOne, &kMinusOne, &kMinusOne,
                       &kMinusOne, &kMinusOne, &kZero, &kZero, &kTrue, &kZero});
}

RValue& kxl_Script_input_text_create_singleline_ext(CInstance* self, CInstance* other, RValue& result, int argc,
                                                    RValue** args) {
    StackTraceFrame frame("kxl_Script_input_text_create_singleline_ext", 0);
    // x, y, width, font, color, alpha, max_length, h_align, v_align, selection_enabled, fit_style
    return CreateWith(self, other, result, argc, args,
                      {&kFalse, nullptr, nullptr, nullptr, &kMinusOne, nullptr, nullptr, nullptr, &kMinusOne, nullptr,
                       &kMinusOne, &kMinusOne, nullptr, nullptr, nullptr, nullptr});
}

RValue& kxl_Script_input_text_create_multiline(CInstance* self, CInstance* other, RValue& result, int argc,
                                               RValue** args) {
    StackTraceFrame frame("kxl_Script_input_text_create_multiline", 0);
    // x, y, width, height, font, wrapping_width
    return CreateWith(self, other, result, argc, args,
                      {&kTrue, nullptr, nullptr, nullptr, nullptr, nullptr, &kZero, &kOne, nullptr, &kMinusOne,
                       &kMinusOne, &kMinusOne, &kZero, &kZero, &kTrue, &kZero});
}

RValue& kxl_Script_input_text_create_multiline_ext(CInstance* self, CInstance* other, RValue& result, int argc,
                                                   RValue** args) {
    StackTraceFrame frame("kxl_Script_input_text_create_multiline_ext", 0);
    // After `multiline`, the caller's fifteen arguments pass straight through: x, y, width,
    // height, font, color, alpha, wrapping_width, max_length, max_lines, line_separation, h_align,
    // v_align, selection_enabled, fit_style.
    return CreateWith(self, other, result, argc, args,
                      {&kTrue, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                       nullptr, nullptr, nullptr, nullptr, nullptr, nullptr});
}

APP_EVENT(kxl_Object_obj_input_text_Create_0) {
    ArrayOwnerScope owner;
    Rh_Set(self, g_var_cursor_y, RValue(0));
    Rh_Set(self, g_var_cursor_special, RValue(0));
    Rh_Set(self, g_var_cursor_line, RValue(0));
    Rh_Set(self, g_var_sch, RValue(-4));
    Rh_Set(self, g_var_sch1, RValue(-4));
    // The editor's per-line colouring caches; a program's boxes need none.
    if (!Tb_Is(Rh_GetBuiltin(self, g_var_room), kRoomMain)) {
        // Entries 0 to 999 are filled here, while the two caches further down, `previous_version`
        // and `previous_color_code`, run from 1 to 1000.
        for (int k = 0; k < kCachedLines; ++k) {
            Rh_Set(self, g_var_multiline_comment, RValue(0), k);
            Rh_Set(self, g_var_multiline_string, RValue(0), k);
        }
        Rh_Set(self, g_var_imlc, RValue(kCachedLines));
        const RValue empty = Rh_Text("");
        for (int k = 0; k < kCachedHints; ++k) {
            Rh_Set(self, g_var_suggerimento, empty, k);
            Rh_Set(self, g_var_includi, empty, k);
            Rh_Set(self, g_var_includi_cont, empty, k);
        }
        // Leaves the counter as a finished loop would, replacing the 1000 stored above.
        Rh_Set(self, g_var_imlc, RValue(kCachedHints));
        for (int zc = 1; zc <= kCachedLines; ++zc) {
            Rh_Set(self, g_var_previous_version, empty, zc);
            Rh_Set(self, g_var_previous_color_code, empty, zc);
        }
        Rh_Set(self, g_var_zc, RValue(kCachedLines + 1));
        Rh_Set(self, g_var_tot_vari_ctext, RValue(0));
        Rh_Set(self, g_var_tot_funz_ctext, RValue(0));
        Rh_Set(self, g_var_tot_funz_ext_ctext, RValue(0));
        // Makes the code box's first draw scan the code without waiting for a key or mouse press.
        Rh_Set(self, g_var__new_code, RValue(1));
        Rh_Set(self, g_var_no_includi, RValue(1));
        Rh_Set(self, g_var_u_alpha, RValue(1));
        Rh_Set(self, g_var_u_up, RValue(0));
    }
    RValue ignored;
    kxl_Script_chr_to_ord(self, other, ignored, 0, nullptr);
    // With 0 the ordinary draw event shows the box; setting it to 1 hands the box to the draw-end
    // event, so just one of the two draws it.
    Rh_Set(self, g_var_draw_end, RValue(0));
}

APP_EVENT(kxl_Object_obj_input_text_Destroy_0) {
    Tb_ForgetCodeScan(self);
    Tb_ForgetUndoHistory(self);
    Rh_Call(self, other, g_fn_ds_list_destroy, {Rh_Get(self, g_var_undo_redo_text_list)});
    Rh_Call(self, other, g_fn_ds_list_destroy, {Rh_Get(self, g_var_undo_redo_cursor_position_list)});
    if (Tb_Flag(self, g_var_multiline)) Rh_Call(self, other, g_fn_ds_list_destroy, {Rh_Get(self, g_var__new_line_list)});
    // A handle of -1 was never made; freeing it does nothing.
    if (Tb_Flag(self, g_var_selection_enabled)) {
        // Surfaces can vanish while the widget lives, so the stored handle is checked before it is
        // freed.
        const RValue selection = Rh_Get(self, g_var_sf_selection);
        if (Rh_True(Rh_Call(self, other, g_fn_surface_exists, {selection}))) Rh_Call(self, other, g_fn_surface_free, {selection});
    }
    // Needs no flag test, unlike the selection surface: the creation script gives every widget
    // this field.
    const RValue main = Rh_Get(self, g_var_sf_main);
    if (Rh_True(Rh_Call(self, other, g_fn_surface_exists, {main}))) Rh_Call(self, other, g_fn_surface_free, {main});
}
