// The character codes every parsing instance holds, and two small text
// scripts: one field of a separated text, and a pair of codes side by side.
#include <string>

#include "app/interpreter/statements_state.h"
#include "runtime/core/stack_trace.h"
#include "runtime/core/array.h"
#include "runtime/core/value_print.h"
#include "runtime/lib/string_ops.h"
#include "runtime/lib/utf8.h"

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

std::string ArgText(int argc, RValue** args, int k) {
    if (k >= argc || !args[k]) return {};
    return std::string(Stmt_TextOf(args[k]));
}

}  // namespace

RValue& kxl_Script_chr_to_ord(CInstance* self, CInstance*, RValue& result, int, RValue**) {
    StackTraceFrame frame("kxl_Script_chr_to_ord", 0);
    ArrayOwnerScope owner;
    for (const CharacterCode& entry : kCharacterCodes) Stmt_Set(self, entry.variable, RValue(entry.code));
    result.SetUndefined();
    return result;
}

// Field n of text cut at separator, counted from 0, by the string builtins'
// rules: a missing separator removes its length minus one characters per
// field skipped, and an empty separator gives the empty text.
RValue& kxl_Script_string_extract(CInstance*, CInstance*, RValue& result, int argc, RValue** args) {
    StackTraceFrame frame("kxl_Script_string_extract", 0);
    std::string text = ArgText(argc, args, 0);
    const std::string separator = ArgText(argc, args, 1);
    const double count = argc > 2 && args[2] ? RValue_ToReal(args[2]) : 0;
    const int d = utf8_strlen(separator.c_str()) - 1;
    for (long long n = (long long)count; n >= 1; --n)
        text = String_Delete(text.c_str(), 1, String_Pos(separator.c_str(), text.c_str(), 1) + d);
    text = String_Delete(text.c_str(), String_Pos(separator.c_str(), text.c_str(), 1), utf8_strlen(text.c_str()));
    RValue_SetString(&result, text.c_str());
    return result;
}

// 1 when the codes l1 and l2 stand side by side within the first 43
// characters of the text, else 0; leaves l1, l2, len and i on the caller.
RValue& kxl_Script_string_ord_find(CInstance* self, CInstance*, RValue& result, int argc, RValue** args) {
    StackTraceFrame frame("kxl_Script_string_ord_find", 0);
    RValue l1 = argc > 0 && args[0] ? *args[0] : RValue();
    RValue l2 = argc > 1 && args[1] ? *args[1] : RValue();
    const std::string text = argc > 2 && args[2] ? RValue_ToText(args[2]) : std::string();
    Stmt_Set(self, g_var_l1, l1);
    Stmt_Set(self, g_var_l2, l2);
    constexpr int kLen = 44;
    Stmt_Set(self, g_var_len, RValue(kLen));
    const double first = RValue_ToReal(&l1), second = RValue_ToReal(&l2);
    int i = 1;
    for (; i < kLen - 1; ++i) {
        if (String_OrdAt(text.c_str(), i) == first && String_OrdAt(text.c_str(), i + 1) == second) {
            Stmt_Set(self, g_var_i, RValue(i));
            result = 1.0;
            return result;
        }
    }
    Stmt_Set(self, g_var_i, RValue(i));
    result = 0.0;
    return result;
}
