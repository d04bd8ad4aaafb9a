// The string builtins of the maths module (measuring, searching, cutting,
// editing, classifying, value to text, placeholders, splitting and joining).
// Each has the builtin signature; Math_RegisterBuiltins registers them.
#pragma once

#include <string>
#include <vector>

#include "runtime/script/builtin_registry.h"

#define ORVENA_STRING_BUILTINS(X)                                                                  \
    X(string) X(string_ext) X(string_format) X(chr) X(ansi_char) X(ord) X(string_length)           \
    X(string_pos) X(string_pos_ext) X(string_last_pos) X(string_last_pos_ext) X(string_copy)       \
    X(string_char_at) X(string_ord_at) X(string_byte_length) X(string_byte_at)                     \
    X(string_set_byte_at) X(string_delete) X(string_insert) X(string_lower) X(string_upper)         \
    X(string_repeat) X(string_letters) X(string_digits) X(string_lettersdigits) X(string_replace)  \
    X(string_replace_all) X(string_count) X(string_hash_to_newline) X(string_trim_start)           \
    X(string_trim_end) X(string_trim) X(string_starts_with) X(string_ends_with) X(string_split)    \
    X(string_split_ext) X(string_join) X(string_join_ext) X(string_concat) X(string_concat_ext)    \
    X(string_foreach)

#define ORVENA_DECLARE_BUILTIN(name) BUILTIN_ROUTINE(F_##name);
ORVENA_STRING_BUILTINS(ORVENA_DECLARE_BUILTIN)
