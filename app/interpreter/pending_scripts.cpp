// Scripts of the interpreter whose bodies are still being written. Each
// answers undefined and changes nothing until its body, in the file of its
// own area, replaces its line here; the scripts call one another directly,
// so every listed script needs a definition to link.
#include "app/compiled_code.h"

#define PENDING_SCRIPT(fn) \
    RValue& fn(CInstance*, CInstance*, RValue& result, int, RValue**) { return result; }

// Expressions and conditions.
PENDING_SCRIPT(kxl_Script_cal_var_and_const)
PENDING_SCRIPT(kxl_Script_tokenizza_espressione)
PENDING_SCRIPT(kxl_Script_calculate_bl)
PENDING_SCRIPT(kxl_Script_remove_empty_cells)
PENDING_SCRIPT(kxl_Script_string_is_real)
PENDING_SCRIPT(kxl_Script_calculate_string_permessive)
PENDING_SCRIPT(kxl_Script_calculate_expression_in_string)
PENDING_SCRIPT(kxl_Script_tokenizza_boolean)
PENDING_SCRIPT(kxl_Script_deactivate_while)
PENDING_SCRIPT(kxl_Script_tokenizza_boolean_while)
PENDING_SCRIPT(kxl_Script_boolean_parse)
PENDING_SCRIPT(kxl_Script_calculate_boolean)
