// The maths family: 24 value commands behind the "ottieni" guard, tried in
// table order, the first whose phrase matches running. Every argument is a
// number (`calculate_string`, then `string_is_real`: a text that reads as no
// number, a quoted text included, counts as 0) except the modular power's,
// which reach `modular_power` as evaluated texts, and the expression text,
// which goes to the permissive evaluator.
//
// Results are written by `string` (an integral number without decimals, any
// other with two) except where the row says Number: the maximum and the
// square root of a negative value leave the number itself, which the storing
// step writes with thirty decimals; the expression's text is stored as the
// evaluator wrote it (up to ten decimals, 0.3333333333).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "app/interpreter/command_block.h"
#include "app/interpreter/families/numbers/number_rows.h"
#include "app/interpreter/family_guards.h"
#include "app/interpreter/run_messages.h"
#include "app/interpreter/expressions.h"
#include "runtime/core/compare.h"
#include "runtime/core/stack_trace.h"
#include "runtime/lib/math_ops.h"

namespace {

constexpr int kMostValues = 8;

BlockOutcome Text(double number) { return {RValue(number), BlockResult::String}; }
BlockOutcome Text(const RValue& value) { return {value, BlockResult::String}; }

template <const NameIdRecord& builtin>
BlockOutcome Unary(const BlockArgs& a) {
    return Text(a.Call(builtin, {a.Number(1)}));
}

BlockOutcome Absolute(const BlockArgs& a) { return Text(Fast_Abs(a.Number(1))); }
BlockOutcome Sign(const BlockArgs& a) { return Text(Fast_Sign(a.Number(1))); }

// The first arg_count values, each evaluated, then each converted. Statements
// of more than eight triples use the first eight.
std::vector<RValue> CountedValues(const BlockArgs& a) {
    const int count = std::min(a.Count(), kMostValues);
    std::vector<RValue> texts, values;
    for (int slot = 1; slot <= count; ++slot) texts.push_back(a.Evaluate(slot));
    for (const RValue& text : texts) values.push_back(RValue(a.Convert(text)));
    return values;
}

// With no value there is nothing to compare or average: the result is 0,
// never what an earlier command left in `output_result`.
template <bool largest>
BlockOutcome Extreme(const BlockArgs& a) {
    std::vector<RValue> values = CountedValues(a);
    if (values.empty()) return Text(0.0);
    std::vector<RValue*> pointers;
    for (RValue& value : values) pointers.push_back(&value);
    RValue chosen;
    if (largest) {
        Fast_Max(chosen, int(pointers.size()), pointers.data());
        return {chosen, BlockResult::Number};
    }
    Fast_Min(chosen, int(pointers.size()), pointers.data());
    return Text(chosen);
}

template <const NameIdRecord& builtin>
BlockOutcome Statistic(const BlockArgs& a) {
    std::vector<RValue> values = CountedValues(a);
    if (values.empty()) return Text(0.0);
    return Text(a.CallWith(builtin, std::move(values)));
}

BlockOutcome Interpolation(const BlockArgs& a) {
    const std::vector<double> v = a.Numbers({1, 2, 3});
    return Text(a.Call(g_fn_lerp, {v[0], v[1], v[2]}));
}

// VARIABILE first, then the two bounds.
BlockOutcome Clamping(const BlockArgs& a) {
    const std::vector<double> v = a.Numbers({3, 1, 2});
    return Text(a.Call(g_fn_clamp, {v[0], v[1], v[2]}));
}

BlockOutcome LogarithmInBase(const BlockArgs& a) {
    const std::vector<double> v = a.Numbers({1, 2});
    return Text(a.Call(g_fn_logn, {v[1], v[0]}));
}

BlockOutcome Power(const BlockArgs& a) {
    const std::vector<double> v = a.Numbers({1, 2});
    return Text(a.Call(g_fn_power, {v[0], v[1]}));
}

BlockOutcome SquareRoot(const BlockArgs& a) {
    const double value = a.Number(1);
    if (value < 0) return {RValue(0.0), BlockResult::Number};
    return Text(a.Call(g_fn_sqrt, {value}));
}

// A divisor within the maths tolerance of 0 is told to the user with the
// operands as written (once a run for the statement), and the result is the
// number 0; the program goes on.
void ShowZeroDivisor(const BlockArgs& a, int dividendSlot, int divisorSlot) {
    const RValue dividend = a.Text(dividendSlot), divisor = a.Text(divisorSlot);
    std::string message = "Errore: impossibile dividere per zero! (";
    message.append(Stmt_TextOf(&dividend)).append("/").append(Stmt_TextOf(&divisor)).append(")");
    Stmt_TellOnce(a.self, message);
}

bool DivisorIsZero(const BlockArgs& a, int dividendSlot, int divisorSlot) {
    if (std::fabs(a.Number(divisorSlot)) > g_MathEpsilon) return false;
    ShowZeroDivisor(a, dividendSlot, divisorSlot);
    return true;
}

// The whole part as a 64-bit integer; beyond the range it saturates as the
// infinities do, and NaN has the whole part 0.
int64_t WholePart(double x) {
    if (std::isnan(x)) return 0;
    if (x >= 9223372036854775807.0) return INT64_MAX;
    if (x <= -9223372036854775808.0) return INT64_MIN;
    return int64_t(x);
}

BlockOutcome ZeroDivisorResult() { return {RValue(0.0), BlockResult::Number}; }

// Whole part by whole part. A divisor whose whole part is 0 (strictly
// between -1 and 1) has no integer quotient: it takes the zero-divisor path
// rather than dividing by zero. The smallest integer by -1 is 2^63.
BlockOutcome Quotient(const BlockArgs& a) {
    if (DivisorIsZero(a, 1, 2)) return ZeroDivisorResult();
    const std::vector<double> v = a.Numbers({1, 2});
    const int64_t dividend = WholePart(v[0]), divisor = WholePart(v[1]);
    if (divisor == 0) {
        ShowZeroDivisor(a, 1, 2);
        return ZeroDivisorResult();
    }
    if (dividend == INT64_MIN && divisor == -1) return Text(9223372036854775808.0);
    return Text(double(dividend / divisor));
}

BlockOutcome Remainder(const BlockArgs& a) {
    if (DivisorIsZero(a, 1, 2)) return ZeroDivisorResult();
    const std::vector<double> v = a.Numbers({1, 2});
    return Text(std::fmod(v[0], v[1]));
}

// The three evaluated texts go to `modular_power` unconverted.
BlockOutcome ModularPower(const BlockArgs& a) {
    if (DivisorIsZero(a, 1, 3)) return ZeroDivisorResult();
    RValue texts[3] = {a.Evaluate(1), a.Evaluate(2), a.Evaluate(3)};
    RValue* pointers[3] = {&texts[0], &texts[1], &texts[2]};
    RValue power;
    power.SetUndefinedNoRelease();
    kxl_Script_modular_power(a.self, a.other, power, 3, pointers);
    return Text(a.Convert(power));
}

// A variable's name gives its value text; embedded parts are filled in,
// every double quote dropped, and the permissive evaluator has the rest.
BlockOutcome ExpressionFromText(const BlockArgs& a) {
    const RValue written = a.Text(1);
    std::string text(Stmt_TextOf(&written));
    const std::string variable = Expr_CalculateVar(a.self, a.other, text);
    if (variable != "no var") text = variable;
    text = Stmt_ReplaceAll(Expr_FillInText(a.self, a.other, text), "\"", "");
    Stmt_Set(a.self, g_var_arg1, Stmt_Text(text));
    return {Stmt_Text(Expr_EvaluatePermissive(a.self, a.other, text)), BlockResult::Text};
}

constexpr ArgKind N = ArgKind::Number;
const std::vector<CommandArg> kValue = {{"(VALORE:", 1, "0", N}};
const std::vector<CommandArg> kEightValues = {
    {"(VALORE_1:", 1, "0", N}, {"(VALORE_2:", 2, "0", N}, {"(VALORE_3:", 3, "0", N}, {"(VALORE_4:", 4, "0", N},
    {"(VALORE_5:", 5, "0", N}, {"(VALORE_6:", 6, "0", N}, {"(VALORE_7:", 7, "0", N}, {"(VALORE_8:", 8, "0", N},
};
const std::vector<CommandArg> kDivision = {{"(DIVIDENDO:", 1, "0", N}, {"(DIVISORE:", 2, "0", N}};

// The square's own name: the keyword table, the colouring and the palette
// all spell the phrase "quadratro", which is the form a program written in
// the editor reaches; a token written out whole in the right spelling must
// find the square too.
constexpr const char* kSquare = "ottieni_il_quadrato_di";

const std::vector<BlockCommand>& Maths() {
    static const std::vector<BlockCommand> kBlocks = [] {
        std::vector<BlockCommand> blocks = Block_Commands(Maths_Rows());
        for (const BlockCommand& block : std::vector<BlockCommand>(blocks))
            if (block.phrase == "ottieni_il_quadratro_di") {
                blocks.push_back(block);
                blocks.back().phrase = kSquare;
            }
        return blocks;
    }();
    return kBlocks;
}

}  // namespace

