// The cipher scripts and the modular power as compiled code calls them: each
// reads its arguments, runs the cipher (ciphers.cpp) and leaves its working
// values in variables of the interpreting instance, every one of them set on
// every call, so a program that looks at them after a call sees that call's.
// The cipher command family passes texts with their quotes removed; the maths
// family passes modular_power its evaluated texts with quotes kept.
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "app/compiled_code.h"
#include "app/interpreter/ciphers.h"
#include "app/interpreter/expressions.h"
#include "app/interpreter/statements_state.h"
#include "runtime/core/array.h"
#include "runtime/core/compare.h"
#include "runtime/core/operators.h"
#include "runtime/core/stack_trace.h"
#include "runtime/script/builtin_registry.h"

namespace {

const RValue& Argument(int argc, RValue** args, int i) { return Expr_Argument(argc, args, i); }
std::string TextArgument(int argc, RValue** args, int i) { return Expr_TextArgument(argc, args, i); }

// A table as the scripts index it: cells 1 to n, cell 0 holding no entry
// (the number 0, as an array grown past it holds).
RValue Table(const std::vector<RValue>& cells) {
    RValue array;
    array.pArray = Array_New();
    array.pArray->m_ownerToken = g_CurrentArrayOwner;
    array.flags = 0;
    array.kind = VALUE_ARRAY;
    // From the last cell down, so the cells are allocated once.
    for (size_t n = cells.size(); n >= 1; --n)
        RValue_StoreArrayElement(&array, &cells[n - 1], nullptr, int(n));
    return array;
}

RValue LetterTable(const std::array<std::string, 26>& entries) {
    std::vector<RValue> cells;
    for (const std::string& entry : entries) cells.push_back(Stmt_Text(entry));
    return Table(cells);
}

std::array<std::string, 26> Letters(bool reversed) {
    std::array<std::string, 26> letters;
    for (size_t n = 0; n < 26; ++n) letters[n] = std::string(1, kCipherAlphabet[reversed ? 25 - n : n]);
    return letters;
}

// griglia_alfabeto[x][y]: column x, row y, both from 1.
RValue SquareTable() {
    std::vector<RValue> columns;
    for (int x = 1; x <= 26; ++x) {
        std::vector<RValue> cells;
        for (int y = 1; y <= 26; ++y) cells.push_back(Stmt_Text(std::string(1, Cipher_SquareCell(x, y))));
        columns.push_back(Table(cells));
    }
    return Table(columns);
}

RValue& Caesar(CInstance* self, RValue& result, int argc, RValue** args, CipherWay way) {
    const int shift = Cipher_CaesarShift(Expr_StringIsReal(Argument(argc, args, 1)));
    const std::string text = Cipher_Caesar(TextArgument(argc, args, 0), shift, way);
    Stmt_Set(self, g_var_key, RValue(double(shift)));
    Stmt_Set(self, g_var_alfabeto, LetterTable(Letters(false)));
    Stmt_Set(self, g_var_c, RValue(27.0));
    Stmt_Set(self, g_var_text, Stmt_Text(text));
    result = Stmt_Text(text);
    return result;
}

void LeaveSquareRun(CInstance* self, const CipherSquareRun& run) {
    Stmt_Set(self, g_var_lettere, Stmt_Text(Cipher_Rotations()));
    Stmt_Set(self, g_var_griglia_alfabeto, SquareTable());
    Stmt_Set(self, g_var_text, Stmt_Text(run.text));
    Stmt_Set(self, g_var_key, Stmt_Text(run.key));
    Stmt_Set(self, g_var_verme, Stmt_Text(run.stretched));
    Stmt_Set(self, g_var__new_text, Stmt_Text(run.result));
    Stmt_Set(self, g_var_c, RValue(double(run.positions + 1)));
    Stmt_Set(self, g_var_lettera_verme, Stmt_Text(run.keyLetter));
    Stmt_Set(self, g_var_riga, RValue(double(run.row)));
    Stmt_Set(self, g_var_colonna, RValue(double(run.column)));
}

RValue& Vigenere(CInstance* self, RValue& result, int argc, RValue** args, CipherWay way) {
    const CipherSquareRun run =
        Cipher_Vigenere(TextArgument(argc, args, 0), TextArgument(argc, args, 1), way);
    LeaveSquareRun(self, run);
    result = Stmt_Text(run.result);
    return result;
}

// Every alphabet cipher leaves the plain and cipher alphabets; the keyed
// ones also their lower-cased key, sequence and counter, and the keyword
// cipher its distinct key characters.
RValue& Alphabet(CInstance* self, RValue& result, const CipherAlphabetRun& run, bool keyed, bool keyword) {
    Stmt_Set(self, g_var_chiaro, LetterTable(Letters(false)));
    Stmt_Set(self, g_var_alfabeto, LetterTable(run.cipher));
    if (keyed) {
        Stmt_Set(self, g_var_key, Stmt_Text(run.key));
        Stmt_Set(self, g_var_alfa, Stmt_Text(run.sequence));
        Stmt_Set(self, g_var_al, RValue(27.0));
    }
    if (keyword) Stmt_Set(self, g_var_pass, Stmt_Text(run.distinct));
    Stmt_Set(self, g_var_c, RValue(27.0));
    Stmt_Set(self, g_var_text, Stmt_Text(run.result));
    result = Stmt_Text(run.result);
    return result;
}

// The number a modular-power argument stands for: the runtime's reading of
// a number text, and 0 for a text that spells none (a quoted text), as every
// other number argument of the maths commands reads it.
double PowerNumber(int argc, RValue** args, int i) {
    return Expr_StringIsReal(Argument(argc, args, i));
}

// An exponent as a 64-bit integer, saturated at the ends of the range so an
// exponent beyond 2^63 runs the 63 passes of the largest. A number is cut
// toward zero; a text (what the maths family passes) is read as a whole
// number from its start, sign and digits, without going through a double,
// so every 64-bit exponent is exact. A text that reads as no number at all
// is 0, as the maths commands read it everywhere else.
int64_t WholeExponent(const RValue& exponent) {
    double number = Expr_StringIsReal(exponent);
    if (exponent.Kind() == VALUE_STRING && number != 0) {
        const char* p = exponent.CStrOrEmpty();
        while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
        const bool negative = *p == '-';
        if (*p == '-' || *p == '+') ++p;
        uint64_t whole = 0;
        bool saturated = false;
        for (; *p >= '0' && *p <= '9'; ++p) {
            const uint64_t digit = uint64_t(*p - '0');
            if (whole > (uint64_t(INT64_MAX) - digit) / 10) saturated = true;
            if (!saturated) whole = whole * 10 + digit;
        }
        if (saturated) return negative ? INT64_MIN : INT64_MAX;
        return negative ? -int64_t(whole) : int64_t(whole);
    }
    if (std::isnan(number)) return 0;
    if (number >= 9223372036854775807.0) return INT64_MAX;
    if (number <= -9223372036854775808.0) return INT64_MIN;
    return int64_t(std::trunc(number));
}

}  // namespace

