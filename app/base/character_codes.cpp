// The character codes every parsing instance holds, and every text box too:
// the parsers and the widgets compare characters with these variables.
#include "app/base/runhost_glue.h"
#include "app/compiled_code.h"
#include "runtime/core/array.h"
#include "runtime/core/stack_trace.h"

namespace {

struct CharacterCode {
    const NameIdRecord& variable;
    int code;
};

// In the order they are set. `virgola` holds the semicolon's code, as
// `punto_e_virgola` does: the splitters list both, and no parser finds a
// comma through it.
const CharacterCode kCharacterCodes[] = {
    {g_var_maggiore, 62},     {g_var_minore, 60},          {g_var_trattino, 45},     {g_var_simbolo_piu, 43},
    {g_var_simbolo_potenza, 94}, {g_var_spazio, 32},       {g_var_aperta_graffa, 123}, {g_var_chiusa_graffa, 125},
    {g_var_aperta_quadra, 91}, {g_var_chiusa_quadra, 93},  {g_var_lettera_a, 97},    {g_var_lettera_e, 101},
    {g_var_lettera_i, 105},   {g_var_lettera_o, 111},      {g_var_lettera_u, 117},   {g_var_lettera_b, 98},
    {g_var_lettera_v, 118},   {g_var_lettera_s, 115},      {g_var_lettera_t, 116},   {g_var_lettera_n, 110},
    {g_var_uguale, 61},       {g_var_chiusa_tonda, 41},    {g_var_aperta_tonda, 40}, {g_var_virgoletta, 34},
    {g_var_stanghetta, 47},   {g_var_stanga_dritta, 124},  {g_var_due_punti, 58},    {g_var_virgola, 59},
    {g_var_punto_e_virgola, 59}, {g_var_hashtag, 35},      {g_var_asterisco, 42},    {g_var_punto, 46},
    {g_var_numero_zero, 48},  {g_var_numero_1, 49},        {g_var_numero_2, 50},     {g_var_numero_3, 51},
    {g_var_numero_4, 52},     {g_var_numero_5, 53},        {g_var_numero_6, 54},     {g_var_numero_7, 55},
    {g_var_numero_8, 56},     {g_var_numero_9, 57},
};
static_assert(sizeof kCharacterCodes / sizeof kCharacterCodes[0] == 42);

}  // namespace

RValue& kxl_Script_chr_to_ord(CInstance* self, CInstance*, RValue& result, int, RValue**) {
    StackTraceFrame frame("kxl_Script_chr_to_ord", 0);
    ArrayOwnerScope owner;
    for (const CharacterCode& entry : kCharacterCodes) Rh_Set(self, entry.variable, RValue(entry.code));
    result.SetUndefined();
    return result;
}