// words, labels (slot, default, kind), hint, hint key, palette text, keyword
// place, colouring step and form (and the piece coloured before it) |
// operation and result form | how labels are read.
const std::vector<BlockRow>& Maths_Rows() {
    constexpr WordColour Red = WordColour::Red, Across = WordColour::RedAcrossMarked, None = WordColour::None;
    constexpr BlockReading First = BlockReading::FirstTripleOnly;
    static const std::vector<BlockRow> kRows = {
        // Rounding "per difetto" is rounding down, as "per eccesso" is rounding up.
        {{cmd::OttieniLArrotondamentoPerDifettoDi, kValue,
          "nome_variabile = ottieni l'arrotondamento per difetto di --> (VALORE:)", nullptr,
          "variabile = ottieni l'arrotondamento per difetto di --> (VALORE: )", Red},
         Unary<g_fn_floor>, First},
        {{cmd::OttieniLArrotondamentoPerEccessoDi, kValue, nullptr, nullptr,
          "variabile = ottieni l'arrotondamento per eccesso di --> (VALORE: )", Red},
         Unary<g_fn_ceil>, First},
        {{cmd::OttieniIlValoreInteroDi, kValue, "nome_variabile = ottieni il valore intero di --> (VALORE:)", nullptr,
          "variabile = ottieni il valore intero di --> (VALORE: )", Across, "intero"},
         Unary<g_fn_floor>},
        {{cmd::OttieniIlValoreDecimaleDi, kValue, "nome_variabile = ottieni il valore decimale di --> (VALORE:)",
          nullptr, "variabile = ottieni il valore decimale di --> (VALORE: )", Red},
         Unary<g_fn_frac>},
        {{cmd::OttieniIlValoreAssolutoDi, kValue, "nome_variabile = ottieni il valore assoluto di --> (VALORE:)",
          nullptr, "variabile = ottieni il valore assoluto di --> (VALORE: )", Red},
         Absolute},
        {{cmd::OttieniIlSegnoDi, kValue, "nome_variabile = ottieni il segno di --> (VALORE:)", nullptr,
          "variabile = ottieni il segno di  --> (VALORE: )", Red},
         Sign},
        {{cmd::OttieniIlMassimoTra, kEightValues,
          "nome_variabile = ottieni il massimo tra  --> (VALORE 1:) (VALORE 2:) (VALORE 3:) (VALORE 4:) (VALORE 5:) "
          "(VALORE 6:) (VALORE 7:) (VALORE 8:)",
          nullptr, "variabile = ottieni il massimo tra  --> (VALORE 1: ) (VALORE 2: )", Red},
         Extreme<true>},
        {{cmd::OttieniIlMinimoTra, kEightValues, nullptr, nullptr,
          "variabile = ottieni il minimo tra  --> (VALORE 1: ) (VALORE 2: )", Red},
         Extreme<false>},
        {{cmd::OttieniLaMediaTra, kEightValues,
          "nome_variabile = ottieni la media tra --> (VALORE 1:) (VALORE 2:) (VALORE 3:) (VALORE 4:) (VALORE 5:) "
          "(VALORE 6:) (VALORE 7:) (VALORE 8:)",
          nullptr, "variabile = ottieni la media tra --> (VALORE 1: ) (VALORE 2: )", Red},
         Statistic<g_fn_mean>},
        {{cmd::OttieniIlValorePiuVicinoAllaMediaTra, kEightValues, nullptr, nullptr,
          "variabile = ottieni il valore più vicino alla media tra --> (VALORE 1: ) (VALORE 2: )", Red},
         Statistic<g_fn_median>},
        {{cmd::OttieniLInterpolazioneLineareTra, {{"(VALORE_1:", 1, "0", N}, {"(VALORE_2:", 2, "0", N},
                                                   {"(VALORE_3:", 3, "0", N}},
          "nome_variabile = ottieni l'interpolazione lineare tra --> (VALORE 1:) (VALORE 2:) (VALORE 3:)", nullptr,
          "variabile = ottieni l'interpolazione lineare tra --> (VALORE 1: ) (VALORE 2: ) (VALORE 3: )", Red,
          nullptr, nullptr, nullptr, "ottieni l'interpolazione linerare tra"},
         Interpolation},
        {{cmd::OttieniIlValoreLimitatoDellaVariabileTra, {{"(VALORE_1:", 1, "0", N}, {"(VALORE_2:", 2, "0", N},
                                                             {"(VARIABILE:", 3, "0", N}},
          "nome_variabile = ottieni il valore limitato della variabile tra --> (VALORE 1:) (VALORE 2:) (VARIABILE:)",
          nullptr,
          "variabile = ottieni il valore limitato della variabile tra --> (VALORE 1: ) (VALORE 2: ) (VARIABILE:)", Across, " della "},
         Clamping},
        {{cmd::OttieniLaFunzioneEsponenzialeDi, kValue, nullptr, nullptr,
          "variabile = ottieni la funzione esponenziale di --> (VALORE:)", Red},
         Unary<g_fn_exp>},
        // Its colouring leaves the last "di" a connective's: a form the
        // colouring's own table writes.
        {{cmd::OttieniIlLogaritmoNaturaleDi, kValue, "nome_variabile = ottieni il logaritmo naturale di --> (VALORE:)",
          nullptr, "variabile = ottieni il logaritmo naturale di --> (VALORE: )", None},
         Unary<g_fn_ln>},
        {{cmd::OttieniIlLogaritmoInBase2Di, kValue,
          "nome_variabile = ottieni il logaritmo in base 2 di --> (VALORE:)", nullptr,
          "variabile = ottieni il logaritmo in base 2 di --> (VALORE: )", Across, " di "},
         Unary<g_fn_log2>},
        {{cmd::OttieniIlLogaritmoInBase10Di, kValue,
          "nome_variabile = ottieni il logaritmo in base 10 di --> (VALORE:)", nullptr,
          "variabile = ottieni il logaritmo in base 10 di --> (VALORE: )", Across, " di "},
         Unary<g_fn_log10>},
        {{cmd::OttieniIlLogaritmoInBaseNDi, {{"(VALORE:", 1, "0", N}, {"(BASE:", 2, "0", N}},
          "nome_variabile = ottieni il logaritmo in base n di --> (VALORE:) (BASE:)", nullptr,
          "variabile = ottieni il logaritmo in base n di --> (VALORE: ) (BASE: )", Across, " di "},
         LogarithmInBase},
        {{cmd::OttieniLaPotenzaDi, {{"(VALORE:", 1, "0", N}, {"(ESPONENTE:", 2, "0", N}}, nullptr, nullptr, nullptr, Red},
         Power},
        {{cmd::OttieniIlQuadratroDi, kValue, nullptr, nullptr, nullptr, Red, nullptr, nullptr, nullptr,
          "ottieni il quadrato di"},
         Unary<g_fn_sqr>},
        {{cmd::OttieniLaRadiceQuadrataDi, kValue, "nome_variabile = ottieni la radice quadrata di --> (VALORE:)",
          nullptr, "variabile = ottieni la radice quadrata di --> (VALORE: )", Red},
         SquareRoot},
        {{cmd::OttieniIlQuozienteDellaDivisioneTra, kDivision,
          "nome_variabile = ottieni il quoziente della divisione tra --> (DIVIDENDO:) (DIVISORE:)",
          "il quoziente della divisione tra",
          "variabile = ottieni il quoziente della divisione tra  --> (DIVIDENDO: ) (DIVISORE: )", Across,
          " della "},
         Quotient},
        {{cmd::OttieniIlRestoDellaDivisioneTra, kDivision,
          "nome_variabile = ottieni il resto della divisione tra --> (DIVIDENDO:) (DIVISORE:)", nullptr,
          "variabile = ottieni il resto della divisione tra --> (DIVIDENDO: ) (DIVISORE: )", Across,
          " della "},
         Remainder},
        {{cmd::OttieniPotenzaModulareDi,
          {{"(VALORE:", 1, "0", N}, {"(ESPONENTE:", 2, "0", N}, {"(DIVISORE:", 3, "0", N}},
          "nome_variabile = ottieni potenza modulare di--> (VALORE:) (ESPONENTE:) (DIVISORE:)", nullptr, nullptr, Red},
         ModularPower},
        {{cmd::OttieniRisultatoEspressioneDaTesto, {{"(TESTO:", 1, "0", N}},
          "ottieni risultato espressione da testo --> (TESTO: )", nullptr, nullptr, Red},
         ExpressionFromText},
    };
    return kRows;
}


bool Maths_Takes(const StmtHead& head) { return Block_AsksForValue(Maths(), head); }

RValue& kxl_Script_funzioni_matematiche(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
    StackTraceFrame frame("kxl_Script_funzioni_matematiche", 0);
    ArrayOwnerScope owner;
    result.SetUndefined();
    const int j = Block_StatementIndex(argc, args);
    if (Maths_Takes(Stmt_Head(self, j))) Block_RunValueCommand(Maths(), self, other, j);
    return result;
}
