// The widgets' scripts published under their own names (see
// app/base/script_binder.h).
#include "app/base/script_binder.h"

// The text-input widget, the markup renderer and their small scripts.
KXL_BINDER(input_text_create)
KXL_BINDER(input_text_create_singleline)
KXL_BINDER(input_text_create_singleline_ext)
KXL_BINDER(input_text_create_multiline)
KXL_BINDER(input_text_create_multiline_ext)
KXL_BINDER(input_text_set_enabled)
KXL_BINDER(input_text_get_text)
KXL_BINDER(input_text_get_text_width)
KXL_BINDER(input_text_get_text_height)
KXL_BINDER(input_text_set_text)
KXL_BINDER(input_text_set_transformation)
KXL_BINDER(input_text_set_offset)
KXL_BINDER(input_text_set_misc)
KXL_BINDER(draw_text_custom)
KXL_BINDER(string_lettersdigits_universal)
KXL_BINDER(clamp2)
KXL_BINDER(string_typing_custom)
