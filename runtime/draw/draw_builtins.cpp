// The graphics builtin module's registration: its own rows in the module's
// order, since a builtin's index follows from it. Names the runtime does not
// have leave their places out; a name given a body a second time is an alias.
#include "runtime/draw/draw_builtins.h"
#include "runtime/draw/debug_overlay.h"

#include <iterator>

#include "runtime/core/array.h"
#include "runtime/core/value.h"
#include "runtime/data/game_image.h"
#include "runtime/draw/draw_builtins_internal.h"
#include "runtime/draw/draw_state.h"
#include "runtime/draw/shaders.h"
#include "runtime/script/builtin_registry.h"

namespace {

// The module's rows in four parts: other families register theirs between
// them (the builtin order says where).
const GraphicsBuiltinRow kDisplayToPrimitives[] = {
    {"display_get_width", F_DisplayGetWidth, 0},
    {"display_get_height", F_DisplayGetHeight, 0},
    {"display_get_frequency", F_DisplayGetFrequency, 0},
    {"display_get_orientation", F_DisplayGetOrientation, 0},
    {"display_reset", F_DisplayReset, 2},
    {"display_mouse_get_x", F_DisplayMouseGetX, 0},
    {"display_mouse_get_y", F_DisplayMouseGetY, 0},
    {"display_mouse_set", F_DisplayMouseSet, 2},
    {"draw_enable_drawevent", F_DrawEnableDrawEvent, 1},
    {"display_set_windows_alternate_sync", F_GraphicsReturnZero, 1},
    {"display_set_ui_visibility", F_GraphicsReturnZero, 1},
    {"display_set_timing_method", F_DisplaySetTimingMethod, 1},
    {"display_get_timing_method", F_DisplayGetTimingMethod, 0},
    {"display_set_sleep_margin", F_DisplaySetSleepMargin, 1},
    {"display_get_sleep_margin", F_DisplayGetSleepMargin, 0},
    {"window_set_visible", F_GraphicsDoNothing, 1},
    {"window_get_visible", F_WindowGetVisible, 0},
    {"window_set_fullscreen", F_WindowSetFullscreen, 1},
    {"window_get_fullscreen", F_WindowGetFullscreen, 0},
    {"window_set_showicons", F_GraphicsDoNothing, 1},
    {"window_get_showicons", F_GraphicsReturnZero, 0},
    {"window_set_stayontop", F_GraphicsDoNothing, 1},
    {"window_get_stayontop", F_GraphicsReturnZero, 0},
    {"window_set_sizeable", F_GraphicsDoNothing, 1},
    {"window_get_sizeable", F_GraphicsReturnZero, 0},
    {"window_set_showborder", F_WindowSetShowBorder, 1},
    {"window_get_showborder", F_WindowGetShowBorder, 0},
    {"window_set_caption", F_WindowSetCaption, 1},
    {"window_get_caption", F_WindowGetCaption, 0},
    {"window_set_cursor", F_WindowSetCursor, 1},
    {"window_get_cursor", F_WindowGetCursor, 0},
    {"window_set_color", F_WindowSetColour, 1},
    {"window_set_colour", F_WindowSetColour, 1},
    {"window_get_color", F_WindowGetColour, 0},
    {"window_get_colour", F_WindowGetColour, 0},
    {"window_set_min_width", F_WindowSetMinWidth, 1},
    {"window_set_max_width", F_WindowSetMaxWidth, 1},
    {"window_set_min_height", F_WindowSetMinHeight, 1},
    {"window_set_max_height", F_WindowSetMaxHeight, 1},
    {"window_set_position", F_WindowSetPosition, 2},
    {"window_set_size", F_WindowSetSize, 2},
    {"window_set_rectangle", F_WindowSetRectangle, 4},
    {"window_center", F_WindowCenter, 0},
    {"window_default", F_GraphicsDoNothing, 0},
    {"window_get_x", F_WindowGetX, 0},
    {"window_get_y", F_WindowGetY, 0},
    {"window_get_width", F_WindowGetWidth, 0},
    {"window_get_height", F_WindowGetHeight, 0},
    {"window_get_visible_rects", F_WindowGetVisibleRects, 4},
    {"window_mouse_get_x", F_WindowMouseGetX, 0},
    {"window_mouse_get_y", F_WindowMouseGetY, 0},
    {"window_mouse_set", F_WindowMouseSet, 2},
    {"window_mouse_set_locked", F_WindowMouseSetLocked, 1},
    {"window_mouse_get_locked", F_WindowMouseGetLocked, 0},
    {"window_mouse_get_delta_x", F_WindowMouseGetDeltaX, 0},
    {"window_mouse_get_delta_y", F_WindowMouseGetDeltaY, 0},
    {"window_view_mouse_get_x", F_WindowViewMouseGetX, 1},
    {"window_view_mouse_get_y", F_WindowViewMouseGetY, 1},
    {"window_view_mouse_set", F_GraphicsDoNothing, 3},
    {"window_views_mouse_get_x", F_WindowViewsMouseGetX, 0},
    {"window_views_mouse_get_y", F_WindowViewsMouseGetY, 0},
    {"window_views_mouse_set", F_GraphicsDoNothing, 2},
    {"screen_save", F_ScreenSave, 1},
    {"screen_save_part", F_ScreenSavePart, 5},
    {"draw_getpixel", F_DrawGetPixel, 2},
    {"draw_getpixel_ext", F_DrawGetPixelExt, 2},
    {"draw_set_color", F_DrawSetColour, 1},
    {"draw_set_colour", F_DrawSetColour, 1},
    {"draw_set_alpha", F_DrawSetAlpha, 1},
    {"draw_get_color", F_DrawGetColour, 0},
    {"draw_get_colour", F_DrawGetColour, 0},
    {"draw_get_alpha", F_DrawGetAlpha, 0},
    {"make_color_rgb", F_MakeColourRGB, 3},
    {"make_colour_rgb", F_MakeColourRGB, 3},
    {"make_color_hsv", F_MakeColourHSV, 3},
    {"make_colour_hsv", F_MakeColourHSV, 3},
    {"color_get_red", F_ColourGetRed, 1},
    {"colour_get_red", F_ColourGetRed, 1},
    {"color_get_green", F_ColourGetGreen, 1},
    {"colour_get_green", F_ColourGetGreen, 1},
    {"color_get_blue", F_ColourGetBlue, 1},
    {"colour_get_blue", F_ColourGetBlue, 1},
    {"color_get_hue", F_ColourGetHue, 1},
    {"colour_get_hue", F_ColourGetHue, 1},
    {"color_get_saturation", F_ColourGetSaturation, 1},
    {"colour_get_saturation", F_ColourGetSaturation, 1},
    {"color_get_value", F_ColourGetValue, 1},
    {"colour_get_value", F_ColourGetValue, 1},
    {"merge_color", F_MergeColour, 3},
    {"merge_colour", F_MergeColour, 3},
    {"draw_clear", F_DrawClear, 1},
    {"draw_clear_alpha", F_DrawClearAlpha, 2},
    {"draw_point", F_DrawPoint, 2},
    {"draw_line", F_DrawLine, 4},
    {"draw_line_width", F_DrawLineWidth, 5},
    {"draw_rectangle", F_DrawRectangle, 5},
    {"draw_roundrect", F_DrawRoundRect, 5},
    {"draw_roundrect_ext", F_DrawRoundRectExt, 7},
    {"draw_triangle", F_DrawTriangle, 7},
    {"draw_circle", F_DrawCircle, 4},
    {"draw_ellipse", F_DrawEllipse, 5},
    {"draw_arrow", F_DrawArrow, 5},
    {"draw_button", F_DrawButton, 5},
    {"draw_healthbar", F_DrawHealthbar, 11},
    {"draw_point_color", F_DrawPointColour, 3},
    {"draw_point_colour", F_DrawPointColour, 3},
    {"draw_line_color", F_DrawLineColour, 6},
    {"draw_line_colour", F_DrawLineColour, 6},
    {"draw_line_width_color", F_DrawLineWidthColour, 7},
    {"draw_line_width_colour", F_DrawLineWidthColour, 7},
    {"draw_rectangle_color", F_DrawRectangleColour, 9},
    {"draw_rectangle_colour", F_DrawRectangleColour, 9},
    {"draw_roundrect_color", F_DrawRoundRectColour, 7},
    {"draw_roundrect_colour", F_DrawRoundRectColour, 7},
    {"draw_roundrect_color_ext", F_DrawRoundRectColourExt, 9},
    {"draw_roundrect_colour_ext", F_DrawRoundRectColourExt, 9},
    {"draw_triangle_color", F_DrawTriangleColour, 10},
    {"draw_triangle_colour", F_DrawTriangleColour, 10},
    {"draw_circle_color", F_DrawCircleColour, 6},
    {"draw_circle_colour", F_DrawCircleColour, 6},
    {"draw_ellipse_color", F_DrawEllipseColour, 7},
    {"draw_ellipse_colour", F_DrawEllipseColour, 7},
    {"draw_get_circle_precision", F_DrawGetCirclePrecision, 0},
    {"draw_set_circle_precision", F_DrawSetCirclePrecision, 1},
    {"draw_primitive_begin", F_DrawPrimitiveBegin, 1},
    {"draw_primitive_begin_texture", F_DrawPrimitiveBeginTexture, 2},
    {"draw_primitive_end", F_DrawPrimitiveEnd, 0},
    {"draw_vertex", F_DrawVertex, 2},
    {"draw_vertex_color", F_DrawVertexColour, 4},
    {"draw_vertex_colour", F_DrawVertexColour, 4},
    {"draw_vertex_texture", F_DrawVertexTexture, 4},
    {"draw_vertex_texture_color", F_DrawVertexTextureColour, 6},
    {"draw_vertex_texture_colour", F_DrawVertexTextureColour, 6},
};
// Eight rows, at positions 133 to 140 of the joined list that DrawBuiltins_Name walks. A row's
// place decides the builtin's index, so adding, removing or moving one shifts the rows registered
// after it.
const GraphicsBuiltinRow kTextureQueries[] = {
    {"sprite_get_uvs", F_SpriteGetUVs, 2},
    {"sprite_get_texture", F_SpriteGetTexture, 2},
    {"sprite_get_info", F_SpriteGetInfo, 1},
    {"texture_get_width", F_TextureGetWidth, 1},
    {"texture_get_height", F_TextureGetHeight, 1},
    {"texture_preload", F_TexturePreload, 1},
    {"texture_set_priority", F_TextureSetPriority, 2},
    {"texture_global_scale", F_TextureGlobalScale, 1},
};
// Forty-seven rows, at positions 141 to 187. texture_get_uvs opens this part although other
// texture queries sit in the part before: the two parts are registered by separate calls, so
// moving it would change its place in the builtin order. surface_create is the one row in the four
// parts with a negative argument count, -1, which goes to the registry as it stands.
const GraphicsBuiltinRow kSpritesAndSurfaces[] = {
    {"texture_get_uvs", F_TextureGetUVs, 1},
    {"draw_self", F_DrawSelf, 0},
    {"draw_sprite", F_DrawSprite, 4},
    {"draw_sprite_ext", F_DrawSpriteExt, 9},
    {"draw_sprite_pos", F_DrawSpritePos, 11},
    {"draw_sprite_stretched", F_DrawSpriteStretched, 6},
    {"draw_sprite_stretched_ext", F_DrawSpriteStretchedExt, 8},
    {"draw_sprite_part", F_DrawSpritePart, 8},
    {"draw_sprite_part_ext", F_DrawSpritePartExt, 12},
    {"draw_sprite_general", F_DrawSpriteGeneral, 16},
    {"draw_sprite_tiled", F_DrawSpriteTiled, 4},
    {"draw_sprite_tiled_ext", F_DrawSpriteTiledExt, 8},
    {"shader_enable_corner_id", F_ShaderEnableCornerId, 1},
    {"surface_create", F_SurfaceCreate, -1},
    {"surface_create_ext", F_SurfaceCreateExt, 3},
    {"surface_format_is_supported", F_SurfaceFormatIsSupported, 1},
    {"surface_get_format", F_SurfaceGetFormat, 1},
    {"surface_resize", F_SurfaceResize, 3},
    {"surface_free", F_SurfaceFree, 1},
    {"surface_exists", F_SurfaceExists, 1},
    {"surface_get_width", F_SurfaceGetWidth, 1},
    {"surface_get_height", F_SurfaceGetHeight, 1},
    {"surface_get_texture", F_SurfaceGetTexture, 1},
    {"surface_get_target", F_SurfaceGetTarget, 0},
    {"surface_set_target", F_SurfaceSetTarget, 1},
    {"surface_get_target_ext", F_SurfaceGetTargetExt, 1},
    {"surface_set_target_ext", F_SurfaceSetTargetExt, 2},
    {"surface_reset_target", F_SurfaceResetTarget, 0},
    {"surface_depth_disable", F_SurfaceDepthDisable, 1},
    {"surface_get_depth_disable", F_SurfaceGetDepthDisable, 0},
    {"draw_surface", F_DrawSurface, 3},
    {"draw_surface_ext", F_DrawSurfaceExt, 8},
    {"draw_surface_stretched", F_DrawSurfaceStretched, 5},
    {"draw_surface_stretched_ext", F_DrawSurfaceStretchedExt, 7},
    {"draw_surface_part", F_DrawSurfacePart, 7},
    {"draw_surface_part_ext", F_DrawSurfacePartExt, 11},
    {"draw_surface_general", F_DrawSurfaceGeneral, 15},
    {"draw_surface_tiled", F_DrawSurfaceTiled, 3},
    {"draw_surface_tiled_ext", F_DrawSurfaceTiledExt, 7},
    {"surface_save", F_SurfaceSave, 2},
    {"surface_save_part", F_SurfaceSavePart, 6},
    {"surface_getpixel", F_SurfaceGetPixel, 3},
    {"surface_getpixel_ext", F_SurfaceGetPixelExt, 3},
    {"surface_copy", F_SurfaceCopy, 4},
    {"surface_copy_part", F_SurfaceCopyPart, 8},
    {"draw_enable_skeleton_blendmodes", F_DrawEnableSkeletonBlendModes, 1},
    {"draw_get_enable_skeleton_blendmodes", F_DrawGetEnableSkeletonBlendModes, 0},
};
// Three rows, at positions 188 to 190, the end of the joined list. As a part of their own they can
// be registered apart from the sprite and surface rows.
const GraphicsBuiltinRow kSwfSwitches[] = {
    {"draw_enable_swf_aa", F_DrawEnableSwfAA, 1},
    {"draw_set_swf_aa_level", F_DrawSetSwfAALevel, 1},
    {"draw_get_swf_aa_level", F_DrawGetSwfAALevel, 0},
};

// A view of one of the row arrays above. It owns nothing; the arrays and their name strings have
// static storage, so the pointers stay valid for the whole run.
struct Part {
    const GraphicsBuiltinRow* rows;
    int32_t count;
};
// The order matters twice: the four register functions pick their part by fixed position, 0 to 3,
// and DrawBuiltins_Name numbers the rows across the parts in this order. A new part placed in the
// middle would make the later register functions add the wrong rows.
const Part kParts[] = {
    {kDisplayToPrimitives, int32_t(std::size(kDisplayToPrimitives))},
    {kTextureQueries, int32_t(std::size(kTextureQueries))},
    {kSpritesAndSurfaces, int32_t(std::size(kSpritesAndSurfaces))},
    {kSwfSwitches, int32_t(std::size(kSwfSwitches))},
};

void Register(const Part& part) { DrawBuiltins_RegisterRows(part.rows, part.count); }

}  // namespace

