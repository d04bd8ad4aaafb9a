/*
 * Does the arithmetic behind the maths builtins, working on plain numbers, with choose, max and
 * min handling script values through pointers. The integer draws go through Random_Below, and the
 * real ones scale Random_Real. All of them advance one shared generator, which Math_Randomize
 * reseeds. The seed lock is only stored here; callers must test it before they reseed.
 */
#include "runtime/lib/math_ops.h"

#include <chrono>
#include <cmath>
#include <cstdlib>

#include "runtime/core/compare.h"
#include "runtime/core/random.h"
#include "runtime/core/timing.h"
#include "runtime/core/value.h"
#include "runtime/script/arg_getters.h"

bool g_RandomSeedLocked = false;

namespace {

constexpr float kPiF = 3.1415927f;

// Values within 0.0001 of an integer become that integer, so right angles give
// exact zeros.
float Snap(float value) {
    float whole;
    float fraction = std::modf(value, &whole);
    return std::fabs(fraction) < 0.0001f ? whole : value;
}

}  // namespace

// n must not be 0, since its magnitude is the divisor; the callers here step one away from zero
// first. The magnitude is taken in unsigned arithmetic so that the lowest int64 value does not
// overflow. For 5 the result is 0 to 4, for -5 it is -4 to 0.
int64_t Random_Below(int64_t n) {
    // The two draws are separate statements so that the low word is sure to be drawn first; a
    // given seed then gives the same sequence.
    uint64_t low = Random_Next32();
    uint64_t high = Random_Next32();
    int64_t drawn = (int64_t)(((high << 32) | low) & 0x7FFFFFFFFFFFFFFFull);
    uint64_t magnitude = n < 0 ? (uint64_t)0 - (uint64_t)n : (uint64_t)n;
    int64_t r = (int64_t)((uint64_t)drawn % magnitude);
    return n < 0 ? -r : r;
}

double Fast_Abs(double x) { return std::fabs(x); }
// NaN fails both tests and gives -1.
double Fast_Sign(double x) { return x > 0 ? 1.0 : x == 0 ? 0.0 : -1.0; }
double Fast_Cos(double x) { return std::cos(x); }
double Fast_DegToRad(double degrees) { return degrees * 3.141592653589793 / 180.0; }

float Fast_PointDirection(float x1, float y1, float x2, float y2) {
    float dx = x2 - x1;
    float dy = y2 - y1;
    // Directions run counterclockwise with y growing downward, so straight down is 270. From (0,
    // 0) to (1, 1) atan2 gives 45 and the result is 315. Identical points give 0.
    if (dx == 0) return dy > 0 ? 270.0f : dy < 0 ? 90.0f : 0.0f;
    float a = std::atan2(dy, dx) * 180.0f / kPiF;
    return a <= 0 ? -a : 360.0f - a;
}

float Fast_LengthdirX(float length, float direction) {
    return Snap(length * std::cos(direction * kPiF / 180.0f));
}

float Fast_LengthdirY(float length, float direction) {
    return Snap(-(length * std::sin(direction * kPiF / 180.0f)));
}

double Fast_Random(double x) { return x * Random_Real(1.0); }

double Fast_RandomRange(double a, double b) { return std::fmin(a, b) + Random_Real(1.0) * std::fabs(b - a); }

// The step away from zero makes n itself a possible result: 3 draws from 0 to 3, and -3 from -3 to
// 0.
double Fast_IRandom(int64_t n) { return (double)Random_Below(n >= 0 ? n + 1 : n - 1); }

double Fast_IRandomRange(int64_t a, int64_t b) {
    // The bounds may come in either order and both can be drawn: 5 and 2 give low 2 and span 3, so
    // the result is 2 to 5.
    int64_t low = a < b ? a : b;
    int64_t span = a < b ? b - a : a - b;
    return (double)(Random_Below(span + 1) + low);
}

RValue& Fast_Choose(RValue& result, int argc, RValue** args) {
    if (argc <= 0) {
        result = 0.0;
        return result;
    }
    uint32_t i = Random_IntBelow(argc);
    if (i > (uint32_t)argc - 1) i = (uint32_t)argc - 1;
    RValue_Copy(&result, args[i]);
    return result;
}

namespace {

RValue& PickExtreme(RValue& result, int argc, RValue** args, bool larger) {
    if (argc <= 0) {
        result = 0.0;
        return result;
    }
    int best = 0;
    double bestValue = QVGetReal(args[0], 0);
    for (int i = 1; i < argc; ++i) {
        double v = QVGetReal(args[i], 0);
        if (larger ? v > bestValue : v < bestValue) {
            best = i;
            bestValue = v;
        }
    }
    RValue_Copy(&result, args[best]);
    return result;
}

}  // namespace

RValue& Fast_Max(RValue& result, int argc, RValue** args) { return PickExtreme(result, argc, args, true); }
RValue& Fast_Min(RValue& result, int argc, RValue** args) { return PickExtreme(result, argc, args, false); }

double Math_Round(double x) {
    if (!std::isfinite(x)) return x;
    // Beyond 2^63 every double is already an integer.
    if (std::fabs(x) >= 9223372036854775808.0) return x;
    // Under the default rounding mode halves go to the even neighbour: 2.5 gives 2 and 3.5 gives
    // 4.
    return (double)std::llrint(x);
}

double Math_Frac(double x) { return x - std::trunc(x); }

float Math_PointDistance(float x1, float y1, float x2, float y2) {
    float dx = x2 - x1;
    float dy = y2 - y1;
    return std::sqrt(dx * dx + dy * dy);
}

float Math_AngleDifference(float a, float b) {
    // Adding 540 keeps the outer remainder positive, and the result lies from -180 up to but not
    // including 180. For 10 and 350: -340 + 540 = 200, less 180 is 20.
    return std::fmod(std::fmod(a - b, 360.0f) + 540.0f, 360.0f) - 180.0f;
}

double Math_Median(double* numbers, int count) {
    if (count <= 0) return 0;
    std::qsort(numbers, (size_t)count, sizeof(double), [](const void* a, const void* b) {
        double d = *(const double*)a - *(const double*)b;
        return d < 0 ? -1 : d > 0 ? 1 : (d == 0 ? 0 : 1);
    });
    return numbers[count / 2];
}

bool Math_SetEpsilon(double e) {
    if (!(e >= 0 && e < 1)) return false;
    // Zero is accepted but stored as 1e-11, so the epsilon is never 0 after a successful call.
    g_MathEpsilon = e == 0 ? 1e-11 : e;
    return true;
}

uint32_t Math_Randomize() {
    // Read once, on the first call; later calls differ only through Timing_Now.
    static const int64_t clockStart = std::chrono::duration_cast<std::chrono::microseconds>(
                                          std::chrono::system_clock::now().time_since_epoch())
                                          .count();
    uint64_t t = (uint64_t)(Timing_Now() + clockStart);
    uint32_t seed = (uint32_t)((t >> 32) + t) ^ (uint32_t)((t >> 16) & 0xFFFF) ^ (uint32_t)(t << 16);
    Random_SetSeed(seed);
    return seed;
}
