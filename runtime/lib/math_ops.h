// Number operations of the maths builtins and the compiled code's fast paths.
// The geometry operations compute in single precision (pi as the float
// 3.1415927) and widen the result; that is part of their definition, so the
// builtins and the fast paths give the same numbers.
#pragma once

#include <cstdint>

struct RValue;

// Set while another owner (a rollback session) holds the generator.
extern bool g_RandomSeedLocked;

// A 63-bit draw from two outputs (low word first) modulo |n|, with n's sign.
int64_t Random_Below(int64_t n);

double Fast_Abs(double x);
double Fast_Sign(double x);
double Fast_Cos(double x);
double Fast_DegToRad(double degrees);
float Fast_PointDirection(float x1, float y1, float x2, float y2);
float Fast_LengthdirX(float length, float direction);
float Fast_LengthdirY(float length, float direction);
double Fast_Random(double x);
double Fast_RandomRange(double a, double b);
double Fast_IRandom(int64_t n);
double Fast_IRandomRange(int64_t a, int64_t b);
RValue& Fast_Choose(RValue& result, int argc, RValue** args);
RValue& Fast_Max(RValue& result, int argc, RValue** args);
RValue& Fast_Min(RValue& result, int argc, RValue** args);

double Math_Round(double x);
double Math_Frac(double x);
float Math_PointDistance(float x1, float y1, float x2, float y2);
float Math_AngleDifference(float a, float b);
// The median of the numbers: the upper middle one for an even count; 0 for none.
double Math_Median(double* numbers, int count);
// False (nothing stored) for a value outside 0 <= e < 1.
bool Math_SetEpsilon(double e);
// The seed randomize would use now; also seeds the generator.
uint32_t Math_Randomize();
