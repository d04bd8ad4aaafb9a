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

const std::vector<BlockLabel> kValueAndUnit = {{"(VALORE:", 1, "0"}, {"(UNITA:", 2, "radianti"}};
const std::vector<BlockLabel> kValue = {{"(VALORE:", 1, "0"}};
const std::vector<BlockLabel> kVector = {{"(LUNGHEZZA:", 1, "0"}, {"(ANGOLO:", 2, "0"}};
const std::vector<BlockLabel> kTwoPoints = {{"(X_1:", 1, "0"}, {"(Y_1:", 2, "0"}, {"(X_2:", 3, "0"}, {"(Y_2:", 4, "0"}};

// phrase | labels (slot, default) | operation (gradi, radianti) and result form
const std::vector<BlockCommand> kTrigonometry = {
    {"ottieni_il_seno_di", kValueAndUnit, Angle<g_fn_dsin, g_fn_sin, kNumber>},
    {"ottieni_il_coseno_di", kValueAndUnit, Angle<g_fn_dcos, g_fn_cos, kNumber>},
    {"ottieni_la_tangente_di", kValueAndUnit, Angle<g_fn_dtan, g_fn_tan, kString>},
    {"ottieni_l'arcoseno_di", kValueAndUnit, Inverse<false, kString>},
    {"ottieni_l'arcocoseno_di", kValueAndUnit, Inverse<true, kNumber>},
    {"ottieni_l'arcotangente_di", kValueAndUnit, Angle<g_fn_darctan, g_fn_arctan, kNumber>},
    {"ottieni_l'arcotangente_2_di", {{"(VALORE_1:", 1, "0"}, {"(VALORE_2:", 3, "0"}, {"(UNITA:", 2, "radianti"}},
     ArcTangent2},
    {"ottieni_il_valore_convertito_da_radianti_a_gradi_di", kValue, Conversion<g_fn_radtodeg>},
    {"ottieni_il_valore_convertito_da_gradi_a_radianti_di", kValue, Conversion<g_fn_degtorad>},
    {"ottieni_la_componente_x_del_vettore_dato_angolo_e_lunghezza", kVector, TwoValues<g_fn_lengthdir_x>},
    {"ottieni_la_componente_y_del_vettore_dato_angolo_e_lunghezza", kVector, TwoValues<g_fn_lengthdir_y>},
    {"ottieni_distanza_tra_due_punti", kTwoPoints, TwoPoints<g_fn_point_distance>},
    {"ottieni_direzione_tra_due_punti", kTwoPoints, TwoPoints<g_fn_point_direction>},
    {"ottieni_differenza_angolare_tra", {{"(VALORE_1:", 1, "0"}, {"(VALORE_2:", 2, "0"}},
     TwoValues<g_fn_angle_difference>},
};

}  // namespace

bool Trigonometry_Takes(const StmtHead& head) { return Block_AsksForValue(kTrigonometry, head); }

RValue& kxl_Script_funzioni_trigonometriche_e_vettoriali(CInstance* self, CInstance* other, RValue& result, int argc,
                                                         RValue** args) {
    StackTraceFrame frame("kxl_Script_funzioni_trigonometriche_e_vettoriali", 0);
    ArrayOwnerScope owner;
    result.SetUndefined();
    const int j = Block_StatementIndex(argc, args);
    if (Trigonometry_Takes(Stmt_Head(self, j))) Block_RunValueCommand(kTrigonometry, self, other, j);
    return result;
}
