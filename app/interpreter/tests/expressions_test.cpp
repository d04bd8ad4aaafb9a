// The parts of expression and condition evaluation that read nothing but
// their text: number reading of value texts, counting and compacting token
// cells, and the reduction passes of conditions made of numbers, including
// the texts no pass can reduce.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "app/interpreter/conditions.h"
#include "app/interpreter/expressions.h"
#include "runtime/core/value.h"

namespace {

TEST(StringIsReal, ReadsPlainNumbersAndEveryOtherTextAsZero) {
    const struct {
        const char* text;
        double number;
    } cases[] = {
        {"", 0}, {"0", 0}, {"12", 12}, {"-3.5", -3.5}, {"+5", 5}, {" 7", 7},
        // Without a point a number is read as far as it goes; with a point
        // no letter may follow.
        {"12abc", 12}, {"1.5abc", 0}, {"15e2", 1500}, {"1.5e3", 0}, {"1.2.3", 1.2}, {"3,5", 3},
        {"\"12\"", 0}, {"ciao", 0}, {"|not_set|", 0}, {"no var", 0}, {"abc1", 0}, {"- 5", 0},
        {"ref instance 100004", 100004}, {"0b101", 5}, {"inf", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(Expr_StringIsReal(std::string(c.text)), c.number) << c.text;
}

TEST(StringIsReal, TakesNumbersAsTheyAreAndNonFiniteOnesAsZero) {
    EXPECT_EQ(Expr_StringIsReal(RValue(2.5)), 2.5);
    EXPECT_EQ(Expr_StringIsReal(RValue(-7)), -7);
    EXPECT_EQ(Expr_StringIsReal(RValue(std::numeric_limits<double>::quiet_NaN())), 0);
    EXPECT_EQ(Expr_StringIsReal(RValue(std::numeric_limits<double>::infinity())), 0);
    RValue undefined;
    undefined.SetUndefinedNoRelease();
    EXPECT_EQ(Expr_StringIsReal(undefined), 0);
    EXPECT_EQ(Expr_StringIsReal(RValue(true)), 1);
}

TEST(NumberText, WholeNumbersAsDigitsOthersWithTwoDecimals) {
    EXPECT_EQ(Expr_NumberText(150), "150");
    EXPECT_EQ(Expr_NumberText(-3), "-3");
    EXPECT_EQ(Expr_NumberText(0.5), "0.50");
    EXPECT_EQ(Expr_NumberText(-0.03), "-0.03");
    EXPECT_EQ(Expr_NumberText(1.0 / 0.0), "inf");
}

TEST(TokenCells, CountPiecesOfTheJoinedTextAndDropEmptyCells) {
    const struct {
        std::vector<std::string> cells;
        int pieces;
    } cases[] = {
        {{"", "7", "", "", "", ""}, 1},
        {{"", "1", "+", "2", "*", "3"}, 5},
        // A negated operand after "+" carries its sign: three pieces.
        {{"", "3", "+", "-4", "", ""}, 3},
        // A trailing operator counts once more.
        {{"", "1", "+", "", "", ""}, 3},
        {{"", "2", "^-", "3"}, 3},
        {{}, 1},
    };
    for (const auto& c : cases) EXPECT_EQ(Expr_CountPieces(c.cells), c.pieces) << ::testing::PrintToString(c.cells);
    EXPECT_EQ(Expr_RemoveEmptyCells({"", "7", "", "+", "x"}), (std::vector<std::string>{"7", "+", "x"}));
}

// Condition texts as the front end makes them, reduced by one pass and to
// the end.
TEST(ConditionPasses, ReduceComparisonsNegationsAndLogicInTheirOrder) {
    const struct {
        const char* text;
        const char* onePass;
        const char* final;
    } cases[] = {
        {"1", "1", "1"},
        {"5", "1", "1"},
        {"0.4", "0", "0"},
        {"0.5", "1", "1"},
        {"0.499995", "1", "1"},
        {"0.49998", "0", "0"},
        {"5>3", "1", "1"},
        {"3#3", "1", "1"},
        {"3@2", "0", "0"},
        {"3ù2", "1", "1"},
        {"2=2.000001", "1", "1"},
        {"3<2", "0", "0"},
        // Logic letters work from left to right with equal rank.
        {"1o0e0", "0", "0"},
        {"0e1o1", "1", "1"},
        {"[1e0]o1", "0o1", "1"},
        // The "e" waits for the bracket; the "o" after it does not.
        {"[0]e1o1", "0e1", "0"},
        {"n1e1", "0", "0"},
        {"n[1e0]", "n0", "1"},
        {"5>3>1", "11", "1"},
        {"[5>3]", "1", "1"},
        {"1x1", "0", "0"},
        {"1x0", "1", "1"},
        {"[[1o0]e[0o0]]o0", "[1e0]o0", "0"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Cond_ReducePass(nullptr, nullptr, c.text), c.onePass) << c.text;
        EXPECT_EQ(Cond_Reduce(nullptr, nullptr, c.text), c.final) << c.text;
    }
}

// A text that a pass gives back unchanged would be passed over for ever:
// the reduction answers "error" instead.
TEST(ConditionPasses, ATextThatCannotReachATruthValueIsAnError) {
    for (const char* text : {"", "53e", "e1", "n", "[", "1e]", "o", "=", "1=", ">2", "1e[0", "n[", "1e"})
        EXPECT_EQ(Cond_Reduce(nullptr, nullptr, text), "error") << "[" << text << "]";
}

// Random texts over the letters and digits of conditions: every reduction
// ends, with "1", "0" or "error".
TEST(ConditionPasses, RandomTextsAlwaysEnd) {
    const std::string alphabet = "0123456789.-[]eoxn=><#@ ";
    std::mt19937 random(20261217);
    for (int round = 0; round < 3000; ++round) {
        std::string text;
        const int length = int(random() % 24);
        for (int i = 0; i < length; ++i) text += alphabet[random() % alphabet.size()];
        if (random() % 7 == 0) text += "ù";
        const std::string result = Cond_Reduce(nullptr, nullptr, text);
        EXPECT_TRUE(result == "1" || result == "0" || result == "error") << text << " -> " << result;
    }
}

// A chain of comparisons decided at once on its operands' values gives what
// the reduction of the same condition's text gives, whatever the numbers
// (at the tolerance's edge, negative, with ten decimals), the plain texts,
// the operators, the logic words and the "non" before a comparison.
TEST(ConditionAtOnce, DecidesChainsAsTheReductionDoes) {
    const std::vector<std::string> numbers = {"0",       "-0",      "3",      "-3",     "2.5",       "2.500001",
                                              "2.50002", "1000000", "0.0000001", "-2.4999999999", "123456789012"};
    const std::vector<std::string> texts = {"\"abc\"", "\"abd\"", "\"\"",      "\" a b \"",
                                            "\"5\"",   "\"ab c{\"", "\"città\"", "\"perché ù e o\""};
    const std::vector<std::string> numberOps = {"=", "==", "!=", ">", "<", ">=", "<="};
    const std::vector<std::string> textOps = {"=", "==", "!="};
    const std::vector<std::string> logic = {"e", "o", "o_esclusivamente"};
    // The letters the front end writes for the words, entry by entry.
    const auto letter = [](const std::string& entry) -> std::string {
        if (entry == "non") return "n";
        if (entry == "o_esclusivamente") return "x";
        if (entry == "==") return "=";
        if (entry == ">=") return "#";
        if (entry == "<=") return "@";
        if (entry == "!=") return "ù";
        return entry;
    };
    std::mt19937 random(20260611);
    const auto pick = [&](const std::vector<std::string>& from) { return from[random() % from.size()]; };
    for (int round = 0; round < 4000; ++round) {
        std::vector<std::string> tb(1);
        const int comparisons = 1 + int(random() % 4);
        for (int k = 0; k < comparisons; ++k) {
            if (k > 0) tb.push_back(pick(logic));
            if (random() % 4 == 0) tb.push_back("non");
            const bool text = random() % 3 == 0;
            const std::vector<std::string>& values = text ? texts : numbers;
            tb.push_back(pick(values));
            tb.push_back(pick(text ? textOps : numberOps));
            tb.push_back(random() % 3 == 0 ? tb[tb.size() - 2] : pick(values));
        }
        std::string reduced;
        for (size_t i = 1; i < tb.size(); ++i) reduced += letter(tb[i]);
        bool holds = false;
        ASSERT_TRUE(Cond_DecideAtOnce(tb, &holds)) << ::testing::PrintToString(tb);
        EXPECT_EQ(holds ? "1" : "0", Cond_Reduce(nullptr, nullptr, reduced)) << ::testing::PrintToString(tb);
    }
    // What the reduction reads in its own way is left to it.
    const std::vector<std::vector<std::string>> undecided = {
        {"", "\"abc\"", "=", "5"},          {"", "\"abc\"", "<", "\"abd\""}, {"", "3", ">"},
        {"", "3", ">", "2", "e"},            {"", "3", ">", "!", "1"},       {"", "non", "non", "3", ">", "2"},
        {"", "3", "#", "2"},                 {"", "|not_set|", "=", "0"},    {"", "3", ">", "2", "e", "1"},
        {"", "[3", ">", "2]"},               {"", "5"},
        {"", "\"§CRIPTO§abc\"", "=", "\"abc\""},
    };
    for (const auto& tb : undecided) {
        bool holds = false;
        EXPECT_FALSE(Cond_DecideAtOnce(tb, &holds)) << ::testing::PrintToString(tb);
    }
}

}  // namespace
