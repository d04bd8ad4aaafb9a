// The interpreter's scripts published under their own names (see
// app/base/script_binder.h); every binder is one line here.
#include "app/base/script_binder.h"

KXL_BINDER(parsing_codice_oggetto)
KXL_BINDER(parsing_funzioni_personalizzate)
KXL_BINDER(tokenization)
KXL_BINDER(tokenization_obj)
KXL_BINDER(execute_function_ext)
KXL_BINDER(aggiorna_variabile_tramite_funzione)
KXL_BINDER(conta_argomenti)
KXL_BINDER(var_inizialization)
KXL_BINDER(calculate_var)
KXL_BINDER(calculate_var_image)
KXL_BINDER(calculate_string)
KXL_BINDER(execute_if_ext)
KXL_BINDER(execute_while_ext)
KXL_BINDER(execute_repeat_ext)
KXL_BINDER(string_extract)
KXL_BINDER(controllo_errori)
KXL_BINDER(mem_function)
KXL_BINDER(svuota_tok)
KXL_BINDER(debug_function)
KXL_BINDER(chr_to_ord)
KXL_BINDER(string_ord_find)
KXL_BINDER(var_update_direct)

// Expressions and conditions.
KXL_BINDER(cal_var_and_const)
KXL_BINDER(tokenizza_espressione)
KXL_BINDER(calculate_bl)
KXL_BINDER(remove_empty_cells)
KXL_BINDER(string_is_real)
KXL_BINDER(calculate_string_permessive)
KXL_BINDER(calculate_expression_in_string)
KXL_BINDER(tokenizza_boolean)
KXL_BINDER(deactivate_while)
KXL_BINDER(tokenizza_boolean_while)
KXL_BINDER(boolean_parse)
KXL_BINDER(calculate_boolean)
KXL_BINDER(window_command_hook_init)

// Drawing values.
KXL_BINDER(colors_compare_cie94)

// The command families of drawing and of numbers.
KXL_BINDER(funzioni_di_disegno)
KXL_BINDER(funzioni_logiche)
KXL_BINDER(funzioni_di_casualita)
KXL_BINDER(funzioni_matematiche)
KXL_BINDER(funzioni_trigonometriche_e_vettoriali)
KXL_BINDER(funzioni_sulle_date)
KXL_BINDER(funzioni_crittografiche)
KXL_BINDER(funzioni_sulle_stringhe)

// The particle, path and direction-game command families.
KXL_BINDER(funzioni_particelle)
KXL_BINDER(funzioni_sui_percorsi)
KXL_BINDER(funzioni_giochi_extra)

// The pixel-art command.
KXL_BINDER(funzioni_pixelart)

// The element commands.
KXL_BINDER(funzioni_sugli_oggetti)

// External functions and the Arduino board.
KXL_BINDER(parsing_funzioni_esterne)
KXL_BINDER(funzioni_esterne)
KXL_BINDER(funzioni_arduino)
// The interface commands.
KXL_BINDER(funzioni_sulle_interfacce)
// The sound commands.
KXL_BINDER(funzioni_sul_suono)
KXL_BINDER(funzioni_sui_tasti_virtuali)
KXL_BINDER(funzioni_miste)

// The teaching ciphers and the modular power.
KXL_BINDER(cesare_encoding)
KXL_BINDER(cesare_decoding)
KXL_BINDER(vigenere_encoding)
KXL_BINDER(vigenere_decoding)
KXL_BINDER(vernam_encoding)
KXL_BINDER(sostituzione_monoalfabetica_encoding)
KXL_BINDER(sostituzione_monoalfabetica_decoding)
KXL_BINDER(atbash_encoding)
KXL_BINDER(atbash_decoding)
KXL_BINDER(keyword_encoding)
KXL_BINDER(keyword_decoding)
KXL_BINDER(modular_power)

// The text-file and table families.
KXL_BINDER(funzioni_sui_file_di_testo)
KXL_BINDER(funzioni_sulle_tabelle)

// Scripts no event reaches: the statement rewriters and what they use.
KXL_BINDER(parsing_funzioni_di_disegno)
KXL_BINDER(conta_argomenti_ogg)
KXL_BINDER(parsing_funzioni_sugli_oggetti)
KXL_BINDER(parsing_funzioni_di_disegno_ogg)
KXL_BINDER(parsing_funzioni_sulle_stringhe)
KXL_BINDER(calculate_string_boolean)
KXL_BINDER(tokenizza_stringa)

// Byte files and WAV files.
KXL_BINDER(bin_enums)
KXL_BINDER(byte_to_number)
KXL_BINDER(number_to_byte)
KXL_BINDER(file_bin_write_string)
KXL_BINDER(file_bin_write_number)
KXL_BINDER(file_bin_read_string)
KXL_BINDER(file_bin_read_number)
KXL_BINDER(WAV_get_chunk_ID)
KXL_BINDER(WAV_get_chunk_size)
KXL_BINDER(WAV_get_format)
KXL_BINDER(WAV_get_subchunk1_ID)
KXL_BINDER(WAV_get_subchunk1_size)
KXL_BINDER(WAV_get_audio_format)
KXL_BINDER(WAV_get_num_channels)
KXL_BINDER(WAV_get_sample_rate)
KXL_BINDER(WAV_get_byte_rate)
KXL_BINDER(WAV_get_block_align)
KXL_BINDER(WAV_get_bits_per_sample)
KXL_BINDER(WAV_get_subchunk2_ID)
KXL_BINDER(WAV_get_subchunk2_size)
KXL_BINDER(WAV_get_sample_count)
KXL_BINDER(isWAV)
KXL_BINDER(WAV_get_data)
KXL_BINDER(WAV_create_audio_buffer)
KXL_BINDER(WAV_play)
