// Bindings of the number builtins of the maths module.
#include "runtime/lib/math_builtins.h"

#include <cmath>
#include <vector>

#include "runtime/core/compare.h"
#include "runtime/core/convert.h"
#include "runtime/core/error_report.h"
#include "runtime/core/random.h"
#include "runtime/core/value.h"
#include "runtime/lib/math_ops.h"
#include "runtime/script/arg_getters.h"

namespace {

constexpr double kPi = 3.141592653589793;

using Unary = double (*)(double);

// One binding serves all the plain one-argument functions. The function is a template argument, so
// each F_Unary<op> is a separate routine that fits a table row without carrying any data.
template <Unary op>
BUILTIN_ROUTINE(F_Unary) {
    result = op(BuiltinArgs{argc, args}.Real(0));
}

double Sqr(double x) { return x * x; }
double Log2(double x) { return std::log(x) / std::log(2.0); }
double DSin(double x) { return std::sin(x * kPi / 180.0); }
// The result is not snapped as in the lengthdir functions: dcos(90) gives about 6e-17, not 0.
double DCos(double x) { return std::cos(x * kPi / 180.0); }
double DTan(double x) { return std::tan(x * kPi / 180.0); }
double DArcTan(double x) { return std::atan(x) * 180.0 / kPi; }
double RadToDeg(double x) { return x * 180.0 / kPi; }
double Abs(double x) { return std::fabs(x); }
double Floor(double x) { return std::floor(x); }
double Ceil(double x) { return std::ceil(x); }
double Exp(double x) { return std::exp(x); }
double Ln(double x) { return std::log(x); }
double Log10(double x) { return std::log10(x); }
double Sin(double x) { return std::sin(x); }
double Tan(double x) { return std::tan(x); }
double ArcTan(double x) { return std::atan(x); }

// Inverse sine or cosine within the epsilon's slack; false after the report.
bool InverseArgument(double x, const char* message, double* clamped) {
    // Written as a negated range test so that NaN, which fails both comparisons, is refused too.
    // With an epsilon of 0.00001, 1.000005 passes and is clamped to 1, while 1.1 is reported.
    if (!(x >= -1 - g_MathEpsilon && x <= 1 + g_MathEpsilon)) {
        Error_Report("%s", message);
        return false;
    }
    *clamped = x < -1 ? -1 : x > 1 ? 1 : x;
    return true;
}

// The two switches make four builtins. The cosine forms read their argument as a double, the sine
// forms as a float widened to double, so 0.1 reaches asin slightly changed but acos as it was
// given.
template <bool cosine, bool degrees>
BUILTIN_ROUTINE(F_Inverse) {
    BuiltinArgs a{argc, args};
    double x = cosine ? a.Real(0) : (double)a.Float(0);
    double c;
    // Set before the check, so a refused argument leaves 0 as the result.
    result = 0.0;
    if (!InverseArgument(x, cosine ? "Error in function arccos()." : "Error in function arcsin().", &c)) return;
    double r = cosine ? std::acos(c) : std::asin(c);
    result = degrees ? r * 180.0 / kPi : r;
}

BUILTIN_ROUTINE(F_Sign) {
    result = Fast_Sign(BuiltinArgs{argc, args}.Real(0));
}

BUILTIN_ROUTINE(F_Sqrt) {
    double x = BuiltinArgs{argc, args}.Real(0);
    // NaN needs its own test because x < 0 is false for it. Neither report assigns result.
    if (std::isnan(x)) return Error_Report("Cannot apply sqrt to NaN");
    if (x < 0) return Error_Report("Cannot apply sqrt to negative number.");
    result = std::sqrt(x);
}

BUILTIN_ROUTINE(F_Power) {
    BuiltinArgs a{argc, args};
    // Read in a statement of its own so that argument 0 is converted before argument 1; C++ does
    // not fix the order in which a call's arguments are evaluated. F_ArcTan2 and F_RandomRange do
    // the same.
    double x = a.Real(0);
    result = std::pow(x, a.Real(1));
}

BUILTIN_ROUTINE(F_Logn) {
    BuiltinArgs a{argc, args};
    double n = a.Real(0);
    // The base is the first argument: logn(2, 8) is ln 8 / ln 2, about 3.
    result = std::log(a.Real(1)) / std::log(n);
}

template <bool degrees>
BUILTIN_ROUTINE(F_ArcTan2) {
    BuiltinArgs a{argc, args};
    double y = a.Real(0);
    double r = std::atan2(y, a.Real(1));
    result = degrees ? r * 180.0 / kPi : r;
}

// Compares the arguments as numbers but copies the original value, so the winner keeps its kind.
// The strict comparison keeps the first of equals: max(3, 7, 7) copies args[1].
template <bool larger>
BUILTIN_ROUTINE(F_Extreme) {
    if (argc <= 0) {
        result = 0.0;
        return;
    }
    int best = 0;
    // Comparisons with NaN are false, so a NaN in args[0] stays the answer while a later one is
    // passed over.
    double bestValue = QVGetReal(args, 0);
    for (int i = 1; i < argc; ++i) {
        double v = QVGetReal(args, i);
        if (larger ? v > bestValue : v < bestValue) {
            best = i;
            bestValue = v;
        }
    }
    RValue_Copy(&result, &args[best]);
}

BUILTIN_ROUTINE(F_Mean) {
    double sum = 0;
    for (int i = 0; i < argc; ++i) sum += QVGetReal(args, i);
    result = argc > 0 ? sum / argc : 0.0;
}

BUILTIN_ROUTINE(F_Median) {
    std::vector<double> numbers;
    for (int i = 0; i < argc; ++i) numbers.push_back(QVGetReal(args, i));
    // Math_Median sorts its input in place, so it gets a copy of the numbers. For 4, 1, 3, 2 the
    // sorted order is 1, 2, 3, 4 and the result is 3.
    result = Math_Median(numbers.data(), argc);
}

BUILTIN_ROUTINE(F_Choose) {
    std::vector<RValue*> pointers;
    for (int i = 0; i < argc; ++i) pointers.push_back(&args[i]);
    Fast_Choose(result, argc, pointers.data());
}

BUILTIN_ROUTINE(F_Clamp) {
    BuiltinArgs a{argc, args};
    double x = a.Real(0);
    double lo = a.Real(1);
    double hi = a.Real(2);
    // The upper bound is applied last, so it wins when the bounds are swapped: clamp(5, 10, 0)
    // goes to 10 and then to 0. A NaN x becomes lo, because fmax prefers the number.
    result = std::fmin(hi, std::fmax(lo, x));
}

BUILTIN_ROUTINE(F_Lerp) {
    BuiltinArgs a{argc, args};
    double from = a.Real(0);
    double to = a.Real(1);
    // The amount is not limited to 0..1: lerp(10, 20, 1.5) gives 25.
    result = from + (to - from) * a.Real(2);
}

BUILTIN_ROUTINE(F_Real) {
    // Result is assigned only when the conversion succeeds; each failing path reports and returns.
    if (argc < 1) return Error_Report("REAL argument is unset");
    const RValue* x = &args[0];
    switch (x->Kind()) {
    case VALUE_NUMBER: result = x->val; return;
    case VALUE_UNSET: return Error_Report("REAL argument is unset");
    case VALUE_STRING: {
        double value;
        const char* text = x->CStrOrEmpty();
        if (!Text_ToReal(text, &value)) return Error_Report("unable to convert string \"%s\" to number", text);
        result = value;
        return;
    }
    case VALUE_BOOL: case VALUE_INT32: case VALUE_INT64: case VALUE_REF: case VALUE_STRUCT: case VALUE_PTR:
        result = RValue_ToReal(x);
        return;
    default: return Error_Report("REAL argument incorrect type %s", RValue_KindName(x));
    }
}

BUILTIN_ROUTINE(F_Bool) {
    result = argc > 0 ? RValue_ToBool(&args[0]) : false;
}

BUILTIN_ROUTINE(F_Int64) {
    result = (int64_t)(argc > 0 ? RValue_ToInt64(&args[0]) : 0);
}

BUILTIN_ROUTINE(F_Ptr) {
    int64_t address = argc > 0 ? RValue_ToPtr(&args[0]) : 0;
    // The fields below are overwritten directly, so whatever result still holds has to be released
    // first or it would be lost.
    result.ReleaseIfHeap();
    result.v64 = address;
    result.flags = 0;
    result.kind = VALUE_PTR;
}

BUILTIN_ROUTINE(F_MathSetEpsilon) {
    // Math_SetEpsilon's answer is not used: a value it refuses leaves the old epsilon in place
    // without a report.
    Math_SetEpsilon(BuiltinArgs{argc, args}.Real(0));
}

BUILTIN_ROUTINE(F_MathGetEpsilon) { result = g_MathEpsilon; }

BUILTIN_ROUTINE(F_PointDirection) {
    BuiltinArgs a{argc, args};
    float x1 = a.Float(0), y1 = a.Float(1), x2 = a.Float(2), y2 = a.Float(3);
    result = (double)Fast_PointDirection(x1, y1, x2, y2);
}

BUILTIN_ROUTINE(F_PointDistance) {
    BuiltinArgs a{argc, args};
    float x1 = a.Float(0), y1 = a.Float(1), x2 = a.Float(2), y2 = a.Float(3);
    result = (double)Math_PointDistance(x1, y1, x2, y2);
}

BUILTIN_ROUTINE(F_PointDistance3d) {
    BuiltinArgs a{argc, args};
    // The second point starts at argument 3. From (0, 0, 0) to (2, 3, 6) this gives sqrt(4 + 9 +
    // 36) = 7.
    float dx = a.Float(3) - a.Float(0), dy = a.Float(4) - a.Float(1), dz = a.Float(5) - a.Float(2);
    result = (double)std::sqrt(dx * dx + dy * dy + dz * dz);
}

template <bool y>
BUILTIN_ROUTINE(F_Lengthdir) {
    BuiltinArgs a{argc, args};
    float length = a.Float(0);
    float direction = a.Float(1);
    result = (double)(y ? Fast_LengthdirY(length, direction) : Fast_LengthdirX(length, direction));
}

BUILTIN_ROUTINE(F_DotProduct) {
    BuiltinArgs a{argc, args};
    double x1 = a.Real(0), y1 = a.Real(1), x2 = a.Real(2), y2 = a.Real(3);
    result = x1 * x2 + y1 * y2;
}

BUILTIN_ROUTINE(F_DotProduct3d) {
    BuiltinArgs a{argc, args};
    double x1 = a.Real(0), y1 = a.Real(1), z1 = a.Real(2), x2 = a.Real(3), y2 = a.Real(4), z2 = a.Real(5);
    result = x1 * x2 + y1 * y2 + z1 * z2;
}

BUILTIN_ROUTINE(F_DotProductNormalised) {
    BuiltinArgs a{argc, args};
    float x1 = a.Float(0), y1 = a.Float(1), x2 = a.Float(2), y2 = a.Float(3);
    // Dividing by both lengths leaves the cosine of the angle between the vectors: (3, 0) and (2,
    // 2) give 6 / (3 * 2.828), about 0.707. With a zero vector the division is 0 / 0 and the
    // result is NaN.
    float lengths = std::sqrt(x1 * x1 + y1 * y1) * std::sqrt(x2 * x2 + y2 * y2);
    result = (double)((x1 * x2 + y1 * y2) / lengths);
}

BUILTIN_ROUTINE(F_DotProduct3dNormalised) {
    BuiltinArgs a{argc, args};
    float x1 = a.Float(0), y1 = a.Float(1), z1 = a.Float(2), x2 = a.Float(3), y2 = a.Float(4), z2 = a.Float(5);
    float lengths = std::sqrt(x1 * x1 + y1 * y1 + z1 * z1) * std::sqrt(x2 * x2 + y2 * y2 + z2 * z2);
    result = (double)((x1 * x2 + y1 * y2 + z1 * z2) / lengths);
}

BUILTIN_ROUTINE(F_AngleDifference) {
    BuiltinArgs a{argc, args};
    float from = a.Float(0);
    result = (double)Math_AngleDifference(from, a.Float(1));
}

BUILTIN_ROUTINE(F_Random) {
    result = Fast_Random(BuiltinArgs{argc, args}.Real(0));
}

BUILTIN_ROUTINE(F_RandomRange) {
    BuiltinArgs a{argc, args};
    double from = a.Real(0);
    result = Fast_RandomRange(from, a.Real(1));
}

BUILTIN_ROUTINE(F_IRandom) {
    result = Fast_IRandom(BuiltinArgs{argc, args}.Int64(0));
}

BUILTIN_ROUTINE(F_IRandomRange) {
    BuiltinArgs a{argc, args};
    int64_t from = a.Int64(0);
    result = Fast_IRandomRange(from, a.Int64(1));
}

BUILTIN_ROUTINE(F_RandomSetSeed) {
    uint32_t seed = BuiltinArgs{argc, args}.Uint32(0);
    // Must come before Random_SetSeed, so that a locked generator keeps its seed.
    if (g_RandomSeedLocked) return Error_Report("The random number seed is set to be read-only");
    Random_SetSeed(seed);
    result = 0.0;
}

BUILTIN_ROUTINE(F_RandomGetSeed) { result = (double)Random_GetSeed(); }

BUILTIN_ROUTINE(F_Randomize) {
    // Math_Randomize does not look at the lock itself, so the check has to be made here.
    if (g_RandomSeedLocked) return Error_Report("The random number seed is set to be read-only");
    result = (double)Math_Randomize();
}

}  // namespace

