/*
 * Calls the maths builtins by name and compares their results, error messages and result kinds
 * with fixed expectations. Most tests are tables of a name, arguments and an expected value, run
 * through the Number, Text and Error helpers of the base fixture. The random test also runs the
 * direct Fast_ functions from the same seed and demands identical draws. Epsilon and the seed lock
 * are globals that tests change, so the fixture resets them after each test.
 */
#include <cmath>
#include <string>
#include <vector>

#include "runtime/core/compare.h"
#include "runtime/core/random.h"
#include "runtime/lib/math_ops.h"
#include "runtime/lib/tests/lib_fixture.h"

namespace {

class MathBuiltins : public LibTest {
protected:
    void TearDown() override {
        // Both values outlive a test. A lock left on would make random_set_seed raise in a later
        // test, and a changed epsilon would carry over too.
        g_MathEpsilon = 0.00001;
        g_RandomSeedLocked = false;
        LibTest::TearDown();
    }
};

TEST_F(MathBuiltins, NumbersRoundAndMeasure) {
    // Rows worth knowing: round sends ties to the even neighbour (2.5 to 2, 3.5 to 4); median of
    // 1, 3, 5, 7 takes the upper middle, 5; clamp with swapped bounds ends at the last one, 0.
    // Directions treat y as growing downwards, so a point 10 below is at 270 degrees. For
    // angle_difference, 10 - 350 = -340 wraps to 20.
    struct Case {
        const char* name;
        std::vector<RValue> args;
        double expected;
    } cases[] = {
        {"round", {RValue(2.5)}, 2},
        {"round", {RValue(3.5)}, 4},
        {"round", {RValue(-2.5)}, -2},
        {"sign", {RValue(NAN)}, -1},
        {"sign", {RValue(0.0)}, 0},
        {"frac", {RValue(-1.25)}, -0.25},
        {"median", {RValue(1), RValue(5), RValue(3), RValue(7)}, 5},
        {"median", {}, 0},
        {"mean", {RValue(1), RValue(2)}, 1.5},
        {"clamp", {RValue(5), RValue(10), RValue(0)}, 0},
        {"lerp", {RValue(0), RValue(10), RValue(1.5)}, 15},
        {"real", {Str("12abc")}, 12},
        {"real", {Str("0b101")}, 5},
        {"point_direction", {RValue(0), RValue(0), RValue(0), RValue(10)}, 270},
        {"point_direction", {RValue(0), RValue(0), RValue(10), RValue(0)}, 0},
        {"point_direction", {RValue(0), RValue(0), RValue(-10), RValue(0)}, 180},
        {"point_direction", {RValue(0), RValue(0), RValue(0), RValue(-10)}, 90},
        {"point_distance", {RValue(0), RValue(0), RValue(3), RValue(4)}, 5},
        {"lengthdir_x", {RValue(10), RValue(90)}, 0},
        {"lengthdir_y", {RValue(10), RValue(90)}, -10},
        {"angle_difference", {RValue(10), RValue(350)}, 20},
        {"angle_difference", {RValue(350), RValue(10)}, -20},
        {"arccos", {RValue(1.000001)}, 0},
        {"logn", {RValue(2), RValue(8)}, 3},
        {"dot_product", {RValue(1), RValue(2), RValue(3), RValue(4)}, 11},
        {"ord", {Str("\xE2\x82\xAC")}, 8364},
    };
    for (Case& c : cases) EXPECT_NEAR(Number(c.name, c.args), c.expected, 1e-6) << c.name;
    // Kept out of the table because NaN fails a nearness check even against itself.
    EXPECT_TRUE(std::isnan(Number("round", {RValue(NAN)})));
}

TEST_F(MathBuiltins, ErrorsInTheirOwnWords) {
    // The text must match exactly, including that darcsin reports itself as arcsin(). An input of
    // 1.1 raises for arccos, while 1.000001 in the table above is close enough to 1 to give 0.
    struct Case {
        const char* name;
        std::vector<RValue> args;
        const char* message;
    } cases[] = {
        {"sqrt", {RValue(-1)}, "Cannot apply sqrt to negative number."},
        {"sqrt", {RValue(NAN)}, "Cannot apply sqrt to NaN"},
        {"arccos", {RValue(1.1)}, "Error in function arccos()."},
        {"darcsin", {RValue(-2)}, "Error in function arcsin()."},
        {"real", {Str("")}, "unable to convert string \"\" to number"},
    };
    for (Case& c : cases) EXPECT_EQ(Error(c.name, c.args), c.message) << c.name;
    g_RandomSeedLocked = true;
    EXPECT_EQ(Error("random_set_seed", {RValue(1)}), "The random number seed is set to be read-only");
    EXPECT_EQ(Error("randomize", {}), "The random number seed is set to be read-only");
}

TEST_F(MathBuiltins, MinMaxKeepTheWinningValue) {
    // The strings are compared as numbers: as text "3" would beat "10". The winner is returned as
    // it was passed, still a string.
    RValue r = Call("max", {Str("3"), Str("10")});
    ASSERT_EQ(r.Kind(), VALUE_STRING);
    EXPECT_STREQ(r.CStrOrEmpty(), "10");
    EXPECT_EQ(Number("min", {RValue(2), RValue(1), RValue(1)}), 1);
    EXPECT_EQ(Number("max", {}), 0);
}

TEST_F(MathBuiltins, EpsilonAndConversions) {
    // Zero is lifted to the smallest epsilon, 1e-11. The following call with 1 leaves that value
    // in place, so 1 is ignored and not clamped.
    Call("math_set_epsilon", {RValue(0)});
    EXPECT_EQ(g_MathEpsilon, 1e-11);
    Call("math_set_epsilon", {RValue(1)});
    EXPECT_EQ(g_MathEpsilon, 1e-11);
    EXPECT_EQ(Number("math_get_epsilon", {}), 1e-11);
    EXPECT_EQ(Call("bool", {RValue(0.7)}).Kind(), VALUE_BOOL);
    EXPECT_EQ(Call("int64", {RValue(3.9)}).Kind(), VALUE_INT64);
    EXPECT_EQ(Call("int64", {RValue(3.9)}).v64, 3);
    EXPECT_EQ(Call("ptr", {RValue(0)}).Kind(), VALUE_PTR);
}

TEST_F(MathBuiltins, RandomDrawsMatchTheFastPaths) {
    Call("random_set_seed", {RValue(1234)});
    EXPECT_EQ(Number("random_get_seed", {}), 1234);
    std::vector<double> builtin;
    // Odd steps ask for irandom(-3), which must fall in -3 to 0, and even steps for irandom(6), in
    // 0 to 6.
    for (int i = 0; i < 20; ++i) builtin.push_back(Number("irandom", {RValue(i % 2 ? -3 : 6)}));
    builtin.push_back(Number("irandom_range", {RValue(5), RValue(2)}));
    builtin.push_back(Number("random_range", {RValue(1), RValue(2)}));
    // The second run starts from the same seed and must repeat the calls in the same order, since
    // a draw depends on those before it. Adding a draw to one run means adding it to the other.
    Random_SetSeed(1234);
    std::vector<double> fast;
    for (int i = 0; i < 20; ++i) fast.push_back(Fast_IRandom(i % 2 ? -3 : 6));
    fast.push_back(Fast_IRandomRange(5, 2));
    fast.push_back(Fast_RandomRange(1, 2));
    // An exact comparison without tolerance: the two paths must produce the same doubles.
    EXPECT_EQ(builtin, fast);
    for (int i = 0; i < 20; ++i) {
        double v = builtin[(size_t)i];
        if (i % 2)
            EXPECT_TRUE(v >= -3 && v <= 0) << v;
        else
            EXPECT_TRUE(v >= 0 && v <= 6) << v;
    }
    // Entry 20 is the irandom_range(5, 2) draw; reversed bounds still give a value from 2 to 5.
    EXPECT_TRUE(builtin[20] >= 2 && builtin[20] <= 5);
    RValue none;
    EXPECT_EQ(Fast_Choose(none, 0, nullptr).val, 0);
    // Exact on purpose. A plain cosine of 90 degrees leaves a tiny remainder, which must not show
    // in the result.
    EXPECT_EQ(Fast_LengthdirX(10, 90), 0.0f);
    EXPECT_EQ(Fast_LengthdirY(10, 90), -10.0f);
}

TEST_F(MathBuiltins, CharactersEncode) {
    EXPECT_EQ(Text("chr", {RValue(0x20AC)}), "\xE2\x82\xAC");
    // A negative code still encodes, as four bytes, and does not raise.
    EXPECT_EQ(Text("chr", {RValue(-1)}).size(), 4u);
    EXPECT_EQ(Text("ansi_char", {RValue(65)}), "A");
}

}  // namespace
