// Values a program writes are the values it gets: a whole expression in
// brackets is the value it holds, and a user function's argument is one value
// where its body puts it, a text with blanks or a default text included, each
// call's its own. Run
// on the application's own game data; the values read from the program's
// table, its debug boxes and the drawn frame.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "app/runhost/tests/elements_run_support.h"
#include "platform/gpu.h"

namespace {

using namespace elements_run;

constexpr uint32_t kRed = 0x0000FF, kWhite = 0xFFFFFF;

class ValuesAsWrittenRun : public ElementsRun {
protected:
    ValuesAsWrittenRun() : ElementsRun("values_as_written_run") {}
};

// "(1)", "((2 * 3))" and "(x)" are the values they hold, alone as in
// "(1) + 1", in an assignment and in a command's argument.
TEST_F(ValuesAsWrittenRun, AWholeExpressionInBracketsIsItsValue) {
    std::map<std::string, std::string> values;
    std::vector<uint8_t> frame;
    const ProgramRunResult result =
        Run("INIZIA\n"
            "colore sfondo = bianco\n"
            "x = (1)\nz = ((2 * 3))\nw = (1) + 1\nq = ((2 + 3) * 2)\nr = (x)\ns = [(z)]\n"
            "debug (x) + (z)\n"
            "CICLO CONTINUO\n"
            "disegna cerchio --> (X: (100)) (Y: ((200))) (RAGGIO: (30)) (COLORE: rosso)\n",
            6, [&](int frames) {
                if (frames != 5) return;
                for (const char* name : {"x", "z", "w", "q", "r", "s"}) values[name] = ProgramValue(name);
                frame = WindowFrame();
            });
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.messages, std::vector<std::string>{"7"});
    EXPECT_EQ(values, (std::map<std::string, std::string>{
                          {"x", "1"}, {"z", "6"}, {"w", "2"}, {"q", "10"}, {"r", "1"}, {"s", "6"}}));
    // The disc of radius 30 around (100, 200), and nothing at the corner a
    // value of 0 would have put it.
    EXPECT_EQ(Count(frame, 95, 195, 105, 205, kRed, 10), 121);
    EXPECT_EQ(Count(frame, 95, 233, 105, 236, kRed, 10), 0);
    EXPECT_EQ(Count(frame, 0, 0, 10, 10, kWhite, 10), 121);
}

// A call's value of several terms is one value in the body: doppio of 2 + 3
// is 10. A text with a blank is a value like any other, and a default written
// as a text fills the argument the call leaves out, the definition and the
// rest of the program working on.
TEST_F(ValuesAsWrittenRun, AUserFunctionTakesEachArgumentAsOneValue) {
    std::map<std::string, std::string> values;
    const ProgramRunResult result =
        Run("INIZIA\n"
            "definisci funzione \"ottieni doppio\" {\n"
            "con questa funzione ottieni <\"N\"> * 2\n"
            "}\n"
            "definisci funzione \"saluta\" {\n"
            "debug <\"NOME\">\n"
            "}\n"
            "definisci funzione \"scrivi\" {\n"
            "argomenti (T: \"nessuno, (mai)\") (K: 1)\n"
            "debug <\"T\">\n"
            "}\n"
            "d = ottieni doppio --> (N: 2 + 3)\n"
            "e = ottieni doppio --> (N: 7)\n"
            "saluta --> (NOME: \"Anna Maria\")\n"
            "scrivi --> (K: 2)\n"
            "scrivi --> (T: \"Luca\")\n"
            "debug \"fine\"\n"
            "CICLO CONTINUO\n",
            4, [&](int frames) {
                if (frames != 3) return;
                for (const char* name : {"d", "e"}) values[name] = ProgramValue(name);
            });
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.messages, (std::vector<std::string>{"Anna Maria", "nessuno, (mai)", "Luca", "fine"}));
    EXPECT_EQ(values, (std::map<std::string, std::string>{{"d", "10"}, {"e", "14"}}));
}

// Each call of a function takes its own arguments whatever the calls
// before it gave: a call without arguments takes the defaults and leaves
// the later calls theirs, and a longer name that holds the function's name
// is no call of it.
TEST_F(ValuesAsWrittenRun, EveryCallTakesItsOwnArguments) {
    std::map<std::string, std::string> values;
    const ProgramRunResult result =
        Run("INIZIA\n"
            "definisci funzione \"scrivi\" {\n"
            "argomenti (T: 1)\n"
            "debug <\"T\">\n"
            "}\n"
            "definisci funzione \"ottieni doppio\" {\n"
            "argomenti (N: 4)\n"
            "con questa funzione ottieni <\"N\"> * 2\n"
            "}\n"
            "scrivi\n"
            "scrivi --> (T: 5)\n"
            "scrivi --> (T: \"ciao\")\n"
            "scrivi\n"
            "scrivi_tutto = 3\n"
            "d = ottieni doppio\n"
            "f = ottieni doppio --> (N: 10)\n"
            "g = ottieni doppio\n"
            "CICLO CONTINUO\n",
            4, [&](int frames) {
                if (frames != 3) return;
                for (const char* name : {"scrivi_tutto", "d", "f", "g"}) values[name] = ProgramValue(name);
            });
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.messages, (std::vector<std::string>{"1", "5", "ciao", "1"}));
    EXPECT_EQ(values, (std::map<std::string, std::string>{{"scrivi_tutto", "3"}, {"d", "8"}, {"f", "20"}, {"g", "8"}}));
}

}  // namespace
