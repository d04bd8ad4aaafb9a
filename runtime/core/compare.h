// The one comparison of script values. Every comparison of the runtime, the
// interpreter and compiled code goes through RValue_Compare.
//
// Results: 0 equal, -1 less, 1 greater (or unequal where no order exists),
// -2 not comparable. The ordering mode (<, <=, >, >=) reports conversion
// failures and "Illegal array use"; the equality mode (==, !=) does not. The
// mode never changes the result.
#pragma once

struct RValue;

enum : int {
    COMPARE_LESS = -1,
    COMPARE_EQUAL = 0,
    COMPARE_GREATER = 1,
    COMPARE_INCOMPARABLE = -2,
};

// Numbers closer than this compare equal; math_set_epsilon sets it.
extern double g_MathEpsilon;

int RValue_Compare(const RValue* left, const RValue* right, double epsilon, bool ordering);