// Besides registering, this resets the drawing state, passing g_NewGameModel as it is at that
// moment, so the flag has to be set before the call. The other three register functions do nothing
// but register.
void DrawBuiltins_RegisterDisplayToPrimitives() {
    // Shapes drawn before any colour is set are white in the layer model.
    DrawState_Reset(g_NewGameModel);
    // Part 0 has the 133 rows from display_get_width to draw_vertex_texture_colour. The spellings
    // color and colour are rows of their own, so each takes an index even though the pair shares
    // one routine.
    Register(kParts[0]);
}
// The caller keeps the four register calls in the builtin order, with the other families' rows in
// between. Each call hands its rows to the registry anew, so one call per registry is enough.
void DrawBuiltins_RegisterTextureQueries() { Register(kParts[1]); }
void DrawBuiltins_RegisterSpritesAndSurfaces() { Register(kParts[2]); }
// Comes last of the four. Rows that other families register between the parts raise the indices,
// so the first row here, at 188 in the joined list, can stand higher in the registry.
void DrawBuiltins_RegisterSwfSwitches() { Register(kParts[3]); }

// Hands the rows over from first to last, which is what turns an array's order into index order.
// It also takes rows from outside the four parts, and those are not seen by DrawBuiltins_Count or
// DrawBuiltins_Name. A count of zero or less registers nothing, and rows is then not read.
void DrawBuiltins_RegisterRows(const GraphicsBuiltinRow* rows, int32_t count) {
    for (int32_t i = 0; i < count; ++i) Code_Function_Add(rows[i].name, rows[i].routine, rows[i].argc, 0);
}

