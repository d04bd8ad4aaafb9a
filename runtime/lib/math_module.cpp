// Registration of the maths module: strings, numbers, arrays, type tests,
// methods and weak references. A builtin's index follows from its row here and
// from the modules registered before this one, so the order is fixed.
#include <cstring>

#include "runtime/core/error_report.h"
#include "runtime/lib/math_builtins.h"
#include "runtime/script/builtin_registry.h"

namespace {

// One builtin's name and argument count, without its routine. FindRoutine supplies the routine by
// name, so the order and the counts are kept in one list while the code stays in the tables of
// each family.
struct MathRow {
    const char* name;
    int argc;
};

// -1: any number of arguments. Some counts are below what the builtin reads
// (array_get_2D, the array_set_2D family, angle_difference, array_get and the
// trims); the builtins decide what a count means.
const MathRow kRows[] = {
    {"is_bool", 1}, {"is_real", 1}, {"is_numeric", 1}, {"is_string", 1}, {"is_array", 1}, {"is_undefined", 1},
    {"is_int32", 1}, {"is_int64", 1}, {"is_ptr", 1}, {"is_struct", 1}, {"is_callable", 1}, {"is_handle", 1},
    {"qvAsm", 1}, {"method", 2}, {"method_get_index", 1}, {"method_get_self", 1}, {"method_call", -1},
    {"is_method", 1}, {"is_nan", 1}, {"is_infinity", 1}, {"typeof", 1}, {"instanceof", 1}, {"is_instanceof", 2},
    {"array_length", 1}, {"array_length_1d", 1}, {"array_length_2d", 2}, {"array_height_2d", 1}, {"array_get", 2},
    {"array_set", 3}, {"array_set_pre", 3}, {"array_set_post", 3}, {"array_get_2D", 2}, {"array_set_2D", 3},
    {"array_set_2D_pre", 3}, {"array_set_2D_post", 3}, {"array_equals", 2}, {"array_create", -1},
    {"array_copy", 5}, {"array_resize", 2}, {"array_push", -1}, {"array_pop", 1}, {"array_shift", 1},
    {"array_insert", -1}, {"array_delete", 3}, {"array_sort", 2}, {"array_shuffle", -1},
    {"array_shuffle_ext", -1}, {"array_first", 1}, {"array_last", 1}, {"array_create_ext", 2},
    {"array_find_index", -1}, {"array_get_index", -1}, {"array_contains", -1}, {"array_contains_ext", -1},
    {"array_any", -1}, {"array_all", -1}, {"array_foreach", -1}, {"array_reduce", -1}, {"array_filter", -1},
    {"array_filter_ext", -1}, {"array_map", -1}, {"array_map_ext", -1}, {"array_copy_while", -1},
    {"array_unique", -1}, {"array_unique_ext", -1}, {"array_reverse", -1}, {"array_reverse_ext", -1},
    {"array_concat", -1}, {"array_union", -1}, {"array_intersection", -1}, {"@@array_set_owner@@", 1},
    {"random", 1}, {"random_range", 2}, {"irandom", 1}, {"irandom_range", 2}, {"random_set_seed", 1},
    {"random_get_seed", 0}, {"randomize", 0}, {"randomise", 0}, {"abs", 1}, {"round", 1}, {"floor", 1},
    {"ceil", 1}, {"sign", 1}, {"frac", 1}, {"sqrt", 1}, {"sqr", 1}, {"exp", 1}, {"ln", 1}, {"log2", 1},
    {"log10", 1}, {"sin", 1}, {"cos", 1}, {"tan", 1}, {"arcsin", 1}, {"arccos", 1}, {"arctan", 1},
    {"arctan2", 2}, {"dsin", 1}, {"dcos", 1}, {"dtan", 1}, {"darcsin", 1}, {"darccos", 1}, {"darctan", 1},
    {"darctan2", 2}, {"degtorad", 1}, {"radtodeg", 1}, {"power", 2}, {"logn", 2}, {"min", -1}, {"max", -1},
    {"mean", -1}, {"median", -1}, {"choose", -1}, {"clamp", 3}, {"lerp", 3}, {"real", 1}, {"bool", 1},
    {"string", -1}, {"int64", 1}, {"ptr", 1}, {"string_format", 3}, {"chr", 1}, {"ansi_char", 1}, {"ord", 1},
    {"string_length", 1}, {"string_pos", 2}, {"string_pos_ext", 3}, {"string_last_pos", 2},
    {"string_last_pos_ext", 3}, {"string_copy", 3}, {"string_char_at", 2}, {"string_ord_at", 2},
    {"string_byte_length", 1}, {"string_byte_at", 2}, {"string_set_byte_at", 3}, {"string_delete", 3},
    {"string_insert", 3}, {"string_lower", 1}, {"string_upper", 1}, {"string_repeat", 2}, {"string_letters", 1},
    {"string_digits", 1}, {"string_lettersdigits", 1}, {"string_replace", 3}, {"string_replace_all", 3},
    {"string_count", 2}, {"string_hash_to_newline", 1}, {"string_ext", 2}, {"string_trim_start", 1},
    {"string_trim_end", 1}, {"string_trim", 1}, {"string_starts_with", 2}, {"string_ends_with", 2},
    {"string_split", -1}, {"string_split_ext", -1}, {"string_join", -1}, {"string_join_ext", -1},
    {"string_concat", -1}, {"string_concat_ext", -1}, {"string_foreach", -1}, {"point_distance", 4},
    {"point_direction", 4}, {"lengthdir_x", 2}, {"lengthdir_y", 2}, {"point_distance_3d", 6},
    {"dot_product", 4}, {"dot_product_normalised", 4}, {"dot_product_normalized", 4}, {"dot_product_3d", 6},
    {"dot_product_3d_normalised", 6}, {"dot_product_3d_normalized", 6}, {"math_set_epsilon", 1},
    {"math_get_epsilon", 0}, {"angle_difference", 1}, {"weak_ref_create", 1}, {"weak_ref_alive", 1},
    {"weak_ref_any_alive", -1},
};

// A name whose builtin this build does not have reports it when called rather
// than pretending to succeed.
BUILTIN_ROUTINE(F_Unavailable) {
    // Many rows can share this routine, so the name in the report has to come from the running
    // call. Its address also serves as the mark that Math_MissingBuiltinCount looks for.
    Error_Report("%s :: not available in this build", Builtin_RunningName());
}

// Never returns null: a name found in none of the five tables gets F_Unavailable. The comparison
// is exact, including case, so array_get_2D is not found under array_get_2d.
TRoutine FindRoutine(const char* name) {
    // The header gives the arrays no size, so each pointer travels with its count. A new family
    // needs a pair here as well as rows in kRows; without the pair its names resolve to
    // F_Unavailable.
    const struct {
        const MathBuiltinRow* rows;
        int count;
    } tables[] = {{g_MathNumberBuiltins, g_MathNumberBuiltinCount},
                  {g_MathStringBuiltins, g_MathStringBuiltinCount},
                  {g_MathArrayBuiltins, g_MathArrayBuiltinCount},
                  {g_MathArrayAccessBuiltins, g_MathArrayAccessBuiltinCount},
                  {g_MathTypeBuiltins, g_MathTypeBuiltinCount}};
    // The tables are searched in the order listed and the first match wins, so a name present in
    // two tables would take its routine from the earlier one. The scan is linear and runs once for
    // each row of kRows at registration.
    for (const auto& table : tables)
        for (int i = 0; i < table.count; ++i)
            if (std::strcmp(table.rows[i].name, name) == 0) return table.rows[i].routine;
    return F_Unavailable;
}

}  // namespace

void Function_Math_Init() {
    // Rows without a routine are registered too. Skipping one would lower the index of every
    // builtin after it, and so would removing a row; inserting one in the middle would raise them.
    for (const MathRow& row : kRows) Code_Function_Add(row.name, FindRoutine(row.name), row.argc, 1);
}

// Repeats the lookup that Function_Math_Init makes instead of reading what was registered, so it
// does not matter which of the two is called first.
int Math_MissingBuiltinCount() {
    int missing = 0;
    // The comparison yields a bool, which adds 1 for each row that resolves to F_Unavailable.
    // Aliases count separately: if randomize and randomise both had no routine, they would add 2.
    for (const MathRow& row : kRows) missing += FindRoutine(row.name) == F_Unavailable;
    return missing;
}