#define CIPHER_SCRIPT(name) \
    RValue& kxl_Script_##name(CInstance* self, CInstance*, RValue& result, int argc, RValue** args)

CIPHER_SCRIPT(cesare_encoding) {
    StackTraceFrame frame("kxl_Script_cesare_encoding", 0);
    ArrayOwnerScope owner;
    return Caesar(self, result, argc, args, CipherWay::kEncipher);
}

CIPHER_SCRIPT(cesare_decoding) {
    StackTraceFrame frame("kxl_Script_cesare_decoding", 0);
    ArrayOwnerScope owner;
    return Caesar(self, result, argc, args, CipherWay::kDecipher);
}

CIPHER_SCRIPT(vigenere_encoding) {
    StackTraceFrame frame("kxl_Script_vigenere_encoding", 0);
    ArrayOwnerScope owner;
    return Vigenere(self, result, argc, args, CipherWay::kEncipher);
}

CIPHER_SCRIPT(vigenere_decoding) {
    StackTraceFrame frame("kxl_Script_vigenere_decoding", 0);
    ArrayOwnerScope owner;
    return Vigenere(self, result, argc, args, CipherWay::kDecipher);
}

// The key's letters come from the runtime's one random generator, one
// irandom(25) each, never reseeded here.
CIPHER_SCRIPT(vernam_encoding) {
    StackTraceFrame frame("kxl_Script_vernam_encoding", 0);
    ArrayOwnerScope owner;
    const CipherSquareRun run = Cipher_Vernam(TextArgument(argc, args, 0), [self] {
        RValue bound(25.0), drawn;
        Builtin_Call(g_fn_irandom.id, drawn, self, self, 1, &bound);
        return int(RValue_ToReal(&drawn));
    });
    LeaveSquareRun(self, run);
    result = Stmt_Text(Cipher_VernamLayout(run));
    return result;
}

