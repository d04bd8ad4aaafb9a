// The trigonometry and vector family: fourteen value commands behind the
// "ottieni" guard, tried in table order, the first whose phrase matches
// running. The angle unit is the UNITA token as written, "radianti" (the
// default) or "gradi", never evaluated.
//
// The result form is part of each command: the sine, cosine, inverse cosine
// and tangent-of-two, and the unit conversions, leave the number itself,
// which the storing step writes with thirty decimals (sin 30 gradi is
// 0.499999999999999944488848768742); the tangent, the inverse sine and the
// vector commands store `string` of it (tan 45 gradi is 1.00).
#include <cmath>
#include <string_view>
#include <vector>

#include "app/interpreter/command_block.h"
#include "app/interpreter/families/numbers/number_rows.h"
#include "app/interpreter/family_guards.h"
#include "runtime/core/compare.h"
#include "runtime/core/stack_trace.h"

namespace {

enum class Unit { Degrees, Radians, Other };

Unit UnitOf(const BlockArgs& a) {
    const RValue written = a.Text(2);
    const std::string_view unit = Stmt_TextOf(&written);
    if (unit == "gradi") return Unit::Degrees;
    if (unit == "radianti") return Unit::Radians;
    return Unit::Other;
}

// A unit that is neither word computes nothing; the result is 0, never what
// an earlier command left in `output_result`.
BlockOutcome NoUnit() { return {RValue(0.0), BlockResult::String}; }

template <const NameIdRecord& inDegrees, const NameIdRecord& inRadians, BlockResult form>
BlockOutcome Angle(const BlockArgs& a) {
    const Unit unit = UnitOf(a);
    if (unit == Unit::Other) return NoUnit();
    return {a.Call(unit == Unit::Degrees ? inDegrees : inRadians, {a.Number(1)}), form};
}

// The inverse sine reads its value in single precision. A value beyond
// 1 + epsilon either way has no angle: the builtins would end the
// application, so it is stored as "NaN", as the logarithm of a negative
// number is.
template <bool cosine, BlockResult form>
BlockOutcome Inverse(const BlockArgs& a) {
    const Unit unit = UnitOf(a);
    if (unit == Unit::Other) return NoUnit();
    const double value = a.Number(1);
    const double read = cosine ? value : double(float(value));
    if (!(read >= -1 - g_MathEpsilon && read <= 1 + g_MathEpsilon)) return {Stmt_Text("NaN"), BlockResult::Text};
    const NameIdRecord& builtin = cosine ? (unit == Unit::Degrees ? g_fn_darccos : g_fn_arccos)
                                         : (unit == Unit::Degrees ? g_fn_darcsin : g_fn_arcsin);
    return {a.Call(builtin, {value}), form};
}

// VALORE_1 is the ordinate, VALORE_2 (slot 3) the abscissa.
BlockOutcome ArcTangent2(const BlockArgs& a) {
    const Unit unit = UnitOf(a);
    if (unit == Unit::Other) return NoUnit();
    const std::vector<double> v = a.Numbers({1, 3});
    return {a.Call(unit == Unit::Degrees ? g_fn_darctan2 : g_fn_arctan2, {v[0], v[1]}), BlockResult::Number};
}

template <const NameIdRecord& builtin>
BlockOutcome Conversion(const BlockArgs& a) {
    return {a.Call(builtin, {a.Number(1)}), BlockResult::Number};
}

template <const NameIdRecord& builtin>
BlockOutcome TwoValues(const BlockArgs& a) {
    const std::vector<double> v = a.Numbers({1, 2});
    return {a.Call(builtin, {v[0], v[1]}), BlockResult::String};
}

template <const NameIdRecord& builtin>
BlockOutcome TwoPoints(const BlockArgs& a) {
    const std::vector<double> v = a.Numbers({1, 2, 3, 4});
    return {a.Call(builtin, {v[0], v[1], v[2], v[3]}), BlockResult::String};
}

constexpr BlockResult kNumber = BlockResult::Number;
constexpr BlockResult kString = BlockResult::String;

constexpr ArgKind N = ArgKind::Number;
const std::vector<CommandArg> kValueAndUnit = {{"(VALORE:", 1, "0", N}, {"(UNITA:", 2, "radianti", ArgKind::Choice}};
const std::vector<CommandArg> kValue = {{"(VALORE:", 1, "0", N}};
const std::vector<CommandArg> kVector = {{"(LUNGHEZZA:", 1, "0", N}, {"(ANGOLO:", 2, "0", N}};
const std::vector<CommandArg> kTwoPoints = {
    {"(X_1:", 1, "0", N}, {"(Y_1:", 2, "0", N}, {"(X_2:", 3, "0", N}, {"(Y_2:", 4, "0", N}};

const std::vector<BlockCommand>& Trigonometry() {
    static const std::vector<BlockCommand> kBlocks = Block_Commands(Trigonometry_Rows());
    return kBlocks;
}

}  // namespace

