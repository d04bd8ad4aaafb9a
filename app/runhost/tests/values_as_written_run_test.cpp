// Values a program writes are the values it gets: a user function's argument
// is one value where its body puts it, a text with blanks or a default text
// included. Run on the application's own game data; the values read from
// the program's table and its debug boxes.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "app/runhost/tests/elements_run_support.h"

namespace {

using namespace elements_run;

class ValuesAsWrittenRun : public ElementsRun {
protected:
    ValuesAsWrittenRun() : ElementsRun("values_as_written_run") {}
};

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

}  // namespace
