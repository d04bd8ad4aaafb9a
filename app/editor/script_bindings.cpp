// The editor's scripts published under their own names (see
// app/base/script_binder.h).
#include "app/base/script_binder.h"

// The syntax colouring of the editor's code box.
KXL_BINDER(code_editor)

// The magnifier's lens scripts.
KXL_BINDER(magnify_create)
KXL_BINDER(magnify_setup)
KXL_BINDER(magnify_zoom_in)
KXL_BINDER(magnify_zoom_out)
KXL_BINDER(magnify_free)
KXL_BINDER(magnify_log)
KXL_BINDER(magnify_get_width)
KXL_BINDER(magnify_get_height)
KXL_BINDER(magnify_get_sprite)
KXL_BINDER(magnify_get_index)
KXL_BINDER(magnify_get_shape)
KXL_BINDER(magnify_get_outline)
KXL_BINDER(magnify_get_overlay)
KXL_BINDER(magnify_get_overlay_sprite)
KXL_BINDER(magnify_get_zoom)
KXL_BINDER(magnify_get_zoom_add)
KXL_BINDER(magnify_get_zoom_max)
KXL_BINDER(magnify_set_pos)
KXL_BINDER(magnify_set_draw_pos)
KXL_BINDER(magnify_set_sprite)
KXL_BINDER(magnify_set_shape)
KXL_BINDER(magnify_set_overlay)
KXL_BINDER(magnify_set_width)
KXL_BINDER(magnify_set_height)
KXL_BINDER(magnify_set_zoom)
KXL_BINDER(magnify_draw)
KXL_BINDER(magnify_draw_ellipse)
KXL_BINDER(magnify_draw_box)
KXL_BINDER(magnify_draw_triangle)
KXL_BINDER(magnify_draw_roundrect)