// words, labels (slot, default, kind), hint, hint key, palette text, keyword
// place, colouring step and form (and the piece coloured before it) |
// operation (gradi, radianti) and result form.
const std::vector<BlockRow>& Trigonometry_Rows() {
    constexpr WordColour Red = WordColour::Red, Across = WordColour::RedAcrossMarked;
    static const std::vector<BlockRow> kRows = {
        {{cmd::OttieniIlSenoDi, kValueAndUnit, "nome_variabile = ottieni il seno di --> (VALORE:)", nullptr,
          "variabile = ottieni il seno di --> (VALORE: )", Red},
         Angle<g_fn_dsin, g_fn_sin, kNumber>},
        {{cmd::OttieniIlCosenoDi, kValueAndUnit, "nome_variabile = ottieni il coseno di --> (VALORE:)", nullptr,
          "variabile = ottieni il coseno di --> (VALORE: )", Red},
         Angle<g_fn_dcos, g_fn_cos, kNumber>},
        {{cmd::OttieniLaTangenteDi, kValueAndUnit, "nome_variabile = ottieni la tangente di --> (VALORE:)", nullptr,
          "variabile = ottieni la tangente di  --> (VALORE: )", Red},
         Angle<g_fn_dtan, g_fn_tan, kString>},
        {{cmd::OttieniLArcosenoDi, kValueAndUnit, nullptr, nullptr, "variabile = ottieni l'arcoseno di --> (VALORE:)", Red},
         Inverse<false, kString>},
        {{cmd::OttieniLArcocosenoDi, kValueAndUnit, nullptr, nullptr, nullptr, Red}, Inverse<true, kNumber>},
        {{cmd::OttieniLArcotangenteDi, kValueAndUnit, nullptr, nullptr,
          "variabile = ottieni l'arcotangente di --> (VALORE:)", Red},
         Angle<g_fn_darctan, g_fn_arctan, kNumber>},
        {{cmd::OttieniLArcotangente2Di,
          {{"(VALORE_1:", 1, "0", N}, {"(VALORE_2:", 3, "0", N}, {"(UNITA:", 2, "radianti", ArgKind::Choice}},
          nullptr, nullptr, "variabile = ottieni l'arcotangente 2 di --> (VALORE 1:) (VALORE 2:)", Red},
         ArcTangent2},
        {{cmd::OttieniIlValoreConvertitoDaRadiantiAGradiDi, kValue, nullptr, nullptr,
          "variabile = ottieni il valore convertito da radianti a gradi di --> (VALORE:)", Red},
         Conversion<g_fn_radtodeg>},
        {{cmd::OttieniIlValoreConvertitoDaGradiARadiantiDi, kValue, nullptr, nullptr,
          "variabile = ottieni il valore convertito da gradi a radianti di --> (VALORE:)", Red},
         Conversion<g_fn_degtorad>},
        {{cmd::OttieniLaComponenteXDelVettoreDatoAngoloELunghezza, kVector,
          "nome_variabile = ottieni la componente x del vettore dato angolo e lunghezza --> (ANGOLO:) (LUNGHEZZA:)",
          "x del vettore dato angolo e lunghezza",
          "variabile = ottieni la componente x del vettore dato angolo e lunghezza --> (LUNGHEZZA: )(ANGOLO: )", Across, " del "},
         TwoValues<g_fn_lengthdir_x>},
        {{cmd::OttieniLaComponenteYDelVettoreDatoAngoloELunghezza, kVector,
          "nome_variabile = ottieni la componente y del vettore dato angolo e lunghezza --> (ANGOLO:) (LUNGHEZZA:)",
          "y del vettore dato angolo e lunghezza",
          "variabile = ottieni la componente y del vettore dato angolo e lunghezza --> (LUNGHEZZA: )(ANGOLO: )", Across, " del "},
         TwoValues<g_fn_lengthdir_y>},
        {{cmd::OttieniDistanzaTraDuePunti, kTwoPoints,
          "nome_variabile = ottieni distanza tra due punti --> (X 1:) (Y 1:) (X 2:) (Y 2:)", nullptr,
          "variabile = ottieni distanza tra due punti --> (X 1: ) (Y 1: ) (X 2: ) (Y 2: )", Red},
         TwoPoints<g_fn_point_distance>},
        {{cmd::OttieniDirezioneTraDuePunti, kTwoPoints,
          "nome_variabile = ottieni direzione tra due punti --> (X 1:) (Y 1:) (X 2:) (Y 2:)", nullptr,
          "variabile = ottieni direzione tra due punti --> (X 1: ) (Y 1: ) (X 2: ) (Y 2: )", Red},
         TwoPoints<g_fn_point_direction>},
        {{cmd::OttieniDifferenzaAngolareTra, {{"(VALORE_1:", 1, "0", N}, {"(VALORE_2:", 2, "0", N}}, nullptr, nullptr,
          "variabile = ottieni differenza angolare tra --> (VALORE 1: ) (VALORE 2: )", Red},
         TwoValues<g_fn_angle_difference>},
    };
    return kRows;
}

bool Trigonometry_Takes(const StmtHead& head) { return Block_AsksForValue(Trigonometry(), head); }

RValue& kxl_Script_funzioni_trigonometriche_e_vettoriali(CInstance* self, CInstance* other, RValue& result, int argc,
                                                         RValue** args) {
    StackTraceFrame frame("kxl_Script_funzioni_trigonometriche_e_vettoriali", 0);
    ArrayOwnerScope owner;
    result.SetUndefined();
    const int j = Block_StatementIndex(argc, args);
    if (Trigonometry_Takes(Stmt_Head(self, j))) Block_RunValueCommand(Trigonometry(), self, other, j);
    return result;
}
