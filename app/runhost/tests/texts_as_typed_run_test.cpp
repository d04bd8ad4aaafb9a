// What a student writes between double quotes is the text the program holds,
// shows, compares and draws, character for character, whatever words, marks
// or phrases of the language it spells; run on the application's own game
// data.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "app/runhost/tests/elements_run_support.h"

namespace {

using namespace elements_run;

class TextsAsTypedRun : public ElementsRun {
protected:
    TextsAsTypedRun() : ElementsRun("texts_as_typed_run") {}
};

// An element's code is cut from the program with its literals sealed, and
// its own token passes give them back as typed.
TEST_F(TextsAsTypedRun, AnElementsCodeKeepsItsTextsAsTyped) {
    const std::string text = "allora (a), b; c: d = e. disegna cerchio --> (X: 1) aumenta il {volume}";
    const ProgramRunResult result =
        Run("INIZIA\ncrea un esemplare --> (NOME: n1) (OGGETTO: nemico)\n"
            "nemico esegue al suo interno questo codice {\ndebug \"" +
                text + "\"\n}\nCICLO CONTINUO\n",
            3);
    EXPECT_EQ(result.exitCode, 0);
    // The element runs its code on each of its frames.
    ASSERT_FALSE(result.messages.empty());
    EXPECT_EQ(result.messages, std::vector<std::string>(result.messages.size(), text));
}

// A condition compares a text exactly as it reads, whatever words, blanks
// or braces it holds, and a text's braces open or close no block or loop.
TEST_F(TextsAsTypedRun, ConditionsBlocksAndLoopsReadATextAsAValue) {
    std::map<std::string, std::string> values;
    const ProgramRunResult result = Run(
        "INIZIA\n"
        "t = \"non so\"\nu = \"ciao e\"\na = 0\nb = 0\nc = 0\nd = 0\n"
        "se t = \"non so\" allora\na = 1\n.\n"
        "se u = \"ciaoe\" allora\nb = 1\n.\n"
        "se u = \"a{b}\" o t = \"}\" allora\nc = 1\n.\n"
        "se \"a{b\" = \"a{b\" e u = \"ciao e\" allora\nd = 1\ndebug \"dentro {\"\n.\n"
        "i = 0\n"
        "ripeti finche i > 2 allora\ndebug \"giro }\"\naumenta i di 1\n.\n"
        "ripeti per 2 volte {\ndebug \"per {\"\n}\n"
        "debug \"fine\"\n"
        "CICLO CONTINUO\n",
        4, [&](int frames) {
            if (frames != 3) return;
            for (const char* name : {"a", "b", "c", "d"}) values[name] = ProgramValue(name);
        });
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.messages, (std::vector<std::string>{"dentro {", "giro }", "per {", "per {", "fine"}));
    EXPECT_EQ(values, (std::map<std::string, std::string>{{"a", "1"}, {"b", "0"}, {"c", "0"}, {"d", "1"}}));
}

// The parts between "<" and ">" are filled in with their values; the text
// around them, its brackets, marks and blanks, stays as typed, and so does a
// "<" or ">" that closes no part.
TEST_F(TextsAsTypedRun, PartsAreFilledInAndTheTextAroundThemStaysAsTyped) {
    const struct {
        const char* literal;
        const char* shown;
    } cases[] = {
        {"A<x>B", "A5B"},
        {"A <x> B", "A 5 B"},
        {"(a) <(x+1)*(x+2)> [b] {c}", "(a) 42 [b] {c}"},
        {"<x>+<x>=<x*2>", "5+5=10"},
        {"<x><x>", "55"},
        {"Ciao <nome>, (ciao)!", "Ciao Anna, (ciao)!"},
        {"<a + b> volte", "3 volte"},
        {"a>b e c<d", "a>b e c<d"},
        {"prima --> <x>", "prima --> 5"},
        {"tot: <x/2>%", "tot: 2.50%"},
    };
    std::string program = "INIZIA\nx = 5\na = 1\nb = 2\nnome = \"Anna\"\n";
    std::vector<std::string> shown;
    for (const auto& c : cases) {
        program += "debug \"" + std::string(c.literal) + "\"\n";
        shown.emplace_back(c.shown);
    }
    program += "t = \"" + std::string(cases[2].literal) + "\"\ndebug t\nCICLO CONTINUO\n";
    shown.emplace_back(cases[2].shown);
    const ProgramRunResult result = Run(program, 3);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.messages, shown);
}

}  // namespace