// Adds up the parts, 133 + 8 + 47 + 3 = 191. This is the size of the static list and does not
// depend on whether any row has been registered yet.
int32_t DrawBuiltins_Count() {
    int32_t count = 0;
    for (const Part& part : kParts) count += part.count;
    return count;
}

// Finds a row by its position in the joined list, not by registry index, which also counts other
// families' rows. Valid positions run from 0 to DrawBuiltins_Count() - 1. The returned text is the
// row's own constant string, so the caller must not free it.
const char* DrawBuiltins_Name(int32_t index) {
    // A negative index would pass the comparison with the first part's count and read in front of
    // its rows, so it is turned away here.
    if (index < 0) return nullptr;
    for (const Part& part : kParts) {
        // index is relative to the current part here. For 150 the first two parts take off 133 and
        // 8, leaving 9, so the third part answers with its row 9, draw_sprite_general.
        if (index < part.count) return part.rows[index].name;
        index -= part.count;
    }
    // Reached when index is 191 or more, so a caller may also count up from 0 until it gets null.
    return nullptr;
}

// Registers none of the rows above; that is left to the four register functions, which are called
// on their own at their places in the builtin order.
void DrawBuiltins_Install() {
    DebugOverlayBuiltins_Install();
    Draw_InstallHooks();
}
