// Scripts of the interpreter whose bodies are still being written. Each
// answers undefined and changes nothing until its body, in the file of its
// own area, replaces its line here; the scripts call one another directly,
// so every listed script needs a definition to link.
#include "app/compiled_code.h"

#define PENDING_SCRIPT(fn) \
    RValue& fn(CInstance*, CInstance*, RValue& result, int, RValue**) { return result; }

// Object code, user functions and the pre-run checks.
PENDING_SCRIPT(kxl_Script_parsing_codice_oggetto)
PENDING_SCRIPT(kxl_Script_parsing_funzioni_personalizzate)
PENDING_SCRIPT(kxl_Script_tokenization_obj)
PENDING_SCRIPT(kxl_Script_controllo_errori)

// Statement execution.
PENDING_SCRIPT(kxl_Script_execute_function_ext)
PENDING_SCRIPT(kxl_Script_aggiorna_variabile_tramite_funzione)
PENDING_SCRIPT(kxl_Script_conta_argomenti)
PENDING_SCRIPT(kxl_Script_var_inizialization)
PENDING_SCRIPT(kxl_Script_calculate_var)
PENDING_SCRIPT(kxl_Script_calculate_var_image)
PENDING_SCRIPT(kxl_Script_calculate_string)
PENDING_SCRIPT(kxl_Script_execute_if_ext)
PENDING_SCRIPT(kxl_Script_execute_while_ext)
PENDING_SCRIPT(kxl_Script_execute_repeat_ext)
PENDING_SCRIPT(kxl_Script_string_extract)
PENDING_SCRIPT(kxl_Script_mem_function)
PENDING_SCRIPT(kxl_Script_svuota_tok)
PENDING_SCRIPT(kxl_Script_debug_function)
PENDING_SCRIPT(kxl_Script_string_ord_find)
PENDING_SCRIPT(kxl_Script_var_update_direct)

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
