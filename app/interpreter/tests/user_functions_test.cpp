// User-defined functions expanded by the source tokenizer: programs in, the
// program's tokens (after the window header) and the collected records out.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/interpreter/tokenizer.h"
#include "app/interpreter/user_functions.h"

namespace {

using Tokens = std::vector<std::string>;

// Carries one tokenizer run back to a test from two places: the pass record and the text size are
// taken inside the hand-off, while the words are still being prepared, and the program is cut from
// the finished token list afterwards. A test can therefore check the records and the resulting
// tokens of the same run.
struct Expanded {
    // Stays empty when the run returns 15 tokens or fewer, so a program that yields nothing shows
    // up as a mismatch with the expected tokens.
    Tokens program;  // the tokens after the window header, without the end marker
    UserFunctionPass pass;
    // Size of the whole source text once the calls in it are expanded; it stays 0 if the tokenizer
    // never reaches the hand-off.
    size_t messageSize = 0;
};

// Lines joined with "#", as the run controller reads them.
Expanded Expand(const std::vector<std::string>& lines) {
    // Every line gets a "#" after it, the last one included, so {"INIZIA", "w = 1"} is read as
    // "INIZIA#w = 1#".
    std::string text;
    for (const std::string& line : lines) text += line + "#";
    Expanded out;
    TokenizerHandOffs handOffs;
    // The hook captures by reference, so it fills the local result during the tokenizer's run;
    // both parameters are the tokenizer's own objects, and the expansion changes them in place.
    handOffs.userFunctions = [&](std::string& message, std::vector<std::string>& words) {
        out.pass = UserFunctions_Expand(message, words);
        // Read after the expansion, because the same string holds the unexpanded source before
        // that call.
        out.messageSize = message.size();
    };
    TokenizerResult run = Tokenizer_Run(text, handOffs);
    // Drops 13 tokens in front and 2 at the end. The size test comes first because with fewer than
    // 15 tokens the start would lie past the end; with 16, exactly one token is kept.
    if (run.tok.size() > 15) out.program.assign(run.tok.begin() + 13, run.tok.end() - 2);
    return out;
}

// What the "argomenti" line of the first test turns into: a single quoted token holding each label
// with its default, spaced out. It appears once per expanded call, since the line belongs to the
// body that is copied.
const std::string kDefaults = "\" -->/carriage_return/ (B:  1 ) (H:  2 ) \"";

// Traces two calls of one body. The first gives only H, so B takes its default 1 and the formula
// becomes 1*5+1; the second gives both, so it becomes 3*4+3. The suffixes 33 and 38 keep the two
// "area" variables apart, where a shared name would let the second call overwrite the first.
TEST(UserFunctions, CallsBecomeTheirBodiesWithArgumentsDefaultsAndLocals) {
    const Expanded run = Expand({"INIZIA", "definisci funzione \"rett\" {", "argomenti (B: 1) (H: 2)",
                              "area = <\"B\"> * <\"H\"> + <\"B\">", "}", "rett --> (H: 5)", "rett --> (B: 3) (H: 4)",
                              "CICLO CONTINUO"});
    // A label overrides its default, a missing one takes it; each call's
    // local variable takes the call's word position as its suffix.
    EXPECT_EQ(run.program, (Tokens{"definisci_funzione", "\"rett\"", "{", "}", "argomenti", kDefaults, "area33", "=",
                                   "1*5+1", "argomenti", kDefaults, "area38", "=", "3*4+3", "CICLO_CONTINUO"}));
    // Stops the test here if the count is wrong, since the reference below needs an element to
    // bind to.
    ASSERT_EQ(run.pass.functions.size(), 1u);
    const UserFunction& rett = run.pass.functions[0];
    EXPECT_EQ(rett.name, "rett");
    EXPECT_EQ(rett.arguments, (Tokens{"B", "H"}));  // first reference first, each once
    EXPECT_EQ(rett.defaultLabels, (Tokens{"B", "H"}));
    EXPECT_EQ(rett.defaultValues, (Tokens{"1", "2"}));
    // Recorded under the name typed in the body, with the space that follows it and without a
    // call's suffix, so two calls still leave one entry.
    EXPECT_EQ(run.pass.localVariables, (Tokens{"area "}));
    EXPECT_EQ(run.pass.expansions, 2);
}

// Each case gives a program and the exact tokens expected. In the first, "s = ottieni somma -->
// (A: 10)" takes 10 for A and the default 2 for B, giving s = 10+2, with the rest of the body
// placed ahead of the assignment. "t = ottieni niente" leaves only the body's own w44 = 1 and no
// t. An expanded definition keeps its name and braces but loses its body.
TEST(UserFunctions, ProgramsAndWhatTheirCallsBecome) {
    struct Case {
        // Printed when the case fails, as the token lists alone don't tell which rule was broken.
        const char* what;
        std::vector<std::string> lines;
        Tokens program;
    } cases[] = {
        {"a value function gives its value to the assignment it stands in; a body without the value line "
         "assigns nothing",
         {"INIZIA", "definisci funzione \"ottieni somma\" {", "argomenti (A: 1) (B: 2)",
          "con questa funzione ottieni <\"A\"> + <\"B\">", "}", "definisci funzione \"ottieni niente\" {", "w = 1", "}",
          "s = ottieni somma --> (A: 10)", "t = ottieni niente", "CICLO CONTINUO"},
         {"definisci_funzione", "\"ottieni somma\"", "{", "}", "definisci_funzione", "\"ottieni niente\"", "{", "}",
          "argomenti", "\" -->/carriage_return/ (A:  1 ) (B:  2 ) \"", "s", "=", "10+2", "w44", "=", "1",
          "CICLO_CONTINUO"}},
        {"a function calling another, both defined after the call; the quoted names stay as typed",
         {"INIZIA", "doppio --> (V: 4)", "CICLO CONTINUO", "definisci funzione \"doppio\" {", "argomenti (V: 0)",
          "x = <\"V\"> * 2", "saluta", "}", "definisci funzione \"saluta\" {", "scrivi testo --> (TESTO: \"ciao\")", "}"},
         {"argomenti", "\" -->/carriage_return/ (V:  0 ) \"", "x", "=", "4*2", "scrivi", "testo", "-->", "(TESTO:",
          "\"ciao\"", ")", "CICLO_CONTINUO", "definisci_funzione", "\"doppio\"", "{", "}", "definisci_funzione",
          "\"saluta\"", "{", "}"}},
        {"braces that never balance end the records: a later definition is not expanded",
         {"INIZIA", "definisci funzione \"rotta\" {", "x = 1", "definisci funzione \"dopo\" {", "y = 2", "}", "dopo",
          "CICLO CONTINUO"},
         {"definisci_funzione", "\"rotta\"", "{", "x", "=", "1", "definisci_funzione", "\"dopo\"", "{", "y", "=", "2",
          "}", "dopo", "CICLO_CONTINUO"}},
        {"a call typed without its arrow, an \"=\" typed without spaces and a reference typed with spaces "
         "expand all the same",
         {"INIZIA", "definisci funzione \"quadrato\" {", "disegna rettangolo --> (X: < \"LATO\" > Y: 5)", "}",
          "definisci funzione \"ottieni doppio\" {", "con questa funzione ottieni <\"N\"> * 2", "}",
          "quadrato (LATO: 40)", "y=ottieni doppio (N: 21)", "CICLO CONTINUO"},
         {"definisci_funzione", "\"quadrato\"", "{", "}", "definisci_funzione", "\"ottieni doppio\"", "{", "}",
          "disegna_rettangolo", "-->", "(X:", "40 Y: 5", ")", "y", "=", "21*2", "CICLO_CONTINUO"}},
        {"a call whose argument is a text with a space in it is expanded, its text as typed",
         {"INIZIA", "definisci funzione \"di\" {", "scrivi testo --> (TESTO: <\"T\">)", "}",
          "di --> (T: \"a b, (c) = d!\")", "CICLO CONTINUO"},
         {"definisci_funzione", "\"di\"", "{", "}", "scrivi", "testo", "-->", "(TESTO:", "\"a b, (c) = d!\"", ")",
          "CICLO_CONTINUO"}},
        {"an argument of several terms is one value where the body puts it; a single term, a signed one and a "
         "decimal stay as they are",
         {"INIZIA", "definisci funzione \"doppio\" {", "x = <\"V\"> * 2", "}", "doppio --> (V: 2 + 3)",
          "doppio --> (V: -4)", "doppio --> (V: 1.5)", "doppio --> (V: a*b)", "CICLO CONTINUO"},
         {"definisci_funzione", "\"doppio\"", "{", "}", "x24", "=", "[2+3]*2", "x29", "=", "-4*2", "x34", "=", "1.5*2",
          "x39", "=", "[a*b]*2", "CICLO_CONTINUO"}},
        {"a default written as a text fills the argument that the call leaves out, and the program goes on",
         {"INIZIA", "definisci funzione \"di\" {", "argomenti (T: \"a b\")", "scrivi testo --> (TESTO: <\"T\">)", "}",
          "di --> (U: 1)", "di --> (T: \"c\")", "y = \"e\"", "CICLO CONTINUO"},
         {"definisci_funzione", "\"di\"", "{", "}", "argomenti", "\" -->/carriage_return/ (T:  \"a b\" ) \"", "scrivi",
          "testo", "-->", "(TESTO:", "\"a b\"", ")", "argomenti", "\" -->/carriage_return/ (T:  \"a b\" ) \"", "scrivi",
          "testo", "-->", "(TESTO:", "\"c\"", ")", "y", "=", "\"e\"", "CICLO_CONTINUO"}},
    };
    // A mismatch is reported and the loop goes on, so one run shows every case that fails.
    for (const Case& c : cases) EXPECT_EQ(Expand(c.lines).program, c.program) << c.what;
}

// Checks the records themselves, on definitions that the program never calls: they are collected
// from the definitions, without needing a call.
TEST(UserFunctions, RecordsCollectedFromDefinitions) {
    // With two definitions the local variables are the second's; a default in
    // single quotes is one value, whatever it holds.
    const Expanded run = Expand({"INIZIA", "definisci funzione \"uno\" {", "a = 1", "}", "definisci funzione \"due\" {",
                              "argomenti (T: 'x:(y)')", "b = 2", "c = <\"T\">", "}", "CICLO CONTINUO"});
    ASSERT_EQ(run.pass.functions.size(), 2u);
    // The "a " of the first definition is absent: the list doesn't add up over definitions.
    EXPECT_EQ(run.pass.localVariables, (Tokens{"b ", "c "}));
    // Ends the test before the first elements are read from an empty list.
    ASSERT_FALSE(run.pass.functions[1].defaultValues.empty());
    EXPECT_EQ(run.pass.functions[1].defaultLabels[0], "T");
    // The round brackets inside the quotes come back as square ones, while the colon and the
    // quotes stay: 'x:(y)' is held as 'x:[y]' and isn't split at its colon.
    EXPECT_EQ(run.pass.functions[1].defaultValues[0], "'x:[y]'");
    EXPECT_EQ(run.pass.functions[1].arguments, (Tokens{"T"}));
}

// Calls the expansion directly, without the tokenizer, so the test decides which words still carry
// a separator: "blu#" and "blu " do, the last "blu" doesn't.
TEST(UserFunctions, ColourWordsAreWholeWords) {
    std::string message = "x = blu#y = blu ";
    std::vector<std::string> words = {"x ", "= ", "blu#", "y ", "= ", "blu ", "blu"};
    // The returned record is left unused, because the test is about the word list that the call
    // rewrites; the result begins with an empty entry, and the words after it have lost their
    // separators.
    UserFunctions_Expand(message, words);
    // Only the last word, with no separator after it, is the word itself.
    EXPECT_EQ(words, (Tokens{"", "x", "=", "blu", "y", "=", "blu"}));
}

// A body that calls itself multiplies the text at every call word; the
// expansion stops growing it well before memory runs out.
TEST(UserFunctions, ASelfCallingBodyCannotGrowTheTextWithoutBound) {
    // Each call puts three more in its place. Left unchecked, 13 rounds of tripling from one call
    // would make 1,594,323 call words, close to 8 million characters at five apiece.
    std::vector<std::string> lines = {"INIZIA", "definisci funzione \"giro\" {", "giro giro giro", "}"};
    // Forty separate calls, so the limit has to hold for the text as a whole and not just for the
    // first call expanded.
    for (int k = 0; k < 40; ++k) lines.push_back("giro");
    lines.push_back("CICLO CONTINUO");
    const Expanded run = Expand(lines);
    // The bound is 4 * 1,048,576 = 4,194,304 characters, measured on the expanded text.
    EXPECT_LE(run.messageSize, size_t(4) << 20);
    // Needed beside the bound, which a run that expanded nothing would also meet.
    EXPECT_GT(run.pass.expansions, 0);
}

}  // namespace