CIPHER_SCRIPT(sostituzione_monoalfabetica_encoding) {
    StackTraceFrame frame("kxl_Script_sostituzione_monoalfabetica_encoding", 0);
    ArrayOwnerScope owner;
    return Alphabet(
        self, result,
        Cipher_Substitution(TextArgument(argc, args, 0), TextArgument(argc, args, 1), CipherWay::kEncipher),
        true, false);
}

CIPHER_SCRIPT(sostituzione_monoalfabetica_decoding) {
    StackTraceFrame frame("kxl_Script_sostituzione_monoalfabetica_decoding", 0);
    ArrayOwnerScope owner;
    return Alphabet(
        self, result,
        Cipher_Substitution(TextArgument(argc, args, 0), TextArgument(argc, args, 1), CipherWay::kDecipher),
        true, false);
}

CIPHER_SCRIPT(atbash_encoding) {
    StackTraceFrame frame("kxl_Script_atbash_encoding", 0);
    ArrayOwnerScope owner;
    return Alphabet(self, result, Cipher_Atbash(TextArgument(argc, args, 0), CipherWay::kEncipher), false,
                    false);
}

CIPHER_SCRIPT(atbash_decoding) {
    StackTraceFrame frame("kxl_Script_atbash_decoding", 0);
    ArrayOwnerScope owner;
    return Alphabet(self, result, Cipher_Atbash(TextArgument(argc, args, 0), CipherWay::kDecipher), false,
                    false);
}

CIPHER_SCRIPT(keyword_encoding) {
    StackTraceFrame frame("kxl_Script_keyword_encoding", 0);
    ArrayOwnerScope owner;
    return Alphabet(
        self, result,
        Cipher_Keyword(TextArgument(argc, args, 0), TextArgument(argc, args, 1), CipherWay::kEncipher), true,
        true);
}

CIPHER_SCRIPT(keyword_decoding) {
    StackTraceFrame frame("kxl_Script_keyword_decoding", 0);
    ArrayOwnerScope owner;
    return Alphabet(
        self, result,
        Cipher_Keyword(TextArgument(argc, args, 0), TextArgument(argc, args, 1), CipherWay::kDecipher), true,
        true);
}

// value^exponent reduced modulo divisor by repeated squaring on doubles. The
// remainders are the runtime's (fmod: the sign of the value; a divisor of 0
// raises its "unable to mod by 0", which the maths family never lets come
// here); the accumulator `res` stays on the instance.
CIPHER_SCRIPT(modular_power) {
    StackTraceFrame frame("kxl_Script_modular_power", 0);
    ArrayOwnerScope owner;
    const RValue divisor(PowerNumber(argc, args, 2));
    RValue accumulator(1.0), value(PowerNumber(argc, args, 0));
    Stmt_Set(self, g_var_res, accumulator);
    value %= divisor;
    const RValue zero(0.0);
    if (RValue_Compare(&value, &zero, g_MathEpsilon, false) == COMPARE_EQUAL) {
        result = RValue(0.0);
        return result;
    }
    for (int64_t exponent = WholeExponent(Argument(argc, args, 1)); exponent > 0; exponent >>= 1) {
        if (exponent & 1) {
            accumulator *= value;
            accumulator %= divisor;
        }
        RValue square = value;
        square *= value;
        square %= divisor;
        value = square;
    }
    Stmt_Set(self, g_var_res, accumulator);
    result = accumulator;
    return result;
}
