/*
 * Runs pairs of values through RValue_Compare and checks the integer it returns, then the errors
 * it reports, then the comparison operators built on it. The result is 0 for equal, -1 or 1
 * otherwise, and -2 for undefined against a number, which has no order. The last argument selects
 * ordering or equality mode; in the tested pairs it changes which errors are reported, not the
 * result. The fixture captures reports for ReportedBy, and ErrorSuppressScope silences them where
 * just the number matters.
 */
#include <cmath>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "runtime/core/array.h"
#include "runtime/core/compare.h"
#include "runtime/core/operators.h"
#include "raise_capture.h"
#include "value_fixtures.h"

namespace {

const double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// A new fixture is built for each test, so one test's captured reports do not reach the next.
class Compare : public ::testing::Test {
protected:
    RaiseCaptureScope capture;
};

TEST_F(Compare, PairsOfKinds) {
    // Two empty records told apart by address alone. They are declared before the values that
    // point at them, so they outlive those values and the copies in the table.
    RValueArray one{}, other{};
    // `missing` has the string kind but no text record. It compares equal to an empty text, yet
    // gives 1 against "a" from either side.
    RValue s5 = MakeString("5"), five = MakeString("five"), empty = MakeString(""), missing = MakeValue(VALUE_STRING);
    RValue arr = MakeValue(VALUE_ARRAY), arr2 = MakeValue(VALUE_ARRAY), noArr = MakeValue(VALUE_ARRAY);
    arr.pArray = &one;
    arr2.pArray = &other;
    RValue undef = MakeValue(VALUE_UNDEFINED), null = MakeValue(VALUE_NULL);
    RValue low = MakeValue(VALUE_PTR, 0x1000), high = MakeValue(VALUE_PTR, 0x2000);
    struct Row {
        const char* what;
        RValue left, right;
        // A 1 does not always mean "greater": null against null and two different arrays give it
        // too, and int32 against ref gives 1 in both orders. Pointers come out reversed, with
        // 0x1000 against 0x2000 giving 1. In the row with 16777217, which is 2^24 + 1, single
        // precision rounds the number to 16777216, hence 0.
        int expected;
    } rows[] = {
        {"0.1 + 0.2 vs 0.3", RValue(0.1 + 0.2), RValue(0.3), 0},
        {"1 vs 2", RValue(1), RValue(2), -1},
        {"NaN vs 1", RValue(kNaN), RValue(1), 1},
        {"inf vs inf", RValue(kInf), RValue(kInf), 0},
        {"inf vs -inf", RValue(kInf), RValue(-kInf), 1},
        {"bool vs number", MakeBool(1), RValue(1.000001), 0},
        {"int32 16777217 vs 16777216", MakeInt32(16777217), RValue(16777216.0), 0},
        {"number vs ref index", RValue(3), MakeRef(0x1000001, 4), -1},
        {"number vs int64", RValue(4.5), RValue((int64_t)4), 1},
        {"bool vs int32", MakeBool(1.9), MakeInt32(1), 0},
        {"int64 vs bool", RValue((int64_t)-1), MakeBool(0), -1},
        {"int32 vs int32", MakeInt32(-3), MakeInt32(2), -1},
        {"int32 vs int64", MakeInt32(-1), RValue((int64_t)1 << 40), -1},
        {"ref vs int64", MakeRef(0x1000001, 7), RValue((int64_t)7), 0},
        {"ref vs ref same index other type", MakeRef(0x1000001, 7), MakeRef(0x1000002, 7), -1},
        {"ref vs ref", MakeRef(0x1000001, 7), MakeRef(0x1000001, 7), 0},
        {"int32 vs ref", MakeInt32(7), MakeRef(0x1000001, 7), 1},
        {"ref vs int32", MakeRef(0x1000001, 7), MakeInt32(7), 1},
        {"strings", MakeString("abc"), MakeString("abd"), -1},
        {"unsigned bytes", MakeString("\xC3"), MakeString("a"), 1},
        {"prefix", MakeString("ab"), MakeString("a"), 1},
        {"missing vs empty", missing, empty, 0},
        {"missing vs text", missing, MakeString("a"), 1},
        {"text vs missing", MakeString("a"), missing, 1},
        {"number vs digit string", RValue(5), s5, 0},
        {"string vs number", s5, RValue(6), -1},
        {"number vs word", RValue(5), five, 1},
        {"bool vs TRUE", MakeBool(1), MakeString("TRUE"), 0},
        {"false string vs bool", MakeString("false"), MakeBool(1), -1},
        {"int32 vs binary string", MakeInt32(5), MakeString("0b101"), 0},
        {"string vs int64", MakeString("10"), RValue((int64_t)9), 1},
        {"array vs itself", arr, arr, 0},
        {"two arrays", arr, arr2, 1},
        {"two recordless arrays", noArr, noArr, 1},
        {"array vs undefined", arr, undef, 1},
        {"recordless array vs undefined", undef, noArr, 0},
        {"array vs string", arr, s5, 1},
        {"undefined vs undefined", undef, undef, 0},
        {"undefined vs 0", undef, RValue(0), -2},
        {"0 vs undefined", RValue(0), undef, -2},
        {"pointers, lower left", low, high, 1},
        {"pointers, higher left", high, low, -1},
        {"null vs null", null, null, 1},
        {"number vs null", RValue(1), null, -1},
        {"string vs undefined", s5, undef, 1},
        {"number vs vec3", RValue(1), MakeValue(VALUE_VEC3), -1},
        {"unset vs string", MakeValue(VALUE_UNSET), s5, 1},
        {"kind word with upper bits", MakeValue(0x3000000 | VALUE_INT32, 2), MakeInt32(2), 0},
    };
    for (Row& row : rows) {
        // 99 is expected by no row, so a result that was not assigned would show up.
        int equality = 99, ordering = 99;
        {
            // Several rows, such as 5 against "five", report an error in ordering mode. This table
            // checks results alone, so reports are silenced for the two calls.
            ErrorSuppressScope quiet;
            equality = RValue_Compare(&row.left, &row.right, g_MathEpsilon, false);
            ordering = RValue_Compare(&row.left, &row.right, g_MathEpsilon, true);
        }
        EXPECT_EQ(equality, row.expected) << row.what;
        EXPECT_EQ(ordering, row.expected) << row.what;
    }
}

TEST_F(Compare, EpsilonZeroMakesNaNEqual) {
    RValue nan(kNaN), one(1);
    // With epsilon 0 a NaN equals 1 from both sides, whereas g_MathEpsilon makes the same pair
    // unequal.
    EXPECT_EQ(RValue_Compare(&nan, &one, 0.0, false), 0);
    EXPECT_EQ(RValue_Compare(&one, &nan, 0.0, false), 0);
    EXPECT_EQ(RValue_Compare(&nan, &one, g_MathEpsilon, false), 1);
    RValue a(1.0), b(1.000001);
    // Ordinary numbers are still told apart at epsilon 0: 1.0 is below 1.000001. The difference of
    // 0.000001 vanishes once epsilon is 0.01.
    EXPECT_EQ(RValue_Compare(&a, &b, 0.0, false), -1);
    EXPECT_EQ(RValue_Compare(&a, &b, 0.01, false), 0);
}

TEST_F(Compare, ErrorsOnlyWhereTheModeReports) {
    RValue five = MakeString("five"), yes = MakeString("yes"), word = MakeString("x");
    RValue arr = MakeValue(VALUE_ARRAY), unset = MakeValue(VALUE_UNSET);
    struct Row {
        RValue left, right;
        // The target named in a conversion message follows the other operand: float for a number,
        // bool for a bool, and int64 for both int32 and int64.
        const char* orderingError;
        const char* equalityError;
    } rows[] = {
        {RValue(5), five, "unable to convert string \"five\" to float", ""},
        {MakeBool(1), yes, "unable to convert string \"yes\" to bool", ""},
        {MakeInt32(1), word, "unable to convert string \"x\" to int64", ""},
        {word, RValue((int64_t)1), "unable to convert string \"x\" to int64", ""},
        {arr, RValue(1), "Illegal array use", ""},
        {MakeValue(VALUE_STRUCT), arr, "Illegal array use", ""},
        {unset, RValue(1), "Cannot compare unset variables", "Cannot compare unset variables"},
        {arr, unset, "Cannot compare unset variables", "Cannot compare unset variables"},
        {unset, unset, "Cannot compare unset variables", "Cannot compare unset variables"},
    };
    for (Row& row : rows) {
        EXPECT_EQ(ReportedBy([&] { RValue_Compare(&row.left, &row.right, g_MathEpsilon, true); }), row.orderingError);
        EXPECT_EQ(ReportedBy([&] { RValue_Compare(&row.left, &row.right, g_MathEpsilon, false); }), row.equalityError);
    }
    // Unset values are reported in equality mode as well, so the scope is needed even here. Once
    // the report returns, the result is 0.
    ErrorSuppressScope quiet;
    EXPECT_EQ(RValue_Compare(&unset, &unset, g_MathEpsilon, false), 0);
}

TEST_F(Compare, OperatorsReadTheResult) {
    RValue undef = MakeValue(VALUE_UNDEFINED), zero(0), one(1), five = MakeString("5");
    // The comparison gives -2 here, so the operators must look for exact results. Testing for
    // "below 0" would make undefined less than 0.
    EXPECT_FALSE(undef == zero);
    EXPECT_TRUE(undef != zero);
    EXPECT_FALSE(undef < zero);
    EXPECT_FALSE(undef <= zero);
    EXPECT_FALSE(undef > zero);
    EXPECT_FALSE(undef >= zero);
    EXPECT_TRUE(undef == undef);
    RValue null = MakeValue(VALUE_NULL);
    // Follows from the result 1 for null against null, while undefined against undefined gives 0
    // and is equal.
    EXPECT_FALSE(null == null);
    EXPECT_TRUE(zero < one && zero <= one && one > zero && one >= zero && zero <= zero && zero >= zero);
    EXPECT_TRUE(five == 5);
    EXPECT_TRUE(five < 6.5);
    EXPECT_TRUE(one >= 1.0);
    EXPECT_TRUE(MakeString("") == MakeValue(VALUE_STRING));
    // Two texts are compared byte by byte, so "five" is not converted to a number and no
    // conversion error can arise.
    EXPECT_EQ(ReportedBy([&] { (void)(five < MakeString("five")); }), "");
    RValue word = MakeString("five");
    EXPECT_EQ(ReportedBy([&] { (void)(word == 5); }), "");
    // Ordering operators use the reporting mode, so the failed conversion of "five" surfaces here,
    // unlike with == on the same operands.
    EXPECT_EQ(ReportedBy([&] { (void)(word < 5); }), "unable to convert string \"five\" to float");
}

}  // namespace