// FindRoutine in math_module.cpp searches these rows by name, while kRows there sets the
// registration order and argument counts. Rows may therefore stand in any order here, but a name
// must match its kRows entry exactly. Alternative spellings such as randomise have rows of their
// own that share a routine.
const MathBuiltinRow g_MathNumberBuiltins[] = {
    {"random", F_Random}, {"random_range", F_RandomRange}, {"irandom", F_IRandom},
    {"irandom_range", F_IRandomRange}, {"random_set_seed", F_RandomSetSeed}, {"random_get_seed", F_RandomGetSeed},
    {"randomize", F_Randomize}, {"randomise", F_Randomize}, {"abs", F_Unary<Abs>}, {"round", F_Unary<Math_Round>},
    {"floor", F_Unary<Floor>}, {"ceil", F_Unary<Ceil>}, {"sign", F_Sign}, {"frac", F_Unary<Math_Frac>},
    {"sqrt", F_Sqrt}, {"sqr", F_Unary<Sqr>}, {"exp", F_Unary<Exp>}, {"ln", F_Unary<Ln>}, {"log2", F_Unary<Log2>},
    {"log10", F_Unary<Log10>}, {"sin", F_Unary<Sin>}, {"cos", F_Unary<Fast_Cos>}, {"tan", F_Unary<Tan>},
    {"arcsin", F_Inverse<false, false>}, {"arccos", F_Inverse<true, false>}, {"arctan", F_Unary<ArcTan>},
    {"arctan2", F_ArcTan2<false>}, {"dsin", F_Unary<DSin>}, {"dcos", F_Unary<DCos>}, {"dtan", F_Unary<DTan>},
    {"darcsin", F_Inverse<false, true>}, {"darccos", F_Inverse<true, true>}, {"darctan", F_Unary<DArcTan>},
    {"darctan2", F_ArcTan2<true>}, {"degtorad", F_Unary<Fast_DegToRad>}, {"radtodeg", F_Unary<RadToDeg>},
    {"power", F_Power}, {"logn", F_Logn}, {"min", F_Extreme<false>}, {"max", F_Extreme<true>}, {"mean", F_Mean},
    {"median", F_Median}, {"choose", F_Choose}, {"clamp", F_Clamp}, {"lerp", F_Lerp}, {"real", F_Real},
    {"bool", F_Bool}, {"int64", F_Int64}, {"ptr", F_Ptr},
    {"point_distance", F_PointDistance}, {"point_direction", F_PointDirection}, {"lengthdir_x", F_Lengthdir<false>},
    {"lengthdir_y", F_Lengthdir<true>}, {"point_distance_3d", F_PointDistance3d}, {"dot_product", F_DotProduct},
    {"dot_product_normalised", F_DotProductNormalised}, {"dot_product_normalized", F_DotProductNormalised},
    {"dot_product_3d", F_DotProduct3d}, {"dot_product_3d_normalised", F_DotProduct3dNormalised},
    {"dot_product_3d_normalized", F_DotProduct3dNormalised}, {"math_set_epsilon", F_MathSetEpsilon},
    {"math_get_epsilon", F_MathGetEpsilon}, {"angle_difference", F_AngleDifference},
};
// Exported because the header declares the array without a size, so other files cannot work out
// the count themselves.
const int g_MathNumberBuiltinCount = (int)(sizeof g_MathNumberBuiltins / sizeof g_MathNumberBuiltins[0]);
