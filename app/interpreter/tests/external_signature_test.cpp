// The signature grammar of "importa funzione esterna": what call name,
// labels, defaults and kinds a signature text gives.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/interpreter/families/external/external_declarations.h"

namespace {

struct Argument {
    std::string label, defaultText;
    bool text;
};

struct Case {
    const char* signature;
    std::string callName;
    std::vector<Argument> arguments;
};

TEST(ExternalSignature, PartsPairIntoLabelsDefaultsAndKinds) {
    const Case cases[] = {
        // The worked example: a number and a text argument.
        {"ottieni somma --> (A: 0 ) (B: 'ciao' )", "ottieni_somma", {{"(A:", "0", false}, {"(B:", "\"ciao\"", true}}},
        // ")" right after a value is a part of its own, and shifts the pairs.
        {"f --> (A: 0)(B: 0)", "f", {{"(A:", "0", false}, {")", "(B:", false}, {"0", ")", false}}},
        {"f --> (A: 0 ) (B: 0 )", "f", {{"(A:", "0", false}, {"(B:", "0", false}}},
        // Inner blanks: "_" in a number default and a label, kept in a text.
        {"f --> (A: 1 000 )", "f", {{"(A:", "1_000", false}}},
        {"f --> (PRIMO NUMERO: 0 )", "f", {{"(PRIMO_NUMERO:", "0", false}}},
        {"f --> (B: 'buon giorno' )", "f", {{"(B:", "\"buon giorno\"", true}}},
        // A name alone, and no arrow at all.
        {"saluta", "saluta", {}},
        {"ottieni doppio (X: 0 )", "ottieni_doppio", {{"(X:", "0", false}}},
        // Nothing after the colon, and a default right after it.
        {"f --> (A: 0 ) (B: )", "f", {{"(A:", "0", false}, {"(B:", "(", false}}},
        {"f --> (A:0 )", "f", {{"(A:", "(0", false}}},
        // A text default of one quote is no text.
        {"f --> (A: 'x )", "f", {{"(A:", "\"x", false}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.signature);
        const ExternalSignature parsed = External_ParseSignature(c.signature);
        EXPECT_EQ(parsed.callName, c.callName);
        ASSERT_EQ(parsed.arguments.size(), c.arguments.size());
        for (size_t k = 0; k < c.arguments.size(); ++k) {
            EXPECT_EQ(parsed.arguments[k].label, c.arguments[k].label) << k;
            EXPECT_EQ(parsed.arguments[k].defaultText, c.arguments[k].defaultText) << k;
            EXPECT_EQ(parsed.arguments[k].text, c.arguments[k].text) << k;
        }
    }
}

// Eleven arguments are all read: the declaration keeps their count, and the
// call family, seeing more than ten, calls nothing.
TEST(ExternalSignature, MoreThanTenArgumentsAreAllCounted) {
    std::string signature = "ottieni molti -->";
    for (int k = 1; k <= 11; ++k) signature += " (V" + std::to_string(k) + ": " + std::to_string(k) + " )";
    const ExternalSignature parsed = External_ParseSignature(signature);
    ASSERT_EQ(parsed.arguments.size(), 11u);
    EXPECT_EQ(parsed.arguments[10].label, "(V11:");
    EXPECT_EQ(parsed.arguments[10].defaultText, "11");
}

}  // namespace
